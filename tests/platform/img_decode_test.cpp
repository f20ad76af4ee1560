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

// A BMP file of any header: the 40-byte info header (or a longer one, zero-filled) with its
// fields, then `extra` (masks, palette) and the rows or codes.
std::string BmpFile(int32_t w, int32_t h, int bits, uint32_t compression, const std::string& extra,
                    const std::string& rows, uint32_t header = 40) {
  using imgtest::Le;
  std::string info = Le(header, 4) + Le(static_cast<uint32_t>(w), 4) + Le(static_cast<uint32_t>(h), 4) +
                     Le(1, 2) + Le(static_cast<uint32_t>(bits), 2) + Le(compression, 4) +
                     Le(static_cast<uint32_t>(rows.size()), 4) + Le(2835, 4) + Le(2835, 4) + Le(0, 4) +
                     Le(0, 4);
  info.resize(header, '\0');
  const uint32_t offset = static_cast<uint32_t>(14 + info.size() + extra.size());
  return "BM" + Le(static_cast<uint32_t>(offset + rows.size()), 4) + Le(0, 4) + Le(offset, 4) + info +
         extra + rows;
}

// Palette entries blue, green, red, unused.
std::string Palette(const std::vector<uint32_t>& rgb) {
  std::string out;
  for (uint32_t c : rgb) out += imgtest::Le(c & 0xFFFFFF, 4);
  return out;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

const uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;

TEST(ImgDecode, BmpCodingsDecodeToTheirPixels) {
  const std::string pal = Palette({0x000000, 0xFF0000, 0x00FF00, 0x0000FF});
  struct Case {
    const char* name;
    std::string file;
    int w, h;
    std::vector<uint32_t> pixels;  // rows top first
  };
  const Case cases[] = {
      // Bottom row: a run of 3 reds and the end of the line; middle: a literal of 3 (padded),
      // then a run far past the row's end, cut at it; top: a move right by 2, one blue, end.
      {"run-length 8 bits",
       BmpFile(4, 3, 8, 1, pal,
               Bytes({3, 1, 0, 0, 0, 3, 2, 1, 2, 0, 255, 3, 0, 0, 0, 2, 2, 0, 1, 3, 0, 1})),
       4, 3, {kBlack, kBlack, kBlue, kBlack, kGreen, kRed, kGreen, kBlue, kRed, kRed, kRed, kBlack}},
      {"run-length 4 bits",
       BmpFile(4, 2, 4, 2, pal, Bytes({4, 0x12, 0, 0, 0, 3, 0x32, 0x10, 0, 1})),
       4, 2, {kBlue, kGreen, kRed, kBlack, kRed, kGreen, kRed, kGreen}},
      {"1 bit, rows top first",
       BmpFile(3, -2, 1, 0, Palette({0x000000, 0xFF0000}), Bytes({0xA0, 0, 0, 0, 0x40, 0, 0, 0})),
       3, 2, {kRed, kBlack, kRed, kBlack, kRed, kBlack}},
      {"4 bits", BmpFile(3, 1, 4, 0, pal, Bytes({0x23, 0x10, 0, 0})), 3, 1, {kGreen, kBlue, kRed}},
      {"16 bits 5-5-5", BmpFile(2, 1, 16, 0, "", Bytes({0x00, 0x7C, 0x1F, 0x00})), 2, 1, {kRed, kBlue}},
      {"16 bits 5-6-5 masks",
       BmpFile(2, 1, 16, 3, imgtest::Le(0xF800, 4) + imgtest::Le(0x07E0, 4) + imgtest::Le(0x001F, 4),
               Bytes({0xE0, 0x07, 0x10, 0x84})),
       2, 1, {kGreen, 0xFF848284u}},
      {"32 bits with alpha",
       BmpFile(2, 1, 32, 0, "", Bytes({0x11, 0x22, 0x33, 0x80, 0, 0, 0, 0})), 2, 1, {0x80332211u, 0}},
      {"32 bits, fourth bytes all zero: opaque",
       BmpFile(2, 1, 32, 0, "", Bytes({0x11, 0x22, 0x33, 0, 0, 0, 0xFF, 0})), 2, 1, {0xFF332211u, kRed}},
      {"32 bits, masks of a longer header",
       BmpFile(1, 1, 32, 3, "", Bytes({0x40, 0x30, 0x20, 0x10}), 56).replace(
           54, 16, imgtest::Le(0xFF, 4) + imgtest::Le(0xFF00, 4) + imgtest::Le(0xFF0000, 4) +
                       imgtest::Le(0xFF000000u, 4)),
       1, 1, {0x10403020u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const img::Image image = DecodeOk(c.file);
    EXPECT_EQ(image.width, c.w);
    EXPECT_EQ(image.height, c.h);
    EXPECT_EQ(image.pixels, c.pixels);
  }
  // The old 12-byte header: 16-bit sides, palette entries of three bytes.
  std::string core = "BM" + imgtest::Le(26 + 6 + 4, 4) + imgtest::Le(0, 4) + imgtest::Le(32, 4) +
                     imgtest::Le(12, 4) + imgtest::Le(2, 2) + imgtest::Le(1, 2) + imgtest::Le(1, 2) +
                     imgtest::Le(8, 2) + Bytes({0, 0, 0, 0xFF, 0, 0}) + Bytes({1, 0, 0, 0});
  EXPECT_EQ(DecodeOk(core).pixels, (std::vector<uint32_t>{kBlue, kBlack}));
}

// Run-length codes can say "the rest is blank" in two bytes, so a few bytes could declare a
// picture of tens of millions of pixels: a file refuses the size its bytes cannot give at best
// (255 pixels per two-byte code), before anything is allocated for it.
TEST(ImgDecode, ABmpThatCannotBackItsSizeIsRefused) {
  using imgtest::Le;
  // The whole file: file header, then the first 20 bytes of an info header declaring
  // 16129 x 4106 run-length coded pixels.
  const std::string tiny = "BM" + Le(34, 4) + Le(0, 4) + Le(54, 4) + Le(40, 4) + Le(16129, 4) +
                           Le(4106, 4) + Le(1, 2) + Le(8, 2) + Le(1, 4);
  ASSERT_EQ(tiny.size(), 34u);
  const std::string pal = Palette(std::vector<uint32_t>(256, 0x808080));
  const std::string end_of_picture = Bytes({0, 1});
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      {"the 34-byte file", tiny},
      {"run-length 8, whole header, two bytes of codes",
       BmpFile(16129, 4106, 8, 1, pal, end_of_picture)},
      {"run-length 4, a thousand bytes of codes",
       BmpFile(8000, 8000, 4, 2, pal.substr(0, 64), std::string(1000, '\x7F'))},
      {"one byte short of the best case", BmpFile(255, 2, 8, 1, pal, Bytes({255, 1, 255}))},
      {"codes end before the picture does", BmpFile(2, 2, 8, 1, pal, Bytes({2, 1, 0, 0}))},
      {"rows cut short", BmpFile(4, 4, 32, 0, "", std::string(60, '\x01'))},
      {"palette cut short", BmpFile(1, 1, 8, 0, "", "").substr(0, 54) + std::string(3, '\0')},
      {"an unknown coding", BmpFile(2, 2, 24, 4, "", std::string(16, '\0'))},
      {"an unknown header", BmpFile(2, 2, 24, 0, "", std::string(16, '\0'), 20)},
  };
  for (const Case& c : cases) EXPECT_TRUE(Refused(c.file)) << c.name;
  // Long runs that the bytes can give are a picture.
  img::Image runs = DecodeOk(BmpFile(255, 2, 8, 1, pal, Bytes({255, 1, 0, 0, 255, 2, 0, 1})));
  EXPECT_EQ(runs.pixels.size(), 510u);
}

// Every part of a BMP file the header points at (masks, palette, rows) must lie inside the
// file, whatever the header's size: the files are held in buffers of exactly their size, so a
// read past the end is a read outside the buffer.
TEST(ImgDecode, ABmpWhosePartsLiePastItsEndIsCutShort) {
  using imgtest::Le;
  const std::string pixel = Bytes({0x40, 0x30, 0x20, 0x10});
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      // The masks would take bytes 54 to 65 (or 69 with an alpha mask).
      {"42-byte header, masks, nothing more", BmpFile(1, 1, 32, 3, "", "", 42)},
      {"42-byte header, masks, a row", BmpFile(1, 1, 32, 3, "", pixel, 42)},
      {"44-byte header, masks, a row", BmpFile(1, 1, 32, 3, "", pixel, 44)},
      {"50-byte header, alpha masks, a row", BmpFile(1, 1, 32, 6, "", pixel, 50)},
      {"55-byte header, 16 bits, masks but no row", BmpFile(1, 1, 16, 3, "", "", 55)},
      {"40-byte header, masks cut short", BmpFile(1, 1, 32, 3, "", pixel)},
      {"40-byte header, alpha mask cut short", BmpFile(1, 1, 32, 6, Le(0xFF, 4), pixel + pixel)},
      {"44-byte header, palette past the end", BmpFile(1, 1, 8, 0, "", "", 44)},
      {"44-byte header, rows past the end", BmpFile(2, 2, 24, 0, "", std::string(15, '\0'), 44)},
      {"108-byte header, rows past the end", BmpFile(1, 2, 32, 3, "", pixel, 108)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file(c.file.begin(), c.file.end());
    img::Image image;
    std::string error;
    EXPECT_FALSE(img::Decode(file.data(), file.size(), &image, &error));
    EXPECT_EQ(error, "image data cut short");
  }
  // Masks that run on from a 44-byte header into the bytes after it are a picture.
  std::string spilling =
      BmpFile(1, 1, 32, 3, Le(0xFF00, 4) + Le(0xFF0000, 4), pixel, 44).replace(54, 4, Le(0xFF, 4));
  ASSERT_EQ(spilling.size(), 70u);
  const std::vector<uint8_t> file(spilling.begin(), spilling.end());
  img::Image image;
  std::string error;
  ASSERT_TRUE(img::Decode(file.data(), file.size(), &image, &error)) << error;
  EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0xFF403020u}));
}

// A PNG of colour type `type` (8 bits a sample) from its raw rows, filter bytes included,
// with optional PLTE and tRNS chunks.
std::string PngOfType(int w, int h, int type, const std::string& rows, const std::string& plte = "",
                      const std::string& trns = "") {
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::string z(size, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
            static_cast<uLong>(rows.size()), 6);
  z.resize(size);
  std::string ihdr = imgtest::Be32(static_cast<uint32_t>(w)) + imgtest::Be32(static_cast<uint32_t>(h));
  ihdr += Bytes({8, type, 0, 0, 0});
  std::string out = std::string("\x89PNG\r\n\x1a\n", 8) + imgtest::Chunk("IHDR", ihdr);
  if (!plte.empty()) out += imgtest::Chunk("PLTE", plte);
  if (!trns.empty()) out += imgtest::Chunk("tRNS", trns);
  return out + imgtest::Chunk("IDAT", z) + imgtest::Chunk("IEND", "");
}

// Each layout the PNG reader gives is copied into the same 0xAARRGGBB pixels.
TEST(ImgDecode, PngLayoutsDecodeToTheirPixels) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<uint32_t> pixels;
  };
  const Case cases[] = {
      {"rgb", PngOfType(2, 1, 2, Bytes({0, 0x11, 0x22, 0x33, 0xFF, 0, 0})), {0xFF112233u, kRed}},
      {"grey", PngOfType(2, 1, 0, Bytes({0, 0x00, 0x80})), {kBlack, 0xFF808080u}},
      {"palette with alpha",
       PngOfType(3, 1, 3, Bytes({0, 0, 1, 2}), Bytes({0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}),
                 Bytes({0x40, 0xFF})),
       {0x40FF0000u, kGreen, kBlue}},
      {"rgba", imgtest::Png(2, 1, {0x80FF0000u, 0x00000000u}), {0x80FF0000u, 0x00000000u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeOk(c.file).pixels, c.pixels);
  }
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
