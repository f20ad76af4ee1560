#include "stg/player/shot_graphics.h"

#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "directx/sprite_list.h"
#include "stg/player/shot_data.h"
#include "stg/player/stg_task_shot.h"

namespace {

// The built-in graphics of "img\Shot.png", one row per shape (01, 02, 03, 04, 05, 11, 12, 21,
// 22, 23, 31, 32), one column per colour (RED, GREEN, BLUE, YELLOW, PURPLE, AQUA, WHITE,
// ORANGE). Kept as drawn: WHITE01 starts at 122, shape 03's colours lie out of order, and
// shapes 22, 23 and 32 run from right to left.
constexpr SourceRect kBuiltIn[kShotBuiltInCount] = {
    // 01
    {1, 1, 20, 20}, {21, 1, 40, 20}, {41, 1, 60, 20}, {61, 1, 80, 20},
    {81, 1, 100, 20}, {101, 1, 120, 20}, {122, 1, 141, 20}, {142, 1, 161, 20},
    // 02
    {1, 64, 27, 90}, {29, 64, 55, 90}, {57, 64, 83, 90}, {85, 64, 111, 90},
    {113, 64, 139, 90}, {141, 64, 167, 90}, {169, 64, 195, 90}, {197, 64, 223, 90},
    // 03
    {448, 1, 511, 64}, {385, 1, 448, 64}, {322, 1, 385, 64}, {448, 64, 511, 127},
    {385, 64, 448, 127}, {322, 64, 385, 127}, {259, 1, 322, 64}, {259, 64, 322, 127},
    // 04
    {1, 94, 21, 114}, {22, 94, 42, 114}, {44, 94, 64, 114}, {66, 94, 86, 114},
    {88, 94, 108, 114}, {110, 94, 130, 114}, {132, 94, 152, 114}, {154, 94, 174, 114},
    // 05
    {2, 161, 11, 170}, {13, 161, 22, 170}, {24, 161, 33, 170}, {35, 161, 44, 170},
    {46, 161, 55, 170}, {57, 161, 66, 170}, {68, 161, 77, 170}, {79, 161, 88, 170},
    // 11
    {2, 22, 11, 40}, {15, 22, 23, 40}, {30, 22, 39, 40}, {44, 22, 53, 40},
    {58, 22, 67, 40}, {73, 22, 82, 40}, {87, 22, 96, 40}, {100, 22, 110, 40},
    // 12
    {1, 117, 14, 135}, {16, 117, 29, 135}, {32, 117, 45, 135}, {48, 117, 61, 135},
    {64, 117, 77, 135}, {80, 117, 93, 135}, {96, 117, 109, 135}, {112, 117, 125, 135},
    // 21
    {1, 41, 20, 62}, {21, 41, 40, 62}, {41, 41, 60, 62}, {61, 41, 80, 62},
    {81, 41, 100, 62}, {101, 41, 120, 62}, {121, 41, 140, 62}, {141, 41, 160, 62},
    // 22
    {477, 133, 510, 162}, {443, 133, 476, 162}, {409, 133, 442, 162}, {375, 133, 408, 162},
    {341, 133, 374, 162}, {307, 133, 340, 162}, {273, 133, 306, 162}, {239, 133, 272, 162},
    // 23
    {500, 200, 510, 218}, {488, 200, 498, 218}, {476, 200, 486, 218}, {464, 200, 474, 218},
    {452, 200, 462, 218}, {440, 200, 450, 218}, {428, 200, 438, 218}, {416, 200, 426, 218},
    // 31
    {2, 140, 12, 158}, {16, 140, 26, 158}, {30, 140, 40, 158}, {44, 140, 54, 158},
    {58, 140, 68, 158}, {72, 140, 82, 158}, {86, 140, 96, 158}, {100, 140, 110, 158},
    // 32
    {494, 164, 509, 197}, {477, 164, 492, 197}, {460, 164, 475, 197}, {443, 164, 458, 197},
    {426, 164, 441, 197}, {409, 164, 424, 197}, {392, 164, 407, 197}, {375, 164, 390, 197},
};

// Delay colour bases by column; kept: AQUA's alpha is 32, not 128.
constexpr ShotDelayBase kDelayBase[8] = {
    {128, 128, 32, 32},   // RED
    {128, 32, 128, 32},   // GREEN
    {128, 32, 32, 128},   // BLUE
    {128, 128, 128, 32},  // YELLOW
    {128, 128, 32, 128},  // PURPLE
    {32, 128, 128, 128},  // AQUA
    {128, 128, 128, 128}, // WHITE
    {128, 128, 64, 32},   // ORANGE
};

constexpr SourceRect kEmptyRect = {0, 0, 0, 0};

// The delay colour of a shot-data entry: alpha 128, each base times its factor.
uint32_t EntryDelayColor(const ShotDataEntry& e, float r, float g, float b) {
  return ShotArgb(128, ShotByte(static_cast<float>(e.delayRed) * r),
                  ShotByte(static_cast<float>(e.delayGreen) * g),
                  ShotByte(static_cast<float>(e.delayBlue) * b));
}

// One remembered sprite turn: the angle's bits with bit 32 set (a zero key is an empty slot),
// and the cos and sin SpriteTurn computed for them.
struct TurnSlot {
  uint64_t key = 0;
  float c = 1.0f, s = 0.0f;
};

// The turns of the latest angles, direct-mapped by a multiplicative hash of the bits: the
// bullets of a pattern share a few angles, and a turned bullet is drawn at a new one each
// frame. Per thread, like the shots' directions.
constexpr int kTurnSlotBits = 12;
thread_local constinit TurnSlot t_turnSlots[size_t{1} << kTurnSlotBits];

// turn->Set(angle), the cos and sin taken from a remembered turn of the same bits when there is
// one: they were computed by SpriteTurn itself, so they are its values exactly. The cos and sin
// are also returned, so that the draw takes them from registers and not back from the turn
// just written.
using TurnValues = SpriteTurn::Values;
TurnValues SetTurn(SpriteTurn* turn, float angle) {
  const uint32_t bits = std::bit_cast<uint32_t>(angle);
  if (bits == turn->angleBits) return {turn->c, turn->s};
  const uint64_t key = (uint64_t{1} << 32) | bits;
  TurnSlot& slot = t_turnSlots[(bits * 0x9E3779B1u) >> (32 - kTurnSlotBits)];
  if (slot.key == key) {
    const TurnValues t = {slot.c, slot.s};
    turn->c = t.c;
    turn->s = t.s;
    turn->angleBits = bits;
    return t;
  }
  const TurnValues t = turn->Turn(angle);
  slot.c = t.c;
  slot.s = t.s;
  slot.key = key;
  return t;
}

// A bullet's alpha and additive colours, as AlphaColor and AdditiveColor give them: on SSE2 the
// four components at once, lane by lane the same products in the same order. Each component is
// truncated to 32 bits there: that has the low byte of ShotByte's 64-bit truncation, since a
// single beyond 32 bits is a multiple of 256, and a NaN or a single beyond 64 bits gives 0 both
// ways.
#if defined(__SSE2__)
uint32_t PackComponents(__m128 bgra) {
  __m128i t = _mm_and_si128(_mm_cvttps_epi32(bgra), _mm_set1_epi32(0xFF));
  t = _mm_packs_epi32(t, t);
  t = _mm_packus_epi16(t, t);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(t));
}
uint32_t BulletAlphaColor(const CSTGShotType01& s) {
  const float alpha = static_cast<float>(s.m_drawAlpha) * s.m_alpha;
  return PackComponents(_mm_mul_ps(_mm_setr_ps(s.m_factorB, s.m_factorG, s.m_factorR, alpha),
                                   _mm_setr_ps(255.0f, 255.0f, 255.0f, kShotInv255)));
}
uint32_t BulletAdditiveColor(const CSTGShotType01& s) {
  __m128 v = _mm_mul_ps(_mm_set1_ps(static_cast<float>(s.m_drawAlpha)),
                        _mm_setr_ps(s.m_factorB, s.m_factorG, s.m_factorR, 0.0f));
  v = _mm_mul_ps(v, _mm_set1_ps(s.m_alpha));
  v = _mm_mul_ps(v, _mm_set1_ps(kShotInv255));
  return PackComponents(v) | 0xFF000000u;
}
#else
uint32_t BulletAlphaColor(const CSTGShotType01& s) { return s.AlphaColor(s.m_drawAlpha); }
uint32_t BulletAdditiveColor(const CSTGShotType01& s) { return s.AdditiveColor(s.m_drawAlpha); }
#endif

// The rest of a bullet's draw when its turn changed.
[[gnu::noinline]] void DrawTurnedBullet(CSTGShotType01* shot, ShotBatch batch, uint32_t colour,
                                        float rotation) {
  // A spinning bullet's angle is its own each frame: no other bullet's remembered turn has it.
  const TurnValues t = shot->m_spinSpeed != 0.0 ? shot->m_turn.Turn(rotation)
                                                : SetTurn(&shot->m_turn, rotation);
  g_pSTGTaskShot->Batch(batch).AddTurnedSprite(shot->m_graphicRect, shot->m_x, shot->m_y, 0.5f,
                                               1.0f, 1.0f, t.c, t.s, colour, 0xFFFFFF);
}

}  // namespace

const SourceRect& BuiltInShotRect(int32_t k) { return kBuiltIn[k]; }

CSTGShotType01::CSTGShotType01() {
  if (g_pSTGTaskShot != nullptr) {
    m_factorR = g_pSTGTaskShot->m_colorR;
    m_factorG = g_pSTGTaskShot->m_colorG;
    m_factorB = g_pSTGTaskShot->m_colorB;
  }
  m_toItem = 1;
}

void CSTGShotType01::SetGraphicFromType(int32_t graphic_id) {
  m_shotData = nullptr;
  m_playerData = false;
  if (graphic_id >= kShotNoGraphic && graphic_id <= kShotBuiltInLast) {
    m_graphicRect = graphic_id == kShotNoGraphic ? kEmptyRect
                                                 : kBuiltIn[graphic_id - kShotBuiltInFirst];
  } else if (g_pSTGTaskShot != nullptr) {
    const ShotDataEntry& e =
        g_pSTGTaskShot->GetUserShotData()[static_cast<size_t>(ClampShotDataId(graphic_id))];
    m_shotData = &e;
    m_graphicRect = e.rect;
    m_delayColor = EntryDelayColor(e, m_factorR, m_factorG, m_factorB);
    if (e.angularVelocityMin != 0.0 && e.angularVelocityMax != 0.0) {
      // Kept: one draw of the game generator per graphic set; replays repeat these draws.
      m_spinSpeed = GameRandom().GetReal(e.angularVelocityMin, e.angularVelocityMax);
    }
  } else {
    m_graphicRect = kEmptyRect;
  }
  if (graphic_id >= kShotBuiltInFirst && graphic_id <= kShotBuiltInLast) {
    const ShotDelayBase& d = kDelayBase[(graphic_id - kShotBuiltInFirst) % 8];
    m_delayColor = ShotArgb(static_cast<uint32_t>(d.alpha),
                            ShotByte(static_cast<float>(d.red) * m_factorR),
                            ShotByte(static_cast<float>(d.green) * m_factorG),
                            ShotByte(static_cast<float>(d.blue) * m_factorB));
  }
  m_graphicId = graphic_id;
  m_additive = graphic_id >= kShotAdditiveFirst && graphic_id <= kShotAdditiveLast ? 1 : 0;
}

void CSTGShotType01::SetGraphicFromPlayerShotData(int32_t id) {
  if (g_pSTGTaskShot == nullptr) return;
  const ShotDataEntry& e =
      g_pSTGTaskShot->GetPlayerShotData()[static_cast<size_t>(ClampShotDataId(id))];
  m_shotData = &e;
  m_playerData = true;
  m_graphicRect = e.rect;
  m_delayColor = EntryDelayColor(e, m_factorR, m_factorG, m_factorB);
  if (e.angularVelocityMin != 0.0 && e.angularVelocityMax != 0.0) {
    m_spinSpeed = GameRandom().GetReal(e.angularVelocityMin, e.angularVelocityMax);
  }
}

void CSTGShotType01::StepDataAnimation() {
  const ShotDataEntry* e = m_shotData;
  m_spinAngle += m_spinSpeed;
  if (e->animated == 0 || e->animation.empty()) return;
  // The index may point past a list a later load made shorter.
  if (m_animationIndex < 0 || static_cast<size_t>(m_animationIndex) >= e->animation.size()) {
    m_animationIndex = 0;
  }
  const ShotAnimationFrame& f = e->animation[static_cast<size_t>(m_animationIndex)];
  m_graphicRect = {f.left, f.top, f.right, f.bottom};
  m_animationCounter = ShotWrapAdd(m_animationCounter, 1);
  // "Reached" rather than "equal": a frame of 0 or fewer steps shows for one step.
  if (m_animationCounter >= f.frames) {
    m_animationCounter = 0;
    m_animationIndex += 1;
    if (static_cast<size_t>(m_animationIndex) >= e->animation.size()) m_animationIndex = 0;
  }
}

void CSTGShotType01::DrawDelayCloud(float x, float y, int32_t delay) {
  float s = static_cast<float>(delay) * 0.06666667f + 0.5f;
  if (s > 3.5f) s = 3.5f;
  const TurnValues t = SetTurn(&m_turn, m_angle);
  g_pSTGTaskShot->Batch(kBatchBuiltInAdd)
      .AddTurnedSprite(kShotDelayCloudRect, x, y, 0.5f, s, s, t.c, t.s, m_delayColor, 0xFFFFFF);
}

void CSTGShotType01::DrawBullet() {
  if (g_pSTGTaskShot == nullptr) return;
  const SourceRect& r = m_graphicRect;
  ShotBatch batch;
  uint32_t colour;
  float rotation;
  if (m_ownerKind == kOwnerEnemy) {
    if (m_delay > 0) {
      DrawDelayCloud(m_x, m_y, m_delay);
      return;
    }
    bool alpha;
    if (m_shotData == nullptr) {
      alpha = m_fading == 0 && m_additive == 0;
      batch = alpha ? kBatchBuiltInAlpha : kBatchBuiltInAdd;
      rotation = m_angle + 90.0f;
    } else {
      alpha = m_fading == 0 && m_shotData->render == ShotDataEntry::kRenderAlpha;
      batch = alpha ? kBatchUserAlpha : kBatchUserAdd;
      rotation = static_cast<float>(static_cast<double>(m_angle) + 90.0 + m_spinAngle);
    }
    colour = alpha ? BulletAlphaColor(*this) : BulletAdditiveColor(*this);
  } else {
    // Player and spell bullets have no delay cloud; without a player graphic there is nothing
    // to choose a blend by, and nothing is drawn.
    if (!HasPlayerGraphic()) return;
    bool alpha = m_fading == 0 && m_shotData->render == ShotDataEntry::kRenderAlpha;
    batch = alpha ? kBatchPlayerAlpha : kBatchPlayerAdd;
    rotation = static_cast<float>(static_cast<double>(m_angle) + 90.0 + m_spinAngle);
    colour = alpha ? BulletAlphaColor(*this) : BulletAdditiveColor(*this);
  }
  // A bullet mostly keeps its turn from frame to frame; a new one is taken out of line.
  if (std::bit_cast<uint32_t>(rotation) != m_turn.angleBits) [[unlikely]] {
    DrawTurnedBullet(this, batch, colour, rotation);
    return;
  }
  g_pSTGTaskShot->Batch(batch).AddTurnedSprite(r, m_x, m_y, 0.5f, 1.0f, 1.0f, m_turn.c,
                                               m_turn.s, colour, 0xFFFFFF);
}

void CSTGShotType01::DrawScriptBullet() {
  if (g_pSTGTaskShot == nullptr) return;
  if (m_delay >= 1) {
    DrawDelayCloud(m_x, m_y, m_delay);
    return;
  }
  const SourceRect& r = m_graphicRect;
  const float v = static_cast<float>(m_drawAlpha);
  const float a = m_alpha;
  ShotBatch batch;
  uint32_t colour;
  float rotation = m_angle + 90.0f;
  if (m_shotData != nullptr) {
    rotation = static_cast<float>(static_cast<double>(m_angle) + 90.0 + m_spinAngle);
    if (m_fading != 0 || m_shotData->render != ShotDataEntry::kRenderAlpha) {
      batch = kBatchUserAdd;
      colour = ShotArgb(0xFF, ShotByte(v * a * m_factorR / 255.0f),
                        ShotByte(v * a * m_factorG / 255.0f), ShotByte(v * a * m_factorB / 255.0f));
    } else {
      batch = kBatchUserAlpha;
      colour = ShotArgb(ShotByte(v * a / 255.0f), ShotByte(m_factorR * 255.0f),
                        ShotByte(m_factorG * 255.0f), ShotByte(m_factorB * 255.0f));
    }
  } else if (m_fading != 0 || m_additive != 0) {
    batch = kBatchBuiltInAdd;
    colour = ShotArgb(0xFF, ShotByte(v * m_factorR), ShotByte(v * m_factorG),
                      ShotByte(v * m_factorB));
  } else {
    batch = kBatchBuiltInAlpha;
    colour = 0xFFFFFFFFu;
  }
  // AddSprite with the first two angles 0 is this turned sprite; the turn is kept as a bullet's.
  const TurnValues t = SetTurn(&m_turn, rotation);
  g_pSTGTaskShot->Batch(batch).AddTurnedSprite(r, m_x, m_y, 0.5f, 1.0f, 1.0f, t.c, t.s, colour,
                                               0xFFFFFF);
}
