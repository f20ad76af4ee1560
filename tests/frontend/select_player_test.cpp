// The player select: the records a "#Player" text gives (built-in players, "FREE", files,
// archives, missing scripts), pages and the remembered cursor, the choice and its archive.
#include "frontend/select_player.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/pack_writer.h"
#include "frontend/select_script_detail.h"
#include "platform/cp932.h"
#include "screen_fixture.h"

namespace {

// Builds the player select over scripts written to the test's own folder and checks the records it
// makes from a player text, the cursor it opens on and what decide and cancel leave behind. Tests
// of the records and cursor construct CSelectPlayer directly and read its members. Tests of the
// keys add it as a task beside a detail screen. The constructor does the listing and reads the
// saved cursor, so options, saved values and files must be set before it runs.
class PlayerSelectTest : public ScreenFixture {
 protected:
  ScriptEntry Entry(const std::string& player, int32_t type = ScriptEntry::kSingle) {
    ScriptEntry e;
    // The folder of this path matters: a token such as ".\\p.txt" is looked up beside the script,
    // here as script/a/p.txt.
    e.path = "script\\a\\s.txt";
    e.type = type;
    e.player = player;
    return e;
  }
  // script path, archive and kind of each record.
  static std::vector<std::string> Records(const CSelectPlayer& s) {
    std::vector<std::string> out;
    for (const PlayerInfoRecord& r : s.m_records) {
      // The archive part is dropped for loose and built-in players, so the forms are "SORAN 0" and
      // "x.txt in player\\pk.dat -1".
      out.push_back(r.scriptPath + (r.archivePath.empty() ? "" : " in " + r.archivePath) + " " +
                    std::to_string(r.playerKind));
    }
    return out;
  }
  static bool Registered(const std::string& name) {
    const auto& names = GetArchiveList().Names();
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  void WritePlayers() {
    Script("player/p1.txt", "#Quillvane[Player] #Menu[P one] #ReplayName[PlayerOne!]");
    Script("player/pk.dat", packtest::Build({{"x.txt", "#Quillvane[Player] #Menu[X]"},
                                             {"y.txt", "#Quillvane[Player] #Menu[Y]"}}));
    Script("script/a/p.txt", "#Quillvane[Player] #Menu[local] #Image[.\\face.png]");
    Script("script/a/notplayer.txt", "#Quillvane #Title[boss]");
  }
};

TEST_F(PlayerSelectTest, ThePlayerListGivesItsRecordsInOrder) {
  WritePlayers();
  // Names inside an archive follow "-" and each ends with ";". The comma at the end adds no
  // record: the full list is four built-in records, one file and two archive entries, seven in
  // all.
  system->player_list = "SORAN,TELVIA,player\\p1.txt,player\\pk.dat-x.txt;y.txt;,";
  struct Case {
    std::string player;
    // For an empty player text, mode and type decide together. Mode 1 gives type 0 the full list
    // but type 1 only the built-in players; mode 2 gives type 1 the full list and type 2 the
    // built-in ones. Mode 7 gives no record.
    int32_t mode, type;
    std::vector<std::string> records;
  } cases[] = {
      {"", 0, 0, {"SORAN 0", "SORAN 1", "TELVIA 10", "TELVIA 11"}},
      {"TELVIA SORAN", 0, 0, {"TELVIA 10", "TELVIA 11", "SORAN 0", "SORAN 1"}},
      {"FREE", 0, 0,
       {"SORAN 0", "SORAN 1", "TELVIA 10", "TELVIA 11", "player\\p1.txt -1",
        "x.txt in player\\pk.dat -1", "y.txt in player\\pk.dat -1"}},
      {"", 1, 0,
       {"SORAN 0", "SORAN 1", "TELVIA 10", "TELVIA 11", "player\\p1.txt -1",
        "x.txt in player\\pk.dat -1", "y.txt in player\\pk.dat -1"}},
      {"", 1, 1, {"SORAN 0", "SORAN 1", "TELVIA 10", "TELVIA 11"}},
      {"", 2, 2, {"SORAN 0", "SORAN 1", "TELVIA 10", "TELVIA 11"}},
      {"", 2, 1,
       {"SORAN 0", "SORAN 1", "TELVIA 10", "TELVIA 11", "player\\p1.txt -1",
        "x.txt in player\\pk.dat -1", "y.txt in player\\pk.dat -1"}},
      {"", 7, 0, {}},
      // A local script keeps its token as its path; a text without the player marker adds
      // nothing; an archive's last name without ";" is left out.
      {".\\p.txt,.\\notplayer.txt", 0, 0, {".\\p.txt -1"}},
      {"player\\pk.dat-y.txt;x.txt", 0, 0, {"y.txt in player\\pk.dat -1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.player + " mode " + std::to_string(c.mode) + " type " + std::to_string(c.type));
    system->option.defaultPlayerListMode = c.mode;
    CSelectPlayer select(3, Entry(c.player, c.type));
    EXPECT_EQ(Records(select), c.records);
    EXPECT_EQ(select.m_items.size(), c.records.size());
  }
  // Checked after all cases: a text without the player marker or a name without its ";" is passed
  // over without a dialog.
  EXPECT_TRUE(plat::RecordedDialogs().empty());

  CSelectPlayer local(3, Entry(".\\p.txt"));
  ASSERT_EQ(local.m_records.size(), 1u);
  EXPECT_EQ(local.m_records[0].menuText, "local");
  EXPECT_EQ(local.m_records[0].imagePath, "script\\a\\face.png");
  CSelectPlayer built_in(3, Entry("SORAN"));
  EXPECT_EQ(built_in.m_records[1].replayName, "SoranB");
  EXPECT_EQ(built_in.m_records[1].imagePath, "img\\Select_Player01.png");
  CSelectPlayer file(3, Entry("player\\p1.txt"));
  // A replay name is cut to eight characters: "PlayerOne!" has ten and loses its last two.
  EXPECT_EQ(file.m_records[0].replayName, "PlayerOn");
}

TEST_F(PlayerSelectTest, AMissingPlayerScriptIsReportedAndTheListGoesOn) {
  WritePlayers();
  // Three ways to be missing, one dialog each: a loose file, a name that an existing archive
  // lacks, and an archive that does not exist. SORAN stands between them to show that reading
  // continues.
  CSelectPlayer select(3, Entry("player\\gone.txt,SORAN,player\\pk.dat-z.txt;,nopack.dat-a.txt;"));
  EXPECT_EQ(Records(select), (std::vector<std::string>{"SORAN 0", "SORAN 1"}));
  const auto boxes = plat::RecordedDialogs();
  ASSERT_EQ(boxes.size(), 3u);
  for (const auto& box : boxes) EXPECT_EQ(box.caption, cp932::FromUtf8("自機スクリプトエラー"));
  EXPECT_EQ(boxes[0].text, app.In("player\\gone.txt") + cp932::FromUtf8("\nが見つかりません"));
}

TEST_F(PlayerSelectTest, SevenRecordsMakeTwoPagesAndTheCursorReopensClamped) {
  WritePlayers();
  system->player_list = "SORAN,TELVIA,player\\p1.txt,player\\pk.dat-x.txt;y.txt;,";
  // Row 5 of page 3. Seven records at six to a page leave one on the last page, so the page is
  // clamped to 1 and then the row to 0, which is the seventh record, y.txt.
  system->saved.player = {5, 3};
  CSelectPlayer select(3, Entry("FREE"));
  EXPECT_EQ(select.m_pageCount, 2);
  EXPECT_EQ(select.m_page, 1);
  EXPECT_EQ(select.m_rowCount, 1);
  EXPECT_EQ(select.m_cursorRow, 0);
  EXPECT_EQ(select.CursorRecord()->scriptPath, "y.txt");

  // Row 3 is past the two SORAN records, so the cursor stands on the last one, row 1.
  system->saved.player = {3, 0};
  CSelectPlayer short_list(3, Entry("SORAN"));
  EXPECT_EQ(short_list.m_pageCount, 1);
  EXPECT_EQ(short_list.m_cursorRow, 1);
}

TEST_F(PlayerSelectTest, DecideStoresTheChoiceAndHoldsItsArchiveUntilTheNextSelect) {
  WritePlayers();
  // Another owner's registration of the same archive survives every select.
  GetArchiveList().Add("player\\pk.dat");
  ScriptEntry entry = Entry("player\\pk.dat-x.txt;,SORAN");
  auto* detail = new CSelectScriptB(entry, 0);
  tasks->AddTask(detail, TASK_SELECT_SCRIPT_DETAIL, 7, 3);
  // The detail is stopped and hidden by hand, the state it is in while a player select is open
  // over it.
  tasks->SetWorkEnable(TASK_SELECT_SCRIPT_DETAIL, 0);
  tasks->SetDrawEnable(TASK_SELECT_SCRIPT_DETAIL, 0);
  tasks->AddTask(new CSelectPlayer(0, entry), TASK_SELECT_PLAYER, 3, 3);
  Idle(5);
  Press({kDecide});
  Idle(3);
  ASSERT_EQ(Task<CSelectPlayer>(TASK_SELECT_PLAYER), nullptr);
  EXPECT_EQ(system->saved.chosenPlayer.scriptPath, "x.txt");
  EXPECT_EQ(system->saved.chosenPlayer.archivePath, "player\\pk.dat");
  // The whole player text is kept, not just the chosen entry, because the detail compares it with
  // its own script's text before it offers the last choice again.
  EXPECT_EQ(system->saved.chosenPlayerList, "player\\pk.dat-x.txt;,SORAN");
  EXPECT_EQ(detail->m_startFlag, 0);  // its Work ran: the start was tried (and refused here)
  EXPECT_EQ(starts.size(), 1u);
  EXPECT_TRUE(Registered("player\\pk.dat"));
  {
    // Another select gives back the hold that the choice took. The name stays listed only through
    // the Add above, so registrations have to be counted, not just noted.
    CSelectPlayer next(0, entry);
  }
  EXPECT_TRUE(Registered("player\\pk.dat"));
  // One Remove is enough here, which shows that the selects left no hold of their own behind.
  GetArchiveList().Remove("player\\pk.dat");
  EXPECT_FALSE(Registered("player\\pk.dat"));

  // Without another owner the choice's hold is the only one, given back by the next select.
  tasks->AddTask(new CSelectPlayer(0, entry), TASK_SELECT_PLAYER, 3, 3);
  Idle(5);
  Press({kDecide});
  Idle(3);
  EXPECT_TRUE(Registered("player\\pk.dat"));
  {
    CSelectPlayer next(0, entry);
  }
  EXPECT_FALSE(Registered("player\\pk.dat"));
}

TEST_F(PlayerSelectTest, CancelGivesTheKeysBackToTheDetail) {
  auto* detail = new CSelectScriptB(Entry("SORAN"), 0);
  tasks->AddTask(detail, TASK_SELECT_SCRIPT_DETAIL, 7, 3);
  tasks->SetWorkEnable(TASK_SELECT_SCRIPT_DETAIL, 0);
  tasks->SetDrawEnable(TASK_SELECT_SCRIPT_DETAIL, 0);
  tasks->AddTask(new CSelectPlayer(0, Entry("SORAN")), TASK_SELECT_PLAYER, 3, 3);
  Tap({kCancel});  // frame 3: too early
  ASSERT_NE(Task<CSelectPlayer>(TASK_SELECT_PLAYER), nullptr);
  // Escape cancels as well, and by now the opening frames that ignore keys are over.
  Tap({kEscape});
  EXPECT_EQ(Task<CSelectPlayer>(TASK_SELECT_PLAYER), nullptr);
  // Both counters were set to 0 above, so 1 means that the select raised each of them once on its
  // way out.
  EXPECT_EQ(detail->m_workEnable, 1);
  EXPECT_EQ(detail->m_drawEnable, 1);
  EXPECT_TRUE(starts.empty());
}

}  // namespace
