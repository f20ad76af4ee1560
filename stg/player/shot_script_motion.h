// The movement of the shots that run their own scripts (both languages): straight on at their
// speed and angle, or toward a point in one of three modes the move-to built-ins set up, with
// the constants scripts and replays rely on.
#pragma once

#include <cstdint>

class CSTGObjectBase;

enum ShotMoveMode : int32_t {
  kShotMoveStraight = 0,
  kShotMoveCounted = 1,   // toward a point for a number of frames
  kShotMoveWeighted = 2,  // toward a point at distance / weight, capped
  kShotMoveHermite = 3,   // along a cubic Hermite curve
};

// Kept: degrees from atan2 through 180 and 1 / 3.14, not 180 / pi.
constexpr double kShotScriptRadToDeg = 180.0 * 0.3184713375796178;

struct ShotScriptMotion {
  int32_t mode = kShotMoveStraight;
  float targetX = 0, targetY = 0;
  float weight = 0;
  float maxSpeed = 0;
  float frames = -1.0f;
  // Hermite: s runs from 0 to 1 by step.
  float s = 0;
  float startX = 0, startY = 0, startTangentX = 0, startTangentY = 0;
  float endX = 0, endY = 0, endTangentX = 0, endTangentY = 0;
  float step = 0;

  // The set-ups; (x, y) of the shot are its position at the call.
  // The angle toward the point; the speed kept; frames = distance / speed, truncated.
  void MoveTo01(CSTGObjectBase& shot, float x, float y, float speed);
  // The angle toward the point; speed = distance / frames (frames below 1 count as 1).
  void MoveTo02(CSTGObjectBase& shot, float x, float y, float frames);
  // Toward the point, its angle fixed now; the speed shrinks with the distance.
  void MoveTo03(CSTGObjectBase& shot, float x, float y, float weight, float max_speed);
  // Along the curve from here to (x, y) in `frames` steps (below 1 counts as 1).
  void MoveHermite(CSTGObjectBase& shot, float x, float y, float start_length, float start_angle,
                   float end_length, float end_angle, float frames);
  // A weighted move (weight 15) by rx, ry, each negated by one draw of the game generator (x
  // first) and turned back where it would leave the box.
  void MoveRandom01(CSTGObjectBase& shot, float rx, float ry, float max_speed, float left,
                    float top, float right, float bottom);
  // SetX, SetY: every move ends, the shot stands.
  void Stop(CSTGObjectBase& shot);

  // One frame of movement.
  void Update(CSTGObjectBase& shot);
};

// The standard cubic Hermite point at s, in single precision (the curves of the script shots
// and of the enemies).
void ShotHermitePoint(float s, float p0x, float p0y, float t0x, float t0y, float p1x, float p1y,
                      float t1x, float t1y, float* x, float* y);
