// The game-object base: the fields every thing on the play field carries (enemies, bullets,
// lasers, effects, the player), the object kinds, the one virtual operation it adds (Hit) and
// the angle to the player that enemies and bullets share. The object id is the task id.
#pragma once

#include <cstdint>
#include <string>

#include "base/task.h"

// Object kinds; the script constants OBJ_ENEMY .. OBJ_SPELL carry the same values.
enum STGObjectKind : int32_t {
  OBJ_NONE = 0,
  OBJ_ENEMY = 1,
  OBJ_SHOT = 2,
  OBJ_LASER = 3,
  OBJ_SINUATE_LASER = 4,
  OBJ_EFFECT = 5,
  OBJ_SPELL = 6,
};

// Degrees to radians in the whole game world. Kept: the engine's own single-precision factor,
// not pi / 180.
constexpr double kDegreesToRadians = 0.017453292;

class CSTGObjectBase : public CTaskWorkSpace {
 public:
  // Sets the hit flag. The player overrides it (its miss sequence); the collision resolver calls
  // it on the player and on an effect whose bomb area touches an enemy.
  virtual void Hit() { m_hitFlag = 1; }

  // The angle in degrees, in [0, 360), from the object to the player task (1006); 90 when there
  // is no player.
  double ComputeAngleToPlayer() const;

  // Position in screen pixels, set by the creator.
  float m_x = 0.0f;
  float m_y = 0.0f;
  // A per-kind size value (enemies 0.5).
  float m_size = 0.0f;
  // Pixels per frame along the angle (bullets and script objects).
  float m_speed = 0.0f;
  // Degrees: 0 along +x, 90 along +y (down the screen).
  float m_angle = 0.0f;
  float m_alpha = 255.0f;
  uint8_t m_collisionToPlayer = 1;
  uint8_t m_collisionToObject = 1;
  // Removed when it leaves the play field's margin.
  uint8_t m_autoDelete = 1;
  int32_t m_objectKind = OBJ_NONE;
  // Once set it stays set for everything but shots, whose collision pass clears it each frame.
  int32_t m_hitFlag = 0;
};

// The play's player task (1006) as a game object, or null: one lookup that stays cheap when
// every bullet asks.
CSTGObjectBase* FindPlayerObject();

// The angle in degrees, in [0, 360), from (x, y) to the player standing at (player_x, player_y):
// the one form of the angle to the player, for the objects and the items.
double AngleToPlayerFrom(float x, float y, float player_x, float player_y);

// The common base of the player and the enemies: one text.
class CSTGCharBase : public CSTGObjectBase {
 public:
  std::string m_text;
};
