// The shared built-ins that read and change the running play: the player, the counters and
// score of the stage-play object, the play field, bullets and items in bulk, the keys, the frame
// rate and the clock. They reach the game through its global objects and do nothing (or give
// the documented default) when one is missing.
#include <algorithm>
#include <cstdint>

#include "base/config.h"
#include "base/file_name.h"
#include "base/frame_rate.h"
#include "base/real_to_int.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_input.h"
#include "platform/clock.h"
#include "script/kw_machine.h"
#include "stg/host/builtin_catalog.h"
#include "stg/host/builtin_table.h"
#include "stg/host/builtin_values.h"
#include "stg/host/play_field.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/player_base.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/border.h"
#include "stg/world/enemy_base.h"
#include "stg/world/items.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace {

using namespace builtin_values;

// The two answers of GetPlayerMoveState. They are script-visible numbers, so changing them would
// break scripts that compare against them.
constexpr int32_t kMoveSlow = 7;
constexpr int32_t kMoveNormal = 8;
// The argument that makes GetPlayerInfo answer the fast speed.
constexpr int32_t kPlayerSpeedHigh = 10;
// Any graphic, for the counting of bullets in a circle.
constexpr int32_t kAnyGraphic = -65536;
// Without a player, GetPlayerY's answer.
constexpr double kNoPlayerY = 300.0;
// 64-bit so that it matches the clamp calls. It lies below the 32-bit limit of 2147483647, so a
// clamped counter always fits back into an int32_t.
constexpr int64_t kCounterCap = 2000000000;
constexpr int32_t kPointCap = 9999;
constexpr int32_t kNormPointFloor = -255;
constexpr int32_t kSlowCap = 3;
// One 255th: a colour component of 255 becomes 1.
constexpr double kColourScale = 0.00392156862745098;

// Sums of the counters wrap in 32 bits before they are clamped, as they always did.
int32_t Wrap32(int64_t a, int32_t n) {
  // The addition is done unsigned, where wrapping is defined; a signed overflow would be undefined
  // behaviour. For example 2000000000 + 2000000000 wraps to -294967296, which a following clamp
  // turns into 0, not into the cap.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(n));
}

// Fetches the play object anew on each use. It may be null, so callers test it before touching a
// field.
CSTGPlayState* Play() { return g_pSTGSystem; }
// Null when there is no enemy manager; a caller must also expect null from GetBoss itself, as
// IsForbidBomb does.
CSTGEnemyBase* MainEnemy() { return g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetBoss() : nullptr; }
// Several states of the play are not stored as flags but read from whether an effect with a fixed
// id exists: the bomb, the border and the time stop.
bool EffectExists(int32_t id) {
  return g_pSTGTaskEffect != nullptr && g_pSTGTaskEffect->FindEffect(id) != nullptr;
}
// The two states in which a miss is under way. The player must not be null.
bool Dying(const CSTGPlayerBase* p) {
  return p->GetState() == PLAYER_RESPAWN || p->GetState() == PLAYER_BORDER;
}

// --- Queries ---

value* GetEnemyShotCount(value* r, kw::script_machine* m, int, value*) {
  return Real(r, m, g_pSTGTaskShot != nullptr ? g_pSTGTaskShot->CountEnemyShots() : 0);
}
value* GetEnemyShotCountEx(value* r, kw::script_machine* m, int, value* a) {
  if (g_pSTGTaskShot == nullptr) return Real(r, m, 0);
  const int32_t graphic = I(a[3]);
  // ALL is replaced by its own marker before the conversion, since ToShotGraphicId is meant for
  // real graphic numbers. The centre and radius are cut to whole numbers by the same conversion as
  // the graphic.
  const int32_t g = graphic == kAll ? kAnyGraphic : ToShotGraphicId(graphic);
  return Real(r, m, g_pSTGTaskShot->CountEnemyShotsInCircle(I(a[0]), I(a[1]), I(a[2]), g));
}

value* GetPlayerX(value* r, kw::script_machine* m, int, value*) {
  const CSTGPlayerBase* p = FindPlayer();
  return Real(r, m, p != nullptr ? p->m_x : 0.0);
}
value* GetPlayerY(value* r, kw::script_machine* m, int, value*) {
  const CSTGPlayerBase* p = FindPlayer();
  // A script that aims at the player gets the point (0, 300) when there is none, because
  // GetPlayerX falls back to 0.
  return Real(r, m, p != nullptr ? p->m_y : kNoPlayerY);
}
value* GetPlayerType(value* r, kw::script_machine* m, int, value*) {
  return Real(r, m, Play() != nullptr ? Play()->GetPlayerKind() : 0);
}
// Without a player this and GetPlayerBomb answer Void, while the position getters answer numbers.
value* GetPlayerLife(value* r, kw::script_machine* m, int, value*) {
  const CSTGPlayerBase* p = FindPlayer();
  return p != nullptr ? Real(r, m, p->m_lives) : Void(r);
}
value* GetPlayerBomb(value* r, kw::script_machine* m, int, value*) {
  const CSTGPlayerBase* p = FindPlayer();
  return p != nullptr ? Real(r, m, p->m_bombs) : Void(r);
}
value* GetPlayerMoveState(value* r, kw::script_machine* m, int, value*) {
  const CSTGPlayerBase* p = FindPlayer();
  if (p == nullptr) return Void(r);
  // Answers one of two codes, 7 or 8, not a speed; the speeds come from GetPlayerInfo.
  return Real(r, m, p->m_slowThisFrame == 1 ? kMoveSlow : kMoveNormal);
}
value* GetPlayerInfo(value* r, kw::script_machine* m, int, value* a) {
  const CSTGPlayerBase* p = FindPlayer();
  if (p == nullptr) return Real(r, m, 0);
  // Every argument other than 10 selects the slow speed; no argument is refused. Without a player
  // the answer is 0.
  return Real(r, m, I(a[0]) == kPlayerSpeedHigh ? p->m_fastSpeed : p->m_slowSpeed);
}
value* GetTimeOfPlayerInvincibility(value* r, kw::script_machine* m, int, value*) {
  const CSTGPlayerBase* p = FindPlayer();
  // The counter may be below 0, so it is cut at 0 and a script never sees a negative time.
  return Real(r, m, p != nullptr ? std::max(p->m_invincibility, 0) : 0);
}
// The border is looked up on each call, and 0 stands for no border.
value* GetTimeOfSuperNaturalBorder(value* r, kw::script_machine* m, int, value*) {
  const CSTGSuperNaturalBorder* b = FindBorder();
  return Real(r, m, b != nullptr ? b->GetRemainingTime() : 0);
}
// Stays true for as long as the player is in one of the two states of Dying, not just on the frame
// of the hit.
value* OnPlayerMissed(value* r, kw::script_machine* m, int, value*) {
  const CSTGPlayerBase* p = FindPlayer();
  return p != nullptr ? Boolean(r, m, Dying(p)) : Void(r);
}
// True exactly while the bomb's effect is registered under its id, so it ends when that effect is
// gone.
value* OnBomb(value* r, kw::script_machine* m, int, value*) {
  return Boolean(r, m, EffectExists(EFFECT_ID_PLAYER_BOMB));
}
value* IsForbidBomb(value* r, kw::script_machine* m, int, value*) {
  const CSTGPlayerBase* p = FindPlayer();
  const CSTGEnemyBase* boss = MainEnemy();
  // Either of two player flags forbids the bomb. Only m_bombForbidden is set by the ForbidBomb
  // built-in; a script can therefore allow bombs there and still get true here through
  // m_bombLocked or through a boss on its last spell.
  const bool by_player = p != nullptr && (p->m_bombForbidden == 1 || p->m_bombLocked == 1);
  return Boolean(r, m, by_player || (boss != nullptr && boss->m_lastSpell != 0));
}
value* GetPlayerScriptName(value* r, kw::script_machine* m, int, value*) {
  // The stored script path is reduced to the file name with its extension. Without a play the
  // script receives an empty string, so the result is a string in both cases.
  const std::string name =
      Play() != nullptr ? GetFileNameWithExtension(Play()->GetPlayerInfo().scriptPath) : std::string();
  *r = value(m->get_type_manager()->get_string_type(), kw::to_wide(name));
  return r;
}

value* GetScore(value* r, kw::script_machine* m, int, value*) {
  // Only the low 32 bits of the score are reported, read as a signed number: a score of 3000000000
  // is answered as -1294967296.
  return Real(r, m, Play() != nullptr ? static_cast<int32_t>(static_cast<uint32_t>(Play()->m_score)) : 0);
}
// Writes one getter per plain counter of the play object, each answering 0 when no play exists. A
// new counter needs a line below and a row in the table.
#define QV_COUNTER(fn, field)                                          \
  value* fn(value* r, kw::script_machine* m, int, value*) {            \
    return Real(r, m, Play() != nullptr ? Play()->field : 0);          \
  }
QV_COUNTER(GetGraze, m_grazeCount)
QV_COUNTER(GetPoint, m_pointCount)
QV_COUNTER(GetMissCount, m_missCount)
QV_COUNTER(GetMissCountInThisSpell, m_missCountInSpell)
QV_COUNTER(GetBombCount, m_bombCount)
QV_COUNTER(GetBombCountInThisSpell, m_bombCountInSpell)
QV_COUNTER(GetAllowedContinueCount, m_allowedContinues)
#undef QV_COUNTER
value* Continued(value* r, kw::script_machine* m, int, value*) {
  return Boolean(r, m, Play() != nullptr && Play()->m_continued == 1);
}
value* IsReplay(value* r, kw::script_machine* m, int, value*) {
  return Boolean(r, m, Play() != nullptr && Play()->m_replaying == 1);
}
value* UsedDebugKey(value* r, kw::script_machine* m, int, value*) {
  return Boolean(r, m, Play() != nullptr && Play()->m_usedDebugKey == 1);
}
// There is no separate flag for a stopped background; the time stop effect is the sign.
value* IsBGStopping(value* r, kw::script_machine* m, int, value*) {
  return Boolean(r, m, EffectExists(EFFECT_ID_TIME_STOP));
}

value* GetCenterX(value* r, kw::script_machine* m, int, value*) {
  const PlayFieldRect& f = kPlayField;
  // For the field of left 32 and width 384 this is (64 + 384) / 2 = 224. The vertical centre comes
  // out the same way as (32 + 448) / 2 = 240.
  return Real(r, m, (2 * f.left + f.width) / 2);
}
value* GetCenterY(value* r, kw::script_machine* m, int, value*) {
  const PlayFieldRect& f = kPlayField;
  return Real(r, m, (2 * f.top + f.height) / 2);
}
value* GetClipMinX(value* r, kw::script_machine* m, int, value*) { return Real(r, m, kPlayField.left); }
value* GetClipMaxX(value* r, kw::script_machine* m, int, value*) {
  const PlayFieldRect& f = kPlayField;
  // The right edge is 32 + 384 = 416, one past the last pixel column; the bottom edge below is
  // likewise 16 + 448 = 464.
  return Real(r, m, f.left + f.width);
}
value* GetClipMinY(value* r, kw::script_machine* m, int, value*) { return Real(r, m, kPlayField.top); }
value* GetClipMaxY(value* r, kw::script_machine* m, int, value*) {
  const PlayFieldRect& f = kPlayField;
  return Real(r, m, f.top + f.height);
}

value* GetKeyState(value* r, kw::script_machine* m, int, value* a) {
  return Real(r, m, PlayerKey(I(a[0])));
}
// A negative draw interval in the settings means automatic pacing. GetFps and IsRenderFrame both
// ask here, so they read the same one of the two frame-rate objects.
bool AutomaticSkip() { return AppConfig().drawInterval < 0; }
value* GetFps(value* r, kw::script_machine* m, int, value*) {
  // With automatic pacing the work rate is reported, otherwise the rate of the fixed pacing
  // object. If the chosen object is missing the answer is 0.
  if (AutomaticSkip()) return Real(r, m, g_pFrameRateAuto != nullptr ? g_pFrameRateAuto->GetWorkFps() : 0.0f);
  return Real(r, m, g_pFrameRate != nullptr ? g_pFrameRate->GetFps() : 0.0f);
}
value* IsRenderFrame(value* r, kw::script_machine* m, int, value*) {
  // A frame is drawn when no skip is pending, that is at a count of 0 or less. With no pacing
  // object there is nothing to skip, so the answer is true.
  if (AutomaticSkip()) return Boolean(r, m, g_pFrameRateAuto == nullptr || g_pFrameRateAuto->GetSkipCount() <= 0);
  return Boolean(r, m, g_pFrameRate == nullptr || !g_pFrameRate->IsDrawSkipFrame());
}
value* GetTime(value* r, kw::script_machine* m, int, value*) {
  // Milliseconds since the stage began. Without a play the start is 0 and the script sees the
  // process clock itself.
  const uint32_t start = Play() != nullptr ? Play()->m_stageStartTime : 0;
  return Real(r, m, plat::ProcessClock().NowMs() - start);
}

// --- Changes ---

value* SetPlayerX(value* r, kw::script_machine*, int, value* a) {
  // The value is written as given; this call doesn't hold the player inside the play field.
  if (CSTGPlayerBase* p = FindPlayer()) p->m_x = F(a[0]);
  return Void(r);
}
value* SetPlayerY(value* r, kw::script_machine*, int, value* a) {
  if (CSTGPlayerBase* p = FindPlayer()) p->m_y = F(a[0]);
  return Void(r);
}
value* SetPlayerInvincibility(value* r, kw::script_machine*, int, value* a) {
  // Goes through the player's own method rather than writing m_invincibility, so whatever that
  // method does besides storing the value is kept.
  if (CSTGPlayerBase* p = FindPlayer()) p->SetInvincibility(I(a[0]));
  return Void(r);
}
value* ExtendPlayer(value* r, kw::script_machine*, int, value* a) {
  // Wraps but does not clamp, so a negative argument can take the lives below 0: 2 lives and -5
  // give -3. AddPlayerLife with the same numbers stops at 0.
  if (CSTGPlayerBase* p = FindPlayer()) p->m_lives = Wrap32(p->m_lives, I(a[0]));
  return Void(r);
}
value* AddPlayerLife(value* r, kw::script_machine*, int, value* a) {
  if (CSTGPlayerBase* p = FindPlayer()) {
    // The wrap comes first and the clamp second, so only the wrapped sum is held to 0 to
    // 2000000000.
    p->m_lives = static_cast<int32_t>(std::clamp<int64_t>(Wrap32(p->m_lives, I(a[0])), 0, kCounterCap));
  }
  return Void(r);
}
value* AddBomb(value* r, kw::script_machine*, int, value* a) {
  if (CSTGPlayerBase* p = FindPlayer()) {
    // The bomb count is a float, so this sum cannot wrap as the integer counters do; a large sum
    // simply stops at the cap.
    p->m_bombs = std::clamp(p->m_bombs + static_cast<float>(I(a[0])), 0.0f, static_cast<float>(kCounterCap));
  }
  return Void(r);
}
value* ForbidShot(value* r, kw::script_machine*, int, value* a) {
  if (CSTGPlayerBase* p = FindPlayer()) p->m_shotForbidden = a[0].as_boolean() ? 1 : 0;
  return Void(r);
}
value* ForbidBomb(value* r, kw::script_machine*, int, value* a) {
  // Sets one of the two player flags IsForbidBomb looks at; m_bombLocked is left as it is.
  if (CSTGPlayerBase* p = FindPlayer()) p->m_bombForbidden = a[0].as_boolean() ? 1 : 0;
  return Void(r);
}
// Has no effect while a miss is already running, so a script may call it every frame without
// starting the miss over.
value* ShootDownPlayer(value* r, kw::script_machine*, int, value*) {
  CSTGPlayerBase* p = FindPlayer();
  // A player whose last life is gone waits for the continue screen: a hit then would start its
  // miss again, take a life it does not have and put the continue screen off for as long as a
  // script goes on shooting it down.
  if (p != nullptr && !Dying(p) && p->GetState() != PLAYER_NO_LIVES) p->Hit();
  return Void(r);
}
value* SuperNaturalBorder(value* r, kw::script_machine*, int, value* a) {
  const CSTGPlayerBase* p = FindPlayer();
  // One border at a time: its fixed effect id is also the test for whether one is running. The
  // player must exist and be in the normal state, so a call during a miss is dropped and not held
  // back for later.
  if (g_pSTGTaskEffect != nullptr && !EffectExists(EFFECT_ID_BORDER) && p != nullptr &&
      p->GetState() == PLAYER_NORMAL) {
    g_pSTGTaskEffect->AddEffect(new CSTGSuperNaturalBorder(I(a[0])), EFFECT_ID_BORDER);
  }
  return Void(r);
}
// The stage script's own: it asks not for a player in its normal state, only that no event
// holds the player (its task value is 0) when there is one.
value* StageSuperNaturalBorder(value* r, kw::script_machine*, int, value* a) {
  if (g_pSTGTaskEffect == nullptr || EffectExists(EFFECT_ID_BORDER)) return Void(r);
  // The player is fetched as a plain task because only its task value is needed. A missing task
  // manager or a missing player counts as no objection, and the border still starts.
  const CTaskWorkSpace* player = g_pTaskManager != nullptr ? g_pTaskManager->GetTask(TASK_PLAYER) : nullptr;
  if (player == nullptr || player->m_taskValue == 0) {
    g_pSTGTaskEffect->AddEffect(new CSTGSuperNaturalBorder(I(a[0])), EFFECT_ID_BORDER);
  }
  return Void(r);
}

value* AddScore(value* r, kw::script_machine*, int, value* a) {
  // The limits of the score are kept by AddScoreClamped, so no clamp is needed here.
  if (CSTGPlayState* s = Play()) s->AddScoreClamped(I(a[0]));
  return Void(r);
}
value* AddGraze(value* r, kw::script_machine*, int, value* a) {
  if (CSTGPlayState* s = Play()) {
    // The argument may be negative: 30 grazes and -50 give 0, not -20.
    s->m_grazeCount = static_cast<int32_t>(std::clamp<int64_t>(Wrap32(s->m_grazeCount, I(a[0])), 0, kCounterCap));
  }
  return Void(r);
}
value* AddPoint(value* r, kw::script_machine*, int, value* a) {
  // Held to 0 to 9999, so 9990 and 20 give 9999.
  if (CSTGPlayState* s = Play()) s->m_pointCount = std::clamp(Wrap32(s->m_pointCount, I(a[0])), 0, kPointCap);
  return Void(r);
}
value* SetNormPoint(value* r, kw::script_machine*, int, value* a) {
  // Replaces the value instead of adding to it. Its floor is -255, so unlike the point counter it
  // may be negative.
  if (CSTGPlayState* s = Play()) s->m_normPoint = std::clamp(I(a[0]), kNormPointFloor, kPointCap);
  return Void(r);
}
value* SetAllowedContinueCount(value* r, kw::script_machine*, int, value* a) {
  // Stored without a range check, and read back unchanged by GetAllowedContinueCount.
  if (CSTGPlayState* s = Play()) s->m_allowedContinues = I(a[0]);
  return Void(r);
}
value* SetRateScoreSystemEnable(value* r, kw::script_machine*, int, value* a) {
  if (CSTGPlayState* s = Play()) s->m_rateSystemOn = a[0].as_boolean() ? 1 : 0;
  return Void(r);
}
value* SetDefaultStatusVisible(value* r, kw::script_machine*, int, value* a) {
  if (CSTGPlayState* s = Play()) s->m_statusVisible = a[0].as_boolean() ? 1 : 0;
  return Void(r);
}
value* Retry(value* r, kw::script_machine*, int, value*) {
  // Only leaves a request in the play object. The script goes on running after the call, so it
  // must not expect the stage to have restarted when this returns.
  if (CSTGPlayState* s = Play()) s->m_retryRequested = 1;
  return Void(r);
}

// Removes the enemies outright, where the two functions below set their life to zero and leave the
// rest to the enemies' own handling of it.
value* DeleteAllEnemy(value* r, kw::script_machine*, int, value*) {
  if (g_pSTGTaskEnemy != nullptr) g_pSTGTaskEnemy->DeleteAllEnemies();
  return Void(r);
}
value* SetLifeZeroToAllEnemy(value* r, kw::script_machine*, int, value*) {
  if (g_pSTGTaskEnemy != nullptr) g_pSTGTaskEnemy->SetLifeZeroToAll();
  return Void(r);
}
// The boss keeps its life here, so a boss script can clear the enemies around it.
value* DeleteAllEnemyWithoutBoss(value* r, kw::script_machine*, int, value*) {
  if (g_pSTGTaskEnemy != nullptr) g_pSTGTaskEnemy->SetLifeZeroToAllWithoutBoss();
  return Void(r);
}

// The mass changes of the enemy bullets take a type first: ALL and SHOT each do their own, the
// other types nothing. Those in a circle take its centre and radius after the type.
struct ShotCircle {
  float x, y, radius;
};
// The type stands in a[0], so the circle starts at a[1]. It reads up to a[3], which is why the
// circle functions are bound with four arguments.
ShotCircle CircleOf(const value* a) { return {F(a[1]), F(a[2]), F(a[3])}; }

// Shared by the five mass changes. It tests the shot manager once and hands it over by reference,
// so the two actions need no null test. They run before this returns, so they may hold references
// to the caller's circle.
template <typename OnAll, typename OnShot>
value* ByShotType(value* r, const value* a, OnAll on_all, OnShot on_shot) {
  if (g_pSTGTaskShot == nullptr) return Void(r);
  const int32_t type = I(a[0]);
  if (type == kAll) on_all(*g_pSTGTaskShot);
  if (type == kShot) on_shot(*g_pSTGTaskShot);
  return Void(r);
}

// ALL fades every enemy bullet, SHOT weakens them.
value* DeleteEnemyShot(value* r, kw::script_machine*, int, value* a) {
  return ByShotType(r, a, [](CSTGTaskShot& s) { s.FadeAllEnemyShots(); },
                    [](CSTGTaskShot& s) { s.WeakenAllEnemyShots(kShotWeakenDamage); });
}
// ALL lets the bullets in the circle fade, the resistant ones included; SHOT weakens them by a
// fixed amount. The two flags of DeleteEnemyShotsInCircle say whether to delete at once and
// whether to take resistant bullets too.
value* DeleteEnemyShotInCircle(value* r, kw::script_machine*, int, value* a) {
  const ShotCircle c = CircleOf(a);
  return ByShotType(
      r, a, [&](CSTGTaskShot& s) { s.DeleteEnemyShotsInCircle(c.x, c.y, c.radius, false, true); },
      [&](CSTGTaskShot& s) { s.WeakenEnemyShotsInCircle(c.x, c.y, c.radius, kShotWeakenDamage); });
}
// Both types delete at once; SHOT spares the resistant bullets.
value* DeleteEnemyShotImmediatelyInCircle(value* r, kw::script_machine*, int, value* a) {
  const ShotCircle c = CircleOf(a);
  return ByShotType(
      r, a, [&](CSTGTaskShot& s) { s.DeleteEnemyShotsInCircle(c.x, c.y, c.radius, true, true); },
      [&](CSTGTaskShot& s) { s.DeleteEnemyShotsInCircle(c.x, c.y, c.radius, true, false); });
}
// ALL turns every enemy bullet into an item. SHOT uses the Damage call, not the Weaken call of
// DeleteEnemyShot, though with the same amount.
value* DeleteEnemyShotToItem(value* r, kw::script_machine*, int, value* a) {
  return ByShotType(r, a, [](CSTGTaskShot& s) { s.TurnAllEnemyShotsToItems(); },
                    [](CSTGTaskShot& s) { s.DamageAllEnemyShots(kShotWeakenDamage); });
}
// The same pair of actions as DeleteEnemyShotToItem, limited to the circle.
value* DeleteEnemyShotToItemInCircle(value* r, kw::script_machine*, int, value* a) {
  const ShotCircle c = CircleOf(a);
  return ByShotType(
      r, a, [&](CSTGTaskShot& s) { s.TurnEnemyShotsInCircleToItems(c.x, c.y, c.radius); },
      [&](CSTGTaskShot& s) { s.DamageEnemyShotsInCircle(c.x, c.y, c.radius, kShotWeakenDamage); });
}
value* SetShotColor(value* r, kw::script_machine*, int, value* a) {
  if (g_pSTGTaskShot != nullptr) {
    // Components are given as 0 to 255 and stored as 0 to 1, so 51 becomes 0.2. Nothing is
    // clamped: 510 is stored as 2. The colour sits on the shot manager, not on a single bullet.
    g_pSTGTaskShot->m_colorR = static_cast<float>(a[0].as_real() * kColourScale);
    g_pSTGTaskShot->m_colorG = static_cast<float>(a[1].as_real() * kColourScale);
    g_pSTGTaskShot->m_colorB = static_cast<float>(a[2].as_real() * kColourScale);
  }
  return Void(r);
}
value* SetShotAutoDeleteClip(value* r, kw::script_machine*, int, value* a) {
  // Negative margins are raised to 0, each side on its own, so -20 for the left leaves the other
  // three as given.
  const float left = std::max(F(a[0]), 0.0f), top = std::max(F(a[1]), 0.0f);
  const float right = std::max(F(a[2]), 0.0f), bottom = std::max(F(a[3]), 0.0f);
  if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->SetAutoDeleteClip(left, top, right, bottom);
  return Void(r);
}
value* CollectItems(value* r, kw::script_machine*, int, value*) {
  if (g_pSTGItemManager != nullptr) g_pSTGItemManager->CollectAll();
  return Void(r);
}
value* SetEffectLayer(value* r, kw::script_machine*, int, value* a) {
  // The layer is kept on the effect manager, so it is one setting shared by all scripts and the
  // last call wins.
  if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->m_chargeEffectLayer = I(a[0]);
  return Void(r);
}
// Slow motion of the player's side (source 0) and of the enemies' and the stage's (source 1).
template <int kSource>
value* Slow(value* r, kw::script_machine*, int, value* a) {
  // Only the upper end is limited: 10 becomes 3, while 0 and negative values are passed on
  // unchanged. The source comes from the table row, so a script cannot choose whose side it slows.
  if (g_pSystem != nullptr) g_pSystem->SetSlow(kSource, std::min(I(a[0]), kSlowCap));
  return Void(r);
}

// Names other files bind for some kinds are bound here for the rest only: DeleteEnemyShotToItem*
// (the enemy's), OnEvent (the dialogue's).
const BuiltinBinding kRows[] = {
    {"GetEnemyShotCount", 0, K("all six"), &GetEnemyShotCount},
    {"GetEnemyShotCountEx", 4, K("all six"), &GetEnemyShotCountEx},
    {"GetPlayerX", 0, K("all six"), &GetPlayerX},
    {"GetPlayerY", 0, K("all six"), &GetPlayerY},
    {"GetPlayerType", 0, K("all six"), &GetPlayerType},
    {"GetPlayerLife", 0, K("all six"), &GetPlayerLife},
    {"GetPlayerBomb", 0, K("all six"), &GetPlayerBomb},
    {"GetPlayerMoveState", 0, K("sp en pl sh st"), &GetPlayerMoveState},
    {"GetPlayerInfo", 1, K("all six"), &GetPlayerInfo},
    {"GetTimeOfPlayerInvincibility", 0, K("sp en pl st"), &GetTimeOfPlayerInvincibility},
    {"GetTimeOfSuperNaturalBorder", 0, K("sp en pl st"), &GetTimeOfSuperNaturalBorder},
    {"OnPlayerMissed", 0, K("sp en ev st"), &OnPlayerMissed},
    {"OnBomb", 0, K("all six"), &OnBomb},
    {"IsForbidBomb", 0, K("all six"), &IsForbidBomb},
    {"GetPlayerScriptName", 0, K("sp en ev pl st"), &GetPlayerScriptName},
    {"GetScore", 0, K("all six"), &GetScore},
    {"GetGraze", 0, K("all six"), &GetGraze},
    {"GetPoint", 0, K("all six"), &GetPoint},
    {"GetMissCount", 0, K("all six"), &GetMissCount},
    {"GetMissCountInThisSpell", 0, K("all six"), &GetMissCountInThisSpell},
    {"GetBombCount", 0, K("all six"), &GetBombCount},
    {"GetBombCountInThisSpell", 0, K("all six"), &GetBombCountInThisSpell},
    {"Continued", 0, K("all six"), &Continued},
    {"GetAllowedContinueCount", 0, K("all six"), &GetAllowedContinueCount},
    {"IsReplay", 0, K("sp en ev pl st"), &IsReplay},
    {"UsedDebugKey", 0, K("sp en pl sh st"), &UsedDebugKey},
    {"IsBGStopping", 0, K("sp en pl st"), &IsBGStopping},
    {"GetCenterX", 0, K("all six"), &GetCenterX},
    {"GetCenterY", 0, K("all six"), &GetCenterY},
    {"GetClipMinX", 0, K("all six"), &GetClipMinX},
    {"GetClipMaxX", 0, K("all six"), &GetClipMaxX},
    {"GetClipMinY", 0, K("all six"), &GetClipMinY},
    {"GetClipMaxY", 0, K("all six"), &GetClipMaxY},
    {"GetKeyState", 1, K("sp en pl sh st"), &GetKeyState},
    {"GetFps", 0, K("all six"), &GetFps},
    {"IsRenderFrame", 0, K("all six"), &IsRenderFrame},
    {"GetTime", 0, K("all six"), &GetTime},
    {"SetPlayerX", 1, K("sp en sh st"), &SetPlayerX},
    {"SetPlayerY", 1, K("sp en sh st"), &SetPlayerY},
    {"SetPlayerInvincibility", 1, K("sp en pl"), &SetPlayerInvincibility},
    {"ExtendPlayer", 1, K("sp en pl st"), &ExtendPlayer},
    {"AddPlayerLife", 1, K("sp en pl sh st"), &AddPlayerLife},
    {"AddBomb", 1, K("sp en pl sh st"), &AddBomb},
    {"ForbidShot", 1, K("sp en pl st"), &ForbidShot},
    {"ForbidBomb", 1, K("sp en pl sh st"), &ForbidBomb},
    {"ShootDownPlayer", 0, K("sp en pl st"), &ShootDownPlayer},
    {"SuperNaturalBorder", 1, K("sp en pl"), &SuperNaturalBorder},
    {"SuperNaturalBorder", 1, K("st"), &StageSuperNaturalBorder},
    {"AddScore", 1, K("all six"), &AddScore},
    {"AddGraze", 1, K("all six"), &AddGraze},
    {"AddPoint", 1, K("sp en pl sh st"), &AddPoint},
    {"SetNormPoint", 1, K("sp en pl sh st"), &SetNormPoint},
    {"SetAllowedContinueCount", 1, K("all six"), &SetAllowedContinueCount},
    {"SetRateScoreSystemEnable", 1, K("all six"), &SetRateScoreSystemEnable},
    {"SetDefaultStatusVisible", 1, K("all six"), &SetDefaultStatusVisible},
    {"Retry", 0, K("st"), &Retry},
    {"DeleteAllEnemy", 0, K("sp pl st"), &DeleteAllEnemy},
    {"SetLifeZeroToAllEnemy", 0, K("sp pl st"), &SetLifeZeroToAllEnemy},
    {"DeleteAllEnemyWithoutBoss", 0, K("sp en pl st"), &DeleteAllEnemyWithoutBoss},
    {"DeleteEnemyShot", 1, K("sp pl sh st"), &DeleteEnemyShot},
    {"DeleteEnemyShotInCircle", 4, K("sp en pl sh st"), &DeleteEnemyShotInCircle},
    {"DeleteEnemyShotImmediatelyInCircle", 4, K("sp en pl sh st"), &DeleteEnemyShotImmediatelyInCircle},
    {"DeleteEnemyShotToItem", 1, K("sp pl sh st"), &DeleteEnemyShotToItem},
    {"DeleteEnemyShotToItemInCircle", 4, K("sp pl sh st"), &DeleteEnemyShotToItemInCircle},
    {"SetShotColor", 3, K("en sh st"), &SetShotColor},
    {"SetShotAutoDeleteClip", 4, K("en sh st"), &SetShotAutoDeleteClip},
    {"CollectItems", 0, K("all six"), &CollectItems},
    {"SetEffectLayer", 1, K("sp en pl"), &SetEffectLayer},
    {"Slow", 1, K("sp pl"), &Slow<0>},
    {"Slow", 1, K("en st"), &Slow<1>},
};

}  // namespace

// Slow and SuperNaturalBorder each have two rows under one name. This works because their script
// kinds do not overlap; giving both rows a common kind would make the name ambiguous for it.
extern const BuiltinBindingList kPlayStateBuiltins = QV_BINDING_LIST(kRows);
