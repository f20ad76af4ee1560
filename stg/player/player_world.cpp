#include "stg/player/player_world.h"

#include "directx/system_sound.h"
#include "stg/world/bomb_base.h"
#include "stg/world/border.h"
#include "stg/world/stg_task_effect.h"

namespace {

CSTGPlayerWorld g_ownWorld;
CSTGPlayerWorld* g_world = &g_ownWorld;

}  // namespace

CSTGPlayerWorld& PlayerWorld() { return *g_world; }

void SetPlayerWorld(CSTGPlayerWorld* world) { g_world = world != nullptr ? world : &g_ownWorld; }

// The border, the explosions, the flash, the bomb controllers, the cut-ins and the spell-card
// script are effects of the game world that come with the bombs and the boss effects; until
// then a miss and a bomb show nothing of them and no border ever stands.
CSTGPlayerWorld::BorderState CSTGPlayerWorld::GetBorderState() {
  const CSTGSuperNaturalBorder* border = FindBorder();
  if (border == nullptr) return kNoBorder;
  return border->m_broken != 0 ? kBorderBroken : kBorderUp;
}

void CSTGPlayerWorld::BreakBorder() {
  if (CSTGSuperNaturalBorder* border = FindBorder()) border->Break();
}

void CSTGPlayerWorld::AddMissExplosion(float, float) {}

void CSTGPlayerWorld::AddLastExplosion(float, float) {}

void CSTGPlayerWorld::AddSpellStartFlash(float, float) {}

void CSTGPlayerWorld::StartBuiltInSpell(int32_t player_kind, bool slow, float* x, float* y) {
  StartBuiltInBomb(player_kind, slow, x, y);
}

void CSTGPlayerWorld::AddPlayerCutIn(const std::string&, const std::string&) {}

int32_t CSTGPlayerWorld::StartScriptSpell(const PlayerSpellStart&) { return -1; }

void CSTGPlayerWorld::PlaySystemSE(int id) {
  if (g_pSystemSound != nullptr) g_pSystemSound->PlaySystemSE(id);
}
