// fuzz-libs: qv_directx qv_base qv_platform
// Word wrap of arbitrary script text at any width: every line fits unless it holds a single
// character, no double-byte character is split, and the text's characters other than spaces
// and line breaks all come out in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "directx/text_texture_wrap.h"
#include "platform/cp932.h"

namespace {

int EightPerByte(const std::string& s) { return static_cast<int>(s.size()) * 8; }

std::string Ink(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != ' ' && c != '\r' && c != '\n') out += c;
  }
  return out;
}

// Walks a line by characters (a lead byte with its trail byte is one): the characters other
// than spaces, the line without its trailing spaces, and whether it ends with a lead byte that
// has no trail byte.
struct LineFacts {
  int ink_characters = 0;
  std::string measured;
  bool dangling = false;
};
LineFacts Facts(const std::string& s) {
  LineFacts f;
  size_t end = 0;
  for (size_t i = 0; i < s.size();) {
    const bool lead = cp932::IsLeadByte(static_cast<unsigned char>(s[i]));
    const size_t n = lead && i + 1 < s.size() ? 2 : 1;
    f.dangling = lead && n == 1;
    i += n;
    if (n == 2 || s[i - 1] != ' ') {
      ++f.ink_characters;
      end = i;
    }
  }
  f.measured = s.substr(0, end);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int width = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<std::string> lines = WrapText(text, width, EightPerByte);
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    const LineFacts f = Facts(lines[i]);
    if (EightPerByte(f.measured) > width && f.ink_characters > 1) std::abort();
    if (f.dangling && i + 1 < lines.size()) std::abort();
    joined += lines[i];
  }
  if (Ink(joined) != Ink(text)) std::abort();
  return 0;
}
