// The reader of the boss step lists of plural scripts and plural boss files.
#include "stg/play/step_list_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app_dir.h"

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
