// The detail screen: its name text, the preview, the choice between the player select and a
// direct start (the Skip key against the option's skip mode and the last choice), the start
// itself and a start that fails.
#include "frontend/select_script_detail.h"

#include <gtest/gtest.h>

#include "directx/screen_effect.h"
#include "frontend/select_player.h"
#include "frontend/select_script_list.h"
#include "platform/cp932.h"
#include "screen_fixture.h"

namespace {

// Follows the detail screen from the script list to a play. The list puts up a detail for the
// entry under its cursor, and decide moves the keys to it by way of the work counters. A second
// decide there either opens the player select or arms a start that runs a few frames later. A
// start that succeeds removes the detail and puts the list to sleep; one that fails returns the
// keys to the list. The fixture records starts in place of a real play, except in the plural test,
// which clears that starter.
class DetailTest : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    // SORAN is the text that the tests match against chosenPlayerList, and the image token
    // resolves to script\\a\\pv.png.
    Script("script/a/boss.txt", "#Quillvane #Title[Boss] #Player[SORAN] #Image[.\\pv.png]");
  }
  // The list of all scripts with the boss under the cursor, settled, and decide pressed: the
  // detail has the keys.
  CSelectScriptB* DetailWithKeys() {
    tasks->AddTask(new CSelectScriptA_All(256), TASK_SELECT_SCRIPT_LIST, 3, 3);
    // The list needs its opening frames before it takes keys, and its first frame creates the
    // detail.
    Idle(6);
    Press({kDecide});
    auto* detail = Task<CSelectScriptB>(TASK_SELECT_SCRIPT_DETAIL);
    // An ASSERT cannot stand here, since it returns without a value and this helper returns a
    // pointer.
    EXPECT_NE(detail, nullptr);
    EXPECT_EQ(detail->m_workEnable, 1);
    // The detail has a key delay of its own, so it has to settle again after the keys are handed
    // over.
    Idle(5);
    return detail;
  }
  CTaskWorkSpace* ListTask() { return tasks->GetTask(TASK_SELECT_SCRIPT_LIST); }
};

TEST(DetailName, TheNameLeavesOutTheScriptFolderAndNamesArchiveEntries) {
  ScriptEntry loose;
  loose.path = "script\\a\\b.txt";
  EXPECT_EQ(ScriptDisplayName(loose), "a\\b.txt");
  ScriptEntry packed;
  packed.path = "script\\pack.dat";
  packed.inArchive = 1;
  packed.entryName = "e.txt";
  EXPECT_EQ(ScriptDisplayName(packed), "[pack.dat] e.txt");
  ScriptEntry shorter;
  shorter.path = "a.txt";
  // "a.txt" is shorter than the "script\\" prefix that is cut off, and the result is an empty
  // name, not an error.
  EXPECT_EQ(ScriptDisplayName(shorter), "");
}

TEST_F(DetailTest, DecideGoesThroughThePlayerSelectUnlessTheLastChoiceIsTakenAgain) {
  // skip mode, Skip held, the player list the last player was chosen for -> player select.
  struct Case {
    // Mode 0 starts directly only with Skip held, mode 1 only without it. Either way the last
    // choice must have been made for this script's own text, "SORAN"; "NULL", an empty text or
    // another player's text leads to the player select.
    int32_t mode;
    bool skip_held;
    const char* chosen_for;
    bool player_select;
  } cases[] = {
      {0, false, "SORAN", true},  {0, true, "SORAN", false}, {0, true, "NULL", true},
      {0, true, "TELVIA", true},  {1, false, "SORAN", false}, {1, true, "SORAN", true},
      {1, false, "NULL", true},   {1, false, "", true},
  };
  start_succeeds = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.skip_held ? " held " : " free ") + c.chosen_for);
    // Each round ends in a different state, with a sleeping list and a fade or with an open player
    // select, so all four tasks are cleared before the next.
    tasks->DeleteTask(TASK_SELECT_SCRIPT_LIST);
    tasks->DeleteTask(TASK_SELECT_SCRIPT_DETAIL);
    tasks->DeleteTask(TASK_SELECT_PLAYER);
    tasks->DeleteTask(TASK_SCREEN_EFFECT);
    starts.clear();
    system->option.playerSelectSkipMode = c.mode;
    system->saved.chosenPlayerList = c.chosen_for;
    DetailWithKeys();
    if (c.skip_held) {
      Press({kSkip, kDecide});
    } else {
      Press({kDecide});
    }
    // A direct start is made on the third frame after decide, so fewer frames would miss it.
    Idle(3);
    EXPECT_EQ(Task<CSelectPlayer>(TASK_SELECT_PLAYER) != nullptr, c.player_select);
    EXPECT_EQ(starts.size(), c.player_select ? 0u : 1u);
  }
}

TEST_F(DetailTest, APlayStartsWithTheEntryUnderAFadeAndTheListSleepsThroughIt) {
  start_succeeds = true;
  system->saved.chosenPlayerList = "SORAN";
  CSelectScriptB* detail = DetailWithKeys();
  const std::string item = Task<CSelectScriptA_Base>(TASK_SELECT_SCRIPT_LIST)->m_items[0].textureName;
  Press({kSkip, kDecide});
  // Decide only arms the start. Two frames pass with nothing started, and the third calls the
  // starter.
  EXPECT_EQ(detail->m_startState, 1);
  EXPECT_EQ(graphics->GetBack2Enable(), 1);
  Idle(2);
  EXPECT_TRUE(starts.empty());
  Idle(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].entry.path, "script\\a\\boss.txt");
  EXPECT_EQ(starts[0].entry.image, "script\\a\\pv.png");
  EXPECT_FALSE(starts[0].replay);
  // The detail is gone after a successful start, so the pointer taken above must not be used from
  // here on.
  EXPECT_EQ(Task<CSelectScriptB>(TASK_SELECT_SCRIPT_DETAIL), nullptr);
  auto* fade = Task<CScreenEffect_FadeOut>(TASK_SCREEN_EFFECT);
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(graphics->GetBack2Enable(), 0);
  ASSERT_NE(ListTask(), nullptr);
  // The list task stays alive through the play but neither works nor draws, and its item textures
  // are released.
  EXPECT_EQ(ListTask()->m_drawEnable, 0);
  EXPECT_EQ(ListTask()->m_workEnable, 0);
  EXPECT_EQ(list->LookupTexture(item), nullptr);
  // The end of the play brings the list back with its textures.
  system->EndScene(1);
  EXPECT_EQ(ListTask()->m_drawEnable, 1);
  EXPECT_EQ(ListTask()->m_workEnable, 1);
  EXPECT_NE(list->LookupTexture(item), nullptr);
  // Its next frame shows the entry under the cursor again.
  Frame();
  ASSERT_NE(Task<CSelectScriptB>(TASK_SELECT_SCRIPT_DETAIL), nullptr);
  EXPECT_EQ(Task<CSelectScriptB>(TASK_SELECT_SCRIPT_DETAIL)->m_workEnable, 0);
}

TEST_F(DetailTest, AStartThatFailsGivesTheKeysBackToTheListWithEveryCounterAsBefore) {
  start_succeeds = false;
  system->saved.chosenPlayerList = "SORAN";
  CSelectScriptB* detail = DetailWithKeys();
  Press({kSkip, kDecide});
  Idle(3);
  ASSERT_EQ(starts.size(), 1u);
  // The same object survives a failed start. It stays visible as the preview while the list has
  // the keys.
  ASSERT_EQ(Task<CSelectScriptB>(TASK_SELECT_SCRIPT_DETAIL), detail);
  EXPECT_EQ(detail->m_workEnable, 0);
  EXPECT_EQ(detail->m_drawEnable, 1);
  // State and frame counter go back to 0, so the next decide on this detail starts from the
  // beginning, key delay included.
  EXPECT_EQ(detail->m_startState, 0);
  EXPECT_EQ(detail->m_frameCounter, 0);
  EXPECT_EQ(ListTask()->m_workEnable, 1);
  EXPECT_EQ(ListTask()->m_drawEnable, 1);
  EXPECT_EQ(graphics->GetBack2Enable(), 0);

  // The same through the player select, which hid the detail.
  Idle(5);
  Press({kDecide});
  ASSERT_EQ(Task<CSelectScriptB>(TASK_SELECT_SCRIPT_DETAIL), detail);
  Idle(6);
  // Without Skip the default mode opens the player select, even though the last choice matches.
  Press({kDecide});
  Idle(4);
  ASSERT_NE(Task<CSelectPlayer>(TASK_SELECT_PLAYER), nullptr);
  EXPECT_EQ(detail->m_drawEnable, 0);
  Idle(6);
  Press({kDecide});
  Idle(4);
  EXPECT_EQ(Task<CSelectPlayer>(TASK_SELECT_PLAYER), nullptr);
  EXPECT_EQ(starts.size(), 2u);
  EXPECT_EQ(detail->m_workEnable, 0);
  EXPECT_EQ(detail->m_drawEnable, 1);
  // The player select sets this flag to ask the detail for the start. The detail's Work clears it,
  // otherwise the failed start would be tried again.
  EXPECT_EQ(detail->m_startFlag, 0);
  EXPECT_EQ(ListTask()->m_workEnable, 1);
  EXPECT_EQ(ListTask()->m_drawEnable, 1);
}

TEST_F(DetailTest, APluralScriptWithAMissingStepIsReportedAndItsStartUndone) {
  Script("script/p/plural.txt",
         "#Quillvane[Plural] #Title[Steps] #Player[SORAN]\n#ScriptPathData\n"
         "#ScriptPath[.\\one.txt]\n#ScriptNextStep\n#ScriptPath[.\\gone.txt]\n"
         "#EndScriptPathData\n");
  // The first step is valid, so only the second, gone.txt, can make the start fail.
  Script("script/p/one.txt", "#Quillvane script_enemy_main { @Initialize { SetLife(3000); } }");
  SetPlayStarter(nullptr);  // the real play start
  system->saved.chosenPlayerList = "SORAN";
  // List type 1 holds plural scripts only, so neither boss.txt nor one.txt can take the first row.
  tasks->AddTask(new CSelectScriptA_All(1), TASK_SELECT_SCRIPT_LIST, 3, 3);
  Idle(6);
  Press({kDecide});
  auto* detail = Task<CSelectScriptB>(TASK_SELECT_SCRIPT_DETAIL);
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->m_entry.title, "Steps");
  Idle(5);
  Press({kSkip, kDecide});
  Idle(3);
  const auto boxes = plat::RecordedDialogs();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "ScriptError");
  // The step's ".\\gone.txt" is resolved against the folder of the plural script and reported with
  // its full path.
  EXPECT_EQ(boxes[0].text, cp932::FromUtf8("Scriptファイル\n") + app.In("script\\p\\gone.txt") +
                               cp932::FromUtf8("\nが見つかりません"));
  // No play task is left behind by the start that failed partway.
  EXPECT_EQ(tasks->GetTask(TASK_STG_SYSTEM), nullptr);
  ASSERT_EQ(Task<CSelectScriptB>(TASK_SELECT_SCRIPT_DETAIL), detail);
  EXPECT_EQ(detail->m_workEnable, 0);
  EXPECT_EQ(detail->m_drawEnable, 1);
  EXPECT_EQ(ListTask()->m_workEnable, 1);
  EXPECT_EQ(ListTask()->m_drawEnable, 1);
  // The list was not put to sleep: its items still have their textures.
  const MenuItem& item = Task<CSelectScriptA_Base>(TASK_SELECT_SCRIPT_LIST)->m_items[0];
  EXPECT_NE(list->LookupTexture(item.textureName), nullptr);
}

TEST_F(DetailTest, ThePreviewDimsWhileTheDetailHasTheKeysAndIsNotShownForTheRandomPick) {
  Solid("script\\a\\pv.png", 256, 256, 0xFF00FF00u);
  ScriptEntry entry;
  entry.path = "script\\a\\boss.txt";
  entry.image = "script\\a\\pv.png";
  struct Case {
    int32_t list_type;
    int work_enable;
    // A diffuse of 0xFFFFFFFF draws the picture at full brightness. 0xFF404040 scales each colour
    // by 64 of 255, about a quarter, and leaves it opaque.
    std::vector<Quad> quads;
  } cases[] = {
      {256, 0, {{385, 249, 575, 471, 0xFFFFFFFFu}}},
      {256, 1, {{385, 249, 575, 471, 0xFF404040u}}},
      {3, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.list_type) + " " + std::to_string(c.work_enable));
    {
      // The inner scope destroys the detail before the texture is looked up again.
      CSelectScriptB detail(entry, c.list_type);
      detail.m_workEnable = c.work_enable;
      // Clearing the log here leaves only the quads of the one Render below.
      device->ClearLog();
      detail.Render();
      EXPECT_EQ(QuadsOf("script\\a\\pv.png"), c.quads);
    }
    // Not loaded by the detail, so not deleted with it.
    EXPECT_NE(list->LookupTexture("script\\a\\pv.png"), nullptr);
  }
}

}  // namespace
