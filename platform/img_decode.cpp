#include "platform/img_decode.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "platform/byte_order.h"
#include "platform/img_bmp.h"

namespace img {
namespace {

bool JpegSize(const uint8_t* data, size_t size, int* width, int* height) {
  size_t i = 2;
  while (i + 4 <= size) {
    if (data[i] != 0xFF) return false;
    uint8_t marker = data[i + 1];
    if (marker == 0xFF) {
      ++i;
      continue;
    }
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      i += 2;
      continue;
    }
    size_t length = static_cast<size_t>(plat::ReadBe16(data + i + 2));
    bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
               marker != 0xCC;
    if (sof) {
      if (i + 9 > size) return false;
      *height = plat::ReadBe16(data + i + 5);
      *width = plat::ReadBe16(data + i + 7);
      return true;
    }
    if (length < 2) return false;
    i += 2 + length;
  }
  return false;
}

}  // namespace

bool ReadSize(const uint8_t* data, size_t size, int* width, int* height) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 24 && std::memcmp(data, kPng, 8) == 0) {
    uint32_t w = plat::ReadBe32(data + 16), h = plat::ReadBe32(data + 20);
    *width = w > 0x7FFFFFFF ? -1 : static_cast<int>(w);
    *height = h > 0x7FFFFFFF ? -1 : static_cast<int>(h);
    return true;
  }
  if (size >= 22 && data[0] == 'B' && data[1] == 'M' && plat::ReadLe32(data + 14) == 12) {
    // The old 12-byte header: unsigned 16-bit sides.
    *width = data[18] | (data[19] << 8);
    *height = data[20] | (data[21] << 8);
    return true;
  }
  if (size >= 26 && data[0] == 'B' && data[1] == 'M') {
    int32_t w = static_cast<int32_t>(plat::ReadLe32(data + 18));
    int32_t h = static_cast<int32_t>(plat::ReadLe32(data + 22));
    *width = w;
    // A negative height stores the rows top first.
    *height = h == INT32_MIN ? -1 : (h < 0 ? -h : h);
    return true;
  }
  if (size >= 4 && data[0] == 0xFF && data[1] == 0xD8) return JpegSize(data, size, width, height);
  return false;
}

namespace {

bool WithinLimits(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide &&
         w * h <= kMaxImagePixels;
}

// The fewest bytes a TGA file of this header can take: header, identifier, colour map and
// pixels (each stored pixel, or at best one packet of up to 128 run-length pixels).
uint64_t TgaMinimumBytes(const uint8_t* header, int64_t w, int64_t h) {
  const uint64_t id_bytes = header[0];
  const uint64_t map_entries = header[5] | (header[6] << 8);
  const uint64_t map_bytes = header[1] != 0 ? map_entries * ((header[7] + 7u) / 8u) : 0;
  const uint64_t pixel_bytes = (header[16] + 7u) / 8u;
  const uint64_t pixels = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  const bool run_length = (header[2] & 8) != 0;
  const uint64_t data = run_length ? (pixels + 127) / 128 * (1 + pixel_bytes) : pixels * pixel_bytes;
  return 18 + id_bytes + map_bytes + data;
}

// The surface's pixels as 0xAARRGGBB straight into the image, one pass over them for the
// layouts the decoders give (the library's general conversion costs several times that and a
// second copy of the picture); any other layout goes through that conversion.
bool CopyPixels(SDL_Surface* surface, Image* out) {
  const int w = surface->w, h = surface->h;
  const uint32_t format = surface->format->format;
  const bool direct = SDL_HasColorKey(surface) == SDL_FALSE &&
                      (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_XRGB8888 ||
                       format == SDL_PIXELFORMAT_ABGR8888 || format == SDL_PIXELFORMAT_XBGR8888 ||
                       format == SDL_PIXELFORMAT_RGB24 || format == SDL_PIXELFORMAT_BGR24 ||
                       (format == SDL_PIXELFORMAT_INDEX8 && surface->format->palette != nullptr));
  SDL_Surface* source = surface;
  if (!direct) {
    source = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (source == nullptr) return false;
  }
  const uint32_t layout = source->format->format;
  uint32_t palette[256] = {};
  if (layout == SDL_PIXELFORMAT_INDEX8) {
    const SDL_Palette* p = source->format->palette;
    for (int i = 0; i < 256; ++i) {
      const SDL_Color c = i < p->ncolors ? p->colors[i] : SDL_Color{0, 0, 0, 0xFF};
      palette[i] = (uint32_t{c.a} << 24) | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
    }
  }
  out->width = w;
  out->height = h;
  out->pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  SDL_LockSurface(source);
  for (int row = 0; row < h; ++row) {
    const uint8_t* src = static_cast<const uint8_t*>(source->pixels) + static_cast<size_t>(row) * source->pitch;
    uint32_t* dst = &out->pixels[static_cast<size_t>(row) * w];
    switch (layout) {
      case SDL_PIXELFORMAT_ARGB8888:
        std::memcpy(dst, src, static_cast<size_t>(w) * 4);
        break;
      case SDL_PIXELFORMAT_XRGB8888:
        std::memcpy(dst, src, static_cast<size_t>(w) * 4);
        for (int x = 0; x < w; ++x) dst[x] |= 0xFF000000u;
        break;
      case SDL_PIXELFORMAT_ABGR8888:
      case SDL_PIXELFORMAT_XBGR8888: {
        const uint32_t alpha = layout == SDL_PIXELFORMAT_XBGR8888 ? 0xFF000000u : 0;
        for (int x = 0; x < w; ++x) {
          uint32_t p;
          std::memcpy(&p, src + 4 * x, 4);
          dst[x] = alpha | (p & 0xFF00FF00u) | ((p >> 16) & 0xFF) | ((p & 0xFF) << 16);
        }
        break;
      }
      case SDL_PIXELFORMAT_RGB24:  // bytes red, green, blue
        for (int x = 0; x < w; ++x, src += 3) {
          dst[x] = 0xFF000000u | (uint32_t{src[0]} << 16) | (uint32_t{src[1]} << 8) | src[2];
        }
        break;
      case SDL_PIXELFORMAT_BGR24:  // bytes blue, green, red
        for (int x = 0; x < w; ++x, src += 3) {
          dst[x] = 0xFF000000u | (uint32_t{src[2]} << 16) | (uint32_t{src[1]} << 8) | src[0];
        }
        break;
      default:  // SDL_PIXELFORMAT_INDEX8
        for (int x = 0; x < w; ++x) dst[x] = palette[src[x]];
        break;
    }
  }
  SDL_UnlockSurface(source);
  if (source != surface) SDL_FreeSurface(source);
  return true;
}

}  // namespace

bool Decode(const uint8_t* data, size_t size, Image* out, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  if (data == nullptr || size == 0) return fail("empty image data");
  if (size > static_cast<size_t>(INT32_MAX)) return fail("image data too large");
  int w = 0, h = 0;
  if (ReadSize(data, size, &w, &h) && !WithinLimits(w, h)) return fail("image size out of range");
  // The engine reads BMP files itself: the library's reader takes seconds per picture at the
  // size limit and trusts a few header bytes with the size of what it allocates.
  if (IsBmp(data, size)) return DecodeBmp(data, size, WithinLimits, out, error);
  static const bool initialised = [] {
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    return true;
  }();
  (void)initialised;
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (rw == nullptr) return fail(SDL_GetError());
  // Only the formats the engine's images come in; the image library reads many more, and each
  // of its other parsers would be one more way in for a hostile file.
  SDL_Surface* loaded = nullptr;
  if (IMG_isPNG(rw) != 0) {
    loaded = IMG_LoadPNG_RW(rw);
  } else if (IMG_isJPG(rw) != 0) {
    loaded = IMG_LoadJPG_RW(rw);
  } else {
    // The one format without a signature: its header's size is checked before the library
    // allocates for it.
    if (size < 18) {
      SDL_RWclose(rw);
      return fail("unreadable image data");
    }
    int tw = data[12] | (data[13] << 8), th = data[14] | (data[15] << 8);
    if (!WithinLimits(tw, th)) {
      SDL_RWclose(rw);
      return fail("image size out of range");
    }
    // A few bytes must not make the library allocate and fill a picture of millions of pixels
    // that they cannot hold: even run-length coded, every 128 pixels take a packet.
    if (size < TgaMinimumBytes(data, tw, th)) {
      SDL_RWclose(rw);
      return fail("image data cut short");
    }
    loaded = IMG_LoadTGA_RW(rw);
  }
  SDL_RWclose(rw);
  if (loaded == nullptr) return fail(std::string("unreadable image data: ") + IMG_GetError());
  if (!WithinLimits(loaded->w, loaded->h)) {
    SDL_FreeSurface(loaded);
    return fail("image size out of range");
  }
  const bool converted = CopyPixels(loaded, out);
  SDL_FreeSurface(loaded);
  if (!converted) return fail(SDL_GetError());
  return true;
}

void ApplyColorKey(Image* image, uint32_t key) {
  if (key == 0) return;
  for (uint32_t& p : image->pixels) {
    if (p == key) p = 0;
  }
}

std::vector<uint8_t> ToFormat(const Image& image, gfx::Format format) {
  int bytes = gfx::BytesPerTexel(format);
  std::vector<uint8_t> out(image.pixels.size() * static_cast<size_t>(bytes));
  if (bytes == 4) {
    std::memcpy(out.data(), image.pixels.data(), out.size());
    return out;
  }
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    uint32_t p = image.pixels[i];
    uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    uint16_t t = 0;
    if (format == gfx::kFmtA4R4G4B4) {
      t = static_cast<uint16_t>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
    } else if (format == gfx::kFmtA1R5G5B5) {
      t = static_cast<uint16_t>(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    } else {
      t = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }
    std::memcpy(&out[i * 2], &t, 2);
  }
  return out;
}

}  // namespace img
