// The tool's window with the widget layer headless: what drops and folder scans add, the
// duplicate and name rules, the controls' states, and the job on its worker thread.
#include "tools/archiver/main_window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "archive_reader.h"
#include "main_window_support.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "tools/nexo/text.h"
#include "tools_support.h"

namespace {

using cp932::Lit;

// Drives MainWindow through headless widgets: drops, clicks, commands and resizes go in, and the
// cells, keys, log lines and recorded dialogs are compared afterwards. The archive job runs on a
// worker thread and reports to the window through the pump, so tests of a job pump until a box is
// recorded. Where a test must look at a running job, a Gate holds the worker at its first read.
// Expected messages are written in UTF-8 and converted to CP932, the encoding the tool's texts
// use. The tests of the plain rules call static functions and need no window.
std::string F(const char* utf8_format, const std::string& arg) {
  return nexo::Format(Lit(utf8_format).c_str(), arg.c_str());
}

// Gives each test a fresh window with its own settings file and an empty event queue. The headless
// mode, the quit request, the dialog hook and the recorded dialogs are shared by the whole
// process, so they are reset around each test.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Headless mode must be on before the window creates its widgets.
    ui::SetHeadless(true);
    DrainPump();
    ui::ClearQuit();
    plat::ClearRecordedDialogs();
    window = std::make_unique<MainWindow>();
    // Set before Initialize, so that the settings are read from and written to the test's own
    // directory.
    window->SetSettingsPath(dir.Path("env.dat"));
    ASSERT_TRUE(window->Initialize());
  }
  // The order matters: the window's destructor waits for a running job, the drain then removes
  // what that job queued, and headless mode ends only when no widget is left.
  void TearDown() override {
    window.reset();
    ui::SetFileDialogHook(nullptr);
    DrainPump();
    ui::ClearQuit();
    ui::SetHeadless(false);
  }
  // Hands the paths over directly, without the URI list that a real drop carries.
  void Drop(const std::vector<std::string>& paths) { window->GetWindow()->DeliverDrop(paths); }
  ui::Widget* Control(int id) { return window->GetWindow()->FindChild(id); }
  ui::ListView* List() { return dynamic_cast<ui::ListView*>(Control(kIdList)); }
  std::vector<std::vector<std::string>> Cells() {
    std::vector<std::vector<std::string>> out;
    for (int r = 0; r < List()->RowCount(); ++r) {
      out.push_back({List()->GetText(r, 0), List()->GetText(r, 1), List()->GetText(r, 2)});
    }
    return out;
  }
  // The hook runs later, when the save dialog is opened, so it keeps its own copy of the path.
  void AnswerSave(const std::string& path) {
    ui::SetFileDialogHook([path](const ui::FileDialog& d) -> std::vector<std::string> {
      EXPECT_EQ(d.kind, ui::FileDialog::kSaveFile);
      EXPECT_EQ(d.title, Lit("アーカイブファイルの作成"));
      return {path};
    });
  }
  // True for a box recorded at any time since the last clear, so a test that waits for a second
  // box has to clear the first.
  bool BoxShown() { return !plat::RecordedDialogs().empty(); }

  // Declared before the window so that it outlives it; its constructor makes it the top logger.
  CaptureLogger log;
  TempDir dir;
  std::unique_ptr<MainWindow> window;
};

// The base is removed only as a prefix. From "/in/x/in/y.txt" the base "/in/" leaves "x/in/",
// where removing each match would leave "x/". A base that is no prefix, such as "/other/", leaves
// the whole directory "/in/".
TEST(MainWindowRules, TheRelativeDirectoryDropsTheBaseOnlyFromItsStart) {
  struct Case {
    const char* base;
    const char* path;
    const char* directory;
  } cases[] = {
      {"C:/data/", "C:/data/pics/sub/b.txt", "pics/sub/"},
      {"C:/data/", "C:/data/a.txt", ""},
      {"/", "/pics/sub/b.txt", "pics/sub/"},  // a folder dropped from the root
      {"/in/", "/in/x/in/y.txt", "x/in/"},
      {"/other/", "/in/a.txt", "/in/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(MainWindow::GetRelativeDirectory(c.base, c.path), c.directory);
  }
  // The key is the relative directory followed by the file name; duplicates are judged by it.
  EXPECT_EQ(MainWindow::GetEntryKey("/", "/pics/sub/b.txt"), "pics/sub/b.txt");
}

// Type 0 stores a file as it is and type 1 compresses it. The match is case-sensitive, so "a.JPG"
// is compressed, as are "a.jpeg" and a name without an extension.
TEST(MainWindowRules, OnlyFiveExtensionsWrittenExactlySoAreStored) {
  struct Case {
    const char* path;
    int32_t type;
  } cases[] = {
      {"a.mp3", 0}, {"a.png", 0}, {"a.ogg", 0}, {"a.wav", 0},    {"d/a.jpg", 0},
      {"a.MP3", 1}, {"a.JPG", 1}, {"a.jpeg", 1}, {"a.txt", 1}, {"README", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(MainWindow::CompressionTypeOf(c.path), c.type) << c.path;
}

TEST_F(MainWindowTest, TheWindowIsTitledWithItsThreeColumnsAndTheStartButtonOff) {
  ui::Window* w = window->GetWindow();
  EXPECT_EQ(w->Title(), "Stowbox zt5");
  EXPECT_TRUE(w->IsVisible());
  ASSERT_EQ(List()->ColumnCount(), 3);
  EXPECT_EQ(List()->ColumnTitle(0), "File");
  EXPECT_EQ(List()->ColumnWidth(0), 160);
  EXPECT_EQ(List()->ColumnTitle(1), "Directory");
  EXPECT_EQ(List()->ColumnTitle(2), "Path");
  EXPECT_EQ(List()->ColumnWidth(2), 256);
  EXPECT_FALSE(Control(kIdStartButton)->IsEnabled());
  EXPECT_TRUE(Control(kIdAddButton)->IsEnabled());
  // Centred on the (headless) 1024 x 768 desktop.
  EXPECT_EQ(w->Bounds().x, 1024 / 2 - 320);
  // With the 320 above, this places the middle of a 640 x 480 window on the middle of the desktop.
  EXPECT_EQ(w->Bounds().y, 768 / 2 - 240);
  // The size message places the controls by the client size.
  w->SetBounds({0, 0, 500, 400});
  // The list keeps fixed margins: a client area of 500 x 400 gives it 388 x 324.
  EXPECT_EQ(List()->Bounds().width, 500 - 112);
  EXPECT_EQ(List()->Bounds().height, 400 - 76);
  EXPECT_EQ(Control(kIdAddButton)->Bounds().x, 500 - 92);
  EXPECT_EQ(Control(kIdStartButton)->Bounds().y, 400 - 54);
  w->SetBounds({0, 0, 50, 40});  // too small for the formulas
  // 50 - 112 would be -62; the width is held at 1 instead.
  EXPECT_EQ(List()->Bounds().width, 1);
}

// Byte order puts "C.txt" before "a.png", since 'C' is 0x43 and 'a' is 0x61. An order that ignored
// case would swap them.
TEST_F(MainWindowTest, DroppedFoldersBringEveryFileBelowThemInByteOrder) {
  dir.Write("in/pics/a.png", "png");
  dir.Write("in/pics/sub/b.txt", "b");
  dir.Write("in/pics/C.txt", "c");
  dir.Write("in/pics/sub/deeper/d", "d");
  dir.Write("in/top.txt", "t");
  // Paths are taken relative to the parent of each dropped item, so the folder's own name "pics/"
  // stays in the directory while top.txt has none.
  Drop({dir.Path("in/pics"), dir.Path("in/top.txt")});
  std::string in = dir.Path("in/");
  EXPECT_EQ(Cells(), (std::vector<std::vector<std::string>>{
                         {"C.txt", "pics/", in + "pics/C.txt"},
                         {"a.png", "pics/", in + "pics/a.png"},
                         {"b.txt", "pics/sub/", in + "pics/sub/b.txt"},
                         {"d", "pics/sub/deeper/", in + "pics/sub/deeper/d"},
                         {"top.txt", "", in + "top.txt"},
                     }));
  EXPECT_EQ(window->GetKeys(), (std::set<std::string>{"pics/C.txt", "pics/a.png", "pics/sub/b.txt",
                                                      "pics/sub/deeper/d", "top.txt"}));
  EXPECT_TRUE(Control(kIdStartButton)->IsEnabled());
}

TEST_F(MainWindowTest, ADuplicateIsSkippedAloneAndTheStartButtonFollowsTheKeys) {
  dir.Write("in/a.txt", "a");
  dir.Write("other/a.txt", "a2");
  dir.Write("in/f/x.txt", "x");
  Drop({dir.Path("in/a.txt")});
  EXPECT_TRUE(Control(kIdStartButton)->IsEnabled());
  Drop({dir.Path("in/a.txt")});
  EXPECT_EQ(List()->RowCount(), 1);
  EXPECT_TRUE(log.Has(F("ファイルに重複があります[%s]", "a.txt")));
  // The source differs, but the key is built from the relative path alone, so both files would
  // take the same place in the archive.
  Drop({dir.Path("other/a.txt")});  // the same key: a.txt at the top again
  EXPECT_EQ(List()->RowCount(), 1);
  dir.Write("other/sub/a.txt", "a3");
  Drop({dir.Path("other/sub")});  // sub/a.txt: another directory, accepted
  EXPECT_EQ(List()->RowCount(), 2);

  // A folder dropped again after a file was added to it brings exactly that file, also when
  // the duplicate comes first in the folder.
  Drop({dir.Path("in/f")});
  dir.Write("in/f/y.txt", "y");
  dir.Write("in/f/z/w.txt", "w");
  Drop({dir.Path("in/f")});
  EXPECT_EQ(window->GetKeys().count("f/y.txt"), 1u);
  EXPECT_EQ(window->GetKeys().count("f/z/w.txt"), 1u);
  // The five are a.txt, sub/a.txt, f/x.txt, f/y.txt and f/z/w.txt. The repeated f/x.txt was
  // skipped without ending the scan.
  EXPECT_EQ(List()->RowCount(), 5);

  for (int r = 0; r < List()->RowCount(); ++r) List()->SetSelected(r, true);
  // Deleting has to remove the keys along with the rows, or the start button would stay on over an
  // empty list.
  window->DeleteSelected();
  EXPECT_EQ(List()->RowCount(), 0);
  EXPECT_TRUE(window->GetKeys().empty());
  EXPECT_FALSE(Control(kIdStartButton)->IsEnabled());
  Drop({dir.Path("in/a.txt")});  // its key was given back
  EXPECT_EQ(List()->RowCount(), 1);
}

TEST_F(MainWindowTest, ScansLeaveOutLinksAndSpecialFilesButADroppedLinkIsFollowed) {
  dir.Write("in/f/real.txt", "r");
  dir.Write("secret/key", "k");
  symlink(dir.Path("secret/key").c_str(), dir.Path("in/f/key-link").c_str());
  // This link leads back to the parent of the scanned folder; a scan that followed it would come
  // round to itself again.
  symlink(dir.Path("in").c_str(), dir.Path("in/f/loop").c_str());
  // Opening a pipe that has no writer for reading would block, so it must not become a source.
  mkfifo(dir.Path("in/f/pipe").c_str(), 0600);
  Drop({dir.Path("in/f")});
  EXPECT_EQ(window->GetKeys(), (std::set<std::string>{"f/real.txt"}));
  for (const char* skipped : {"in/f/key-link", "in/f/loop", "in/f/pipe"}) {
    EXPECT_TRUE(log.Has(F("ファイルを除外しました[%s]", dir.Path(skipped)))) << skipped;
  }
  // A link the user drops by name is followed, and the entry takes the link's name, not its
  // target's.
  Drop({dir.Path("in/f/key-link")});
  EXPECT_EQ(window->GetKeys().count("key-link"), 1u);
  // Naming the pipe directly does not help: the keys stay at real.txt and key-link.
  Drop({dir.Path("in/f/pipe")});
  EXPECT_EQ(window->GetKeys().size(), 2u);
}

TEST_F(MainWindowTest, NamesTheArchiveCouldNotHoldAreRefusedWhenAdded) {
  // An accented letter that CP932 lacks, a backslash, a line feed, and a byte that is not valid
  // UTF-8.
  const std::string names[] = {"caf\xC3\xA9.txt", "back\\slash.txt", "line\nfeed.txt", "bad\xFF.txt"};
  for (const std::string& n : names) {
    dir.Write("in/" + n, "x");
    Drop({dir.Path("in/" + n)});
    EXPECT_TRUE(log.Has(F("ファイル名を変換できません[%s]", nexo::DisplayPath(dir.Path("in/" + n)))));
  }
  EXPECT_EQ(List()->RowCount(), 0);
  dir.Write(std::string("in/") + "\xE8\xA1\xA8.txt", "x");  // 表 in UTF-8
  // The CP932 form of this character ends in the byte 0x5C, which is also the backslash. A check
  // for backslashes that went byte by byte over the converted name would refuse it.
  Drop({dir.Path("in/\xE8\xA1\xA8.txt")});
  ASSERT_EQ(List()->RowCount(), 1);
  EXPECT_EQ(List()->GetText(0, 0), Lit("表.txt"));
}

TEST_F(MainWindowTest, TheJobWritesTheListReportsSuccessAndCanRunAgain) {
  dir.Write("in/d/a.png", "png bytes");
  dir.Write("in/d/s/b.txt", std::string(5000, 'b'));
  Drop({dir.Path("in/d")});
  std::string target = dir.Path("out.dat");
  AnswerSave(target);
  // The second run shows that the first gave back the controls and kept the rows, and that an
  // existing target is accepted.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // Without this the wait below would be satisfied at once by the first run's box.
    plat::ClearRecordedDialogs();
    ASSERT_TRUE(Control(kIdStartButton)->IsEnabled());
    dynamic_cast<ui::Button*>(Control(kIdStartButton))->Click();
    ASSERT_TRUE(PumpUntil([&] { return BoxShown(); }));
    auto boxes = plat::RecordedDialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "success");
    EXPECT_EQ(boxes[0].text, F("アーカイブファイル作成完了\n [%s]", target));
    EXPECT_TRUE(log.Has(boxes[0].text));
    for (int id : {kIdAddButton, kIdDeleteButton, kIdStartButton, kIdList}) {
      EXPECT_TRUE(Control(id)->IsEnabled()) << id;
    }
    EXPECT_TRUE(window->GetWindow()->IsMenuItemEnabled(kIdAddItem));
    EXPECT_EQ(List()->RowCount(), 2);
  }
  archive_test::Archive a;
  std::string why;
  ASSERT_TRUE(archive_test::Read(ReadWhole(target), a, &why)) << why;
  ASSERT_EQ(a.entries.size(), 2u);
  EXPECT_EQ(a.entries[0].directory, "d/");
  EXPECT_EQ(a.entries[0].name, "a.png");
  EXPECT_EQ(a.entries[0].type, 0);
  EXPECT_EQ(a.entries[1].directory, "d/s/");
  EXPECT_EQ(a.entries[1].type, 1);
  // The reader gives back the original 5000 bytes although the entry has type 1.
  EXPECT_EQ(a.entries[1].data, std::string(5000, 'b'));
}

TEST_F(MainWindowTest, AFailureShowsTheErrorBoxAndGivesTheControlsBack) {
  // One failure comes from reading a source, the other is an exception thrown while the archiver
  // is built. Both must end in the same error box, with only the reason differing.
  struct Case {
    const char* what;
    bool vanish;
    bool throw_while_building;
  } cases[] = {{"a vanished source", true, false}, {"memory exhausted", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("in/v.txt", "v");
    // In the second round the row is still there from the first, so this drop is a duplicate and
    // the list keeps one entry.
    Drop({dir.Path("in/v.txt")});
    // Removed after the drop, so the row exists and the failure first appears when the job opens
    // the file.
    if (c.vanish) unlink(dir.Path("in/v.txt").c_str());
    if (c.throw_while_building) {
      window->SetArchiverFactory([]() -> std::unique_ptr<nexo::Stowbox> { throw std::bad_alloc(); });
    }
    plat::ClearRecordedDialogs();
    AnswerSave(dir.Path("out.dat"));
    window->StartArchive();
    ASSERT_TRUE(PumpUntil([&] { return BoxShown(); }));
    auto boxes = plat::RecordedDialogs();
    EXPECT_EQ(boxes[0].caption, "error");
    std::string reason = c.vanish ? F("ファイルオープン失敗[%s]", dir.Path("in/v.txt")) : "std::bad_alloc";
    EXPECT_EQ(boxes[0].text, F("アーカイブファイル作成失敗[%s]", reason));
    // A failed job leaves nothing under the target's name.
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out.dat")));
    EXPECT_TRUE(Control(kIdAddButton)->IsEnabled());
    EXPECT_TRUE(Control(kIdStartButton)->IsEnabled());
    EXPECT_TRUE(window->GetWindow()->IsMenuItemEnabled(kIdAddItem));
    window->SetArchiverFactory(nullptr);
  }
}

TEST_F(MainWindowTest, WhileTheJobRunsEditingIsOffButDropsStillAddRowsTheJobDoesNotRead) {
  dir.Write("in/a.txt", "a");
  dir.Write("in/late.txt", "late");
  Drop({dir.Path("in/a.txt")});
  Gate gate;
  window->SetArchiverFactory([&gate] { return std::make_unique<GatedStowbox>(&gate); });
  AnswerSave(dir.Path("out.dat"));
  window->StartArchive();
  // From here on the worker stands at its first read, so the checks below look at a job that is
  // certainly running.
  ASSERT_TRUE(gate.WaitReached());
  for (int id : {kIdAddButton, kIdDeleteButton, kIdStartButton, kIdList}) {
    EXPECT_FALSE(Control(id)->IsEnabled()) << id;
  }
  EXPECT_FALSE(window->GetWindow()->IsMenuItemEnabled(kIdAddItem));
  // Only editing is locked: leaving and the about box stay available during a job.
  EXPECT_TRUE(window->GetWindow()->IsMenuItemEnabled(kIdExitItem));
  EXPECT_TRUE(window->GetWindow()->IsMenuItemEnabled(kIdAboutItem));
  Drop({dir.Path("in/late.txt")});
  EXPECT_EQ(List()->RowCount(), 2);
  EXPECT_FALSE(Control(kIdStartButton)->IsEnabled());  // no second job while this one runs
  gate.Open();
  ASSERT_TRUE(PumpUntil([&] { return BoxShown(); }));
  archive_test::Archive a;
  std::string why;
  ASSERT_TRUE(archive_test::Read(dir.Read("out.dat"), a, &why)) << why;
  // The job works on the list as it was at the start, so late.txt has a row but no entry in the
  // archive.
  ASSERT_EQ(a.entries.size(), 1u);
  EXPECT_EQ(a.entries[0].name, "a.txt");
  EXPECT_TRUE(Control(kIdStartButton)->IsEnabled());
}

TEST_F(MainWindowTest, ClosingDuringAJobWaitsForItsEndAndShowsNoBoxAfterwards) {
  dir.Write("in/a.txt", "a");
  Drop({dir.Path("in/a.txt")});
  Gate gate;
  window->SetArchiverFactory([&gate] { return std::make_unique<GatedStowbox>(&gate); });
  AnswerSave(dir.Path("out.dat"));
  window->StartArchive();
  ASSERT_TRUE(gate.WaitReached());
  // Closing destroys the window and writes env.dat at once, while the worker still waits at the
  // gate.
  window->GetWindow()->Send(ui::kWmClose);
  EXPECT_TRUE(window->GetWindow()->IsDestroyed());
  EXPECT_EQ(dir.Read("env.dat"), std::string("RecordBufferFile\0\0\0\0", 20));
  // The gate opens once the destructor has asked the job to stop: the job is then mid-way.
  MainWindow* w = window.get();
  // A second thread is needed because the reset below blocks until the job ends, and the job
  // cannot end before the gate opens. Opening it earlier could let the job finish before the stop
  // request.
  std::thread opener([&] {
    while (w->GetStatus() != nexo::Thread::kStopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gate.Open();
  });
  window.reset();
  opener.join();
  // The stop request does not cut the archive short: the job completes it and logs its success.
  EXPECT_TRUE(log.Has(F("アーカイブファイル作成完了\n [%s]", dir.Path("out.dat"))));
  DrainPump();  // the job's closure was for a window that is gone
  EXPECT_FALSE(BoxShown());
  // DrainPump also stops at a quit request, so this shows that nothing is queued behind one.
  EXPECT_EQ(ui::DispatchOne(), ui::Pumped::kNothing);
  archive_test::Archive a;
  std::string why;
  EXPECT_TRUE(archive_test::Read(dir.Read("out.dat"), a, &why)) << why;
}

TEST_F(MainWindowTest, CancelAndExitDestroyTheWindowWriteEnvDatAndEndTheLoop) {
  for (int command : {kIdCancelCommand, kIdExitItem}) {
    SCOPED_TRACE(command);
    window.reset();
    dir.Write("env.dat", "damaged settings");  // ignored when read
    window = std::make_unique<MainWindow>();
    window->SetSettingsPath(dir.Path("env.dat"));
    ASSERT_TRUE(window->Initialize());
    // Clears any quit request from the window before, so that the one found below comes from this
    // command.
    ui::ClearQuit();
    // Send handles the command before it returns, so the window's state can be checked without
    // pumping.
    window->GetWindow()->Send(ui::kWmCommand, static_cast<uintptr_t>(command), 0);
    EXPECT_TRUE(window->GetWindow()->IsDestroyed());
    EXPECT_EQ(dir.Read("env.dat"), std::string("RecordBufferFile\0\0\0\0", 20));
    // The quit request is the first thing the pump hands out.
    EXPECT_EQ(ui::DispatchOne(), ui::Pumped::kQuit);
  }
}

TEST_F(MainWindowTest, TheAboutItemShowsTheTitle) {
  EXPECT_TRUE(window->GetWindow()->ActivateMenuItem(kIdAboutItem));
  auto boxes = plat::RecordedDialogs();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, Lit("バージョン情報"));
  EXPECT_EQ(boxes[0].text, "Stowbox zt5");
}

TEST_F(MainWindowTest, TheOpenDialogAddsEveryChosenFileAndCancellingAddsNothing) {
  dir.Write("in/a.txt", "a");
  dir.Write("in/b.txt", "b");
  ui::SetFileDialogHook([&](const ui::FileDialog& d) -> std::vector<std::string> {
    EXPECT_EQ(d.kind, ui::FileDialog::kOpenFiles);
    EXPECT_EQ(d.title, Lit("ファイルの追加"));
    return {dir.Path("in/a.txt"), dir.Path("in/b.txt")};
  });
  dynamic_cast<ui::Button*>(Control(kIdAddButton))->Click();
  EXPECT_EQ(List()->RowCount(), 2);
  // An empty answer stands for a cancelled dialog. The menu item is used here and the button
  // above, so both ways to the dialog are covered.
  ui::SetFileDialogHook([](const ui::FileDialog&) { return std::vector<std::string>(); });
  window->GetWindow()->ActivateMenuItem(kIdAddItem);
  EXPECT_EQ(List()->RowCount(), 2);
}

}  // namespace
