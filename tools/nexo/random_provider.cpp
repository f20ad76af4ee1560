/*
 * Fills a 624-word state from one seed and hands out its words scrambled, renewing the whole state
 * once it is used up.
 */
#include "tools/nexo/random_provider.h"

#include <algorithm>

namespace nexo {

RandomProvider::RandomProvider() { SetSeed(5489u); }
RandomProvider::RandomProvider(uint32_t seed) { SetSeed(seed); }

void RandomProvider::SetSeed(uint32_t seed) {
  state_[0] = seed;
  for (int i = 1; i < 624; ++i) {
    state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + static_cast<uint32_t>(i);
  }
  // Marks the state as used up, so the next GetInt runs Generate first.
  index_ = 624;
}

void RandomProvider::Generate() {
  for (int i = 0; i < 624; ++i) {
    uint32_t y = (state_[i] & 0x80000000u) | (state_[(i + 1) % 624] & 0x7FFFFFFFu);
    // Works in place: from i = 227 on, the index wraps to words already renewed in this pass.
    state_[i] = state_[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
  }
  index_ = 0;
}

uint32_t RandomProvider::GetInt() {
  if (index_ >= 624) Generate();
  uint32_t y = state_[index_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

double RandomProvider::GetReal(double a, double b) {
  if (a == b) return a;
  double lo = std::min(a, b), hi = std::max(a, b);
  return lo + GetInt() / 4294967295.0 * (hi - lo);
}

}  // namespace nexo
