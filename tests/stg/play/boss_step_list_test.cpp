// The boss sequence's steps, groups and the life shares the boss bar shows.
#include "stg/play/boss_step_list.h"

#include <gtest/gtest.h>

#include "platform/app_dir.h"

namespace {

// A, B, "#ScriptNextStep", C: what a plural script with two groups gives.
BossStepList Plural(int32_t a, int32_t b, int32_t c) {
  BossStepList list;
  list.AddStep(0, a, "A");
  list.AddStep(0, b, "B");
  list.AddStep(1, c, "C");
  list.m_currentIndex = 0;
  return list;
}

TEST(BossStepList, StepsAndGroups) {
  BossStepList list = Plural(1000, 3000, 500);
  ASSERT_EQ(list.StepCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Steps()[i].index, i);
  EXPECT_EQ(list.Steps()[2].group, 1);

  EXPECT_EQ(list.GetCurrentPath(), "A");
  EXPECT_EQ(list.GetGroupLife(), 4000);
  EXPECT_EQ(list.GetLifeAfterCurrent(), 3000);
  EXPECT_EQ(list.CountLaterGroups(), 1);
  EXPECT_DOUBLE_EQ(list.GetRemainingLifeRatio(), 1.0);
  EXPECT_EQ(list.NextStep(), 1);
  EXPECT_DOUBLE_EQ(list.GetRemainingLifeRatio(), 0.75);
  EXPECT_EQ(list.NextStep(), 1);
  EXPECT_EQ(list.GetCurrentPath(), "C");
  EXPECT_EQ(list.m_highestGroup, 1);
  EXPECT_EQ(list.GetGroupLife(), 500);
  EXPECT_EQ(list.CountLaterGroups(), 0);
  EXPECT_EQ(list.NextStep(), 1);
  EXPECT_EQ(list.GetCurrentPath(), "");  // the sequence is over
  EXPECT_EQ(list.NextStep(), 0);
  EXPECT_EQ(list.m_currentIndex, 3);
}

// The life bar fills in again for the first step of each group (and an only step), never for
// a later step of a group, whose bar stands full.
TEST(BossStepList, FirstStepOfEachGroup) {
  BossStepList single;
  single.AddStep(0, 0, "A");
  single.m_currentIndex = 0;
  EXPECT_TRUE(single.IsFirstOfGroup());  // an only step, whatever its life

  BossStepList list = Plural(1000, 3000, 500);
  const bool expected[] = {true, false, true};
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    list.GetCurrentPath();  // as the hand-over does: the step's group is reached
    EXPECT_EQ(list.IsFirstOfGroup(), expected[step]);
    list.NextStep();
  }
  EXPECT_FALSE(BossStepList().IsFirstOfGroup());
}

TEST(BossStepList, RatiosOfLifelessGroupsAreZero) {
  EXPECT_DOUBLE_EQ(BossStepList().GetRemainingLifeRatio(), 0.0);
  // Lives read from script text can cancel out: the group's life is then 0.
  BossStepList list = Plural(5, -5, 0);
  list.GetCurrentPath();
  list.NextStep();
  EXPECT_EQ(list.GetGroupLife(), 0);
  EXPECT_DOUBLE_EQ(list.GetRemainingLifeRatio(), 0.0);
  // Sums wrap instead of overflowing.
  BossStepList big = Plural(0x7FFFFFFF, 1, 0);
  EXPECT_EQ(big.GetGroupLife(), static_cast<int32_t>(0x80000000u));
}

}  // namespace

// The reader of plural path data with the two places the reading may go on after a step: with
// a bracket that holds a list word, only after the bracket does the list go on.
TEST(StepListReading, StepsGroupsEndsAndFailures) {
  // Every step's script holds a life of its name's length; "gone" cannot be read, "dead" has
  // no SetLife.
  auto read = [](const std::string& path, std::string& text) {
    if (path.find("gone") != std::string::npos) return false;
    text = path.find("dead") != std::string::npos ? "script_enemy_main { }"
                                                   : "SetLife(" + std::to_string(path.size()) + ");";
    return true;
  };
  const std::string app = plat::AppDirectory();
  const char* const kList =
      "#Title[x]\n#ScriptPathData\n#ScriptPath[.\\a.txt]\n#ScriptNextStep\n"
      "#ScriptPath[b #EndScriptPathData]\n#ScriptPath[c.txt]\n#EndScriptPathData\n#ScriptPath[d]";
  struct Case {
    const char* name;
    std::string text;
    bool afterBracket;
    StepListResult::Status status;
    std::vector<std::string> paths;
    std::string failed;
  } cases[] = {
      {"after the word", kList, false, StepListResult::kEnded,
       {"dir\\a.txt", app + "b #EndScriptPathData"}, ""},
      {"after the bracket", kList, true, StepListResult::kEnded,
       {"dir\\a.txt", app + "b #EndScriptPathData", app + "c.txt"}, ""},
      {"unended", "#ScriptPathData\n#ScriptPath[.\\a.txt]\n", true, StepListResult::kUnended,
       {"dir\\a.txt"}, ""},
      {"no list", "#Title[x]", true, StepListResult::kUnended, {}, ""},
      {"a step not found", "#ScriptPath[.\\a.txt]#ScriptPath[.\\gone.txt]#EndScriptPathData", true,
       StepListResult::kStepNotFound, {"dir\\a.txt"}, "dir\\gone.txt"},
      {"a step without life", "#ScriptPath[.\\dead.txt]#EndScriptPathData", false,
       StepListResult::kNoSetLife, {}, "dir\\dead.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StepListReading how{"dir\\", read, c.afterBracket};
    BossStepList steps;
    const StepListResult result = ReadStepList(c.text, how, steps);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.stepPath, c.failed);
    std::vector<std::string> paths;
    for (const BossStep& s : steps.Steps()) paths.push_back(s.path);
    EXPECT_EQ(paths, c.paths);
    if (steps.StepCount() >= 2) {
      EXPECT_EQ(steps.Steps()[0].group, 0);
      EXPECT_EQ(steps.Steps()[0].life, 9);  // "dir\a.txt"
      EXPECT_EQ(steps.Steps()[1].group, 1);
    }
  }
}

TEST(StepListReading, TheLifeOfAStep) {
  struct Case {
    const char* text;
    bool found;
    int32_t life;
  } cases[] = {
      {"SetLife(3000);", true, 3000},
      {"SetLife;", true, 0},
      {"SetLife(1); script_enemy_main { SetLife(20); }", true, 1},
      {"SetLife(1); enemy_script_main SetLife(20);", true, 20},
      {"script_enemy_main { }", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t life = -1;
    EXPECT_EQ(FindStepLife(c.text, life), c.found);
    if (c.found) EXPECT_EQ(life, c.life);
  }
}
