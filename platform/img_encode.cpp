/*
 * Lays out a whole BMP in one zero-filled byte vector: both headers go in at fixed offsets, then
 * each pixel row is packed behind them.
 */
#include "platform/img_encode.h"

#include <cstddef>

#include "platform/byte_order.h"

namespace img {
namespace {

// File header and information header.
constexpr size_t kHeaderBytes = 14 + 40;

}  // namespace

std::vector<uint8_t> EncodeBmp(int width, int height, const std::vector<uint32_t>& pixels) {
  if (width <= 0 || height <= 0 ||
      pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return {};
  }
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15, and (15 + 3) / 4 * 4 gives
  // 16.
  size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  size_t image = stride * static_cast<size_t>(height);
  // The zero fill supplies the row padding and the header fields not written below, among them the
  // compression field, where 0 means uncompressed.
  std::vector<uint8_t> out(kHeaderBytes + image, 0);
  out[0] = 'B';
  out[1] = 'M';
  plat::WriteLe32(out.data() + 2, static_cast<uint32_t>(out.size()));
  plat::WriteLe32(out.data() + 10, kHeaderBytes);
  plat::WriteLe32(out.data() + 14, 40);
  plat::WriteLe32(out.data() + 18, static_cast<uint32_t>(width));
  plat::WriteLe32(out.data() + 22, static_cast<uint32_t>(height));
  plat::WriteLe16(out.data() + 26, 1);
  plat::WriteLe16(out.data() + 28, 24);
  plat::WriteLe32(out.data() + 34, static_cast<uint32_t>(image));
  plat::WriteLe32(out.data() + 38, 2835);  // 72 dots per inch
  plat::WriteLe32(out.data() + 42, 2835);
  for (int y = 0; y < height; ++y) {
    // Source row 0 lands in the last stored row, matching the positive height in the header.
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
