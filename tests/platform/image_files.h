// Test-only image files built byte by byte: PNG (RGBA, stored through zlib) and 24-bit BMP,
// from 0xAARRGGBB pixels, rows top first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

namespace imgtest {

// Builds image files in memory, so a test can compare what a decoder returns with pixels it chose
// itself. Png compresses its rows and wraps them in checksummed chunks, with numbers big-endian;
// Bmp puts uncompressed rows behind two headers, with numbers little-endian. Both read pixel (x,
// y) at y * w + x, so the caller must supply at least w * h of them.
inline std::string Be32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
  return s;
}

inline std::string Le(uint32_t v, int bytes) {
  std::string s(bytes, '\0');
  for (int i = 0; i < bytes; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// The length counts the data alone, but the CRC covers the type as well, so an empty chunk still
// has a checksum.
inline std::string Chunk(const char* type, const std::string& data) {
  std::string body = std::string(type, 4) + data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return Be32(static_cast<uint32_t>(data.size())) + body + Be32(static_cast<uint32_t>(crc));
}

inline std::string Png(int w, int h, const std::vector<uint32_t>& argb) {
  std::string raw;
  for (int y = 0; y < h; ++y) {
    // Filter byte 0 means the row's samples are stored unchanged.
    raw += '\0';
    for (int x = 0; x < w; ++x) {
      uint32_t p = argb[static_cast<size_t>(y) * w + x];
      raw += static_cast<char>((p >> 16) & 0xFF);
      raw += static_cast<char>((p >> 8) & 0xFF);
      raw += static_cast<char>(p & 0xFF);
      raw += static_cast<char>(p >> 24);
    }
  }
  // compressBound gives the worst case; compress2 then puts the real length in size, and the
  // resize cuts the spare tail.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string z(size, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 6);
  z.resize(size);
  // 8 bits a sample, colour type 6 (RGBA). The explicit length 5 keeps the zero bytes, where a
  // plain C string would end.
  std::string ihdr = Be32(static_cast<uint32_t>(w)) + Be32(static_cast<uint32_t>(h)) +
                     std::string("\x08\x06\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", z) +
         Chunk("IEND", "");
}

// A solid w x h PNG.
inline std::string SolidPng(int w, int h, uint32_t argb) {
  return Png(w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, argb));
}

// 24 bits per pixel, rows bottom first as the format stores them (alpha is dropped).
inline std::string Bmp(int w, int h, const std::vector<uint32_t>& argb) {
  // Rows are padded to a multiple of four bytes: w = 3 needs 9 and gets (9 + 3) / 4 * 4 = 12.
  int stride = (w * 3 + 3) / 4 * 4;
  std::string pixels;
  for (int y = h - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < w; ++x) {
      uint32_t p = argb[static_cast<size_t>(y) * w + x];
      row += static_cast<char>(p & 0xFF);
      row += static_cast<char>((p >> 8) & 0xFF);
      row += static_cast<char>((p >> 16) & 0xFF);
    }
    row.resize(stride, '\0');
    pixels += row;
  }
  std::string info = Le(40, 4) + Le(static_cast<uint32_t>(w), 4) + Le(static_cast<uint32_t>(h), 4) +
                     Le(1, 2) + Le(24, 2) + Le(0, 4) + Le(static_cast<uint32_t>(pixels.size()), 4) +
                     Le(2835, 4) + Le(2835, 4) + Le(0, 4) + Le(0, 4);
  std::string header = "BM" + Le(static_cast<uint32_t>(14 + info.size() + pixels.size()), 4) +
                       Le(0, 4) + Le(static_cast<uint32_t>(14 + info.size()), 4);
  return header + info + pixels;
}

}  // namespace imgtest
