#include "directx/text_texture_wrap.h"

#include "platform/cp932.h"

namespace {

enum class UnitKind { kBreak, kSpaces, kWord, kWide };

struct Unit {
  UnitKind kind;
  std::string text;
};

// Splits the text into the pieces a line may not be broken inside.
std::vector<Unit> SplitUnits(const std::string& text) {
  std::vector<Unit> units;
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      units.push_back({UnitKind::kBreak, {}});
    } else if (cp932::IsLeadByte(c) && i + 1 < text.size()) {
      units.push_back({UnitKind::kWide, text.substr(i, 2)});
      i += 2;
    } else {
      const bool space = c == ' ';
      const size_t start = i;
      while (i < text.size()) {
        const auto d = static_cast<unsigned char>(text[i]);
        if (d == '\r' || d == '\n' || (d == ' ') != space) break;
        if (cp932::IsLeadByte(d) && i + 1 < text.size()) break;
        ++i;
      }
      units.push_back({space ? UnitKind::kSpaces : UnitKind::kWord, text.substr(start, i - start)});
    }
  }
  return units;
}

// Byte length of the character at pos (a lone lead byte at the end of the text counts as one
// character).
size_t CharLength(const std::string& s, size_t pos) {
  return cp932::IsLeadByte(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size() ? 2 : 1;
}

// Steps by characters, so that the second byte of a double-byte character is never taken for
// a space.
std::string WithoutTrailingSpaces(const std::string& line) {
  size_t end = 0;
  for (size_t i = 0; i < line.size();) {
    const size_t n = CharLength(line, i);
    i += n;
    if (n == 2 || line[i - 1] != ' ') end = i;
  }
  return line.substr(0, end);
}

}  // namespace

std::vector<std::string> WrapText(const std::string& text, int width, const TextMeasure& measure) {
  std::vector<std::string> lines;
  std::string line;
  // Whether the line holds anything but spaces: a word is never moved off an empty line.
  bool has_ink = false;
  auto fits = [&](const std::string& candidate) {
    return measure(WithoutTrailingSpaces(candidate)) <= width;
  };
  auto end_line = [&](bool soft) {
    lines.push_back(soft ? WithoutTrailingSpaces(line) : line);
    line.clear();
    has_ink = false;
  };

  for (const Unit& unit : SplitUnits(text)) {
    switch (unit.kind) {
      case UnitKind::kBreak:
        end_line(false);
        break;
      case UnitKind::kSpaces:
        // Spaces may hang past the edge; the break after them drops them.
        line += unit.text;
        break;
      case UnitKind::kWide:
      case UnitKind::kWord: {
        if (has_ink && !fits(line + unit.text)) end_line(true);
        if (fits(line + unit.text)) {
          line += unit.text;
          has_ink = true;
          break;
        }
        // Wider than a whole line: as many characters as fit, at least one, per line.
        size_t pos = 0;
        while (pos < unit.text.size()) {
          size_t take = CharLength(unit.text, pos);
          line += unit.text.substr(pos, take);
          has_ink = true;
          pos += take;
          while (pos < unit.text.size()) {
            take = CharLength(unit.text, pos);
            if (!fits(line + unit.text.substr(pos, take))) break;
            line += unit.text.substr(pos, take);
            pos += take;
          }
          if (pos < unit.text.size()) end_line(true);
        }
        break;
      }
    }
  }
  if (!line.empty()) end_line(false);
  return lines;
}
