// The player base: what every player of a play has (position, lives, bombs, speeds,
// invincibility, graze radius, the border-of-life window, the item collect line, the life icon)
// and the five-state machine its Work runs: moving by the virtual keys, the body circle for the
// collision resolver, a hit turned into the miss sequence (a short window in which a bomb still
// saves the player, then the loss of a life, the respawn or the continue), the debug keys. The
// one player of a play is task 1006 (work 1, draw 3); its state is the task's user value, so
// SetTaskValue(1006, n) sets it from outside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "directx/sprite_quad.h"
#include "stg/world/stg_object_base.h"

class CTextureData;

// The player's state (the task's user value).
enum PlayerState : int32_t {
  PLAYER_NORMAL = 0,
  PLAYER_NO_LIVES = 1,   // waiting for the continue screen
  PLAYER_EVENT = 2,      // a dialogue runs: the player moves but neither shoots nor bombs
  PLAYER_RESPAWN = 3,    // invisible until it returns
  PLAYER_BORDER = 4,     // hit, and a bomb may still save it
};

// A body circle registered in the last Work.
struct PlayerBodyCircle {
  float x = 0.0f, y = 0.0f, radius = 0.0f;
};

// A texture found by name and kept while the texture list does not change, so that a missing
// picture is looked for (and logged) once per change of the list, not once per frame.
class CachedTexture {
 public:
  explicit CachedTexture(std::string name = std::string()) : m_name(std::move(name)) {}
  void SetName(const std::string& name);
  const std::string& GetName() const { return m_name; }
  // Null when no texture of that name is loaded (or there is no texture list).
  CTextureData* Get();

 private:
  std::string m_name;
  CTextureData* m_texture = nullptr;
  const void* m_list = nullptr;
  uint64_t m_generation = 0;
};

class CSTGPlayerBase : public CSTGCharBase {
 public:
  // Frames of the respawn wait and of the wait for the continue screen.
  static constexpr int32_t kRespawnFrames = 60;
  // The invincibility a miss, a respawn and a continue give at least.
  static constexpr int32_t kMissInvincibility = 120;
  // The debug key I's invincibility.
  static constexpr int32_t kDebugInvincibility = 0x400000;
  // The start position's y.
  static constexpr float kStartY = 400.0f;
  // The margins of the play area the player keeps inside.
  static constexpr float kMarginX = 12.0f;
  static constexpr float kMarginY = 16.0f;
  // Kept: the diagonal factor in single precision, a little above 1 / sqrt 2.
  static constexpr float kDiagonal = 0.7072136f;
  static constexpr const char* kSystemTexture = "img\\System.png";

  // At the start position, in state 0, with the play's initial lives.
  CSTGPlayerBase();
  // Slow motion of the player's source (0) ends with the player.
  ~CSTGPlayerBase() override;

  void Work() override;
  // The collision resolver's call: the border breaks, or the miss sequence starts.
  void Hit() override;

  virtual void StateNormal();
  virtual void StateNoLives();
  virtual void StateEvent() {}
  virtual void StateRespawn();
  virtual void StateBorderOfLife();
  // The fast speed, or the slow one with the slow key held (or while a bomb runs, for a player
  // whose m_slowWhileBombing is set).
  void Move();
  // The bomb key: the border breaks in its place, or a bomb is spent and the spell starts
  // (StartSpell); a spell that fails to start is not counted.
  void Bomb();
  // The built-in players' spell by the slow key, with its flash; false when it did not start.
  virtual bool StartSpell();
  virtual void SpellNormal() {}
  virtual void SpellSlow() {}
  // The continue screen's call after it turned the player's work and draw back on.
  virtual void ContinueReset();
  // The stage-play object's call at every stage start.
  virtual void StageReset();

  // 0 clears the invincibility; a smaller n than the invincibility left changes nothing;
  // otherwise the invincibility becomes n and the ring scale step 1 / n.
  void SetInvincibility(int32_t n);
  // The body circles kept from the last Work, registered again (the time stop's call while it
  // holds the player's Work); only while the player can be hit (state 0, not invincible).
  void RegisterHitCircles();
  // A body circle registered now and kept for RegisterHitCircles.
  void AddBodyCircle(float x, float y, float radius);

  int32_t GetState() const { return m_taskValue; }
  void SetState(int32_t state) { m_taskValue = state; }
  // The centre of the play area, y 400.
  float StartX() const;
  void ReturnToStart();
  const std::vector<PlayerBodyCircle>& GetBodyCircles() const { return m_bodyCircles; }

  // --- The fields, in the engine's order ---
  int32_t m_invincibility = 0;
  // Kept: sqrt(360), not a round number.
  double m_grazeRadius = 18.973665961010276;
  // Frame of the built-in players' shot cycle; -1 idle.
  int32_t m_shotCounter = -1;
  // Frames left in states 1, 3 and 4.
  int32_t m_stateCountdown = 0;
  // Length of the next border window, its start value, and what every hit takes off it.
  int32_t m_rebirthFrames = 15;
  int32_t m_initialRebirthFrames = 15;
  int32_t m_rebirthReduction = 3;
  int32_t m_initialBombs = 3;
  // 0 to 1 while the slow key is held: the hit marker's alpha.
  float m_slowFade = 0.0f;
  int32_t m_shotForbidden = 0;
  int32_t m_bombForbidden = 0;
  // A forbidding of bombs the player itself holds; nothing sets it (the query reads 0).
  int32_t m_bombLocked = 0;
  // 1 after a forgiven miss (the boss's last spell); every normal frame clears it.
  int32_t m_borderFlag = 0;
  // The shot key was still held when the shot cycle passed its threshold.
  int32_t m_fireAgain = 0;
  // A script's CallSpellCard this frame.
  int32_t m_spellRequest = 0;
  // Horizontal motion of the last Move: 0 none, 1 left, 2 right.
  int32_t m_direction = 0;
  // Move turns m_direction (the built-in players' sprite row) to the motion; a script player
  // draws its own picture and keeps it.
  bool m_moveTurnsSprite = true;
  // Move takes the slow speed while a player bomb runs (the built-in players but the first).
  bool m_slowWhileBombing = false;
  // Items above this screen y are all collected.
  int32_t m_itemCollectLine = 160;
  // Set by Move when it used the slow speed; cleared at the start of Work.
  int32_t m_slowThisFrame = 0;
  // 1 / n of the last SetInvincibility(n): the invincibility ring's scale step.
  float m_ringScaleStep = 0.0f;
  int32_t m_lives = 5;
  int32_t m_initialLives = 5;
  float m_bombs = 3.0f;
  float m_fastSpeed = 4.0f;
  float m_slowSpeed = 1.6f;
  // The icon the heads-up display draws per life.
  std::string m_lifeImagePath;
  SourceRect m_lifeImageRect;

 protected:
  void LeavePlay() override;

  // Work's body circle at the player (x, y, radius 0: the built-in player is a point, the
  // bullets' radii decide), while it can be hit.
  virtual void RegisterBodyCircle() { AddBodyCircle(m_x, m_y, 0.0f); }
  // The state handlers of the built-in players and the script player share this border
  // window; `spell_request` also accepts a script's CallSpellCard in place of the bomb key.
  void BorderWindowWithLastBomb(bool accept_spell_request);
  // The end of a respawn wait, forgiven (border flag 1) or counted as a miss.
  void EndRespawn(bool forgiven);
  // The movement of Move, with the speed to use.
  void MoveBy(float speed);
  // Whether a player bomb is running (an effect under EFFECT_ID_PLAYER_BOMB).
  static bool BombRunning();
  // Whether the boss is in its last spell.
  static bool BossInLastSpell();
  // The boss's life becomes 0 (the last-spell rule).
  static void EndBossLastSpell();
  // Drawn over the player: the hit marker of the slow fade, the invincibility ring.
  void DrawHitMarker();
  void DrawInvincibilityRing();

  std::vector<PlayerBodyCircle> m_bodyCircles;
  CachedTexture m_systemTexture{kSystemTexture};
};

// The state of a virtual key this frame; free without an input object.
int32_t PlayerKey(int32_t virtual_key);
// Pressed this frame or held.
bool PlayerKeyDown(int32_t virtual_key);

// The player of the play (task 1006), when it is one.
CSTGPlayerBase* FindPlayer();
