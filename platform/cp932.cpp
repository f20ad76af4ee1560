#include "platform/cp932.h"

#include <cerrno>
#include <iconv.h>
#include <mutex>
#include <unordered_map>

namespace cp932 {
namespace {

// glibc's "CP932" keeps 0x5C as the backslash and 0x7E as the tilde; "SHIFT_JIS" does not.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // skip_bad returns how many input bytes to drop at an unconvertible position.
  template <typename Skip>
  std::string Run(std::string_view in, std::string_view substitute, Skip skip_bad) {
    std::string out;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      for (unsigned char c : in) out += c < 0x80 ? static_cast<char>(c) : '?';
      return out;
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char buf[1024];
    while (src_left > 0) {
      char* dst = buf;
      size_t dst_left = sizeof buf;
      size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out.append(buf, static_cast<size_t>(dst - buf));
      if (r != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (a sequence cut at the end): substitute and step over it.
      size_t n = skip_bad(reinterpret_cast<const unsigned char*>(src), src_left);
      if (n == 0 || n > src_left) n = 1;
      src += n;
      src_left -= n;
      out += substitute;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

size_t Utf8SequenceLength(const unsigned char* p, size_t left) {
  unsigned char c = p[0];
  size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
  for (size_t i = 1; i < n; ++i) {
    if (i >= left || (p[i] & 0xC0) != 0x80) return i;
  }
  return n;
}

}  // namespace

std::string ToUtf8(std::string_view text) {
  thread_local Converter conv("UTF-8", "CP932");
  return conv.Run(text, "\xEF\xBF\xBD", [](const unsigned char* p, size_t left) -> size_t {
    // An unmapped double-byte code takes its trail byte with it unless that byte is plain ASCII
    // that stands on its own.
    if (IsLeadByte(p[0]) && left >= 2 && p[1] >= 0x40) return 2;
    return 1;
  });
}

std::string FromUtf8(std::string_view utf8) {
  thread_local Converter conv("CP932", "UTF-8");
  return conv.Run(utf8, "?", Utf8SequenceLength);
}

bool FromUtf8Exact(std::string_view utf8, std::string* out) {
  thread_local Converter conv("CP932", "UTF-8");
  bool exact = true;
  std::string converted = conv.Run(utf8, "?", [&](const unsigned char* p, size_t left) {
    exact = false;
    return Utf8SequenceLength(p, left);
  });
  if (exact && out != nullptr) *out = std::move(converted);
  return exact;
}

const std::string& Lit(const char* utf8_literal) {
  static std::mutex mutex;
  static std::unordered_map<const char*, std::string> cache;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(utf8_literal);
  if (it == cache.end()) it = cache.emplace(utf8_literal, FromUtf8(utf8_literal)).first;
  return it->second;
}

}  // namespace cp932
