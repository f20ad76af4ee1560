#include "platform/img_encode.h"

#include <cstddef>

namespace img {
namespace {

void Put(std::vector<uint8_t>* out, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) (*out)[at + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

// File header and information header.
constexpr size_t kHeaderBytes = 14 + 40;

}  // namespace

std::vector<uint8_t> EncodeBmp(int width, int height, const std::vector<uint32_t>& pixels) {
  if (width <= 0 || height <= 0 ||
      pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return {};
  }
  size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  size_t image = stride * static_cast<size_t>(height);
  std::vector<uint8_t> out(kHeaderBytes + image, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put(&out, 2, static_cast<uint32_t>(out.size()), 4);
  Put(&out, 10, kHeaderBytes, 4);
  Put(&out, 14, 40, 4);
  Put(&out, 18, static_cast<uint32_t>(width), 4);
  Put(&out, 22, static_cast<uint32_t>(height), 4);
  Put(&out, 26, 1, 2);
  Put(&out, 28, 24, 2);
  Put(&out, 34, static_cast<uint32_t>(image), 4);
  Put(&out, 38, 2835, 4);  // 72 dots per inch
  Put(&out, 42, 2835, 4);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = &out[kHeaderBytes + stride * static_cast<size_t>(height - 1 - y)];
    for (int x = 0; x < width; ++x) {
      uint32_t p = pixels[static_cast<size_t>(y) * width + x];
      row[x * 3] = static_cast<uint8_t>(p & 0xFF);
      row[x * 3 + 1] = static_cast<uint8_t>((p >> 8) & 0xFF);
      row[x * 3 + 2] = static_cast<uint8_t>((p >> 16) & 0xFF);
    }
  }
  return out;
}

}  // namespace img
