// The replay screens after a play: the question, the slot list and the name entry writing the
// file, which the detail screen then lists; the rows of both lists and the typing rules.
#include <gtest/gtest.h>

#include "directx/replay_input_block.h"
#include "frontend/name_entry.h"
#include "frontend/replay_list.h"
#include "frontend/replay_save.h"
#include "frontend/select_script_detail.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "screen_fixture.h"
#include "stg/play/stg_system.h"

namespace {

// Walks the replay-saving screens through a hand-built play, one frame at a time, then checks the
// task list, the screen state and the files left on disk. A decide push leads from the question to
// the slot list and on to the name entry, whose last cell writes the file and ends the scene.
// Tests either follow that whole path or add one screen directly with its state preset. The play
// has to exist before a screen that saves from it or compares slots with it. The clock is fixed at
// this value, which list rows print as 2026/12/15 19:07.
const ReplayTime kTime{2026, 12, 2, 15, 19, 7, 30, 0};

class ReplayScreens : public ScreenFixture {
 protected:
  // The base SetUp has to run first: it creates the task manager, and the makers below are stored
  // in it.
  void SetUp() override {
    ScreenFixture::SetUp();
    SetReplayTimeSource([] { return kTime; });
    tasks->makers[TASK_REPLAY_SAVE] = {3, 3, [] { return new CBReplaySave; }};
    tasks->makers[TASK_REPLAY_SAVE_SELECT] = {3, 5, [] { return new CReplaySaveSelect; }};
    entry.type = ScriptEntry::kSingle;
    entry.path = "script\\boss.txt";
    entry.title = "Boss";
    Script("script/boss.txt", "#Quillvane #Title[Boss]");
  }
  // The time source outlives a single test, so it is taken out here; otherwise the fixed clock
  // would reach whatever test runs next.
  void TearDown() override {
    SetReplayTimeSource(nullptr);
    ScreenFixture::TearDown();
  }
  // A recorded play of the boss that has cleared its stage.
  CSTGSystem* Play(int32_t recording = 1) {
    // The task manager takes the play over. Once a scene end has removed the task, the returned
    // pointer must not be used, which is why the tests look it up by id afterwards.
    auto* play = new CSTGSystem;
    tasks->AddTask(play, TASK_STG_SYSTEM, 0, 7);
    play->SetMainScriptPath(entry.path);
    play->SetReplayIdentity(entry.path, entry.title);
    PlayerInfoRecord player;
    player.scriptPath = "SORAN";
    player.replayName = "Soran";
    play->SetPlayerInfo(player);
    // With 1 the question offers its two answers; with 0, as after a continue, it has no items and
    // nothing can be saved.
    play->m_recording = recording;
    play->m_score = 4321;
    ReplayStageRecord& r = play->m_stageRecords[0];
    r.present = 1;
    r.keyData.resize(ReplayInputBlockSize(0, 0));
    // An input block with no entries still has a size of its own, so the buffer is sized for (0,
    // 0) before the write, and keyDataSize is then taken from the buffer to keep the two in step.
    WriteReplayInputBlock(r.keyData.data(), {}, {});
    r.keyDataSize = static_cast<int32_t>(r.keyData.size());
    r.rateAtStart = 1.0f;
    r.maxRateAtStart = 10.0f;
    r.frameCount = 60;
    r.fpsSampleCount = 2;
    r.fpsSamples = {60, 0};
    // Printed in the rows with two decimals, as "(60.00fps)".
    r.averageFps = 60.0f;
    return play;
  }
  // A replay of `play` saved in a slot under a name.
  void SaveIn(CSTGSystem* play, int slot, const std::string& name) {
    // ASSERT_TRUE leaves just this helper on failure, so the calling test runs on and its later
    // checks fail too. The path is built from entry, whatever identity the play has at that
    // moment.
    ASSERT_TRUE(play->SaveReplay(ReplaySlotPath(entry.path, slot), name));
  }
  // Pushes decide once the screen's first five frames are past.
  void Decide() {
    // Five idle frames here and two more inside Press put the push in the eighth frame, past the
    // opening five in which a decide is ignored.
    Idle(5);
    Press({kDecide});
  }
  std::vector<std::string> ItemTexts(const CMenuBase& menu) {
    std::vector<std::string> out;
    for (const MenuItem& item : menu.m_items) out.push_back(item.text);
    return out;
  }
  ScriptEntry entry;
};

// The cursor starts on "はい", so the first Decide opens the slot list. The question is kept asleep
// rather than deleted, because a cancel on the slots has to bring it back; choosing a slot removes
// both.
TEST_F(ReplayScreens, QuestionSlotAndNameWriteTheReplayThatTheDetailThenLists) {
  Play();
  ASSERT_EQ(tasks->AddTaskByType(TASK_REPLAY_SAVE, 0), 1);
  auto* question = Task<CBReplaySave>(TASK_REPLAY_SAVE);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(ItemTexts(*question), (std::vector<std::string>{cp932::FromUtf8("はい"),
                                                            cp932::FromUtf8("いいえ")}));
  Decide();
  auto* slots = Task<CReplaySaveSelect>(TASK_REPLAY_SAVE_SELECT);
  ASSERT_NE(slots, nullptr);
  EXPECT_EQ(question->m_workEnable, 0);  // asleep under the slot list
  EXPECT_EQ(question->m_drawEnable, 0);
  EXPECT_EQ(slots->m_rowTexts[0], "00 NODATA");
  Idle(5);
  Press({kDown});  // slot 1
  Decide();
  auto* names = Task<CReplayNameEntry>(TASK_REPLAY_NAME_ENTRY);
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(tasks->GetTask(TASK_REPLAY_SAVE), nullptr);
  EXPECT_EQ(tasks->GetTask(TASK_REPLAY_SAVE_SELECT), nullptr);
  EXPECT_EQ(names->m_path, "replay\\boss_replay01.dat");
  // Empty because no name was used before and slot 1 holds no file to take one from.
  EXPECT_EQ(names->m_name, "");
  Decide();  // "A"
  Press({kRight});
  Press({kDecide});  // "B"
  // Jumps straight to the last cell, "終了", instead of walking there. With a name typed, deciding
  // on it saves and ends the scene.
  names->m_cursorColumn = 15;
  names->m_cursorRow = 5;
  Press({kDecide});
  EXPECT_EQ(system->scene_ends, std::vector<int>{1});
  EXPECT_EQ(system->saved.replayName, "AB");
  EXPECT_EQ(tasks->GetTask(TASK_REPLAY_NAME_ENTRY), nullptr);
  EXPECT_EQ(tasks->GetTask(TASK_STG_SYSTEM), nullptr);

  ReplayHeader header;
  std::string replay_name;
  ASSERT_EQ(ReadReplayForList(app.In("replay\\boss_replay01.dat"), header, replay_name),
            ReplayListRead::kHeader);
  // The identity ends in the script's file name and title, "boss.txt" and "Boss", without its
  // folder.
  EXPECT_EQ(header.identity, "qv_lar010vboss.txtBoss");
  EXPECT_EQ(header.playerName, "AB");
  EXPECT_EQ(header.score, 4321);
  EXPECT_EQ(header.time, kTime);
  EXPECT_EQ(header.stages[0].present, 1);
  EXPECT_EQ(replay_name, "Soran");

  // The detail screen lists it after "通常Play"; a play of it starts from its file.
  auto* detail = new CSelectScriptB(entry, 0);
  tasks->AddTask(detail, TASK_SELECT_SCRIPT_DETAIL, 7, 3);
  detail->LoadReplayList();
  EXPECT_EQ(ItemTexts(*detail),
            (std::vector<std::string>{cp932::FromUtf8("通常Play"),
                                      "No.01 AB       000004321 Soran    (60.00fps) [2026/12/15 19:07]"}));
  // Row 0 is "通常Play", so row 1 is the first replay.
  detail->m_cursorRow = 1;
  detail->StartPlay(1);
  // The fixture's starter records the call and returns false, so no real play begins. The size is
  // asserted before starts[0] is read.
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_TRUE(starts[0].replay);
  EXPECT_EQ(starts[0].replay_path, app.In("replay\\boss_replay01.dat"));
}

TEST_F(ReplayScreens, SlotRowsShowNoDataForOtherScriptsAndNothingWithoutAHeader) {
  CSTGSystem* play = Play();
  SaveIn(play, 0, "ABC");
  // Slot 3 gets a file under this script's slot name but with another script's identity, so the
  // row has to be judged by the header and not by the file name.
  play->SetReplayIdentity("script\\other\\boss.txt", "Other");
  SaveIn(play, 3, "OTHER");
  play->SetReplayIdentity(entry.path, entry.title);
  // This file can be read as records but has no replay header. Its row is left blank, unlike a
  // slot with no file, which says NODATA.
  RecordFile no_header;
  no_header.AddRecordString("ReplayName", "x");
  ASSERT_TRUE(no_header.Save(app.In("replay\\boss_replay05.dat")));
  // The constructor alone fills the rows; no frame is run and the list is never handed to the task
  // manager.
  CReplaySaveSelect slots;
  EXPECT_EQ(slots.m_rowTexts[0], "00 ABC      000004321 Soran    (60.00fps) [2026/12/15 19:07]");
  EXPECT_EQ(slots.m_rowTexts[3], "03 NODATA");
  EXPECT_EQ(slots.m_rowTexts[5], "");
  EXPECT_EQ(slots.m_rowTexts[9], "09 NODATA");
  EXPECT_EQ(slots.m_slotHeaders[0].playerName, "ABC");
  EXPECT_EQ(slots.m_slotHeaders[3].playerName, "");
  ASSERT_EQ(slots.m_items.size(), 10u);
  EXPECT_EQ(slots.m_items[9].y, 64.0f + 20 * 9);
}

TEST_F(ReplayScreens, AChosenSlotOffersItsNameOnlyWhenNoNameWasUsedBefore) {
  SaveIn(Play(), 0, "ABC");
  // With "" the name comes from the chosen slot's header, "ABC"; with "XY" the name used before
  // wins over it.
  for (const char* saved : {"", "XY"}) {
    SCOPED_TRACE(saved);
    system->saved.replayName = saved;
    tasks->AddTask(new CReplaySaveSelect, TASK_REPLAY_SAVE_SELECT, 3, 5);
    Decide();
    auto* names = Task<CReplayNameEntry>(TASK_REPLAY_NAME_ENTRY);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->m_name, *saved == '\0' ? "ABC" : saved);
    // Deciding already removed the slot list; the name entry is removed by hand so that the next
    // pass finds its own and not this one.
    tasks->DeleteTask(TASK_REPLAY_NAME_ENTRY);
  }
}

TEST_F(ReplayScreens, CancelOnTheSlotsWakesTheQuestionAfreshAndNoOrCancelThereEndsThePlay) {
  Play();
  tasks->AddTaskByType(TASK_REPLAY_SAVE, 0);
  Decide();
  ASSERT_NE(Task<CReplaySaveSelect>(TASK_REPLAY_SAVE_SELECT), nullptr);
  Idle(5);
  Press({kCancel});
  EXPECT_EQ(tasks->GetTask(TASK_REPLAY_SAVE_SELECT), nullptr);
  auto* question = Task<CBReplaySave>(TASK_REPLAY_SAVE);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->m_workEnable, 1);
  EXPECT_EQ(question->m_drawEnable, 1);
  // The frame count starts over on waking, so the opening frames in which a decide does nothing
  // apply again.
  EXPECT_LE(question->m_frameCounter, 1);
  Press({kDown});
  Decide();  // "いいえ"
  EXPECT_EQ(system->scene_ends, std::vector<int>{1});
  EXPECT_EQ(tasks->GetTask(TASK_STG_SYSTEM), nullptr);
  // Without a save not even the replay folder is created.
  EXPECT_FALSE(plat::Exists(app.In("replay")));
}

TEST_F(ReplayScreens, AfterAContinueTheQuestionOnlySaysSoAndDecideEndsThePlay) {
  Play(0);
  tasks->AddTaskByType(TASK_REPLAY_SAVE, 0);
  auto* question = Task<CBReplaySave>(TASK_REPLAY_SAVE);
  ASSERT_NE(question, nullptr);
  EXPECT_TRUE(question->m_items.empty());
  // This push falls in the first frame. The idle frames in Decide then release the key, so the
  // later press counts as a new push.
  Frame({kDecide});  // too early
  EXPECT_TRUE(system->scene_ends.empty());
  Decide();
  EXPECT_EQ(system->scene_ends, std::vector<int>{1});
  // The one type asked for is the question the test itself added, so no slot list was opened.
  EXPECT_EQ(tasks->by_type, (std::vector<int32_t>{TASK_REPLAY_SAVE}));
}

TEST_F(ReplayScreens, TypingRulesOfTheNameEntry) {
  Play();
  auto* names = new CReplayNameEntry("replay\\boss_replay00.dat");
  tasks->AddTask(names, TASK_REPLAY_NAME_ENTRY, 3, 3);
  Frame({kDecide});  // within the first five frames: nothing
  Frame();
  EXPECT_EQ(names->m_name, "");
  Press({kCancel});  // on an empty name: nothing
  Idle(3);
  EXPECT_EQ(names->m_name, "");
  // On an empty name "終了" fills in "NONAME" and stays; it takes another push to save, hence no
  // file yet.
  names->m_cursorColumn = 15;
  names->m_cursorRow = 5;
  Press({kDecide});
  EXPECT_EQ(names->m_name, "NONAME");
  EXPECT_FALSE(plat::Exists(app.In("replay\\boss_replay00.dat")));
  names->m_cursorColumn = 14;
  names->m_cursorRow = 4;
  // "NONAME" is six bytes, so the first two pushes reach the limit of eight and the third is
  // dropped. Cancel then takes one byte off the end.
  for (int i = 0; i < 3; ++i) Press({kDecide});  // an eighth byte, then nothing more
  EXPECT_EQ(names->m_name, "NONAME\"\"");
  Press({kCancel});
  EXPECT_EQ(names->m_name, "NONAME\"");
  // The arguments are row, then column. Label and typed byte are separate: the cell at (4, 14)
  // typed a double quote above, while (5, 9) shows the same sign and types a backslash.
  EXPECT_EQ(NameEntryLabel(4, 14), cp932::FromUtf8("￥"));
  EXPECT_EQ(NameEntryLabel(5, 9), cp932::FromUtf8("￥"));
  EXPECT_EQ(NameEntryTyped(5, 9), "\\");
  EXPECT_EQ(NameEntryTyped(4, 10), "0");
  // Six rows of sixteen cells; index 95 is 5 * 16 + 15, the last column of the last row.
  ASSERT_EQ(names->m_items.size(), 96u);
  EXPECT_EQ(names->m_items[95].x, 152.0f + 20 * 15);
  EXPECT_EQ(names->m_items[95].y, 256.0f + 20 * 5);
  EXPECT_EQ(names->m_items[95].text, cp932::FromUtf8("終了"));
}

TEST_F(ReplayScreens, AFailedSaveIsToldAndTheNameEntryStays) {
  Play();
  // A plain file takes the folder's name, so the folder cannot be made and the save has to fail.
  app.Write("replay", "a file where the folder should be");
  // Set before the screen is built so that it opens with a name; with an empty one, "終了" would
  // fill in "NONAME" and not try to save.
  system->saved.replayName = "AB";
  auto* names = new CReplayNameEntry("replay\\boss_replay00.dat");
  tasks->AddTask(names, TASK_REPLAY_NAME_ENTRY, 3, 3);
  names->m_cursorColumn = 15;
  names->m_cursorRow = 5;
  Decide();
  const std::vector<plat::DialogRecord> boxes = plat::RecordedDialogs();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "ReplayError");
  EXPECT_EQ(Task<CReplayNameEntry>(TASK_REPLAY_NAME_ENTRY), names);
  EXPECT_TRUE(system->scene_ends.empty());
  // The play survives the failure, so its recording is still there for another try.
  EXPECT_NE(tasks->GetTask(TASK_STG_SYSTEM), nullptr);
}

TEST_F(ReplayScreens, TheDetailListsNumberedReplaysFirstThenOtherFilesOfTheScript) {
  CSTGSystem* play = Play();
  // Slot 2 is saved before slot 0 to show that the order comes from the slot number and not from
  // the order of saving.
  SaveIn(play, 2, "TWO");
  SaveIn(play, 0, "ZERO");
  ASSERT_TRUE(play->SaveReplay("replay\\copied by hand.dat", "USER"));
  play->SetReplayIdentity("script\\x.txt", "X");
  // Left out for its identity; the unfinished save and the folder named like a replay, both below,
  // are left out as well.
  ASSERT_TRUE(play->SaveReplay("replay\\another.dat", "OTHER"));
  app.Write("replay/.boss_replay03.dat.tmpAAAAAA", "a save in progress");
  ASSERT_TRUE(plat::MakeDirectory(app.In("replay\\folder.dat")));
  const std::vector<ReplayListEntry> found = FindScriptReplays(entry);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].label, "No.00");
  EXPECT_EQ(found[0].header.playerName, "ZERO");
  EXPECT_EQ(found[1].label, "No.02");
  EXPECT_EQ(found[2].label, "User");
  EXPECT_EQ(found[2].path, app.In("replay\\copied by hand.dat"));

  // Nine replays: ten items on a page, and a second page without any. The random pick lists
  // none of them.
  play->SetReplayIdentity(entry.path, entry.title);
  // Slots 3 to 8 add six files to the three found above. The identity has to be set back first, or
  // they would count as replays of the other script.
  for (int i = 3; i < 9; ++i) SaveIn(play, i, "N");
  auto* detail = new CSelectScriptB(entry, 0);
  tasks->AddTask(detail, TASK_SELECT_SCRIPT_DETAIL, 7, 3);
  detail->LoadReplayList();
  EXPECT_EQ(detail->m_items.size(), 10u);
  EXPECT_EQ(detail->m_rowCount, 10);
  EXPECT_EQ(detail->m_pageCount, 2);
  EXPECT_EQ(detail->m_items[9].page, 0);
  EXPECT_EQ(detail->m_items[9].y, 256.0f + 18 * 9);
  EXPECT_EQ(detail->m_replayPaths.size(), 9u);
  CSelectScriptB random(entry, 3);
  random.LoadReplayList();
  EXPECT_EQ(random.m_items.size(), 1u);
}

}  // namespace
