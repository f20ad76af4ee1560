/*
 * Drives FileLoader and the shared archive list against real files in a temporary folder. A test
 * writes loose files and archives, registers the archives by name relative to that folder, then
 * loads by full path and checks both the bytes and where they came from. The application folder,
 * the archive list and the dialog recorder live outside the fixture, so they are reset before a
 * test registers anything. Registration order matters, since it decides which of two matching
 * entries is found.
 */
#include "base/file_loader.h"

#include <gtest/gtest.h>

#include "base/archive_list.h"
#include "base/error_log.h"
#include "pack_writer.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "platform/temp_folder.h"

namespace {

using packtest::Build;
using packtest::Compressed;

// The length comes from the two pointers, not from a terminator, so zero bytes inside the content
// survive and a misplaced end pointer shows up as a wrong string.
std::string Loaded(const FileLoader& f) {
  return std::string(reinterpret_cast<const char*>(f.GetReadPointer()),
                     reinterpret_cast<const char*>(f.GetEndPointer()));
}

// A game folder as the application folder, with an empty archive list.
class GameFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetAppDirectory(dir_.Os());
    GetArchiveList().Clear();
    // Recording lets a test read the text of a refusal box, and the clear makes its count start
    // from zero.
    plat::SetDialogsRecorded(true);
    plat::ClearRecordedDialogs();
  }
  // Runs before dir_ is destroyed, so the list is emptied while the archives' folder still exists.
  void TearDown() override { GetArchiveList().Clear(); }
  std::string App(const std::string& utf8_relative) { return plat::AppDirectory() + cp932::FromUtf8(utf8_relative); }

  TempFolder dir_;
};

TEST_F(GameFolder, LooseFilesComeFirstThenArchivesInOrder) {
  dir_.Write("img/Font.png", "loose");
  dir_.Write("qv_lar.dat", Build({{"Font.png", "packed"}, {"shot.png", Compressed(std::string(300, 's'))}}));
  dir_.Write("b.dat", Build({{"Shot.PNG", "second archive"}, {"only.txt", "from b"}}));
  GetArchiveList().Add("qv_lar.dat");
  GetArchiveList().Add("b.dat");
  ASSERT_EQ(GetArchiveList().Names().size(), 2u);

  FileLoader f;
  ASSERT_EQ(f.Load(App("IMG\\font.PNG")), 1);  // the loose file, whatever the case
  EXPECT_EQ(Loaded(f), "loose");
  EXPECT_EQ(f.IsFromArchive(), 0);
  EXPECT_EQ(f.GetArchivePath(), "");
  // The buffer holds a zero byte just past the end, which GetSize does not count.
  EXPECT_EQ(f.GetReadPointer()[f.GetSize()], 0);

  ASSERT_EQ(f.Load(App("img\\shot.png")), 1);
  EXPECT_EQ(Loaded(f), std::string(300, 's'));
  EXPECT_EQ(f.IsFromArchive(), 1);
  EXPECT_EQ(f.GetArchivePath(), plat::AppDirectory() + "qv_lar.dat");

  // Archive entries match on the last path part alone: no any\folder exists, yet only.txt is
  // found.
  ASSERT_EQ(f.Load(App("any\\folder\\only.txt")), 1);
  EXPECT_EQ(Loaded(f), "from b");
  EXPECT_EQ(f.GetArchivePath(), plat::AppDirectory() + "b.dat");

  EXPECT_EQ(f.Load(App("img\\none.png")), 0);
  // The previous load left six bytes from b.dat, so this shows that a failed load clears the old
  // result.
  EXPECT_EQ(f.GetSize(), 0u);
  EXPECT_EQ(f.IsFromArchive(), 0);
  EXPECT_EQ(f.Load(App("img")), 0);  // a folder is no file
}

// In CP932 ソ is 83 5C and 表 is 95 5C, and 5C alone is a backslash. Splitting ソ.TXT byte by byte
// would leave .TXT as the last part and miss the entry. Letter case has the same trap: フ is 83 74,
// whose second byte alone is a lowercase t.
TEST_F(GameFolder, JapaneseNamesWithBackslashTrailBytesLoadFromDiskAndArchive) {
  dir_.Write("script/表/ソフト.TXT", "loose text");
  dir_.Write("pack.dat", Build({{cp932::FromUtf8("ソ.txt"), Compressed(std::string(100, 'j'))}}));
  GetArchiveList().Add("pack.dat");
  FileLoader f;
  ASSERT_EQ(f.Load(App("Script\\表\\ソフト.txt")), 1);
  EXPECT_EQ(Loaded(f), "loose text");
  ASSERT_EQ(f.Load(App("script\\表\\ソ.TXT")), 1);
  EXPECT_EQ(Loaded(f), std::string(100, 'j'));
  EXPECT_EQ(f.IsFromArchive(), 1);
}

TEST_F(GameFolder, ADamagedEntryFailsWithALogLineAndLaterArchivesAreNotTried) {
  // A CError makes itself the global log when built, so it has to exist before the load for the
  // line to be caught.
  CError log;
  std::string broken = Compressed(std::string(1000, 'q'));
  broken.resize(broken.size() - 4);
  dir_.Write("first.dat", Build({{"bad.png", broken}}));
  dir_.Write("second.dat", Build({{"bad.png", "good copy"}}));
  GetArchiveList().Add("first.dat");
  GetArchiveList().Add("second.dat");
  FileLoader f;
  EXPECT_EQ(f.Load(App("img\\bad.png")), 0);
  EXPECT_EQ(f.GetSize(), 0u);
  ASSERT_FALSE(log.GetLines().empty());
  // The line gives the archive's full path and the path that was asked for, not the bare entry
  // name.
  EXPECT_EQ(log.GetLines().back(), cp932::FromUtf8("アーカイブ[") + plat::AppDirectory() +
                                       cp932::FromUtf8("first.dat]の") + App("img\\bad.png") +
                                       cp932::FromUtf8("は壊れているため読み込めません。"));
}

TEST_F(GameFolder, RegistrationRefusesClashingEntryNamesWithTheMessage) {
  dir_.Write("qv_lar.dat", Build({{"Font.png", "1"}, {"Shot.png", "2"}}));
  dir_.Write("user.dat", Build({{"stage.txt", "3"}, {"Shot.png", "4"}}));
  dir_.Write("case.dat", Build({{"font.png", "5"}}));
  dir_.Write("plain.txt", "no archive at all");
  std::filesystem::create_directory(dir_.OsPathOf("folder.dat"));

  CArchiveList& list = GetArchiveList();
  EXPECT_TRUE(list.Add("qv_lar.dat"));
  EXPECT_TRUE(list.Add("qv_lar.dat"));  // already there: one more hold, listed once
  // stage.txt is unique, but the one shared name, Shot.png, refuses the whole archive.
  EXPECT_FALSE(list.Add("user.dat"));
  ASSERT_EQ(plat::RecordedDialogs().size(), 1u);
  const plat::DialogRecord box = plat::RecordedDialogs()[0];
  EXPECT_EQ(box.caption, "error");
  EXPECT_EQ(box.text, cp932::FromUtf8("アーカイブファイル[user.dat]は走査対象に追加できません。\n"
                                      "アーカイブ[user.dat]のShot.pngは\n"
                                      "アーカイブ[qv_lar.dat]のShot.pngと同名です。"));
  // Differing only in letter case is no clash; lookups find the archive registered first.
  list.Add("case.dat");
  list.Add("missing.dat");  // cannot be opened: nothing, no message
  list.Add("");             // the folder itself is no file
  list.Add("folder.dat");
  list.Add("plain.txt");    // opens but holds no entries: registered, finds nothing
  EXPECT_EQ(plat::RecordedDialogs().size(), 1u);
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"qv_lar.dat", "case.dat", "plain.txt"}));

  FileLoader f;
  ASSERT_EQ(f.Load(App("img\\FONT.png")), 1);
  EXPECT_EQ(Loaded(f), "1");

  // Holds are counted: a name leaves with its last hold, so one owner's remove never takes
  // another owner's archive away.
  EXPECT_TRUE(list.Add("plain.txt"));
  list.Remove("plain.txt");
  EXPECT_EQ(list.Holds("plain.txt"), 1);
  list.Remove("plain.txt");
  list.Remove("plain.txt");  // no longer registered: nothing
  list.Remove("Case.dat");   // exact names only
  list.Remove("qv_lar.dat");
  // qv_lar.dat was added twice above, so one remove leaves it listed and the next takes it out.
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"qv_lar.dat", "case.dat"}));
  list.Remove("qv_lar.dat");
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"case.dat"}));
}

}  // namespace
