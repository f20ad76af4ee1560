// BMP files decoded by the engine itself: every header size, 1 to 32 bits per pixel, run-length
// coded rows of 4 and 8 bits, colour masks. The work is linear in the pixels and the file's
// bytes, and a file whose bytes cannot hold the pixels it declares is refused before anything
// is allocated for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace img {

struct Image;

// True for data that starts as a BMP file does.
bool IsBmp(const uint8_t* data, size_t size);

// Decodes a whole BMP file into *out (0xAARRGGBB, rows top first). False, with a reason in
// *error, for a file that is cut short, cannot back its size, or uses a coding it has no rows
// for. `within_limits` says whether a width and height may be decoded at all.
bool DecodeBmp(const uint8_t* data, size_t size, bool (*within_limits)(int64_t, int64_t),
               Image* out, std::string* error);

}  // namespace img
