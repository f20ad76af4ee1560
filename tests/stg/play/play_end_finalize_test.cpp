// The scripts of a play still running when the play ends: the stage script, an event of either
// language, an enemy, the enemy's shot and the player script each run their "Finalize" once,
// while their play still lives, at the return to the title (R), the return to the lists, a
// retry and the quit; at the quit the stage script goes without it, at a retry the enemy and
// the player script do. The scripts that those last events make (an event, an enemy, and so on
// in turn) end with the same play, by the same rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "play_end_scripts.h"
#include "play_fixture.h"
#include "platform/dik_codes.h"
#include "script/wscript_services.h"
#include "stg/play/play_start.h"
#include "stg/play/play_task_manager.h"
#include "stg/player/stg_task_shot.h"
#include "stg/support/source_files.h"
#include "stg/world/dialogue_event_w.h"
#include "stg/world/enemy_script_w.h"
#include "stg/world/stg_task_enemy.h"

namespace {

using stg_test::CountUp;
using stg_test::CountingFinalize;


// On its first frame the stage starts its event (unless the older language's stands in for it)
// and an enemy, which fires a shot script at once.
std::string StageText(bool kw_event) {
  return std::string("#Quillvane[Stage]\n"
                     "script_stage_main { let once = true;\n"
                     " @MainLoop { if (once) { once = false;") +
         (kw_event ? " CreateEventFromScript(\"talk\");" : "") +
         " CreateEnemyFromScript(\"foe\", 200, 100, 0, 0, 0); } }\n " + CountingFinalize("stage") +
         "\n}\n"
         "script_event talk { @MainLoop { }\n " + CountingFinalize("event") + " }\n"
         "script_enemy foe { @Initialize { SetLife(1000);"
         " CreateShotFromScript(\"bullet\", 200, 120, 0, 0, 0, 0); } @MainLoop { }\n " +
         CountingFinalize("enemy") + " }\n"
         "script_shot bullet { @MainLoop { }\n " + CountingFinalize("shot") + " }\n";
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

class PlayEndFinalize : public playtest::PlayEndFixture {
 protected:
  void SetUp() override {
    PlayEndFixture::SetUp();
    tasks->make_screens = false;
    app.Write("player/p.txt", "script_player_main { @MainLoop { }\n " + CountingFinalize("player") + " }\n");
  }
  // A play of the stage text with the script player.
  void StartStagePlay(const std::string& stage_text) {
    PlayerInfoRecord player;
    player.scriptPath = "player\\p.txt";
    player.playerKind = -1;
    StartPlayOf(stage_text, player);
  }
  // Ends the play the way named; a retry is followed by the return to the lists, and
  // `after_retry` runs between the two, while the second attempt lives. The task manager is
  // there again afterwards.
  void EndPlay(Ending ending, const std::function<void()>& after_retry) {
    switch (ending) {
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
        after_retry();
        g_pSystem->EndScene(1);
        break;
      case Ending::kQuit:
        Quit();
        tasks->make_screens = false;
        break;
    }
  }
  // How often the older language's sound of that name was played (with its play or not).
  int Played(const std::string& name) const { return services.Played(name); }
  // What the KW scripts' last save left, the event's count read from the older language's
  // sounds when that event ran.
  Counts SavedCounts(bool kw_event) const {
    return {Saved("stage"), kw_event ? Saved("event") : Played("event.wav"), Saved("enemy"),
            Saved("shot"), Saved("player")};
  }
  // Every older-language sound was played while its play lived.
  void ExpectEveryOlderFinalizeInItsPlay() const {
    for (const std::string& p : services.played) {
      EXPECT_EQ(p.find("without its play"), std::string::npos) << p;
    }
  }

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
      StartStagePlay(StageText(kw_event));
      Frame();
      // No boss takes the event along: it is the last of the play's scripts to go.
      if (!kw_event) ASSERT_EQ(tasks->AddTask(OlderEvent(), TASK_EVENT, 0, 6), 1);
      Frame();
      ASSERT_NE(tasks->GetTask(TASK_EVENT), nullptr);
      ASSERT_NE(tasks->GetTask(TASK_PLAYER), nullptr);
      ASSERT_EQ(g_pSTGTaskEnemy->CountEnemies(), 1);
      ASSERT_EQ(g_pSTGTaskShot->CountShots(), 1u);
      ASSERT_EQ(SavedCounts(kw_event), (Counts{0, 0, 0, 0, 0}));
      // Read before the play ends: the retry starts the common data anew.
      EndPlay(row.ending, [&] { EXPECT_EQ(SavedCounts(kw_event), row.saved); });
      EXPECT_EQ(g_pSTGSystem, nullptr);
      if (row.ending != Ending::kRetry) EXPECT_EQ(SavedCounts(kw_event), row.saved);
      ExpectEveryOlderFinalizeInItsPlay();
      EXPECT_TRUE(Dialogs().empty()) << Dialogs()[0].text;
    }
  }
}

// An event started while the play ends, after the event task was taken, goes with the play
// and runs its "Finalize" in it: a KW event and an enemy that the stage script's "Finalize"
// makes (on a retry, the cache no longer holds the stage's blocks: the enemy from its own file
// starts the event, and goes without its own "Finalize"), and an older-language event that an
// older-language enemy's "@Finalize" starts, that enemy made by another's "@Finalize".
TEST_F(PlayEndFinalize, ScriptsMadeWhileThePlayEndsFinalizeWhileItLives) {
  app.Write("script/late.txt",
            "script_enemy_main { @Initialize { SetLife(1000); Event(\"late\"); } @MainLoop { }\n " +
                CountingFinalize("late enemy") + " }\nscript_event late { @MainLoop { }\n " +
                CountingFinalize("late event") + " }\n");
  app.Write("script/w.txt",
            "script_enemy_main { @Initialize { SetLife(10); } @MainLoop { }"
            " @Finalize { CreateEnemyFromScript(kid, 0, 0, 0, 0, 0); } }\n"
            "script_enemy kid { @Initialize { SetLife(10); } @MainLoop { }"
            " @Finalize { Event(talk); } }\n"
            "script_event talk { @MainLoop { } @Finalize { PlaySE(late.wav); } }\n");
  const std::string kw_stage =
      "#Quillvane[Stage]\n"
      "script_stage_main { @MainLoop { }\n"
      " @Finalize { CreateEventFromScript(\"late\");"
      " CreateEnemyFromFile(\"script\\late.txt\", 200, 100, 0, 0, 0); } }\n"
      "script_event late { @MainLoop { }\n " + CountingFinalize("late event") + " }\n";
  const std::string quiet_stage = "#Quillvane[Stage]\nscript_stage_main { @MainLoop { } }\n";
  struct Row {
    Ending ending;
    int kw_event, kw_enemy, older_event;
  } rows[] = {
      {Ending::kTitleKey, 1, 1, 1},
      {Ending::kBackToList, 1, 1, 1},
      {Ending::kRetry, 1, 0, 1},
      // The stage script's "Finalize" does not run: it makes nothing.
      {Ending::kQuit, 0, 0, 1},
  };
  for (const bool kw : {true, false}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(kw ? "KW, " : "older language, ") + Name(row.ending));
      StartStagePlay(kw ? kw_stage : quiet_stage);
      if (!kw) {
        WScriptEnemyCreateInfo info;
        info.scriptPath = app.In("script\\w.txt");
        ASSERT_EQ(AddWScriptEnemy(new CSTGEnemyScript(info)), 1);
      }
      Frame();
      ASSERT_EQ(tasks->GetTask(TASK_EVENT), nullptr);
      auto check = [&] {
        if (kw) {
          EXPECT_EQ(Saved("late event"), row.kw_event);
          EXPECT_EQ(Saved("late enemy"), row.kw_enemy);
        } else {
          EXPECT_EQ(Played("late.wav"), row.older_event);
        }
        ExpectEveryOlderFinalizeInItsPlay();
      };
      EndPlay(row.ending, [&] {
        check();
        // Nothing of the first attempt's end is left in the second.
        EXPECT_EQ(tasks->GetTask(TASK_EVENT), nullptr);
        services.played.clear();
        std::filesystem::remove(app.OsPathOf("script/stage_save.dat"));
      });
      EXPECT_EQ(g_pSTGSystem, nullptr);
      if (row.ending != Ending::kRetry) check();
      EXPECT_TRUE(Dialogs().empty()) << Dialogs()[0].text;
    }
  }
}

// A screen effect that a leaving older enemy starts at a retry goes with the first attempt,
// though no id the retry names takes it; one the attempt started before stays, as the stage
// start keeps it.
TEST_F(PlayEndFinalize, AScreenEffectALeavingEnemyStartsAtARetryGoesWithTheAttempt) {
  const struct {
    const char* what;
    const char* initialize;
    const char* finalize;
    bool stays;
  } rows[] = {
      {"started as the enemy leaves", "", "MotionBlur01(ALL, 120, 100);", false},
      {"started before", "MotionBlur01(ALL, 600, 100);", "", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    StartStagePlay("#Quillvane[Stage]\nscript_stage_main { @MainLoop { } }\n");
    app.Write("script/w.txt", std::string("script_enemy_main { @Initialize { SetLife(10); ") +
                                  row.initialize + " } @MainLoop { } @Finalize { " +
                                  row.finalize + " } }\n");
    WScriptEnemyCreateInfo info;
    info.scriptPath = app.In("script\\w.txt");
    ASSERT_EQ(AddWScriptEnemy(new CSTGEnemyScript(info)), 1);
    Frame();
    EndPlay(Ending::kRetry, [&] {
      EXPECT_EQ(tasks->GetTask(TASK_SCREEN_EFFECT) != nullptr, row.stays);
      EXPECT_EQ(tasks->GetTask(TASK_SCREEN_EFFECT_2) != nullptr, row.stays);
    });
    EXPECT_EQ(tasks->TaskCount(), 1u);
    EXPECT_TRUE(Dialogs().empty()) << Dialogs()[0].text;
  }
}

// Scripts whose "Finalize" makes another of their kind: an enemy making the next enemy and
// firing a shot script, a shot script firing the next. The play's end still ends, and each
// one made on the way ends once, with its "Finalize"; one asked for while its manager empties
// itself is not made at all.
TEST_F(PlayEndFinalize, MakersInTurnEndOnceWithThePlay) {
  const std::string stage =
      "#Quillvane[Stage]\n"
      "script_stage_main { let once = true;\n"
      " @MainLoop { if (once) { once = false;"
      " CreateEnemyFromScript(\"chain\", 200, 100, 0, 0, 0); } } }\n"
      "script_enemy chain { @Initialize { SetLife(1000); " + CountUp("enemy made") + " } @MainLoop { }\n"
      " @Finalize { " + CountUp("enemy ended") + " CreateEnemyFromScript(\"chain\", 200, 100, 0, 0, 0);"
      " CreateShotFromScript(\"ball\", 200, 120, 0, 0, 0, 0); } }\n"
      "script_shot ball { @Initialize { " + CountUp("shot made") + " } @MainLoop { }\n"
      " @Finalize { " + CountUp("shot ended") +
      " CreateShotFromScript(\"ball\", 200, 120, 0, 0, 0, 0); } }\n";
  for (const Ending ending : {Ending::kTitleKey, Ending::kQuit}) {
    SCOPED_TRACE(Name(ending));
    StartStagePlay(stage);
    Frame();
    ASSERT_EQ(g_pSTGTaskEnemy->CountEnemies(), 1);
    EndPlay(ending, [] {});
    EXPECT_EQ(g_pSTGSystem, nullptr);
    EXPECT_EQ(tasks->TaskCount(), 1u);
    EXPECT_GT(Saved("enemy made"), 1);
    EXPECT_EQ(Saved("enemy ended"), Saved("enemy made"));
    EXPECT_GT(Saved("shot made"), 0);
    EXPECT_EQ(Saved("shot ended"), Saved("shot made"));
    EXPECT_TRUE(Dialogs().empty()) << Dialogs()[0].text;
  }
}

// A chain of tasks of the play, each starting the next as it leaves, under the other of two
// ids: one the play's end names (the stage script), one it does not (a screen effect, which a
// leaving enemy may start): each round of the end takes two of them, the one under its id and
// the one listed meanwhile. A chain longer than the rounds still ends, every task of it leaving
// once; those past the last round leave after the stage-play object.
TEST_F(PlayEndFinalize, AChainOfTasksPastTheRoundsStillEndsOnce) {
  struct Link : CTaskWorkSpace {
    Link(int left, std::vector<bool>* seen) : left(left), seen(seen) {}
    ~Link() override { Leave(); }
    void LeavePlay() override {
      seen->push_back(g_pSTGSystem != nullptr);
      const int32_t next =
          m_taskId == TASK_SCREEN_EFFECT ? TASK_STAGE_SCRIPT : TASK_SCREEN_EFFECT;
      if (left > 0) g_pTaskManager->AddTask(new Link(left - 1, seen), next, 0, 6);
    }
    int left;
    std::vector<bool>* seen;
  };
  constexpr int kInPlay = 2 * kPlayEndRounds;
  constexpr int kLinks = kInPlay + 3;
  std::vector<bool> seen;
  AddPlay();
  ASSERT_EQ(tasks->AddTask(new Link(kLinks - 1, &seen), TASK_STAGE_SCRIPT, 0, 6), 1);
  tasks->ClearTasks(0);
  EXPECT_EQ(g_pSTGSystem, nullptr);
  EXPECT_EQ(tasks->TaskCount(), 1u);
  std::vector<bool> want(kLinks, false);
  for (int i = 0; i < kInPlay; ++i) want[i] = true;
  EXPECT_EQ(seen, want);
}

}  // namespace
