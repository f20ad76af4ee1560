// Word wrap of code page 932 text: where lines break for spaces, double-byte characters, line
// breaks and words wider than the line, measured 8 pixels a byte (16 a double-byte character).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "directx/text_texture_wrap.h"
#include "platform/cp932.h"

namespace {

int EightPerByte(const std::string& s) { return static_cast<int>(s.size()) * 8; }

TEST(TextWrap, BreaksAsAMultiLineEditControl) {
  struct Case {
    const char* text;  // UTF-8, converted to code page 932
    int width;
    std::vector<const char*> lines;
  } cases[] = {
      {"abc def ghi", 56, {"abc def", "ghi"}},        // a line exactly as wide as the box
      {"abc def ghi", 55, {"abc", "def", "ghi"}},
      {"abc   def", 32, {"abc", "def"}},              // the spaces at a break go
      {"  ab cd", 100, {"  ab cd"}},                  // leading spaces stay
      {"テストテスト", 48, {"テスト", "テスト"}},     // between any two double-byte characters
      {"abテスト", 40, {"abテ", "スト"}},             // between a word and a double-byte character
      {"テストab cd", 64, {"テストab", "cd"}},
      {"abcdefghij", 32, {"abcd", "efgh", "ij"}},     // a word wider than the box
      {"ab cdefghij", 32, {"ab", "cdef", "ghij"}},    // it starts on a line of its own
      {"ab\r\ncd\nef\rgh", 100, {"ab", "cd", "ef", "gh"}},
      {"ab\r\n\r\ncd", 100, {"ab", "", "cd"}},
      {"ab\n", 100, {"ab"}},
      {"\n", 100, {""}},
      {"", 100, {}},
      {"abc", 0, {"a", "b", "c"}},                    // no room: a character a line
      {"テス", 8, {"テ", "ス"}},                      // a double-byte character is never split
      {"表表", 16, {"表", "表"}},                     // 0x5C trail bytes stay with their lead
  };
  for (const Case& c : cases) {
    std::vector<std::string> want;
    for (const char* line : c.lines) want.push_back(cp932::FromUtf8(line));
    EXPECT_EQ(WrapText(cp932::FromUtf8(c.text), c.width, EightPerByte), want)
        << c.text << " in " << c.width;
  }
}

TEST(TextWrap, ALoneLeadByteAtTheEndIsOneCharacter) {
  EXPECT_EQ(WrapText("ab\x83", 100, EightPerByte), std::vector<std::string>{"ab\x83"});
  EXPECT_EQ(WrapText("ab\x83", 8, EightPerByte),
            (std::vector<std::string>{"a", "b", "\x83"}));
  // A lead byte takes the byte after it, even a space: that space is not dropped at a break.
  EXPECT_EQ(WrapText("ab\x83 cd", 32, EightPerByte),
            (std::vector<std::string>{"ab\x83 ", "cd"}));
}

TEST(TextWrap, LinesAreMeasuredWholeWithoutTheirTrailingSpaces) {
  // A measure that charges a pair "ab" less than its letters (as kerning would): whole lines
  // are what counts.
  auto kerned = [](const std::string& s) {
    int w = static_cast<int>(s.size()) * 8;
    for (size_t i = 0; i + 1 < s.size(); ++i) {
      if (s.compare(i, 2, "ab") == 0) w -= 4;
    }
    return w;
  };
  EXPECT_EQ(WrapText("ab ab ab", 52, kerned), (std::vector<std::string>{"ab ab ab"}));
  EXPECT_EQ(WrapText("ab ab ab", 51, kerned), (std::vector<std::string>{"ab ab", "ab"}));
  // Spaces may hang past the edge: they are not measured.
  EXPECT_EQ(WrapText("abcd   ", 32, EightPerByte), (std::vector<std::string>{"abcd   "}));
  EXPECT_EQ(WrapText("abcd   e", 32, EightPerByte), (std::vector<std::string>{"abcd", "e"}));
}

}  // namespace
