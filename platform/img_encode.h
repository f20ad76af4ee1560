// Pixels into a BMP file image (24 bits per pixel, rows bottom first as the format stores
// them), for screenshots; the caller writes the bytes to its file.
#pragma once

#include <cstdint>
#include <vector>

namespace img {

// pixels: width * height values 0xAARRGGBB, rows top first; the alpha is dropped. Empty for a
// size of 0 or below.
std::vector<uint8_t> EncodeBmp(int width, int height, const std::vector<uint32_t>& pixels);

}  // namespace img
