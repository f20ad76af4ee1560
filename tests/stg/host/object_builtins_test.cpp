// Object ids and the object built-ins: the id ranges, the fallbacks for ids of nothing, the
// script objects recognised by their class, and Collision_Obj_Obj with its radii and its
// one-sided flag.
#include "stg/host/object_ids.h"

#include <gtest/gtest.h>

#include "stg/player/shot_lasers.h"
#include "stg/support/host_support.h"
#include "stg/world/world_fixture.h"

namespace {

using Kind = STGScriptKind;
using stg_test::Caller;

class ObjectBuiltins : public world_test::WorldFixture {
 protected:
  // A shot of the class T registered as an enemy shot, its graphic rectangle w x h.
  template <typename T>
  T* Add(float x, float y, int32_t w, int32_t h) {
    auto* s = new T;
    s->m_x = x;
    s->m_y = y;
    s->m_graphicRect = {0, 0, w, h};
    shots->RegisterShot(s, kOwnerEnemy, 1);
    return s;
  }
  kw::value Call(const std::string& name, std::vector<kw::value> args, Kind kind = Kind::kEnemy) {
    return caller.Call(kind, name, std::move(args));
  }
  kw::value R(double d) { return caller.Real(d); }
  Caller caller;
};

TEST_F(ObjectBuiltins, IdRanges) {
  CSTGShotBase* shot = AddBullet(0, 0, kOwnerEnemy);
  struct Owned : CSTGEffectBase {};
  const int32_t effect = effects->AddEffect(new Owned, 0);
  struct Case {
    int32_t id;
    int32_t kind;
  } cases[] = {
      {-5, 0}, {-1, 0}, {0, 0}, {255, 0}, {256, 0}, {257, OBJ_SHOT},
      {0x9FFFF, 0}, {0xA0000, 0}, {effect, OBJ_EFFECT}, {0x13FFFF, 0}, {0x140000, 0},
  };
  ASSERT_EQ(shot->GetObjectId(), 257);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(GetObjectKind(c.id), c.kind);
  }
  // A boss of the compiling engine is not in the id table; one of the other language is.
  CSTGEnemyBase* boss = new CSTGEnemyBase;
  enemies->AddInitialisedEnemy(boss, true, false);
  EXPECT_EQ(GetObjectKind(0), 0);
  enemies->DeleteAllEnemies();
  enemies->AddInitialisedEnemy(new CSTGEnemyBase, true, true);
  EXPECT_EQ(GetObjectKind(0), OBJ_ENEMY);
  CSTGEnemyBase* child = AddEnemy(0, 0, 10);
  EXPECT_EQ(GetObjectById(child->m_taskId), child);
}

TEST_F(ObjectBuiltins, GenericFamilyAndFallbacks) {
  CSTGEnemyBase* e = AddEnemy(5, 6, 10);
  const int32_t id = e->m_taskId;
  Call("Obj_SetX", {R(id), R(40)});
  Call("Obj_SetSpeed", {R(id), R(3)});
  EXPECT_EQ(e->m_x, 40.0f);
  EXPECT_EQ(e->m_speed, 3.0f);
  EXPECT_EQ(e->m_moveSpeed, 0.0f);  // the object field, not the enemy's movement
  EXPECT_TRUE(Call("Obj_SetPosition", {R(id), R(1), R(2)}).as_boolean());
  EXPECT_EQ(e->m_y, 2.0f);
  EXPECT_EQ(Call("Obj_GetY", {R(id)}).as_real(), 2.0);
  Call("Obj_SetAlpha", {R(id), R(300)});
  EXPECT_EQ(e->m_alpha, 255.0f);
  Call("Obj_SetAlpha", {R(id), R(-3)});
  EXPECT_EQ(e->m_alpha, 0.0f);
  EXPECT_FALSE(Call("Obj_BeDeleted", {R(id)}).as_boolean());
  e->m_vanished = 1;
  EXPECT_TRUE(Call("Obj_BeDeleted", {R(id)}).as_boolean());

  // Ids of nothing: setters do nothing, getters give their fallbacks.
  EXPECT_TRUE(Call("Obj_BeDeleted", {R(4711)}).as_boolean());
  EXPECT_FALSE(Call("Obj_SetPosition", {R(4711), R(1), R(2)}).has_data());
  EXPECT_FALSE(Call("Obj_IsIntersected", {R(4711)}).has_data());
  EXPECT_EQ(Call("Obj_GetAngle", {R(4711)}).as_real(), 0.0);
  EXPECT_FALSE(Call("ObjLaser_GetLength", {R(4711)}).has_data());
  EXPECT_FALSE(Call("ObjSinuateLaser_SetLength", {R(4711), R(3)}).as_boolean());

  // Collision flags only on shots.
  Call("Obj_SetCollisionToPlayer", {R(id), R(0)});
  EXPECT_EQ(e->m_collisionToPlayer, 1);
  CSTGShotBase* s = AddBullet(0, 0, kOwnerEnemy);
  Call("Obj_SetCollisionToPlayer", {R(s->GetObjectId()), R(0)});
  EXPECT_EQ(s->m_collisionToPlayer, 0);
  EXPECT_FALSE(Call("Obj_IsIntersected", {R(s->GetObjectId())}).as_boolean());
}

// The ObjShot_ and ObjLaser_ families act on the script objects only.
TEST_F(ObjectBuiltins, ScriptObjectsByTheirClass) {
  CSTGObjShot* obj = Add<CSTGObjShot>(0, 0, 16, 16);
  CSTGShotBase* plain = AddBullet(0, 0, kOwnerEnemy);  // a CreateShot01 bullet
  CSTGObjLaser* laser = Add<CSTGObjLaser>(10, 20, 4, 4);
  for (CSTGShotBase* s : {static_cast<CSTGShotBase*>(obj), plain}) {
    Call("ObjShot_SetDelay", {R(s->GetObjectId()), R(9)});
    Call("ObjShot_SetBombResist", {R(s->GetObjectId()), R(1)});
  }
  EXPECT_EQ(obj->m_delay, 9);
  EXPECT_EQ(obj->m_life, kShotLifeResistant);
  EXPECT_EQ(plain->m_delay, 0);
  EXPECT_EQ(plain->m_life, kShotLifeBullet);
  EXPECT_FALSE(Call("Obj_BeDeleted", {R(obj->GetObjectId())}).as_boolean());
  Call("ObjShot_FadeDelete", {R(obj->GetObjectId())});
  EXPECT_EQ(obj->m_fading, 1);
  EXPECT_TRUE(Call("Obj_BeDeleted", {R(obj->GetObjectId())}).as_boolean());

  Call("ObjLaser_SetLength", {R(laser->GetObjectId()), R(100)});
  laser->m_angle = 90;
  EXPECT_DOUBLE_EQ(Call("ObjLaser_GetEndY", {R(laser->GetObjectId())}).as_real(),
                   20 + std::sin(90 * 0.01745329238474369) * 100);
  EXPECT_EQ(Call("ObjLaser_GetLength", {R(laser->GetObjectId())}).as_real(), 100.0);
  EXPECT_FALSE(Call("ObjLaser_GetLength", {R(obj->GetObjectId())}).has_data());
}

// Circles of the graphic's halves less 2 (at least 2); against a laser a third less 3 (at
// least 3) and only once the laser is fully open; only the first object's flag counts.
TEST_F(ObjectBuiltins, CollisionObjObj) {
  CSTGObjShot* a = Add<CSTGObjShot>(0, 0, 4, 4);
  CSTGObjShot* b = Add<CSTGObjShot>(3.9f, 0, 4, 4);
  CSTGObjShot* far = Add<CSTGObjShot>(4.0f, 0, 4, 4);
  auto collide = [&](const CSTGShotBase* x, const CSTGShotBase* y) {
    return Call("Collision_Obj_Obj", {R(x->GetObjectId()), R(y->GetObjectId())}).as_boolean();
  };
  EXPECT_TRUE(collide(a, b));     // radius 2 each
  EXPECT_FALSE(collide(a, far));
  b->m_collisionToObject = 0;
  EXPECT_TRUE(collide(a, b));
  EXPECT_FALSE(collide(b, a));    // asymmetric
  b->m_collisionToObject = 1;
  b->m_delay = 1;
  EXPECT_FALSE(collide(a, b));

  CSTGObjLaser* laser = Add<CSTGObjLaser>(0, 10, 4, 4);
  laser->m_length = 100;
  laser->m_width = 4;
  CSTGObjShot* near = Add<CSTGObjShot>(50, 10 + 2 + 2.9f, 24, 24);  // radius 24/3 - 3 = 5
  laser->m_widening = 0.5f;
  EXPECT_FALSE(collide(laser, near));
  laser->m_widening = 1.0f;
  EXPECT_TRUE(collide(laser, near));
  EXPECT_TRUE(collide(near, laser));
  // Enemies never collide here.
  CSTGEnemyBase* e = AddEnemy(0, 0, 1);
  EXPECT_FALSE(Call("Collision_Obj_Obj", {R(e->m_taskId), R(a->GetObjectId())}).as_boolean());
}

}  // namespace
