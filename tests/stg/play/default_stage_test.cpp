// The default stage file the engine ships in qv_lar.dat: found by the stage script, and run
// with stand-ins for the boss built-ins it calls, so its order of calls is pinned.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "play_fixture.h"
#include "script/kw_engine.h"
#include "script/kw_machine.h"
#include "stg/play/stage_script_kw.h"

namespace {

// What the stand-ins saw, and the boss's presence they report.
struct World {
  std::vector<std::string> calls;
  bool boss = false;
  bool boss_fails = false;  // the boss is gone before the stage looks: no boss is ever seen
};
World g_world;

kw::value* CreateBoss(kw::value* result, kw::script_machine*, int, kw::value*) {
  g_world.calls.push_back("create boss");
  g_world.boss = !g_world.boss_fails;
  return result;
}
kw::value* IsBossExisting(kw::value* result, kw::script_machine* m, int, kw::value*) {
  *result = kw::value(m->get_type_manager()->get_boolean_type(), g_world.boss);
  return result;
}
kw::value* Clear(kw::value* result, kw::script_machine*, int, kw::value*) {
  g_world.calls.push_back("clear");
  return result;
}
const kw::builtin_entry kStandIns[] = {
    {"CreateEnemyBossFromSingleScriptFile", CreateBoss, 0},
    {"IsBossExisting", IsBossExisting, 0},
    {"Clear", Clear, 0},
};

class DefaultStage : public playtest::PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    plat::SetAppDirectory(QV_TEST_GAME_DIR);
    ASSERT_TRUE(GetArchiveList().Add("qv_lar.dat"));
    play = AddPlay();
  }
  // The stage file's main block compiled with the stand-ins, run to its "Initialize".
  struct Machine {
    Machine(CSTGSystem* play, const std::string& block) {
      table.add(kStandIns);
      engine = std::make_unique<kw::script_engine>(&play->m_scriptTypeManager, block,
                                                   table.count(), table.data());
      machine = std::make_unique<kw::script_machine>(engine.get());
      machine->run();
      machine->call("Initialize");
    }
    kw::builtin_list table;
    std::unique_ptr<kw::script_engine> engine;
    std::unique_ptr<kw::script_machine> machine;
  };
  CSTGSystem* play = nullptr;
};

TEST_F(DefaultStage, StartsTheBossInMainLoopAndClearsASecondAfterTheLastBoss) {
  CSTGStageScriptKW stage("");
  ASSERT_FALSE(stage.HasError());
  EXPECT_TRUE(Dialogs().empty());

  kw::builtin_list table;
  table.add(kStandIns);
  kw::script_engine engine(&play->m_scriptTypeManager, stage.GetMainBlock(), table.count(),
                           table.data());
  ASSERT_FALSE(engine.get_error()) << engine.get_error_message();
  kw::script_machine machine(&engine);
  g_world = World{};
  machine.run();
  machine.call("Initialize");
  EXPECT_TRUE(g_world.calls.empty());  // the script version is not known before the stage

  machine.call("MainLoop");
  EXPECT_EQ(g_world.calls, (std::vector<std::string>{"create boss"}));
  for (int i = 0; i < 300; ++i) machine.call("MainLoop");  // the bosses step on themselves
  g_world.boss = false;
  for (int i = 0; i < 59; ++i) machine.call("MainLoop");
  EXPECT_EQ(g_world.calls.size(), 1u);
  machine.call("MainLoop");
  EXPECT_EQ(g_world.calls, (std::vector<std::string>{"create boss", "clear"}));
  EXPECT_FALSE(machine.get_error()) << machine.get_error_message();
}

// A boss gone before the stage's first look at it (it vanished in its own "Initialize") still
// ends the stage a second later: the stage never waits for a boss that is not there. (A boss
// whose script failed has ended the play before.)
TEST_F(DefaultStage, ABossGoneBeforeTheFirstLookClearsTheStageASecondLater) {
  CSTGStageScriptKW stage("");
  ASSERT_FALSE(stage.HasError());
  g_world = World{};
  g_world.boss_fails = true;
  Machine m(play, stage.GetMainBlock());
  ASSERT_FALSE(m.engine->get_error()) << m.engine->get_error_message();
  m.machine->call("MainLoop");
  for (int i = 0; i < 59; ++i) m.machine->call("MainLoop");
  EXPECT_EQ(g_world.calls, (std::vector<std::string>{"create boss"}));
  m.machine->call("MainLoop");
  EXPECT_EQ(g_world.calls, (std::vector<std::string>{"create boss", "clear"}));
  EXPECT_FALSE(m.machine->get_error()) << m.machine->get_error_message();
}

}  // namespace
