/*
 * Holds an unowned pointer to the registered generator; while it is null, draws come from a local
 * generator seeded once with 0.
 */
#include "base/game_random.h"

#include "base/mersenne_twister.h"

namespace {
MersenneTwister* g_pGameRandom = nullptr;
}

MersenneTwister& GameRandom() {
  if (g_pGameRandom != nullptr) return *g_pGameRandom;
  static MersenneTwister fallback(0);
  return fallback;
}

void SetGameRandom(MersenneTwister* generator) { g_pGameRandom = generator; }

bool IsGameRandom(const MersenneTwister* generator) { return g_pGameRandom == generator; }
