// Image files from memory (PNG, JPEG, BMP and TGA) as 32-bit 0xAARRGGBB pixels, rows top first;
// the colour key; conversion into the 16-bit texel layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx_types.h"

namespace img {

// No image larger than this is decoded: a few bytes of a hostile file could otherwise ask for
// gigabytes, and no texture of the device is wider or taller.
constexpr int kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t{8192} * 8192;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, width * height, rows top first
};

// The size a PNG, JPEG or BMP header gives, without decoding; false for other formats and for
// headers too short to hold it.
bool ReadSize(const uint8_t* data, size_t size, int* width, int* height);

// Decodes a whole image file held in memory. False, with a reason in *error, for data the
// library cannot read, an empty image or one above the limits.
bool Decode(const uint8_t* data, size_t size, Image* out, std::string* error);

// Every pixel exactly equal to the key becomes 0x00000000; a key of 0 keys nothing.
void ApplyColorKey(Image* image, uint32_t key);

// The texels of a texture format from 32-bit pixels: 4 bytes per texel for the 32-bit formats,
// 2 for A4R4G4B4, A1R5G5B5 and R5G6B5 (each channel keeps its top bits).
std::vector<uint8_t> ToFormat(const Image& image, gfx::Format format);

}  // namespace img
