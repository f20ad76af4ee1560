/*
 * Runs the border on one countdown, m_framesLeft, in two phases. Until Break is called, Work
 * derives the sprite's size from the frames left; afterwards it enlarges sprite and ring step by
 * step while the light fades. Render only reads what Work stored.
 */
#include "stg/world/border.h"

#include <algorithm>

#include "directx/direct_graphics.h"
#include "directx/system_sound.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "stg/player/player_base.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/bomb_base.h"
#include "stg/world/items.h"
#include "stg/world/stg_task_effect.h"

namespace {

constexpr const char* kSystemTexture = "img\\System.png";
constexpr float kBrightnessStep = 12.0f;
constexpr float kRingGrowth = 26.0f;
constexpr float kScaleGrowth = 0.2f;
constexpr float kSpin = 0.5f;
constexpr uint32_t kNoSpecular = 0x00FFFFFFu;

void PlaySE(int id) {
  if (g_pSystemSound != nullptr) g_pSystemSound->PlaySystemSE(id);
}

}  // namespace

// A border of no frames has no size (rather than 0 x infinity) and ends on its next Work.
CSTGSuperNaturalBorder::CSTGSuperNaturalBorder(int32_t frames)
    : m_framesLeft(frames), m_inverseFrames(frames > 0 ? 1.0f / static_cast<float>(frames) : 0.0f) {
  if (const CSTGPlayerBase* p = FindPlayer()) {
    m_x = p->m_x;
    m_y = p->m_y;
  }
  bomb_part::FadeStageBackground(1);
  PlaySE(kStartSE);
}

void CSTGSuperNaturalBorder::Work() {
  // The test is below 0, so the frame at 0 still runs: a break's 60 gives 61 steps before the
  // deletion. DeleteEffect may destroy this object, so no member is touched after it.
  if (m_framesLeft < 0) {
    if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteEffect(EFFECT_ID_BORDER);
    return;
  }
  if (const CSTGPlayerBase* p = FindPlayer()) {
    m_x = p->m_x;
    m_y = p->m_y;
    if (g_pSTGItemManager != nullptr) g_pSTGItemManager->CollectAll();
  }
  if (m_broken == 0) {
    // With 4 frames in all and 3 left, the scale is 3 x 0.25 = 0.75.
    m_scale = std::min(static_cast<float>(m_framesLeft) * m_inverseFrames, 1.0f);
    m_rotation -= kSpin;
  } else {
    // The light is 3 after 21 broken frames and is held at 0 from the 22nd, so Render never
    // converts a negative value to unsigned.
    m_brightness = std::max(m_brightness - kBrightnessStep, 0.0f);
    m_ringRadius += kRingGrowth;
    m_scale += kScaleGrowth;
    if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->DamageEnemyShotsInCircle(m_x, m_y, m_ringRadius, 1);
  }
  m_framesLeft -= 1;
}

void CSTGSuperNaturalBorder::Render() {
  if (g_pTextureList == nullptr || g_pDirectGraphics == nullptr) return;
  CTextureData* t = g_pTextureList->LookupTexture(kSystemTexture);
  if (t == nullptr) return;
  g_pDirectGraphics->SetTextureFilter(6);
  g_pDirectGraphics->SetBlendMode(2);
  const uint32_t g = static_cast<uint32_t>(m_brightness) & 0xFFu;
  const uint32_t colour = 0xFF000000u | g << 16 | g << 8 | g;
  t->DrawSprite(128, 384, 255, 511, m_x, m_y, 0.5f, m_scale, m_scale, 0.0f, 0.0f, m_rotation, colour,
                kNoSpecular);
}

void CSTGSuperNaturalBorder::Break() {
  // m_scale is left alone, so the growth goes on from the size reached.
  m_broken = 1;
  m_framesLeft = kBrokenFrames;
  PlaySE(kBreakSE);
}

CSTGSuperNaturalBorder* FindBorder() {
  if (g_pSTGTaskEffect == nullptr) return nullptr;
  return dynamic_cast<CSTGSuperNaturalBorder*>(g_pSTGTaskEffect->FindEffect(EFFECT_ID_BORDER));
}
