/*
 * Measures and fills text as solid blocks, with NextCharHalves stepping through the UTF-8 for both
 * Width and Draw, so measured and drawn widths agree. Get notes the request and resizes the one
 * shared font, so a font returned earlier changes too.
 */
#include "platform/txt_block_fonts.h"

namespace txt {

namespace {

// Steps over one UTF-8 character; the width of its block in half cells.
int NextCharHalves(std::string_view text, size_t* pos, bool* blank) {
  const auto c = static_cast<unsigned char>(text[*pos]);
  size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  // A sequence cut off by the end of the text is shortened, so a length of 3 below means both
  // trailing bytes can be read.
  if (*pos + length > text.size()) length = text.size() - *pos;
  unsigned code = c;
  if (length == 3) {
    code = (c & 0x0Fu) << 12 | (static_cast<unsigned char>(text[*pos + 1]) & 0x3Fu) << 6 |
           (static_cast<unsigned char>(text[*pos + 2]) & 0x3Fu);
  }
  *pos += length;
  *blank = c == ' ';
  const bool half = c < 0x80 || (length == 3 && code >= 0xFF61 && code <= 0xFF9F);
  return half ? 1 : 2;
}

}  // namespace

const Font& BlockFontSource::Get(const FontSpec& spec, std::string*) {
  last_spec = spec;
  ++gets;
  font_.cell = CellHeight(spec.height);
  return font_;
}

int BlockFontSource::BlockFont::Width(std::string_view utf8) const {
  int halves = 0;
  bool blank = false;
  for (size_t pos = 0; pos < utf8.size();) halves += NextCharHalves(utf8, &pos, &blank);
  // The halving rounds down: a cell of 13 gives 6 for "A" and 12 for a full-width character.
  return halves * (cell / 2);
}

void BlockFontSource::BlockFont::Draw(std::string_view utf8, Coverage* target, int x,
                                      int y) const {
  bool blank = false;
  for (size_t pos = 0; pos < utf8.size();) {
    const int w = NextCharHalves(utf8, &pos, &blank) * (cell / 2);
    if (!blank) {
      for (int row = 0; row < cell; ++row) {
        for (int col = 0; col < w; ++col) target->Put(x + col, y + row, 255);
      }
    }
    x += w;
  }
}

}  // namespace txt
