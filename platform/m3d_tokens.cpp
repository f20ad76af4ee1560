/*
 * Splits a .x body into tokens, with one reader for text and one for binary behind the same
 * interface. A caller looks at the kind of the next token with Peek, then consumes it with the
 * call that fits, and each consuming call checks the kind again before it moves on. Both readers
 * walk a pair of pointers over the caller's bytes and copy out only names, strings and numbers.
 * The binary reader also remembers how much of a number list is left, since one list can serve
 * several calls.
 */
#include "platform/m3d_tokens.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace m3d {

namespace {

// Longest name or string kept; longer ones are damage, not names.
constexpr size_t kMaxWordBytes = 4096;

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDelimiter(uint8_t c) { return c == ';' || c == ',' || c == '{' || c == '}' || c == '"'; }
// White space is excluded here, so tabs and line ends pass inside strings and comments. Bytes from
// 0x80 up are neither space, delimiter nor control and so count as parts of words.
bool IsControl(uint8_t c) { return (c < 0x20 && !IsSpace(c)) || c == 0x7F; }

// The spellings a C library of old printed for infinities and NaNs ("1.#INF00", "-1.#IND00",
// "1.#QNAN0"): numbers that draw as 0.
bool IsOldNonNumber(std::string_view w) {
  if (!w.empty() && w[0] == '-') w.remove_prefix(1);
  return w.size() > 3 && w.compare(0, 3, "1.#") == 0;
}

bool ParseReal(std::string_view w, double* v) {
  if (IsOldNonNumber(w)) {
    *v = 0.0;
    return true;
  }
  // std::from_chars accepts no leading plus sign, so it is dropped first.
  if (!w.empty() && w[0] == '+') w.remove_prefix(1);
  // std::from_chars would also read "inf" and "nan"; the test of the first character keeps such
  // words as names.
  if (w.empty() || !(w[0] == '-' || w[0] == '.' || (w[0] >= '0' && w[0] <= '9'))) return false;
  auto r = std::from_chars(w.data(), w.data() + w.size(), *v);
  // The whole word has to be used up: "12abc" stops at the 'a' and is a name, and so is a number
  // out of a double's range, such as "1e999".
  return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

bool ParseInt(std::string_view w, uint32_t* v) {
  if (!w.empty() && w[0] == '+') w.remove_prefix(1);
  if (w.empty() || w[0] < '0' || w[0] > '9') return false;
  auto r = std::from_chars(w.data(), w.data() + w.size(), *v);
  // "1.5" stops at the point and "4294967296" overflows 32 bits; both are refused rather than cut
  // down.
  return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

// Text: words between white space and the characters ; , { } ", strings in double quotes,
// GUIDs in angle brackets, comments from // or # to the end of the line.
class TextSource : public TokenSource {
 public:
  TextSource(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  // Moves past white space and comments but not past the token, so afterwards p_ stands on the
  // token's first byte. The other methods rely on this when they call WordAt or step over a single
  // character.
  Tok Peek() override {
    ++looks_;
    SkipSpace();
    if (p_ >= end_) return Tok::kEnd;
    uint8_t c = *p_;
    if (IsControl(c)) return Tok::kBad;
    if (c == '{') return Tok::kOpen;
    if (c == '}') return Tok::kClose;
    if (c == ';' || c == ',') return Tok::kSeparator;
    if (c == '"') return Tok::kString;
    if (c == '<') return Tok::kGuid;
    // The word has at least one byte, because space, delimiters and control characters were dealt
    // with above. Skip therefore makes progress on every word.
    std::string_view w = WordAt();
    if (w.size() > kMaxWordBytes) return Tok::kBad;
    if (w == "template") return Tok::kTemplate;
    double unused;
    return ParseReal(w, &unused) ? Tok::kNumber : Tok::kName;
  }

  bool Skip() override {
    Tok t = Peek();
    switch (t) {
      case Tok::kEnd:
      case Tok::kBad:
        return false;
      case Tok::kOpen:
      case Tok::kClose:
      case Tok::kSeparator:
        ++p_;
        return true;
      case Tok::kString: {
        std::string unused;
        return String(&unused);
      }
      case Tok::kGuid: {
        const void* close = std::memchr(p_, '>', static_cast<size_t>(end_ - p_));
        if (close == nullptr) return false;
        p_ = static_cast<const uint8_t*>(close) + 1;
        return true;
      }
      default:
        p_ += WordAt().size();
        return true;
    }
  }

  bool Word(std::string* word) override {
    Tok t = Peek();
    if (t != Tok::kName && t != Tok::kNumber) return false;
    std::string_view w = WordAt();
    word->assign(w);
    // The view points into the body at p_, so the copy is taken before p_ moves by the word's
    // length.
    p_ += w.size();
    return true;
  }

  bool String(std::string* s) override {
    if (Peek() != Tok::kString) return false;
    const uint8_t* start = p_ + 1;
    const void* close = std::memchr(start, '"', static_cast<size_t>(end_ - start));
    if (close == nullptr) return false;
    const uint8_t* q = static_cast<const uint8_t*>(close);
    if (static_cast<size_t>(q - start) > kMaxWordBytes) return false;
    for (const uint8_t* c = start; c < q; ++c) {
      if (IsControl(*c)) return false;
    }
    s->assign(reinterpret_cast<const char*>(start), static_cast<size_t>(q - start));
    p_ = q + 1;
    return true;
  }

  bool Int(uint32_t* v) override {
    // Separators are consumed even when no number follows and the call fails.
    SkipSeparators();
    if (Peek() != Tok::kNumber) return false;
    std::string_view w = WordAt();
    // Peek calls any real a number, so a word like "1.5" gets this far and fails here, with p_
    // still in front of it.
    if (!ParseInt(w, v)) return false;
    p_ += w.size();
    return true;
  }

  bool Real(double* v) override {
    SkipSeparators();
    if (Peek() != Tok::kNumber) return false;
    std::string_view w = WordAt();
    if (!ParseReal(w, v)) return false;
    p_ += w.size();
    return true;
  }

 private:
  void SkipSpace() {
    while (p_ < end_) {
      if (IsSpace(*p_)) {
        ++p_;
      } else if (*p_ == '#' || (*p_ == '/' && end_ - p_ > 1 && p_[1] == '/')) {
        while (p_ < end_ && *p_ != '\n' && *p_ != '\r') {
          // A control character hides nowhere, not even in a comment.
          if (IsControl(*p_)) return;
          ++p_;
        }
      } else {
        return;
      }
    }
  }
  void SkipSeparators() {
    while (Peek() == Tok::kSeparator) ++p_;
  }
  // '#' and '/' do not end a word: SkipSpace looks for comments only where a token would start,
  // which keeps "1.#INF00" in one piece.
  std::string_view WordAt() const {
    const uint8_t* e = p_;
    while (e < end_ && !IsSpace(*e) && !IsDelimiter(*e) && !IsControl(*e)) ++e;
    return {reinterpret_cast<const char*>(p_), static_cast<size_t>(e - p_)};
  }

  const uint8_t* p_;
  const uint8_t* end_;
};

// Token numbers of the binary format.
enum : uint16_t {
  kTokName = 1,
  kTokString = 2,
  kTokInteger = 3,
  kTokGuid = 5,
  kTokIntegerList = 6,
  kTokFloatList = 7,
  kTokOpenBrace = 10,
  kTokCloseBrace = 11,
  kTokComma = 19,
  kTokSemicolon = 20,
  kTokTemplate = 31,
};
constexpr size_t kGuidBytes = 16;
constexpr size_t kStringTerminatorBytes = 2;

// Binary: 16-bit token numbers; names and strings with a 32-bit length, integer and float lists
// with a 32-bit count. The numbers of a data object come from the lists in order, a list
// holding the members of one field or of several.
class BinarySource : public TokenSource {
 public:
  BinarySource(const uint8_t* data, size_t size, int float_bits)
      : p_(data), end_(data + size), float_bytes_(float_bits / 8) {}

  // Steps over empty lists but leaves any other token in place. Afterwards p_ is at a token number
  // or, within a list, at the next element.
  Tok Peek() override {
    ++looks_;
    // Within a list p_ points at element data, which would be misread as a token number below.
    if (list_left_ > 0) return Tok::kNumber;
    for (;;) {
      if (Left() == 0) return Tok::kEnd;
      if (Left() < 2) return Tok::kBad;
      uint16_t t = Word16();
      if (t == kTokIntegerList || t == kTokFloatList) {
        // An empty list is no number at all.
        uint32_t n = 0;
        if (!Dword(2, &n)) return Tok::kBad;
        // The product is taken in 64 bits: 0x40000000 integers of 4 bytes would wrap to 0 in 32
        // bits and pass. Left() is at least 6 here because Dword has just succeeded.
        if (uint64_t{n} * ElementBytes(t) > Left() - 6) return Tok::kBad;
        if (n == 0) {
          p_ += 6;
          continue;
        }
        return Tok::kNumber;
      }
      switch (t) {
        case kTokName:
          return Tok::kName;
        case kTokString:
          return Tok::kString;
        case kTokInteger:
          return Tok::kNumber;
        case kTokGuid:
          return Tok::kGuid;
        case kTokOpenBrace:
          return Tok::kOpen;
        case kTokCloseBrace:
          return Tok::kClose;
        case kTokComma:
        case kTokSemicolon:
          return Tok::kSeparator;
        case kTokTemplate:
          return Tok::kTemplate;
        default:
          // Punctuation and the type words of template declarations.
          return (t >= 12 && t <= 18) || (t >= 40 && t <= 53) ? Tok::kOther : Tok::kBad;
      }
    }
  }

  bool Skip() override {
    Tok k = Peek();
    if (k == Tok::kEnd || k == Tok::kBad) return false;
    // Drops only the elements not yet read; Peek checked the whole list against the body's end
    // before it was begun.
    if (list_left_ > 0) {
      p_ += uint64_t{list_left_} * (list_float_ ? float_bytes_ : 4u);
      list_left_ = 0;
      return true;
    }
    uint16_t t = Word16();
    uint32_t n = 0;
    switch (t) {
      case kTokName:
      case kTokString: {
        std::string unused;
        return t == kTokName ? Word(&unused) : String(&unused);
      }
      case kTokInteger:
        if (Left() < 6) return false;
        p_ += 6;
        return true;
      case kTokGuid:
        if (Left() < 2 + kGuidBytes) return false;
        p_ += 2 + kGuidBytes;
        return true;
      case kTokIntegerList:
      case kTokFloatList:
        Dword(2, &n);  // Peek has checked the list
        p_ += 6 + uint64_t{n} * ElementBytes(t);
        return true;
      default:
        p_ += 2;
        return true;
    }
  }

  bool Word(std::string* word) override {
    if (Peek() != Tok::kName) return false;
    return Text(word);
  }

  bool String(std::string* s) override {
    // Text has already moved p_ past the characters when the terminator is checked, so a failure
    // here does not restore the position.
    if (Peek() != Tok::kString || !Text(s)) return false;
    if (Left() < kStringTerminatorBytes) return false;
    p_ += kStringTerminatorBytes;
    return true;
  }

  bool Int(uint32_t* v) override {
    double unused;
    return Number(false, v, &unused);
  }
  bool Real(double* v) override {
    uint32_t unused;
    return Number(true, &unused, v);
  }
  bool InList() const override { return list_left_ > 0; }

 private:
  size_t Left() const { return static_cast<size_t>(end_ - p_); }
  uint16_t Word16() const { return static_cast<uint16_t>(p_[0] | (p_[1] << 8)); }
  bool Dword(size_t at, uint32_t* v) const {
    if (Left() < at + 4) return false;
    // Copied with memcpy because p_ may have any alignment.
    std::memcpy(v, p_ + at, 4);
    return true;
  }
  uint64_t ElementBytes(uint16_t list) const {
    return list == kTokIntegerList ? 4u : static_cast<uint64_t>(float_bytes_);
  }
  // A name or string token: its number, the length and the bytes.
  bool Text(std::string* s) {
    uint32_t n = 0;
    // The order matters: Dword proves that 6 bytes are there, so Left() - 6 cannot wrap below
    // zero.
    if (!Dword(2, &n) || n > Left() - 6 || n > kMaxWordBytes) return false;
    s->assign(reinterpret_cast<const char*>(p_ + 6), n);
    p_ += 6 + n;
    return true;
  }

  // Opens a list if none is begun, then hands out one element per call. A list of 3 floats sets
  // list_left_ to 3, and after three calls it is 0 and the next call looks for a new token.
  bool Number(bool real, uint32_t* i, double* f) {
    while (list_left_ == 0) {
      Tok k = Peek();
      if (k == Tok::kSeparator) {
        p_ += 2;
        continue;
      }
      if (k != Tok::kNumber) return false;
      uint16_t t = Word16();
      if (t == kTokInteger) {
        // A single integer token carries its value directly and never opens a list; it cannot
        // stand in for a real.
        if (real || !Dword(2, i)) return false;
        p_ += 6;
        return true;
      }
      // A field of the other kind than the list: the object does not fit its template.
      if ((t == kTokFloatList) != real) return false;
      // Peek has checked this count and passed over empty lists, so it is above zero and the loop
      // ends.
      Dword(2, &list_left_);
      list_float_ = real;
      p_ += 6;
    }
    // Catches a list begun by an earlier call of the other kind, such as a real asked for while
    // integers remain.
    if (list_float_ != real) return false;
    --list_left_;
    if (!real) {
      std::memcpy(i, p_, 4);
      p_ += 4;
    } else if (float_bytes_ == 8) {
      std::memcpy(f, p_, 8);
      p_ += 8;
    } else {
      float v;
      std::memcpy(&v, p_, 4);
      p_ += 4;
      *f = v;
    }
    return true;
  }

  const uint8_t* p_;
  const uint8_t* end_;
  int float_bytes_;
  // Elements of the current list still to be read; while it is above zero, that many elements lie
  // between p_ and end_.
  uint32_t list_left_ = 0;
  bool list_float_ = false;
};

}  // namespace

// The source keeps pointers into body, which must outlive it. Each call starts again at the first
// byte, which is how TranslateX gets its two passes.
std::unique_ptr<TokenSource> TextTokens(const uint8_t* body, size_t size) {
  return std::make_unique<TextSource>(body, size);
}

std::unique_ptr<TokenSource> BinaryTokens(const uint8_t* body, size_t size, int float_bits) {
  return std::make_unique<BinarySource>(body, size, float_bits);
}

}  // namespace m3d
