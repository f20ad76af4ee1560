/*
 * Keeps an enemy's life and moves it about the field. A move order stores a mode with its
 * parameters and replaces the order before it; UpdateMotion then carries it out frame by frame and
 * falls back to straight motion at speed 0 when it ends. Straight, timed and approaching moves
 * step by m_moveSpeed along m_moveAngle, while a curve writes the position itself. m_velocityX and
 * m_velocityY are set alongside as values to read and do not drive the position here.
 */
#include "stg/world/enemy_base.h"

#include <cmath>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/shot_script_motion.h"
#include "stg/world/enemy_effects.h"

namespace {

// The sign of b - a as the motion values carry it.
float SignTowards(float from, float to) {
  if (to > from) return 1.0f;
  if (to < from) return -1.0f;
  // Reached for equal coordinates, and also when either is NaN, since both comparisons then fail.
  return 0.0f;
}

// Kept: the enemies' moves take the differences in single precision (the script shots' in
// double); their paths rest on it.
double Distance(float x1, float y1, float x2, float y2) {
  const double dx = static_cast<double>(x2 - x1);
  const double dy = static_cast<double>(y2 - y1);
  return std::sqrt(dx * dx + dy * dy);
}

// Degrees from (x1, y1) towards (x2, y2).
float DirectionTo(float x1, float y1, float x2, float y2) {
  return static_cast<float>(
      EnemyRadiansToDegrees(std::atan2(static_cast<double>(y2 - y1), static_cast<double>(x2 - x1))));
}

}  // namespace

// A quarter turn, pi / 2, comes out as about 90.05 degrees rather than 90.
double EnemyRadiansToDegrees(double radians) { return radians * 180.0 * (1.0 / 3.14); }

CSTGEnemyBase::CSTGEnemyBase() {
  m_objectKind = OBJ_ENEMY;
  m_size = 0.5f;
}

void CSTGEnemyBase::AddShotDamage(double damage) {
  if (m_invincibility <= 0) {
    // The rate scales the damage before the floor: with life 10, damage 8 at a rate of 1.5 takes
    // 12, and the life of -2 becomes 0.
    m_life -= damage * m_shotDamageRate;
    if (m_life < 0.0) m_life = 0.0;
  }
  ++m_hitsThisFrame;
}

void CSTGEnemyBase::AddBombDamage(double damage) {
  if (m_invincibility <= 0) {
    m_life -= damage * m_bombDamageRate;
    if (m_life < 0.0) m_life = 0.0;
  }
}

int32_t CSTGEnemyBase::GetSpellCardBonus() { return m_score; }

void CSTGEnemyBase::SetLife(int32_t life, bool bar_fills_in) {
  if (life < 0) life = 0;
  if (life > kMaxLife) life = kMaxLife;
  m_life = life;
  m_maxLife = life;
  m_lifeBarFade = bar_fills_in ? 0.0f : 1.0f;
}

// The score is paid before the rate goes up, so a child's own gain does not count towards its own
// score. Without a stage system only the explosion is made.
void CSTGEnemyBase::PayChildDeath(float rate_gain) {
  AddExplosion001(m_x, m_y);
  if (g_pSTGSystem != nullptr) {
    g_pSTGSystem->AddScoreByRate(m_score);
    g_pSTGSystem->AddRate(rate_gain);
  }
}

// Works from its arguments alone and reads no enemy, so it can run once the boss is gone.
// start_next is called unchecked and must be set whenever next_path is not empty.
void CSTGEnemyBase::HandOverBoss(const std::string& next_path, float x, float y,
                                 void (*start_next)(const std::string& path, float x, float y)) {
  if (!next_path.empty()) {
    start_next(next_path, x, y);
  } else {
    AddExplosion003(x, y, 4.25f, 0.3f, 60);
  }
}

void CSTGEnemyBase::StepLifeBar() {
  m_lifeBarFade += kLifeBarFadeStep;
  if (m_lifeBarFade > 1.0f) m_lifeBarFade = 1.0f;
}

// Truncating gives a whole frame count, which UpdateMotion needs to meet exactly 0. From (0, 0) to
// (30, 40) at speed 20 the distance 50 gives 2.5, so 2 frames: the enemy covers 40 pixels and
// stops on the third update.
void CSTGEnemyBase::MoveToAtSpeed(float x, float y, float speed) {
  m_approaching = 0;
  m_moveAngle = DirectionTo(m_x, m_y, x, y);
  const double a = m_moveAngle * kDegreesToRadians;
  m_velocityX = static_cast<float>(std::cos(a) * speed);
  m_velocityY = static_cast<float>(std::sin(a) * speed);
  m_moveSpeed = speed;
  // Kept: a speed of 0 gives an endless move (infinite or NaN frames never reach 0).
  m_remainingMoveFrames = static_cast<float>(std::trunc(Distance(m_x, m_y, x, y) / speed));
  m_moveMode = kMoveTimed;
}

void CSTGEnemyBase::MoveToInFrames(float x, float y, int32_t frames) {
  m_approaching = 0;
  m_moveAngle = DirectionTo(m_x, m_y, x, y);
  // At least 1 keeps the divisions below from dividing by zero.
  const int32_t n = frames < 1 ? 1 : frames;
  m_velocityX = (x - m_x) / static_cast<float>(n);
  m_velocityY = (y - m_y) / static_cast<float>(n);
  // The step's length becomes the speed, as UpdateMotion moves by angle and speed: 30 right and 40
  // down in 10 frames is a step of (3, 4), so speed 5.
  m_moveSpeed = static_cast<float>(
      std::sqrt(static_cast<double>(m_velocityX) * m_velocityX +
                static_cast<double>(m_velocityY) * m_velocityY));
  m_remainingMoveFrames = static_cast<float>(n);
  m_moveMode = kMoveTimed;
}

void CSTGEnemyBase::MoveToApproaching(float x, float y, float weight, float max_speed) {
  m_approaching = 1;
  // Kept: only the sign of the x motion, and the y motion left as it was.
  if (x > m_x) {
    m_velocityX = 1.0f;
  } else if (x < m_x) {
    m_velocityX = -1.0f;
  }
  m_targetX = x;
  m_targetY = y;
  m_weight = weight;
  m_maxSpeed = max_speed;
  m_moveMode = kMoveApproaching;
  // The direction is taken once, here. UpdateMotion does not aim again; it only derives the speed
  // from the distance left.
  m_moveAngle = DirectionTo(m_x, m_y, x, y);
}

void CSTGEnemyBase::MoveAlongCurve(float x, float y, float start_speed, float start_angle,
                                   float end_speed, float end_angle, int32_t frames) {
  m_moveMode = kMoveCurved;
  m_curveStartX = m_x;
  m_curveStartY = m_y;
  const double a1 = start_angle * kDegreesToRadians;
  m_curveStartTangentX = static_cast<float>(std::cos(a1) * start_speed);
  m_curveStartTangentY = static_cast<float>(std::sin(a1) * start_speed);
  m_curveEndX = x;
  m_curveEndY = y;
  const double a2 = end_angle * kDegreesToRadians;
  m_curveEndTangentX = static_cast<float>(std::cos(a2) * end_speed);
  m_curveEndTangentY = static_cast<float>(std::sin(a2) * end_speed);
  m_curveS = 0.0f;
  // 0 frames: an infinite step, so the move ends at its first update.
  m_curveStep = 1.0f / static_cast<float>(frames);
}

void CSTGEnemyBase::MoveRandomlyInBox(float dx, float dy, float max_speed, float left, float top,
                                      float right, float bottom) {
  MersenneTwister& random = GameRandom();
  if (random.GetReal(0.0, 256.0) < 128.0) dx = -dx;
  const float nx = m_x + dx;
  // Both can hold only when left is greater than right; the step on this axis is then dropped.
  if (nx < left && nx > right) {
    dx = 0.0f;
  } else if (nx < left) {
    // Turned inwards: at x 20 with left 10, a step of -30 would reach -10, so it becomes +30 and
    // aims at 50.
    dx = std::fabs(dx);
  } else if (nx > right) {
    dx = -std::fabs(dx);
  }
  if (random.GetReal(0.0, 256.0) < 128.0) dy = -dy;
  const float ny = m_y + dy;
  if (ny < top && ny > bottom) {
    dy = 0.0f;
  } else if (ny < top) {
    dy = std::fabs(dy);
  } else if (ny > bottom) {
    dy = -std::fabs(dy);
  }
  // A step turned back can overshoot the opposite side, so the target is clamped too: in a box
  // from 0 to 40, x 20 plus 30 turns into -10 and ends as 0.
  const float tx = m_x + dx < left ? left : std::fmin(m_x + dx, right);
  const float ty = m_y + dy < top ? top : std::fmin(m_y + dy, bottom);
  MoveToApproaching(tx, ty, 15.0f, max_speed);
}

void CSTGEnemyBase::UpdateMotion() {
  switch (m_moveMode) {
    case kMoveTimed:
      // Kept: the move ends only on exactly 0 frames left.
      if (m_remainingMoveFrames == 0.0f) {
        m_velocityX = 0.0f;
        m_velocityY = 0.0f;
        // Straight mode has no end of its own and keeps stepping by m_moveSpeed, so the speed must
        // be 0 for the enemy to stand still.
        m_moveSpeed = 0.0f;
        m_moveMode = kMoveStraight;
      }
      m_remainingMoveFrames -= 1.0f;
      break;
    case kMoveApproaching: {
      double d = Distance(m_x, m_y, m_targetX, m_targetY);
      if (d < 1.0) {
        m_velocityX = 0.0f;
        m_velocityY = 0.0f;
        m_moveSpeed = 0.0f;
        m_moveMode = kMoveStraight;
        d = 0.0;
      }
      // At the end the speed is 0 whatever the weight (0 / 0 would leave a NaN speed that
      // throws the enemy off the field).
      float speed = d == 0.0 ? 0.0f : static_cast<float>(d / m_weight);
      // With weight 15, 100 pixels left ask for 6.67 a frame, which a maximum of 3 cuts to 3; at
      // 30 pixels the speed is down to 2.
      if (speed > m_maxSpeed) speed = m_maxSpeed;
      m_moveSpeed = speed;
      break;
    }
    case kMoveCurved: {
      // The script shots' curve point, in single precision.
      float px = 0.0f, py = 0.0f;
      ShotHermitePoint(m_curveS, m_curveStartX, m_curveStartY, m_curveStartTangentX,
                       m_curveStartTangentY, m_curveEndX, m_curveEndY, m_curveEndTangentX,
                       m_curveEndTangentY, &px, &py);
      // With 4 frames the step is 0.25, so the updates take the points at 0, 0.25, 0.5 and 0.75.
      // The fifth reads the point at 1, steps to 1.25 and ends the move.
      m_curveS += m_curveStep;
      m_velocityX = SignTowards(m_x, px);
      m_velocityY = SignTowards(m_y, py);
      if (m_curveS > 1.0f) {
        // Kept: the point for the end of the curve is computed but not taken.
        m_velocityX = 0.0f;
        m_velocityY = 0.0f;
        m_moveSpeed = 0.0f;
        m_moveMode = kMoveStraight;
        return;
      }
      // Speed and angle are measured from the old position to the new one, so both come before m_x
      // and m_y are overwritten.
      m_moveSpeed = static_cast<float>(Distance(m_x, m_y, px, py));
      m_moveAngle = DirectionTo(m_x, m_y, px, py);
      m_x = px;
      m_y = py;
      // Leaves before the common step below, which would move the enemy a second time.
      return;
    }
    default:
      break;
  }
  const double a = m_moveAngle * kDegreesToRadians;
  m_x = static_cast<float>(m_x + std::cos(a) * m_moveSpeed);
  m_y = static_cast<float>(m_y + std::sin(a) * m_moveSpeed);
}

