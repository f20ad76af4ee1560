// Object ids as scripts see them: one integer names an enemy (0 .. 255, through the enemy
// manager's id table), a bullet or laser (257 .. 0x9FFFF, through the shot manager) or an
// effect (0xA0001 .. 0x13FFFF, through the effect manager); every other id names nothing.
#pragma once

#include <cstdint>

class CSTGObjectBase;

// The object kind (OBJ_ENEMY .. OBJ_SPELL) of the object the id names, 0 for none.
int32_t GetObjectKind(int32_t id);
// The object the id names, or null.
CSTGObjectBase* GetObjectById(int32_t id);
// Collision_Obj_Obj: only the first object's collision-to-object flag counts, so the answer
// for (a, b) may differ from (b, a).
bool CollideObjects(int32_t id1, int32_t id2);
