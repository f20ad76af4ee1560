// The scripts of a play still running when the play ends: the stage script, an event of either
// language, an enemy, the enemy's shot and the player script each run their "Finalize" once,
// while their play still lives, at the return to the title (R), the return to the lists, a
// retry and the quit; at the quit the stage script goes without it, at a retry the enemy and
// the player script do.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/app_running.h"
#include "play_fixture.h"
#include "platform/dik_codes.h"
#include "script/wscript_services.h"
#include "stg/play/play_start.h"
#include "stg/player/stg_task_shot.h"
#include "stg/support/source_files.h"
#include "stg/world/dialogue_event_w.h"
#include "stg/world/stg_task_enemy.h"

namespace {

// The older language's sounds, each noted with whether a play was there to hear it: its
// event's "@Finalize" shows itself through PlaySE.
class PlayNotingServices : public WScriptServices {
 public:
  void LoadSound(const std::string&) override {}
  void PlaySound(const std::string& name, int, double, double) override {
    played.push_back(g_pSTGSystem != nullptr ? name : name + " without its play");
  }
  void DeleteSound(const std::string&) override {}
  void LoadTexture(const std::string&, uint32_t, int) override {}
  void DeleteTexture(const std::string&) override {}
  std::vector<std::string> played;
};

// A KW "Finalize" that counts itself in the play's common data and saves it: the count reaches
// the save file only while the play lives, and outlives it there.
std::string Count(const char* key) {
  return std::string("@Finalize { SetCommonData(\"") + key + "\", GetCommonDataDefault(\"" +
         key + "\", 0) + 1); SaveCommonData(); }";
}

// On its first frame the stage starts its event (unless the older language's stands in for it)
// and an enemy, which fires a shot script at once.
std::string StageText(bool kw_event) {
  return std::string("#Quillvane[Stage]\n"
                     "script_stage_main { let once = true;\n"
                     " @MainLoop { if (once) { once = false;") +
         (kw_event ? " CreateEventFromScript(\"talk\");" : "") +
         " CreateEnemyFromScript(\"foe\", 200, 100, 0, 0, 0); } }\n " + Count("stage") +
         "\n}\n"
         "script_event talk { @MainLoop { }\n " + Count("event") + " }\n"
         "script_enemy foe { @Initialize { SetLife(1000);"
         " CreateShotFromScript(\"bullet\", 200, 120, 0, 0, 0, 0); } @MainLoop { }\n " +
         Count("enemy") + " }\n"
         "script_shot bullet { @MainLoop { }\n " + Count("shot") + " }\n";
}

// The older language's event, as its enemy's Event makes it: the whole text and the range of
// its block.
CSTGEventScript* OlderEvent() {
  const std::string head = "script_enemy_main { @MainLoop { } }\nscript_event talk {";
  const std::string text = head + " @MainLoop { } @Finalize { PlaySE(event.wav); } }\n";
  return new CSTGEventScript("0", text, head.size(), text.size() - 2);
}

enum class Ending { kTitleKey, kBackToList, kRetry, kQuit };

const char* Name(Ending e) {
  switch (e) {
    case Ending::kTitleKey: return "R";
    case Ending::kBackToList: return "back to the list";
    case Ending::kRetry: return "retry";
    case Ending::kQuit: return "quit";
  }
  return "";
}

struct Counts {
  int stage, event, enemy, shot, player;
  bool operator==(const Counts&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Counts& c) {
  return o << "stage " << c.stage << ", event " << c.event << ", enemy " << c.enemy << ", shot "
           << c.shot << ", player " << c.player;
}

class PlayEndFinalize : public playtest::PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    tasks->make_screens = false;
    app.Write("player/p.txt", "script_player_main { @MainLoop { }\n " + Count("player") + " }\n");
    SetWScriptServices(&services);
  }
  void TearDown() override {
    SetApplicationRunningFlag(nullptr);
    SetWScriptServices(nullptr);
    PlayFixture::TearDown();
  }
  // What the KW scripts' last save left, the event's count read from the older language's
  // sounds when that event ran.
  Counts Saved(bool kw_event) const {
    const std::string file = app.Read("script/stage_save.dat");
    auto n = [&](const char* key) { return stg_test::SavedNumber(file, key); };
    int older = 0;
    for (const std::string& p : services.played) older += p == "event.wav" ? 1 : 0;
    return {n("stage"), kw_event ? n("event") : older, n("enemy"), n("shot"), n("player")};
  }

  PlayNotingServices services;
};

TEST_F(PlayEndFinalize, EveryScriptStillRunningFinalizesOnceWhileItsPlayLives) {
  struct Row {
    Ending ending;
    Counts saved;
  } rows[] = {
      {Ending::kTitleKey, {1, 1, 1, 1, 1}},
      {Ending::kBackToList, {1, 1, 1, 1, 1}},
      {Ending::kRetry, {1, 1, 0, 1, 0}},
      {Ending::kQuit, {0, 1, 1, 1, 1}},
  };
  for (const bool kw_event : {true, false}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(kw_event ? "KW event, " : "older event, ") + Name(row.ending));
      services.played.clear();
      plat::ClearRecordedDialogs();
      std::filesystem::remove(app.OsPathOf("script/stage_save.dat"));
      app.Write("script/stage.txt", StageText(kw_event));
      ScriptEntry entry;
      entry.type = ScriptEntry::kStage;
      entry.scriptVersion = 2;
      entry.path = "script\\stage.txt";
      entry.title = "Stage";
      PlayerInfoRecord player;
      player.scriptPath = "player\\p.txt";
      player.playerKind = -1;
      ASSERT_NE(StartPlay(entry, player), nullptr);
      Frame();
      // No boss takes the event along: it is the last of the play's scripts to go.
      if (!kw_event) ASSERT_EQ(tasks->AddTask(OlderEvent(), TASK_EVENT, 0, 6), 1);
      Frame();
      ASSERT_NE(tasks->GetTask(TASK_EVENT), nullptr);
      ASSERT_NE(tasks->GetTask(TASK_PLAYER), nullptr);
      ASSERT_EQ(g_pSTGTaskEnemy->CountEnemies(), 1);
      ASSERT_EQ(g_pSTGTaskShot->CountShots(), 1u);
      ASSERT_EQ(Saved(kw_event), (Counts{0, 0, 0, 0, 0}));
      switch (row.ending) {
        case Ending::kTitleKey:
          tasks->ClearTasks(0);
          break;
        case Ending::kBackToList:
          g_pSystem->EndScene(1);
          break;
        case Ending::kRetry:
          Tap(inp::dik::kBack);
          Frame();
          Key(inp::dik::kBack, false);
          ASSERT_NE(g_pSTGSystem, nullptr);
          // Read before the play ends: the retry starts the common data anew.
          EXPECT_EQ(Saved(kw_event), row.saved);
          g_pSystem->EndScene(1);
          break;
        case Ending::kQuit: {
          // As the application ends: its loop has stopped, then the task manager goes.
          const int32_t stopped = 0;
          SetApplicationRunningFlag(&stopped);
          delete tasks;
          tasks = nullptr;
          SetApplicationRunningFlag(nullptr);
          break;
        }
      }
      EXPECT_EQ(g_pSTGSystem, nullptr);
      if (row.ending != Ending::kRetry) EXPECT_EQ(Saved(kw_event), row.saved);
      for (const std::string& p : services.played) EXPECT_EQ(p, "event.wav");
      EXPECT_TRUE(Dialogs().empty()) << Dialogs()[0].text;
      if (tasks == nullptr) {
        tasks = new playtest::TaskManager;
        tasks->make_screens = false;
        tasks->AddTask(new playtest::SystemTask, TASK_SYSTEM, 3, 7);
      }
    }
  }
}

}  // namespace
