// The enemy base: what every enemy carries whichever script language drives it (life, timer,
// damage rates, invincibility, score, the movement state and the coordinate settings), how it
// takes shot and bomb damage, and the move orders with their per-frame update that both script
// languages share.
#pragma once

#include <cstdint>
#include <string>

#include "stg/world/stg_object_base.h"

class CSTGEnemyBase : public CSTGCharBase {
 public:
  // A timer maximum at or above this means no time limit (the timer then stands still).
  static constexpr int32_t kNoTimeLimit = 0x3C0000;
  // SetLife's ceiling, in both script languages.
  static constexpr int32_t kMaxLife = 0x640000;
  // The boss's life bar fills in over a second.
  static constexpr float kLifeBarFadeStep = 0.016666668f;

  // Movement modes.
  static constexpr int32_t kMoveStraight = 0;
  static constexpr int32_t kMoveTimed = 1;
  static constexpr int32_t kMoveApproaching = 2;
  static constexpr int32_t kMoveCurved = 3;

  // Coordinate types of the positions the KW built-ins receive.
  static constexpr int32_t kCoordinateAbsolute = 0;
  static constexpr int32_t kCoordinateRelative = 1;  // to the origin
  static constexpr int32_t kCoordinateParent = 2;    // to the master enemy

  CSTGEnemyBase();
  ~CSTGEnemyBase() override = default;

  // The enemy manager runs the leaving step the moment the enemy leaves its slot; an enemy's
  // LeavePlay holds its "Finalize", its children and the boss's decorations.

  // Unless invincible: life -= damage x the shot damage rate, floored at 0. The hit counts
  // either way.
  virtual void AddShotDamage(double damage);
  // Unless invincible: life -= damage x the bomb damage rate, floored at 0. No hit is counted.
  virtual void AddBombDamage(double damage);
  // The spell-card bonus a capture would pay now; the base's is its score.
  virtual int32_t GetSpellCardBonus();

  // SetLife of both languages: life and its maximum, clamped to 0 .. kMaxLife. The life bar
  // fills in again when `bar_fills_in` (the boss step is the only one or the first of its
  // group, BossStepList::IsFirstOfGroup), else it stands full.
  void SetLife(int32_t life, bool bar_fills_in);
  // One alive frame of the life bar's filling in, up to full.
  void StepLifeBar();
  // A child's death in both languages: its explosion, its score paid by the rate, and the rate
  // raised by `rate_gain`, each language's own.
  void PayChildDeath(float rate_gain);
  // The end of a boss's death sequence in both languages, after the boss has left the enemy
  // manager at (x, y): the boss of the next step `next_path` (read before it left) starts
  // there through `start_next`, of the leaving boss's language; past the last step, the last
  // explosion.
  static void HandOverBoss(const std::string& next_path, float x, float y,
                           void (*start_next)(const std::string& path, float x, float y));

  // Move orders (absolute positions); each replaces the move in progress.
  // To (x, y) at `speed`: a timed move of distance / speed frames (truncated).
  void MoveToAtSpeed(float x, float y, float speed);
  // To (x, y) in `frames` frames (at least 1).
  void MoveToInFrames(float x, float y, int32_t frames);
  // Towards (x, y), at distance / weight pixels a frame but never above `max_speed`; ends
  // within a pixel of the point.
  void MoveToApproaching(float x, float y, float weight, float max_speed);
  // Along the cubic Hermite curve from here to (x, y) with the two tangents, in `frames` steps.
  void MoveAlongCurve(float x, float y, float start_speed, float start_angle, float end_speed,
                      float end_angle, int32_t frames);
  // An approach (weight 15) to a point dx, dy away in a random direction on each axis, turned
  // back where it would leave the box. Always two draws of the game generator.
  void MoveRandomlyInBox(float dx, float dy, float max_speed, float left, float top, float right,
                         float bottom);
  // The move of one frame; the enemy's Work calls it once a frame while the enemy lives.
  void UpdateMotion();

  // Motion values for GetSpeedX and GetSpeedY: the x and y steps of a timed move, the signs of
  // the motion of the others.
  float m_velocityX = 0.0f;
  float m_velocityY = 0.0f;
  double m_life = 0.0;
  double m_maxLife = 0.0;
  // The life bar's share drawn, 0 .. 1.
  float m_lifeBarFade = 0.0f;
  // Shot hits since the enemy's last Work (which clears it after its script ran).
  int32_t m_hitsThisFrame = 0;
  int32_t m_moveMode = kMoveStraight;
  int32_t m_frameCount = 0;
  int32_t m_timer = kNoTimeLimit;
  int32_t m_timerMax = kNoTimeLimit;
  // A child's reward when destroyed; the boss's spell-card base value (above 0: a spell card).
  int32_t m_score = 0;
  // The enemy's own movement speed and direction (degrees). The object base's speed and angle
  // are not used by enemy movement; the object built-ins read and write those.
  float m_moveSpeed = 0.0f;
  float m_moveAngle = 0.0f;
  float m_targetX = 0.0f;
  float m_targetY = 0.0f;
  int32_t m_approaching = 0;
  float m_weight = 0.0f;
  float m_maxSpeed = 0.0f;
  // The curve: start point, start tangent, end point, end tangent, parameter and its step.
  float m_curveStartX = 0.0f;
  float m_curveStartY = 0.0f;
  float m_curveStartTangentX = 0.0f;
  float m_curveStartTangentY = 0.0f;
  float m_curveEndX = 0.0f;
  float m_curveEndY = 0.0f;
  float m_curveEndTangentX = 0.0f;
  float m_curveEndTangentY = 0.0f;
  float m_curveS = 0.0f;
  float m_curveStep = 0.0f;
  float m_remainingMoveFrames = 0.0f;
  int32_t m_invincibility = 0;
  double m_shotDamageRate = 1.0;
  double m_bombDamageRate = 1.0;
  // Shares of the damage passed on to the master enemy.
  double m_masterShotRate = 0.0;
  double m_masterBombRate = 0.0;
  // VanishEnemy: the enemy leaves without dying (its deletion flag for the object built-ins).
  int32_t m_vanished = 0;
  int32_t m_masterVanished = 0;
  int32_t m_gotBonus = 0;
  // 1 once the boss's script called LastSpell: a miss of the player is forgiven then.
  int32_t m_lastSpell = 0;
  int32_t m_coordinateType = kCoordinateAbsolute;
  float m_originX = 0.0f;
  float m_originY = 0.0f;
};

// Radians to degrees in the enemy movement. Kept: 180 / 3.14, not 180 / pi; scripts and
// replays see the slightly turned directions it gives.
double EnemyRadiansToDegrees(double radians);
