#include "base/text_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/cp932.h"
#include "platform/temp_folder.h"

namespace {

struct BracketRow {
  std::string text;
  const char* open;
  const char* close;
  bool found;
  std::string section;
  ptrdiff_t length;  // result − text
};

TEST(ExtractBracketText, SectionsAndTheirLengths) {
  const std::string hyo = cp932::FromUtf8("表");  // 0x95 0x5C
  // A double-byte character whose trail byte is ']' (0x5D): 0x83 0x5D is ソ's neighbour ゾ.
  const std::string zo = cp932::FromUtf8("ゾ");
  ASSERT_EQ(zo, "\x83\x5D");
  const BracketRow rows[] = {
      {"#X[ a [b] c ]rest", "[", "]", true, " a [b] c ", 11},
      {"xx#Title[abc]", "[", "]", true, "abc", 5},
      {"[a // ] not here\n b]", "[", "]", true, "a // ] not here\n b", 20},
      {"[a /* ] */ b]", "[", "]", true, "a /* ] */ b", 13},
      {"[a /*/ ] b]", "[", "]", true, "a /*/ ", 8},  // kept: "/*/" is a whole comment
      {"[\" ] \"]", "[", "]", true, "\" ", 4},
      {"[" + zo + "]", "[", "]", true, zo, 4},
      {"[" + hyo + "]", "[", "]", true, hyo, 4},
      {"{xa{b}c}", "{x", "}y", true, "xa{b}c", 8},
      {"no bracket", "[", "]", false, "", 0},
      {"[never closed", "[", "]", false, "", 0},
      {"[a // ] no line feed", "[", "]", false, "", 0},
      {"[a /* ] no end", "[", "]", false, "", 0},
      {"[ab\x95", "[", "]", false, "", 0},
  };
  for (const BracketRow& r : rows) {
    // Copied into an exact-size heap block so that a read past the terminator is caught.
    std::unique_ptr<char[]> text(new char[r.text.size() + 1]);
    std::memcpy(text.get(), r.text.c_str(), r.text.size() + 1);
    std::string dest = "stale";
    const char* result = ExtractBracketText(dest, text.get(), r.open, r.close, nullptr);
    EXPECT_EQ(result != nullptr, r.found) << r.text;
    if (result != nullptr) {
      EXPECT_EQ(dest, r.section) << r.text;
      EXPECT_EQ(result - text.get(), r.length) << r.text;
    }
  }
}

TEST(ExtractBracketText, TheEndLimitIsNeverPassed) {
  const std::string text = "[abc]def";
  std::string dest;
  // Without the terminator in reach: the limit ends the scan before the closing bracket.
  std::unique_ptr<char[]> exact(new char[4]);
  std::memcpy(exact.get(), "[abc", 4);
  EXPECT_EQ(ExtractBracketText(dest, exact.get(), "[", "]", exact.get() + 4), nullptr);
  std::memcpy(exact.get(), "ab[c", 4);
  EXPECT_EQ(ExtractBracketText(dest, exact.get(), "[c]", "]", exact.get() + 4), nullptr);
  EXPECT_EQ(ExtractBracketText(dest, exact.get(), "[", "]", exact.get() + 2), nullptr);
  EXPECT_EQ(ExtractBracketText(dest, text.c_str(), "[", "]", text.c_str() + 4), nullptr);
  EXPECT_NE(ExtractBracketText(dest, text.c_str(), "[", "]", text.c_str() + 5), nullptr);
  EXPECT_EQ(dest, "abc");
  // A lead byte as the last byte before the limit: null, its trail is not read.
  const char cut[] = {'[', 'a', '\x95', '\\', ']', '\0'};
  EXPECT_EQ(ExtractBracketText(dest, cut, "[", "]", cut + 3), nullptr);
  // A comment start right at the limit.
  const char slash[] = {'[', 'a', '/', '/', ']', '\n', ']', '\0'};
  EXPECT_EQ(ExtractBracketText(dest, slash, "[", "]", slash + 3), nullptr);
}

TEST(ReadNextWord, WordsBlanksCommentsAndTheEnd) {
  struct Row {
    std::string text;
    std::string word;
    ptrdiff_t result;  // −1: null
  } rows[] = {
      {"  \t\nabc def", "abc", 7},
      {"#Title[", "#Title", 6},
      {"a-b.c@d$e\\f_g1 ", "a-b.c@d$e\\f_g1", 14},
      {"  /*c*/ x", "", 7},          // no blanks skipped after a comment
      {"// line\nword;", "word", 12},
      {"\r\nx", "", 0},               // a carriage return is not a blank
      {"   ", "", -1},
      {"/* open", "", -1},
      {"// no line feed", "", -1},
      {"word", "word", -1},           // the end reached while copying
  };
  for (const Row& r : rows) {
    std::unique_ptr<char[]> text(new char[r.text.size()]);
    std::memcpy(text.get(), r.text.data(), r.text.size());
    std::string word = "stale";
    const char* p = ReadNextWord(word, text.get(), text.get() + r.text.size());
    EXPECT_EQ(word, r.word) << r.text;
    if (r.result < 0) {
      EXPECT_EQ(p, nullptr) << r.text;
    } else {
      ASSERT_NE(p, nullptr) << r.text;
      EXPECT_EQ(p - text.get(), r.result) << r.text;
    }
  }
}

TEST(MakeDirectories, CreatesEachMissingFolderInOrder) {
  TempFolder dir;
  std::filesystem::create_directory(dir.OsPathOf("one"));
  EXPECT_EQ(MakeDirectories(dir.In("ONE\\two\\three")), 1);
  EXPECT_TRUE(std::filesystem::is_directory(dir.OsPathOf("one/two/three")));
  EXPECT_EQ(MakeDirectories(dir.In("one\\two\\three")), 1);  // already there
  EXPECT_EQ(MakeDirectories(dir.In("表\\ソ\\")), 1);
  EXPECT_TRUE(std::filesystem::is_directory(dir.OsPathOf("表/ソ")));
  EXPECT_EQ(MakeDirectories(""), 1);
  dir.Write("file", "x");
  EXPECT_EQ(MakeDirectories(dir.In("file\\sub")), 0);
  EXPECT_EQ(MakeDirectories(dir.In("file")), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.OsPathOf("file/sub")));
}

TEST(FormatString, FormatsAndCutsAtTheLimit) {
  EXPECT_EQ(FormatString("%s_replay%.2d.dat", "abc", 3), "abc_replay03.dat");
  std::string longer(2000, 'x');
  EXPECT_EQ(FormatString("%s", longer.c_str()).size(), kMaxFormattedLength);
}

// Fills are taken as they stand: a fill holding "%s", "%d" or "%n" is never read as a format,
// a long one is never cut, and a mark without a fill stays.
TEST(FillText, FillsEachMarkInOrderWithTheTextsAsTheyStand) {
  const std::string longer(5000, 'x');
  const std::string sjis = cp932::FromUtf8("表ソ");  // trail bytes 0x5C, never '%'
  struct Row {
    const char* utf8;
    std::initializer_list<std::string_view> fills;
    std::string expected;
  } rows[] = {
      {"[%s]", {"a"}, "[a]"},
      {"%s(%d行目)%s", {"m", "12", "x"}, "m(12" + cp932::FromUtf8("行目") + ")x"},
      {"[%s][%s]", {"%s%d%n"}, "[%s%d%n][%s]"},
      {"[%s]", {}, "[%s]"},
      {"%%s %x", {"a"}, "%a %x"},
      {"end%", {"a"}, "end%"},
      {"[%s]", {longer}, "[" + longer + "]"},
      {"%s%s", {sjis, "b"}, sjis + "b"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.utf8);
    EXPECT_EQ(FillText(r.utf8, r.fills), r.expected);
  }
}

TEST(AsciiEqualIgnoringCase, OnlyTheAsciiLettersFoldAndLengthsMustMatch) {
  struct Row {
    std::string a, b;
    bool equal;
  } rows[] = {
      {"Img\\Boss.PNG", "img\\boss.png", true},
      {"", "", true},
      {"abc", "abcd", false},
      {"@[", "`{", false},  // the bytes just outside A-Z and a-z do not fold
      {cp932::FromUtf8("表A"), cp932::FromUtf8("表a"), true},
      {"\x82\x60", "\x82\x81", false},  // a full-width letter is bytes, not a letter
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.a + " / " + r.b);
    EXPECT_EQ(AsciiEqualIgnoringCase(r.a, r.b), r.equal);
    EXPECT_EQ(AsciiEqualIgnoringCase(r.b, r.a), r.equal);
  }
}

}  // namespace
