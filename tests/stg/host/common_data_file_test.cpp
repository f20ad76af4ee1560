/*
 * Exercises the common data a stage script keeps: named areas of keys and values that are
 * serialized to bytes, saved to files, copied into replays and read back. Most tests run a short
 * script body against one CSTGSystem, then look at the message boxes it raised, the play's areas
 * and the files in a temporary application folder. Others call the area or the path functions
 * directly, so a fault in the byte layout shows apart from one in the built-ins. State passes from
 * one script run to the next only through the play and the folder, so the order of runs within a
 * test matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/archive_list.h"
#include "base/pack_writer.h"
#include "base/record_file.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/linked_target.h"
#include "platform/temp_folder.h"
#include "stg/host/common_data.h"
#include "stg/support/host_support.h"
#include "stg/play/stg_system.h"

namespace {

using stg_test::Host;
using stg_test::TakeBoxes;
using Kind = STGScriptKind;
using Bytes = std::vector<uint8_t>;

// a = 1.5, b = "xy", byte for byte from the layout.
const Bytes kGolden = {
    'C', 'O', 'M', 'M', 'O', 'N', '_', 'D', 'A', 'T', 'A', 0, 2, 0, 0, 0,
    1, 0, 0, 0, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F,
    1, 0, 0, 0, 'b', 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 'x', 0, 1, 0, 0, 0, 'y', 0,
};

// Gives each test a fresh folder and play. Areas outlive a single script run because they belong
// to the play, which lets one Run create an area and a later Run or a direct call use it.
class CommonDataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetAppDirectory(app.Os());
    // Boxes are recorded so that Run can return them as text; clearing the record next keeps boxes
    // of an earlier test out of this one's results.
    plat::SetDialogsRecorded(true);
    plat::ClearRecordedDialogs();
    play.SetMainScriptPath("script\\test\\main.txt");
    app.Write("script/test/main.txt", "x");
  }
  // The archive list is reached through a global accessor and outlives the fixture. An archive
  // added by one test would otherwise still be searched in the next, after its folder is gone.
  void TearDown() override { GetArchiveList().Clear(); }
  kw::script_type_manager* Types() { return &play.m_scriptTypeManager; }
  // Runs a stage script's body in this play; the boxes it showed.
  std::vector<std::string> Run(const std::string& body) {
    { Host h(Kind::kStage, "script\\test\\main.txt", "script_main {\n" + body + "\n}"); }
    return TakeBoxes();
  }
  Bytes FileBytes(const std::string& rel) {
    std::string s = app.Read(rel);
    return Bytes(s.begin(), s.end());
  }
  CommonDataArea& Default() { return play.m_commonData.GetDefaultArea(); }
  std::string Key(const char* key) {  // a default-area value as its text
    // A missing key gives "(none)", which keeps it apart from a stored value such as the text
    // "NoData". Reals come out with six decimals: 3 reads "3.000000".
    const kw::value* v = Default().FindValue(key);
    return v == nullptr ? "(none)" : cp932::ToUtf8(kw::to_mbcs(v->as_string()));
  }
  // Declared before the play, so it is destroyed after it: the folder still exists while the play
  // shuts down.
  TempFolder app;
  CSTGSystem play;
};

TEST_F(CommonDataFileTest, TheLayoutByteForByte) {
  Default().SetValue("a", kw::value(Types()->get_real_type(), 1.5));
  Default().SetValue("b", kw::value(Types()->get_string_type(), u"xy"));
  EXPECT_EQ(Default().Serialize(), kGolden);
  // A separate area shows that loading rebuilds everything the bytes hold: serializing it again
  // must give the same bytes, not just equal values.
  CommonDataArea back("");
  ASSERT_TRUE(back.LoadFromBytes(kGolden.data(), kGolden.size(), Types(), true));
  EXPECT_EQ(back.Serialize(), kGolden);
  // And through the script: saved beside the script, loaded again identical.
  EXPECT_EQ(Run("SaveCommonData();"), std::vector<std::string>{});
  EXPECT_EQ(FileBytes("script/test/main_save.dat"), kGolden);
  // Without this the comparison below would pass even if LoadCommonData did nothing, since the
  // default area already holds these values.
  Default().Clear();
  EXPECT_EQ(Run("LoadCommonData();"), std::vector<std::string>{});
  EXPECT_EQ(Default().Serialize(), kGolden);
}

TEST_F(CommonDataFileTest, ValuesOfEveryKindComeBack) {
  EXPECT_EQ(Run("SetCommonData(\"r\", -0.25); SetCommonData(\"c\", 'q'); SetCommonData(\"t\", true);"
                "SetCommonData(\"n\", [[1, 2], [3]]); SetCommonData(\"e\", []);"
                "SetCommonData(\"キー\", \"値\");"
                "SaveCommonDataEx(\"\", \"script\\all.dat\");"),
            std::vector<std::string>{});
  CommonDataArea file(""), replay("");
  Bytes bytes = FileBytes("script/all.dat");
  ASSERT_TRUE(file.LoadFromBytes(bytes.data(), bytes.size(), Types(), true));
  // The last argument selects how the same bytes are read: true as a save file, false as a replay.
  // The empty array "e" is where the two readings are seen to differ.
  ASSERT_TRUE(replay.LoadFromBytes(bytes.data(), bytes.size(), Types(), false));
  EXPECT_EQ(file.FindValue("r")->as_real(), -0.25);
  EXPECT_EQ(file.FindValue("c")->as_char(), u'q');
  EXPECT_TRUE(file.FindValue("t")->as_boolean());
  // Nested arrays are compared through their text form, which covers both the numbers and the
  // grouping.
  EXPECT_EQ(kw::to_mbcs(file.FindValue("n")->as_string()),
            kw::to_mbcs(Default().FindValue("n")->as_string()));
  // Keys are looked up as CP932 bytes while string values are wide, so the expected key and value
  // need different conversions.
  EXPECT_EQ(file.FindValue(cp932::FromUtf8("キー"))->as_string(),
            kw::to_wide(cp932::FromUtf8("値")));
  // Kept: an empty array comes back from a file as an empty string, from a replay as void.
  EXPECT_TRUE(file.FindValue("e")->is_array());
  // A string also counts as an array, so is_array alone cannot tell the two apart; the type check
  // does.
  EXPECT_EQ(file.FindValue("e")->get_type(), Types()->get_string_type());
  EXPECT_FALSE(replay.FindValue("e")->has_data());
  // A void value has no tag of the layout: it is written with one every reader takes for void.
  Default().SetValue("v", kw::value());
  Bytes with_void = Default().Serialize();
  CommonDataArea again("");
  ASSERT_TRUE(again.LoadFromBytes(with_void.data(), with_void.size(), Types(), true));
  EXPECT_FALSE(again.FindValue("v")->has_data());
}

TEST_F(CommonDataFileTest, TheBuiltInsOnTheAreas) {
  // Run returns only boxes, so the script stores each result under its own key (x, y, z, w) for
  // the checks below. Deleting a missing key and creating the area "" must both pass without a
  // box.
  EXPECT_EQ(Run("SetCommonData(\"a\", 1); SetCommonData(\"b\", 2); SetCommonData(\"a\", 3);"
                "SetCommonData(\"x\", GetCommonData(\"never\"));"
                "SetCommonData(\"y\", GetCommonDataDefault(\"never\", 5));"
                "DeleteCommonData(\"missing\"); CreateCommonDataArea(\"\");"
                "CreateCommonDataArea(\"area\"); SetCommonDataEx(\"area\", \"k\", \"v\");"
                "SetCommonData(\"z\", IsCommonDataAreaExists(\"area\"));"
                "SetCommonData(\"w\", GetCommonDataDefaultEx(\"area\", \"k\", 0));"),
            std::vector<std::string>{});
  // Six keys: a, b, x, y, z and w. The second write to "a" replaced the value in place, so it is
  // still the first entry and adds none.
  ASSERT_EQ(Default().GetEntries().size(), 6u);
  EXPECT_EQ(Default().GetEntries()[0].key, "a");
  EXPECT_EQ(Key("a"), "3.000000");
  EXPECT_EQ(Key("x"), "NoData");
  EXPECT_EQ(Key("y"), "5.000000");
  EXPECT_EQ(Key("z"), "true");
  EXPECT_EQ(Key("w"), "v");
  // The default area and "area"; creating "" added no third one.
  EXPECT_EQ(play.m_commonData.GetAreas().size(), 2u);
  // An area that does not exist stops the script with its name.
  std::vector<std::string> boxes = Run("let v = GetCommonDataEx(\"nowhere\", \"k\");");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("|[nowhere]は存在しない共通データ領域です(2行目)"), std::string::npos)
      << boxes[0];
}

TEST_F(CommonDataFileTest, SaveFileNames) {
  EXPECT_EQ(CommonDataSaveName("script\\abc\\stage.txt"), "script\\abc\\stage_save.dat");
  // Only a dot in the last path part starts an extension. Cutting at the last dot of the whole
  // path would turn this into "script\a_save.dat".
  EXPECT_EQ(CommonDataSaveName("script\\a.b\\noext"), "script\\a.b\\noext_save.dat");
  EXPECT_EQ(CommonDataSavePath("script\\test\\main.txt"), "script\\test\\main_save.dat");
  // A script read from an archive saves beside the archive.
  app.Write("data/pack.dat", packtest::Build({{"inside.txt", "script_main { }"}}));
  GetArchiveList().Add("data\\pack.dat");
  EXPECT_EQ(CommonDataSavePath("inside.txt"), "data\\pack_save.dat");
}

TEST_F(CommonDataFileTest, ExPathsStayInTheirFolders) {
  std::filesystem::create_directories(app.OsPathOf("script/sub"));
  std::filesystem::create_directories(app.OsPathOf("snapshot"));
  std::filesystem::create_directories(app.OsPathOf("elsewhere"));
  // The path script\out\x.dat begins with an allowed folder but leads through this link to one
  // that is not allowed, so a check of the text alone would accept it.
  std::filesystem::create_symlink(app.OsPathOf("elsewhere"), app.OsPathOf("script/out"));
  struct Case {
    const char* path;
    bool allowed;
  } cases[] = {
      {"script\\x.dat", true},         {"script/sub/x.dat", true},
      {"player\\p.dat", true},         {"script\\..\\snapshot\\x.dat", true},
      {"save\\x.dat", false},          {"Script\\x.dat", false},
      {"..\\x.dat", false},            {"script\\..\\..\\x.dat", false},
      {"script/../../x.dat", false},   {"x.dat", false},
      {"script\\", false},             {"c:\\script\\x.dat", false},
      {"\\script\\x.dat", false},      {"script\\out\\x.dat", false},
  };
  // Paths are judged by where they end up: script\..\snapshot\x.dat lands in snapshot and passes,
  // script\..\..\x.dat climbs out and fails. The folder name is case-sensitive, both separators
  // count, and a path without a file name is refused.
  for (const Case& c : cases) EXPECT_EQ(IsAllowedCommonDataPath(c.path), c.allowed) << c.path;
  EXPECT_EQ(Run("CreateCommonDataArea(\"s\"); SaveCommonDataEx(\"s\", \"save\\x.dat\");").size(), 1u);
  // The area "s" is still there from the run above, although that script was stopped at its save.
  std::vector<std::string> boxes = Run("SaveCommonDataEx(\"s\", \"save\\x.dat\");");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("|[save\\x.dat]へは保存できません"), std::string::npos) << boxes[0];
  boxes = Run("LoadCommonDataEx(\"s\", \"../x.dat\");");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("|[../x.dat]へからは読み込めません"), std::string::npos) << boxes[0];
  EXPECT_EQ(Run("SaveCommonDataEx(\"s\", \"script\\sub\\ok.dat\");"), std::vector<std::string>{});
  EXPECT_TRUE(std::filesystem::exists(app.OsPathOf("script/sub/ok.dat")));
  // A missing file stops the script and leaves the area empty; an unknown area is no error.
  play.m_commonData.FindArea("s")->SetValue("k", kw::value(Types()->get_real_type(), 1.0));
  boxes = Run("LoadCommonDataEx(\"s\", \"script\\none.dat\");");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("|[script\\none.dat]の読み込み失敗"), std::string::npos) << boxes[0];
  // The "k" set just before is gone: a failed load does not keep the old contents.
  EXPECT_TRUE(play.m_commonData.FindArea("s")->GetEntries().empty());
  // The same missing file raises a box for a known area, so here the unknown area must end the
  // call before the file matters.
  EXPECT_EQ(Run("LoadCommonDataEx(\"nothing\", \"script\\none.dat\");"), std::vector<std::string>{});
}

// The saves go through the platform's one writer: a save file that is a link to a file of mode
// 600 gets the new data in that file, its mode kept; a link that leads a script's chosen path out
// of its folder is refused, even one naming no file yet (the writer creates what it names).
TEST_F(CommonDataFileTest, SavesWriteThroughALinkThatStaysInsideAndRefuseOneThatLeadsOut) {
  struct Case {
    const char* what;
    const char* body;
    const char* link;  // the save file, below the application folder
  } cases[] = {
      {"SaveCommonData", "SetCommonData(\"a\", 1); SaveCommonData();", "script/test/main_save.dat"},
      {"SaveCommonDataEx", "CreateCommonDataArea(\"s\"); SetCommonDataEx(\"s\", \"k\", 2);"
       "SaveCommonDataEx(\"s\", \"script\\linked.dat\");", "script/linked.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkedTarget target(app.OsPathOf(c.link), app.OsPathOf("script/kept/real.dat"));
    EXPECT_EQ(Run(c.body), std::vector<std::string>{});
    // Eleven characters are the header's text without its closing zero byte.
    EXPECT_EQ(target.Content().compare(0, 11, "COMMON_DATA"), 0);
    target.ExpectWrittenThrough();
    // Removes the link itself, not the file it points to.
    std::filesystem::remove(app.OsPathOf(c.link));
  }
  TempFolder outside;
  outside.Write("victim.dat", "not to be written");
  std::filesystem::create_symlink(outside.OsPathOf("victim.dat"), app.OsPathOf("script/out.dat"));
  // A symlink may name a file that does not exist. Such a path looks unused to a plain existence
  // test, yet writing to it would create new.dat outside the application folder.
  std::filesystem::create_symlink(outside.OsPathOf("new.dat"), app.OsPathOf("script/dangling.dat"));
  EXPECT_FALSE(IsAllowedCommonDataPath("script\\out.dat"));
  EXPECT_FALSE(IsAllowedCommonDataPath("script\\dangling.dat"));
  for (const char* file : {"script\\out.dat", "script\\dangling.dat"}) {
    const std::string save = "SaveCommonDataEx(\"s\", \"" + std::string(file) + "\");";
    std::vector<std::string> boxes = Run("CreateCommonDataArea(\"s\"); " + save);
    ASSERT_EQ(boxes.size(), 1u) << file;
    EXPECT_NE(boxes[0].find("へは保存できません"), std::string::npos) << boxes[0];
  }
  EXPECT_EQ(outside.Read("victim.dat"), "not to be written");
  EXPECT_FALSE(std::filesystem::exists(outside.OsPathOf("new.dat")));
}

// Damaged or hostile bytes are refused whole: false, the area empty, no crash.
TEST_F(CommonDataFileTest, DamagedAndHostileBytes) {
  // Takes the bytes by value, so kGolden stays intact, and overwrites in place without changing
  // the length. The offset plus the new bytes must fit inside the array.
  auto with = [](Bytes b, size_t at, std::initializer_list<uint8_t> bytes) {
    size_t i = at;
    for (uint8_t x : bytes) b[i++] = x;
    return b;
  };
  // Keeps the header and the count, 16 bytes, then sets the count to a single entry.
  Bytes deep(kGolden.begin(), kGolden.begin() + 16);
  deep[12] = 1;
  // The int{} around 'k' gives all the list's elements one type; a mix of int and char would not
  // compile in this loop.
  for (uint8_t x : {1, 0, 0, 0, int{'k'}}) deep.push_back(static_cast<uint8_t>(x));
  // Each round opens an array holding one element, the next array: 100000 levels in 800000 bytes.
  // Every count is small and plausible, so only a limit on depth can refuse it before a recursive
  // reader exhausts the stack.
  for (int i = 0; i < 100000; ++i) {
    for (uint8_t x : {3, 0, 0, 0, 1, 0, 0, 0}) deep.push_back(x);
  }
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"short header", Bytes(kGolden.begin(), kGolden.begin() + 11)},
      {"other header", with(kGolden, 0, {'c'})},
      {"no count", Bytes(kGolden.begin(), kGolden.begin() + 14)},
      {"negative count", with(kGolden, 12, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"huge count", with(kGolden, 12, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"huge key length", with(kGolden, 16, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"negative key length", with(kGolden, 16, {0xFE, 0xFF, 0xFF, 0xFF})},
      {"huge element count", with(kGolden, 42, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"cut payload", Bytes(kGolden.begin(), kGolden.end() - 1)},
      {"deep nesting", deep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommonDataArea area("");
    // An old entry makes the emptiness check below meaningful. In the "cut payload" case entry "a"
    // is complete and only the last byte of "b" is missing, yet "a" must not remain either.
    area.SetValue("old", kw::value(Types()->get_real_type(), 1.0));
    EXPECT_FALSE(area.LoadFromBytes(c.bytes.data(), c.bytes.size(), Types(), true));
    EXPECT_TRUE(area.GetEntries().empty());
  }
  // Through the file: refused with the script's message, and the file stays as it was.
  app.Write("script/bad.dat", std::string(reinterpret_cast<const char*>(deep.data()), deep.size()));
  std::vector<std::string> boxes = Run("CreateCommonDataArea(\"b\"); LoadCommonDataEx(\"b\", \"script\\bad.dat\");");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("の読み込み失敗"), std::string::npos);
  EXPECT_EQ(FileBytes("script/bad.dat"), deep);
}

TEST_F(CommonDataFileTest, AReplayNeverChangesTheSaveFiles) {
  play.m_replaying = 1;
  // Other changes to common data still work during a replay, which is how the script can store the
  // two results. The path script\x.dat is an allowed one, so its refusal comes from the replay and
  // not from the path check.
  EXPECT_EQ(Run("SetCommonData(\"a\", 1); CreateCommonDataArea(\"s\");"
                "SetCommonData(\"p\", SaveCommonData()); SetCommonData(\"q\", SaveCommonDataEx(\"s\", \"script\\x.dat\"));"),
            std::vector<std::string>{});
  EXPECT_EQ(Key("p"), "false");
  EXPECT_EQ(Key("q"), "false");
  EXPECT_FALSE(std::filesystem::exists(app.OsPathOf("script/test/main_save.dat")));
  EXPECT_FALSE(std::filesystem::exists(app.OsPathOf("script/x.dat")));
}

// The replay copy: kept in a recorded play, written into the replay's record file, read back
// while that replay plays.
TEST_F(CommonDataFileTest, TheReplayCopyThroughARecordFile) {
  EXPECT_EQ(Run("SetCommonData(\"a\", 1.5); SetCommonData(\"b\", \"xy\"); SaveCommonDataInReplayFile();"
                "SetCommonData(\"late\", 9);"),
            std::vector<std::string>{});
  RecordFile replay;
  play.m_commonData.WriteToReplay(replay);
  // "late" was set after SaveCommonDataInReplayFile and is absent here: the copy holds the area as
  // it was at that call, not as it is when the record is written.
  EXPECT_EQ(replay.GetRecord("CommonData"), kGolden);
  ASSERT_TRUE(replay.Save(plat::AppDirectory() + "replay.dat"));

  Default().Clear();
  EXPECT_EQ(Run("SetCommonData(\"r\", LoadCommonDataFromReplayFile());"), std::vector<std::string>{});
  EXPECT_EQ(Key("r"), "false");  // no replay plays back: nothing changes but the result
  play.m_replaying = 1;
  play.m_replayFilePath = plat::AppDirectory() + "replay.dat";
  Default().Clear();
  EXPECT_EQ(Run("let r = LoadCommonDataFromReplayFile(); SetCommonData(\"r\", r);"),
            std::vector<std::string>{});
  EXPECT_EQ(Key("a"), "1.500000");
  EXPECT_EQ(Key("b"), "xy");
  EXPECT_EQ(Key("late"), "(none)");
  EXPECT_EQ(Key("r"), "true");
  // A damaged record is a failure, and leaves the area empty.
  RecordFile damaged;
  // Twelve bytes take in the literal's closing zero, so the header has its full length and differs
  // only in its last letter.
  damaged.AddRecordData("CommonData", "COMMON_DATX", 12);
  ASSERT_TRUE(damaged.Save(plat::AppDirectory() + "replay.dat"));
  // The play still names replay.dat, which now holds the damaged record. The empty name stands for
  // the default area, whose entries from the successful load must be gone afterwards.
  EXPECT_FALSE(play.LoadCommonDataFromReplay(""));
  EXPECT_TRUE(Default().GetEntries().empty());
}

}  // namespace
