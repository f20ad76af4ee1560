/*
 * Each method builds an effect or looks up a manager at the moment of the call, so the object
 * holds no game state of its own. Callers go through PlayerWorld(), which makes a replacement set
 * by SetPlayerWorld take every later call. Border queries and breaking start from the same
 * FindBorder lookup, while script spells go straight to the effect manager because their effect id
 * is needed.
 */
#include "stg/player/player_world.h"

#include "directx/system_sound.h"
#include "stg/player/spell_script_kw.h"
#include "stg/world/bomb_base.h"
#include "stg/world/border.h"
#include "stg/world/cutin_effects.h"
#include "stg/world/effect_explosions.h"
#include "stg/world/stg_task_effect.h"

namespace {

CSTGPlayerWorld g_ownWorld;
CSTGPlayerWorld* g_world = &g_ownWorld;

}  // namespace

CSTGPlayerWorld& PlayerWorld() { return *g_world; }

// Only the pointer is kept, so a replacement must outlive its use; pass null before destroying it.
void SetPlayerWorld(CSTGPlayerWorld* world) { g_world = world != nullptr ? world : &g_ownWorld; }

// A border already broken but still found gives kBorderBroken, not kNoBorder.
CSTGPlayerWorld::BorderState CSTGPlayerWorld::GetBorderState() {
  const CSTGSuperNaturalBorder* border = FindBorder();
  if (border == nullptr) return kNoBorder;
  return border->m_broken != 0 ? kBorderBroken : kBorderUp;
}

void CSTGPlayerWorld::BreakBorder() {
  if (CSTGSuperNaturalBorder* border = FindBorder()) border->Break();
}

void CSTGPlayerWorld::AddMissExplosion(float x, float y) {
  AddEffectToPlay(new CSTGExplosion001(x, y), 0);
}

void CSTGPlayerWorld::AddLastExplosion(float x, float y) {
  AddEffectToPlay(new CSTGExplosion003(x, y, 7.65f, 0.6f, 30), 0);
}

void CSTGPlayerWorld::AddSpellStartFlash(float x, float y) {
  AddEffectToPlay(new CSTGCutInEffect(x, y, -1), 0);
}

void CSTGPlayerWorld::StartBuiltInSpell(int32_t player_kind, bool slow, float* x, float* y) {
  StartBuiltInBomb(player_kind, slow, x, y);
}

void CSTGPlayerWorld::AddPlayerCutIn(const std::string& title, const std::string& image) {
  AddEffectToPlay(new CSTGPlayerCutIn01(title, image), EFFECT_ID_PLAYER_CUTIN);
}

int32_t CSTGPlayerWorld::StartScriptSpell(const PlayerSpellStart& spell) {
  // Checked before the card is built, so the -1 path has nothing to free.
  if (g_pSTGTaskEffect == nullptr) return -1;
  // A block that failed has shown its box; it still goes into the manager, where its first
  // Work deletes it.
  auto* card = new CSTGSpellScriptKW(spell.scriptPath, spell.fileText, spell.blockText, spell.engine,
                                     spell.lineOffset, spell.argument);
  return g_pSTGTaskEffect->AddEffect(card, EFFECT_ID_PLAYER_BOMB);
}

void CSTGPlayerWorld::PlaySystemSE(int id) {
  if (g_pSystemSound != nullptr) g_pSystemSound->PlaySystemSE(id);
}
