// The KW dialogue event played frame by frame: its timeline (start wait, Wait, End, Finalize),
// the player's task value, portraits, name plates, pages, the choice, the stage clear and the
// ways it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stg/world/dialogue_events.h"
#include "stg/world/dialogue_fixture.h"

namespace dialogue_test {
namespace {

// "Finalize" counts its runs in common data, which outlives the event.
const std::string kCountFinalize =
    "\n@Finalize { SetCommonData(\"fin\", GetCommonDataDefault(\"fin\", 0) + 1); }";

class DialogueKWTest : public DialogueFixture {
 protected:
  // The count so far (read by an event of its own, which leaves it at 0 for the next case).
  int Finalized() {
    StartKW("@Initialize { SetStep(GetCommonDataDefault(\"fin\", 0)); SetCommonData(\"fin\", 0); }");
    const int n = EventKW()->m_step;
    tasks.DeleteTask(TASK_EVENT);
    return n;
  }
};

TEST_F(DialogueKWTest, TheScriptStartsOnFrame21AndWaitsResumeOnTheFrameAfter) {
  // The step records the frame each "MainLoop" pass reached its end on.
  CSTGEventScriptKW* e = StartKW(
      "let f = 0; let n = 0;\n"
      "@Initialize { SetStep(-1); }\n"
      "@MainLoop { f++; n++; SetStep(f * 100 + n);\n"
      "  if (n == 1) { Wait(0); SetStep(f * 100 + 50); }\n"
      "  if (n == 2) { Wait(3); SetStep(f * 100 + 60); End; SetStep(f * 100 + 70); } }\n"
      "@Finalize { SetStep(999); }");
  EXPECT_EQ(e->m_step, -1);
  EXPECT_EQ(PlayerValue(), 2);
  std::vector<int32_t> steps;
  for (int frame = 1; frame <= 30 && EventKW() != nullptr; ++frame) {
    Frame();
    if (EventKW() != nullptr) steps.push_back(EventKW()->m_step);
  }
  // Frames 1-20 wait; 21: first pass suspended in Wait(0); 22: resumed, the pass ends; 23: a new
  // pass from the top, suspended in Wait(3); 24-26 wait; 27: resumed, End, the rest still runs;
  // 28: the event deletes itself and runs "Finalize".
  std::vector<int32_t> expected(20, -1);
  expected.insert(expected.end(), {101, 150, 202, 202, 202, 202, 270});
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(EventKW(), nullptr);
  EXPECT_EQ(PlayerValue(), 0);
}

TEST_F(DialogueKWTest, PortraitsSlideUpFromBelowAndDrawByTheirState) {
  Solid("img\\Face.png", 256, 320, 0xFFFFFFFF);
  CSTGEventScriptKW* e = StartKW(
      "@Initialize { SetChar(LEFT, \"img\\Face.png\"); SetGraphicRect(LEFT, 0, 0, 256, 320);\n"
      "  MoveChar(LEFT, BACK); SetChar(RIGHT, \"img\\Face.png\"); SetGraphicRect(RIGHT, 0, 0, 100, 200);\n"
      "  MoveChar(RIGHT, 5); }\n"
      "@MainLoop { }");
  ASSERT_NE(e->m_left, nullptr);
  ASSERT_NE(e->m_right, nullptr);
  EXPECT_EQ(e->m_left->m_state, 3);
  EXPECT_EQ(e->m_right->m_state, 3);  // any position but FRONT is back
  // Both start 256 below the bottom (464) at their corners.
  EXPECT_EQ(e->m_left->m_x, 32.0f);
  EXPECT_EQ(e->m_left->m_y, 720.0f);
  EXPECT_EQ(e->m_right->m_x, 416.0f);
  Frame();
  // An eighth of the way to (left - 8, bottom + 16) and (right + 8, bottom + 16).
  EXPECT_FLOAT_EQ(e->m_left->m_x, 32.0f - 1.0f);
  EXPECT_FLOAT_EQ(e->m_left->m_y, 720.0f - 240.0f / 8.0f);
  EXPECT_FLOAT_EQ(e->m_right->m_x, 416.0f + 1.0f);
  Frames(200);
  EXPECT_NEAR(e->m_left->m_x, 24.0f, 0.01f);
  EXPECT_NEAR(e->m_left->m_y, 480.0f, 0.01f);
  Render();
  // Half transparent while back, anchored at their bottom corners; positions truncate (the
  // right one nears 424 from below).
  EXPECT_EQ(QuadsOf("img\\Face.png"),
            (std::vector<Quad>{{24, 160, 280, 480, 0x80FFFFFFu}, {323, 280, 423, 480, 0x80FFFFFFu}}));
  // A portrait without a texture draws nothing; MoveChar on a side without one does nothing.
  e->DeleteChar(1);
  e->SetChar(1, "missing");
  e->m_right->m_rect[2] = 10;
  Render();
  EXPECT_EQ(QuadsOf("img\\Face.png").size(), 1u);
}

TEST_F(DialogueKWTest, NamePlatesFadeInAndOutAndGoOnTheSixtyFirstFrame) {
  Solid("img\\Name.png", 64, 16, 0xFFFFFFFF);
  CSTGEventScriptKW* e = StartKW(
      "@Initialize { SetNameFromTexture(RIGHT, \"img\\Name.png\");\n"
      "  SetNameFromText(LEFT, TEXT_RED, \"small\", \"Big\"); }\n"
      "@MainLoop { }");
  ASSERT_NE(e->m_rightName, nullptr);
  ASSERT_NE(e->m_leftName, nullptr);
  std::vector<int32_t> in;
  for (int f = 0; f < 66; ++f) {
    Frame();
    in.push_back(e->m_rightName->m_alpha);
  }
  EXPECT_EQ(in[0], 0);
  EXPECT_EQ(in[1], 4);
  EXPECT_EQ(in[63], 252);
  EXPECT_EQ(in[64], 255);
  Render();
  // The image plate 32 from the right edge, its bottom 94 above the play area's bottom.
  EXPECT_EQ(QuadsOf("img\\Name.png"), (std::vector<Quad>{{320, 354, 384, 370, 0xFFFFFFFFu}}));
  // The text plate: the backing strip, then the big text 48 in, the small one 32 in and 20 up.
  const int32_t wb = e->m_leftName->m_bigText->GetContentWidth();
  const int32_t hb = e->m_leftName->m_bigText->GetContentHeight();
  const int32_t ws = e->m_leftName->m_smallText->GetContentWidth();
  const int32_t hs = e->m_leftName->m_smallText->GetContentHeight();
  EXPECT_EQ(QuadsOf(e->m_leftName->m_bigText.get()),
            (std::vector<Quad>{{80, 370 - hb, 80 + wb, 370, 0xFFFFFFFFu}}));
  EXPECT_EQ(QuadsOf(e->m_leftName->m_smallText.get()),
            (std::vector<Quad>{{64, 350 - hs, 64 + ws, 350, 0xFFFFFFFFu}}));
  const std::vector<Quad> strips = QuadsOf("img\\System.png");
  ASSERT_FALSE(strips.empty());
  EXPECT_EQ(strips[0], (Quad{60, 349 - hs, std::max(80 + wb, 64 + ws) + 4, 374, 0xBFFFFFFFu}));

  e->DeleteName(1);
  std::vector<int32_t> out;
  for (int f = 0; f < 61 && e->m_rightName != nullptr; ++f) {
    Frame();
    if (e->m_rightName != nullptr) out.push_back(e->m_rightName->m_alpha);
  }
  EXPECT_EQ(e->m_rightName, nullptr);
  ASSERT_EQ(out.size(), 60u);  // gone on the 61st frame
  EXPECT_EQ(out.front(), 255);
  EXPECT_EQ(out.back(), 19);
  // A new plate of a side replaces the old one at once.
  EventNamePlate* before = e->m_leftName.get();
  e->SetNamePlate(0, std::make_unique<EventNamePlate>(0, "img\\Name.png"));
  EXPECT_NE(e->m_leftName.get(), before);
}

TEST_F(DialogueKWTest, PagesHoldTheScriptAndTheirLinesStayShown) {
  CSTGEventScriptKW* e = StartKW(
      "let n = 0;\n"
      "@MainLoop { n++; SetStep(n);\n"
      "  if (n == 1) { TextOut(\"one\\ntwo\\nthree\"); SetStep(10); }\n"
      "  if (n == 2) { TextOutB(5, \"\\c[GREEN]timed\"); SetStep(20); }\n"
      "  if (n == 3) { End; } }");
  Frames(21);
  ASSERT_NE(e->m_page, nullptr);
  EXPECT_EQ(e->m_step, 1);
  Frames(16);
  EXPECT_EQ(e->m_line1.text, "one");
  EXPECT_EQ(e->m_line2.text, "two");
  Push(kDecide);  // passes the first pair on a later frame
  EXPECT_EQ(e->m_line1.text, "three");
  EXPECT_EQ(e->m_line2.text, "");
  Frames(16);
  Push(kDecide);
  EXPECT_EQ(e->m_page, nullptr);
  EXPECT_EQ(e->m_step, 1);  // the script goes on in the next frame
  EXPECT_EQ(e->m_line1.text, "three");  // kept after the page
  Frame();
  EXPECT_EQ(e->m_step, 10);
  Frame();
  ASSERT_NE(e->m_page, nullptr);
  EXPECT_EQ(e->m_page->m_mode, 1);
  Frames(8);
  EXPECT_EQ(e->m_page, nullptr);  // five frames and one more, no key
  EXPECT_EQ(e->m_line1, (EventTextLine{"timed", 3}));
  Frames(3);
  EXPECT_EQ(EventKW(), nullptr);
}

TEST_F(DialogueKWTest, SelectGivesTheCursorRowByTheShotKeyOrAfter600Frames) {
  CSTGEventScriptKW* e = StartKW(
      "let n = 0;\n"
      "@MainLoop { n++; SetStep(n * 10 + Select(\"Yes\", \"\\c[RED]No\")); }");
  Frames(21);
  ASSERT_NE(e->m_menu, nullptr);
  EXPECT_EQ(e->m_menu->m_answers[1], (EventTextLine{"No", 2}));
  ASSERT_EQ(e->m_menu->m_items.size(), 2u);
  EXPECT_EQ(e->m_menu->m_items[0].x, 74.0f);
  EXPECT_EQ(e->m_menu->m_items[0].y, 392.0f);
  EXPECT_EQ(e->m_menu->m_items[1].y, 411.0f);
  // No key: the menu answers when its counter passes 600, on its 602nd frame (the first is the
  // frame that made it), with the first row.
  Frames(601);
  EXPECT_NE(e->m_menu, nullptr);
  Frame();
  EXPECT_EQ(e->m_menu, nullptr);
  EXPECT_EQ(e->m_step, 0);
  Frame();
  EXPECT_EQ(e->m_step, 11);
  Frame();  // the next pass asks again
  ASSERT_NE(e->m_menu, nullptr);
  Frames(10);
  Push(kDown);
  EXPECT_EQ(e->m_menu->m_cursorRow, 1);
  Push(kShot);  // too early: the counter is not above 30
  EXPECT_NE(e->m_menu, nullptr);
  Frames(20);
  Push(kShot);
  EXPECT_EQ(e->m_menu, nullptr);
  Frame();
  EXPECT_EQ(e->m_step, 22);
  EXPECT_EQ(e->m_choice, 2);
}

TEST_F(DialogueKWTest, StageClearStopsThePlayAddsTheClearScreenAndSkipsFinalize) {
  CSTGEventScriptKW* e = StartKW(
      "@MainLoop { StageClear; SetStep(1); }\n" + kCountFinalize);
  Frames(21);
  EXPECT_EQ(tasks.clears_made, 1);
  ASSERT_NE(tasks.GetTask(TASK_STAGE_CLEAR), nullptr);
  EXPECT_EQ(tasks.GetTask(TASK_STAGE_CLEAR)->m_workPriority, 7);
  EXPECT_EQ(tasks.GetTask(TASK_STAGE_CLEAR)->m_drawPriority, 6);
  for (int32_t id : {TASK_EVENT, TASK_STAGE_BACKGROUND, TASK_PLAYER, TASK_ENEMY, TASK_SHOT,
                     TASK_ITEM, TASK_STAGE_SCRIPT}) {
    EXPECT_EQ(WorkEnable(id), 0) << id;
  }
  Frames(5);  // frozen: nothing of the event works any more
  EXPECT_EQ(e->m_step, 0);
  EXPECT_EQ(tasks.clears_made, 1);
  // Deleted from outside while suspended: no "Finalize".
  tasks.DeleteTask(TASK_EVENT);
  EXPECT_EQ(PlayerValue(), 0);
  EXPECT_EQ(Finalized(), 0);
}

TEST_F(DialogueKWTest, ErrorsAndMissingFilesEndTheEventWithoutFinalize) {
  struct Case {
    const char* what;
    std::string block;
    bool box;
    int frames;  // Work calls until the event is gone
  } cases[] = {
      {"a compile error", "@MainLoop { let = ; }", true, 1},
      {"an error in Initialize", "@Initialize { let a = [1]; a[5] = 1; }", true, 1},
      {"an error in MainLoop", "@MainLoop { let a = [1]; a[5] = 1; }", true, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::ClearRecordedDialogs();
    StartKW(c.block + kCountFinalize);
    EXPECT_EQ(plat::RecordedDialogs().empty(), !(c.box && c.frames == 1));
    int frames = 0;
    while (EventKW() != nullptr && frames < 30) {
      EXPECT_EQ(EventKW()->m_step, 0);
      Frame();
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(plat::RecordedDialogs().size(), 1u);
    EXPECT_EQ(PlayerValue(), 0);
    EXPECT_EQ(Finalized(), 0);
  }
  // No file text and no file: gone on the first frame without a box.
  plat::ClearRecordedDialogs();
  auto* e = new CSTGEventScriptKW(plat::AppDirectory() + "script\\none.txt", nullptr,
                                  std::make_shared<const std::string>("@MainLoop { }"), 0);
  tasks.AddTask(e, TASK_EVENT, 0, 6);
  EXPECT_EQ(e->m_end, 1);
  Frame();
  EXPECT_EQ(EventKW(), nullptr);
  EXPECT_TRUE(plat::RecordedDialogs().empty());
}

TEST_F(DialogueKWTest, FinalizeRunsOnlyForAnEventThatIsNotSuspended) {
  struct Case {
    const char* what;
    const char* main_loop;
    int frames;
    int finalized;
  } cases[] = {
      {"deleted while its page shows", "@MainLoop { TextOut(\"x\"); }", 22, 0},
      {"deleted while it waits", "@MainLoop { Wait(100); }", 22, 0},
      {"deleted while its choice shows", "@MainLoop { Select(\"a\", \"b\"); }", 22, 0},
      {"deleted between passes", "@MainLoop { }", 22, 1},
      {"deleted before its first pass", "@MainLoop { }", 3, 1},
      {"ended", "@MainLoop { End; }", 22, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartKW(std::string(c.main_loop) + kCountFinalize);
    Frames(c.frames);
    tasks.DeleteTask(TASK_EVENT);
    EXPECT_EQ(PlayerValue(), 0);
    EXPECT_EQ(Finalized(), c.finalized);
  }
}

TEST_F(DialogueKWTest, ThePlayKnowsTheRunningEventsLanguageAndStep) {
  double step = -1.0;
  EXPECT_FALSE(GetRunningEventStep(&step));
  StartKW("@Initialize { SetStep(7); } @MainLoop { }");
  EXPECT_EQ(play.m_eventKind, kEventKindKW);
  ASSERT_TRUE(GetRunningEventStep(&step));
  EXPECT_EQ(step, 7.0);
  // A second event the task manager refuses leaves the running one's record alone.
  auto block = std::make_shared<const std::string>("@MainLoop { }");
  tasks.AddTask(new CSTGEventScriptKW(plat::AppDirectory() + "x.txt", block, block, 0), TASK_EVENT, 0, 6);
  EXPECT_EQ(play.m_eventKind, kEventKindKW);
  tasks.DeleteTask(TASK_EVENT);
  EXPECT_EQ(play.m_eventKind, 0);
  EXPECT_FALSE(GetRunningEventStep(&step));
}

TEST_F(DialogueKWTest, GetCurrentScriptDirectoryIsTheFolderBelowTheApplication) {
  CSTGEventScriptKW* e = StartKW(
      "@Initialize { if (GetCurrentScriptDirectory == \"script\\frost\\\") { SetStep(1); } }\n"
      "@MainLoop { }",
      "script\\frost\\event.txt");
  EXPECT_EQ(e->m_step, 1);
}

}  // namespace
}  // namespace dialogue_test
