/*
 * Makes, steps and draws the particles around a boss, and draws its timer digits and life bar. The
 * particles live in a vector that the caller keeps between frames: it is filled once, stepped per
 * frame and only read when drawn. The timer and bar keep no state here; they are worked out anew
 * from a BossLifeView and the play's step list.
 */
#include "stg/world/boss_overlay.h"

#include <algorithm>
#include <cmath>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/real_to_int.h"
#include "base/system_task.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "platform/dxm.h"
#include "stg/host/play_field.h"
#include "stg/host/stg_play_state.h"
#include "stg/world/effect_draw.h"
#include "stg/world/enemy_script_kw.h"

using namespace effect_draw;

namespace {

constexpr const char* kSystemTexture = "img\\System.png";
constexpr uint32_t kBarColour = 0xC0FFFFFFu;
constexpr uint32_t kNoSpecular = 0xFFFFFFu;
constexpr float kBarLength = 270.0f;
constexpr int32_t kMaxSeconds = 99;

// The strip, 254 pixels long, is scaled to about 13 and turned by 90 degrees, so it stands upright
// across the bar, centred on its middle at top + 10.
void DrawTick(CTextureData* t, float x, int32_t top) {
  t->DrawSprite(1, 46, 255, 52, x, static_cast<float>(top + 10), 0.5f, 0.05f, 1.0f, 0.0f, 0.0f, 90.0f,
                kBarColour, kNoSpecular);
}

void DrawLifeBar(const BossLifeView& boss, CTextureData* t, const PlayFieldRect& f) {
  if (g_pSTGSystem == nullptr) return;
  BossStepList& steps = g_pSTGSystem->m_bossSteps;
  const int32_t count = steps.StepCount();
  if (count == 0) return;
  const int32_t left = f.left + 72;
  const int32_t top = f.top;
  double ratio = 0.0;
  bool group = false;
  if (count == 1) {
    // The life is divided as converted integers, so a maximum below 1 can become 0; testing both
    // forms keeps the division from a zero divisor.
    const int32_t max_life = RealToInt(boss.maxLife);
    if (boss.maxLife > 0.0 && max_life != 0) ratio = static_cast<double>(RealToInt(boss.life)) / max_life;
  } else {
    if (steps.GetCurrentPath().empty()) return;
    group = true;
    const int32_t total = steps.GetGroupLife();
    if (boss.maxLife > 0.0 && total != 0) {
      // The bar spans the whole group: with 200 life in the steps after this one, 300 left in this
      // one and a total of 1000, the ratio is 0.5 and the bar 135 pixels long at full fade.
      ratio = static_cast<double>(RealToInt(steps.GetLifeAfterCurrent() + boss.life)) / total;
    }
  }
  // The fade scales the length, not the colour, so the bar grows out from its left end as the fade
  // rises.
  ratio *= boss.lifeBarFade;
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
  // The small bars share the space left of the main bar, which starts at 72. For 3 groups w is 19,
  // giving bars from 6 to 23, 25 to 42 and 44 to 61, with gaps of 2 pixels.
  const int32_t w = 58 / later;
  for (int32_t i = 0; i < later; ++i) {
    t->DrawRect(1, 1, 127, 11, f.left + 6 + w * i, top + 8, f.left + 4 + w * (i + 1), top + 12,
                kBarColour, kNoSpecular);
  }
}

}  // namespace

std::vector<BossDecoration> MakeBossDecorations() {
  auto random = [](double low, double high) { return GameRandom().GetReal(low, high); };
  std::vector<BossDecoration> decorations(kBossDecorationCount);
  for (BossDecoration& d : decorations) {
    d.alpha = 0;
    d.alphaStep = RealToInt(random(1.0, 5.0));
    d.angle3 = static_cast<float>(random(0.0, 360.0));
    d.angle3Speed = static_cast<float>(random(2.0, 5.0));
    d.angle1 = static_cast<float>(random(0.0, 360.0));
    d.angle2 = static_cast<float>(random(0.0, 360.0));
    d.radius = static_cast<float>(random(64.0, 128.0));
    // The direction is drawn last, and for every particle, so each takes the same seven calls
    // whichever way it turns.
    if (random(0.0, 256.0) < 128.0) d.angle3Speed = -d.angle3Speed;
  }
  return decorations;
}

void StepBossDecorations(std::vector<BossDecoration>& decorations) {
  for (BossDecoration& d : decorations) {
    d.alpha += d.alphaStep;
    if (d.alpha < 0) {
      d.alpha = 0;
      d.alphaStep = -d.alphaStep;
    }
    // At 254 with a step of 5 the alpha becomes 259, is set back to 255 and falls by 5 from the
    // next frame. Landing exactly on 255 does not turn it; the following step does.
    if (d.alpha > 255) {
      d.alpha = 255;
      d.alphaStep = -d.alphaStep;
    }
    d.angle3 += d.angle3Speed;
  }
}

void DrawBossDecorations(float x, float y, const std::vector<BossDecoration>& decorations) {
  CTextureData* t = Texture(kSystemTexture);
  if (t == nullptr) return;
  Blend(kAdd);
  for (const BossDecoration& d : decorations) {
    const dxm::Matrix turn = dxm::RotationYawPitchRoll(
        static_cast<float>(d.angle1 * kDegreesToRadians), static_cast<float>(d.angle2 * kDegreesToRadians),
        static_cast<float>(d.angle3 * kDegreesToRadians));
    // angle1 and angle2 stay as made, so the stepping angle3 carries the point round a tilted
    // circle. Only x and y are used, which flattens it on screen.
    const dxm::Vec4 offset = dxm::TransformPoint({d.radius, 0.0f, 0.0f}, turn);
    // The size swings between 1.5 at 0 degrees and 0.5 at 180.
    const float scale = static_cast<float>(1.0 + 0.5 * std::cos(d.angle3 * kDegreesToRadians));
    const uint32_t colour = Argb(d.alpha, d.alpha, d.alpha, d.alpha);
    t->DrawSprite(1, 135, 22, 156, x + offset.x, y + offset.y, 0.5f, scale, scale, 0.0f, 0.0f, d.angle3,
                  colour, kNoSpecular);
  }
}

void DrawBossTimerAndLifeBar(const BossLifeView& boss) {
  const PlayFieldRect& f = kPlayField;
  CTextureData* system = Texture(kSystemTexture);
  Filter(kLinear);
  // Set again here because DrawBossDecorations leaves additive blending on.
  Blend(kAlpha);
  // A timer below 0 (a script's negative SetTimer) shows 0: the digits take no sign.
  int32_t seconds = std::clamp(boss.timer / 60, 0, kMaxSeconds);
  if (g_pSystem != nullptr) {
    g_pSystem->DrawNumber(static_cast<float>(f.left + f.width - 32), static_cast<float>(f.top + 4), seconds,
                          24, 0, 0, 0xFFFFFFFFu);
  }
  if (system != nullptr) DrawLifeBar(boss, system, f);
}

void DrawBossOverlay(const CSTGEnemyScriptKW& boss) {
  if (boss.m_life > 0.0 && boss.m_magicCircleFlag == 1) DrawBossDecorations(boss.m_x, boss.m_y, boss.m_decorations);
  DrawBossTimerAndLifeBar({boss.m_timer, boss.m_life, boss.m_maxLife, boss.m_lifeBarFade});
}
