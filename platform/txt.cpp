#include "platform/txt.h"

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace txt {

namespace {

// Fonts kept open at once; scripts may draw at many sizes, and each open font holds its own
// glyph cache.
constexpr size_t kMaxOpenFonts = 64;

struct FaceFile {
  const char* family;       // the fontconfig family
  const char* debian_path;  // where the Debian package puts it
};
// Row 0: face 0 ("標準明朝"); row 1: every other face ("標準ゴシック").
const FaceFile kFaceFiles[2] = {
    {"IPAMincho", "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"},
    {"IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"},
};

int FaceIndex(int face) { return face == kFaceMincho ? 0 : 1; }

std::string g_fileOverride[2];

std::string MatchFamily(const char* family) {
  std::string file;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return file;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  if (match != nullptr) {
    // fontconfig always answers with some font; one without the family lacks the glyphs.
    bool has_family = false;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
      if (std::strcmp(reinterpret_cast<const char*>(name), family) == 0) has_family = true;
    }
    FcChar8* path = nullptr;
    if (has_family && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
      file = reinterpret_cast<const char*>(path);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// A face that could not be opened: the right height, no ink.
class BlankFont final : public Font {
 public:
  explicit BlankFont(int cell) : cell_(cell) {}
  int Height() const override { return cell_; }
  int Ascent() const override { return cell_; }
  int Width(std::string_view) const override { return 0; }
  void Draw(std::string_view, Coverage*, int, int) const override {}

 private:
  int cell_;
};

// How far the deepest of the characters that reach lowest in these faces (the underscore, the
// descenders, the comma and semicolon, the bar and brackets) goes below the baseline. A few
// characters, not the whole set: each probe loads a glyph, and a font opens at every new size.
int DeepestDescent(TTF_Font* font) {
  int deepest = 0;
  for (const char* c = "_gjpqy,;|()[]{}"; *c != '\0'; ++c) {
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, static_cast<uint8_t>(*c), &min_x, &max_x, &min_y, &max_y, &advance) == 0) {
      deepest = std::max(deepest, -min_y);
    }
  }
  return deepest;
}

// The UTF-8 sequences of a text, one character each; a sequence cut short by the end of the
// text is taken as it is.
std::vector<std::string_view> Characters(std::string_view utf8) {
  std::vector<std::string_view> out;
  for (size_t pos = 0; pos < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[pos]);
    size_t length = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // Continuation bytes belong to the sequence only when they are there.
    size_t end = pos + 1;
    while (end < utf8.size() && end < pos + length &&
           (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
      ++end;
    }
    out.push_back(utf8.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

uint32_t CodePoint(std::string_view c) {
  const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(c[i])); };
  if (c.size() == 2) return (b(0) & 0x1Fu) << 6 | (b(1) & 0x3Fu);
  if (c.size() == 3) return (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu);
  if (c.size() == 4) {
    return (b(0) & 0x07u) << 18 | (b(1) & 0x3Fu) << 12 | (b(2) & 0x3Fu) << 6 | (b(3) & 0x3Fu);
  }
  return b(0);
}

// The hard-edged ink of a library surface put into a bitmap with the surface's top-left corner
// at (x, y).
void PutSurface(SDL_Surface* s, Coverage* target, int x, int y) {
  if (SDL_LockSurface(s) != 0) return;
  const auto* pixels = static_cast<const uint8_t*>(s->pixels);
  for (int row = 0; row < s->h; ++row) {
    const uint8_t* line = pixels + static_cast<size_t>(row) * s->pitch;
    for (int col = 0; col < s->w; ++col) {
      if (line[col] != 0) target->Put(x + col, y + row, 255);
    }
  }
  SDL_UnlockSurface(s);
}

class TtfFont final : public Font {
 public:
  // The library rounds the face's descent towards the baseline (an IPA face of 16 pixels says
  // ascent 15, descent 1, while its underscore and "g" reach 2 below the baseline), so its
  // baseline would put their last row under the cell, where the text texture cuts it off.
  // The baseline is raised until the deepest glyph ends in the cell's last row.
  TtfFont(TTF_Font* font, int cell, bool bold, bool underline)
      : font_(font), cell_(cell),
        ascent_(std::max(0, std::min({TTF_FontAscent(font), cell,
                                      cell - std::max(-TTF_FontDescent(font), DeepestDescent(font))}))),
        raise_(TTF_FontAscent(font) - ascent_), bold_(bold), underline_(underline) {}
  ~TtfFont() override { TTF_CloseFont(font_); }
  int Height() const override { return cell_; }
  int Ascent() const override { return ascent_; }

  int Width(std::string_view utf8) const override {
    if (utf8.empty()) return 0;
    std::string text(utf8);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font_, text.c_str(), &w, &h) != 0) return 0;
    // Bold: each character one pixel wider, the room of its overstrike.
    if (bold_) w += static_cast<int>(Characters(utf8).size());
    return w;
  }

  void Draw(std::string_view utf8, Coverage* target, int x, int y) const override {
    if (utf8.empty()) return;
    if (bold_) {
      DrawBold(utf8, target, x, y);
    } else {
      std::string text(utf8);
      // Solid is FreeType's monochrome rendering: hard edges with the hinted shapes, where a
      // threshold of smoothed coverage would smear small glyphs.
      SDL_Surface* s = TTF_RenderUTF8_Solid(font_, text.c_str(), SDL_Color{255, 255, 255, 255});
      if (s == nullptr) return;
      PutSurface(s, target, x, y - raise_);
      SDL_FreeSurface(s);
    }
    // Our own underline, inside the cell as GDI draws it (the library's lies below the cell
    // for faces with a small descent, where the text texture is cut off).
    if (underline_) {
      const int width = Width(utf8);
      const int thickness = std::max(1, cell_ / 16);
      const int top = std::min(ascent_ + 1, cell_ - thickness);
      for (int row = top; row < top + thickness; ++row) {
        for (int col = 0; col < width; ++col) target->Put(x + col, y + row, 255);
      }
    }
  }

 private:
  // Bold as GDI makes it from a face without a bold of its own: each character one pixel
  // further on, its regular glyph drawn once more one pixel to the right. Not the library's
  // outline emboldening, which grows hinted strokes both ways until the counters of "m" and
  // "W" fill in. The faces' hinted glyphs at the sizes the engine uses have counters one pixel
  // wide, which a plain overstrike would fill as well: the overstrike leaves a pixel that lies
  // between two inked ones of the regular glyphs, so every counter stays open.
  void DrawBold(std::string_view utf8, Coverage* target, int x, int y) const {
    struct Piece {
      SDL_Surface* surface;
      int x;
    };
    std::vector<Piece> pieces;
    int pen = 0, left = 0, right = 0, bottom = 0;
    for (std::string_view c : Characters(utf8)) {
      const std::string one(c);
      int min_x = 0, max_x = 0, min_y = 0, max_y = 0, advance = 0;
      if (TTF_GlyphMetrics32(font_, CodePoint(c), &min_x, &max_x, &min_y, &max_y, &advance) != 0) {
        int h = 0;
        if (TTF_SizeUTF8(font_, one.c_str(), &advance, &h) != 0) advance = 0;
        min_x = 0;
      }
      // A glyph reaching left of its origin starts its surface there.
      if (SDL_Surface* s = TTF_RenderUTF8_Solid(font_, one.c_str(), SDL_Color{255, 255, 255, 255})) {
        const int at = pen + std::min(0, min_x);
        pieces.push_back({s, at});
        left = std::min(left, at);
        right = std::max(right, at + s->w);
        bottom = std::max(bottom, s->h);
      }
      pen += advance + 1;
    }
    // The regular glyphs at their bold places, then each row with its overstrike.
    Coverage regular(right - left + 1, bottom);
    for (const Piece& p : pieces) {
      PutSurface(p.surface, &regular, p.x - left, 0);
      SDL_FreeSurface(p.surface);
    }
    const int w = regular.Width();
    for (int row = 0; row < regular.Height(); ++row) {
      for (int col = 0; col < w; ++col) {
        const bool here = regular.At(col, row) != 0;
        const bool before = col > 0 && regular.At(col - 1, row) != 0;
        const bool after = col + 1 < w && regular.At(col + 1, row) != 0;
        if (here || (before && !after)) target->Put(x + left + col, y + row - raise_, 255);
      }
    }
  }

  TTF_Font* font_;
  int cell_;
  // Pixels from the cell top to the baseline, and how far above the library's place for it.
  int ascent_;
  int raise_;
  bool bold_;
  bool underline_;
};

class SystemFontSource final : public FontSource {
 public:
  ~SystemFontSource() override {
    fonts_.clear();
    if (ttf_started_) TTF_Quit();
  }

  const Font& Get(const FontSpec& spec, std::string* error) override {
    const int face = FaceIndex(spec.face);
    const bool bold = spec.weight >= kBoldWeight;
    const int height = std::clamp(spec.height, -kMaxFontHeight, kMaxFontHeight);
    const Key key{face, height, bold, spec.italic, spec.underline};
    ++clock_;
    auto it = fonts_.find(key);
    if (it != fonts_.end()) {
      it->second.last_use = clock_;
      return *it->second.font;
    }
    if (fonts_.size() >= kMaxOpenFonts) {
      auto oldest = std::min_element(fonts_.begin(), fonts_.end(), [](const auto& a, const auto& b) {
        return a.second.last_use < b.second.last_use;
      });
      fonts_.erase(oldest);
    }
    std::string reason;
    std::unique_ptr<Font> font = Open(face, height, bold, spec.italic, spec.underline, &reason);
    if (font == nullptr) {
      font = std::make_unique<BlankFont>(CellHeight(height));
      if (!reported_[face]) {
        reported_[face] = true;
        if (error != nullptr) *error = reason;
      }
    }
    Entry& entry = fonts_[key];
    entry.font = std::move(font);
    entry.last_use = clock_;
    return *entry.font;
  }

  void Forget(int face) {
    face = FaceIndex(face);
    for (auto it = fonts_.begin(); it != fonts_.end();) {
      it = std::get<0>(it->first) == face ? fonts_.erase(it) : std::next(it);
    }
    reported_[face] = false;
  }

 private:
  using Key = std::tuple<int, int, bool, bool, bool>;
  struct Entry {
    std::unique_ptr<Font> font;
    uint64_t last_use = 0;
  };

  std::unique_ptr<Font> Open(int face, int height, bool bold, bool italic, bool underline,
                             std::string* reason) {
    const std::string file = FindFontFile(face);
    if (file.empty()) {
      *reason = std::string("no font file for ") + kFaceFiles[face].family;
      return nullptr;
    }
    if (!ttf_started_) {
      if (TTF_Init() != 0) {
        *reason = std::string("TTF_Init: ") + TTF_GetError();
        return nullptr;
      }
      ttf_started_ = true;
    }
    // A negative height is the em height; a positive one the cell, which the em must not
    // overflow.
    const int cell = CellHeight(height);
    int points = height < 0 ? -height : cell;
    TTF_Font* font = TTF_OpenFont(file.c_str(), points);
    if (font == nullptr) {
      *reason = file + ": " + TTF_GetError();
      return nullptr;
    }
    if (height >= 0) {
      while (points > 1 && TTF_FontHeight(font) > cell) TTF_SetFontSize(font, --points);
    }
    // Bold is made by the font from the regular glyphs (TtfFont::DrawBold).
    TTF_SetFontStyle(font, italic ? TTF_STYLE_ITALIC : 0);
    const int line = height < 0 ? std::max(1, TTF_FontHeight(font)) : cell;
    return std::make_unique<TtfFont>(font, line, bold, underline);
  }

  std::map<Key, Entry> fonts_;
  uint64_t clock_ = 0;
  bool reported_[2] = {false, false};
  bool ttf_started_ = false;
};

SystemFontSource& Fonts() {
  static SystemFontSource fonts;
  return fonts;
}

}  // namespace

Coverage::Coverage(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * height_, 0) {}

void Coverage::Put(int x, int y, uint8_t value) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = value;
}

FontSource& SystemFonts() { return Fonts(); }

int CellHeight(int height) {
  if (height == 0) return kDefaultCellHeight;
  return std::min(height < 0 ? -height : height, kMaxFontHeight);
}

std::string FindFontFile(int face) {
  const int index = FaceIndex(face);
  if (!g_fileOverride[index].empty()) return g_fileOverride[index];
  std::string file = MatchFamily(kFaceFiles[index].family);
  if (!file.empty()) return file;
  if (IsFile(kFaceFiles[index].debian_path)) return kFaceFiles[index].debian_path;
  return "";
}

void SetFontFile(int face, const std::string& path) {
  g_fileOverride[FaceIndex(face)] = path;
  Fonts().Forget(face);
}

}  // namespace txt
