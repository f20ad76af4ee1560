/*
 * Draws a ring around the boss, stops other tasks for a time and starts the show of a spell card.
 * StartSpellCardShow creates the circle, gives it the boss's timer and stores its effect id in the
 * boss. The circle follows the boss until Release sends it to the player, where Step counts it out
 * and deletes it. A time stop holds tasks through HoldTaskWork and keeps the list that
 * ReleaseTaskWork needs to start the same tasks again. Both effects end themselves by having
 * g_pSTGTaskEffect delete their m_taskId.
 */
#include "stg/world/magic_circle.h"

#include <cmath>

#include "base/real_to_int.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "directx/system_sound.h"
#include "directx/texture_list.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/player_base.h"
#include "stg/world/background_stage.h"
#include "stg/world/bomb_base.h"
#include "stg/world/cutin_effects.h"
#include "stg/world/effect_draw.h"
#include "stg/world/enemy_script_kw.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

using namespace effect_draw;

namespace {

// The cells' angle step: a little over 360 / 64, so the ring closes with an overlap.
constexpr float kStep = 360.0f / CMagicCircle::kCells * (1.0f + 1.0f / CMagicCircle::kCells);

CSTGEnemyBase* Boss() { return g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetBoss() : nullptr; }

}  // namespace

bool HoldTaskWork(int32_t id, std::vector<TaskHold>* held) {
  if (g_pTaskManager == nullptr) return false;
  CTaskWorkSpace* task = g_pTaskManager->GetTask(id);
  if (task == nullptr) return false;
  g_pTaskManager->SetWorkEnable(id, 0);
  held->push_back({id, task});
  return true;
}

void ReleaseTaskWork(std::vector<TaskHold>* held) {
  if (g_pTaskManager != nullptr) {
    for (const TaskHold& h : *held) {
      // Only a task that is still the one held and still stopped: a task added under the id
      // since (even at the same address) never lost a step.
      CTaskWorkSpace* task = g_pTaskManager->GetTask(h.id);
      if (task == h.task && task->m_workEnable <= 0) g_pTaskManager->SetWorkEnable(h.id, 1);
    }
  }
  // Empty afterwards, so a second call gives nothing back twice.
  held->clear();
}

// --- the magic circle ---

CMagicCircle::CMagicCircle() : m_outer(kCells, 0.0f), m_inner(kCells, 0.0f) {
  if (g_pTextureList != nullptr) {
    m_ownsTexture = g_pTextureList->LoadTexture(kTexture, kColorKey, gfx::kFmtA8R8G8B8) == 1;
  }
  m_sheet.Create(g_pDirectGraphics, kTexture, kCells, 0, 0, 4092, 63, 256.0f, 256.0f);
  if (const CSTGEnemyBase* boss = Boss()) {
    m_centreX = boss->m_x;
    m_centreY = boss->m_y;
  }
  // position[0] is a cell's outer edge and position[1] its inner one. Both start at the centre, so
  // the ring opens from a point.
  for (SheetCell& c : m_sheet.GetCells()) {
    c.position[0] = {m_centreX, m_centreY, 0.0f, 1.0f};
    c.position[1] = {m_centreX, m_centreY, 0.0f, 1.0f};
  }
  if (g_pSystemSound != nullptr) g_pSystemSound->PlaySystemSE(kSound);
}

CMagicCircle::~CMagicCircle() { Leave(); }

void CMagicCircle::LeavePlay() {
  if (m_ownsTexture && g_pTextureList != nullptr) g_pTextureList->DeleteTexture(kTexture);
}

void CMagicCircle::Release(float x, float y) {
  m_centreX = x;
  m_centreY = y;
  // Only the drawn positions collapse here. m_outer and m_inner keep their lengths, and Step eases
  // them to the released targets. m_counter restarts below because the released phases are counted
  // from this moment.
  for (SheetCell& c : m_sheet.GetCells()) {
    c.position[0] = {x, y, 0.0f, 1.0f};
    c.position[1] = {x, y, 0.0f, 1.0f};
  }
  m_radiusFactor = 1.0f;
  m_mode = 1;
  m_counter = 0;
}

void CMagicCircle::Delete() {
  if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteEffect(m_taskId);
}

// Uses the radii as the last frame left them, since Step places a cell before easing it.
void CMagicCircle::Place(int i, float angle) {
  std::vector<SheetCell>& cells = m_sheet.GetCells();
  if (i >= static_cast<int>(cells.size())) return;
  const double a = angle * kDegreesToRadians;
  const float c = static_cast<float>(std::cos(a));
  const float s = static_cast<float>(std::sin(a));
  cells[i].position[0] = {m_centreX + m_outer[i] * c, m_centreY + m_outer[i] * s, 0.0f, 1.0f};
  cells[i].position[1] = {m_centreX + m_inner[i] * c, m_centreY + m_inner[i] * s, 0.0f, 1.0f};
}

void CMagicCircle::Work() {
  // A hidden circle stands still altogether: neither m_counter nor m_timerLeft moves.
  if (m_visible != 1) return;
  // The running bomb's own flag, which its cut-in writes while it holds the play.
  if (g_pSTGTaskEffect != nullptr) {
    const auto* bomb = dynamic_cast<const CSTGBombBase*>(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_BOMB));
    if (bomb != nullptr && bomb->m_cutInRunning != 0) return;
  }
  Step();
}

bool CMagicCircle::Step() {
  if (m_mode == 0) {
    // 1 / 120 a frame: full brightness after about 120 frames.
    m_opacity += 0.008333334f;
    if (m_opacity > 1.0f) m_opacity = 1.0f;
    const CSTGEnemyBase* boss = Boss();
    if (boss == nullptr) {
      Delete();
      return false;
    }
    m_centreX = boss->m_x;
    m_centreY = boss->m_y;
    // A timer of no length leaves nothing to show (and no 0 / 0 in the radii).
    const float f = m_timerLength > 0
                        ? static_cast<float>(m_timerLeft) / static_cast<float>(m_timerLength)
                        : 0.0f;
    const bool capturable = g_pSTGSystem != nullptr && g_pSTGSystem->m_spellBonusPending != 0;
    // The width the ring aims at, as a share of kBaseRadius: 0.08 is about 24.6 units and 0.04
    // about 12.3, so the ring is wider while the bonus is pending.
    const float delta = capturable ? 0.08f : 0.04f;
    for (int i = 0; i < kCells; ++i) {
      // Cell 63 lies 63 * 5.7129 = 359.9 degrees after cell 0.
      Place(i, m_rotation + i * kStep);
      // Each frame covers a sixteenth of what is left: with f at 1 the radius goes 0, 19.2, 37.2
      // and on towards 307.2.
      m_outer[i] += (kBaseRadius * f - m_outer[i]) / 16.0f;
      // The inner edge stays at 0 for the first 46 frames, so the ring starts as a full disc.
      // After that it eases at a quarter of the outer edge's rate.
      if (m_counter > 45) {
        const float inner_f = f - delta > 0.0f ? f - delta : 0.0f;
        m_inner[i] += (kBaseRadius * inner_f - m_inner[i]) / 64.0f;
      }
    }
  } else {
    // Without a player the function returns before m_counter moves, so no phase runs out
    // meanwhile.
    const CSTGObjectBase* player = FindPlayerObject();
    if (player == nullptr) return true;  // waits for a player
    m_centreX += (player->m_x - m_centreX) / 16.0f;
    m_centreY += (player->m_y - m_centreY) / 16.0f;
    // From m_counter 45 on the ring loses 1 / 45 a frame: a fully bright one is dark after about
    // 45 frames, before the deletion at 106.
    if (m_counter > 44) {
      m_opacity -= 0.022222223f;
      if (m_opacity < 0.0f) m_opacity = 0.0f;
    }
    for (int i = 0; i < kCells; ++i) {
      const float b = m_rotation + i * kStep;
      float outer_target = kBaseRadius;
      float inner_target = kBaseRadius * 0.92f;
      float easing = 0.125f;
      if (m_counter > 45) {
        m_centreX = player->m_x;
        m_centreY = player->m_y;
        m_radiusFactor -= 0.016666668f;
        // The angle's remainder, 0 to 59 (130 gives 10), so the sine starts over every 60 degrees
        // instead of running once round the ring.
        const int32_t whole = RealToInt(b) % 60;
        const float g = static_cast<float>(m_radiusFactor * std::sin(whole * kDegreesToRadians));
        outer_target = g * kBaseRadius;
        inner_target = kBaseRadius * (g - 0.08f > 0.0f ? g - 0.08f : 0.0f);
        easing = 0.0625f;
      } else {
        m_radiusFactor = 1.0f;
      }
      Place(i, b);
      m_outer[i] += (outer_target - m_outer[i]) * easing;
      m_inner[i] += (inner_target - m_inner[i]) * easing;
    }
  }
  if (m_mode == 1 && m_counter > 105) {
    Delete();
    return false;
  }
  m_rotation += 1.0f;
  if (m_rotation > 360.0f) m_rotation = 0.0f;
  --m_timerLeft;
  ++m_counter;
  return true;
}

void CMagicCircle::Render() {
  if (m_visible != 1) return;
  Blend(kAdd);
  const CSTGEnemyBase* boss = Boss();
  // Opacity goes into the colour channels while alpha stays 255, since in additive blending a
  // darker colour is a fainter one. At full opacity the tint is 255, 192, 192 for the last spell
  // and 192, 192, 255 otherwise.
  const int32_t full = RealToInt(m_opacity * 255.0f);
  const int32_t part = RealToInt(m_opacity * 192.0f);
  const uint32_t colour = boss != nullptr && boss->m_lastSpell == 1 ? Argb(255, full, part, part)
                                                                    : Argb(255, part, part, full);
  m_sheet.Render(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, colour, 0xFFFFFFFFu);
}

CMagicCircle* FindMagicCircle(int32_t effect_id) {
  if (g_pSTGTaskEffect == nullptr || effect_id == -1) return nullptr;
  // An id now held by another kind of effect gives null.
  return dynamic_cast<CMagicCircle*>(g_pSTGTaskEffect->GetEffect(effect_id));
}

// --- the time stop ---

namespace {

void RegisterPlayerCircles() {
  if (CSTGPlayerBase* p = FindPlayer()) p->RegisterHitCircles();
}

FrozenPlayerCircles g_frozenPlayerCircles = &RegisterPlayerCircles;

}  // namespace

void SetFrozenPlayerCircles(FrozenPlayerCircles fn) {
  g_frozenPlayerCircles = fn != nullptr ? fn : &RegisterPlayerCircles;
}

CTimeStop::CTimeStop(int32_t frames, int32_t stop_player, int32_t stop_shots,
                     int32_t stop_background)
    : m_frames(frames),
      m_stopPlayer(stop_player),
      m_stopShots(stop_shots),
      m_stopBackground(stop_background) {
  m_deleteWithBoss = 1;
  // A flag counts only when it is exactly 1. A task that doesn't exist is not noted, so one added
  // later is not touched at the release.
  if (m_stopPlayer == 1) HoldTaskWork(TASK_PLAYER, &m_held);
  if (m_stopShots == 1) HoldTaskWork(TASK_SHOT, &m_held);
  if (m_stopBackground == 1) HoldTaskWork(TASK_STAGE_BACKGROUND, &m_held);
  m_workLayer = 1;
}

CTimeStop::~CTimeStop() { Leave(); }

void CTimeStop::LeavePlay() {
  ReleaseTaskWork(&m_held);
}

void CTimeStop::Work() {
  // The player's own Work is stopped, so its circles are registered from here. This comes before
  // the count, and so also happens in the frame that ends the stop.
  if (m_stopPlayer == 1 && g_pTaskManager != nullptr &&
      g_pTaskManager->GetTask(TASK_PLAYER) != nullptr) {
    if (g_frozenPlayerCircles != nullptr) g_frozenPlayerCircles();
  }
  // With m_frames at 3, three calls count up and the fourth deletes.
  if (m_frameCounter < m_frames) {
    ++m_frameCounter;
  } else if (g_pSTGTaskEffect != nullptr) {
    g_pSTGTaskEffect->DeleteEffect(m_taskId);
  }
}

bool TimeStopLives() {
  return g_pSTGTaskEffect != nullptr && g_pSTGTaskEffect->FindEffect(EFFECT_ID_TIME_STOP) != nullptr;
}

// --- the spell card's start ---

void StartSpellCardShow(CSTGEnemyScriptKW* boss) {
  if (boss == nullptr || !boss->IsBoss() || boss->m_score <= 0) return;
  // A circle that still lives is kept with its timer as it is, so a repeated call adds no second
  // one.
  if (FindMagicCircle(boss->m_magicCircleId) == nullptr && boss->m_magicCircleFlag == 1 &&
      g_pSTGTaskEffect != nullptr) {
    auto* circle = new CMagicCircle;
    circle->SetTimer(boss->m_timer);
    boss->m_magicCircleId = g_pSTGTaskEffect->AddEffect(circle, 0);
    if (g_pSTGSystem != nullptr) g_pSTGSystem->m_enemyMarker = 1;
  }
  // A spell background already running stays. Otherwise a boss with a BackGround event gets the
  // scripted one, and the default comes only if the play's flag is 1.
  if (g_pTaskManager == nullptr || g_pTaskManager->GetTask(TASK_SPELL_BACKGROUND) != nullptr) return;
  if (boss->HasEvent("BackGround")) {
    g_pTaskManager->AddTask(new CSTGBackGround_SpellCard, TASK_SPELL_BACKGROUND, 3, 0);
  } else if (g_pSTGSystem != nullptr && g_pSTGSystem->m_defaultSpellBackground == 1) {
    g_pTaskManager->AddTask(new CSTGBackGround_SpellCardDefault, TASK_SPELL_BACKGROUND, 3, 0);
  }
}
