#include "stg/player/player_world.h"

#include "directx/system_sound.h"
#include "stg/world/cutin_effects.h"
#include "stg/world/effect_explosions.h"
#include "stg/world/stg_task_effect.h"

namespace {

CSTGPlayerWorld g_ownWorld;
CSTGPlayerWorld* g_world = &g_ownWorld;

}  // namespace

CSTGPlayerWorld& PlayerWorld() { return *g_world; }

void SetPlayerWorld(CSTGPlayerWorld* world) { g_world = world != nullptr ? world : &g_ownWorld; }

namespace {

void Add(CSTGEffectBase* effect, int32_t id) {
  if (g_pSTGTaskEffect != nullptr) {
    g_pSTGTaskEffect->AddEffect(effect, id);
  } else {
    delete effect;
  }
}

}  // namespace

// The border, the bomb controllers and the spell-card script come with the bombs; until then a
// bomb shows only its cut-in and no border ever stands.
CSTGPlayerWorld::BorderState CSTGPlayerWorld::GetBorderState() {
  if (g_pSTGTaskEffect == nullptr || g_pSTGTaskEffect->FindEffect(EFFECT_ID_BORDER) == nullptr) {
    return kNoBorder;
  }
  return kBorderUp;
}

void CSTGPlayerWorld::BreakBorder() {}

void CSTGPlayerWorld::AddMissExplosion(float x, float y) { Add(new CSTGExplosion001(x, y), 0); }

void CSTGPlayerWorld::AddLastExplosion(float x, float y) {
  Add(new CSTGExplosion003(x, y, 7.65f, 0.6f, 30), 0);
}

void CSTGPlayerWorld::AddSpellStartFlash(float x, float y) { Add(new CSTGCutInEffect(x, y, -1), 0); }

void CSTGPlayerWorld::StartBuiltInSpell(int32_t, bool, float*, float*) {}

void CSTGPlayerWorld::AddPlayerCutIn(const std::string& title, const std::string& image) {
  Add(new CSTGPlayerCutIn01(title, image), EFFECT_ID_PLAYER_CUTIN);
}

int32_t CSTGPlayerWorld::StartScriptSpell(const PlayerSpellStart&) { return -1; }

void CSTGPlayerWorld::PlaySystemSE(int id) {
  if (g_pSystemSound != nullptr) g_pSystemSound->PlaySystemSE(id);
}
