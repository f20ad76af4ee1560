#include "stg/world/boss_overlay.h"

#include <cmath>

#include "base/real_to_int.h"
#include "base/system_task.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "platform/dxm.h"
#include "stg/play/stg_system.h"
#include "stg/world/effect_draw.h"
#include "stg/world/enemy_script_kw.h"

using namespace effect_draw;

namespace {

constexpr const char* kSystemTexture = "img\\System.png";
constexpr uint32_t kBarColour = 0xC0FFFFFFu;
constexpr uint32_t kNoSpecular = 0xFFFFFFu;
constexpr float kBarLength = 270.0f;
constexpr int32_t kMaxSeconds = 99;

void DrawDecorations(const CSTGEnemyScriptKW& boss, CTextureData* t) {
  Blend(kAdd);
  for (const BossDecoration& d : boss.m_decorations) {
    const dxm::Matrix turn = dxm::RotationYawPitchRoll(
        static_cast<float>(d.angle1 * kDegreesToRadians), static_cast<float>(d.angle2 * kDegreesToRadians),
        static_cast<float>(d.angle3 * kDegreesToRadians));
    const dxm::Vec4 offset = dxm::TransformPoint({d.radius, 0.0f, 0.0f}, turn);
    const float scale = static_cast<float>(1.0 + 0.5 * std::cos(d.angle3 * kDegreesToRadians));
    const uint32_t colour = Argb(d.alpha, d.alpha, d.alpha, d.alpha);
    t->DrawSprite(1, 135, 22, 156, boss.m_x + offset.x, boss.m_y + offset.y, 0.5f, scale, scale, 0.0f,
                  0.0f, d.angle3, colour, kNoSpecular);
  }
}

void DrawTick(CTextureData* t, float x, int32_t top) {
  t->DrawSprite(1, 46, 255, 52, x, static_cast<float>(top + 10), 0.5f, 0.05f, 1.0f, 0.0f, 0.0f, 90.0f,
                kBarColour, kNoSpecular);
}

void DrawLifeBar(const CSTGEnemyScriptKW& boss, CTextureData* t, const Field& f) {
  auto* play = dynamic_cast<CSTGSystem*>(g_pSTGSystem);
  if (play == nullptr) return;
  BossStepList& steps = play->m_bossSteps;
  const int32_t count = steps.StepCount();
  if (count == 0) return;
  const int32_t left = f.left + 72;
  const int32_t top = f.top;
  double ratio = 0.0;
  bool group = false;
  if (count == 1) {
    const int32_t max_life = RealToInt(boss.m_maxLife);
    if (boss.m_maxLife > 0.0 && max_life != 0) ratio = static_cast<double>(RealToInt(boss.m_life)) / max_life;
  } else {
    if (steps.GetCurrentPath().empty()) return;
    group = true;
    const int32_t total = steps.GetGroupLife();
    if (boss.m_maxLife > 0.0 && total != 0) {
      ratio = static_cast<double>(RealToInt(steps.GetLifeAfterCurrent() + boss.m_life)) / total;
    }
  }
  ratio *= boss.m_lifeBarFade;
  if (ratio < 0.0) ratio = 0.0;
  Filter(kLinear);
  t->DrawRect(1, 1, 127, 11, left, top + 8, RealToInt(left + ratio * kBarLength), top + 12, kBarColour,
              kNoSpecular);
  if (!group) return;
  DrawTick(t, static_cast<float>(left), top);
  for (int32_t i = 0; i < count; ++i) {
    const double v = steps.GetRemainingLifeRatioFrom(i);
    if (v != 0.0) DrawTick(t, static_cast<float>(left + v * kBarLength), top);
  }
  const int32_t later = steps.CountLaterGroups();
  if (later <= 0) return;
  const int32_t w = 58 / later;
  for (int32_t i = 0; i < later; ++i) {
    t->DrawRect(1, 1, 127, 11, f.left + 6 + w * i, top + 8, f.left + 4 + w * (i + 1), top + 12,
                kBarColour, kNoSpecular);
  }
}

}  // namespace

void DrawBossOverlay(const CSTGEnemyScriptKW& boss) {
  const Field f = PlayField();
  CTextureData* system = Texture(kSystemTexture);
  if (boss.m_life > 0.0 && boss.m_magicCircleFlag == 1 && system != nullptr) DrawDecorations(boss, system);
  Filter(kLinear);
  Blend(kAlpha);
  int32_t seconds = boss.m_timer / 60;
  if (seconds > kMaxSeconds) seconds = kMaxSeconds;
  if (g_pSystem != nullptr) {
    g_pSystem->DrawNumber(static_cast<float>(f.left + f.width - 32), static_cast<float>(f.top + 4), seconds,
                          24, 0, 0, 0xFFFFFFFFu);
  }
  if (system != nullptr) DrawLifeBar(boss, system, f);
}
