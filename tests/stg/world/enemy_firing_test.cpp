// The enemy built-ins that fire and move: immediate and held bullets and lasers, their
// programming and firing, the mass deletions, script objects, the collision shapes of the
// frame, and the move orders with their coordinate types.
#include <gtest/gtest.h>

#include <typeinfo>

#include "stg/host/builtin_catalog.h"
#include "stg/player/shot_lasers.h"
#include "stg/player/shot_sinuate.h"
#include "stg/support/recording_collision_resolver.h"
#include "stg/world/world_fixture.h"

namespace {

class EnemyFiring : public world_test::EnemyScriptFixture {
 protected:
  // An enemy whose "Initialize" runs `body` after SetLife.
  CSTGEnemyScriptKW* Run(const std::string& body, const std::string& main_loop = "") {
    const std::string path = Write("script/e" + std::to_string(++n_) + ".txt",
                                   "script_enemy_main {\n@Initialize { SetLife(10);\n" + body +
                                       "\n}\n@MainLoop {" + main_loop + "}\n}\n");
    return Enemy(path, 100, 50);
  }
  CSTGShotBase* ShotOf(const std::string& key) {
    return shots->GetShot(static_cast<int32_t>(Data(key)));
  }
  int n_ = 0;
};

TEST_F(EnemyFiring, ImmediateBulletsAndLasers) {
  CSTGEnemyScriptKW* e = Run(R"(
    SetCommonData("s01", CreateShot01(10, 20, 3, 90, RED01, 5));
    SetCommonData("s02", CreateShot02(10, 20, 1, 90, 0.1, 4, BLUE02, 0));
    SetCommonData("s11", CreateShot11(10, 20, 1, 2, RED01, 0));
    SetCommonData("s12", CreateShot12(10, 20, 1, 2, 0.5, 0.5, 3, 4, RED01, 0));
    SetCommonData("l01", CreateLaser01(10, 20, 2, 45, 100, 12.7, RED01, 0));)");
  ASSERT_FALSE(e->HasError()) << Boxes()[0];
  for (const char* key : {"s01", "s02", "s11", "s12", "l01"}) {
    SCOPED_TRACE(key);
    CSTGShotBase* s = ShotOf(key);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_ownerKind, kOwnerEnemy);
    EXPECT_EQ(s->m_ownerId, e->m_taskId);
    if (std::string(key) != "l01") EXPECT_EQ(s->m_life, kShotLifeBullet);
  }
  EXPECT_EQ(ShotOf("s01")->m_graphicId, ToShotGraphicId(-65536));
  EXPECT_EQ(ShotOf("s01")->m_delay, 5);
  auto* s11 = dynamic_cast<CSTGShot321*>(ShotOf("s11"));
  ASSERT_NE(s11, nullptr);
  EXPECT_EQ(s11->m_limitX, 1.0f);  // kept: the limits are the velocity
  EXPECT_EQ(s11->m_limitY, 2.0f);
  EXPECT_EQ(s11->m_ax, 0.0f);
  auto* laser = dynamic_cast<CSTGLaser211*>(ShotOf("l01"));
  ASSERT_NE(laser, nullptr);
  EXPECT_EQ(laser->m_width, 12.0f);  // the width as an integer
}

TEST_F(EnemyFiring, HeldShotsAreProgrammedThenFired) {
  CSTGEnemyScriptKW* e = Run(R"(
    CreateShotA(1, 10, 20, 0);
    CreateShotA(1, 99, 99, 0);
    CreateShotA(2, 0, 0, 0);
    CreateLaserA(3, 0, 0, 100, 10, RED01, 0);
    CreateLaserB(4, 100, 10, RED01, 0);
    CreateLaserC(5, 0, 0, 8, 20, RED01, 0);
    SetShotDataA(1, 0, 2, 90, 0, 0, 2, RED01);
    SetShotKillTime(1, 30);
    AddShot(10, 1, 2, 0);
    AddShot(10, 1, 1, 0);
    SetCommonData("child", FireShot(2));
    SetCommonData("fired", FireShot(1));
    SetCommonData("unheld", FireShot(77));)");
  ASSERT_FALSE(e->HasError()) << Boxes()[0];
  // The second CreateShotA(1) made nothing; 2 went into 1's schedule; 1 was fired.
  EXPECT_EQ(e->m_heldShots.size(), 3u);
  EXPECT_FALSE(play->m_commonData.GetDefaultArea().FindValue("child")->has_data());
  EXPECT_FALSE(play->m_commonData.GetDefaultArea().FindValue("unheld")->has_data());
  auto* fired = dynamic_cast<CSTGShot401*>(ShotOf("fired"));
  ASSERT_NE(fired, nullptr);
  EXPECT_EQ(fired->m_x, 10.0f);
  EXPECT_EQ(fired->m_killTime, 30);
  EXPECT_EQ(fired->m_children.size(), 1u);
  EXPECT_EQ(fired->m_ownerId, e->m_taskId);
  // The laser that follows its enemy is held around it.
  ASSERT_NE(e->m_heldShots.Find(4), nullptr);
  EXPECT_EQ(e->m_heldShots.Find(4)->shot->m_x, 100.0f);
  EXPECT_EQ(static_cast<CSTGLaser203*>(e->m_heldShots.Find(5)->shot.get())->m_trailLength, 20);
  EXPECT_EQ(static_cast<CSTGLaser203*>(e->m_heldShots.Find(5)->shot.get())->m_width, 8.0f);
  // Held shots go with their enemy.
  enemies->DeleteAllEnemies();
}

// A schedule for another kind of held shot stops the script with its message.
TEST_F(EnemyFiring, WrongKindSchedulesStopTheScript) {
  struct Case {
    const char* call;
    const char* message;
  } cases[] = {
      {"SetShotDataA(3, 0, 1, 1, 1, 1, 1, RED01);", "SetShotDataAの対象にはできません"},
      {"SetShotDataA_XY(3, 0, 1, 1, 1, 1, 1, 1, RED01);", "SetShotDataAの対象にはできません"},
      {"SetLaserDataA(1, 0, 1, 1, 1, 1, 1);", "SetLaserDataAの対象にはできません"},
      {"SetLaserDataB(3, 0, 1, 1, 1, 1, 1, 1, 1);", "SetLaserDataBの対象にはできません"},
      {"SetLaserDataC(3, 0, 1, 1, 1, 1, 1);", "SetLaserDataCの対象にはできません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    CSTGEnemyScriptKW* e =
        Run(std::string("CreateShotA(1, 0, 0, 0); CreateLaserA(3, 0, 0, 10, 10, RED01, 0);") +
            c.call);
    EXPECT_TRUE(e->HasError());
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(c.message), std::string::npos) << boxes[0];
  }
  // An id that is not held does nothing.
  EXPECT_FALSE(Run("SetShotDataA(9, 0, 1, 1, 1, 1, 1, RED01);")->HasError());
}

// The enemy's MainLoop runs the command the test leaves in common data "cmd".
const char* const kCommands = R"(
    let c = GetCommonDataDefault("cmd", 0);
    SetCommonData("cmd", 0);
    if (c == 1) { DeleteEnemyShot(CHILD); }
    if (c == 2) {
      Obj_Delete(GetCommonData("own"));
      Obj_Delete(GetCommonData("obj"));
      Obj_Delete(GetCommonData("effect"));
    }
    if (c == 3) { DeleteEnemyShotToItem(ALL); }
    if (c == 4) { DeleteEnemyShot(12345); }
)";

TEST_F(EnemyFiring, MassDeletionsAndScriptObjects) {
  CSTGEnemyScriptKW* e = Run(R"(
    SetCommonData("own", CreateShot01(10, 20, 0, 90, RED01, 0));
    SetCommonData("obj", Obj_Create(OBJ_SHOT));
    SetCommonData("laser", Obj_Create(OBJ_LASER));
    SetCommonData("sinuate", Obj_Create(OBJ_SINUATE_LASER));
    SetCommonData("effect", Obj_Create(OBJ_EFFECT));
    SetCommonData("none", Obj_Create(7));
    SetCommonData("enemy", Obj_Create(OBJ_ENEMY));)",
                             kCommands);
  ASSERT_FALSE(e->HasError()) << Boxes()[0];
  CSTGShotBase* other = AddBullet(0, 0, kOwnerEnemy, 99);
  EXPECT_EQ(Data("none"), -1.0);
  EXPECT_EQ(Data("enemy"), -1.0);
  EXPECT_EQ(ShotOf("sinuate")->m_ownerId, 0x10000);
  EXPECT_EQ(ShotOf("obj")->m_ownerId, e->m_taskId);
  const CSTGShotBase* obj = ShotOf("obj");
  EXPECT_EQ(typeid(*obj), typeid(CSTGObjShot));
  const int32_t effect = static_cast<int32_t>(Data("effect"));
  EXPECT_EQ(e->GetOwnedEffects(), std::vector<int32_t>{effect});
  auto cmd = [&](double c) {
    play->m_commonData.GetDefaultArea().SetValue(
        "cmd", kw::value(play->m_scriptTypeManager.get_real_type(), c));
    Frame();
  };
  cmd(4);  // an unknown mode does nothing
  for (const char* key : {"own", "obj", "laser", "sinuate"}) EXPECT_EQ(ShotOf(key)->m_fading, 0);

  // Obj_Delete: the script objects end at once, bullets of the CreateShot01 family stay; the
  // effect object leaves the host's list.
  cmd(2);
  EXPECT_EQ(ShotOf("own")->m_fading, 0);
  EXPECT_EQ(shots->GetShot(static_cast<int32_t>(Data("obj"))), nullptr);
  EXPECT_TRUE(e->GetOwnedEffects().empty());
  EXPECT_EQ(effects->GetEffect(effect), nullptr);

  // CHILD: the enemy's own shots fade; its sinuate laser of no enemy and others' shots stay.
  cmd(1);
  EXPECT_EQ(ShotOf("own")->m_fading, 1);
  EXPECT_EQ(ShotOf("laser")->m_fading, 1);
  EXPECT_EQ(ShotOf("sinuate")->m_fading, 0);
  EXPECT_EQ(other->m_fading, 0);
}

// SetCollisionA is the enemy's body, SetCollisionB a touch circle against the player, both for
// this frame only.
TEST_F(EnemyFiring, CollisionShapes) {
  hit.reset();
  auto* recording = new stg_fakes::RecordingCollisionResolver;
  hit.reset(recording);
  CSTGEnemyScriptKW* e = Run("", "SetCollisionA(GetX, GetY, 24); SetCollisionB(GetX, GetY, 16);");
  enemies->Work();
  const auto bodies = recording->Of(stg_fakes::HitCall::kBody);
  const auto attacks = recording->Of(stg_fakes::HitCall::kAttackCircle);
  ASSERT_EQ(bodies.size(), 1u);
  ASSERT_EQ(attacks.size(), 1u);
  EXPECT_EQ(bodies[0].owner, e->m_taskId);
  EXPECT_EQ(bodies[0].side, CSTGTaskHit::kSideEnemy);
  EXPECT_EQ(bodies[0].r, 24.0f);
  EXPECT_EQ(attacks[0].side, CSTGTaskHit::kSideEnemy);
  EXPECT_EQ(attacks[0].flag, 0);
  EXPECT_EQ(attacks[0].shot, nullptr);
  EXPECT_EQ(attacks[0].x, 100.0f);
}

// The move orders take points in the enemy's coordinate type.
TEST_F(EnemyFiring, MovementBuiltins) {
  struct Case {
    const char* name;
    const char* setup;
    float x, y;
  } cases[] = {
      {"absolute", "SetX(30); SetY(40);", 30, 40},
      {"relative", "SetCoordinateType(COODINATE_TYPE_RELATIVE); SetOrigin(100, 50); SetY(10);",
       100, 60},
      {"parent", "SetCoordinateType(COODINATE_TYPE_PARENT); SetX(5);", 105, 50},  // own master
      {"unknown type", "SetCoordinateType(9); SetOrigin(7, 7); SetX(5);", 5, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSTGEnemyScriptKW* e = Run(c.setup);
    ASSERT_FALSE(e->HasError()) << Boxes()[0];
    EXPECT_EQ(e->m_x, c.x);
    EXPECT_EQ(e->m_y, c.y);
    EXPECT_EQ(e->m_moveMode, CSTGEnemyBase::kMoveStraight);
    enemies->DeleteAllEnemies();
  }
  // The orders and the queries: 100 px to the right at 3 a frame.
  CSTGEnemyScriptKW* e = Run(
      "SetMovePosition01(200, 50, 3);",
      "SetCommonData(\"sx\", GetSpeedX); SetCommonData(\"speed\", GetSpeed);"
      "SetCommonData(\"x\", GetX); SetCommonData(\"angle\", GetAngle);");
  Frames(40);
  EXPECT_EQ(e->m_x, 199.0f);
  EXPECT_EQ(Data("x"), 199.0);
  EXPECT_EQ(Data("sx"), 0.0);
  EXPECT_EQ(Data("speed"), 0.0);
  EXPECT_EQ(Data("angle"), 0.0);
  enemies->DeleteAllEnemies();
  e = Run("SetMovePosition02(100, 80, 0);");
  Frame();
  EXPECT_NEAR(e->m_y, 80.0f, 0.1f);
  enemies->DeleteAllEnemies();
  e = Run("SetMovePosition03(200, 50, 20, 5);");
  EXPECT_EQ(e->m_moveMode, CSTGEnemyBase::kMoveApproaching);
  EXPECT_EQ(e->m_maxSpeed, 5.0f);
  enemies->DeleteAllEnemies();
  e = Run("SetMovePositionHermite(200, 50, 1, 0, 1, 0, 30);");
  EXPECT_EQ(e->m_moveMode, CSTGEnemyBase::kMoveCurved);
  enemies->DeleteAllEnemies();
  e = Run("SetMovePositionRandom01(30, 0, 2, 100, 0, 300, 200);");
  EXPECT_EQ(e->m_targetX == 130.0f || e->m_targetX == 100.0f, true);
}

}  // namespace
