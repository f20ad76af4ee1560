/*
 * Turns keys, hits and countdowns into the player's position, lives and bombs. Work dispatches on
 * the state once a frame; Hit, called from outside, opens the border window, whose handler leads
 * to the respawn or to the no-lives wait, and both of those lead back to the normal state. The
 * three waiting states share m_stateCountdown, so the code that enters one sets it. m_borderFlag
 * carries the forgiveness of a miss from the window to the end of the respawn. The texture cache
 * and the key helpers at the top serve the drawing and the movement.
 */
#include "stg/player/player_base.h"

#include <cmath>

#include "base/real_to_int.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_lookup.h"
#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/dik_codes.h"
#include "stg/host/play_field.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/player_world.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/collision_resolver.h"
#include "stg/world/enemy_base.h"
#include "stg/world/hit_player.h"
#include "stg/world/items.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace {

// Beyond this many pixels outside the area the clamp no longer steps pixel by pixel: a script
// may set any position, and a float far enough out never changes by 1.0.
constexpr float kClampStepLimit = 65536.0f;
// The enemy shots lose this much life every frame of the respawn and no-lives waits.
constexpr int32_t kWaitWeakening = 4;
// The system sound effect of a miss.
constexpr int kMissSE = 2;
// The hit marker's and the ring's cells in "img\System.png".
constexpr SourceRect kHitMarkerRect = {4, 91, 10, 97};
constexpr SourceRect kRingRect = {1, 384, 127, 511};
constexpr uint32_t kRingColour = 0xFFFF8080u;
constexpr uint32_t kNoSpecular = 0x00FFFFFFu;

// Steps v back inside [low, high] by whole pixels, as the engine always has (the fraction of
// the position survives); a value too far out goes straight to the edge. NaN stays as it is.
float ClampByPixels(float v, float low, float high) {
  // The result need not be the edge itself: with low 12, a v of 9.3 goes 10.3, 11.3, 12.3 and
  // stops there. NaN fails each comparison and falls through.
  if (v < low) {
    if (low - v > kClampStepLimit) return low;
    while (v < low) v += 1.0f;
  }
  if (v > high) {
    if (v - high > kClampStepLimit) return high;
    while (v > high) v -= 1.0f;
  }
  return v;
}

// A longer invincibility is never cut short by this. It leaves m_ringScaleStep alone, which is why
// DrawInvincibilityRing has to cap its scale.
void Raise(int32_t& value, int32_t at_least) {
  if (value < at_least) value = at_least;
}

// The collision resolver's view of the play's player (task 1006), looked up at every question,
// so that a player replaced or removed between frames is never answered for.
bool AnswerHitPlayer(void*, HitPlayer* out) {
  // out is written only when the answer is true; on false the caller's values stand.
  CSTGPlayerBase* p = FindPlayer();
  if (p == nullptr) return false;
  out->object = p;
  out->invincibility = p->m_invincibility;
  out->grazeRadius = p->m_grazeRadius;
  return true;
}

}  // namespace

int32_t PlayerKey(int32_t virtual_key) {
  return g_pDirectInput != nullptr ? g_pDirectInput->GetVirtualKeyState(virtual_key) : KEY_FREE;
}

bool PlayerKeyDown(int32_t virtual_key) {
  int32_t s = PlayerKey(virtual_key);
  return s == KEY_PUSH || s == KEY_HOLD;
}

CSTGPlayerBase* FindPlayer() { return FindTaskAs<CSTGPlayerBase, TASK_PLAYER>(); }

void CachedTexture::SetName(const std::string& name) {
  // Setting the same name again keeps the cached texture, so a caller may do it every frame. For a
  // new name, the null m_list below can never equal a live list, which forces the next Get to
  // search.
  if (name == m_name) return;
  m_name = name;
  m_list = nullptr;
}

CTextureData* CachedTexture::Get() {
  CTextureList* list = g_pTextureList;
  if (list == nullptr || m_name.empty()) return nullptr;
  // The pointer comparison notices a replaced list, the generation a change inside the same one. A
  // failed search is stored like a found texture, so null is also remembered until the list
  // changes.
  if (m_list != list || m_generation != list->GetGeneration()) {
    m_texture = list->FindTexture(m_name);
    m_list = list;
    m_generation = list->GetGeneration();
  }
  return m_texture;
}

CSTGPlayerBase::CSTGPlayerBase() {
  // Without a play the field defaults stand, 5 lives and 5 initial lives.
  if (g_pSTGSystem != nullptr) {
    m_lives = g_pSTGSystem->m_initialLives;
    m_initialLives = g_pSTGSystem->m_initialLives;
  }
  m_taskValue = PLAYER_NORMAL;
  ReturnToStart();
  // The registered function holds no pointer to this player and finds the current one by task, so
  // a second player may register it again without harm.
  SetHitPlayerLookup(&AnswerHitPlayer, nullptr);
}

CSTGPlayerBase::~CSTGPlayerBase() { Leave(); }

// The play's pointer is cleared only while it still points here, so an old player that goes after
// its replacement was installed does not detach the new one.
void CSTGPlayerBase::LeavePlay() {
  if (g_pSystem != nullptr) g_pSystem->SetSlow(0, 0);
  // Whoever deletes the player (a stage clear, the continue, the play's end), the play never
  // reads it again.
  if (g_pSTGSystem != nullptr && g_pSTGSystem->m_playerTask == this) g_pSTGSystem->m_playerTask = nullptr;
}

float CSTGPlayerBase::StartX() const {
  // Integer division, so half a pixel is dropped: a left of 10 and a width of 5 give 25 / 2 = 12.
  return static_cast<float>((2 * kPlayField.left + kPlayField.width) / 2);
}

void CSTGPlayerBase::ReturnToStart() {
  m_x = StartX();
  m_y = kStartY;
}

void CSTGPlayerBase::Work() {
  // Emptied before the handlers run, so that the list holds this frame's circles alone and
  // RegisterHitCircles cannot repeat older ones.
  m_bodyCircles.clear();
  m_slowThisFrame = 0;

  // The normal handler runs ahead of the switch and the state is read again after it, so a state
  // entered in StateNormal gets its own handler in the same frame.
  if (GetState() == PLAYER_NORMAL) StateNormal();
  switch (GetState()) {
    case PLAYER_NO_LIVES:
      // Nothing below runs in this state; the handler may have ended the scene, and this
      // player with it.
      StateNoLives();
      return;
    case PLAYER_EVENT:
      StateEvent();
      break;
    case PLAYER_RESPAWN:
      StateRespawn();
      break;
    case PLAYER_BORDER:
      StateBorderOfLife();
      break;
    default:
      break;
  }

  // Only KEY_HOLD counts, not the frame of the press. The fade takes about 20 held frames to reach
  // 1 (20 x 0.05) and drops to 0 at once on release.
  if (PlayerKey(VK_SLOWMOVE) == KEY_HOLD) {
    m_slowFade += 0.05f;
    if (m_slowFade > 1.0f) m_slowFade = 1.0f;
  } else {
    m_slowFade = 0.0f;
  }

  // Tested before the count goes down: the frame that takes the invincibility from 1 to 0 still
  // registers no circle, and the player can first be hit in the next one.
  if (m_invincibility == 0 && GetState() == PLAYER_NORMAL) RegisterBodyCircle();
  if (m_invincibility > 0) --m_invincibility;
  // A script's CallSpellCard counts for this frame only.
  m_spellRequest = 0;

  CSTGPlayState* play = g_pSTGSystem;
  if (play != nullptr && play->m_debugKeysAllowed == 1 && play->m_replaying == 0 &&
      g_pDirectInput != nullptr) {
    // Each of the three keys calls this even when it changes no value, because a recording cannot
    // reproduce what a debug key did. Replays do not answer the keys.
    auto used = [play] {
      play->m_usedDebugKey = 1;
      play->StopRecording();
    };
    if (g_pDirectInput->GetKeyboardKeyState(inp::dik::kI) == KEY_PULL) {
      if (m_invincibility <= kDebugInvincibility) {
        m_invincibility = kDebugInvincibility;
        m_ringScaleStep = 1.0f / static_cast<float>(kDebugInvincibility);
      }
      used();
    }
    if (g_pDirectInput->GetKeyboardKeyState(inp::dik::kU) == KEY_PULL) {
      m_invincibility = 0;
      used();
    }
    if (g_pDirectInput->GetKeyboardKeyState(inp::dik::kF) == KEY_PUSH) {
      m_lives = m_initialLives;
      m_bombs = 5.0f;
      used();
    }
  }
}

void CSTGPlayerBase::AddBodyCircle(float x, float y, float radius) {
  // The circle is kept below even without a resolver; the time stop's replay reads the kept list.
  if (g_pSTGTaskHit != nullptr) {
    g_pSTGTaskHit->AddBodyCircle(x, y, radius, CSTGTaskHit::kSidePlayer, 0);
  }
  m_bodyCircles.push_back({x, y, radius});
}

void CSTGPlayerBase::RegisterHitCircles() {
  if (m_invincibility != 0 || GetState() != PLAYER_NORMAL || g_pSTGTaskHit == nullptr) return;
  // Goes straight to the resolver and not through AddBodyCircle, which would append to
  // m_bodyCircles while this loop walks it.
  for (const PlayerBodyCircle& c : m_bodyCircles) {
    g_pSTGTaskHit->AddBodyCircle(c.x, c.y, c.radius, CSTGTaskHit::kSidePlayer, 0);
  }
}

void CSTGPlayerBase::SetInvincibility(int32_t n) {
  if (n == 0) {
    m_invincibility = 0;
    return;
  }
  // Zero has returned above, so the division below has a divisor other than 0. With 120 frames
  // left, 60 is ignored, while 120 or more is taken and restarts the ring at full scale.
  if (n < m_invincibility) return;
  m_invincibility = n;
  m_ringScaleStep = 1.0f / static_cast<float>(n);
}

bool CSTGPlayerBase::BombRunning() {
  return g_pSTGTaskEffect != nullptr && g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_BOMB) != nullptr;
}

bool CSTGPlayerBase::BossInLastSpell() {
  CSTGEnemyBase* boss = g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetBoss() : nullptr;
  return boss != nullptr && boss->m_lastSpell == 1;
}

void CSTGPlayerBase::EndBossLastSpell() {
  CSTGEnemyBase* boss = g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetBoss() : nullptr;
  if (boss != nullptr) boss->m_life = 0.0;
}

void CSTGPlayerBase::Hit() {
  CSTGPlayerWorld& world = PlayerWorld();
  switch (world.GetBorderState()) {
    case CSTGPlayerWorld::kBorderBroken:
      return;
    // A raised border takes the hit: no window opens and no life is at stake, but the play counts
    // it as a bomb.
    case CSTGPlayerWorld::kBorderUp:
      world.BreakBorder();
      if (g_pSTGSystem != nullptr) g_pSTGSystem->CountBomb();
      return;
    case CSTGPlayerWorld::kNoBorder:
      break;
  }
  if (m_invincibility <= kMissInvincibility) {
    m_invincibility = kMissInvincibility;
    m_ringScaleStep = 1.0f / static_cast<float>(kMissInvincibility);
  }
  // The current length is used first and shortened for the next hit. With the defaults the windows
  // last 15, 12, 9, 6, 3 and then 0 frames, as long as bombs keep saving the player; EndRespawn
  // and ContinueReset restore the full length.
  m_stateCountdown = m_rebirthFrames;
  m_rebirthFrames -= m_rebirthReduction;
  if (m_rebirthFrames < 0) m_rebirthFrames = 0;
  SetState(PLAYER_BORDER);
  world.AddMissExplosion(m_x, m_y);
  world.PlaySystemSE(kMissSE);
}

void CSTGPlayerBase::StateNormal() { m_borderFlag = 0; }

void CSTGPlayerBase::BorderWindowWithLastBomb(bool accept_spell_request) {
  // Tested before the countdown moves, so the first frame of the window already settles it: no
  // life is taken, and flag 1 makes StateRespawn end with a forgiven miss.
  if (BossInLastSpell()) {
    EndBossLastSpell();
    m_stateCountdown = kRespawnFrames;
    SetState(PLAYER_RESPAWN);
    if (g_pSTGSystem != nullptr) g_pSTGSystem->ForfeitSpellBonus();
    m_borderFlag = 1;
    return;
  }
  // A window of 15 gives 15 frames in which the bomb is tested; a window of 0 still gives one,
  // because the countdown is looked at only after the bomb.
  --m_stateCountdown;
  // The bomb comes before the countdown: a bomb on the window's last frame still saves.
  bool asked = PlayerKey(VK_BOMB) == KEY_PUSH || (accept_spell_request && m_spellRequest == 1);
  if (m_bombForbidden == 0 && !BombRunning() && asked && m_bombs >= 1.0f) {
    // The spell starts while the state is still PLAYER_BORDER; the normal state follows. The
    // invincibility that Hit gave stays.
    Bomb();
    SetState(PLAYER_NORMAL);
    return;
  }
  if (m_stateCountdown > 0) return;
  // The life is lost here, when the window closes, and not in Hit. With one life left the count
  // reaches 0 and the no-lives wait begins.
  --m_lives;
  m_stateCountdown = kRespawnFrames;
  if (m_lives > 0) {
    SetState(PLAYER_RESPAWN);
    Raise(m_invincibility, kMissInvincibility);
  } else {
    SetState(PLAYER_NO_LIVES);
  }
}

// No bomb is looked at here. A player that a bomb may save has to override this handler and call
// BorderWindowWithLastBomb.
void CSTGPlayerBase::StateBorderOfLife() {
  --m_stateCountdown;
  if (m_stateCountdown > 0) return;
  --m_lives;
  if (BossInLastSpell()) {
    // The life comes back and the window is tested again next frame.
    ++m_lives;
    EndBossLastSpell();
    if (g_pSTGSystem != nullptr) g_pSTGSystem->ForfeitSpellBonus();
    m_borderFlag = 1;
    return;
  }
  // One length serves both of the states that may follow.
  m_stateCountdown = kRespawnFrames;
  if (m_lives > 0) {
    PlayerWorld().AddMissExplosion(m_x, m_y);
    SetState(PLAYER_RESPAWN);
    Raise(m_invincibility, kMissInvincibility);
  } else {
    SetState(PLAYER_NO_LIVES);
    PlayerWorld().AddLastExplosion(m_x, m_y);
  }
}

void CSTGPlayerBase::EndRespawn(bool forgiven) {
  // A completed respawn gives the border window its full length back, undoing what earlier hits
  // took off.
  m_rebirthFrames = m_initialRebirthFrames;
  m_shotCounter = -1;
  m_fireAgain = 0;
  CSTGPlayState* play = g_pSTGSystem;
  if (!forgiven && play != nullptr) {
    play->CountMiss();
    play->ChargeMissRate();
  }
  Raise(m_invincibility, kMissInvincibility);
  SetState(PLAYER_NORMAL);
  // A forgiven miss keeps the bombs.
  if (!forgiven) m_bombs = static_cast<float>(m_initialBombs);
  ReturnToStart();
}

void CSTGPlayerBase::StateRespawn() {
  --m_stateCountdown;
  // Over the 60 frames of the wait this adds up to 60 x 4 = 240 life per shot.
  if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->WeakenAllEnemyShots(kWaitWeakening);
  if (m_borderFlag == 0 && g_pSTGSystem != nullptr) g_pSTGSystem->ForfeitSpellBonus();
  // Only the exact step to 0 ends the wait, so m_stateCountdown has to be at least 1 when the
  // state is entered.
  if (m_stateCountdown == 0) EndRespawn(m_borderFlag == 1);
}

void CSTGPlayerBase::StateNoLives() {
  --m_stateCountdown;
  if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->WeakenAllEnemyShots(kWaitWeakening);
  if (m_stateCountdown > 0) return;
  m_shotCounter = -1;
  m_fireAgain = 0;
  CSTGPlayState* play = g_pSTGSystem;
  if (play != nullptr) {
    play->ForfeitSpellBonus();
    play->CountMiss();
  }
  // Done before the replay branch, since no member may be touched once EndScene has been called.
  ReturnToStart();
  if (play != nullptr && play->m_replaying == 1) {
    // This player is deleted inside the call: nothing of it is touched afterwards.
    if (g_pSystem != nullptr) g_pSystem->EndScene(1);
    return;
  }
  if (g_pTaskManager != nullptr) {
    if (CTaskWorkSpace* screen = g_pTaskManager->MakeTask(TASK_CONTINUE)) {
      g_pTaskManager->AddTask(screen, TASK_CONTINUE, 3, 5);
    }
  }
  // Leaving the state at once keeps the next Work from finding the countdown still spent and
  // adding a second continue screen.
  SetState(PLAYER_NORMAL);
}

void CSTGPlayerBase::MoveBy(float s) {
  float vx = 0.0f, vy = 0.0f;
  // The later key wins: right over left, down over up.
  if (PlayerKeyDown(VK_LEFT)) vx = -s;
  if (PlayerKeyDown(VK_RIGHT)) vx = s;
  if (PlayerKeyDown(VK_UP)) vy = -s;
  if (PlayerKeyDown(VK_DOWN)) vy = s;
  // Keeps a diagonal about as fast as a straight move: a speed of 4 gives 2.8289 on each axis, a
  // length of 4.0006.
  if (vx != 0.0f && vy != 0.0f) {
    vx *= kDiagonal;
    vy *= kDiagonal;
  }
  m_x += vx;
  m_y += vy;

  const float left = static_cast<float>(kPlayField.left);
  const float top = static_cast<float>(kPlayField.top);
  const float width = static_cast<float>(kPlayField.width);
  const float height = static_cast<float>(kPlayField.height);
  m_x = ClampByPixels(m_x, left + kMarginX, left + width - kMarginX);
  m_y = ClampByPixels(m_y, top + kMarginY, top + height - kMarginY);

  // Taken from the keys and not from the distance covered, so pushing against the edge of the
  // field still turns the sprite.
  if (m_moveTurnsSprite) m_direction = vx > 0.0f ? 2 : (vx < 0.0f ? 1 : 0);
  if (static_cast<float>(m_itemCollectLine) > m_y && g_pSTGItemManager != nullptr) {
    g_pSTGItemManager->CollectAll();
  }
}

void CSTGPlayerBase::Move() {
  float s = m_fastSpeed;
  if (PlayerKeyDown(VK_SLOWMOVE) || (m_slowWhileBombing && BombRunning())) {
    s = m_slowSpeed;
    m_slowThisFrame = 1;
  }
  MoveBy(s);
}

void CSTGPlayerBase::Bomb() {
  // The stock is not tested here: the caller makes sure of at least one bomb, as
  // BorderWindowWithLastBomb does.
  if (m_bombForbidden != 0 || BossInLastSpell()) return;
  CSTGPlayerWorld& world = PlayerWorld();
  CSTGPlayState* play = g_pSTGSystem;
  switch (world.GetBorderState()) {
    case CSTGPlayerWorld::kBorderBroken:
      return;
    case CSTGPlayerWorld::kBorderUp:
      // The border breaks in place of the bomb: no bomb is spent.
      world.BreakBorder();
      break;
    case CSTGPlayerWorld::kNoBorder:
      // Taken before StartSpell, so the spell's own code sees the reduced stock.
      m_bombs -= 1.0f;
      if (!StartSpell()) return;
      if (play != nullptr) play->ChargeBombRate();
      break;
  }
  // The bonus is forfeited here, for the border and the spell alike.
  if (play != nullptr) play->CountBomb();
}

// This base version reports a start every time; false can only come from an override.
bool CSTGPlayerBase::StartSpell() {
  if (PlayerKeyDown(VK_SLOWMOVE)) {
    SpellSlow();
  } else {
    SpellNormal();
  }
  PlayerWorld().AddSpellStartFlash(m_x, m_y);
  return true;
}

void CSTGPlayerBase::ContinueReset() {
  m_lives = m_initialLives;
  m_bombs = static_cast<float>(m_initialBombs);
  SetState(PLAYER_NORMAL);
  // Works like Raise but also restarts the ring at full scale. The position is left alone, as
  // StateNoLives has already put the player back at the start.
  if (m_invincibility < kMissInvincibility) {
    m_invincibility = kMissInvincibility;
    m_ringScaleStep = 1.0f / static_cast<float>(kMissInvincibility);
  }
  m_rebirthFrames = m_initialRebirthFrames;
}

// Lives, bombs, invincibility and the window length are not touched and carry over into the next
// stage.
void CSTGPlayerBase::StageReset() {
  SetState(PLAYER_NORMAL);
  m_slowFade = 0.0f;
  m_fireAgain = 0;
  ReturnToStart();
  m_shotCounter = -1;
}

void CSTGPlayerBase::DrawHitMarker() {
  CTextureData* t = m_systemTexture.Get();
  if (t == nullptr) return;
  // A full fade gives 192 and half a fade 96, so the marker is never fully opaque; the mask keeps
  // the value within the alpha byte.
  uint32_t alpha = static_cast<uint32_t>(RealToInt(static_cast<double>(m_slowFade * 192.0f))) & 0xFFu;
  t->DrawSprite(kHitMarkerRect.left, kHitMarkerRect.top, kHitMarkerRect.right,
                kHitMarkerRect.bottom, m_x, m_y, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                (alpha << 24) | 0x00FFFFFFu, kNoSpecular);
}

void CSTGPlayerBase::DrawInvincibilityRing() {
  if (m_invincibility < 1) return;
  CTextureData* t = m_systemTexture.Get();
  if (t == nullptr) return;
  // With 60 of 120 frames left the scale is 0.5, so the ring shrinks as the time runs out. The cap
  // matters after Raise: a count lifted to 120 with a step of 1 / 60 would give 2. The same count
  // is the angle, so the ring also turns as it falls.
  float s = static_cast<float>(m_invincibility) * m_ringScaleStep;
  if (s > 1.0f) s = 1.0f;
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBlendMode(2);
  t->DrawSprite(kRingRect.left, kRingRect.top, kRingRect.right, kRingRect.bottom, m_x, m_y, 0.5f,
                s, s, 0.0f, 0.0f, static_cast<float>(m_invincibility), kRingColour, kNoSpecular);
}
