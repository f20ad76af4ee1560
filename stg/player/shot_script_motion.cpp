/*
 * Moves a scripted shot by one frame at a time, following a mode and the numbers stored for it. A
 * set-up call aims the shot or records a curve and picks the mode; Update then reads that state
 * each frame and falls back to straight flight once the move is over. The set-ups leave each
 * other's fields alone, so the last one called decides which fields count. Except on a curve, the
 * position changes in one shared step along the shot's angle and speed.
 */
#include "stg/player/shot_script_motion.h"

#include <cmath>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/real_to_int.h"
#include "stg/player/shot_math.h"
#include "stg/world/stg_object_base.h"

namespace {

double Distance(float x1, float y1, float x2, float y2) {
  const double dx = static_cast<double>(x2) - static_cast<double>(x1);
  const double dy = static_cast<double>(y2) - static_cast<double>(y1);
  return std::sqrt(dx * dx + dy * dy);
}

float AngleTo(float x1, float y1, float x2, float y2) {
  return static_cast<float>(
      std::atan2(static_cast<double>(y2) - y1, static_cast<double>(x2) - x1) * kShotScriptRadToDeg);
}

// Frame counts below 1 would divide by zero or walk a curve backwards for ever.
float AtLeastOne(float frames) { return frames >= 1.0f ? frames : 1.0f; }

void Advance(CSTGObjectBase& shot) {
  const ShotDirection d = ShotDirectionOf(shot.m_angle);
  shot.m_x = ShotStep(shot.m_x, d.c, shot.m_speed);
  shot.m_y = ShotStep(shot.m_y, d.s, shot.m_speed);
}

}  // namespace

void ShotHermitePoint(float s, float p0x, float p0y, float t0x, float t0y, float p1x, float p1y,
                      float t1x, float t1y, float* x, float* y) {
  // The four weights blend start, start tangent, end and end tangent. At s = 0 they are 1, 0, 0, 0
  // (the start), at s = 1 they are 0, 0, 1, 0 (the end), and at s = 0.5 they are 0.5, 0.125, 0.5,
  // -0.125.
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h1 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h2 = s3 - 2.0f * s2 + s;
  const float h3 = -2.0f * s3 + 3.0f * s2;
  const float h4 = s3 - s2;
  *x = h1 * p0x + h2 * t0x + h3 * p1x + h4 * t1x;
  *y = h1 * p0y + h2 * t0y + h3 * p1y + h4 * t1y;
}

// `speed` only sizes the frame count and m_speed is not written, so the two must agree for the
// shot to arrive. A distance of 100 at speed 3 gives 33 frames, which cover 99.
void ShotScriptMotion::MoveTo01(CSTGObjectBase& shot, float x, float y, float speed) {
  shot.m_angle = AngleTo(shot.m_x, shot.m_y, x, y);
  // A speed of 0 divides to an infinity (a NaN at the point itself), which the conversion makes
  // a count of 0: the move stops, with speed 0, at the next update.
  frames = static_cast<float>(RealToInt(Distance(shot.m_x, shot.m_y, x, y) / speed));
  mode = kShotMoveCounted;
}

void ShotScriptMotion::MoveTo02(CSTGObjectBase& shot, float x, float y, float n) {
  n = AtLeastOne(n);
  shot.m_angle = AngleTo(shot.m_x, shot.m_y, x, y);
  shot.m_speed = static_cast<float>(Distance(shot.m_x, shot.m_y, x, y) / n);
  // The count is not rounded: 2.5 runs 1.5, 0.5, -0.5 past the exact 0 that Update waits for, and
  // the shot flies on.
  frames = n;
  mode = kShotMoveCounted;
}

void ShotScriptMotion::MoveTo03(CSTGObjectBase& shot, float x, float y, float w, float max_speed) {
  targetX = x;
  targetY = y;
  weight = w;
  maxSpeed = max_speed;
  shot.m_angle = AngleTo(shot.m_x, shot.m_y, x, y);
  mode = kShotMoveWeighted;
}

void ShotScriptMotion::MoveHermite(CSTGObjectBase& shot, float x, float y, float start_length,
                                   float start_angle, float end_length, float end_angle,
                                   float n) {
  mode = kShotMoveHermite;
  s = 0.0f;
  startX = shot.m_x;
  startY = shot.m_y;
  const ShotDirection a = ShotDirectionOf(start_angle);
  startTangentX = static_cast<float>(start_length * a.c);
  startTangentY = static_cast<float>(start_length * a.s);
  endX = x;
  endY = y;
  const ShotDirection b = ShotDirectionOf(end_angle);
  endTangentX = static_cast<float>(end_length * b.c);
  endTangentY = static_cast<float>(end_length * b.s);
  // The first update takes the point at s = 0, the start itself, so for that frame the shot has
  // speed 0 and angle 0.
  step = 1.0f / AtLeastOne(n);
}

void ShotScriptMotion::MoveRandom01(CSTGObjectBase& shot, float rx, float ry, float max_speed,
                                    float left, float top, float right, float bottom) {
  MersenneTwister& random = GameRandom();
  // Both draws happen on every call; skipping or swapping one would change every later value taken
  // from the shared generator.
  if (random.GetReal(0.0, 256.0) < 128.0) rx = -rx;
  if (random.GetReal(0.0, 256.0) < 128.0) ry = -ry;
  // Kept: "left of left and right of right" at once (an inverted box) means no step.
  auto axis = [](float from, float d, float low, float high) {
    const float p = from + d;
    if (p < low && p > high) return 0.0f;
    // From 10 with a step of -20 and a low edge of 0 the target would be -10, so the step becomes
    // +20 and the target 30. The turned step is not tested against the other edge.
    if (p < low) return std::fabs(d);
    if (p > high) return -std::fabs(d);
    return d;
  };
  const float sx = axis(shot.m_x, rx, left, right);
  const float sy = axis(shot.m_y, ry, top, bottom);
  MoveTo03(shot, shot.m_x + sx, shot.m_y + sy, 15.0f, max_speed);
}

void ShotScriptMotion::Stop(CSTGObjectBase& shot) {
  shot.m_speed = 0.0f;
  frames = 0.0f;
  mode = kShotMoveStraight;
}

void ShotScriptMotion::Update(CSTGObjectBase& shot) {
  switch (mode) {
    case kShotMoveCounted:
      // Kept: the move ends only on exactly 0 frames left.
      if (frames == 0.0f) {
        shot.m_speed = 0.0f;
        mode = kShotMoveStraight;
      }
      frames -= 1.0f;
      break;
    case kShotMoveWeighted: {
      double d = Distance(shot.m_x, shot.m_y, targetX, targetY);
      // Within one unit the move counts as finished; the shot stays where it is and is not set
      // onto the target.
      if (d < 1.0) {
        mode = kShotMoveStraight;
        shot.m_speed = 0.0f;
        d = 0.0;
      }
      // At the end the speed is 0 whatever the weight (0 / 0 would give a NaN speed).
      float speed = d == 0.0 ? 0.0f : static_cast<float>(d / weight);
      if (speed > maxSpeed) speed = maxSpeed;
      shot.m_speed = speed;
      break;
    }
    case kShotMoveHermite: {
      float px = 0, py = 0;
      ShotHermitePoint(s, startX, startY, startTangentX, startTangentY, endX, endY, endTangentX,
                       endTangentY, &px, &py);
      s += step;
      // s has moved on before this test. With a step of 0.25 the points at 0, 0.25, 0.5 and 0.75
      // are taken, and the next update ends the move.
      if (s > 1.0f) {
        // Kept: the curve's last point is computed but not taken.
        shot.m_speed = 0.0f;
        mode = kShotMoveStraight;
        return;
      }
      // Speed and angle are measured from the old position, so they must be worked out before m_x
      // and m_y change.
      shot.m_speed = static_cast<float>(Distance(shot.m_x, shot.m_y, px, py));
      shot.m_angle = AngleTo(shot.m_x, shot.m_y, px, py);
      shot.m_x = px;
      shot.m_y = py;
      return;
    }
    default:
      break;
  }
  // Runs after the switch, so a speed set there counts in the same frame. The curve has returned
  // by now, as it places the shot itself.
  Advance(shot);
}
