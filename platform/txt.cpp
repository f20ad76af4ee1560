#include "platform/txt.h"

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>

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

// How far the deepest of a set of glyphs reaches below the baseline: the printable ASCII
// characters (the underscore, "g", "j", the comma) and full-width ones of every kind (kanji,
// kana, brackets, the full-width low line).
int DeepestDescent(TTF_Font* font) {
  int deepest = 0;
  auto probe = [&](uint32_t c) {
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, c, &min_x, &max_x, &min_y, &max_y, &advance) == 0) {
      deepest = std::max(deepest, -min_y);
    }
  };
  for (uint32_t c = 0x21; c < 0x7F; ++c) probe(c);
  for (uint32_t c : {0x56FDu, 0x3042u, 0x30A2u, 0x300Cu, 0x300Du, 0xFF08u, 0xFF09u, 0xFF3Fu}) {
    probe(c);
  }
  return deepest;
}

class TtfFont final : public Font {
 public:
  // The library rounds the face's descent towards the baseline (an IPA face of 16 pixels says
  // ascent 15, descent 1, while its underscore and "g" reach 2 below the baseline), so its
  // baseline would put their last row under the cell, where the text texture cuts it off.
  // The baseline is raised until the deepest glyph ends in the cell's last row.
  TtfFont(TTF_Font* font, int cell, bool underline)
      : font_(font), cell_(cell),
        ascent_(std::max(0, std::min({TTF_FontAscent(font), cell,
                                      cell - std::max(-TTF_FontDescent(font), DeepestDescent(font))}))),
        raise_(TTF_FontAscent(font) - ascent_), underline_(underline) {}
  ~TtfFont() override { TTF_CloseFont(font_); }
  int Height() const override { return cell_; }
  int Ascent() const override { return ascent_; }

  int Width(std::string_view utf8) const override {
    if (utf8.empty()) return 0;
    std::string text(utf8);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font_, text.c_str(), &w, &h) != 0) return 0;
    return w;
  }

  void Draw(std::string_view utf8, Coverage* target, int x, int y) const override {
    if (utf8.empty()) return;
    std::string text(utf8);
    // Solid is FreeType's monochrome rendering: hard edges with the hinted shapes, where a
    // threshold of smoothed coverage would smear small glyphs.
    SDL_Surface* s = TTF_RenderUTF8_Solid(font_, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (s == nullptr) return;
    if (SDL_LockSurface(s) == 0) {
      const auto* pixels = static_cast<const uint8_t*>(s->pixels);
      for (int row = 0; row < s->h; ++row) {
        const uint8_t* line = pixels + static_cast<size_t>(row) * s->pitch;
        for (int col = 0; col < s->w; ++col) {
          if (line[col] != 0) target->Put(x + col, y + row - raise_, 255);
        }
      }
      SDL_UnlockSurface(s);
    }
    const int width = s->w;
    SDL_FreeSurface(s);
    // Our own underline, inside the cell as GDI draws it (the library's lies below the cell
    // for faces with a small descent, where the text texture is cut off).
    if (underline_) {
      const int thickness = std::max(1, cell_ / 16);
      const int top = std::min(ascent_ + 1, cell_ - thickness);
      for (int row = top; row < top + thickness; ++row) {
        for (int col = 0; col < width; ++col) target->Put(x + col, y + row, 255);
      }
    }
  }

 private:
  TTF_Font* font_;
  int cell_;
  // Pixels from the cell top to the baseline, and how far above the library's place for it.
  int ascent_;
  int raise_;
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
    TTF_SetFontStyle(font, (bold ? TTF_STYLE_BOLD : 0) | (italic ? TTF_STYLE_ITALIC : 0));
    const int line = height < 0 ? std::max(1, TTF_FontHeight(font)) : cell;
    return std::make_unique<TtfFont>(font, line, underline);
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
