// The test double of the fonts: every character is a solid block of its cell, half the cell
// height wide for ASCII and half-width katakana and a full cell wide otherwise; a space is an
// empty block. Measures and ink are known exactly, so layouts and colours can be checked pixel
// by pixel.
#pragma once

#include <string>

#include "platform/txt.h"

namespace txt {

class BlockFontSource final : public FontSource {
 public:
  const Font& Get(const FontSpec& spec, std::string* error) override;

  // The last spec asked for.
  FontSpec last_spec;
  int gets = 0;

 private:
  class BlockFont final : public Font {
   public:
    int Height() const override { return cell; }
    int Ascent() const override { return cell; }
    int Width(std::string_view utf8) const override;
    void Draw(std::string_view utf8, Coverage* target, int x, int y) const override;
    int cell = 0;
  };
  BlockFont font_;
};

}  // namespace txt
