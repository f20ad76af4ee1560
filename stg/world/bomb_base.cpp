#include "stg/world/bomb_base.h"

#include <algorithm>

#include "directx/direct_graphics.h"
#include "directx/system_sound.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "stg/player/player_base.h"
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
// The frames the player's cut-in runs before a bomb acts.
constexpr int32_t kCutInFrames = 48;

void PlaySE(int id) {
  if (g_pSystemSound != nullptr) g_pSystemSound->PlaySystemSE(id);
}
void CollectItems() {
  if (g_pSTGItemManager != nullptr) g_pSTGItemManager->CollectAll();
}
uint32_t Grey(int32_t g) {
  const uint32_t v = static_cast<uint32_t>(g) & 0xFFu;
  return 0xFF000000u | v << 16 | v << 8 | v;
}

}  // namespace

CSTGBombBase::~CSTGBombBase() {
  if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteEffect(EFFECT_ID_PLAYER_CUTIN);
}

CSTGBuiltInBomb::CSTGBuiltInBomb(const char* texture, int32_t invincible_frames) : m_textureName(texture) {
  if (g_pTextureList != nullptr) g_pTextureList->LoadTexture(m_textureName, kColorKey, gfx::kFmtA8R8G8B8);
  if (CSTGPlayerBase* p = FindPlayer()) p->SetInvincibility(invincible_frames);
}

CSTGBuiltInBomb::~CSTGBuiltInBomb() {
  if (g_pTextureList != nullptr) g_pTextureList->DeleteTexture(m_textureName);
}

CTextureData* CSTGBuiltInBomb::Texture() const {
  return g_pTextureList != nullptr ? g_pTextureList->LookupTexture(m_textureName) : nullptr;
}

void CSTGBuiltInBomb::AddBombCircle(float x, float y, float radius, double damage) const {
  if (g_pSTGTaskHit != nullptr) g_pSTGTaskHit->AddBombCircle(x, y, radius, kPlayerSide, damage, kErasing, m_taskId);
}

void CSTGBuiltInBomb::DeleteSelf() {
  if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteEffect(EFFECT_ID_PLAYER_BOMB);
}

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
  if (c == kCutInFrames) PlaySE(4);
  if (c > kCutInFrames) {
    CollectItems();
    if (c < 168) {
      for (Part& p : m_parts) p.scale += p.scaleStep;
    }
    for (Part& p : m_parts) {
      p.angle += p.spin;
      AddBombCircle(m_x, m_y, p.scale * 128.0f, 3.5);
    }
  }
  if (c > 180) {
    for (Part& p : m_parts) p.brightness = std::max(p.brightness - 2, 0);
  }
  ++m_frameCounter;
}

void CSTGBomb1B1::Render() {
  if (m_frameCounter < kCutInFrames || g_pDirectGraphics == nullptr) return;
  CTextureData* t = Texture();
  if (t == nullptr) return;
  g_pDirectGraphics->SetTextureFilter(kFilterLinear);
  g_pDirectGraphics->SetBlendMode(kBlendAdd);
  for (const Part& p : m_parts) {
    t->DrawSprite(1, 1, 255, 255, m_x, m_y, 0.5f, p.scale, p.scale, 0.0f, 0.0f, p.angle, Grey(p.brightness),
                  kNoSpecular);
  }
}

bool StartBuiltInBomb(int32_t player_kind, bool slow, float* x, float* y) {
  if (g_pSTGTaskEffect == nullptr || g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_BOMB) != nullptr) return false;
  CSTGEffectBase* bomb = nullptr;
  if (player_kind == 1 && !slow) bomb = new CSTGBomb1B1(*x, *y);
  if (player_kind == 10 && slow) bomb = new CSTGBomb2A1(*x, *y);
  if (player_kind == 10 && !slow) bomb = new CSTGBomb2A2(*x, *y);
  if (player_kind == 11 && slow) bomb = new CSTGBomb2B1;
  if (player_kind == 11 && !slow) bomb = new CSTGBomb2B2;
  if (bomb == nullptr) return false;
  g_pSTGTaskEffect->AddEffect(bomb, EFFECT_ID_PLAYER_BOMB);
  return true;
}
