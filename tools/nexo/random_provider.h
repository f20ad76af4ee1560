// nexo::RandomProvider: an MT19937 generator.
#pragma once

#include <cstdint>

namespace nexo {

class RandomProvider {
 public:
  // Seeded with 5489, MT19937's reference seed, unless the caller seeds it.
  RandomProvider();
  explicit RandomProvider(uint32_t seed);
  void SetSeed(uint32_t seed);
  // The next 32-bit output.
  uint32_t GetInt();
  // a when a equals b; else min + g / 4294967295 * (max - min), both ends included.
  double GetReal(double a, double b);

 private:
  void Generate();
  uint32_t state_[624];
  int index_ = 624;
};

}  // namespace nexo
