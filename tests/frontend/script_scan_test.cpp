// The script folder scans over a fixture tree: loose scripts, an archive, sub-folders, media,
// player scripts, odd names, a link loop and a FIFO; the index cache reused by a second scan.
#include "frontend/script_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/pack_writer.h"
#include "fake_services.h"
#include "platform/cp932.h"
#include "platform/temp_folder.h"

namespace {

// Scans a real folder tree built for each test and compares the entries found, as sorted text
// lines, with the expected list. The tree scan goes down through sub-folders and works with the
// system's script index, while the folder view lists a single level and leaves the index alone. A
// scan log shows which files were opened, which is how reuse of the index is proved. Names and
// titles are held in CP932 and turned to UTF-8 for comparison. The tree needs symbolic links and
// FIFOs, so it relies on a POSIX file system.
std::string J(const char* utf8) { return cp932::FromUtf8(utf8); }

// One line per entry: type, path, archive entry, title.
std::vector<std::string> Lines(const std::vector<ScriptEntry>& entries) {
  std::vector<std::string> out;
  for (const ScriptEntry& e : entries) {
    out.push_back(std::to_string(e.type) + " " + cp932::ToUtf8(e.path) +
                  (e.inArchive ? " / " + e.entryName : "") + " : " + cp932::ToUtf8(e.title));
  }
  // Folders are read in no fixed order, so the lines are sorted. The type digit leads, which
  // groups entries by type, and upper-case names sort before lower-case ones.
  std::sort(out.begin(), out.end());
  return out;
}

class ScriptScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetAppDirectory(app.Os());
    app.Write("script/a.txt", "#Quillvane[Single]\n#Title[A]\n");
    app.Write("script/B.txt", "#Quillvane[Plural]\n#Title[B]\n");
    app.Write("script/sub/c.txt", "#Quillvane[Stage]\n#Title[C]\n");
    app.Write("script/sub/deep/d.txt", "#Quillvane #Title[D] #ScriptVersion[2]");
    // The tree scan skips the img and Se folders, so these two scripts must not appear in its
    // list.
    app.Write("script/img/hidden.txt", "#Quillvane #Title[Hidden]");
    app.Write("script/Se/hidden.txt", "#Quillvane #Title[Hidden too]");
    // The extension test is case-sensitive: ".png" is passed over despite its valid header, while
    // ".PNG" is read and listed.
    app.Write("script/pic.png", "#Quillvane #Title[a picture]");
    app.Write("script/pic.PNG", "#Quillvane #Title[upper-case extension]");
    app.Write("script/player.txt", "#Quillvane[Player] #Menu[P]");
    app.Write("script/nohdr.txt", "just some text, no header here");
    app.Write("script/ソ.txt", J("#クイルベイン #Title[ソ]"));
    // Here the backslash is part of the file name, not a separator. Internal paths use it as their
    // separator, so such a name could not be told from a file in a sub-folder and is passed over.
    app.Write("script/odd\\name.txt", "#Quillvane #Title[odd]");
    // Two of the six entries are listed: e1.txt, and e3.txt, which has to be unpacked first. The
    // others fall out for their extension, their lack of a header, or a name that a path cannot
    // carry.
    app.Write("script/pack.dat",
              packtest::Build({{"e1.txt", "#Quillvane[Stage] #Title[E1]"},
                               {"x.png", "#Quillvane #Title[png entry]"},
                               {"e2.txt", "no header"},
                               {"e3.txt", packtest::Compressed("#Quillvane #Title[E3]")},
                               {"..", "#Quillvane #Title[dots]"},
                               {"a\\b.txt", "#Quillvane #Title[slash]"}}));
    // The link points back at its own parent, so a scan that followed it would go round without
    // end.
    std::filesystem::create_directory_symlink(app.OsPathOf("script"), app.OsPathOf("script/loop"));
    // A link to a file is listed as an entry of its own, with the title of its target.
    std::filesystem::create_symlink(app.OsPathOf("script/a.txt"), app.OsPathOf("script/link.txt"));
    // Opening a FIFO for reading blocks until a writer comes, so a scan that tried to read this
    // one would hang.
    ASSERT_EQ(mkfifo(app.OsPathOf("script/fifo.txt").c_str(), 0600), 0);
  }
  void TearDown() override { plat::SetAppDirectory(""); }

  // The internal form with backslashes, ending in the separator, so that a sub-folder can be
  // appended directly.
  std::string Script() const { return app.Internal() + "script\\"; }

  TempFolder app;
};

TEST_F(ScriptScanTest, TheTreeScanListsTheScriptsOfFilesAndArchivesAndPassesOverTheRest) {
  FakeSystem system;
  std::vector<ScriptEntry> entries;
  // The first argument is the part cut from the front of the paths, which is why the entries start
  // at "script\".
  ScanScriptTree(app.Internal(), Script(), &system, entries);
  EXPECT_EQ(Lines(entries), (std::vector<std::string>{
                                "0 script\\a.txt : A",
                                "0 script\\link.txt : A",
                                "0 script\\pack.dat / e3.txt : E3",
                                "0 script\\pic.PNG : upper-case extension",
                                "0 script\\sub\\deep\\d.txt : D",
                                "0 script\\ソ.txt : ソ",
                                "1 script\\B.txt : B",
                                "2 script\\pack.dat / e1.txt : E1",
                                "2 script\\sub\\c.txt : C",
                            }));
  // Every script read went into the new index, once.
  EXPECT_EQ(system.index.Built().size(), entries.size());
  const auto d = std::find_if(entries.begin(), entries.end(),
                              [](const ScriptEntry& e) { return e.title == "D"; });
  // Checked before the iterator is used, since reading through end() would be undefined.
  ASSERT_NE(d, entries.end());
  EXPECT_EQ(d->scriptVersion, 2);
  EXPECT_NE(d->lastWriteTime, 0u);
}

TEST_F(ScriptScanTest, AWarmIndexOpensNoListedFileAndRejectedFilesAreReadAgain) {
  std::vector<ScriptEntry> cold, warm;
  ScriptScanLog cold_log, warm_log;
  {
    // The first system lives in its own block, so the second one can get the index only from what
    // was saved.
    FakeSystem system;
    system.LoadScriptIndex();
    ScanScriptTree(app.Internal(), Script(), &system, cold, &cold_log);
    system.SaveScriptIndex();
  }
  FakeSystem system;
  ASSERT_EQ(system.LoadScriptIndex(), 1);
  ScanScriptTree(app.Internal(), Script(), &system, warm, &warm_log);
  EXPECT_EQ(Lines(warm), Lines(cold));
  std::vector<std::string> opened;
  for (const std::string& p : warm_log.opened) opened.push_back(cp932::ToUtf8(p.substr(app.Internal().size())));
  std::sort(opened.begin(), opened.end());
  // Rejected files leave no record in the index and so are opened again each time. The archive is
  // not, although some of its entries were rejected.
  EXPECT_EQ(opened, (std::vector<std::string>{"script\\nohdr.txt", "script\\player.txt"}));
  EXPECT_GT(cold_log.opened.size(), opened.size());

  // A changed file is read again (and so is the link to it), the others still come from the
  // index.
  app.Write("script/a.txt", "#Quillvane[Single]\n#Title[A again]\n");
  // The time is moved an hour ahead because a rewrite straight after the first write might keep
  // the same time stamp and pass for unchanged.
  std::filesystem::last_write_time(app.OsPathOf("script/a.txt"),
                                   std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
  // Saving and loading again turns the index built by the warm scan into the one the next scan
  // looks things up in.
  system.SaveScriptIndex();
  system.LoadScriptIndex();
  std::vector<ScriptEntry> changed;
  ScriptScanLog changed_log;
  ScanScriptTree(app.Internal(), Script(), &system, changed, &changed_log);
  // The changed file, the link to it, and the two rejected files.
  EXPECT_EQ(changed_log.opened.size(), 4u);
  EXPECT_EQ(std::count_if(changed.begin(), changed.end(),
                          [](const ScriptEntry& e) { return e.title == "A again"; }),
            2);
}

TEST_F(ScriptScanTest, TheFolderViewListsOneLevelWithItsFoldersAndNoIndex) {
  FakeSystem system;
  std::vector<ScriptEntry> entries;
  ScanScriptFolder(app.Internal(), Script(), entries);
  // Folders appear as type 4 with a path made of a space and the name, hence the two spaces in "4
  // Se". img and Se are shown here although the tree scan skips them, but the looping link is not.
  EXPECT_EQ(Lines(entries), (std::vector<std::string>{
                                "0 script\\a.txt : A",
                                "0 script\\link.txt : A",
                                "0 script\\pack.dat / e3.txt : E3",
                                "0 script\\pic.PNG : upper-case extension",
                                "0 script\\ソ.txt : ソ",
                                "1 script\\B.txt : B",
                                "2 script\\pack.dat / e1.txt : E1",
                                "4  Se : [DIR.] Se",
                                "4  img : [DIR.] img",
                                "4  sub : [DIR.] sub",
                            }));
  for (const ScriptEntry& e : entries) EXPECT_EQ(e.folder, e.type == 4 ? 1 : 0) << e.path;
  EXPECT_TRUE(system.index.Built().empty());

  std::vector<ScriptEntry> deeper;
  // Opened directly, img lists its script like any other folder.
  ScanScriptFolder(app.Internal(), Script() + "img\\", deeper);
  EXPECT_EQ(Lines(deeper), (std::vector<std::string>{"0 script\\img\\hidden.txt : Hidden"}));
}

TEST(ScriptScanNames, NamesAPathCannotCarryArePassedOver) {
  // An empty name, the two dot names, and names with either separator are refused.
  for (const char* name : {"", ".", "..", "a\\b.txt", "a/b", "\\"}) {
    EXPECT_TRUE(IsUnsafeEntryName(name)) << name;
  }
  // Two leading dots alone do no harm, as "..a" shows. In CP932 both ソ and 表 end in the byte 0x5C,
  // so the check has to go by characters; a search by bytes would take them for backslashes.
  for (const std::string& name : {std::string("a.txt"), std::string("..a"), J("ソ.txt"), J("表")}) {
    EXPECT_FALSE(IsUnsafeEntryName(name)) << cp932::ToUtf8(name);
  }
}

}  // namespace
