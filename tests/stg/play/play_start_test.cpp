// The start of a play from a listed script: the hand-over to the stage-play object, the boss
// steps of plural scripts, the "#BackGround" header and the undone start.
#include "stg/play/play_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/pack_writer.h"
#include "play_fixture.h"
#include "stg/support/source_files.h"
#include "stg/player/player_script_kw.h"
#include "stg/world/stg_task_enemy.h"

namespace {

using playtest::Log;
using playtest::TaskRow;

// Sits under the script list's task id, so a start finds a list in the task manager. It logs its
// suspension, which lets a test prove that StartPlay leaves the list running.
class ListTask : public CTaskWorkSpace {
 public:
  void Suspend() override { Log().push_back("list.suspend"); }
};

// Builds a loose script's row as the list would hand it over. In these tests type 0 is a single
// script, 1 a plural script and 2 a stage script. The version is 2 unless a test changes it, and
// the title matters because it ends the replay identity.
ScriptEntry Entry(int32_t type, const std::string& path) {
  ScriptEntry e;
  e.type = type;
  e.scriptVersion = 2;
  e.path = path;
  e.title = "Title";
  e.playLevel = "Normal";
  e.bgm = "bgm\\bgm.wav";
  return e;
}

class PlayStart : public playtest::PlayFixture {
 protected:
  void SetUp() override {
    // The base comes first because it provides `app` and `tasks`, which the next lines use.
    PlayFixture::SetUp();
    // An empty default stage is enough for tests that only look at the start. Tests that need a
    // working stage write their own text over this file.
    app.Write("stage/stage0.txt", "script_stage_main { }");
    // The 7 and 3 come back as the list's row in the expected task table,
    // {TASK_SELECT_SCRIPT_LIST, 7, 3}.
    tasks->AddTask(new ListTask, TASK_SELECT_SCRIPT_LIST, 7, 3);
  }
  // Looks the play up by its task id, which checks that it was registered and not only returned.
  // The cast is unchecked, so the id must belong to a CSTGSystem.
  CSTGSystem* Play() { return static_cast<CSTGSystem*>(tasks->GetTask(TASK_STG_SYSTEM)); }
};

TEST_F(PlayStart, ASingleScriptPlaysItsFileThroughTheDefaultStage) {
  app.Write("script/a.txt", "#Quillvane[Single]\n#BackGround[IceMountain]\nscript_enemy_main { }");
  PlayerInfoRecord player;
  player.scriptPath = "SORAN";
  player.playerKind = 1;
  // The path is passed as listed, relative to the engine's folder. The play keeps that form as its
  // main script path, while the boss step holds the full path made by `app.In`.
  CSTGSystem* play = StartPlay(Entry(0, "script\\a.txt"), player);
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play, Play());
  EXPECT_EQ(play->GetMainScriptPath(), "script\\a.txt");
  // An assertion rather than an expectation, because the next line indexes the first step.
  ASSERT_EQ(play->m_bossSteps.StepCount(), 1);
  EXPECT_EQ(play->m_bossSteps.Steps()[0].path, app.In("script\\a.txt"));
  EXPECT_EQ(play->m_bossSteps.m_currentIndex, 0);
  EXPECT_EQ(play->m_stagePlay, 0);
  // The identity is a fixed prefix, the file name without its folder, and the title: "qv_lar010v"
  // + "a.txt" + "Title".
  EXPECT_EQ(play->GetReplayIdentity(), "qv_lar010va.txtTitle");
  EXPECT_EQ(play->m_stagePresent[0], 1);
  EXPECT_EQ(play->GetPlayerInfo(), player);
  EXPECT_EQ(play->m_background.kind, StageBackgroundSetting::kIceMountain);
  EXPECT_EQ(play->GetBgmPath(), "bgm\\bgm.wav");
  EXPECT_EQ(play->m_recording, 1);
  EXPECT_EQ(play->m_stageRunning, 1);
  EXPECT_EQ(play->m_scriptVersion, 2);
  // The list is the detail screen's to suspend.
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "list.suspend"), 0);
  // Compares the whole table in order, so an extra, missing or reordered task fails as well as a
  // wrong number. The list's row shows that the two numbers are those given to AddTask.
  EXPECT_EQ(tasks->Rows(), (std::vector<TaskRow>{{TASK_SYSTEM, 3, 7},
                                                 {TASK_SELECT_SCRIPT_LIST, 7, 3},
                                                 {TASK_STG_SYSTEM, 0, 7},
                                                 {TASK_STAGE_SCRIPT, 4, 8},
                                                 {TASK_STAGE_BACKGROUND, 3, 0},
                                                 {TASK_ENEMY, 2, 2},
                                                 {TASK_SHOT, 3, 4},
                                                 {TASK_HIT, 5, 5},
                                                 {TASK_ITEM, 4, 3},
                                                 {TASK_EFFECT, 3, 3},
                                                 {TASK_PLAYER, 1, 3}}));
  EXPECT_TRUE(Dialogs().empty());
}

TEST_F(PlayStart, AStageScriptIsItsOwnStage) {
  app.Write("script/s.txt", "#Quillvane[Stage]\nscript_stage_main { @MainLoop { } }");
  // Type 2 takes the listed file itself as the stage. That gives no boss steps, and the file is
  // already compiled under its full path when StartPlay returns.
  CSTGSystem* play = StartPlay(Entry(2, "script\\s.txt"), PlayerInfoRecord{});
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->m_stagePlay, 1);
  EXPECT_EQ(play->m_bossSteps.StepCount(), 0);
  EXPECT_EQ(play->m_compiledScripts.count(app.In("script\\s.txt")), 1u);
}

TEST_F(PlayStart, APluralScriptsStepsComeInGroupsWithTheirLives) {
  // The first two paths come before "#ScriptNextStep" and form group 0; the third forms group 1. A
  // path after "#EndScriptPathData" must not become a step. A leading ".\" means the plural
  // script's own folder, so ".\a.txt" is script\p\a.txt, while "script\b.txt" is taken from the
  // engine's folder.
  app.Write("script/p/plural.txt",
            "#Quillvane[Plural]\n#ScriptPathData\n"
            "#ScriptPath[.\\a.txt]\n#ScriptPath[script\\b.txt]\n#ScriptNextStep\n"
            "#ScriptPath[.\\c.txt]\n#EndScriptPathData\n#ScriptPath[.\\never.txt]\n");
  // Holds two lives, and 3000 is the one expected: the SetLife(1) ahead of enemy_script_main must
  // not be taken.
  app.Write("script/p/a.txt", "SetLife(1); enemy_script_main { SetLife(3000); }");
  // Kept: the word looked for is not the enemy block's name; without "(" after it the
  // "(...)" that follows anywhere is read.
  app.Write("script/b.txt", "script_enemy_main { SetLife; } Other(12)");
  // Blanks around the bracket and the number are allowed, and the file needs no enemy block for
  // its life to be read.
  app.Write("script/p/c.txt", "SetLife ( 500 )");
  CSTGSystem* play = StartPlay(Entry(1, "script\\p\\plural.txt"), PlayerInfoRecord{});
  ASSERT_NE(play, nullptr);
  const std::vector<BossStep>& steps = play->m_bossSteps.Steps();
  // Stops the test here if the count is off, since the loop indexes three steps.
  ASSERT_EQ(steps.size(), 3u);
  struct Want {
    int32_t group, life;
    const char* path;
  } want[] = {{0, 3000, "script\\p\\a.txt"}, {0, 12, "script\\b.txt"}, {1, 500, "script\\p\\c.txt"}};
  // The index counts through all groups while the group number moves only at a next-step mark:
  // indexes 0, 1, 2 go with groups 0, 0, 1.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(steps[i].group, want[i].group) << i;
    EXPECT_EQ(steps[i].life, want[i].life) << i;
    EXPECT_EQ(steps[i].path, app.In(want[i].path)) << i;
    EXPECT_EQ(steps[i].index, static_cast<int32_t>(i));
  }
  EXPECT_EQ(play->m_bossSteps.m_currentIndex, 0);
}

TEST_F(PlayStart, APluralScriptInAnArchiveReadsItsStepsFromThatArchive) {
  // The step is written with a folder, ".\x\a.txt", yet it is found as the entry "a.txt": inside
  // an archive only the file name counts.
  app.Write("script/pack.dat",
            packtest::Build({{"plural.txt", "#ScriptPathData\n#ScriptPath[.\\x\\a.txt]\n#EndScriptPathData"},
                             {"a.txt", "SetLife(777)"}}));
  // For an archived script the row's path names the archive and `entryName` names the script
  // inside it. The play keeps them apart in the same way, as its archive path and its main script
  // path.
  ScriptEntry e = Entry(1, "script\\pack.dat");
  e.inArchive = 1;
  e.entryName = "plural.txt";
  CSTGSystem* play = StartPlay(e, PlayerInfoRecord{});
  ASSERT_NE(play, nullptr);
  ASSERT_EQ(play->m_bossSteps.StepCount(), 1);
  EXPECT_EQ(play->m_bossSteps.Steps()[0].life, 777);
  EXPECT_EQ(play->GetMainScriptPath(), "plural.txt");
  EXPECT_EQ(play->GetScriptArchivePath(), "script\\pack.dat");
  // One hold, the play's own, keeps the archive listed while the play may still read from it.
  EXPECT_EQ(GetArchiveList().Holds("script\\pack.dat"), 1);
}

TEST_F(PlayStart, AMissingStepOrLifeUndoesTheStart) {
  struct Case {
    const char* step_text;  // null: the step file is missing
    const char* box;
  } cases[] = {{nullptr, "Scriptファイル\n%s\nが見つかりません"}, {"script_enemy_main { }", "SetLifeが見つかりません\n%s"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    // Boxes are recorded across cases, so the count of one below is only right after a clear.
    plat::ClearRecordedDialogs();
    app.Write("script/plural.txt", "#ScriptPathData\n#ScriptPath[script\\step.txt]\n#EndScriptPathData");
    // Takes away the file the case before may have written. Removing a file that is not there is
    // no error, so this also works on the first pass.
    std::filesystem::remove(app.OsPathOf("script/step.txt"));
    if (c.step_text != nullptr) app.Write("script/step.txt", c.step_text);
    // The plural script itself is fine in both cases; the start fails while its steps are being
    // read.
    EXPECT_EQ(StartPlay(Entry(1, "script\\plural.txt"), PlayerInfoRecord{}), nullptr);
    ASSERT_EQ(Dialogs().size(), 1u);
    // The expected words are UTF-8 in this source, but the box's text is in code page 932. They
    // are converted first, and then the step's full path replaces "%s".
    std::string text = cp932::FromUtf8(c.box);
    text.replace(text.find("%s"), 2, app.In("script\\step.txt"));
    EXPECT_EQ(Dialogs()[0].text, text);
    EXPECT_EQ(Dialogs()[0].caption, "ScriptError");
    // A failed start must leave nothing behind: neither the global pointer to the play nor its
    // stage script task.
    EXPECT_EQ(g_pSTGSystem, nullptr);
    EXPECT_EQ(tasks->GetTask(TASK_STAGE_SCRIPT), nullptr);
  }
}

// A player script read from an archive, as the player select offers it.
PlayerInfoRecord ArchivePlayer() {
  // The script path is the entry's name inside the archive, not a path on disk. The two must be
  // given together for the script to be found.
  PlayerInfoRecord player;
  player.scriptPath = "p.txt";
  player.archivePath = "player\\pk.dat";
  player.playerKind = -1;
  return player;
}

// Gives null when there is no player task and also when the player is of another class, so a
// non-null result proves that a player script is running.
CSTGPlayerScriptKW* ScriptPlayer() {
  return dynamic_cast<CSTGPlayerScriptKW*>(g_pTaskManager->GetTask(TASK_PLAYER));
}

// The player select holds the archive of its choice until the next select; plays that skip the
// select take the same player again, and each play holds the archive for itself.
TEST_F(PlayStart, APlayerFromAnArchivePlaysAgainInThePlaysThatSkipThePlayerSelect) {
  app.Write("script/a.txt", "#Quillvane[Single]\nscript_enemy_main { }");
  app.Write("player/pk.dat", packtest::Build({{"p.txt", "script_player_main { }"}}));
  ASSERT_TRUE(GetArchiveList().Add("player\\pk.dat"));  // the select's hold
  struct Case {
    const char* what;
    bool select_hold;
  } cases[] = {{"the play it was chosen for", true},
               {"the next play", true},
               {"a play after a select that was left", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs in the last case only. The select's hold lasts through the first two, so those plays
    // start with the archive already listed and the last one starts without it.
    if (!c.select_hold) GetArchiveList().Remove("player\\pk.dat");
    const int others = c.select_hold ? 1 : 0;
    ASSERT_NE(StartPlay(Entry(0, "script\\a.txt"), ArchivePlayer()), nullptr);
    ASSERT_NE(ScriptPlayer(), nullptr);
    EXPECT_FALSE(ScriptPlayer()->HasError());
    EXPECT_TRUE(Dialogs().empty());
    // The play adds one hold to whatever is there: 1 + 1 = 2 in the first two cases and 0 + 1 = 1
    // in the last. After the end, only the others' holds remain.
    EXPECT_EQ(GetArchiveList().Holds("player\\pk.dat"), others + 1);
    // Ends the play in every pass, so the next StartPlay begins without one and the holds can be
    // counted again.
    g_pSystem->EndScene(1);
    EXPECT_EQ(g_pSTGSystem, nullptr);
    EXPECT_EQ(GetArchiveList().Holds("player\\pk.dat"), others);
  }
}

// Clearing the compiled-script cache spares the player's file under the key it was cached by:
// its spell cards stay reachable.
TEST_F(PlayStart, ClearingTheCacheKeepsTheSpellsOfAPlayerReadFromAnArchive) {
  // The stage script clears the cache from its own main loop, so the clearing happens while both
  // the stage and the player are running. It stores the call's result as common data, where the
  // test can read it.
  app.Write("script/s.txt",
            "#Quillvane[Stage]\nscript_stage_main { @MainLoop { SetCommonData(\"cleared\", "
            "ClearByteCodeCache); } }");
  app.Write("player/pk.dat",
            packtest::Build({{"p.txt", "script_player_main { }\nscript_spell Wind { }\n"}}));
  CSTGSystem* play = StartPlay(Entry(2, "script\\s.txt"), ArchivePlayer());
  ASSERT_NE(play, nullptr);
  CSTGPlayerScriptKW* player = ScriptPlayer();
  ASSERT_NE(player, nullptr);
  // The key is asked of the player rather than assumed, because the cache lookup depends on both
  // sides using the same text. For the entry p.txt of player\pk.dat it is the full path of
  // player\p.txt, though no such loose file exists.
  const std::string key = player->GetScriptPath();
  EXPECT_EQ(key, app.In("player\\p.txt"));  // beside the archive
  ASSERT_EQ(play->m_compiledScripts.count(key), 1u);
  // One frame is enough to run the main loop once, and with it the clearing.
  tasks->Work();
  const kw::value* cleared = play->m_commonData.GetDefaultArea().FindValue("cleared");
  ASSERT_NE(cleared, nullptr);
  EXPECT_TRUE(cleared->as_boolean());
  // The running stage's own entry goes, and the size of 1 on the next line shows that only the
  // player's file was spared.
  EXPECT_EQ(play->m_compiledScripts.count(app.In("script\\s.txt")), 0u);
  ASSERT_EQ(play->m_compiledScripts.size(), 1u);
  // Must stay an assertion ahead of the next line: `operator[]` would insert an empty entry for a
  // missing key and hide the loss.
  ASSERT_EQ(play->m_compiledScripts.count(key), 1u);
  EXPECT_EQ(play->m_compiledScripts[key].count("Wind"), 1u);
}

// A child made from a block of the boss's file looks up, in its own "Initialize", the blocks
// of that file, whether the default stage file lies loose beside the engine (kept under the
// script path "") or comes from the engine's archive.
TEST_F(PlayStart, AChildLooksUpItsCreatorsFileInItsInitializeWithAnyDefaultStageFile) {
  // Uses the engine's real default stage, since the empty one from SetUp would never bring the
  // boss on.
  const std::string stage_text = stg_test::ReadSourceFile("assets/data/stage/stage0.txt");
  ASSERT_FALSE(stage_text.empty());
  // The boss creates a child in its "Initialize", and the child creates a shot and a grandchild in
  // its own. Each lookup therefore happens while the creator is still being set up.
  app.Write("script/a.txt",
            "#Quillvane[Single]\n"
            "script_enemy_main { @Initialize { SetLife(100); "
            "CreateEnemyFromScript(\"child\", 100, 100, 0, 0, 0); } @MainLoop { } }\n"
            "script_enemy child { @Initialize { SetLife(1); "
            "CreateShotFromScript(\"bullet\", 100, 100, 0, 0, 0, 0); "
            "CreateEnemyFromScript(\"grandchild\", 50, 50, 0, 0, 0); } @MainLoop { } }\n"
            "script_enemy grandchild { @Initialize { SetLife(1); } @MainLoop { } }\n"
            "script_shot bullet { @MainLoop { } }\n");
  for (const bool loose : {true, false}) {
    SCOPED_TRACE(loose ? "a loose stage file" : "the stage file of the engine's archive");
    plat::ClearRecordedDialogs();
    // Also removes the file written by SetUp or by the pass before; otherwise the archive pass
    // would still find a loose stage.
    std::filesystem::remove(app.OsPathOf("stage/stage0.txt"));
    if (loose) {
      app.Write("stage/stage0.txt", stage_text);
    } else {
      app.Write("qv_lar.dat", packtest::Build({{"stage0.txt", stage_text}}));
    }
    CSTGSystem* play = StartPlay(Entry(0, "script\\a.txt"), PlayerInfoRecord{});
    ASSERT_NE(play, nullptr);
    // Shows which of the two files the play really took, so the second pass cannot quietly repeat
    // the first.
    ASSERT_EQ(play->m_compiledScripts.count(""), loose ? 1u : 0u);
    tasks->Work();
    EXPECT_TRUE(Dialogs().empty());
    ASSERT_NE(g_pSTGSystem, nullptr);
    // Three enemies are the boss, the child and the grandchild. A failed lookup would leave the
    // count short or show a box.
    EXPECT_EQ(g_pSTGTaskEnemy->CountEnemies(), 3);
    EXPECT_EQ(g_pSTGTaskShot->CountShots(), 1u);
    g_pSystem->EndScene(1);
  }
}

// Every play through the engine's own default stage file ends, whatever frame its boss fails
// or goes in: a boss or stage script that cannot start or go on shows its box and ends the
// play back to the lists, with no stage clear; a boss that leaves without an error (it
// vanished, or its body ended) clears the stage, even before the stage's first look at it.
TEST_F(PlayStart, EveryPlayThroughTheDefaultStageEndsWhateverFrameItsBossGoesIn) {
  const std::string stage_text = stg_test::ReadSourceFile("assets/data/stage/stage0.txt");
  ASSERT_FALSE(stage_text.empty());
  app.Write("stage/stage0.txt", stage_text);
  enum End { kBackToListWithBox, kStageClear };
  // Reads element 3 of a list of one. This compiles and fails only when the line runs, which lets
  // a row choose the frame and the block of the error.
  const std::string kw_fail = "let fa = [1]; let fb = fa[3];";
  // Both boss openings leave script_enemy_main unclosed, so each row adds its loops and the last
  // brace. `f` lives outside the loops and keeps its count from frame to frame.
  const std::string kw_boss = "#Quillvane[Single]\nscript_enemy_main { let f = 0;\n";
  const std::string w_boss = "#Quillvane\nscript_enemy_main { @Initialize { SetLife(10); }\n";
  struct Case {
    int32_t type;
    int32_t version;  // 1: the older language
    std::string text;
    End end;
    int still_on;  // frames the play is still on for (the error or the leaving comes later)
  } cases[] = {
      {0, 2, "#Quillvane[Single]\nscript_enemy_main { @MainLoop { let = ; } }", kBackToListWithBox, 0},
      {0, 2, "#Quillvane[Single]\nscript_enemy { }", kBackToListWithBox, 0},
      {0, 2, "#Quillvane[Single]\nscript_enemy_main { @Initialize { CreateEnemyFromScript(\"none\", 0, 0, 0, 0, 0); } }", kBackToListWithBox, 0},
      {2, 2, "#Quillvane[Stage]\nscript_stage_main { @MainLoop { let = ; } }", kBackToListWithBox, 0},
      {0, 2, kw_boss + "@Initialize { SetLife(10); } @MainLoop { " + kw_fail + " } }", kBackToListWithBox, 0},
      {0, 2, kw_boss + "@Initialize { SetLife(10); } @MainLoop { f++; if (f == 40) { " + kw_fail + " } } }", kBackToListWithBox, 30},
      {0, 2, kw_boss + "@Initialize { SetLife(10); } @MainLoop { } @DrawLoop { " + kw_fail + " } }", kBackToListWithBox, 0},
      {0, 2, kw_boss + "@Initialize { SetLife(10); VanishEnemy; } @MainLoop { } }", kStageClear, 0},
      {0, 2, kw_boss + "@Initialize { SetLife(10); } @MainLoop { f++; if (f == 40) { VanishEnemy; } } }", kStageClear, 30},
      {0, 1, "#Quillvane\nscript_enemy_main { @Initialize { SetLife(1); } @MainLoop { }", kBackToListWithBox, 0},
      {0, 1, "#Quillvane\nscript_enemy a { @MainLoop { } }", kBackToListWithBox, 0},
      {0, 1, "#Quillvane\nscript_enemy_mian { @Initialize { SetLife(10); } @MainLoop { } }", kBackToListWithBox, 0},
      {0, 1, "#Quillvane\nscript_enemy_main { @Initialize { SetLife(1); CreateEnemyFromScript(none, 0, 0, 0, 0, 0); } @MainLoop { } }", kBackToListWithBox, 0},
      {0, 1, w_boss + "@MainLoop { Event(none); } }", kBackToListWithBox, 0},
      {0, 1, w_boss + "@MainLoop { NoSuchCommand(1); } }", kBackToListWithBox, 0},
      {0, 1, w_boss + "@MainLoop { SetAlpha(1, 2); } }", kBackToListWithBox, 0},
      {0, 1, w_boss + "@MainLoop { SetX(GetNoSuchValue); } }", kBackToListWithBox, 0},
      {0, 1, w_boss + "@MainLoop { Wait(40); SetAlpha(1, 2); } }", kBackToListWithBox, 30},
      {0, 1, w_boss + "@MainLoop { } @DrawLoop { SetAlpha(1, 2); } }", kBackToListWithBox, 0},
      {0, 1, w_boss + "@MainLoop { End; } }", kStageClear, 0},
      {0, 1, w_boss + "@MainLoop { Wait(40); End; } }", kStageClear, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The counts of "make" and "endscene 1" below are per case, so the log must start empty each
    // time.
    Log().clear();
    plat::ClearRecordedDialogs();
    app.Write("script/broken.txt", c.text);
    ScriptEntry entry = Entry(c.type, "script\\broken.txt");
    entry.scriptVersion = c.version;
    // The start succeeds even for text that does not compile; for these rows the error belongs to
    // the frames that follow.
    ASSERT_NE(StartPlay(entry, PlayerInfoRecord{}), nullptr);
    int ended_at = 0;
    // The limit turns a play that hangs into a failure. The late rows act around frame 40, far
    // below 300.
    for (int frame = 1; frame <= 300 && ended_at == 0; ++frame) {
      tasks->Work();
      // Rendering is needed for the rows that fail in "DrawLoop", but Work may already have ended
      // the play, and then there is nothing to draw.
      if (g_pSTGSystem != nullptr) tasks->Render();
      tasks->AfterFrame();
      // Either sign ends the loop: the play is gone, or the stage clear task has been made. The
      // frame is noted after AfterFrame, so an end carried out there counts for the same frame.
      if (g_pSTGSystem == nullptr || tasks->GetTask(TASK_STAGE_CLEAR) != nullptr) ended_at = frame;
    }
    ASSERT_NE(ended_at, 0) << "the play never ended";
    // A bound rather than an exact frame: rows that act at about 40 must last beyond frame 30, and
    // with 0 any frame will do.
    EXPECT_GT(ended_at, c.still_on);
    const bool cleared = std::count(Log().begin(), Log().end(), "make " + std::to_string(TASK_STAGE_CLEAR)) == 1;
    if (c.end == kBackToListWithBox) {
      ASSERT_EQ(Dialogs().size(), 1u);
      EXPECT_NE(Dialogs()[0].caption.find("ScriptError"), std::string::npos);
      EXPECT_FALSE(cleared);
      EXPECT_EQ(g_pSTGSystem, nullptr);
      EXPECT_EQ(std::count(Log().begin(), Log().end(), "endscene 1"), 1);
    } else {
      EXPECT_TRUE(Dialogs().empty());
      EXPECT_TRUE(cleared);
      ASSERT_NE(g_pSTGSystem, nullptr);
      // After a stage clear the play is still there, unlike after an error, so it is ended by hand
      // before the next case.
      g_pSystem->EndScene(1);
    }
    // However the play ended, the list must still exist to go back to.
    EXPECT_NE(tasks->GetTask(TASK_SELECT_SCRIPT_LIST), nullptr);
  }
}

TEST_F(PlayStart, TheBackGroundHeader) {
  // Kind 256 is an image of the script's own, with blanks or commas between its parts and 0 for a
  // number left out. An unknown name, a missing header and an unclosed bracket all read as kind 0
  // with no path.
  struct Case {
    const char* text;
    int32_t kind;
    const char* path;
    float a, b;
  } cases[] = {
      {"#BackGround[User .\\bg.png 1.5 2]", 256, "script\\a\\bg.png", 1.5f, 2.0f},
      {"#BackGround[User, img\\bg.png, -0.5]", 256, "img\\bg.png", -0.5f, 0.0f},
      {"#BackGround[Default]", 0, "", 0.0f, 0.0f},
      {"#BackGround[IceMountain]", 1, "", 0.0f, 0.0f},
      {"#BackGround[Sky]", 0, "", 0.0f, 0.0f},
      {"no header", 0, "", 0.0f, 0.0f},
      {"#BackGround[User", 0, "", 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The script's path serves only to resolve a leading ".\", which gives script\a\bg.png here.
    // Paths stay relative to the engine's folder.
    StageBackgroundSetting s = ReadBackgroundSetting(Entry(0, "script\\a\\s.txt"), c.text);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.imagePath, c.path);
    EXPECT_EQ(s.firstValue, c.a);
    EXPECT_EQ(s.secondValue, c.b);
  }
}

TEST(PlayStartParsing, LeadingNumbersAsTheCLibraryReadsThem) {
  // Leading blanks and a sign are accepted and reading stops at the first character that does not
  // fit, so " -12x" is -12 and "1.5" is 1 as an integer. Text without a number gives 0, and an
  // integer out of range stops at the 32-bit limit instead of wrapping.
  struct Case {
    const char* text;
    int32_t i;
    double r;
  } cases[] = {{"3000", 3000, 3000.0},    {" -12x", -12, -12.0},        {"", 0, 0.0},
               {"abc", 0, 0.0},           {"1.5", 1, 1.5},              {"+7", 7, 7.0},
               {"99999999999", INT32_MAX, 99999999999.0}, {"-99999999999", INT32_MIN, -99999999999.0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ParseLeadingInt(c.text), c.i) << c.text;
    EXPECT_EQ(ParseLeadingReal(c.text), c.r) << c.text;
  }
}

}  // namespace
