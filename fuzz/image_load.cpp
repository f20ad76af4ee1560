// fuzz-libs: qv_platform
// Image files of arbitrary bytes (an archive entry or a file in the game folder) through the
// decoder: never crash, never an image of no pixels or beyond the limits, and a decoded image
// converts into every texel format.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/img_decode.h"

// The image library keeps one error text per thread from its first failure on; made here, it
// is no leak of any input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  img::Image image;
  std::string error;
  const uint8_t junk[4] = {1, 2, 3, 4};
  img::Decode(junk, sizeof junk, &image, &error);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int w = 0, h = 0;
  img::ReadSize(data, size, &w, &h);
  img::Image image;
  std::string error;
  if (!img::Decode(data, size, &image, &error)) return 0;
  if (image.width <= 0 || image.height <= 0 || image.width > img::kMaxImageSide ||
      image.height > img::kMaxImageSide ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
    std::abort();
  }
  img::ApplyColorKey(&image, 0xFF000000u);
  for (gfx::Format f : {gfx::kFmtA8R8G8B8, gfx::kFmtA4R4G4B4, gfx::kFmtA1R5G5B5}) {
    if (img::ToFormat(image, f).size() != image.pixels.size() * gfx::BytesPerTexel(f)) std::abort();
  }
  return 0;
}
