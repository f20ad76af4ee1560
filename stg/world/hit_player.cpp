/*
 * Asks the registered lookup for the player, and counts an answer without an object as no player.
 */
#include "stg/world/hit_player.h"

namespace {

HitPlayerLookup g_lookup = nullptr;
void* g_context = nullptr;

}  // namespace

void SetHitPlayerLookup(HitPlayerLookup lookup, void* context) {
  g_lookup = lookup;
  g_context = context;
}

bool FindHitPlayer(HitPlayer* out) {
  *out = HitPlayer{};
  return g_lookup != nullptr && g_lookup(g_context, out) && out->object != nullptr;
}
