// Fonts and text rasterising for the text textures: the two Japanese faces found through
// fontconfig and drawn with SDL2_ttf into 8-bit coverage bitmaps (the stand-in for a GDI memory
// bitmap), with GDI's meaning of a font height. Text comes in as UTF-8. The block fonts of
// platform/txt_block_fonts.h are the test double.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace txt {

// Face numbers as the engine's callers pass them: 0 the mincho face, anything else gothic.
enum Face : int { kFaceMincho = 0, kFaceGothic = 1 };

// A font height of 0 asks for the default size, as GDI's font mapper does.
constexpr int kDefaultCellHeight = 12;
// Heights are clamped to this: scripts choose text sizes, and a glyph thousands of pixels high
// would cost the rasteriser far more than any screen of 640 x 480 can show.
constexpr int kMaxFontHeight = 512;
// From this weight up a face is emboldened (the faces have no bold of their own; GDI does the
// same for a regular face asked for semi-bold or more).
constexpr int kBoldWeight = 600;

// What a font is asked for, in GDI's terms: height > 0 is the cell height (ascent + descent),
// height < 0 the character (em) height, 0 the default; weight 400 normal, 700 bold, 0 don't care.
struct FontSpec {
  int face = kFaceGothic;
  int height = 0;
  int weight = 0;
  bool italic = false;
  bool underline = false;
};

// An 8-bit coverage bitmap, rows top first, all zero when made: 0 is background, anything else
// ink. Pixels outside it are never written.
class Coverage {
 public:
  Coverage() = default;
  Coverage(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  uint8_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  // Sets a pixel when it lies inside the bitmap.
  void Put(int x, int y, uint8_t value);
  const std::vector<uint8_t>& Pixels() const { return pixels_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

// One face at one height and style.
class Font {
 public:
  virtual ~Font() = default;
  // The cell height: one line of text; also the height of every text's extent.
  virtual int Height() const = 0;
  // Pixels from the cell top to the baseline.
  virtual int Ascent() const = 0;
  // The width of a one-line text.
  virtual int Width(std::string_view utf8) const = 0;
  // Draws a one-line text with its cell's top-left corner at (x, y); glyphs are hard-edged
  // (every pixel 0 or 255).
  virtual void Draw(std::string_view utf8, Coverage* target, int x, int y) const = 0;
};

// Where fonts come from. A font returned stays valid until the next Get.
class FontSource {
 public:
  virtual ~FontSource() = default;
  // Never fails: a face whose font file cannot be found or opened gives a font of the right
  // height that measures every text 0 wide and draws nothing; the first such Get of a face
  // puts the reason into *error (which otherwise stays as it was).
  virtual const Font& Get(const FontSpec& spec, std::string* error) = 0;
};

// The real fonts: the IPA faces through fontconfig, rasterised by SDL2_ttf; opened fonts are
// kept (the frames-per-second text is drawn every frame).
FontSource& SystemFonts();

// The cell height a spec's height gives when the face's em equals its cell (the IPA faces):
// positive heights as they are, negative ones negated, 0 the default; clamped to the maximum.
int CellHeight(int height);

// The font file of a face: the one set with SetFontFile, else the fontconfig match of the
// face's family (only when fontconfig really has that family), else the Debian package's path
// when it exists, else empty.
std::string FindFontFile(int face);
// Makes a face use that file from the next text on (an empty path goes back to the search);
// already opened fonts of the face are closed. For tests and installations without fontconfig.
void SetFontFile(int face, const std::string& path);

}  // namespace txt
