#include "stg/world/collision_resolver.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/game_random.h"
#include "base/task_lookup.h"
#include "base/mersenne_twister.h"
#include "directx/system_sound.h"
#include "stg/host/play_field.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/shot_base.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/enemy_base.h"
#include "stg/world/enemy_effects.h"
#include "stg/world/hit_player.h"
#include "stg/world/stg_effect_base.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace {

// The system sound of a graze ("seGraze.wav").
constexpr int kGrazeSound = 10;
// A beam tests circles only this far inside both of its ends (never less than this).
constexpr float kSegmentEndMargin = 18.0f;
// Erasing bomb areas reach enemy bullets this much beyond their circle or beam.
constexpr float kBombCircleEraseMargin = 8.0f;
constexpr float kBombBeamEraseMargin = 32.0f;
// IsNearPlayer's margin beyond the body, the bullet and the graze radius.
constexpr double kNearPlayerMargin = 36.0;
// GetAngleToEnemy's enemies stand in the play area widened by this.
constexpr float kEnemyAngleMargin = 50.0f;
// The resolver's radians to degrees (not the movement code's 180 / 3.14).
constexpr double kRadiansToDegrees = 57.295776;
// The share of the graze count a player-shot hit adds to the score, and its rate step.
constexpr int32_t kHitScoreGrazeDivisor = 10;
constexpr float kHitRateStep = 0.0005f;
constexpr int32_t kBombTouchScore = 10;
constexpr int32_t kBombEraseDamage = 10;

// The distances of a point to a segment record: the segment's length, the distances to both
// ends, and the distance to the line through them.
struct SegmentDistances {
  float length, d1, d2, w;
};

SegmentDistances Distances(const HitRecord& s, float px, float py) {
  const float dx = s.x2 - s.x1;
  const float dy = s.y2 - s.y1;
  SegmentDistances d;
  d.length = std::sqrt(dx * dx + dy * dy);
  const float ax = px - s.x1;
  const float ay = py - s.y1;
  d.d1 = std::sqrt(ax * ax + ay * ay);
  const float bx = px - s.x2;
  const float by = py - s.y2;
  d.d2 = std::sqrt(bx * bx + by * by);
  // A segment of no length has no direction: the line distance is the distance to its point.
  float ux = 0.0f;
  float uy = 0.0f;
  if (d.length > 0.0f) {
    ux = dx / d.length;
    uy = dy / d.length;
  }
  const float along = ax * ux + ay * uy;
  const float wx = ax - along * ux;
  const float wy = ay - along * uy;
  d.w = std::sqrt(wx * wx + wy * wy);
  return d;
}

// The shapes of the records: a circle, and a segment of half width `half_width`.
HitRecord Circle(float x, float y, float r, int32_t side) {
  HitRecord h;
  h.shape = HitRecord::kCircle;
  h.x = x;
  h.y = y;
  h.r = r;
  h.side = side;
  return h;
}

HitRecord Segment(float x1, float y1, float x2, float y2, float half_width, int32_t side) {
  HitRecord h;
  h.shape = HitRecord::kSegment;
  h.x1 = x1;
  h.y1 = y1;
  h.x2 = x2;
  h.y2 = y2;
  h.halfWidth = half_width;
  h.side = side;
  return h;
}

HitRecord WithDamage(HitRecord h, double damage) {
  h.damage = damage;
  return h;
}

// An attack's hit-list flag and shot.
HitRecord Attack(HitRecord h, int32_t flag, CSTGShotBase* shot) {
  h.hitListFlag = flag;
  h.shot = shot;
  return h;
}

// A bomb area's damage, erasing flag and owner; bomb areas keep a hit list.
HitRecord Bomb(HitRecord h, double damage, int32_t erasing, int32_t owner_id) {
  h = WithDamage(h, damage);
  h.erasing = erasing;
  h.owner = owner_id;
  h.hitListFlag = 1;
  return h;
}

float SquaredDistance(float x1, float y1, float x2, float y2) {
  const float dx = x1 - x2;
  const float dy = y1 - y2;
  return dx * dx + dy * dy;
}

}  // namespace

// --- registration ---

void CSTGTaskHit::AddBodyCircle(float x, float y, float r, int32_t side, int32_t owner_id) {
  HitRecord h = Circle(x, y, r, side);
  h.owner = owner_id;
  m_records.bodies.push_back(h);
  if (side == kSidePlayer) {
    m_records.playerBodies.push_back(static_cast<int32_t>(m_records.bodies.size() - 1));
  }
}

void CSTGTaskHit::AddAttack(const HitRecord& record) {
  const int32_t index = static_cast<int32_t>(m_records.attacks.size());
  m_records.attacks.push_back(record);
  HitRecord& h = m_records.attacks.back();
  if (h.shot != nullptr) h.nextOfShot = m_records.shotIndex.Push(h.shot, index);
  if (h.side == kSidePlayer || h.side == kSideSpell) m_records.againstEnemies.push_back(index);
  if (h.side == kSideEnemy) m_records.againstPlayer.push_back(index);
}

void CSTGTaskHit::AddAttackCircle(float x, float y, float r, int32_t side, int32_t flag,
                                  CSTGShotBase* shot) {
  AddAttack(Attack(Circle(x, y, r, side), flag, shot));
}

void CSTGTaskHit::AddAttackCircleWithDamage(float x, float y, float r, double damage,
                                            int32_t flag, CSTGShotBase* shot) {
  AddAttack(Attack(WithDamage(Circle(x, y, r, kSidePlayer), damage), flag, shot));
}

void CSTGTaskHit::AddAttackSegment(float x1, float y1, float x2, float y2, float width,
                                   int32_t side, double damage, int32_t flag, CSTGShotBase* shot) {
  // Kept: the lasers pass half their width already, so they touch within a quarter of it.
  AddAttack(Attack(WithDamage(Segment(x1, y1, x2, y2, width * 0.5f, side), damage), flag, shot));
}

void CSTGTaskHit::AddBombCircle(float x, float y, float r, int32_t side, double damage,
                                int32_t erasing, int32_t owner_id) {
  m_records.bombs.push_back(Bomb(Circle(x, y, r, side), damage, erasing, owner_id));
}

void CSTGTaskHit::AddBombSegment(float x1, float y1, float x2, float y2, float half_width,
                                 int32_t side, double damage, int32_t erasing, int32_t owner_id) {
  m_records.bombs.push_back(
      Bomb(Segment(x1, y1, x2, y2, half_width, side), damage, erasing, owner_id));
}

// --- queries ---

void CSTGTaskHit::ForgetShot(const CSTGShotBase* shot) {
  for (int32_t i = m_records.shotIndex.Find(shot); i >= 0; i = m_records.attacks[i].nextOfShot) {
    m_records.attacks[i].active = 0;
  }
}

double CSTGTaskHit::NearGrazeRadius() {
  // Every enemy bullet of a shot walk asks, and within one walk the answer stands: no shot's
  // script reaches the player's graze radius, and a player that comes or goes changes the task
  // lists. Outside a walk every question reads the player again.
  const uint64_t walk = g_pSTGTaskShot != nullptr ? g_pSTGTaskShot->CurrentWalkSerial() : 0;
  if (walk != 0 && walk == m_nearWalk && g_taskListVersion == m_nearTaskVersion &&
      g_pTaskManager == m_nearTasks) {
    return m_nearGraze;
  }
  HitPlayer player;
  m_nearGraze = FindHitPlayer(&player) ? player.grazeRadius : 0.0;
  m_nearWalk = walk;
  m_nearTaskVersion = g_taskListVersion;
  m_nearTasks = g_pTaskManager;
  return m_nearGraze;
}

bool CSTGTaskHit::IsNearPlayer(int32_t x, int32_t y, int32_t r) {
  if (m_records.playerBodies.empty()) return false;
  const double g = NearGrazeRadius();
  for (int32_t index : m_records.playerBodies) {
    const HitRecord& b = m_records.bodies[index];
    const double reach = static_cast<double>(r) + b.r + g + kNearPlayerMargin;
    if (!(reach >= 0.0)) continue;
    const double dx = static_cast<double>(x) - b.x;
    const double dy = static_cast<double>(y) - b.y;
    if (dx * dx + dy * dy <= reach * reach) return true;
  }
  return false;
}

double CSTGTaskHit::GetAngleToEnemy(float x, float y) {
  if (g_pSTGTaskEnemy == nullptr || g_pSTGSystem == nullptr) return kNoEnemyAngle;
  const float left = static_cast<float>(kPlayField.left) - kEnemyAngleMargin;
  const float top = static_cast<float>(kPlayField.top) - kEnemyAngleMargin;
  const float right = static_cast<float>(kPlayField.Right()) + kEnemyAngleMargin;
  const float bottom = static_cast<float>(kPlayField.Bottom()) + kEnemyAngleMargin;
  for (const HitRecord& b : m_records.bodies) {
    if (b.side != kSideEnemy) continue;
    const CSTGEnemyBase* enemy = g_pSTGTaskEnemy->GetEnemy(b.owner);
    if (enemy == nullptr) continue;
    if (enemy->m_x < left || enemy->m_x > right || enemy->m_y < top || enemy->m_y > bottom) {
      continue;
    }
    // Kept: not normalised, so it may be negative.
    return std::atan2(static_cast<double>(b.y - y), static_cast<double>(b.x - x)) *
           kRadiansToDegrees;
  }
  return kNoEnemyAngle;
}

// --- the pass ---

void CSTGTaskHit::Work() {
  if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->ClearTouchedFlags();
  HitPlayer player;
  const double g = FindHitPlayer(&player) ? player.grazeRadius : 0.0;
  BodiesAgainstAttacks(g);
  BombsAgainstEnemyShots();
  BombsAgainstEnemyBodies();
}

void CSTGTaskHit::BodiesAgainstAttacks(double graze_radius) {
  const float g = static_cast<float>(graze_radius);
  const float g2 = g * g;
  MersenneTwister& random = GameRandom();
  HitPlayer player;
  // Bodies are looked at in registration order, each against the attacks of the other side in
  // registration order; pairs of one side never touch, and bodies are circles.
  for (size_t bi = 0; bi < m_records.bodies.size(); ++bi) {
    const HitRecord& b = m_records.bodies[bi];
    if (b.shape != HitRecord::kCircle) continue;
    const std::vector<int32_t>* attacks = nullptr;
    if (b.side == kSideEnemy) attacks = &m_records.againstEnemies;
    if (b.side == kSidePlayer) attacks = &m_records.againstPlayer;
    if (attacks == nullptr) continue;
    for (int32_t ai : *attacks) {
      HitRecord& a = m_records.attacks[ai];
      if (a.active == 0) continue;
      bool hit = false;
      bool graze = false;
      if (a.shape == HitRecord::kCircle) {
        const float d = SquaredDistance(a.x, a.y, b.x, b.y);
        const float reach = (a.r + b.r) * (a.r + b.r);
        hit = d < reach;
        graze = !hit && b.side == kSidePlayer && d < reach + g2;
      } else if (a.shape == HitRecord::kSegment) {
        const SegmentDistances s = Distances(a, b.x, b.y);
        float c = s.length - kSegmentEndMargin;
        if (c < kSegmentEndMargin) c = kSegmentEndMargin;
        if (!(s.d1 <= c && s.d2 <= c)) continue;
        hit = s.w < b.r + a.halfWidth;
        graze = !hit && a.side == kSideEnemy && s.w < b.r + a.halfWidth + g;
      }
      if (!hit && !graze) continue;

      if (a.side == kSidePlayer && b.side == kSideEnemy) {
        if (!hit) continue;
        // A plain player bullet hits one enemy: its other records go, found or not.
        if (a.shot != nullptr && a.hitListFlag == 0) ForgetShot(a.shot);
        const int slot = g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->FindSlotIndex(b.owner) : -1;
        if (slot < 0) continue;
        if (!(a.hitListFlag == 1 && m_records.HasEnemyHit(a, b.owner))) {
          g_pSTGTaskEnemy->GetSlot(slot)->AddShotDamage(a.damage);
          if (a.hitListFlag == 1) m_records.AddEnemyHit(a, b.owner);
        }
        if (a.shot != nullptr) a.shot->TakeHit(1);
        a.hit = 1;
        a.hitAngle = static_cast<float>(random.GetReal(0.0, 360.0));
        if (g_pSTGSystem != nullptr) {
          // Kept: straight into the score, no rate and no cap.
          g_pSTGSystem->AddScoreUncapped(g_pSTGSystem->m_grazeCount / kHitScoreGrazeDivisor);
          g_pSTGSystem->AddRate(kHitRateStep);
        }
        if (a.shape == HitRecord::kCircle) AddHitEffect(a.x, a.y);
      } else if (a.side == kSideEnemy && b.side == kSidePlayer) {
        if (a.shot == nullptr) {
          if (hit && FindHitPlayer(&player) && player.invincibility < 1) player.object->Hit();
        } else if (hit) {
          // The bullet is spent even when invincibility keeps the player from the hit.
          ForgetShot(a.shot);
          a.shot->TakeHit(1);
          if (FindHitPlayer(&player) && player.invincibility < 1) player.object->Hit();
        } else if (a.shot->m_grazeFlag == 1) {
          a.shot->TakeHit(0);  // clears the graze flag: each bullet grazes once
          if (g_pSystemSound != nullptr) g_pSystemSound->PlaySystemSE(kGrazeSound);
          if (g_pSTGSystem != nullptr) g_pSTGSystem->AddGrazeCount(1);
          AddGrazeEffect(b.x, b.y);
        }
      } else if (a.side == kSideSpell && b.side == kSideEnemy) {
        const int slot = g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->FindSlotIndex(b.owner) : -1;
        // Kept: straight off the life, no rate, no invincibility, no hit count, no floor.
        if (slot >= 0) g_pSTGTaskEnemy->GetSlot(slot)->m_life -= 1.0;
      }
    }
  }
}

void CSTGTaskHit::BombsAgainstEnemyShots() {
  if (g_pSTGTaskShot == nullptr) return;
  bool erasing = false;
  for (const HitRecord& k : m_records.bombs) erasing = erasing || k.erasing != 0;
  if (!erasing) return;
  // Damage changes no position and adds no shot, so the bullets are gathered once; one whose
  // life is gone takes no more damage, so it is left out (and dropped once an area spends it).
  std::vector<float>& xs = m_records.shotX;
  std::vector<float>& ys = m_records.shotY;
  std::vector<CSTGShotBase*>& ptrs = m_records.shotPointers;
  std::vector<uint8_t>& touched = m_records.shotTouched;
  xs.clear();
  ys.clear();
  ptrs.clear();
  for (size_t i = 0; i < g_pSTGTaskShot->GetShotListSize(); ++i) {
    CSTGShotBase* s = g_pSTGTaskShot->GetShotAt(i);
    if (s == nullptr || s->m_ownerKind != kOwnerEnemy || s->m_life <= 0) continue;
    xs.push_back(s->m_x);
    ys.push_back(s->m_y);
    ptrs.push_back(s);
  }
  const size_t n = ptrs.size();
  // Padded to whole words for the scan below.
  touched.assign((n + 7) & ~size_t{7}, 0);
  for (const HitRecord& k : m_records.bombs) {
    if (k.erasing == 0) continue;
    const float* __restrict x = xs.data();
    const float* __restrict y = ys.data();
    uint8_t* __restrict t = touched.data();
    if (k.shape == HitRecord::kCircle) {
      const float reach = k.r + kBombCircleEraseMargin;
      const float reach2 = reach * reach;
      const float kx = k.x;
      const float ky = k.y;
      for (size_t j = 0; j < n; ++j) {
        const float dx = x[j] - kx;
        const float dy = y[j] - ky;
        t[j] = dx * dx + dy * dy < reach2 ? 1 : 0;
      }
    } else if (k.shape == HitRecord::kSegment) {
      for (size_t j = 0; j < n; ++j) {
        const SegmentDistances d = Distances(k, x[j], y[j]);
        t[j] = d.d1 <= d.length && d.d2 <= d.length && d.w < k.halfWidth + kBombBeamEraseMargin;
      }
    } else {
      continue;
    }
    // In the shot list's order, area after area; eight flags are looked at together.
    for (size_t w = 0; w < n; w += 8) {
      uint64_t word;
      std::memcpy(&word, t + w, sizeof word);
      if (word == 0) continue;
      for (size_t j = w; j < w + 8 && j < n; ++j) {
        if (t[j] == 0 || ptrs[j] == nullptr) continue;
        ptrs[j]->Damage(kBombEraseDamage, true);
        if (ptrs[j]->m_life <= 0) {
          // Spent: no later area can damage it; it is kept out of their tests.
          ptrs[j] = nullptr;
          xs[j] = std::numeric_limits<float>::infinity();
          ys[j] = std::numeric_limits<float>::infinity();
        }
      }
    }
  }
}

void CSTGTaskHit::BombsAgainstEnemyBodies() {
  MersenneTwister& random = GameRandom();
  for (HitRecord& k : m_records.bombs) {
    for (const HitRecord& b : m_records.bodies) {
      if (b.side != kSideEnemy || b.shape != HitRecord::kCircle) continue;
      bool touch = false;
      if (k.shape == HitRecord::kCircle) {
        touch = SquaredDistance(k.x, k.y, b.x, b.y) < (k.r + b.r) * (k.r + b.r);
      } else if (k.shape == HitRecord::kSegment) {
        const SegmentDistances d = Distances(k, b.x, b.y);
        touch = d.d1 <= d.length && d.d2 <= d.length && d.w < k.halfWidth + b.r;
      }
      if (!touch) continue;
      const int slot = g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->FindSlotIndex(b.owner) : -1;
      if (slot < 0) continue;
      if (k.hitListFlag == 1 && !m_records.HasEnemyHit(k, b.owner)) {
        g_pSTGTaskEnemy->GetSlot(slot)->AddBombDamage(k.damage);
        m_records.AddEnemyHit(k, b.owner);
      }
      // Every touch, also of an enemy already damaged this frame.
      k.hitPointX = static_cast<float>(b.x + random.GetReal(-b.r, b.r));
      k.hitPointY = static_cast<float>(b.y + random.GetReal(-b.r, b.r));
      if (g_pSTGSystem != nullptr) g_pSTGSystem->AddScoreByRate(kBombTouchScore);
      // The owner is looked for among the effects first: the reserved effect ids lie inside
      // the range of the bullet ids.
      CSTGEffectBase* effect =
          g_pSTGTaskEffect != nullptr ? g_pSTGTaskEffect->FindEffect(k.owner) : nullptr;
      if (effect != nullptr) {
        effect->Hit();
      } else if (g_pSTGTaskShot != nullptr && k.owner >= CSTGTaskShot::kFirstId &&
                 k.owner <= CSTGTaskShot::kLastId) {
        if (CSTGShotBase* shot = g_pSTGTaskShot->GetShot(k.owner)) shot->TakeHit(1);
      }
    }
  }
}

void CSTGTaskHit::AfterFrame() {
  m_records.Clear();
  ++m_recordGeneration;
}
