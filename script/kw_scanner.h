// Scanner of the compiling engine: splits the code page 932 source text of a KW script into
// tokens and counts lines for messages and code words.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "script/kw_value.h"

namespace kw {

// A compile error: thrown by the scanner and the parser, caught once by the parser, whose first
// error becomes the engine's error message and line.
class parser_error : public std::exception {
 public:
  explicit parser_error(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

enum class token_kind {
  end,
  invalid,
  identifier,
  real_literal,
  char_literal,
  string_literal,
  open_paren,
  close_paren,
  open_bracket,
  close_bracket,
  open_brace,
  close_brace,
  open_abs,
  close_abs,
  comma,
  semicolon,
  tilde,
  assign,
  plus,
  minus,
  increment,
  decrement,
  asterisk,
  slash,
  percent,
  caret,
  equal,
  greater,
  greater_equal,
  less,
  less_equal,
  not_equal,
  exclamation,
  ampersand,
  and_then,
  vertical,
  or_else,
  at,
  add_assign,
  subtract_assign,
  multiply_assign,
  divide_assign,
  remainder_assign,
  power_assign,
  range,
  // keywords
  key_alternative,
  key_ascent,
  key_break,
  key_case,
  key_descent,
  key_else,
  key_function,
  key_if,
  key_in,
  key_let,
  key_local,
  key_loop,
  key_others,
  key_real,
  key_return,
  key_sub,
  key_task,
  key_times,
  key_while,
  key_yield,
};

// A plain copyable record: the declaration pre-pass reads ahead on a copy.
class scanner {
 public:
  // The text must end with a NUL; it is not copied and must outlive the scanner. Reads the first
  // token unless told not to (the engine reads it itself, to catch its errors with a line).
  explicit scanner(const char* text, bool read_first = true);

  void scan_token();
  void skip_blanks();

  token_kind kind;
  std::string word;           // identifier or keyword text
  double real_value = 0.0;
  char16_t char_value = 0;
  wide_string string_value;   // string or char literal, one element per byte
  int32_t line = 1;
  const char* cursor;         // next byte to read
  const char* token_start = nullptr;  // first byte of the current token
};

}  // namespace kw
