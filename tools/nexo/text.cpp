/*
 * Splits paths, converts between code page 932, UTF-8 and UTF-16, and does the small text jobs
 * built on these. Path queries go through Split932, which steps over double-byte characters whole,
 * while the program's own location comes from the system as a plain path and is cut at '/'.
 * Conversions pass through UTF-8: ToWide decodes it to 16-bit units, and ToMultiByte encodes those
 * units back. Both leave a NUL as the last character of their result, so Trim and Split, which
 * work on wide text, have to take that NUL into account. No state is kept between calls.
 */
#include "tools/nexo/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/cp932.h"

namespace nexo {
namespace {

// The four pieces joined in this order give the path back; the directory keeps its final separator
// and the extension its dot.
struct SplitPath {
  std::string drive, directory, name, extension;
};

// One pass notes the last separator and the last dot after it. "C:/data/a.b.txt" gives "C:",
// "/data/", "a.b" and ".txt".
SplitPath Split932(const std::string& path) {
  SplitPath out;
  size_t start = 0;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    out.drive = path.substr(0, 2);
    start = 2;
  }
  size_t last_separator = std::string::npos;
  size_t last_dot = std::string::npos;
  for (size_t i = start; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    // A lead byte that ends the text has no second byte to skip and is handled as an ordinary
    // character.
    if (cp932::IsLeadByte(c) && i + 1 < path.size()) {
      ++i;  // the trail byte may be 0x5C; it is part of the character
      continue;
    }
    if (c == '\\' || c == '/') {
      last_separator = i;
      // A dot seen before a separator belongs to a folder name, so "a.b/c" has the name "c" and no
      // extension.
      last_dot = std::string::npos;
    } else if (c == '.') {
      last_dot = i;
    }
  }
  size_t name_start = last_separator == std::string::npos ? start : last_separator + 1;
  out.directory = path.substr(start, name_start - start);
  if (last_dot == std::string::npos) {
    out.name = path.substr(name_start);
  } else {
    out.name = path.substr(name_start, last_dot - name_start);
    out.extension = path.substr(last_dot);
  }
  return out;
}

// Returns an empty text when the link cannot be read.
std::string ProgramPath() {
  std::string buf(256, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    // readlink cuts a long path silently and adds no NUL. A result that fills the buffer may
    // therefore be cut, and is read again with twice the room.
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

// Example: U+3042 takes the three-byte branch and becomes E3 81 82.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-8 (as cp932::ToUtf8 produces it: well formed) to UTF-16.
std::u16string Utf8To16(const std::string& in) {
  std::u16string out;
  for (size_t i = 0; i < in.size();) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    char32_t cp;
    size_t n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      n = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      n = 3;
    } else {
      cp = c & 0x07;
      n = 4;
    }
    // A sequence cut off by the end of the text uses only the bytes present. n stays at least 1,
    // so the loop still moves on.
    if (i + n > in.size()) n = in.size() - i;
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
    i += n;
    if (cp >= 0x10000) {
      // Example: U+1F600 leaves 0xF600, whose upper bits give D83D and whose low ten bits give
      // DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16To8(const std::u16string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
        in[i + 1] < 0xE000) {
      // The reverse of the split in Utf8To16: D83D DE00 becomes 0x10000 + 0xF400 + 0x200, which is
      // U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate
    }
    AppendUtf8(out, c);
  }
  return out;
}

bool IsSystemCodePage(int code_page) { return code_page == 0 || code_page == kSystemCodePage; }

}  // namespace

std::string GetParentDirectory(const std::string& path) {
  SplitPath s = Split932(path);
  return s.drive + s.directory;
}

std::string GetFileName(const std::string& path) {
  SplitPath s = Split932(path);
  return s.name + s.extension;
}

std::string GetFileNameWithoutExtension(const std::string& path) { return Split932(path).name; }

std::string GetFileExtension(const std::string& path) { return Split932(path).extension; }

std::string GetModuleDirectory() {
  std::string path = ProgramPath();
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string GetModuleName() {
  std::string path = ProgramPath();
  // Without a slash rfind returns npos, and adding 1 wraps it to 0, so the whole text is the name.
  std::string name = path.substr(path.rfind('/') + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The one-byte pattern is what makes ReplaceAll skip second bytes.
std::string ToSlashPath(const std::string& path) { return ReplaceAll(path, "\\", "/", INT32_MAX, 0, 0); }

std::string ReplaceAll(const std::string& source, const std::string& pattern,
                       const std::string& replacement, int32_t most, int32_t start, int32_t end) {
  // An empty pattern matches everywhere without moving on.
  if (pattern.empty()) return source;
  // A negative end gives a limit of 0, which stops at the first match and returns the source
  // unchanged.
  size_t limit = end == 0 ? source.size() : static_cast<size_t>(std::max(end, 0));
  std::string result;
  // Start of the source not yet copied to the result. For "aXbXc" with X replaced by "--" once, it
  // moves to 2 after the match, and the tail "bXc" completes "a--bXc".
  size_t mark = 0;
  int32_t count = 0;
  size_t pos = static_cast<size_t>(std::max(start, 0));
  while (pos <= source.size()) {
    size_t m = source.find(pattern, pos);
    if (m == std::string::npos) break;
    // Kept: only the byte before the match is looked at, so after a character whose own second
    // byte is a lead byte value (＝, 81 81) a backslash is still taken for a second byte.
    if (m != 0 && pattern.size() == 1 && cp932::IsLeadByte(static_cast<unsigned char>(source[m - 1]))) {
      // Only the search position moves; mark stays, so the skipped byte is copied along with the
      // text around it.
      pos = m + 1;
      if (pos >= limit) break;
      continue;
    }
    if (m >= limit) break;
    result.append(source, mark, m - mark);
    result += replacement;
    ++count;
    // Going on after the match in the source means that inserted text is not searched again, even
    // when the replacement contains the pattern.
    pos = mark = m + pattern.size();
    if (count >= most) break;
  }
  result.append(source, mark, std::string::npos);
  return result;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so a second pass needs its own copy. Each list needs its own
  // va_end on the way out.
  va_copy(again, args);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::string out;
  if (n < 0) {
    va_end(again);
    return out;
  }
  // n does not count the NUL, so 255 characters still fit in the small buffer and 256 do not.
  if (static_cast<size_t>(n) < sizeof small) {
    out.assign(small, static_cast<size_t>(n));
  } else {
    // Room for the NUL that vsnprintf writes, cut off again afterwards.
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return out;
}

std::string ToMultiByte(const std::u16string& wide, int code_page) {
  if (!IsSystemCodePage(code_page)) return {};
  // Cutting at the first NUL keeps an input that already carries its terminator, such as a ToWide
  // result, from ending in two.
  std::u16string text = wide.substr(0, wide.find(u'\0'));
  std::string out = cp932::FromUtf8(Utf16To8(text));
  out += '\0';
  return out;
}

std::u16string ToWide(const std::string& text, int code_page) {
  if (!IsSystemCodePage(code_page)) return {};
  // c_str() ends the text at its first NUL, so anything after an embedded one is dropped.
  std::u16string out = Utf8To16(cp932::ToUtf8(text.c_str()));
  out += u'\0';
  return out;
}

std::string Trim(const std::string& text) {
  if (text.empty()) return text;
  std::u16string w = ToWide(text, kSystemCodePage);
  size_t first = 0;
  while (first < w.size() && (w[first] == u' ' || w[first] == u'\t')) ++first;
  size_t last = w.size();
  // The NUL is tested here too because ToWide has just added one; otherwise it would shield the
  // blanks before it.
  while (last > first && (w[last - 1] == u'\0' || w[last - 1] == u' ' || w[last - 1] == u'\t')) {
    --last;
  }
  if (last <= first) return text + '\0';
  return ToMultiByte(w.substr(first, last - first), kSystemCodePage);
}

// Comparing wide characters keeps a delimiter such as a backslash from matching the second byte of
// a double-byte character. "a,,b" split at "," gives "a" and "b".
std::vector<std::string> Split(const std::string& text, const std::string& delimiters) {
  std::u16string w = ToWide(text, kSystemCodePage);
  std::u16string d = ToWide(delimiters, kSystemCodePage);
  if (!w.empty()) w.pop_back();
  // Left in place, the terminator would count as one more delimiter.
  if (!d.empty()) d.pop_back();
  std::vector<std::string> out;
  size_t i = 0;
  while (i < w.size()) {
    while (i < w.size() && d.find(w[i]) != std::u16string::npos) ++i;
    size_t piece = i;
    while (i < w.size() && d.find(w[i]) == std::u16string::npos) ++i;
    // Delimiters at the end of the text leave nothing after them, and no empty piece is added.
    if (i > piece) {
      std::string m = ToMultiByte(w.substr(piece, i - piece), kSystemCodePage);
      // Pieces are handed out without the terminator, unlike the result of Trim.
      if (!m.empty()) m.pop_back();
      out.push_back(m);
    }
  }
  return out;
}

// strtoll itself stops at the 64-bit limits, so longer numbers also end at the 32-bit ones:
// "3000000000" gives 2147483647.
int32_t ToInteger(const std::string& text) {
  errno = 0;
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

double ToDouble(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace nexo
