/*
 * Drives kw::scanner over short texts and checks token kinds, literal values, line numbers and
 * error messages. A scanner already holds its first token once constructed, so the tests read its
 * fields first and call scan_token() to move on. kinds() drains a whole text into a list, and
 * error_of() reuses that loop to catch what it throws. Messages are compared in UTF-8, after
 * conversion from CP932.
 */
#include "script/kw_scanner.h"

#include <gtest/gtest.h>

#include <vector>

#include "kw_test_support.h"
#include "platform/cp932.h"

namespace {

using kw::token_kind;
using tk = kw::token_kind;

// Records each kind before advancing, so a list that finishes normally includes its closing end or
// invalid token. The cap of 1000 stops a scanner that never reaches either from hanging the test.
std::vector<token_kind> kinds(const std::string& text) {
  kw::scanner s(text.c_str());
  std::vector<token_kind> out;
  for (int guard = 0; guard < 1000; ++guard) {
    out.push_back(s.kind);
    if (s.kind == tk::end || s.kind == tk::invalid) break;
    s.scan_token();
  }
  return out;
}

// The message of the scanner error the text raises somewhere, in UTF-8; empty for none.
std::string error_of(const std::string& text) {
  try {
    // The token list is dropped. The scanner is constructed inside kinds(), so an error on the
    // very first token is caught here too.
    kinds(text);
  } catch (const kw::parser_error& e) {
    return kw_test::utf8(e.message());
  }
  return "";
}

TEST(KwScanner, TokenSequences) {
  struct row {
    const char* text;
    std::vector<token_kind> expected;
  };
  // Where a shorter token is a prefix of a longer one, the longer must win: "0..10" gives number,
  // range, number. Keywords match whole words in exact case, so "iff" and "Let" are identifiers. A
  // list stops at invalid, which is why the b of "a # b" is missing, while an unclosed block
  // comment simply runs to end.
  const row rows[] = {
      {"a/b", {tk::identifier, tk::slash, tk::identifier, tk::end}},
      {"a//b", {tk::identifier, tk::end}},
      {"x = 1.5;", {tk::identifier, tk::assign, tk::real_literal, tk::semicolon, tk::end}},
      {"0..10", {tk::real_literal, tk::range, tk::real_literal, tk::end}},
      {"(| |) ( | ) || | && &", {tk::open_abs, tk::close_abs, tk::open_paren, tk::vertical,
                                 tk::close_paren, tk::or_else, tk::vertical, tk::and_then,
                                 tk::ampersand, tk::end}},
      {"++ -- + - += -= *= /= %= ^= * / % ^",
       {tk::increment, tk::decrement, tk::plus, tk::minus, tk::add_assign, tk::subtract_assign,
        tk::multiply_assign, tk::divide_assign, tk::remainder_assign, tk::power_assign,
        tk::asterisk, tk::slash, tk::percent, tk::caret, tk::end}},
      {"== = != ! < <= > >= ~ @ , ; [ ] { }",
       {tk::equal, tk::assign, tk::not_equal, tk::exclamation, tk::less, tk::less_equal,
        tk::greater, tk::greater_equal, tk::tilde, tk::at, tk::comma, tk::semicolon,
        tk::open_bracket, tk::close_bracket, tk::open_brace, tk::close_brace, tk::end}},
      {"alternative ascent break case descent else function if in let",
       {tk::key_alternative, tk::key_ascent, tk::key_break, tk::key_case, tk::key_descent,
        tk::key_else, tk::key_function, tk::key_if, tk::key_in, tk::key_let, tk::end}},
      {"local loop others real return sub task times while yield",
       {tk::key_local, tk::key_loop, tk::key_others, tk::key_real, tk::key_return, tk::key_sub,
        tk::key_task, tk::key_times, tk::key_while, tk::key_yield, tk::end}},
      {"iff _x1 loops Let", {tk::identifier, tk::identifier, tk::identifier, tk::identifier, tk::end}},
      {"a # b", {tk::identifier, tk::invalid}},
      {"a /* open comment", {tk::identifier, tk::end}},
      {"x // last line", {tk::identifier, tk::end}},
      {"'a' \"bc\" \\n", {tk::char_literal, tk::string_literal, tk::char_literal, tk::end}},
  };
  for (const row& r : rows) EXPECT_EQ(kinds(r.text), r.expected) << r.text;
}

TEST(KwScanner, LiteralValues) {
  kw::scanner s("12.25 1..5 \\x41 \\x4a \\x \\\" \\' \\0 \\r \\t 'q' \"a\nb\"");
  EXPECT_EQ(s.real_value, 12.25);
  s.scan_token();
  EXPECT_EQ(s.real_value, 1.0);
  s.scan_token();
  EXPECT_EQ(s.kind, tk::range);
  s.scan_token();
  EXPECT_EQ(s.real_value, 5.0);
  // One value per character token, in source order: \x41 is 65, \x4a is 74, and \x with no digits
  // gives 0, as does \0.
  const char16_t chars[] = {65, 74, 0, 34, 39, 0, 13, 9, u'q'};
  for (char16_t c : chars) {
    s.scan_token();
    EXPECT_EQ(s.kind, tk::char_literal);
    EXPECT_EQ(s.char_value, c);
  }
  s.scan_token();
  EXPECT_EQ(s.kind, tk::string_literal);
  EXPECT_EQ(s.string_value, u"a\nb");
  EXPECT_EQ(s.line, 1);  // a line feed inside a quoted literal is not counted
}

TEST(KwScanner, DigitsAccumulateAsTheScannerReadsThem) {
  kw::scanner s("0.1 3.14159");
  EXPECT_EQ(s.real_value, 1 * 0.1);
  s.scan_token();
  // Repeats the scanner's arithmetic step by step, 3 + 1 * 0.1 + 4 * 0.01 and so on, because the
  // comparison is exact and rounding could make the literal 3.14159 differ in its last bits.
  double v = 3, f = 1;
  for (int d : {1, 4, 1, 5, 9}) {
    f *= 0.1;
    v += d * f;
  }
  EXPECT_EQ(s.real_value, v);
}

TEST(KwScanner, LinesCountLineFeedsInBlanksAndBlockComments) {
  kw::scanner s("a /* one\ntwo\n */ b\r\n// c\n\td");
  EXPECT_EQ(s.line, 1);
  s.scan_token();
  EXPECT_EQ(s.word, "b");
  EXPECT_EQ(s.line, 3);
  s.scan_token();
  EXPECT_EQ(s.word, "d");
  EXPECT_EQ(s.line, 5);
}

TEST(KwScanner, Errors) {
  EXPECT_EQ(error_of("'ab'"), "文字型の値の長さは1だけです");
  // A single character, but two bytes in CP932, so it fails the length check just as 'ab' does.
  EXPECT_EQ(error_of(cp932::FromUtf8("'あ'")), "文字型の値の長さは1だけです");
  EXPECT_EQ(error_of("''"), "文字型の値の長さは1だけです");
  EXPECT_EQ(error_of("1. "), "単独のピリオドはこのスクリプトでは使いません");
  EXPECT_EQ(error_of("a.b"), "単独のピリオドはこのスクリプトでは使いません");
  EXPECT_EQ(error_of("\\q"), "特殊文字が変です(「\"...\"」を忘れていませんか)");
  EXPECT_EQ(error_of("\\"), "特殊文字が変です(「\"...\"」を忘れていませんか)");
  EXPECT_EQ(error_of("\"open"), "文字列の終わりの引用符がありません");
  EXPECT_EQ(error_of("'"), "文字列の終わりの引用符がありません");
  // Dots within a number or forming a range must not raise the lone period error.
  EXPECT_EQ(error_of("1.5 1 .. 2"), "");
}

TEST(KwScanner, OneDotAfterANumberIsTheLonePeriodError) {
  // Construction must succeed: the number ends before the dot, and only the next scan_token()
  // throws.
  kw::scanner s("1. x");
  EXPECT_EQ(s.kind, tk::real_literal);
  EXPECT_EQ(s.real_value, 1.0);
  EXPECT_THROW(s.scan_token(), kw::parser_error);
}

}  // namespace
