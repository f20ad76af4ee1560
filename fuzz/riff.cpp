// fuzz-libs: qv_platform
// RIFF WAVE reading of arbitrary bytes, in memory and through the header walk of a streamed
// file: never crash, never read past the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/riff.h"

namespace {

class MemReader : public riff::Reader {
 public:
  MemReader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  size_t Read(void* dst, size_t n) override {
    n = std::min(n, n_ - pos_);
    std::memcpy(dst, d_ + pos_, n);
    pos_ += n;
    return n;
  }
  bool Skip(uint32_t n) override {
    if (n > n_ - pos_) return false;
    pos_ += n;
    return true;
  }

 private:
  const uint8_t* d_;
  size_t n_;
  size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  riff::Bytes bytes(data, size);
  if (auto w = riff::ReadWaveMemory(bytes)) {
    volatile uint8_t sink = 0;
    for (uint8_t b : w->data) sink = sink ^ b;
    (void)sink;
  }
  MemReader reader(data, size);
  riff::ReadWaveStreamHeader(reader);
  return 0;
}
