/*
 * Keeps 624 words of state and hands them out one by one through GenRand, which regenerates the
 * whole array when index_ reaches the end. Both seedings leave index_ at the end, so the first
 * draw after them regenerates first. GetReal and GetInt each use exactly one draw, or none when
 * the bounds are equal, and this count fixes what later draws return.
 */
#include "base/mersenne_twister.h"

#include "base/real_to_int.h"

#include <cmath>

namespace {

constexpr int kShift = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr double kUnit = 1.0 / 4294967295.0;

}  // namespace

MersenneTwister::MersenneTwister(uint32_t seed) { Initialize(seed); }

void MersenneTwister::Initialize(uint32_t seed) {
  state_[0] = seed;
  for (int i = 1; i < kStateSize; ++i) {
    state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + static_cast<uint32_t>(i);
  }
  index_ = kStateSize;
}

void MersenneTwister::InitializeByArray(const uint32_t* key, int length) {
  Initialize(19650218u);
  int i = 1;
  int j = 0;
  // The key must hold at least one word: key[0] is read before j is compared with length.
  for (int k = kStateSize > length ? kStateSize : length; k > 0; --k) {
    state_[i] = (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1664525u)) + key[j] +
                static_cast<uint32_t>(j);
    ++i;
    ++j;
    if (i >= kStateSize) {
      state_[0] = state_[kStateSize - 1];
      i = 1;
    }
    if (j >= length) j = 0;
  }
  for (int k = kStateSize - 1; k > 0; --k) {
    state_[i] = (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1566083941u)) -
                static_cast<uint32_t>(i);
    ++i;
    if (i >= kStateSize) {
      state_[0] = state_[kStateSize - 1];
      i = 1;
    }
  }
  state_[0] = 0x80000000u;
  index_ = kStateSize;
}

uint32_t MersenneTwister::GenRand() {
  if (index_ >= kStateSize) {
    for (int k = 0; k < kStateSize; ++k) {
      uint32_t y = (state_[k] & kUpperMask) | (state_[(k + 1) % kStateSize] & kLowerMask);
      // Updated in place and in ascending order: from k = 227 on, (k + 397) % 624 lands on words
      // this pass has already replaced.
      state_[k] = state_[(k + kShift) % kStateSize] ^ (y >> 1) ^ ((y & 1u) != 0 ? kMatrix : 0u);
    }
    index_ = 0;
  }
  uint32_t y = state_[index_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

double MersenneTwister::GetReal(double a, double b) {
  if (a == b) return a;
  double low = a < b ? a : b;
  double high = a < b ? b : a;
  double u = static_cast<double>(GenRand());
  return low + u * kUnit * (high - low);
}

int32_t MersenneTwister::GetInt(int32_t a, int32_t b) {
  if (a == b) return a;
  double low = a < b ? a : b;
  double high = a < b ? b : a;
  double u = static_cast<double>(GenRand());
  // For 1 and 3 the value before floor runs from 1.000000001 to 3.999999999, so the top draw gives
  // 3, not 4.
  return RealToInt(std::floor(low - 0.499999999 + u * kUnit * (high - low + 0.999999998) + 0.5));
}
