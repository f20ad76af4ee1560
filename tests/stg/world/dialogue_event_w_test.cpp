// The W-script dialogue event: its commands (sides, positions, the waiting SetGraphicRect), its
// pages holding the body, the stage script stopped while it lives, the boss's life in its
// expressions, the ways it ends, and where a named event file is read from.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/archive_list.h"
#include "base/pack_writer.h"
#include "script/script_base.h"
#include "script/wscript_services.h"
#include "stg/world/dialogue_event_w.h"
#include "stg/world/dialogue_fixture.h"
#include "stg/support/source_files.h"

namespace dialogue_test {
namespace {

class DialogueWScriptTest : public DialogueFixture {
 protected:
  // A file whose script_event block holds `body` (UTF-8), as the W-script enemy passes it: the
  // whole text and the block's range between its braces. Added as task 1012 unless `add` is off.
  CSTGEventScript* StartW(const std::string& body, bool add = true) {
    const std::string head = "script_enemy_main { @MainLoop { } }\nscript_event talk {";
    const std::string text = cp932::FromUtf8(head + body + "}\n");
    auto* e = new CSTGEventScript("0", text, head.size(), text.size() - 2);
    if (add) tasks.AddTask(e, TASK_EVENT, 0, 6);
    return e;
  }
  CSTGEventScript* EventW() { return dynamic_cast<CSTGEventScript*>(tasks.GetTask(TASK_EVENT)); }
};

TEST_F(DialogueWScriptTest, SidesAndPositionsAreReadFromTheArgumentText) {
  CSTGEventScript* e = StartW(
      "@Initialize { SetChar( LEFT , img\\Face.png); SetChar(left, img\\Other.png);\n"
      "  MoveChar(L E F T, FRONT); MoveChar(RIGHT, XYZ); }\n"
      "@MainLoop { }");
  ASSERT_NE(e->m_left, nullptr);
  ASSERT_NE(e->m_right, nullptr);  // lower-case "left" is the right side
  EXPECT_EQ(e->m_left->m_textureName, "img\\Face.png");
  EXPECT_EQ(e->m_right->m_textureName, "img\\Other.png");
  EXPECT_EQ(e->m_left->m_state, 0);   // front
  EXPECT_EQ(e->m_right->m_state, 1);  // anything but FRONT is back
  e->ExecuteCommand("DeleteChar", {"RIGHT"});
  EXPECT_EQ(e->m_right, nullptr);
  // A new one starts hidden (2), below its corner.
  e->ExecuteCommand("SetChar", {"RIGHT", "x"});
  EXPECT_EQ(e->m_right->m_state, 2);
  EXPECT_EQ(e->m_right->m_y, 720.0f);
  for (const char* side : {"LEFT", " LEFT\t", "L\nEFT"}) EXPECT_TRUE(CSTGEventScript::IsLeftSide(side)) << side;
  for (const char* side : {"left", "LEFT2", "", "0"}) EXPECT_FALSE(CSTGEventScript::IsLeftSide(side)) << side;
}

TEST_F(DialogueWScriptTest, SetGraphicRectOfAPortraitMakesTheScriptWaitAFrame) {
  CSTGEventScript* e = StartW(
      "@Initialize { SetChar(LEFT, a); }\n"
      "@MainLoop { SetGraphicRect(LEFT, 1, 2, 3 + 1, 5); SetStep(3);\n"
      "  SetGraphicRect(RIGHT, 0, 0, 1, 1); SetStep(4); Wait(100); }");
  Frames(21);  // the body's first run stops after the first SetGraphicRect
  EXPECT_EQ(e->m_left->m_rect[2], 4);
  EXPECT_EQ(e->m_step, 0);
  Frame();  // goes on after it; without a right portrait the second one does not wait
  EXPECT_EQ(e->m_step, 4);
}

TEST_F(DialogueWScriptTest, TextOutHoldsTheBodyUntilThePageIsRead) {
  CSTGEventScript* e = StartW(
      "@MainLoop { SetStep(1); TextOut(\\c[RED]Hello\\nthere\\nfriend); SetStep(2);\n"
      "  TextOut(Bye); SetStep(3); End; }\n"
      "@Finalize { SetStep(999); }");
  EXPECT_EQ(PlayerValue(), 2);
  Frames(21);
  ASSERT_NE(e->m_page, nullptr);
  EXPECT_EQ(e->m_step, 1);
  EXPECT_EQ(e->m_page->m_lines[0], (EventTextLine{"Hello", 4}));
  EXPECT_EQ(e->GetRunningFlag(), 0);
  Frames(16);
  Push(kDecide);
  EXPECT_EQ(e->m_page->m_currentLine, 2);
  Frame({kSkip});
  Frame({kSkip});
  EXPECT_NE(e->m_page, nullptr);
  Frame({kSkip});  // held, on its counter 3
  EXPECT_EQ(e->m_page, nullptr);
  EXPECT_EQ(e->GetRunningFlag(), 1);
  EXPECT_EQ(e->m_step, 1);
  Frame();  // the body goes on right after the TextOut
  EXPECT_EQ(e->m_step, 2);
  ASSERT_NE(e->m_page, nullptr);
  Frames(181);  // no key: the page passes when its counter is above 180
  ASSERT_NE(e->m_page, nullptr);
  Frame();
  EXPECT_EQ(e->m_page, nullptr);
  EXPECT_EQ(e->m_step, 2);
  Frame();  // End: the event goes with this frame's run
  EXPECT_EQ(EventW(), nullptr);
  EXPECT_EQ(PlayerValue(), 0);
}

TEST_F(DialogueWScriptTest, TheStageScriptStopsWhileTheEventLives) {
  StandIn* stage = static_cast<StandIn*>(tasks.GetTask(TASK_STAGE_SCRIPT));
  StartW("real n; @MainLoop { n++; if (n == 3) { End; } }");
  EXPECT_EQ(WorkEnable(TASK_STAGE_SCRIPT), 0);
  Frames(22);
  EXPECT_EQ(stage->works, 0);
  ASSERT_NE(EventW(), nullptr);
  Frame();  // the third run ends it; the stage script works later in that frame's pass
  EXPECT_EQ(EventW(), nullptr);
  EXPECT_EQ(WorkEnable(TASK_STAGE_SCRIPT), 1);
  EXPECT_EQ(stage->works, 1);
  // A second event refused by the task manager gives the stage script back at once.
  StartW("@MainLoop { }");
  tasks.AddTask(StartW("@MainLoop { }", false), TASK_EVENT, 0, 6);
  EXPECT_EQ(WorkEnable(TASK_STAGE_SCRIPT), 0);
  tasks.DeleteTask(TASK_EVENT);
  EXPECT_EQ(WorkEnable(TASK_STAGE_SCRIPT), 1);
}

class BossLife : public WScriptEnemyQuery {
 public:
  int GetEnemyNum() override { return 3; }
  double GetEnemyBossLife() override { return 250.0; }
};

TEST_F(DialogueWScriptTest, ExpressionsReadTheBossLife) {
  BossLife boss;
  SetWScriptEnemyQuery(&boss);
  CSTGEventScript* e = StartW("@Initialize { SetStep(GetEnemyBossLife); } @MainLoop { }");
  EXPECT_EQ(e->m_step, 250);
  // (A name without arguments passes over the one character after it, so it stands last.)
  e->ExecuteCommand("SetStep", {"int(1.5) + GetEnemyBossLife"});
  EXPECT_EQ(e->m_step, 251);
  SetWScriptEnemyQuery(nullptr);
}

TEST_F(DialogueWScriptTest, BrokenScriptsEndTheEventWithoutFinalize) {
  // A text that does not prepare: no Initialize, player unchanged, gone on the first frame.
  CSTGEventScript* e = StartW("@Initialize { SetStep(5); } @MainLoop { } {");
  EXPECT_EQ(e->m_step, 0);
  EXPECT_EQ(PlayerValue(), 0);
  Frame();
  EXPECT_EQ(EventW(), nullptr);
  EXPECT_EQ(WorkEnable(TASK_STAGE_SCRIPT), 1);
  // An error in the body: one box, and the event goes.
  plat::ClearRecordedDialogs();
  e = StartW("real a; @MainLoop { a = Nothing; }");
  Frames(21);
  EXPECT_EQ(EventW(), nullptr);
  EXPECT_EQ(plat::RecordedDialogs().size(), 1u);
}

// An event given only a name reads that file below the application folder: from the disk, else
// from the interpreter's archive "qv_lar.dat", else from the other registered archives. A damaged
// entry ends the search; a name that leaves the folder reads nothing.
TEST_F(DialogueWScriptTest, ANamedEventReadsItsFileFromTheDiskOrTheArchives) {
  auto body = [](int step) {
    return "@Initialize { SetStep(" + std::to_string(step) + "); } @MainLoop { }";
  };
  const std::string damaged = std::string("COMPRESS_ZIP\0", 13) + packtest::Le32(64) + "not zlib";
  struct Case {
    const char* label;
    const char* name;
    bool on_disk;
    const char* own;    // the entry "ev.txt" of qv_lar.dat: "" none, "ok", "damaged"
    bool in_registered;  // the entry in a registered archive of another name
    int32_t step;       // 0: nothing loaded, the event ends on its first frame
  } cases[] = {
      {"the disk first", "script\\ev.txt", true, "ok", true, 1},
      {"then the interpreter's archive", "script\\ev.txt", false, "ok", true, 2},
      {"then the registered archives", "script\\ev.txt", false, "", true, 3},
      {"a damaged entry stops the search", "script\\ev.txt", false, "damaged", true, 0},
      {"nowhere", "script\\ev.txt", false, "", false, 0},
      {"outside the folder", "..\\ev.txt", false, "ok", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder app;
    plat::SetAppDirectory(app.Os());
    if (c.on_disk) app.Write("script/ev.txt", body(1));
    const std::string own = c.own;
    if (!own.empty()) {
      app.Write("qv_lar.dat", packtest::Build({{"ev.txt", own == "ok" ? body(2) : damaged}}));
    }
    app.Write("extra.dat", packtest::Build({{c.in_registered ? "ev.txt" : "other.txt", body(3)}}));
    ASSERT_TRUE(GetArchiveList().Add("extra.dat"));
    auto* e = new CSTGEventScript(c.name, "", 0, 0);
    tasks.AddTask(e, TASK_EVENT, 0, 6);
    EXPECT_EQ(e->m_step, c.step);
    EXPECT_EQ(PlayerValue(), c.step != 0 ? 2 : 0);
    Frame();
    EXPECT_EQ(EventW() != nullptr, c.step != 0);
    tasks.DeleteTask(TASK_EVENT);
    EXPECT_EQ(WorkEnable(TASK_STAGE_SCRIPT), 1);
    GetArchiveList().Remove("extra.dat");
  }
  EXPECT_TRUE(plat::RecordedDialogs().empty());
  plat::SetAppDirectory(folder.Os());
}

TEST_F(DialogueWScriptTest, TheBundledScenePlaysToItsEndWhileTheStageScriptWaits) {
  const std::string text = stg_test::ReadSourceFile("assets/game/script/frost/frost_event_w.txt");
  // The block between the braces after its name, as the W-script enemy's Event finds it: in the
  // text without its comments, where the interpreter's ranges lie.
  CScriptBase probe;
  ASSERT_EQ(probe.LoadFromMemory(text.data(), text.size()), 1);
  const std::string& stripped = probe.GetText();
  const size_t open = stripped.find('{', stripped.find("script_event FrostTalkW"));
  ASSERT_NE(open, std::string::npos);
  size_t close = open;
  for (int depth = 0; close < stripped.size(); ++close) {
    if (stripped[close] == '{') ++depth;
    if (stripped[close] == '}' && --depth == 0) break;
  }
  ASSERT_LT(close, stripped.size());
  auto* e = new CSTGEventScript("0", text, open + 1, close);
  tasks.AddTask(e, TASK_EVENT, 0, 6);
  EXPECT_TRUE(plat::RecordedDialogs().empty());
  StandIn* stage = static_cast<StandIn*>(tasks.GetTask(TASK_STAGE_SCRIPT));
  std::vector<std::string> pages;
  std::vector<int32_t> steps;
  bool left_front = false, right_front = false;
  int frames = 0;
  while (EventW() != nullptr && frames < 2000) {
    ++frames;
    Frame(frames % 20 == 0 ? std::initializer_list<uint8_t>{kDecide} : std::initializer_list<uint8_t>{});
    CSTGEventScript* now = EventW();
    if (now == nullptr) break;
    if (now->m_page != nullptr &&
        (pages.empty() || pages.back() != now->m_page->m_lines[0].text)) {
      pages.push_back(now->m_page->m_lines[0].text);
    }
    if (steps.empty() || steps.back() != now->m_step) steps.push_back(now->m_step);
    if (now->m_left != nullptr && now->m_left->m_state == 0) left_front = true;
    if (now->m_right != nullptr && now->m_right->m_state == 0) right_front = true;
    EXPECT_EQ(stage->works, 0);
    EXPECT_EQ(PlayerValue(), 2);
  }
  EXPECT_TRUE(plat::RecordedDialogs().empty());
  EXPECT_EQ(EventW(), nullptr);
  EXPECT_LT(frames, 2000);
  EXPECT_EQ(pages, (std::vector<std::string>{"So you are the one behind the snow.",
                                             "Behind it? I am the snow.",
                                             "Then I will sweep it away!"}));
  EXPECT_EQ(steps, (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(left_front);
  EXPECT_TRUE(right_front);
  EXPECT_EQ(PlayerValue(), 0);
  EXPECT_EQ(WorkEnable(TASK_STAGE_SCRIPT), 1);
}

}  // namespace
}  // namespace dialogue_test
