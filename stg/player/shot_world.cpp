/*
 * Passes requests for a bonus item or an enemy's position to an installed hook, and otherwise to
 * the item or enemy manager if it exists.
 */
#include "stg/player/shot_world.h"

#include "stg/world/enemy_base.h"
#include "stg/world/items.h"
#include "stg/world/stg_task_enemy.h"

namespace {

ShotBonusItemSink g_itemSink = nullptr;
void* g_itemContext = nullptr;
ShotEnemyLookup g_enemyLookup = nullptr;
void* g_enemyContext = nullptr;

}  // namespace

void SetShotBonusItemSink(ShotBonusItemSink sink, void* context) {
  g_itemSink = sink;
  g_itemContext = context;
}

void SetShotEnemyLookup(ShotEnemyLookup lookup, void* context) {
  g_enemyLookup = lookup;
  g_enemyContext = context;
}

void AddShotBonusItem(int32_t x, int32_t y, int32_t value) {
  // An installed sink replaces the item manager entirely, so no item object is created.
  if (g_itemSink != nullptr) {
    g_itemSink(g_itemContext, x, y, value);
    return;
  }
  if (g_pSTGItemManager != nullptr) g_pSTGItemManager->AddItem(new CSTGItem_Bonus(x, y, value));
}

bool FindShotOwnerEnemy(int32_t enemy_id, float* x, float* y) {
  if (g_enemyLookup != nullptr) return g_enemyLookup(g_enemyContext, enemy_id, x, y);
  const CSTGEnemyBase* enemy =
      g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetEnemy(enemy_id) : nullptr;
  // On this path x and y stay unwritten, so callers must test the result before reading them.
  if (enemy == nullptr) return false;
  *x = enemy->m_x;
  *y = enemy->m_y;
  return true;
}
