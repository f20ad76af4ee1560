// Enemy movement: the five move orders and the per-frame update, with their kept quirks.
#include <gtest/gtest.h>

#include <cmath>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "stg/world/enemy_base.h"

namespace {

CSTGEnemyBase At(float x, float y) {
  CSTGEnemyBase e;
  e.m_x = x;
  e.m_y = y;
  return e;
}

// Frames until the move mode falls back to straight (at most `limit`).
int FramesUntilStopped(CSTGEnemyBase& e, int limit) {
  for (int i = 0; i < limit; ++i) {
    if (e.m_moveMode == CSTGEnemyBase::kMoveStraight) return i;
    e.UpdateMotion();
  }
  return limit;
}

TEST(EnemyMotion, TimedMoves) {
  // 100 px right at speed 3: 33 steps of 3 px, the 34th update ends the move, 1 px short.
  CSTGEnemyBase e = At(100, 200);
  e.MoveToAtSpeed(200, 200, 3);
  EXPECT_EQ(e.m_remainingMoveFrames, 33.0f);
  EXPECT_EQ(e.m_velocityX, 3.0f);
  EXPECT_EQ(e.m_moveMode, CSTGEnemyBase::kMoveTimed);
  EXPECT_EQ(FramesUntilStopped(e, 100), 34);
  EXPECT_EQ(e.m_x, 199.0f);
  EXPECT_EQ(e.m_moveSpeed, 0.0f);
  EXPECT_EQ(e.m_velocityX, 0.0f);

  // 0 frames acts as 1: one step reaches the point.
  e = At(0, 0);
  e.MoveToInFrames(30, 40, 0);
  EXPECT_EQ(e.m_remainingMoveFrames, 1.0f);
  EXPECT_EQ(e.m_velocityX, 30.0f);
  EXPECT_EQ(e.m_velocityY, 40.0f);
  EXPECT_EQ(e.m_moveSpeed, 50.0f);
  e.UpdateMotion();
  // The direction went through 180 / 3.14 and back through 0.017453292: slightly turned.
  EXPECT_NEAR(e.m_x, 30.0f, 0.1f);
  EXPECT_NEAR(e.m_y, 40.0f, 0.1f);
  EXPECT_NE(e.m_x, 30.0f);
  EXPECT_EQ(FramesUntilStopped(e, 10), 1);

  // Speed 0 never ends and never moves; a negative speed moves away for ever.
  e = At(10, 10);
  e.MoveToAtSpeed(50, 10, 0);
  EXPECT_EQ(FramesUntilStopped(e, 500), 500);
  EXPECT_EQ(e.m_x, 10.0f);
  e = At(10, 10);
  e.MoveToAtSpeed(50, 10, -2);
  EXPECT_EQ(FramesUntilStopped(e, 500), 500);
  EXPECT_EQ(e.m_x, 10.0f - 2 * 500);
}

TEST(EnemyMotion, ApproachSlowsAndStopsWithinAPixel) {
  CSTGEnemyBase e = At(0, 100);
  e.m_velocityY = 7.0f;
  e.MoveToApproaching(200, 100, 20, 5);
  EXPECT_EQ(e.m_velocityX, 1.0f);
  EXPECT_EQ(e.m_velocityY, 7.0f);  // kept: y untouched
  EXPECT_EQ(e.m_approaching, 1);
  float last_speed = 0;
  int frames = 0;
  while (e.m_moveMode == CSTGEnemyBase::kMoveApproaching && frames < 1000) {
    const float d = 200.0f - e.m_x;
    e.UpdateMotion();
    // Capped at 5 while more than 100 px away, d / 20 below.
    EXPECT_EQ(e.m_moveSpeed, d >= 100.0f ? 5.0f : (d < 1.0f ? 0.0f : d / 20.0f)) << frames;
    last_speed = e.m_moveSpeed;
    ++frames;
  }
  EXPECT_LT(frames, 1000);
  EXPECT_EQ(last_speed, 0.0f);
  EXPECT_GT(200.0f - e.m_x, 0.0f);
  EXPECT_LT(200.0f - e.m_x, 1.0f);

  // A weight of 0 stops cleanly instead of throwing the enemy away.
  e = At(0, 0);
  e.MoveToApproaching(9, 0, 0, 3);
  for (int i = 0; i < 10; ++i) e.UpdateMotion();
  EXPECT_EQ(e.m_x, 9.0f);
  EXPECT_EQ(e.m_moveMode, CSTGEnemyBase::kMoveStraight);
}

// A curve of 60 frames ends on the point for s = 59/60; the end point is computed, not taken.
TEST(EnemyMotion, HermiteCurve) {
  CSTGEnemyBase e = At(100, 100);
  e.MoveAlongCurve(300, 100, 4, 270, 4, 90, 60);
  EXPECT_EQ(e.m_curveStep, 1.0f / 60.0f);
  float s = 0.0f;
  float px = 0.0f;
  float py = 0.0f;
  const float step = 1.0f / 60.0f;
  const float t1x = static_cast<float>(std::cos(270 * 0.017453292) * 4);
  const float t1y = static_cast<float>(std::sin(270 * 0.017453292) * 4);
  const float t2x = static_cast<float>(std::cos(90 * 0.017453292) * 4);
  const float t2y = static_cast<float>(std::sin(90 * 0.017453292) * 4);
  int moves = 0;
  while (e.m_moveMode == CSTGEnemyBase::kMoveCurved && moves < 100) {
    const float s2 = s * s, s3 = s2 * s;
    const float h1 = 2 * s3 - 3 * s2 + 1, h2 = s3 - 2 * s2 + s, h3 = -2 * s3 + 3 * s2,
                h4 = s3 - s2;
    const float ex = h1 * 100 + h2 * t1x + h3 * 300 + h4 * t2x;
    const float ey = h1 * 100 + h2 * t1y + h3 * 100 + h4 * t2y;
    e.UpdateMotion();
    s += step;
    if (e.m_moveMode == CSTGEnemyBase::kMoveCurved) {
      EXPECT_EQ(e.m_x, ex) << moves;
      EXPECT_EQ(e.m_y, ey) << moves;
      px = ex;
      py = ey;
      ++moves;
    }
  }
  EXPECT_EQ(moves, 60);
  EXPECT_EQ(e.m_x, px);
  EXPECT_EQ(e.m_y, py);
  EXPECT_NE(e.m_x, 300.0f);
  EXPECT_EQ(e.m_moveSpeed, 0.0f);
  EXPECT_EQ(e.m_velocityX, 0.0f);

  // 0 frames: the first update ends the move without moving.
  e = At(5, 5);
  e.MoveAlongCurve(50, 50, 1, 0, 1, 0, 0);
  e.UpdateMotion();
  EXPECT_EQ(e.m_moveMode, CSTGEnemyBase::kMoveStraight);
  EXPECT_EQ(e.m_x, 5.0f);
}

// Two draws, each below 128 flipping its axis; a target outside the box is turned back.
TEST(EnemyMotion, RandomMoveInBox) {
  struct Case {
    float x, y, dx, dy;
    float expect_x;  // when the box decides alone
    bool x_fixed;
  } cases[] = {
      {290, 100, 30, 0, 260, true},  // moving right would leave the box
      {110, 100, 30, 0, 140, true},  // moving left would leave it
      {200, 100, 30, 0, 0, false},   // either way fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    for (uint32_t seed = 1; seed <= 8; ++seed) {
      MersenneTwister probe(seed);
      const bool flip_x = probe.GetReal(0, 256) < 128;
      MersenneTwister generator(seed);
      SetGameRandom(&generator);
      CSTGEnemyBase e = At(c.x, c.y);
      e.MoveRandomlyInBox(c.dx, c.dy, 2, 100, 50, 300, 200);
      SetGameRandom(nullptr);
      MersenneTwister after(seed);
      after.GenRand();
      after.GenRand();
      EXPECT_EQ(generator.GenRand(), after.GenRand());  // exactly two draws
      EXPECT_EQ(e.m_targetX, c.x_fixed ? c.expect_x : c.x + (flip_x ? -c.dx : c.dx));
      EXPECT_EQ(e.m_targetY, c.y);
      EXPECT_EQ(e.m_weight, 15.0f);
      EXPECT_EQ(e.m_maxSpeed, 2.0f);
      EXPECT_EQ(e.m_moveMode, CSTGEnemyBase::kMoveApproaching);
    }
  }
  // A box with left above right: a point between them drops the step either way, and the
  // target is then taken as the left edge.
  SetGameRandom(nullptr);
  CSTGEnemyBase e = At(200, 100);
  e.MoveRandomlyInBox(50, 0, 2, 300, 50, 100, 200);
  EXPECT_EQ(e.m_targetX, 300.0f);
}

TEST(EnemyMotion, StraightStepUsesTheEnemysOwnSpeed) {
  CSTGEnemyBase e = At(0, 0);
  e.m_speed = 50;  // the object base's: not used by enemy movement
  e.m_moveSpeed = 2;
  e.m_moveAngle = 90;
  e.UpdateMotion();
  EXPECT_NEAR(e.m_y, 2.0f, 1e-6);
  EXPECT_NEAR(e.m_x, 0.0f, 1e-6);
}

}  // namespace
