// The player as the collision resolver and the enemies see it: the object that a hit reaches,
// its invincibility and its graze radius. The player module answers through one lookup here, so
// that the game world needs no player class; tests answer with a fake.
#pragma once

#include <cstdint>

class CSTGObjectBase;

struct HitPlayer {
  // Its Hit starts the miss sequence (or breaks a border).
  CSTGObjectBase* object = nullptr;
  // Frames left; below 1 the player can be hit.
  int32_t invincibility = 0;
  double grazeRadius = 0.0;
};

// The player of the play (task 1006); false when there is none.
bool FindHitPlayer(HitPlayer* out);

// The player module (or a test) registers its answer; null: there is no player.
using HitPlayerLookup = bool (*)(void* context, HitPlayer* out);
void SetHitPlayerLookup(HitPlayerLookup lookup, void* context);
