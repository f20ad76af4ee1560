/*
 * Holds what the built-in bombs share: helpers through which bombs and their parts reach the
 * collision resolver, effect task, item manager and random generator, the base classes that set a
 * bomb up and undo it, one complete bomb, and the factory. Constructing a CSTGBuiltInBomb already
 * loads its texture, dims the stage background and makes the player invincible; LeavePlay releases
 * the texture and brightens the background again. StartBuiltInBomb files the bomb under a fixed
 * effect id, which both keeps a second bomb from starting and lets the bomb delete itself.
 */
#include "stg/world/bomb_base.h"

#include <algorithm>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/real_to_int.h"
#include "base/task_id.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "stg/player/player_base.h"
#include "stg/player/player_world.h"
#include "stg/world/background_stage.h"
#include "stg/world/bomb_1a.h"
#include "stg/world/bomb_1b2.h"
#include "stg/world/bomb_second.h"
#include "stg/world/collision_resolver.h"
#include "stg/world/items.h"
#include "stg/world/stg_task_effect.h"

namespace {

constexpr uint32_t kColorKey = 0xFF000000u;
constexpr uint32_t kNoSpecular = 0x00FFFFFFu;
constexpr int kBlendAdd = 2;
constexpr int kFilterLinear = 6;
// The bomb area's side (the player's) and its erasing of bullets.
constexpr int32_t kPlayerSide = 2;
constexpr int32_t kErasing = 1;

uint32_t Grey(int32_t g) {
  const uint32_t v = static_cast<uint32_t>(g) & 0xFFu;
  return 0xFF000000u | v << 16 | v << 8 | v;
}

}  // namespace

// --- what the parts share ---

namespace bomb_part {

void AddCircle(const CSTGEffectBase& owner, float x, float y, float radius, double damage) {
  if (g_pSTGTaskHit != nullptr) {
    g_pSTGTaskHit->AddBombCircle(x, y, radius, kPlayerSide, damage, kErasing, owner.m_taskId);
  }
}

void AddSegment(const CSTGEffectBase& owner, float x1, float y1, float x2, float y2, float width,
                double damage) {
  if (g_pSTGTaskHit != nullptr) {
    g_pSTGTaskHit->AddBombSegment(x1, y1, x2, y2, width, kPlayerSide, damage, kErasing,
                                  owner.m_taskId);
  }
}

void Add(CSTGEffectBase* part) { AddEffectToPlay(part); }

void DeleteSelf(const CSTGEffectBase& effect) {
  // The effect may be gone after this call, so callers make it their last step or return at once.
  if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteEffect(effect.m_taskId);
}

void PlaySE(int id) { PlayerWorld().PlaySystemSE(id); }

void CollectItems() {
  if (g_pSTGItemManager != nullptr) g_pSTGItemManager->CollectAll();
}

double Random(double low, double high) { return GameRandom().GetReal(low, high); }

// RealToInt truncates, so 254.9 gives 254, and 255 needs a draw of exactly the upper bound.
int32_t RandomComponent() { return RealToInt(Random(0.0, 255.0)); }

}  // namespace bomb_part

// --- the base ---

CSTGBombBase::~CSTGBombBase() { Leave(); }

void CSTGBombBase::LeavePlay() {
  if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteEffect(EFFECT_ID_PLAYER_CUTIN);
}

CSTGBuiltInBomb::CSTGBuiltInBomb(const char* texture, int32_t invincible_frames) : m_textureName(texture) {
  // A texture of that name loaded by someone else (a script) stays theirs.
  m_ownsTexture =
      g_pTextureList != nullptr && g_pTextureList->LoadTexture(m_textureName, kColorKey, gfx::kFmtA8R8G8B8) == 1;
  FadeBackground(TASK_STAGE_BACKGROUND, 1);
  if (CSTGPlayerBase* p = FindPlayer()) p->SetInvincibility(invincible_frames);
}

// Leave is called here as well as in the base destructor: by the time that one runs, the object is
// only a CSTGBombBase, and a virtual call no longer reaches this class's LeavePlay with its
// texture and background clean-up.
CSTGBuiltInBomb::~CSTGBuiltInBomb() { Leave(); }

void CSTGBuiltInBomb::LeavePlay() {
  if (m_ownsTexture && g_pTextureList != nullptr) g_pTextureList->DeleteTexture(m_textureName);
  FadeBackground(TASK_STAGE_BACKGROUND, 0);
  CSTGBombBase::LeavePlay();
}

CTextureData* CSTGBuiltInBomb::Texture() const {
  return g_pTextureList != nullptr ? g_pTextureList->LookupTexture(m_textureName) : nullptr;
}

void CSTGBuiltInBomb::AddBombCircle(float x, float y, float radius, double damage) const {
  bomb_part::AddCircle(*this, x, y, radius, damage);
}

void CSTGBuiltInBomb::DeleteSelf() {
  if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteEffect(EFFECT_ID_PLAYER_BOMB);
}

void CSTGBuiltInBomb::FollowPlayer() {
  // Without a player the last position stays, so later parts still have a point to start from.
  if (const CSTGPlayerBase* p = FindPlayer()) {
    m_x = p->m_x;
    m_y = p->m_y;
  }
}

// --- CSTGBomb1B1 ---

CSTGBomb1B1::CSTGBomb1B1(float x, float y) : CSTGBuiltInBomb(kTexture, 240) {
  m_x = x;
  m_y = y;
}

void CSTGBomb1B1::Work() {
  const int32_t c = m_frameCounter;
  if (c >= 241) {
    DeleteSelf();
    return;
  }
  if (c == bomb_part::kCutInFrames) bomb_part::PlaySE(4);
  if (c > bomb_part::kCutInFrames) {
    bomb_part::CollectItems();
    // Growth stops after frame 167, but the spin and the damage go on until the bomb ends.
    if (c < 168) {
      for (Part& p : m_parts) p.scale += p.scaleStep;
    }
    for (Part& p : m_parts) {
      p.angle += p.spin;
      // Each part adds its own circle around the same point, and the area grows with the picture:
      // a scale of 1.5 gives a radius of 192.
      AddBombCircle(m_x, m_y, p.scale * 128.0f, 3.5);
    }
  }
  if (c > 180) {
    // Stopping at 0 matters because Grey keeps only the low byte: -2 would be drawn as 254, nearly
    // white.
    for (Part& p : m_parts) p.brightness = std::max(p.brightness - 2, 0);
  }
  ++m_frameCounter;
}

void CSTGBomb1B1::Render() {
  if (m_frameCounter < bomb_part::kCutInFrames || g_pDirectGraphics == nullptr) return;
  CTextureData* t = Texture();
  if (t == nullptr) return;
  g_pDirectGraphics->SetTextureFilter(kFilterLinear);
  g_pDirectGraphics->SetBlendMode(kBlendAdd);
  for (const Part& p : m_parts) {
    t->DrawSprite(1, 1, 255, 255, m_x, m_y, 0.5f, p.scale, p.scale, 0.0f, 0.0f, p.angle, Grey(p.brightness),
                  kNoSpecular);
  }
}

// --- the factory ---

namespace {

CSTGBombBase* MakeBuiltInBomb(int32_t player_kind, bool slow, float x, float y) {
  // One row per built-in player kind: the bomb of the normal key, then that of the slow key.
  switch (player_kind) {
    case 0:
      // The cast gives the conditional a common type, which pointers to two different bomb classes
      // do not have by themselves.
      return slow ? static_cast<CSTGBombBase*>(new CSTGBomb1A1(x, y)) : new CSTGBomb1A2(x, y);
    case 1:
      return slow ? static_cast<CSTGBombBase*>(new CSTGBomb1B1(x, y)) : new CSTGBomb1B2(x, y);
    case 10:
      return slow ? static_cast<CSTGBombBase*>(new CSTGBomb2A1(x, y)) : new CSTGBomb2A2(x, y);
    case 11:
      return slow ? static_cast<CSTGBombBase*>(new CSTGBomb2B1) : new CSTGBomb2B2;
    default:
      return nullptr;
  }
}

}  // namespace

bool StartBuiltInBomb(int32_t player_kind, bool slow, float* x, float* y) {
  // Checked before the bomb is made, because its constructor already dims the background and
  // grants invincibility. An unknown player kind makes nothing and also returns false.
  if (g_pSTGTaskEffect == nullptr || g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_BOMB) != nullptr) return false;
  CSTGBombBase* bomb = MakeBuiltInBomb(player_kind, slow, *x, *y);
  if (bomb == nullptr) return false;
  g_pSTGTaskEffect->AddEffect(bomb, EFFECT_ID_PLAYER_BOMB);
  return true;
}
