// The tokens of a .x body, text or binary, as one stream for the translator (m3d_check.h):
// names, strings, numbers, braces, separators, template keywords and GUIDs. Both readers are
// strict: a malformed token ends the stream with an error instead of being guessed at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace m3d {

enum class Tok {
  kEnd,        // the body is over
  kBad,        // a malformed token: the file is damaged
  kName,       // a word that is no number
  kString,     // "..." (text) or a string token (binary)
  kNumber,     // a number (text) or the next element of a number list (binary)
  kOpen,       // {
  kClose,      // }
  kSeparator,  // ; or ,
  kTemplate,   // the keyword of a template declaration
  kGuid,       // <...> (text) or a GUID token (binary)
  kOther,      // any other token of a template declaration
};

class TokenSource {
 public:
  virtual ~TokenSource() = default;
  virtual Tok Peek() = 0;
  // Consumes the next token whatever it is (a binary number list as a whole).
  virtual bool Skip() = 0;
  // A name, or (text only) a word that reads as a number, as an object's name.
  virtual bool Word(std::string* word) = 0;
  virtual bool String(std::string* s) = 0;
  // The next number as a 32-bit unsigned integer or as a real; separators before it are
  // skipped. False when the next token is no number of that kind.
  virtual bool Int(uint32_t* v) = 0;
  virtual bool Real(double* v) = 0;
  // A number list begun but not read to its end (binary only).
  virtual bool InList() const { return false; }
  // The looks at the next token so far: every step of a reader looks once at least, so this
  // measures its work.
  size_t Looks() const { return looks_; }

 protected:
  size_t looks_ = 0;
};

std::unique_ptr<TokenSource> TextTokens(const uint8_t* body, size_t size);
std::unique_ptr<TokenSource> BinaryTokens(const uint8_t* body, size_t size, int float_bits);

}  // namespace m3d
