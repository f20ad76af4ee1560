#include "stg/player/shot_base.h"

#include <bit>
#include <cstdint>
#include <cstdlib>

#include "directx/sprite_list.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/shot_world.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/collision_resolver.h"

CSTGShotBase::CSTGShotBase() {
  m_taskId = kShotNoId;
  m_objectKind = OBJ_SHOT;
}

CSTGShotBase::~CSTGShotBase() {
  if (!m_retired) CSTGShotBase::Retire();
}

void CSTGShotBase::Retire() {
  if (m_retired) return;
  m_retired = true;
  if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->ForgetId(this);
  // Only the resolver that took this shot's latest record, and only while that record's
  // generation stands, can still hold records naming it.
  if (g_pSTGTaskHit != nullptr && g_pSTGTaskHit == m_recordResolver &&
      g_pSTGTaskHit->GetRecordGeneration() == m_recordGeneration) {
    g_pSTGTaskHit->ForgetShot(this);
  }
  m_recordResolver = nullptr;
}

void CSTGShotBase::DeleteSelf() {
  if (g_pSTGTaskShot != nullptr) {
    g_pSTGTaskShot->DeleteShot(this);
  } else {
    Retire();
  }
}

int32_t CSTGShotBase::GrazeBonus() {
  int32_t graze = g_pSTGSystem != nullptr ? g_pSTGSystem->m_grazeCount : 0;
  return ShotWrapAdd(graze / 40, 30) * 10;
}

void CSTGShotBase::VanishAtNextCheck() {
  m_fading = 1;
  m_fadeCounter = kShotFadeFrames;
  m_drawAlpha = 0;
}

void CSTGShotBase::Damage(int32_t n, bool fixed_bonus) {
  if (m_life <= 0) return;
  m_life = ShotWrapAdd(m_life, -n);
  if (m_life > 0) return;
  m_life = 0;
  int32_t value = fixed_bonus ? 100 : GrazeBonus();
  if (m_toItem == 1) AddShotBonusItem(RealToInt(m_x), RealToInt(m_y), value);
  VanishAtNextCheck();
}

void CSTGShotBase::ToItem() {
  m_life = 0;
  if (m_toItem == 1) AddShotBonusItem(RealToInt(m_x), RealToInt(m_y), GrazeBonus());
  VanishAtNextCheck();
}

bool CSTGShotBase::StepFade(int32_t step) {
  m_drawAlpha = ShotWrapAdd(m_drawAlpha, -step);
  m_fadeCounter = ShotWrapAdd(m_fadeCounter, 1);
  // At least, not exactly: Damage and ToItem start at 60, so this check counts 61.
  return m_fadeCounter >= kShotFadeFrames;
}

int32_t CSTGShotBase::CheckScriptShotDelete(bool end_waits_for_delay) {
  if (m_fading == 0 && m_life < 1) {
    m_fading = 1;
    m_fadeCounter = 0;
    m_drawAlpha = 255;
  }
  if (m_fading != 0) {
    m_drawAlpha -= kShotFadeStep;
    m_fadeCounter += 1;
    if (m_fadeCounter < kShotFadeFrames) return 0;
    DeleteSelf();
    return 1;
  }
  if (m_killTime != 0 || (end_waits_for_delay && m_delay > 1)) {
    if (m_delay > 0) return 0;
    // Every negative kill time means never.
    if (m_killTime > 0) m_killTime -= 1;
    return 0;
  }
  DeleteSelf();
  return 1;
}

void CSTGShotBase::Render() {
  if (g_pSTGTaskShot == nullptr) return;
  const SourceRect& r = m_graphicRect;
  uint32_t grey = static_cast<uint32_t>(m_drawAlpha) & 0xFFu;
  g_pSTGTaskShot->Batch(kBatchBuiltInAdd)
      .AddSprite(r.left, r.top, r.right, r.bottom, m_x, m_y, 0.5f, 1.5f, 1.5f, 0.0f, 0.0f,
                 m_angle + 90.0f, ShotArgb(0xFF, grey, grey, grey), 0xFFFFFF);
}

void CSTGShotBase::AddAttackCircle(float x, float y, float r, int32_t side, int32_t flag) {
  CSTGTaskHit* hit = g_pSTGTaskHit;
  if (hit == nullptr) return;
  m_recordResolver = hit;
  m_recordGeneration = hit->GetRecordGeneration();
  hit->AddAttackCircle(x, y, r, side, flag, this);
}

void CSTGShotBase::AddAttackCircleWithDamage(float x, float y, float r, double damage,
                                             int32_t flag) {
  CSTGTaskHit* hit = g_pSTGTaskHit;
  if (hit == nullptr) return;
  m_recordResolver = hit;
  m_recordGeneration = hit->GetRecordGeneration();
  hit->AddAttackCircleWithDamage(x, y, r, damage, flag, this);
}

void CSTGShotBase::AddAttackSegment(float x1, float y1, float x2, float y2, float width,
                                    int32_t side, double damage, int32_t flag) {
  CSTGTaskHit* hit = g_pSTGTaskHit;
  if (hit == nullptr) return;
  m_recordResolver = hit;
  m_recordGeneration = hit->GetRecordGeneration();
  hit->AddAttackSegment(x1, y1, x2, y2, width, side, damage, flag, this);
}

namespace {

bool SameBits(float a, float b) {
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// No texture is wider than this: a longer row comes only from a broken shot-data rectangle,
// which would otherwise stall every frame with billions of circles.
constexpr int64_t kMaxRowCircles = 16384;

// The sides of a rectangle, which fit in 32 bits with their sign.
struct RowSides {
  int64_t w, h;
  explicit RowSides(const SourceRect& rect)
      : w(std::llabs(static_cast<int64_t>(rect.right) - rect.left)),
        h(std::llabs(static_cast<int64_t>(rect.bottom) - rect.top)) {}
  bool HasArea() const { return w != 0 && h != 0; }
  // The short side g.
  int32_t Short() const {
    int64_t side = w > h ? h : w;
    return static_cast<int32_t>(side > INT32_MAX ? INT32_MAX : side);
  }
  // The row's count n: long side / short side (1 without a division for the square ones).
  int32_t Count() const {
    if (w == h) return 1;
    int64_t count = w > h ? w / h : h / w;
    return static_cast<int32_t>(count > kMaxRowCircles ? kMaxRowCircles : count);
  }
};

// The row's count n and short side g of a rectangle; false when it has no area.
bool RowOf(const SourceRect& rect, int32_t* n, int32_t* g) {
  RowSides sides(rect);
  if (!sides.HasArea()) return false;
  *n = sides.Count();
  *g = sides.Short();
  return true;
}

// The centres of a bullet's row of n circles of radius r along direction d, centred on x, y.
// Kept: the offsets grow with the square of the index.
template <typename Circle>
inline void ForEachRowCircle(float x, float y, const ShotDirection& d, int32_t n, int32_t r,
                             Circle&& circle) {
  double rr = static_cast<double>(r);
  double sx = static_cast<double>(x) - (n / 2) * rr * d.c;
  double sy = static_cast<double>(y) - (n / 2) * rr * d.s;
  for (int32_t i = 0; i < n; ++i) {
    double k = static_cast<double>(i) * i * rr;
    circle(static_cast<float>(sx + k * d.c), static_cast<float>(sy + k * d.s));
  }
}

}  // namespace

void CSTGShotBase::RegisterHitCircles(float x, float y, const SourceRect& rect, float angle,
                                      int32_t owner_kind, int32_t) {
  if (m_fading != 0) return;
  RowSides sides(rect);
  if (!sides.HasArea()) return;
  int32_t g = sides.Short();
  int32_t r = g;
  if (owner_kind == kOwnerPlayer) {
    r = g / 2;
  } else if (owner_kind == kOwnerEnemy) {
    r = g / 3 - 3;
    if (r < 3) r = 3;
  }
  CSTGTaskHit* hit = g_pSTGTaskHit;
  if (hit == nullptr) return;
  if (owner_kind == kOwnerEnemy && !hit->IsNearPlayer(RealToInt(x), RealToInt(y), r)) return;
  // The count only once the row is wanted: most enemy bullets are far from the player.
  int32_t n = sides.Count();
  ShotDirection d = SameBits(angle, m_angle) ? Direction() : ShotDirectionOf(angle);
  ForEachRowCircle(x, y, d, n, r, [&](float cx, float cy) {
    AddAttackCircle(cx, cy, static_cast<float>(r), owner_kind, 0);
  });
}

void CSTGShotBase::RegisterDamageCircles(float x, float y, const SourceRect& rect, float angle,
                                         double damage, int32_t) {
  if (m_fading != 0) return;
  int32_t n = 0, g = 0;
  if (!RowOf(rect, &n, &g)) return;
  int32_t r = m_ownerKind == kOwnerPlayer ? g / 2 : g;
  ShotDirection d = SameBits(angle, m_angle) ? Direction() : ShotDirectionOf(angle);
  ForEachRowCircle(x, y, d, n, r, [&](float cx, float cy) {
    AddAttackCircleWithDamage(cx, cy, static_cast<float>(r), damage, 0);
  });
}
