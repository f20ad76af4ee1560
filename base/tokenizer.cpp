/*
 * Cuts a text into tokens with one token read ahead. The constructor copies the text, ends it with
 * a NUL and reads the first token. Next passes over blanks and at most one comment, then ReadToken
 * sets the kind and source text of the current token and leaves pos_ behind it. GetToken,
 * GetValueAfterEqual and CheckType build on that state, and errors leave as error_string, some
 * with the line number and the text at pos_.
 */
#include "base/tokenizer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/text_util.h"
#include "platform/cp932.h"

namespace {

// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
namespace texts {
constexpr const char* kUnknownCharacter = "tokenizer:不明な文字がありました";
constexpr const char* kBadEnd = "tokenizer:不正なファイルの終端です";
constexpr const char* kNoString = "Stringデータを取得できなかった";
constexpr const char* kUnexpectedToken = "tokenizer:想定外のトークンがあります";
constexpr const char* kLocation = "(%d行目)\n↓\n%s\n～～～";
constexpr const char* kGetStringType = "Token::GetString:データのタイプが違います";
constexpr const char* kGetRealType = "Token::GetReal:データのタイプが違います";
}  // namespace texts

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\\' || c == '_';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

}  // namespace

error_string::error_string(const char* format, ...) {
  char buf[kMaxFormattedLength + 1];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would have had, so a result of 2000 is cut to the
  // 1023 bytes kept in buf; zero or an error leaves the message empty.
  if (n > 0) message.assign(buf, static_cast<size_t>(n) < kMaxFormattedLength ? static_cast<size_t>(n) : kMaxFormattedLength);
}

error_string::error_string(const std::string& text) : message(text) {}

error_string::error_string(const error_string& other) = default;

error_string::~error_string() = default;

std::string Token::GetString() const {
  if (kind != TK_STRING || text.size() < 2) throw error_string(cp932::Lit(texts::kGetStringType));
  return text.substr(1, text.size() - 2);
}

double Token::GetReal() const {
  if (kind != TK_INT && kind != TK_REAL) throw error_string(cp932::Lit(texts::kGetRealType));
  return std::atof(text.c_str());
}

tokenizer::tokenizer(const char* text, size_t length) {
  size_t n = text != nullptr ? strnlen(text, length) : 0;
  text_.assign(text, text + n);
  text_.push_back('\0');
  current_.kind = TK_NONE;
  Next();
}

tokenizer::~tokenizer() = default;

void tokenizer::ThrowWithLocation(const char* utf8_message) const {
  // Lines count from 1 by the line feeds before pos_, so "\r\n" adds one: for "a=1\nb=?" stopped
  // at the "?", the result is 2.
  int line = 1;
  for (size_t i = 0; i < pos_ && i < text_.size();) {
    unsigned char c = static_cast<unsigned char>(text_[i]);
    if (cp932::IsLeadByte(c)) {
      i += 2;
      continue;
    }
    if (c == '\n') ++line;
    ++i;
  }
  size_t from = pos_ < text_.size() ? pos_ : text_.size() - 1;
  std::string shown(&text_[from], strnlen(&text_[from], kLocationBytes));
  throw error_string(cp932::Lit(utf8_message) +
                     FormatString(cp932::Lit(texts::kLocation).c_str(), line, shown.c_str()));
}

void tokenizer::Next() {
  // A lone "-" is reported here, one step late, so a caller can still see it as the current token.
  if (current_.kind == TK_INVALID) ThrowWithLocation(texts::kUnknownCharacter);
  if (current_.kind == TK_END || pos_ >= text_.size()) throw error_string(cp932::Lit(texts::kBadEnd));
  while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  if (pos_ >= text_.size()) throw error_string(cp932::Lit(texts::kBadEnd));

  // text_ ends in a NUL, so the byte after any non-NUL byte exists.
  if (text_[pos_] == '/' && text_[pos_ + 1] == '/') {
    // The line end then starts the token: a line comment reads as TK_NEWLINE.
    pos_ += 2;
    while (!IsLineEnd(text_[pos_])) {
      if (text_[pos_] == '\0') throw error_string(cp932::Lit(texts::kBadEnd));
      ++pos_;
    }
  } else if (text_[pos_] == '/' && text_[pos_ + 1] == '*') {
    pos_ += 2;
    while (!(text_[pos_] == '*' && text_[pos_ + 1] == '/')) {
      if (text_[pos_] == '\0') throw error_string(cp932::Lit(texts::kBadEnd));
      ++pos_;
    }
    // Kept: the token starts right after "*/" with no blanks skipped, so a blank there is an
    // unknown character and a slash there is TK_SLASH.
    pos_ += 2;
  }
  ReadToken();
}

void tokenizer::ReadNumber() {
  while (IsDigit(text_[pos_])) ++pos_;
  if (text_[pos_] == '.') {
    ++pos_;
    while (IsDigit(text_[pos_])) ++pos_;
    current_.kind = TK_REAL;
  } else {
    current_.kind = TK_INT;
  }
}

void tokenizer::ReadToken() {
  const size_t start = pos_;
  // The first byte picks the kind. A letter ends a number without an error, so "2way" gives TK_INT
  // "2" and then TK_ID "way".
  const char c = text_[pos_];
  if (IsLetter(c)) {
    ++pos_;
    while (IsLetter(text_[pos_]) || IsDigit(text_[pos_])) ++pos_;
    current_.kind = TK_ID;
  } else if (IsDigit(c)) {
    ReadNumber();
  } else if (c == '-') {
    ++pos_;
    if (IsDigit(text_[pos_])) {
      ReadNumber();
    } else {
      current_.kind = TK_INVALID;
    }
  } else if (IsLineEnd(c)) {
    while (IsLineEnd(text_[pos_])) ++pos_;
    current_.kind = TK_NEWLINE;
  } else if (c == '"') {
    ++pos_;
    // There are no escapes, and line ends may stand inside. A code page 932 trail byte is never a
    // quote, so the byte scan cannot stop within a character.
    while (text_[pos_] != '"') {
      if (text_[pos_] == '\0') throw error_string(cp932::Lit(texts::kNoString));
      ++pos_;
    }
    ++pos_;
    current_.kind = TK_STRING;
  } else if (c == '\0') {
    current_.kind = TK_END;
  } else {
    TokenKind kind;
    switch (c) {
      case ',': kind = TK_COMMA; break;
      case '=': kind = TK_EQUAL; break;
      case '(': kind = TK_OPEN_PAREN; break;
      case ')': kind = TK_CLOSE_PAREN; break;
      case '{': kind = TK_OPEN_BRACE; break;
      case '}': kind = TK_CLOSE_BRACE; break;
      case '*': kind = TK_ASTERISK; break;
      case '/': kind = TK_SLASH; break;
      case '#': kind = TK_SHARP; break;
      // Throws before pos_ moves, so the message shows the unknown character itself.
      default: ThrowWithLocation(texts::kUnknownCharacter);
    }
    ++pos_;
    current_.kind = kind;
  }
  current_.text.assign(&text_[start], pos_ - start);
}

Token tokenizer::GetToken() {
  // The copy is taken before reading on. An error in the following token is thrown from this call
  // and the copy is lost; taking TK_END throws as well.
  Token token = current_;
  Next();
  while (current_.kind == TK_NEWLINE) Next();
  return token;
}

Token tokenizer::GetValueAfterEqual() {
  // The current token must be the one before the "=". With "id = 5" and id current, this returns 5
  // and leaves 5 current, unlike GetToken, so the caller has to read on itself.
  Next();
  CheckType(current_, TK_EQUAL);
  Next();
  return current_;
}

void tokenizer::CheckType(const Token& token, int kind) {
  if (token.kind != kind) ThrowWithLocation(texts::kUnexpectedToken);
}
