// Pictures at the decoder's size limit (8192 x 8192): BMP files of 24 bits and run-length
// coded 8 bits, a PNG, and the refusal of a few-byte BMP that declares tens of millions of
// pixels. Each decode is one pass over the pixels: beside the floor of a fresh picture of the
// same size, it shows the decode runs at memory speed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/img_decode.h"
#include "tests/platform/image_files.h"

namespace {

using imgtest::Le;

constexpr int kSide = 8192;

std::string BmpFile(int w, int h, int bits, uint32_t compression, const std::string& palette,
                    const std::string& rows) {
  const std::string info = Le(40, 4) + Le(static_cast<uint32_t>(w), 4) + Le(static_cast<uint32_t>(h), 4) +
                           Le(1, 2) + Le(static_cast<uint32_t>(bits), 2) + Le(compression, 4) +
                           Le(static_cast<uint32_t>(rows.size()), 4) + Le(0, 4) + Le(0, 4) +
                           Le(0, 4) + Le(0, 4);
  const uint32_t offset = static_cast<uint32_t>(14 + info.size() + palette.size());
  return "BM" + Le(static_cast<uint32_t>(offset + rows.size()), 4) + Le(0, 4) + Le(offset, 4) + info +
         palette + rows;
}

std::string GreyPalette() {
  std::string out;
  for (uint32_t i = 0; i < 256; ++i) out += Le(i * 0x010101u, 4);
  return out;
}

void Decode(benchmark::State& state, const std::string& file) {
  for (auto _ : state) {
    img::Image image;
    std::string error;
    benchmark::DoNotOptimize(
        img::Decode(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &image, &error));
  }
  state.counters["Mpixel/s"] = benchmark::Counter(
      static_cast<double>(kSide) * kSide * static_cast<double>(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate);
}

// The floor: a fresh picture of that size, zero-filled (its pages touched once), which every
// decode makes too.
void BM_FreshPixelsAtTheLimit(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kSide) * kSide);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_FreshPixelsAtTheLimit)->Unit(benchmark::kMillisecond);

void BM_Bmp24AtTheLimit(benchmark::State& state) {
  std::string rows(static_cast<size_t>(kSide) * kSide * 3, '\0');
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<char>(i * 7);
  Decode(state, BmpFile(kSide, kSide, 24, 0, "", rows));
}
BENCHMARK(BM_Bmp24AtTheLimit)->Unit(benchmark::kMillisecond);

void BM_BmpRunLengthAtTheLimit(benchmark::State& state) {
  std::string codes;
  for (int y = 0; y < kSide; ++y) {
    for (int left = kSide; left > 0; left -= 255) {
      codes += static_cast<char>(left > 255 ? 255 : left);
      codes += static_cast<char>(y & 0xFF);
    }
    codes += std::string("\0\0", 2);
  }
  Decode(state, BmpFile(kSide, kSide, 8, 1, GreyPalette(), codes));
}
BENCHMARK(BM_BmpRunLengthAtTheLimit)->Unit(benchmark::kMillisecond);

void BM_PngAtTheLimit(benchmark::State& state) {
  std::vector<uint32_t> pixels(static_cast<size_t>(kSide) * kSide);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i % 97) * 0x020305u;
  Decode(state, imgtest::Png(kSide, kSide, pixels));
}
BENCHMARK(BM_PngAtTheLimit)->Unit(benchmark::kMillisecond);

// A whole header and two bytes of codes ("end of picture") for 16129 x 4106 pixels.
void BM_RefuseAnUnbackedRunLengthBmp(benchmark::State& state) {
  const std::string file = BmpFile(16129, 4106, 8, 1, GreyPalette(), std::string("\0\1", 2));
  for (auto _ : state) {
    img::Image image;
    std::string error;
    benchmark::DoNotOptimize(
        img::Decode(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &image, &error));
  }
}
BENCHMARK(BM_RefuseAnUnbackedRunLengthBmp);

}  // namespace

BENCHMARK_MAIN();
