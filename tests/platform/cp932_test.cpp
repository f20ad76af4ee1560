#include "platform/cp932.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp932, RoundTripsJapaneseAndKeepsBackslashAndTilde) {
  // 表 and ソ end in 0x5C, the byte of the path separator.
  const std::string utf8 = "クイルベイン～表ソ\\~";
  const std::string bytes = cp932::FromUtf8(utf8);
  EXPECT_EQ(bytes, "\x83\x4E\x83\x43\x83\x8B\x83\x78\x83\x43\x83\x93\x81\x60\x95\x5C\x83\x5C\\~");
  EXPECT_EQ(cp932::ToUtf8(bytes), utf8);
}

TEST(Cp932, UnconvertibleInputBecomesSubstitutes) {
  EXPECT_EQ(cp932::FromUtf8("a\xF0\x9F\x98\x80" "b"), "a?b");  // no code page 932 form
  EXPECT_EQ(cp932::FromUtf8("a\xC3" "b"), "a?b");              // malformed UTF-8
  EXPECT_EQ(cp932::ToUtf8("a\x83"), "a\xEF\xBF\xBD");           // lead byte cut at the end
  EXPECT_EQ(cp932::ToUtf8(std::string("\x85\x40z", 3)), "\xEF\xBF\xBDz");  // unmapped code
}

TEST(Cp932, LeadBytes) {
  EXPECT_FALSE(cp932::IsLeadByte(0x80));
  EXPECT_TRUE(cp932::IsLeadByte(0x81));
  EXPECT_TRUE(cp932::IsLeadByte(0x9F));
  EXPECT_FALSE(cp932::IsLeadByte(0xA0));  // half-width katakana are single bytes
  EXPECT_FALSE(cp932::IsLeadByte(0xDF));
  EXPECT_TRUE(cp932::IsLeadByte(0xE0));
  EXPECT_TRUE(cp932::IsLeadByte(0xFC));
  EXPECT_FALSE(cp932::IsLeadByte(0xFD));
}

TEST(Cp932, LiteralIsConvertedOnceAndKept) {
  const char* text = "エラー";
  const std::string& a = cp932::Lit(text);
  EXPECT_EQ(&a, &cp932::Lit(text));
  EXPECT_EQ(a, cp932::FromUtf8(text));
}

}  // namespace
