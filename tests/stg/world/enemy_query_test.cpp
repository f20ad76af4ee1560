// The built-ins that read the enemy manager from any script: the main enemy's values, the
// fallbacks without one, the snapshot of ids and an enemy's information by id.
#include <gtest/gtest.h>

#include <string>

#include "stg/world/world_fixture.h"

namespace {

class EnemyQuery : public world_test::EnemyScriptFixture {
 protected:
  // The kind of a stored value: 0 real, 2 boolean (-1 when none).
  int Kind(const std::string& key) const {
    const kw::value* v = play->m_commonData.GetDefaultArea().FindValue(cp932::FromUtf8(key));
    return v != nullptr && v->has_data() ? v->get_type()->get_kind() : -1;
  }
};

// Every query asked by one script in its first frame, into common data.
const char* const kAsker = R"(
script_enemy_main {
  @Initialize { SetLife(70); }
  @MainLoop {
    if (GetCommonDataDefault("asked", 0) == 0) {
      SetCommonData("asked", 1);
      SetCommonData("x", GetEnemyX);
      SetCommonData("y", GetEnemyY);
      SetCommonData("life", GetEnemyLife);
      SetCommonData("timer", GetTimer);
      SetCommonData("num", GetEnemyNum);
      SetCommonData("boss", IsBossExisting);
      SetCommonData("spell", OnEnemySpell);
      SetCommonData("last", OnEnemyLastSpell);
      SetCommonData("begin", EnumEnemyBegin);
      SetCommonData("count", EnumEnemyEnd);
      SetCommonData("first", EnumEnemyGetID(-4));
      SetCommonData("past", EnumEnemyGetID(1000));
      SetCommonData("info_x", GetEnemyInfo(0, ENEMY_X));
      SetCommonData("info_life", GetEnemyInfo(EnumEnemyGetID(1000), ENEMY_LIFE));
      SetCommonData("info_other", GetEnemyInfo(0, 3));
      SetCommonData("info_none", GetEnemyInfo(200, ENEMY_X));
      SetCommonData("default_y", GetEnemyInfoDefault(0, ENEMY_Y, -1));
      SetCommonData("default_other", GetEnemyInfoDefault(0, 3, -2));
      SetCommonData("default_none", GetEnemyInfoDefault(200, ENEMY_X, -3));
    }
  }
}
)";

// With a boss: its values, the snapshot's clamped ends, and each fallback of the look-up by id.
TEST_F(EnemyQuery, TheMainEnemyAndTheLookUpById) {
  const std::string boss_path = Write("script/boss.txt", R"(
script_enemy_main {
  @Initialize { SetLife(500); SetTimer(2); SetScore(1000); LastSpell; }
  @MainLoop { }
}
)");
  const std::string asker = Write("script/asker.txt", kAsker);
  CSTGEnemyScriptKW* boss = Boss(boss_path, 150, 60);
  boss->m_timer = 119 + 1;  // one frame runs before the asker's first
  CSTGEnemyScriptKW* child = Enemy(asker, 300, 400);
  Frame();
  ASSERT_EQ(Data("asked"), 1.0);
  EXPECT_EQ(Data("x"), 150.0);
  EXPECT_EQ(Data("y"), 60.0);
  EXPECT_EQ(Data("life"), 500.0);
  EXPECT_EQ(Data("timer"), 1.0);  // 119 frames left
  EXPECT_EQ(Data("num"), 2.0);
  EXPECT_EQ(Data("boss"), 1.0);
  EXPECT_EQ(Kind("boss"), kw::type_data::tk_boolean);
  EXPECT_EQ(Data("spell"), 1.0);
  EXPECT_EQ(Data("last"), 1.0);
  EXPECT_EQ(Data("begin"), 0.0);
  EXPECT_EQ(Data("count"), 2.0);
  EXPECT_EQ(Data("first"), 0.0);
  EXPECT_EQ(Data("past"), static_cast<double>(child->m_taskId));
  EXPECT_EQ(Data("info_x"), 150.0);
  EXPECT_EQ(Data("info_life"), 70.0);
  EXPECT_EQ(Data("info_other"), 0.0);
  EXPECT_EQ(Kind("info_other"), kw::type_data::tk_real);
  EXPECT_EQ(Data("info_none"), 0.0);
  EXPECT_EQ(Kind("info_none"), kw::type_data::tk_boolean);
  EXPECT_EQ(Data("default_y"), 60.0);
  EXPECT_EQ(Data("default_other"), -2.0);
  EXPECT_EQ(Data("default_none"), -3.0);
  EXPECT_EQ(boss->m_lastSpell, 1);
}

// Without a boss: x and y of the first enemy found, no life, no timer, no spell; the snapshot
// does not follow enemies that come later.
TEST_F(EnemyQuery, WithoutAMainEnemy) {
  const std::string asker = Write("script/asker.txt", kAsker);
  Enemy(asker, 300, 400);
  Frame();
  ASSERT_EQ(Data("asked"), 1.0);
  EXPECT_EQ(Data("x"), 300.0);
  EXPECT_EQ(Data("y"), 400.0);
  EXPECT_EQ(Data("life"), 0.0);
  EXPECT_EQ(Data("timer"), 0.0);
  EXPECT_EQ(Data("num"), 1.0);
  EXPECT_EQ(Data("boss"), 0.0);
  EXPECT_EQ(Kind("boss"), kw::type_data::tk_boolean);
  EXPECT_EQ(Data("spell"), 0.0);
  EXPECT_EQ(Data("last"), 0.0);
  EXPECT_EQ(Data("count"), 1.0);
  EXPECT_EQ(Data("info_x"), 0.0);
  EXPECT_EQ(Kind("info_x"), kw::type_data::tk_boolean);
  EXPECT_EQ(Data("default_none"), -3.0);
  const int32_t before = enemies->GetEnumCount();
  AddEnemy(10, 10, 5);
  EXPECT_EQ(enemies->GetEnumCount(), before);
}

}  // namespace
