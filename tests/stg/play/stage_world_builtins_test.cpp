// The stage built-ins for the field: bosses from single and plural boss files stepping through
// their groups and lives, the boss of the played script, enemies from the stage file's blocks,
// the shots of no enemy, the play rules and the clearing of the compiled-script cache.
#include <gtest/gtest.h>

#include "play_fixture.h"
#include "stg/host/object_ids.h"
#include "stg/play/stage_script_kw.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/enemy_base.h"
#include "stg/world/items.h"
#include "stg/world/stg_task_enemy.h"

namespace {

class StageBuiltins : public playtest::PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    play = AddPlay();
    for (int32_t id : {TASK_ENEMY, TASK_SHOT, TASK_HIT, TASK_EFFECT, TASK_ITEM}) tasks->AddTaskByType(id, 0);
  }
  // A stage script whose "MainLoop" runs `main_loop` on its first frame only.
  void Stage(const std::string& main_loop, const std::string& blocks = "") {
    app.Write("script/stage.txt",
              cp932::FromUtf8("script_stage_main {\n let once = true;\n @MainLoop {\n"
                              " if (once) { once = false;\n" + main_loop + "\n }\n }\n}\n" + blocks));
    tasks->AddTask(new CSTGStageScriptKW(app.In("script\\stage.txt")), TASK_STAGE_SCRIPT, 4, 8);
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const plat::DialogRecord& r : Dialogs()) out.push_back(cp932::ToUtf8(r.text));
    plat::ClearRecordedDialogs();
    return out;
  }
  void WriteStep(const std::string& name, int life) {
    app.Write("script/boss/" + name,
              "script_enemy_main { @Initialize { SetLife(" + std::to_string(life) +
                  "); } @MainLoop { } }");
  }
  CSTGSystem* play = nullptr;
};

// A plural boss file: its steps in groups with their lives; the first boss starts, and each
// beaten boss hands over to the next until the list ends.
TEST_F(StageBuiltins, PluralBossFileStepsThroughGroupsAndLives) {
  WriteStep("a.txt", 1000);
  WriteStep("b.txt", 3000);
  WriteStep("c.txt", 500);
  app.Write("script/boss/plural.txt",
            "#ScriptPathData\n#ScriptPath[.\\a.txt]\n#ScriptPath[script\\boss\\b.txt]\n"
            "#ScriptNextStep\n#ScriptPath[.\\c.txt]\n#EndScriptPathData\n");
  Stage(R"(CreateEnemyBossFromFile("script\boss\plural.txt", 200, 80, 0, 0, 0);)");
  tasks->Work();
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  const auto& steps = play->m_bossSteps.Steps();
  ASSERT_EQ(steps.size(), 3u);
  struct Want {
    int32_t group, life, index;
    const char* path;
  } want[] = {{0, 1000, 0, "script\\boss\\a.txt"},
              {0, 3000, 1, "script\\boss\\b.txt"},
              {1, 500, 2, "script\\boss\\c.txt"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(steps[i].group, want[i].group);
    EXPECT_EQ(steps[i].life, want[i].life);
    EXPECT_EQ(steps[i].index, want[i].index);
    EXPECT_EQ(steps[i].path, app.In(want[i].path));
  }
  std::vector<double> lives;
  for (int step = 0; step < 3; ++step) {
    CSTGEnemyBase* boss = g_pSTGTaskEnemy->GetBoss();
    ASSERT_NE(boss, nullptr) << step;
    lives.push_back(boss->m_maxLife);
    EXPECT_EQ(boss->m_x, 200.0f);
    boss->m_life = 0;
    for (int i = 0; i < 300; ++i) {
      tasks->Work();
      CSTGEnemyBase* now = g_pSTGTaskEnemy->GetBoss();
      if (now == nullptr || now->m_life > 0) break;
    }
  }
  EXPECT_EQ(lives, (std::vector<double>{1000, 3000, 500}));
  EXPECT_EQ(g_pSTGTaskEnemy->GetBoss(), nullptr);
  EXPECT_EQ(play->m_bossSteps.m_highestGroup, 1);
}

TEST_F(StageBuiltins, BossFileErrorsAndUnendedLists) {
  WriteStep("a.txt", 100);
  app.Write("script/boss/nolife.txt", "script_enemy_main { @MainLoop { } }");
  app.Write("script/boss/missing.txt", "#ScriptPathData\n#ScriptPath[.\\a.txt]\n#ScriptPath[.\\x.txt]\n#EndScriptPathData");
  app.Write("script/boss/lifeless.txt", "#ScriptPathData\n#ScriptPath[.\\nolife.txt]\n#EndScriptPathData");
  app.Write("script/boss/unended.txt", "#ScriptPathData\n#ScriptPath[.\\a.txt]\n");
  struct Case {
    const char* file;
    std::string box;  // empty: none
    size_t steps;
  } cases[] = {
      {"none.txt", "Scriptファイル\n" + cp932::ToUtf8(app.In("script\\boss\\none.txt")) + "\nが見つかりません", 0},
      {"missing.txt", "Scriptファイル\n" + cp932::ToUtf8(app.In("script\\boss\\x.txt")) + "\nが見つかりません", 1},
      {"lifeless.txt", "SetLifeが見つかりません\n" + cp932::ToUtf8(app.In("script\\boss\\nolife.txt")), 0},
      {"unended.txt", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    tasks->DeleteTask(TASK_STAGE_SCRIPT);
    if (g_pSTGSystem == nullptr) {
      play = AddPlay();
      for (int32_t id : {TASK_ENEMY, TASK_SHOT, TASK_HIT, TASK_EFFECT}) tasks->AddTaskByType(id, 0);
    }
    Stage(std::string("CreateEnemyBossFromFile(\"script\\boss\\") + c.file + "\", 0, 0, 0, 0, 0);");
    tasks->Work();
    const std::vector<std::string> boxes = Boxes();
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(play->m_bossSteps.Steps().size(), c.steps);
      EXPECT_EQ(g_pSTGTaskEnemy->GetBoss(), nullptr);  // no boss from an unended list
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
    }
  }
}

// A single boss file is one step; a boss already there keeps the stage from making another.
TEST_F(StageBuiltins, SingleBossFileAndTheBossOfThePlayedScript) {
  WriteStep("a.txt", 100);
  Stage(R"(CreateEnemyBossFromFile("script\boss\a.txt", 10, 20, 0, 0, 0);
           CreateEnemyBossFromFile("script\boss\a.txt", 50, 60, 0, 0, 0);)");
  tasks->Work();
  ASSERT_EQ(play->m_bossSteps.StepCount(), 1);
  EXPECT_EQ(play->m_bossSteps.Steps()[0].life, 0);
  ASSERT_NE(g_pSTGTaskEnemy->GetBoss(), nullptr);
  EXPECT_EQ(g_pSTGTaskEnemy->GetBoss()->m_x, 10.0f);
  EXPECT_EQ(g_pSTGTaskEnemy->CountEnemies(), 1);

  // The played script's boss: the current step, at the top of the field's middle, moving down.
  tasks->DeleteTask(TASK_STAGE_SCRIPT);
  g_pSTGTaskEnemy->DeleteAllEnemies();
  play->m_bossSteps.Clear();
  play->m_bossSteps.AddStep(0, 100, app.In("script\\boss\\a.txt"));
  play->m_bossSteps.m_currentIndex = 0;
  play->m_scriptVersion = 2;
  Stage("CreateEnemyBossFromSingleScriptFile;");
  tasks->Work();
  auto* boss = dynamic_cast<CSTGEnemyBase*>(g_pSTGTaskEnemy->GetBoss());
  ASSERT_NE(boss, nullptr);
  EXPECT_EQ(boss->m_x, 224.0f);
  EXPECT_EQ(boss->m_y, 0.0f);
  EXPECT_EQ(boss->m_moveAngle, 90.0f);
  EXPECT_EQ(boss->m_life, 100.0);
}

// A W-script boss stands at id 0 of the enemy id table, where the stage script's object
// built-ins find it: the boss the stage starts, and the next boss of its plural file.
TEST_F(StageBuiltins, TheStageSeesAnOlderLanguageBossAtIdZero) {
  app.Write("script/boss/w1.txt",
            "script_enemy_main { @Initialize { SetLife(100); SetX(150); } @MainLoop { } }");
  app.Write("script/boss/w2.txt",
            "script_enemy_main { @Initialize { SetLife(100); SetX(GetX + 100); } @MainLoop { } }");
  play->m_bossSteps.AddStep(0, 100, app.In("script\\boss\\w1.txt"));
  play->m_bossSteps.AddStep(0, 100, app.In("script\\boss\\w2.txt"));
  play->m_bossSteps.m_currentIndex = 0;
  play->m_scriptVersion = 1;
  app.Write("script/stage.txt",
            "script_stage_main {\n let n = 0;\n @MainLoop {\n"
            "  if (n == 0) { CreateEnemyBossFromSingleScriptFile; }\n n++;\n"
            "  SetCommonData(\"gone\", Obj_BeDeleted(0)); SetCommonData(\"x\", Obj_GetX(0));\n }\n}\n");
  tasks->AddTask(new CSTGStageScriptKW(app.In("script\\stage.txt")), TASK_STAGE_SCRIPT, 4, 8);
  auto seen = [&](const char* key) {
    const kw::value* v = play->m_commonData.GetDefaultArea().FindValue(key);
    return v != nullptr ? v->as_real() : -1.0;
  };
  tasks->Work();
  tasks->Work();
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  CSTGEnemyBase* first = g_pSTGTaskEnemy->GetBoss();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetObjectKind(0), OBJ_ENEMY);
  EXPECT_EQ(GetObjectById(0), first);
  EXPECT_EQ(seen("gone"), 0.0);
  EXPECT_EQ(seen("x"), 150.0);
  // Beaten: the next boss of the file starts where the first died, and takes id 0 in turn.
  first->m_life = 0;
  for (int i = 0; i < 300 && seen("x") != 250.0; ++i) tasks->Work();
  CSTGEnemyBase* second = g_pSTGTaskEnemy->GetBoss();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->m_x, 250.0f);
  EXPECT_EQ(second->m_life, 100.0);
  EXPECT_EQ(GetObjectById(0), second);
  EXPECT_EQ(seen("gone"), 0.0);
  EXPECT_EQ(seen("x"), 250.0);
  // Gone: nothing under id 0.
  g_pSTGTaskEnemy->DeleteAllEnemies();
  tasks->Work();
  EXPECT_EQ(GetObjectKind(0), 0);
  EXPECT_EQ(seen("gone"), 1.0);
}

// Enemies of both languages move by their own speed and angle and leave the object's at 0,
// so the object built-ins read the same of both.
TEST_F(StageBuiltins, ObjectSpeedAndAngleOfEnemiesOfBothLanguages) {
  app.Write("script/boss/w.txt",
            "script_enemy_main { @Initialize { SetLife(10); SetSpeed(3); SetAngle(90); } @MainLoop { } }");
  app.Write("script/boss/k.txt",
            "script_enemy_main { @Initialize { SetLife(10); SetSpeed(3); SetAngle(90); } @MainLoop { } }");
  play->m_bossSteps.AddStep(0, 10, app.In("script\\boss\\w.txt"));
  play->m_bossSteps.m_currentIndex = 0;
  play->m_scriptVersion = 1;
  Stage(R"(CreateEnemyBossFromSingleScriptFile;
           CreateEnemyFromFile("script\boss\k.txt", 50, 60, 2, 45, 0);
           SetCommonData("w", [Obj_GetSpeed(0), Obj_GetAngle(0)]);
           SetCommonData("k", [Obj_GetSpeed(1), Obj_GetAngle(1)]);)");
  tasks->Work();
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  for (const char* key : {"w", "k"}) {
    SCOPED_TRACE(key);
    const kw::value* v = play->m_commonData.GetDefaultArea().FindValue(key);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->length_as_array(), 2u);
    EXPECT_EQ(v->index_as_array(0).as_real(), 0.0);
    EXPECT_EQ(v->index_as_array(1).as_real(), 0.0);
  }
  // Both move by their own pair: 3 pixels a frame down the screen.
  CSTGEnemyBase* w = g_pSTGTaskEnemy->GetEnemy(0);
  CSTGEnemyBase* k = g_pSTGTaskEnemy->GetEnemy(1);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(k, nullptr);
  const float wy = w->m_y, ky = k->m_y;
  tasks->Work();
  EXPECT_NEAR(w->m_y - wy, 3.0f, 1e-4);
  EXPECT_NEAR(k->m_y - ky, 3.0f, 1e-4);
}

const char* const kStageBlocks = R"(
script_enemy fairy { @Initialize { SetLife(5); } @MainLoop { } }
script_shot ball { @MainLoop { } }
)";

// Enemies from the stage file's blocks and from files; the cache cleared only while no enemy
// lives, and the stage's blocks then out of reach.
TEST_F(StageBuiltins, EnemiesAndTheCompiledScriptCache) {
  WriteStep("a.txt", 7);
  Stage(R"(SetCommonData("fairy", CreateEnemyFromScript("fairy", 30, 40, 0, 0, 0));
           CreateEnemyFromFile("script\boss\a.txt", 0, 0, 0, 0, 0);
           CompileEnemyFromFile("script\boss\c.txt");
           SetCommonData("busy", ClearByteCodeCache);)",
        kStageBlocks);
  WriteStep("c.txt", 9);
  tasks->Work();
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  EXPECT_EQ(g_pSTGTaskEnemy->CountEnemies(), 2);
  EXPECT_EQ(g_pSTGTaskEnemy->GetEnemy(1)->m_life, 5.0);
  EXPECT_EQ(g_pSTGTaskEnemy->GetEnemy(2)->m_life, 7.0);
  EXPECT_EQ(play->m_compiledScripts.count(app.In("script\\boss\\c.txt")), 1u);
  const kw::value* busy = play->m_commonData.GetDefaultArea().FindValue("busy");
  ASSERT_NE(busy, nullptr);
  EXPECT_FALSE(busy->as_boolean());
  EXPECT_EQ(play->m_compiledScripts.size(), 3u);

  g_pSTGTaskEnemy->DeleteAllEnemies();
  tasks->DeleteTask(TASK_STAGE_SCRIPT);
  Stage(R"(SetCommonData("cleared", ClearByteCodeCache);
           SetCommonData("after", 0);
           CreateEnemyFromScript("fairy", 0, 0, 0, 0, 0);)",
        kStageBlocks);
  tasks->Work();
  EXPECT_TRUE(play->m_commonData.GetDefaultArea().FindValue("cleared")->as_boolean());
  EXPECT_TRUE(play->m_compiledScripts.empty());
  EXPECT_EQ(g_pSTGTaskEnemy->CountEnemies(), 0);  // the stage's blocks are out of reach
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

TEST_F(StageBuiltins, ShotsOfNoEnemyAndThePlayRules) {
  Stage(R"(CreateShot01(10, 20, 1, 90, RED01, 0);
           CreateShotA(1, 0, 0, 0);
           CreateLaserC(2, 0, 0, 30, 12, RED01, 0);
           FireShot(1);
           ExpertEx(true, 3, 0);)");
  tasks->Work();
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  ASSERT_EQ(g_pSTGTaskShot->CountEnemyShots(), 2);
  for (int32_t id : {257, 258}) EXPECT_EQ(g_pSTGTaskShot->GetShot(id)->m_ownerId, 0x10000);
  EXPECT_EQ(play->m_allowedContinues, 3);
  EXPECT_EQ(play->m_initialLives, 1);
  EXPECT_EQ(play->m_debugKeysAllowed, 1);

  tasks->DeleteTask(TASK_STAGE_SCRIPT);
  Stage("CreateShotA(4, 0, 0, 0); AddShot(0, 4, 4, 0);");
  tasks->Work();
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("AddShotに同一のIDが与えられました"), std::string::npos);
}

// The enemy queries of a stage with no enemy: the play field's centre x and 240, no snapshot,
// no enemy of any id (a boolean false), no main enemy.
TEST_F(StageBuiltins, EnemyQueriesWithoutEnemies) {
  Stage(R"(SetCommonData("x", GetEnemyX);
           SetCommonData("y", GetEnemyY);
           EnumEnemyBegin;
           SetCommonData("id", EnumEnemyGetID(0));
           SetCommonData("info", GetEnemyInfo(0, ENEMY_X));
           SetCommonData("boss", IsBossExisting);)");
  tasks->Work();
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  auto data = [&](const char* key) { return play->m_commonData.GetDefaultArea().FindValue(key); };
  ASSERT_NE(data("x"), nullptr);
  EXPECT_EQ(data("x")->as_real(), 224.0);
  EXPECT_EQ(data("y")->as_real(), 240.0);
  EXPECT_EQ(data("id")->as_real(), -1.0);
  EXPECT_EQ(data("info")->get_type()->get_kind(), kw::type_data::tk_boolean);
  EXPECT_FALSE(data("info")->as_boolean());
  EXPECT_FALSE(data("boss")->as_boolean());
}

// The stage's clear built-ins: IsClear follows the play's last stage result, and
// SetClearFrameEffectEnable sets the flag the stage-clear screen reads (on until set).
TEST_F(StageBuiltins, IsClearAndTheClearFrameEffectFlag) {
  struct Row {
    int32_t result;
    const char* call;
    bool cleared;
    uint8_t effect;
  } rows[] = {{0, "", false, 1},
              {1, "SetClearFrameEffectEnable(false);", true, 0},
              {2, "SetClearFrameEffectEnable(false); SetClearFrameEffectEnable(true);", false, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.call);
    tasks->DeleteTask(TASK_STAGE_SCRIPT);
    play->m_stageResult = row.result;
    Stage(std::string("SetCommonData(\"clear\", IsClear); ") + row.call);
    tasks->Work();
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    const kw::value* clear = play->m_commonData.GetDefaultArea().FindValue("clear");
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->get_type()->get_kind(), kw::type_data::tk_boolean);
    EXPECT_EQ(clear->as_boolean(), row.cleared);
    auto* stage = static_cast<CSTGStageScriptKW*>(tasks->GetTask(TASK_STAGE_SCRIPT));
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->m_clearFrameEffect, row.effect);
  }
}

// Obj_Create of the stage: shots and effects get ids, an enemy (1) or a spell card (6) none.
TEST_F(StageBuiltins, ObjCreateRefusesEnemiesAndSpellCards) {
  Stage(R"(SetCommonData("enemy", Obj_Create(1));
           SetCommonData("spell", Obj_Create(6));
           SetCommonData("shot", Obj_Create(OBJ_SHOT));)");
  tasks->Work();
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  auto data = [&](const char* key) { return play->m_commonData.GetDefaultArea().FindValue(key)->as_real(); };
  EXPECT_EQ(data("enemy"), -1.0);
  EXPECT_EQ(data("spell"), -1.0);
  EXPECT_NE(data("shot"), -1.0);
}

// CreateEventFromScript: the named event block starts as the event task and the enemy shots
// in the air turn into items; while an event runs another call does nothing; an unknown name
// is the script's error.
TEST_F(StageBuiltins, CreateEventFromScriptStartsTheBlockOnceAndRefusesUnknownNames) {
  const std::string blocks = "script_event talk {\n @Initialize { }\n @MainLoop { Wait(1000); }\n @Finalize { }\n}\n";
  Stage(R"(CreateShot01(100, 100, 0, 90, RED01, 0);
           CreateShot01(150, 100, 0, 90, RED01, 0);)", blocks);
  tasks->Work();
  ASSERT_EQ(g_pSTGTaskShot->CountEnemyShots(), 2);
  tasks->DeleteTask(TASK_STAGE_SCRIPT);
  Stage("CreateEventFromScript(\"talk\");", blocks);
  tasks->Work();
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  auto* event = tasks->GetTask(TASK_EVENT);
  ASSERT_NE(event, nullptr);
  tasks->Work();  // each marked shot becomes its item in its own next step
  EXPECT_EQ(g_pSTGTaskShot->CountEnemyShots(), 0);
  ASSERT_NE(g_pSTGItemManager, nullptr);
  EXPECT_GE(g_pSTGItemManager->CountItems(), 2u);

  tasks->DeleteTask(TASK_STAGE_SCRIPT);
  Stage("CreateEventFromScript(\"talk\");", blocks);
  tasks->Work();
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  EXPECT_EQ(tasks->GetTask(TASK_EVENT), event);

  tasks->DeleteTask(TASK_EVENT);
  tasks->DeleteTask(TASK_STAGE_SCRIPT);
  Stage("CreateEventFromScript(\"nobody\");", blocks);
  tasks->Work();
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("登録されてないイベントスクリプト(nobody)です。"), std::string::npos) << boxes[0];
  EXPECT_EQ(tasks->GetTask(TASK_EVENT), nullptr);
}

// The scene cleared while an event the stage started waits in its Wait: the event leaves
// before its play does (though the play comes first in the list) and, suspended, goes without
// its "Finalize"; the clear ends with nothing of the play left.
TEST_F(StageBuiltins, AWaitingEventGoesWithTheSceneClearBeforeItsPlay) {
  Stage("CreateEventFromScript(\"talk\");",
        "script_event talk {\n @Initialize { }\n @MainLoop { Wait(1000); }\n"
        " @Finalize { SetCommonData(\"fin\", 1); }\n}\n");
  tasks->Work();
  ASSERT_NE(tasks->GetTask(TASK_EVENT), nullptr);
  tasks->ClearTasks(0);
  EXPECT_EQ(tasks->GetTask(TASK_EVENT), nullptr);
  EXPECT_EQ(g_pSTGSystem, nullptr);
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  play = nullptr;
}

}  // namespace
