// The enemy built-ins of movement: position, speed and direction, the move orders with the
// points turned absolute by the enemy's coordinate type, and the motion queries.
#include "stg/host/builtin_table.h"
#include "stg/world/enemy_builtin_support.h"

namespace {

using namespace enemy_builtins;

// SetX and SetY: the position (when the point converts), then every move stops.
void StopMotion(CSTGEnemyScriptKW* e) {
  // All four are reset together, since a leftover frame count or approach flag would belong to a
  // move that no longer applies. The angle is kept, so a later SetSpeed alone goes on in the old
  // direction.
  e->m_moveSpeed = 0.0f;
  e->m_remainingMoveFrames = 0.0f;
  e->m_approaching = 0;
  e->m_moveMode = CSTGEnemyBase::kMoveStraight;
}

// ConvertPoint works on whole points, so y is filled with 0 and its converted value is dropped;
// only m_x is written. If the conversion fails the position stays, yet the motion stops all the
// same.
value* SetX(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    float x = F(a[0]);
    float y = 0.0f;
    if (e->ConvertPoint(&x, &y)) e->m_x = x;
    StopMotion(e);
  }
  return Void(r);
}
// The counterpart of SetX: here x is the filler and m_x keeps its value.
value* SetY(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    float x = 0.0f;
    float y = F(a[0]);
    if (e->ConvertPoint(&x, &y)) e->m_y = y;
    StopMotion(e);
  }
  return Void(r);
}
// Writes the speed alone. Unlike SetX it leaves the move mode, the approach flag and the remaining
// frames as they are, so it does not cancel a move order.
value* SetSpeed(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) e->m_moveSpeed = F(a[0]);
  return Void(r);
}
value* SetAngle(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) e->m_moveAngle = F(a[0]);
  return Void(r);
}

// The point of a move order; without a master for the parent type it stays as given.
void Point(const CSTGEnemyScriptKW* e, const value* a, float* x, float* y) {
  *x = F(a[0]);
  *y = F(a[1]);
  // The result is ignored, where SetX and SetY test it: an order is given even if the point could
  // not be converted.
  e->ConvertPoint(x, y);
}

// The third argument is a speed, so the time needed follows from the distance. SetMovePosition02
// takes the time instead.
value* SetMovePosition01(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    float x, y;
    Point(e, a, &x, &y);
    e->MoveToAtSpeed(x, y, F(a[2]));
  }
  return Void(r);
}
// The third argument is a number of frames, cut to a whole one: 60.9 counts as 60.
value* SetMovePosition02(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    float x, y;
    Point(e, a, &x, &y);
    e->MoveToInFrames(x, y, I(a[2]));
  }
  return Void(r);
}
value* SetMovePosition03(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    float x, y;
    Point(e, a, &x, &y);
    e->MoveToApproaching(x, y, F(a[2]), F(a[3]));
  }
  return Void(r);
}
// Only the end point is converted. The four numbers after it go to the curve as given, and the
// last one is cut to a whole number.
value* SetMovePositionHermite(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    float x, y;
    Point(e, a, &x, &y);
    e->MoveAlongCurve(x, y, F(a[2]), F(a[3]), F(a[4]), F(a[5]), I(a[6]));
  }
  return Void(r);
}
// Kept: the distances pass through the conversion as if they were a point.
value* SetMovePositionRandom01(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    float dx, dy;
    Point(e, a, &dx, &dy);
    e->MoveRandomlyInBox(dx, dy, F(a[2]), F(a[3]), F(a[4]), F(a[5]), F(a[6]));
  }
  return Void(r);
}
// Stored without a range test. The type is used when a point is converted, so a script must set it
// before the SetX, SetY or move order that it is meant for; points already converted do not
// change.
value* SetCoordinateType(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) e->m_coordinateType = I(a[0]);
  return Void(r);
}
// Stored as given: the origin itself does not pass through ConvertPoint, and setting it does not
// move the enemy.
value* SetOrigin(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    e->m_originX = F(a[0]);
    e->m_originY = F(a[1]);
  }
  return Void(r);
}

// Gives the stored position, not turned back into the enemy's coordinate type. A script that uses
// another type cannot expect SetX of this value to leave the enemy in place.
value* GetX(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyScriptKW* e = Caller(m);
  return Real(r, m, e != nullptr ? e->m_x : 0.0);
}
value* GetY(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyScriptKW* e = Caller(m);
  return Real(r, m, e != nullptr ? e->m_y : 0.0);
}
// Gives the speed last ordered, which is a different field from the velocity that GetSpeedX and
// GetSpeedY read. SetSpeed does not write the velocity, so directly after it those two still give
// the earlier values.
value* GetSpeed(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyScriptKW* e = Caller(m);
  return Real(r, m, e != nullptr ? e->m_moveSpeed : 0.0);
}
value* GetAngle(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyScriptKW* e = Caller(m);
  return Real(r, m, e != nullptr ? e->m_moveAngle : 0.0);
}
value* GetSpeedX(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyScriptKW* e = Caller(m);
  return Real(r, m, e != nullptr ? e->m_velocityX : 0.0);
}
value* GetSpeedY(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyScriptKW* e = Caller(m);
  return Real(r, m, e != nullptr ? e->m_velocityY : 0.0);
}

// The functions trust these argument counts and do not test them. SetMovePositionHermite and
// SetMovePositionRandom01 read up to a[6], hence their 7.
const BuiltinBinding kRows[] = {
    {"SetX", 1, K("en"), &SetX},
    {"SetY", 1, K("en"), &SetY},
    {"SetSpeed", 1, K("en"), &SetSpeed},
    {"SetAngle", 1, K("en"), &SetAngle},
    {"SetMovePosition01", 3, K("en"), &SetMovePosition01},
    {"SetMovePosition02", 3, K("en"), &SetMovePosition02},
    {"SetMovePosition03", 4, K("en"), &SetMovePosition03},
    {"SetMovePositionHermite", 7, K("en"), &SetMovePositionHermite},
    {"SetMovePositionRandom01", 7, K("en"), &SetMovePositionRandom01},
    {"SetCoordinateType", 1, K("en"), &SetCoordinateType},
    {"SetOrigin", 2, K("en"), &SetOrigin},
    {"GetX", 0, K("en"), &GetX},
    {"GetY", 0, K("en"), &GetY},
    {"GetSpeed", 0, K("en"), &GetSpeed},
    {"GetAngle", 0, K("en"), &GetAngle},
    {"GetSpeedX", 0, K("en"), &GetSpeedX},
    {"GetSpeedY", 0, K("en"), &GetSpeedY},
};

}  // namespace

// Declared extern so that the list can be used outside this file, while the rows and functions
// remain private to it.
extern const BuiltinBindingList kEnemyMoveBuiltins = QV_BINDING_LIST(kRows);
