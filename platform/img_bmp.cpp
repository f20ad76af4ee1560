/*
 * Turns a BMP file held in memory into 32-bit ARGB pixels, top row first. Decode checks the
 * headers, coding, palette and data length before it sizes the picture, then hands the rows to one
 * of three readers: palette or 24-bit rows, pixels split by channel masks, or run-length codes.
 * They find their output rows through Row, which turns bottom-up files over. DecodeBmp works on an
 * image of its own and moves it to the caller only on success.
 */
#include "platform/img_bmp.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/byte_order.h"
#include "platform/img_decode.h"

namespace img {
namespace {

constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;
constexpr uint32_t kOpaque = 0xFF000000u;

// One colour channel of a masked pixel, widened or narrowed to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int width = 0;
  uint8_t widen[256] = {};  // for channels narrower than 8 bits: the value scaled to 0..255

  // Width runs from the lowest to the highest set bit. Mask 0x7E0 gives shift 5 and width 6, so
  // top is 63 and the value 32 widens to (32 * 255 + 31) / 63 = 130; adding top / 2 rounds to
  // nearest. A zero mask stops here, as its shift would be 32.
  explicit Channel(uint32_t m) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    width = std::min(32 - std::countl_zero(m) - shift, 32);
    if (width < 8) {
      const uint32_t top = (1u << width) - 1;
      for (uint32_t v = 0; v <= top; ++v) widen[v] = static_cast<uint8_t>((v * 255 + top / 2) / top);
    }
  }
  uint32_t Of(uint32_t p) const {
    if (mask == 0) return 0;
    const uint32_t v = (p & mask) >> shift;
    return width >= 8 ? (v >> (width - 8)) & 0xFF : widen[v];
  }
};

// A zero mask means an absent channel: a colour then reads as 0 and alpha as opaque.
struct Masks {
  uint32_t r = 0, g = 0, b = 0, a = 0;
};

// Borrows the bytes and the image for one Decode, which sets the size, bit depth and palette that
// the row readers rely on without checking again.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size, Image* out) : data_(data), size_(size), out_(out) {}

  bool Decode(bool (*within_limits)(int64_t, int64_t), std::string* why);

 private:
  bool Fail(std::string* why, const char* text) {
    *why = text;
    return false;
  }
  uint32_t* Row(int64_t file_row) {
    // Needs pixels already sized. In a bottom-up picture 3 rows high, file row 0 lands in row 2.
    const int64_t row = top_down_ ? file_row : height_ - 1 - file_row;
    return out_->pixels.data() + row * width_;
  }
  void Uncompressed(size_t offset);
  void Masked(size_t offset, const Masks& masks);
  // Run-length rows; false when the codes end before the picture does.
  bool RunLength(size_t offset, bool four_bits);

  const uint8_t* data_;
  size_t size_;
  Image* out_;
  int64_t width_ = 0, height_ = 0;
  bool top_down_ = false;
  int bits_ = 0;
  uint32_t palette_[256] = {};
};

bool Reader::Decode(bool (*within_limits)(int64_t, int64_t), std::string* why) {
  if (size_ < 18) return Fail(why, "image data cut short");
  const uint32_t header = plat::ReadLe32(data_ + 14);
  // The 12-byte header has 16-bit sizes, 3-byte palette entries and no compression field, so kRgb
  // stands.
  const bool core = header == 12;
  if (!core && header < 40) return Fail(why, "unreadable image data: unknown BMP header");
  if (size_ < 14 + uint64_t{header}) return Fail(why, "image data cut short");
  uint32_t compression = kRgb;
  uint32_t colours_used = 0;
  Masks masks;
  size_t palette_at = 14 + header;
  if (core) {
    width_ = plat::ReadLe16(data_ + 18);
    height_ = plat::ReadLe16(data_ + 20);
    bits_ = static_cast<int>(plat::ReadLe16(data_ + 24));
  } else {
    width_ = static_cast<int32_t>(plat::ReadLe32(data_ + 18));
    const int32_t h = static_cast<int32_t>(plat::ReadLe32(data_ + 22));
    if (h == INT32_MIN) return Fail(why, "image size out of range");
    // A height of -100 means 100 rows stored top first.
    top_down_ = h < 0;
    height_ = h < 0 ? -int64_t{h} : h;
    bits_ = static_cast<int>(plat::ReadLe16(data_ + 28));
    compression = plat::ReadLe32(data_ + 30);
    colours_used = plat::ReadLe32(data_ + 46);
    if (compression == kBitFields || compression == kAlphaBitFields) {
      // The masks sit in the larger headers, or follow the 40-byte one: from byte 54 of the
      // file on either way, and inside the file whatever the header's size (one of an odd
      // size below 56 bytes holds only some of them, or none).
      const size_t at = 14 + 40;
      const size_t count = compression == kAlphaBitFields ? 4 : 3;
      const bool alpha = count == 4 || header >= 56;
      if (size_ < at + 4 * (alpha ? 4 : 3)) return Fail(why, "image data cut short");
      // Masks after a 40-byte header push the earliest row start from byte 54 to 66 or 70.
      if (header == 40) palette_at += 4 * count;
      masks.r = plat::ReadLe32(data_ + at);
      masks.g = plat::ReadLe32(data_ + at + 4);
      masks.b = plat::ReadLe32(data_ + at + 8);
      if (alpha) masks.a = plat::ReadLe32(data_ + at + 12);
    }
  }
  // Runs before any size is multiplied or allocated; the unsigned arithmetic below depends on it
  // refusing negative sizes.
  if (!within_limits(width_, height_)) return Fail(why, "image size out of range");
  const bool paletted = bits_ == 1 || bits_ == 4 || bits_ == 8;
  const bool coded_ok =
      (compression == kRgb && (paletted || bits_ == 16 || bits_ == 24 || bits_ == 32)) ||
      (compression == kRle8 && bits_ == 8) || (compression == kRle4 && bits_ == 4) ||
      ((compression == kBitFields || compression == kAlphaBitFields) && (bits_ == 16 || bits_ == 32));
  if (!coded_ok) return Fail(why, "unreadable image data: unsupported BMP coding");

  // Where the rows start: where the file header says, unless that lies inside the headers.
  uint64_t offset = plat::ReadLe32(data_ + 10);
  if (paletted) {
    const uint32_t entry = core ? 3 : 4;
    uint64_t count = uint64_t{1} << bits_;
    // The header may lower the count but not raise it, which keeps it within palette_: 8 bits with
    // 300 colours stays at 256.
    if (colours_used != 0 && colours_used < count) count = colours_used;
    // A palette the header claims but the rows start before: only the entries before them.
    if (offset > palette_at && offset < palette_at + count * entry) count = (offset - palette_at) / entry;
    if (palette_at + count * entry > size_) return Fail(why, "image data cut short");
    // Indexes past the stored entries come out opaque black.
    std::fill(std::begin(palette_), std::end(palette_), kOpaque);
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* p = data_ + palette_at + i * entry;
      palette_[i] = kOpaque | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
    if (offset < palette_at + count * entry) offset = palette_at + count * entry;
  } else if (offset < palette_at) {
    offset = palette_at;
  }
  // Also keeps size_ - offset below from wrapping.
  if (offset > size_) return Fail(why, "image data cut short");

  const uint64_t pixels = static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_);
  if (compression == kRle8 || compression == kRle4) {
    // At best a two-byte code gives a run of 255 pixels; bytes that cannot give the declared
    // pixels even so are no picture of that size.
    if (pixels * 2 > (size_ - offset) * 255) return Fail(why, "image data cut short");
    // Pixels that the codes skip or never reach keep palette entry 0.
    out_->pixels.assign(pixels, palette_[0]);
    out_->width = static_cast<int>(width_);
    out_->height = static_cast<int>(height_);
    if (!RunLength(offset, compression == kRle4)) return Fail(why, "image data cut short");
    return true;
  }
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32 * 4 = 16
  // bytes, one of them padding. The last row must have its padding too.
  const uint64_t stride = (static_cast<uint64_t>(width_) * bits_ + 31) / 32 * 4;
  if (offset + stride * static_cast<uint64_t>(height_) > size_) {
    return Fail(why, "image data cut short");
  }
  out_->pixels.resize(pixels);
  out_->width = static_cast<int>(width_);
  out_->height = static_cast<int>(height_);
  if (paletted || (compression == kRgb && bits_ == 24)) {
    Uncompressed(offset);
    return true;
  }
  if (compression == kRgb) {
    // 16-bit pixels default to five bits a channel with the top bit ignored; 32-bit ones take the
    // fourth byte as alpha, subject to the check ending Masked.
    masks = bits_ == 16 ? Masks{0x7C00, 0x03E0, 0x001F, 0} : Masks{0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
  }
  Masked(offset, masks);
  return true;
}

void Reader::Uncompressed(size_t offset) {
  const size_t stride = (static_cast<size_t>(width_) * bits_ + 31) / 32 * 4;
  for (int64_t y = 0; y < height_; ++y) {
    const uint8_t* src = data_ + offset + static_cast<size_t>(y) * stride;
    uint32_t* dst = Row(y);
    if (bits_ == 24) {
      for (int64_t x = 0; x < width_; ++x, src += 3) {
        dst[x] = kOpaque | (uint32_t{src[2]} << 16) | (uint32_t{src[1]} << 8) | src[0];
      }
    } else if (bits_ == 8) {
      for (int64_t x = 0; x < width_; ++x) dst[x] = palette_[src[x]];
    } else {
      const int per_byte = 8 / bits_;
      const uint32_t low = (1u << bits_) - 1;
      for (int64_t x = 0; x < width_; ++x) {
        const int slot = static_cast<int>(x % per_byte);
        // The leftmost pixel sits in the high bits: at 4 bits, byte 0x3A gives index 3 and then
        // 10.
        const uint32_t index = (src[x / per_byte] >> (8 - bits_ * (slot + 1))) & low;
        dst[x] = palette_[index];
      }
    }
  }
}

void Reader::Masked(size_t offset, const Masks& masks) {
  const size_t stride = (static_cast<size_t>(width_) * bits_ + 31) / 32 * 4;
  const Channel r(masks.r), g(masks.g), b(masks.b), a(masks.a);
  auto argb = [&](uint32_t p) {
    const uint32_t alpha = masks.a != 0 ? a.Of(p) : 0xFF;
    return (alpha << 24) | (r.Of(p) << 16) | (g.Of(p) << 8) | b.Of(p);
  };
  uint32_t alpha_seen = 0;
  if (bits_ == 16) {
    std::vector<uint32_t> table(65536);
    for (uint32_t p = 0; p < 65536; ++p) table[p] = argb(p);
    for (int64_t y = 0; y < height_; ++y) {
      const uint8_t* src = data_ + offset + static_cast<size_t>(y) * stride;
      uint32_t* dst = Row(y);
      for (int64_t x = 0; x < width_; ++x) dst[x] = table[plat::ReadLe16(src + 2 * x)];
    }
    // Alpha from a 16-bit mask is kept as read; the all-invisible rule below is for 32-bit pixels.
    return;
  }
  const bool plain = masks.r == 0xFF0000 && masks.g == 0xFF00 && masks.b == 0xFF &&
                     (masks.a == 0xFF000000u || masks.a == 0);
  for (int64_t y = 0; y < height_; ++y) {
    const uint8_t* src = data_ + offset + static_cast<size_t>(y) * stride;
    uint32_t* dst = Row(y);
    if (plain) {
      // Stored as the pixels are kept: blue, green, red, alpha bytes.
      for (int64_t x = 0; x < width_; ++x) dst[x] = plat::ReadLe32(src + 4 * x);
      if (masks.a == 0) {
        for (int64_t x = 0; x < width_; ++x) dst[x] |= kOpaque;
      }
    } else {
      for (int64_t x = 0; x < width_; ++x) dst[x] = argb(plat::ReadLe32(src + 4 * x));
    }
    // One pixel with any alpha bit set is enough to keep the whole picture's alpha.
    for (int64_t x = 0; x < width_; ++x) alpha_seen |= dst[x];
  }
  // Writers leave the fourth byte zero when it means nothing: a picture every pixel of which
  // would be invisible is an opaque one.
  if ((alpha_seen & kOpaque) == 0) {
    for (uint32_t& p : out_->pixels) p |= kOpaque;
  }
}

// Takes two-byte codes. A non-zero first byte is a run length: at 4 bits, 5 then 0x12 puts entries
// 1, 2, 1, 2, 1. After a zero, the second byte ends the row (0), ends the picture (1), moves the
// position (2) or gives the length of a literal run (3 and up). Ending the last row also finishes
// the picture, so the end code may be absent.
bool Reader::RunLength(size_t offset, bool four_bits) {
  const uint8_t* p = data_ + offset;
  const uint8_t* end = data_ + size_;
  int64_t x = 0, y = 0;
  auto put = [&](int64_t count, auto colour_of) {
    // Pixels past the row's end are dropped, so a long run costs no more than its row.
    const int64_t n = y < height_ ? std::min(count, std::max<int64_t>(width_ - x, 0)) : 0;
    if (n > 0) {
      uint32_t* row = Row(y);
      for (int64_t i = 0; i < n; ++i) row[x + i] = palette_[colour_of(i)];
    }
    // Moves by the full count even when pixels were dropped; a run does not wrap into the next
    // row.
    x += count;
  };
  while (y < height_) {
    if (end - p < 2) return false;
    const uint32_t first = p[0], second = p[1];
    p += 2;
    if (first > 0) {
      if (four_bits) {
        put(first, [second](int64_t i) { return i % 2 == 0 ? second >> 4 : second & 15; });
      } else {
        put(first, [second](int64_t) { return second; });
      }
    } else if (second == 0) {
      x = 0;
      ++y;
    } else if (second == 1) {
      return true;
    } else if (second == 2) {
      if (end - p < 2) return false;
      // Two more bytes move right and on by file rows; x is not reset.
      x += p[0];
      y += p[1];
      p += 2;
    } else {
      // A literal run: its pixels' bytes, padded to an even count.
      const size_t bytes = four_bits ? (second + 1) / 2 : second;
      // Five 4-bit pixels take 3 bytes and are padded to 4.
      const size_t padded = (bytes + 1) / 2 * 2;
      if (static_cast<size_t>(end - p) < padded) return false;
      const uint8_t* literal = p;
      if (four_bits) {
        put(second, [literal](int64_t i) { return i % 2 == 0 ? literal[i / 2] >> 4 : literal[i / 2] & 15; });
      } else {
        put(second, [literal](int64_t i) { return literal[i]; });
      }
      p += padded;
    }
  }
  return true;
}

}  // namespace

// Looks at the signature only; Decode does not test these bytes itself.
bool IsBmp(const uint8_t* data, size_t size) { return size >= 2 && data[0] == 'B' && data[1] == 'M'; }

// On failure the caller's image is untouched and error, which may be null, gets the reason.
bool DecodeBmp(const uint8_t* data, size_t size, bool (*within_limits)(int64_t, int64_t),
               Image* out, std::string* error) {
  std::string why;
  Image image;
  Reader reader(data, size, &image);
  if (!reader.Decode(within_limits, &why)) {
    if (error != nullptr) *error = why;
    return false;
  }
  *out = std::move(image);
  return true;
}

}  // namespace img
