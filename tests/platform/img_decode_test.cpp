#include "platform/img_decode.h"

#include <gtest/gtest.h>

#include "platform/image_files.h"
#include "platform/img_encode.h"

namespace {

img::Image DecodeOk(const std::string& bytes) {
  img::Image image;
  std::string error;
  EXPECT_TRUE(img::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image,
                          &error))
      << error;
  return image;
}

bool Refused(const std::string& bytes) {
  img::Image image;
  std::string error;
  bool ok = img::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image,
                        &error);
  if (!ok) EXPECT_FALSE(error.empty());
  return !ok;
}

const std::vector<uint32_t> kPixels = {0xFF000000u, 0xFE000000u, 0xFFFFFFFFu, 0x00000000u,
                                       0x80FF0000u, 0xFF00FF00u};

TEST(ImgDecode, PngAndBmpDecodeToArgbRowsTopFirst) {
  img::Image png = DecodeOk(imgtest::Png(3, 2, kPixels));
  EXPECT_EQ(png.width, 3);
  EXPECT_EQ(png.height, 2);
  EXPECT_EQ(png.pixels, kPixels);

  img::Image bmp = DecodeOk(imgtest::Bmp(3, 2, kPixels));
  ASSERT_EQ(bmp.pixels.size(), 6u);
  EXPECT_EQ(bmp.pixels[0], 0xFF000000u);
  EXPECT_EQ(bmp.pixels[2], 0xFFFFFFFFu);
  EXPECT_EQ(bmp.pixels[4], 0xFFFF0000u);  // 24 bits: opaque
  EXPECT_EQ(bmp.pixels[5], 0xFF00FF00u);  // the bottom row stays the bottom row
}

// An uncompressed 32-bit TGA stored top row first.
std::string Tga(int w, int h, const std::vector<uint32_t>& argb) {
  std::string out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  out += static_cast<char>(w & 0xFF);
  out += static_cast<char>(w >> 8);
  out += static_cast<char>(h & 0xFF);
  out += static_cast<char>(h >> 8);
  out += static_cast<char>(32);
  out += static_cast<char>(0x28);
  for (uint32_t p : argb) {
    for (int shift : {0, 8, 16, 24}) out += static_cast<char>((p >> shift) & 0xFF);
  }
  return out;
}

TEST(ImgDecode, TgaHasNoSignatureButItsSizeIsCheckedFirst) {
  img::Image tga = DecodeOk(Tga(3, 2, kPixels));
  EXPECT_EQ(tga.width, 3);
  EXPECT_EQ(tga.pixels[4], 0x80FF0000u);
  std::string huge = Tga(1, 1, {0xFFFFFFFFu});
  huge[12] = huge[13] = huge[14] = huge[15] = static_cast<char>(0xFF);
  EXPECT_TRUE(Refused(huge));
  EXPECT_TRUE(Refused(std::string(10, 'x')));
  // A header of 8000 x 8000 pixels with a handful of bytes after it, plain or run-length
  // coded: refused at once, not after filling a quarter of a gigabyte.
  for (char kind : {2, 10}) {
    std::string cut = Tga(1, 1, {0xFFFFFFFFu});
    cut[2] = kind;
    cut[12] = cut[14] = static_cast<char>(8000 & 0xFF);
    cut[13] = cut[15] = static_cast<char>(8000 >> 8);
    EXPECT_TRUE(Refused(cut)) << int{kind};
  }
  // BMP: a header cut short, the old 12-byte header asking for 3469 x 65278, rows cut short.
  std::string bmp = imgtest::Bmp(3, 2, kPixels);
  EXPECT_TRUE(Refused(bmp.substr(0, 25)));
  std::string old_header = bmp.substr(0, 26);
  old_header[14] = 12;
  old_header[18] = static_cast<char>(0x8D);
  old_header[19] = 0x0D;
  old_header[20] = old_header[21] = static_cast<char>(0xFE);
  old_header[22] = 1;
  old_header[23] = 0;
  old_header[24] = 24;
  old_header[25] = 0;
  EXPECT_TRUE(Refused(old_header));
  EXPECT_TRUE(Refused(bmp.substr(0, bmp.size() - 1)));
  std::string short_row = Tga(3, 2, kPixels);
  short_row.resize(short_row.size() - 4);
  EXPECT_TRUE(Refused(short_row));
}

TEST(ImgDecode, ReadSizeTakesTheHeaderWithoutDecoding) {
  int w = 0, h = 0;
  std::string png = imgtest::SolidPng(7, 5, 0xFFFFFFFFu);
  ASSERT_TRUE(img::ReadSize(reinterpret_cast<const uint8_t*>(png.data()), png.size(), &w, &h));
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 5);
  std::string bmp = imgtest::Bmp(3, 2, kPixels);
  ASSERT_TRUE(img::ReadSize(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size(), &w, &h));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // Start of image, an APP0 segment, then a baseline frame header of 40 x 30.
  const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC0,
                          0x00, 0x0B, 0x08, 0x00, 0x1E, 0x00, 0x28, 0x01, 0x01, 0x11, 0x00};
  ASSERT_TRUE(img::ReadSize(jpeg, sizeof jpeg, &w, &h));
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 30);
  EXPECT_FALSE(img::ReadSize(jpeg, 9, &w, &h));
  EXPECT_FALSE(img::ReadSize(reinterpret_cast<const uint8_t*>("GIF89a"), 6, &w, &h));
}

TEST(ImgDecode, DamagedEmptyAndOversizedImagesAreRefused) {
  std::string png = imgtest::SolidPng(4, 4, 0xFFFFFFFFu);
  EXPECT_TRUE(Refused(""));
  EXPECT_TRUE(Refused("not an image at all"));
  EXPECT_TRUE(Refused(png.substr(0, png.size() / 2)));  // cut short
  std::string bad_crc = png;
  bad_crc[bad_crc.size() - 20] ^= 0x55;  // inside the compressed rows
  EXPECT_TRUE(Refused(bad_crc));
  // A header asking for 100000 x 100000 pixels is refused before anything is allocated.
  std::string bomb = imgtest::SolidPng(1, 1, 0xFFFFFFFFu);
  bomb.replace(16, 8, imgtest::Be32(100000) + imgtest::Be32(100000));
  EXPECT_TRUE(Refused(bomb));
}

TEST(ImgDecode, TheColourKeyClearsExactlyItsOwnPixels) {
  img::Image image{3, 2, kPixels};
  img::ApplyColorKey(&image, 0xFF000000u);
  EXPECT_EQ(image.pixels[0], 0u);
  EXPECT_EQ(image.pixels[1], 0xFE000000u);  // not quite opaque: kept
  EXPECT_EQ(image.pixels[2], 0xFFFFFFFFu);
  img::Image unkeyed{3, 2, kPixels};
  img::ApplyColorKey(&unkeyed, 0);
  EXPECT_EQ(unkeyed.pixels, kPixels);
}

TEST(ImgDecode, SixteenBitFormatsKeepTheTopBitsOfEachChannel) {
  img::Image image{1, 1, {0x89ABCDEFu}};
  auto texel = [&](gfx::Format f) {
    std::vector<uint8_t> t = img::ToFormat(image, f);
    return static_cast<uint32_t>(t[0] | (t[1] << 8));
  };
  EXPECT_EQ(texel(gfx::kFmtA4R4G4B4), 0x8ACEu);
  EXPECT_EQ(texel(gfx::kFmtA1R5G5B5), 0x8000u | (0xAB >> 3) << 10 | (0xCD >> 3) << 5 | (0xEF >> 3));
  EXPECT_EQ(texel(gfx::kFmtR5G6B5), (0xABu >> 3) << 11 | (0xCD >> 2) << 5 | (0xEF >> 3));
  EXPECT_EQ(img::ToFormat(image, gfx::kFmtA8R8G8B8).size(), 4u);
}

TEST(ImgEncode, ABmpOfTheScreenDecodesBackOpaque) {
  std::vector<uint8_t> bmp = img::EncodeBmp(3, 2, kPixels);
  ASSERT_EQ(bmp.size(), 54u + 2 * 12);
  img::Image back = DecodeOk(std::string(bmp.begin(), bmp.end()));
  ASSERT_EQ(back.width, 3);
  ASSERT_EQ(back.height, 2);
  for (size_t i = 0; i < kPixels.size(); ++i) EXPECT_EQ(back.pixels[i], kPixels[i] | 0xFF000000u) << i;
  EXPECT_TRUE(img::EncodeBmp(0, 2, kPixels).empty());
  EXPECT_TRUE(img::EncodeBmp(4, 2, kPixels).empty());  // fewer pixels than the size needs
}

}  // namespace
