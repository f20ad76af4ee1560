// The scanner of the engine's declarative data files (shot-data definitions): identifiers,
// numbers, strings, punctuation and line ends, with "//" and "/* */" comments. Errors are thrown
// as error_string with a message that names the line and shows the text at the error. (Not the
// script-language scanner.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

// The exception of the scanner and the shot-data reader. Catchers read `message` (code page
// 932); what() is the base class's.
class error_string : public std::exception {
 public:
  // Longest formatted message, as the printf-style form has always cut it.
  static constexpr size_t kMaxFormattedLength = 1023;

  // printf-style; never pass outside text as the format.
  error_string(const char* format, ...) __attribute__((format(printf, 2, 3)));
  explicit error_string(const std::string& text);
  error_string(const error_string& other);
  ~error_string() override;

  std::string message;
};

enum TokenKind : int32_t {
  TK_COMMA = 0,
  TK_ID = 1,
  TK_EQUAL = 2,
  TK_INT = 3,
  TK_REAL = 4,
  TK_STRING = 5,
  TK_NEWLINE = 6,
  TK_OPEN_PAREN = 7,
  TK_CLOSE_PAREN = 8,
  TK_OPEN_BRACE = 9,
  TK_CLOSE_BRACE = 10,
  TK_END = 11,
  TK_INVALID = 12,  // a "-" not followed by a digit; the next Next() throws
  TK_NONE = 13,     // no token read yet
  TK_ASTERISK = 14,
  TK_SLASH = 15,
  TK_SHARP = 17,
};

struct Token {
  TokenKind kind = TK_NONE;
  std::string text;  // as it stands in the source: a string with its quotes, a number with its sign

  // The text of a TK_STRING without its quotes; throws error_string for any other kind.
  std::string GetString() const;
  // The text of a TK_INT or TK_REAL as a decimal number; throws error_string for any other kind.
  double GetReal() const;
};

class tokenizer {
 public:
  // Bytes of the location text shown after an error: enough for a line or two of context.
  static constexpr size_t kLocationBytes = 126;

  // Copies the text (a NUL inside it ends it there) and reads the first token; an error in that
  // token is thrown to the caller.
  tokenizer(const char* text, size_t length);
  ~tokenizer();

  // Reads the next token into the current token.
  void Next();
  // A copy of the current token; then reads on, past any line ends.
  Token GetToken();
  // Reads an "=" and the token after it (line ends are not skipped) and returns that token.
  Token GetValueAfterEqual();
  // Throws "tokenizer:想定外のトークンがあります" with the location unless the token has the kind.
  void CheckType(const Token& token, int kind);
  const Token& GetCurrentToken() const { return current_; }

 private:
  [[noreturn]] void ThrowWithLocation(const char* utf8_message) const;
  void ReadToken();
  void ReadNumber();

  std::vector<char> text_;  // the text and a NUL
  size_t pos_ = 0;
  Token current_;
};
