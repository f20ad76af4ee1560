#include "base/text_util.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/cp932.h"
#include "platform/fs.h"

namespace {

bool IsWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '#' ||
         c == '$' || c == '-' || c == '.' || c == '@' || c == '\\' || c == '_';
}

// One folder of MakeDirectories: the root and existing folders need nothing.
bool EnsureFolder(const std::string& prefix) {
  if (prefix.empty()) return true;
  if (plat::Exists(prefix)) return plat::IsDirectory(prefix);
  return plat::MakeDirectory(prefix);
}

}  // namespace

const char* ExtractBracketText(std::string& destination, const char* text, const char* open,
                               const char* close, const char* end) {
  if (text == nullptr || open == nullptr || close == nullptr || open[0] == '\0') return nullptr;
  // The search for `open` respects the limit too: the text need not be terminated before it.
  const char* s = nullptr;
  const size_t open_length = std::strlen(open);
  for (const char* q = text; end == nullptr || q + open_length <= end; ++q) {
    if (std::strncmp(q, open, open_length) == 0) {
      s = q;
      break;
    }
    if (*q == '\0') break;
  }
  if (s == nullptr) return nullptr;
  // Reads a byte of the text; the limit reads as the terminator so nothing past it is touched.
  auto at = [end](const char* q) -> char { return (end != nullptr && q >= end) ? '\0' : *q; };
  const char opening = open[0];
  const char closing = close[0];
  int depth = 1;
  const char* p = s + 1;
  while (true) {
    if (end != nullptr && p >= end) return nullptr;
    if (*p == '\0') return nullptr;
    if (p[0] == '/' && at(p + 1) == '/') {
      const char* q = p + 2;
      while (at(q) != '\n') {
        if (at(q) == '\0') return nullptr;
        ++q;
      }
      p = q + 1;
      continue;
    }
    if (p[0] == '/' && at(p + 1) == '*') {
      // Kept: the search for "*/" starts at the slash itself, so "/*/" is a whole comment.
      const char* q = p;
      while (!(at(q) == '*' && at(q + 1) == '/')) {
        if (at(q) == '\0') return nullptr;
        ++q;
      }
      p = q + 2;
      continue;
    }
    if (*p == '"') {
      ++p;
      continue;
    }
    if (*p == opening) {
      ++depth;
    } else if (*p == closing) {
      --depth;
    }
    const char* here = p;
    if (cp932::IsLeadByte(static_cast<unsigned char>(*p))) {
      if (at(p + 1) == '\0') return nullptr;
      p += 2;
    } else {
      p += 1;
    }
    if (depth == 0) {
      destination.assign(s + 1, static_cast<size_t>(here - (s + 1)));
      // Kept: the result counts from the opening delimiter, not from the start of the text.
      return text + (p - s);
    }
  }
}

const char* ReadNextWord(std::string& destination, const char* source, const char* end) {
  destination.clear();
  if (source == nullptr) return nullptr;
  if (end == nullptr) end = source + std::strlen(source);
  const char* p = source;
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\n')) ++p;
  if (p >= end) return nullptr;
  if (p[0] == '/' && p + 1 < end && p[1] == '/') {
    p += 2;
    while (p < end && *p != '\n') ++p;
    if (p >= end) return nullptr;
    ++p;
  } else if (p[0] == '/' && p + 1 < end && p[1] == '*') {
    p += 2;
    while (p + 1 < end && !(p[0] == '*' && p[1] == '/')) ++p;
    if (p + 1 >= end) return nullptr;
    p += 2;
  }
  if (p >= end) return nullptr;
  while (p < end && IsWordCharacter(*p)) {
    destination += *p;
    ++p;
  }
  if (p >= end) return nullptr;
  return p;
}

int MakeDirectories(const std::string& path) {
  if (path.empty()) return 1;
  size_t i = 0;
  while (i < path.size()) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    // A 0x5C trail byte (表, ソ) is part of its character, not a separator.
    if (cp932::IsLeadByte(c)) {
      i += 2;
      continue;
    }
    // The backslash after a drive's colon is its root, not a folder to create.
    if (c == '\\' && !(i > 0 && path[i - 1] == ':')) {
      if (!EnsureFolder(path.substr(0, i))) return 0;
    }
    ++i;
  }
  return EnsureFolder(path) ? 1 : 0;
}

std::string FormatString(const char* format, ...) {
  char buf[kMaxFormattedLength + 1];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  if (n < 0) return std::string();
  return std::string(buf, static_cast<size_t>(n) < kMaxFormattedLength ? static_cast<size_t>(n)
                                                                       : kMaxFormattedLength);
}

std::string FillText(const char* utf8_text, std::initializer_list<std::string_view> fills) {
  const std::string& text = cp932::Lit(utf8_text);
  std::string out;
  auto fill = fills.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'd') &&
        fill != fills.end()) {
      out += *fill++;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool AsciiEqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}
