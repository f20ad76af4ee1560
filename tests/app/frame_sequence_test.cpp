/*
 * Runs single application frames against the recording fakes and compares the shared log with the
 * expected order of input, work, drawing, waiting and the after-frame pass. The fixture puts a
 * system task into the game task manager, and each test adds tasks, sets key states or changes the
 * configuration before calling RunFrame, which clears the log, runs one frame and returns what was
 * noted. Frames in one test build on each other, since the frame count, the draw skipping and the
 * key script carry over from one to the next.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "app/bramble_app.h"
#include "app/w_task_manager.h"
#include "base/config.h"
#include "base/frame_rate.h"
#include "base/task_id.h"
#include "fakes.h"
#include "frame_services.h"
#include "frontend/title.h"
#include "platform/cp932.h"
#include "platform/dik_codes.h"
#include "platform/events.h"
#include "platform/message_box.h"
#include "stg/play/stg_system.h"

namespace {

using fakes::Log;
using fakes::Only;
using Lines = std::vector<std::string>;

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    plat::ClearRecordedDialogs();
    system = new fakes::System;
    g_pTaskManager->AddTask(system, TASK_SYSTEM, 3, 7);
  }
  // The returned pointer is for setting hooks; the tests do not delete it, and it dangles once a
  // frame has removed the task.
  fakes::Task* Add(const std::string& name, int id, int work, int draw) {
    auto* t = new fakes::Task(name);
    g_pTaskManager->AddTask(t, id, work, draw);
    return t;
  }
  Lines RunFrame() {
    Log().clear();
    // A frame that goes on returns 1, even one cut short by an exception or by the return to the
    // title. A frame that ends the loop must be called directly.
    EXPECT_EQ(app->Frame(), 1);
    return Log();
  }

  // The clock, keyboard and graphics stand before the services so that they are destroyed after
  // them; the services hold references to the first two.
  fakes::Clock clock;
  fakes::Keyboard keys;
  fakes::Graphics graphics;
  FrameServices services{clock, keys};
  CBRAMBLEApp* app = &services.app;
  fakes::System* system = nullptr;
};

// Repeats the whole walk, so {a, b} gives a, b, a, b and not eight times a followed by eight times
// b.
Lines EightTimes(const Lines& walk) {
  Lines out;
  for (int i = 0; i < 8; ++i) out.insert(out.end(), walk.begin(), walk.end());
  return out;
}

Lines Concat(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Within one level the tasks come before the effect layer: "a" works at 0 and precedes WL0, "b"
// works at 7 and falls between WL6 and WL7.
const Lines kWorkPass = {"input", "a.work", "WL0", "WL1", "WL2", "WL3", "WL4", "WL5", "WL6",
                         "b.work", "WL7"};
// "b" draws at 8, so it follows RL7, yet it still comes before the viewport is widened to the full
// screen for RL8.
const Lines kRenderPass = {"begin", "a.render", "RL0", "RL1", "RL2", "RL3", "RL4", "RL5", "RL6",
                           "RL7", "b.render", "viewport 0,0,640,480", "RL8", "end"};

TEST_F(FrameTest, ADrawnFrameRunsTheFifteenStepsInOrder) {
  Add("a", 1, 0, 0);
  Add("b", 2, 7, 8);
  g_pTaskManager->AddTask(new fakes::Effects, TASK_EFFECT, 3, 3);
  Lines expected = Concat({{"viewport 0,0,640,480"}, kWorkPass, kRenderPass, {"sleep 16"},
                           EightTimes({"a.after", "b.after"})});
  EXPECT_EQ(RunFrame(), expected);
  EXPECT_EQ(app->GetFrameCount(), 1);
}

TEST_F(FrameTest, WhileAStageRunsTheTasksDrawInsideThePlayArea) {
  // With m_stageRunning still unset, the first frame keeps the full-screen viewport; the second
  // shows the play area set directly before the scene begins.
  auto* stg = new CSTGSystem;
  g_pTaskManager->AddTask(stg, TASK_STG_SYSTEM, 0, 7);
  Lines log = RunFrame();
  EXPECT_EQ(Only(log, "viewport"), (Lines{"viewport 0,0,640,480", "viewport 0,0,640,480"}));
  stg->m_stageRunning = 1;
  log = RunFrame();
  EXPECT_EQ(Only(log, "viewport"), (Lines{"viewport 0,0,640,480", "viewport 32,16,384,448",
                                          "viewport 0,0,640,480"}));
  auto begin = std::find(log.begin(), log.end(), "begin");
  ASSERT_NE(begin, log.end());
  EXPECT_EQ(*(begin - 1), "viewport 32,16,384,448");
}

TEST_F(FrameTest, AnUndrawnFrameRendersDrawlessWaitsAndRunsTheAfterFramePass) {
  AppConfig().drawInterval = 1;
  g_pFrameRate->SetDrawSkip(1);
  Add("a", 1, 0, 0);
  Add("b", 2, 7, 8);
  g_pTaskManager->AddTask(new fakes::Effects, TASK_EFFECT, 3, 3);
  // This first frame is drawn and its log is dropped; with a draw skip of 1 the next is undrawn
  // and the third is drawn again. The waits of 16 and 17 ms make 33 ms for two frames, close to 60
  // frames a second.
  RunFrame();
  // The Render pass runs as on a drawn frame (draw loops step there), with the device drawing
  // nothing, and the device draws again afterwards.
  Lines drawless = kRenderPass;
  drawless.front() = "drawless begin";
  drawless.back() = "drawless end";
  Lines expected = Concat({{"viewport 0,0,640,480"}, kWorkPass, drawless, {"sleep 17"},
                           EightTimes({"a.after", "b.after"})});
  EXPECT_EQ(RunFrame(), expected);
  EXPECT_FALSE(graphics.drawless);
  EXPECT_EQ(Only(RunFrame(), "begin"), Lines{"begin"});
}

TEST_F(FrameTest, ASlowMotionFrameRunsNeitherInputNorWorkButDrawsAndWaits) {
  Add("a", 1, 0, 0);
  Add("b", 2, 7, 8);
  g_pTaskManager->AddTask(new fakes::Effects, TASK_EFFECT, 3, 3);
  system->slow = true;
  Lines expected = Concat({{"viewport 0,0,640,480"}, kRenderPass, {"sleep 16"},
                           EightTimes({"a.after", "b.after"})});
  EXPECT_EQ(RunFrame(), expected);
}

TEST_F(FrameTest, HomeQueuesCapturesThatTheDrawnFrameSavesAndDrops) {
  // The frame reads HOME before it updates the keyboard, which is why the queue entry stands first
  // and a state set by hand still counts.
  keys.states[inp::dik::kHome] = IFrameKeyboard::kPush;  // as the previous update left it
  Lines log = RunFrame();
  EXPECT_EQ(log.front(), "queue-snapshots");
  auto save = std::find(log.begin(), log.end(), "save-snapshots");
  ASSERT_NE(save, log.end());
  EXPECT_EQ(*(save + 1), "end");
  // The queue is emptied at the very end, after the after-frame pass, while saving is the last
  // step before the scene ends.
  EXPECT_EQ(log.back(), "clear-snapshots");
  EXPECT_FALSE(system->HasQueuedSnapShots());
  log = RunFrame();  // the update saw HOME up
  EXPECT_TRUE(Only(log, "queue").empty());
  EXPECT_TRUE(Only(log, "clear").empty());
}

TEST_F(FrameTest, AStandardExceptionShowsTheErrorBoxAndSkipsTheRestOfTheFrame) {
  fakes::Task* a = Add("a", 1, 0, 0);
  a->on_work = [] { throw std::runtime_error("boom"); };
  Lines log = RunFrame();
  EXPECT_TRUE(Only(log, "sleep").empty());
  EXPECT_TRUE(Only(log, "begin").empty());
  EXPECT_EQ(app->GetFrameCount(), 0);
  auto boxes = plat::RecordedDialogs();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "error");
  EXPECT_EQ(boxes[0].text, "boom");
  // An empty function makes the fake skip its hook, so the next frame shows that the loop recovers
  // and counts again.
  a->on_work = nullptr;
  log = RunFrame();
  EXPECT_EQ(Only(log, "sleep").size(), 1u);
  EXPECT_EQ(app->GetFrameCount(), 1);
}

TEST_F(FrameTest, RReturnsToTheTitleAndTheFrameDoesNotCount) {
  Add("old-title", TASK_TITLE, 3, 3);
  Add("screen", TASK_SELECT_PLAYER, 3, 3);
  keys.script = {{{inp::dik::kR, IFrameKeyboard::kPull}}};
  Lines log = RunFrame();
  EXPECT_EQ(Only(log, "old-title.dtor").size(), 1u);
  EXPECT_EQ(Only(log, "screen.dtor").size(), 1u);
  EXPECT_EQ(dynamic_cast<CTitle*>(g_pTaskManager->GetTask(TASK_TITLE)) != nullptr, true);
  EXPECT_EQ(g_pTaskManager->GetTask(TASK_SYSTEM), system);
  // What remains is the system task and the new title; the old title was destroyed although the
  // new one has the same id.
  EXPECT_EQ(g_pTaskManager->TaskCount(), 2u);
  EXPECT_EQ(app->GetFrameCount(), 0);
}

TEST_F(FrameTest, ClearingTheRunningFlagInWorkEndsTheLoopBeforeDrawing) {
  fakes::Task* a = Add("a", 1, 0, 0);
  a->on_work = [this] { app->m_running = 0; };
  Log().clear();
  // Called directly because RunFrame expects 1; the log is therefore cleared by hand above.
  EXPECT_EQ(app->Frame(), 0);
  EXPECT_TRUE(Only(Log(), "begin").empty());
  EXPECT_TRUE(Only(Log(), "sleep").empty());
}

std::string RateTitle(float work, float draw) {
  char buf[256];
  std::snprintf(buf, sizeof buf,
                cp932::Lit("クイルベイン～%s～[Work：%.2ffps、Draw：%.2ffps]").c_str(), "v0.12m",
                double(work), double(draw));
  return buf;
}

TEST_F(FrameTest, AutomaticModeShowsTheRatesInTheTitleEverySixtiethFrame) {
  AppConfig().drawInterval = -1;
  RunFrame();
  EXPECT_EQ(graphics.GetWindowTitle(),
            cp932::Lit("クイルベイン～v0.12m～[Work：60.00fps、Draw：60.00fps]"));
  graphics.SetWindowTitle("kept");
  // The first frame ran at count 0 and set the title. These 59 run at counts 1 to 59 and must
  // leave it alone.
  for (int i = 1; i < 60; ++i) RunFrame();
  EXPECT_EQ(graphics.GetWindowTitle(), "kept");
  RunFrame();  // counted frame 60
  EXPECT_EQ(graphics.GetWindowTitle(),
            RateTitle(g_pFrameRateAuto->GetWorkFps(), g_pFrameRateAuto->GetDrawFps()));

  AppConfig().drawInterval = 0;  // read anew every frame
  graphics.SetWindowTitle("kept");
  // These frames run at counts 61 to 121, so they pass 120, where automatic mode would have set
  // the title.
  for (int i = 0; i < 61; ++i) RunFrame();
  EXPECT_EQ(graphics.GetWindowTitle(), "kept");
}

TEST_F(FrameTest, HoldingSpaceWorks21FramesPerDrawnOneAndReleasingItRestoresAtOnce) {
  std::map<int, int32_t> hold = {{inp::dik::kSpace, IFrameKeyboard::kHold}};
  keys.script.assign(43, hold);
  int drawn = 0;
  // Undrawn frames log "drawless begin", which the prefix leaves out. Frames 1, 22 and 43 are
  // drawn: 1 + 21 + 21 = 43.
  for (int i = 0; i < 43; ++i) drawn += static_cast<int>(Only(RunFrame(), "begin").size());
  EXPECT_EQ(drawn, 3);  // the first frame, then one in 21
  EXPECT_EQ(g_pFrameRate->GetWorkSkip(), 20);
  EXPECT_EQ(g_pFrameRateAuto->GetTargetFps(), 1200);
  keys.script = {{{inp::dik::kSpace, IFrameKeyboard::kPull}}};
  RunFrame();
  EXPECT_EQ(g_pFrameRate->GetWorkSkip(), 0);
  EXPECT_EQ(g_pFrameRateAuto->GetTargetFps(), 60);
  EXPECT_EQ(Only(RunFrame(), "begin").size(), 1u);
}

}  // namespace
