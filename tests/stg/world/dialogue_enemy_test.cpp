// The enemy's Event starting a KW dialogue event from a block of its file, and GetEventStep
// reading the running event's step, through the hooks the dialogue registers.
#include <gtest/gtest.h>

#include <vector>

#include "stg/world/dialogue_event_kw.h"
#include "stg/world/dialogue_events.h"
#include "stg/world/world_fixture.h"

namespace {

class DialogueFromEnemy : public world_test::EnemyScriptFixture {
 protected:
  void Both() {
    Frame();
    tasks.Work();
  }
};

TEST_F(DialogueFromEnemy, EventStartsTheBlockAndGetEventStepFollowsIt) {
  const std::string path = Write("script/boss.txt",
                                 "script_enemy_main {\n"
                                 "  let frame = 0;\n"
                                 "  @Initialize { SetLife(100); }\n"
                                 "  @MainLoop { frame++;\n"
                                 "    if (frame == 2) { Event(\"Talk\"); }\n"
                                 "    if (OnEvent) { SetCommonData(\"step\", GetEventStep); }\n"
                                 "    SetCommonData(\"on\", OnEvent); }\n"
                                 "}\n"
                                 "script_event Talk {\n"
                                 "  let n = 0;\n"
                                 "  @MainLoop { n++; SetStep(n); if (n == 3) { End; } }\n"
                                 "}\n");
  CSTGEnemyScriptKW* boss = Boss(path);
  ASSERT_FALSE(boss->HasError());
  Both();
  EXPECT_EQ(tasks.GetTask(TASK_EVENT), nullptr);
  Both();  // the enemy's Event adds the event task
  auto* event = dynamic_cast<CSTGEventScriptKW*>(tasks.GetTask(TASK_EVENT));
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(play->m_eventKind, kEventKindKW);
  // The enemy reads each step the event's passes set, until the event goes.
  std::vector<double> steps;
  for (int i = 0; i < 40 && tasks.GetTask(TASK_EVENT) != nullptr; ++i) {
    Both();
    if (steps.empty() || steps.back() != Data("step")) steps.push_back(Data("step"));
  }
  EXPECT_EQ(steps, (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(tasks.GetTask(TASK_EVENT), nullptr);
  Both();
  EXPECT_EQ(Data("on"), 0.0);
  EXPECT_EQ(play->m_eventKind, 0);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
