// How chains of shot scripts end, in both languages, through the real play.
//
// Shot scripts whose "Finalize" makes the next shot script, through one or two scripts, at
// every way a play clears its shots: the stage's end, the boss's timer, the retry key, the quit,
// a scene clear from inside a task's Work and the play's own destruction. The play survives
// every clear, and every shot that started ("Initialize") finishes ("Finalize") exactly once.
//
// A shot script whose "Initialize" makes its own kind stops at the nesting bound; the shots
// made before it fly, draw and end as their script says.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "play_fixture.h"
#include "stg/support/source_files.h"
#include "platform/dik_codes.h"
#include "script/wscript_services.h"
#include "stg/host/common_data.h"
#include "stg/play/play_start.h"
#include "stg/player/shot_base.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/stg_task_enemy.h"

namespace {

using playtest::Log;

// An id no game task takes.
constexpr int32_t kClearingTaskId = 0x7FFF0000;

// The older language's sounds, counted by name: its shots show their events through PlaySE.
class CountingServices : public WScriptServices {
 public:
  void LoadSound(const std::string&) override {}
  void PlaySound(const std::string& name, int, double, double) override { played.push_back(name); }
  void DeleteSound(const std::string&) override {}
  void LoadTexture(const std::string&, uint32_t, int) override {}
  void DeleteTexture(const std::string&) override {}
  int Count(const std::string& name) const {
    int n = 0;
    for (const std::string& p : played) n += p == name ? 1 : 0;
    return n;
  }
  std::vector<std::string> played;
};

enum class Language { kKw, kOlder };
enum class Chain { kSelf, kTwoScripts };
enum class Ending { kStageEnd, kTimerEnd, kRetryKey, kQuit, kClearInWalk, kPlayDestroyed };

const char* Name(Ending e) {
  switch (e) {
    case Ending::kStageEnd: return "stage end";
    case Ending::kTimerEnd: return "timer end";
    case Ending::kRetryKey: return "retry key";
    case Ending::kQuit: return "quit";
    case Ending::kClearInWalk: return "clear in a walk";
    case Ending::kPlayDestroyed: return "play destroyed";
  }
  return "";
}

// The boss: the first shot in "Initialize"; `ending` is what its own script does towards the
// end (its life to 0 on frame 3, or a timer of one second).
std::string KwScript(Chain chain, Ending ending) {
  const std::string life_end = ending == Ending::kStageEnd ? "if (f == 3) { SetLife(0); }" : "";
  const std::string timer = ending == Ending::kTimerEnd ? "SetTimer(1);" : "";
  // Each event counts itself in common data and saves it, so the count outlives the play.
  auto count = [](const char* key) {
    return std::string("SetCommonData(\"") + key + "\", GetCommonDataDefault(\"" + key +
           "\", 0) + 1); SaveCommonData();";
  };
  const std::string next = chain == Chain::kSelf ? "s" : "t";
  return "#Quillvane[Single]\n"
         "script_enemy_main { let f = 0; @Initialize { SetLife(100); " + timer +
         " CreateShotFromScript(\"s\", 100, 100, 0, 0, 0, 0); }\n"
         " @MainLoop { f++; " + life_end + " SetCollisionA(GetX, GetY, 24); } }\n"
         "script_shot s { @Initialize { " + count("init") + " } @MainLoop { }\n"
         " @Finalize { " + count("fin") + " CreateShotFromScript(\"" + next +
         "\", 100, 100, 0, 0, 0, 0); } }\n"
         "script_shot t { @Initialize { " + count("init") + " } @MainLoop { }\n"
         " @Finalize { " + count("fin") + " CreateShotFromScript(\"s\", 100, 100, 0, 0, 0, 0); } }\n";
}

std::string OlderScript(Chain chain, Ending ending) {
  const std::string life_end = ending == Ending::kStageEnd ? "SetLife(0);" : "";
  const std::string timer = ending == Ending::kTimerEnd ? "SetTimer(1);" : "";
  const std::string next = chain == Chain::kSelf ? "s" : "t";
  return "#Quillvane\n"
         "script_enemy_main { @Initialize { SetLife(100); " + timer +
         " CreateShotFromScript(s, 100, 100, 0, 0, 0, 0); }\n"
         " @MainLoop { " + life_end + " SetCollisionA(GetX, GetY, 24); } }\n"
         "script_shot s { @Initialize { PlaySE(init.wav); } @MainLoop { }\n"
         " @Finalize { PlaySE(fin.wav); CreateShotFromScript(" + next + ", 100, 100, 0, 0, 0, 0); } }\n"
         "script_shot t { @Initialize { PlaySE(init.wav); } @MainLoop { }\n"
         " @Finalize { PlaySE(fin.wav); CreateShotFromScript(s, 100, 100, 0, 0, 0, 0); } }\n";
}

// A task whose Work clears the scene, itself included, and then reads its own members, as a
// screen ending the play from its own Work does; what it saw and how often it left are kept
// outside it, since it is freed after the walk.
class ClearingTask : public CTaskWorkSpace {
 public:
  ClearingTask(int* leaves, std::string* seen) : m_leaves(leaves), m_seen(seen) {}
  ~ClearingTask() override { Leave(); }
  void Work() override {
    g_pTaskManager->ClearTasks(1);
    *m_seen = m_name + (HasLeft() ? " left" : " still listed");
  }

 protected:
  void LeavePlay() override { ++*m_leaves; }

 private:
  int* m_leaves;
  std::string* m_seen;
  std::string m_name = "clearer";
};

class ShotChainEnd : public playtest::PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    tasks->make_screens = false;  // a clear ends the stage and, with one stage, the play
    const std::string stage_text = stg_test::ReadSourceFile("assets/data/stage/stage0.txt");
    ASSERT_FALSE(stage_text.empty());
    app.Write("stage/stage0.txt", stage_text);
    SetWScriptServices(&services);
  }
  void TearDown() override {
    SetWScriptServices(nullptr);
    PlayFixture::TearDown();
  }
  // Frames until the play is gone, at most `limit`.
  void RunOut(int limit) {
    for (int i = 0; i < limit && g_pSTGSystem != nullptr; ++i) {
      Frame();
    }
  }
  // Writes `text` as script/<name>.txt and starts it as a single script of its language.
  CSTGSystem* StartScript(const std::string& name, const std::string& text, bool kw) {
    services.played.clear();
    plat::ClearRecordedDialogs();
    app.Write("script/" + name + ".txt", text);
    ScriptEntry entry;
    entry.type = ScriptEntry::kSingle;
    entry.scriptVersion = kw ? 2 : 1;
    entry.path = "script\\" + name + ".txt";
    entry.title = name;
    return StartPlay(entry, PlayerInfoRecord{});
  }
  // The KW shots' counts as their last SaveCommonData left them.
  int SavedCount(const char* key) {
    return stg_test::SavedNumber(app.Read("script/chain_save.dat"), key);
  }

  CountingServices services;
};

TEST_F(ShotChainEnd, EveryShotThatStartedFinishesOnceWhateverEndsThePlay) {
  for (Language language : {Language::kKw, Language::kOlder}) {
    for (Chain chain : {Chain::kSelf, Chain::kTwoScripts}) {
      for (Ending ending : {Ending::kStageEnd, Ending::kTimerEnd, Ending::kRetryKey, Ending::kQuit,
                            Ending::kClearInWalk, Ending::kPlayDestroyed}) {
        const bool kw = language == Language::kKw;
        SCOPED_TRACE(std::string(kw ? "KW " : "older ") +
                     (chain == Chain::kSelf ? "self " : "two scripts ") + Name(ending));
        std::filesystem::remove(app.OsPathOf("script/chain_save.dat"));
        ASSERT_NE(StartScript("chain", kw ? KwScript(chain, ending) : OlderScript(chain, ending), kw),
                  nullptr);
        for (int i = 0; i < 12; ++i) Frame();
        ASSERT_NE(g_pSTGSystem, nullptr);
        ASSERT_NE(g_pSTGTaskShot, nullptr);
        EXPECT_EQ(g_pSTGTaskShot->CountShots(), 1u);
        switch (ending) {
          case Ending::kStageEnd:
          case Ending::kTimerEnd:
            RunOut(1200);
            break;
          case Ending::kRetryKey:
            Tap(inp::dik::kBack);
            Frame();
            Key(inp::dik::kBack, false);  // the key is let go: one retry
            ASSERT_NE(g_pSTGSystem, nullptr);
            // The retry's clear finished the first shot (a retry starts the common data anew,
            // so the KW counts are read here).
            EXPECT_EQ(kw ? SavedCount("fin") : services.Count("fin.wav"), 1);
            EXPECT_EQ(kw ? SavedCount("init") : services.Count("init.wav"), 1);
            // The boss starts again with a shot of its own; the quit then clears that one.
            for (int i = 0; i < 12; ++i) Frame();
            ASSERT_NE(g_pSTGTaskShot, nullptr);
            EXPECT_EQ(g_pSTGTaskShot->CountShots(), 1u);
            g_pSystem->EndScene(1);
            break;
          case Ending::kQuit:
            g_pSystem->EndScene(1);
            break;
          case Ending::kClearInWalk: {
            // In the first priority of the walk: the play and its managers leave while the walk
            // is under way, most of them before their own Work has come.
            int leaves = 0;
            std::string seen;
            ASSERT_EQ(tasks->AddTask(new ClearingTask(&leaves, &seen), kClearingTaskId, 0, 0), 1);
            Frame();
            EXPECT_EQ(seen, "clearer left");
            EXPECT_EQ(leaves, 1);
            EXPECT_EQ(tasks->GetTask(kClearingTaskId), nullptr);
            break;
          }
          case Ending::kPlayDestroyed:
            tasks->DeleteTask(TASK_STG_SYSTEM);
            tasks->ClearTasks(1);
            break;
        }
        EXPECT_EQ(g_pSTGSystem, nullptr);
        EXPECT_EQ(g_pSTGTaskShot, nullptr);
        const int inits = kw ? SavedCount("init") : services.Count("init.wav");
        const int fins = kw ? SavedCount("fin") : services.Count("fin.wav");
        EXPECT_GE(inits, !kw && ending == Ending::kRetryKey ? 2 : 1);
        EXPECT_EQ(fins, inits);
        EXPECT_TRUE(Dialogs().empty()) << Dialogs()[0].text;
      }
    }
  }
}

// The boss makes one shot script whose "Initialize" makes the next of its kind before it takes
// its graphic; each draws every frame and ends once past the bottom of the field.
std::string KwEchoScript() {
  auto count = [](const char* key) {
    return std::string("SetCommonData(\"") + key + "\", GetCommonDataDefault(\"" + key +
           "\", 0) + 1);";
  };
  return "#Quillvane[Single]\n"
         "script_enemy_main { @Initialize { SetLife(100);"
         " CreateShotFromScript(\"Echo\", 100, 100, 2, 90, 0, 0); }\n"
         " @MainLoop { SetCollisionA(GetX, GetY, 24); } }\n"
         "script_shot Echo {\n"
         " @Initialize { " + count("init") +
         " CreateShotFromScript(\"Echo\", GetX, GetY, 2, 90, 0, 0); SetDefault(RED01); }\n"
         " @MainLoop { if (GetY > GetClipMaxY + 16) { End; } }\n"
         " @DrawLoop { " + count("draw") + " DrawGraphicDefault; }\n"
         " @Finalize { " + count("fin") + " } }\n";
}

std::string OlderEchoScript() {
  return "#Quillvane\n"
         "script_enemy_main { @Initialize { SetLife(100);"
         " CreateShotFromScript(Echo, 100, 100, 2, 90, 0, 0); }\n"
         " @MainLoop { SetCollisionA(GetX, GetY, 24); } }\n"
         "script_shot Echo {\n"
         " @Initialize { PlaySE(init.wav); CreateShotFromScript(Echo, GetX, GetY, 2, 90, 0, 0);"
         " SetDefault(RED01); }\n"
         " @MainLoop { if (GetY > GetClipMaxY + 16) { End; } }\n"
         " @DrawLoop { PlaySE(draw.wav); DrawGraphicDefault(); }\n"
         " @Finalize { PlaySE(fin.wav); } }\n";
}

// Sixteen are made, one inside the other's "Initialize"; the sixteenth cannot make its own and
// shows the one box. It leaves in its first frame without "Finalize"; the other fifteen move two
// pixels a frame, draw in every frame and end past the field, each with its "Finalize", and the
// shot manager is empty again. The boss and the play go on.
TEST_F(ShotChainEnd, ShotsMadeBeforeTheNestingBoundFlyDrawAndEndAsScripted) {
  constexpr size_t kMade = 16;
  constexpr size_t kFlying = kMade - 1;
  for (Language language : {Language::kKw, Language::kOlder}) {
    const bool kw = language == Language::kKw;
    SCOPED_TRACE(kw ? "KW" : "older");
    ASSERT_NE(StartScript("echo", kw ? KwEchoScript() : OlderEchoScript(), kw), nullptr);
    CSTGPlayState* play = g_pSTGSystem;
    auto count = [&](const char* key) {
      if (!kw) return services.Count(std::string(key) + ".wav");
      const kw::value* v = play->m_commonData.GetDefaultArea().FindValue(key);
      return v == nullptr ? 0 : static_cast<int>(v->as_real());
    };
    auto live = [] {
      std::vector<const CSTGShotBase*> shots;
      for (size_t i = 0; i < g_pSTGTaskShot->GetShotListSize(); ++i) {
        if (const CSTGShotBase* s = g_pSTGTaskShot->GetShotAt(i)) shots.push_back(s);
      }
      return shots;
    };

    for (int i = 0; i < 10 && g_pSTGTaskShot->CountShots() == 0; ++i) Frame();
    ASSERT_EQ(g_pSTGTaskShot->CountShots(), kMade);
    EXPECT_EQ(count("init"), static_cast<int>(kMade));
    const std::vector<plat::DialogRecord> boxes = Dialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(cp932::FromUtf8("弾スクリプト(Echo)の入れ子が深すぎます。")),
              std::string::npos);

    // In flight: every frame each of the fifteen is two pixels further and has drawn once.
    float y = live().front()->m_y;
    int draws = count("draw");
    int frames = 0;
    while (g_pSTGTaskShot->CountShots() != 0 && frames < 1000) {
      Frame();
      ++frames;
      ASSERT_NE(g_pSTGSystem, nullptr);
      const std::vector<const CSTGShotBase*> shots = live();
      if (shots.empty()) break;
      ASSERT_EQ(shots.size(), kFlying) << "frame " << frames;
      y += 2.0f;
      for (const CSTGShotBase* s : shots) {
        ASSERT_EQ(s->m_y, y) << "frame " << frames;
        EXPECT_EQ(s->m_speed, 2.0f);
      }
      EXPECT_EQ(count("draw") - draws, static_cast<int>(kFlying)) << "frame " << frames;
      draws = count("draw");
    }
    EXPECT_EQ(g_pSTGTaskShot->CountShots(), 0u);
    EXPECT_GT(y, 464.0f + 16.0f);  // the field's bottom and the script's margin
    EXPECT_EQ(count("fin"), static_cast<int>(kFlying));
    EXPECT_NE(g_pSTGTaskEnemy->GetBoss(), nullptr);
    EXPECT_EQ(Dialogs().size(), 1u);
    g_pSystem->EndScene(1);
    ASSERT_EQ(g_pSTGSystem, nullptr);
  }
}

}  // namespace
