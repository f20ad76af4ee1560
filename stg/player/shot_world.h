// What the shots reach of the game world beyond the collision resolver: the bonus items they
// leave and the positions of the enemies that own them. Each goes through one seam here, so
// that the item manager and the enemy manager fill it in one place and tests can watch it.
#pragma once

#include <cstdint>

// A bonus item worth `value` at the integer position, collected automatically (the item
// manager's CSTGItem_Bonus). Without an item manager nothing is left.
void AddShotBonusItem(int32_t x, int32_t y, int32_t value);

// The position of the enemy with that id; false when there is none.
bool FindShotOwnerEnemy(int32_t enemy_id, float* x, float* y);

// Tests put their own answers in place of the item and enemy managers; null restores them.
using ShotBonusItemSink = void (*)(void* context, int32_t x, int32_t y, int32_t value);
void SetShotBonusItemSink(ShotBonusItemSink sink, void* context);
using ShotEnemyLookup = bool (*)(void* context, int32_t enemy_id, float* x, float* y);
void SetShotEnemyLookup(ShotEnemyLookup lookup, void* context);
