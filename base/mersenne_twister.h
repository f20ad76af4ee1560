// The MT19937 random generator: the application's single game random source and the separate
// generators that some objects own. Replays depend on its exact outputs and on every formula
// below, so none of them may change.
#pragma once

#include <cstdint>

class MersenneTwister {
 public:
  static constexpr int kStateSize = 624;

  explicit MersenneTwister(uint32_t seed);
  // init_genrand: the published seeding.
  void Initialize(uint32_t seed);
  // init_by_array: the published seeding from a key of several words.
  void InitializeByArray(const uint32_t* key, int length);

  // genrand_int32: the next output.
  uint32_t GenRand();
  // A real between the two bounds, both included; equal bounds give the bound without a draw.
  double GetReal(double a, double b);
  // An integer between the two bounds, both included, each with nearly the same chance; equal
  // bounds give the bound without a draw.
  int32_t GetInt(int32_t a, int32_t b);

 private:
  uint32_t state_[kStateSize];
  int index_ = kStateSize;
};
