// Mesh files from memory: a small quad loaded through the strict reader and the importer, and
// the refusal of a compressed bomb (blocks of zeros that inflate past the limit), which stops
// after the limit's worth of inflating.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/m3d.h"
#include "tests/platform/x_files.h"

namespace {

void BM_LoadQuad(benchmark::State& state) {
  const std::string file = xfiles::QuadText();
  for (auto _ : state) {
    m3d::MeshData mesh;
    std::string error;
    benchmark::DoNotOptimize(
        m3d::LoadX(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &mesh, &error));
  }
}
BENCHMARK(BM_LoadQuad);

void BM_RefuseCompressedBomb(benchmark::State& state) {
  std::string bomb = "xof 0302tzip0032" + std::string(4, '\0');
  const std::string zeros = "xof 0302txt 0032" + std::string(32768, '\0');
  const std::string one = xfiles::Compress(zeros).substr(20);
  for (int i = 0; i < 2000; ++i) bomb += one;
  for (auto _ : state) {
    m3d::MeshData mesh;
    std::string error;
    benchmark::DoNotOptimize(
        m3d::LoadX(reinterpret_cast<const uint8_t*>(bomb.data()), bomb.size(), &mesh, &error));
  }
}
BENCHMARK(BM_RefuseCompressedBomb)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
