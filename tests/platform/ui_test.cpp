// The widget layer: its models and messages headless, then the same widgets with their GTK
// peers under the test's X server.
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp932.h"
#include "platform/message_box.h"
#include "temp_folder.h"

namespace {

using namespace std::chrono_literals;

// One message as a procedure received it, with the raw words. Pointers carried in them may point
// at objects that live only while the message is handled, so tests don't follow them later;
// Recording copies such payloads out instead.
struct Seen {
  unsigned message;
  uintptr_t wparam;
  intptr_t lparam;
};
// Points at the running fixture's vector and is null between tests, so a message that arrives
// after TearDown isn't written into a destroyed vector.
std::vector<Seen>* g_seen = nullptr;
// What RecordingDialog returns: 0 means unhandled, so the dialog's own reaction follows; nonzero
// means handled.
intptr_t g_dialog_answer = 0;
std::vector<std::string> g_dropped;  // the paths of the last drop (the message's are temporary)
int g_tab_index = -1;                // likewise the page of the last tab notification
const void* g_create_param = nullptr;  // and the parameter of the last creation message

// Notes each message, copies out what its pointers refer to while they are still valid, then
// passes it on. Without the call to DefaultProcedure a close message would no longer destroy the
// window.
intptr_t Recording(ui::Widget* w, unsigned m, uintptr_t wp, intptr_t lp) {
  if (g_seen != nullptr) g_seen->push_back({m, wp, lp});
  if (m == ui::kWmDropFiles) g_dropped = reinterpret_cast<const ui::DroppedFiles*>(wp)->paths;
  if (m == ui::kWmCreate) g_create_param = reinterpret_cast<const ui::CreateStruct*>(lp)->param;
  if (m == ui::kWmNotify) {
    const auto* n = reinterpret_cast<const ui::Notification*>(lp);
    // A tab change is the one notification these tests expect, so any other code fails the test
    // that caused it.
    EXPECT_EQ(n->code, ui::kTabChanged);
    g_tab_index = n->index;
  }
  return ui::DefaultProcedure(w, m, wp, lp);
}
// Unlike Recording it calls no default procedure: a dialog procedure just answers whether it
// handled the message.
intptr_t RecordingDialog(ui::Widget*, unsigned m, uintptr_t wp, intptr_t lp) {
  if (g_seen != nullptr) g_seen->push_back({m, wp, lp});
  return g_dialog_answer;
}

// Drains the queue the way a program's loop does until cond holds; false after the deadline.
bool PumpUntil(const std::function<bool()>& cond, std::chrono::seconds deadline = 20s) {
  // The steady clock keeps the deadline right when the system time is changed.
  auto end = std::chrono::steady_clock::now() + deadline;
  // The condition is tested before the deadline and before any dispatch, so one that already holds
  // succeeds without touching the queue.
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // Sleeps only when the queue is empty, so waiting work is handled at full speed. A quit
    // request met here is consumed and doesn't end the wait.
    if (ui::DispatchOne() == ui::Pumped::kNothing) std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Ends only at an empty queue, so a pending quit request is swallowed along with the closures. A
// closure that posts itself again each time would keep this from returning.
void Drain() {
  while (ui::DispatchOne() != ui::Pumped::kNothing) {
  }
}

// Widgets without GTK peers: messages go straight to the procedures, so tests can compare exact
// sequences.
class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetHeadless(true);
    // Leftovers of an earlier test run before g_seen is set, so they don't show up in this test's
    // record.
    Drain();
    ui::ClearQuit();
    g_seen = &seen;
    g_dialog_answer = 0;
    plat::ClearRecordedDialogs();
  }
  void TearDown() override {
    // The vector dies with the fixture, so the global pointer to it has to go first.
    g_seen = nullptr;
    ui::SetFileDialogHook(nullptr);
    ui::SetHeadless(false);
  }
  // Just the message numbers, in order of arrival, for comparing a whole sequence at once.
  std::vector<unsigned> Messages() const {
    std::vector<unsigned> out;
    for (const Seen& s : seen) out.push_back(s.message);
    return out;
  }
  std::vector<Seen> seen;
};

TEST_F(Headless, PostedClosuresRunInOrderAndTheQuitRequestComesAfterThem) {
  std::vector<int> ran;
  ui::Post([&] { ran.push_back(1); });
  ui::Post([&] { ran.push_back(2); });
  ui::PostQuit();
  EXPECT_TRUE(ui::HasPending());
  EXPECT_EQ(ui::DispatchOne(), ui::Pumped::kDispatched);
  EXPECT_EQ(ui::DispatchOne(), ui::Pumped::kDispatched);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  // The quit request is handed out once; after it the queue counts as empty.
  EXPECT_EQ(ui::DispatchOne(), ui::Pumped::kQuit);
  EXPECT_FALSE(ui::HasPending());
  EXPECT_EQ(ui::DispatchOne(), ui::Pumped::kNothing);
}

TEST_F(Headless, DispatchPendingRunsWhatWaitedButLeavesTheQuitAndLaterPosts) {
  int runs = 0;
  ui::Post([&] {
    ++runs;
    ui::Post([&] { ++runs; });  // posted while pumping: the next frame's
  });
  ui::PostQuit();
  // Counts one: the closure that waited at the call. The one it posts while running stays queued,
  // so work that keeps reposting can't hold up a frame.
  EXPECT_EQ(ui::DispatchPending(), 1);
  EXPECT_EQ(runs, 1);
  // The inner closure was posted after PostQuit and still comes first: a quit is held back while a
  // closure waits.
  EXPECT_EQ(ui::DispatchOne(), ui::Pumped::kDispatched);
  EXPECT_EQ(ui::DispatchOne(), ui::Pumped::kQuit);
}

TEST_F(Headless, ClosuresFromManyThreadsAllArriveEachThreadInOrderAndAClosedMailboxDropsThem) {
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::vector<int>> got(kThreads);
  {
    // The inner scope ends the mailbox's life while one closure is still queued.
    ui::Mailbox box;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        // The threads only post. The closures run in Drain on the test's own thread after the
        // joins, so got needs no lock.
        for (int i = 0; i < kEach; ++i) box.Post([&, t, i] { got[t].push_back(i); });
      });
    }
    for (auto& th : threads) th.join();
    Drain();
    // If this ran, got[0] would hold 501 entries and fail the size check below.
    box.Post([&] { got[0].push_back(-1); });
  }
  Drain();  // the mailbox is gone: its last closure must not run
  // Only the order within one thread is promised: each got[t] must read 0 to 499, however the
  // threads interleaved.
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(got[t].size(), static_cast<size_t>(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(got[t][i], i);
  }
}

TEST_F(Headless, AWindowGetsItsCreationMessagesAndTheCloseBoxDestroysItOnce) {
  int param = 7;
  std::vector<unsigned> at_build;
  ui::Window::Params p;
  p.title = cp932::Lit("題");
  p.procedure = Recording;
  p.param = &param;
  // Takes a copy of the record at the moment the controls are built, to compare with what arrived
  // by the end of Create.
  p.build = [&](ui::Window&) { at_build = Messages(); };
  g_create_param = nullptr;
  auto w = ui::Window::Create(p);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, ui::kWmNcCreate);
  EXPECT_EQ(seen[1].message, ui::kWmCreate);
  EXPECT_EQ(g_create_param, &param);
  EXPECT_EQ(at_build.size(), 2u);  // controls come after the creation messages
  EXPECT_EQ(w->Title(), cp932::Lit("題"));
  EXPECT_FALSE(w->IsVisible());
  seen.clear();
  w->Send(ui::kWmClose);
  // The second close still reaches the procedure, but the window is already destroyed, so no
  // second destroy message follows: close, destroy, close.
  w->Send(ui::kWmClose);
  EXPECT_TRUE(w->IsDestroyed());
  EXPECT_EQ(Messages(), (std::vector<unsigned>{ui::kWmClose, ui::kWmDestroy, ui::kWmClose}));
}

TEST_F(Headless, ADialogIsBuiltBeforeItsInitMessageAndAnUnhandledCloseBecomesTheCancelCommand) {
  int param = 1;
  ui::Window::Params p;
  p.dialog_procedure = RecordingDialog;
  p.param = &param;
  bool built_first = false;
  p.build = [&](ui::Window& w) {
    // Holds only if no message had arrived yet. The init message must find the controls in place,
    // the reverse of a plain window, whose build comes after its creation messages.
    built_first = seen.empty();
    ui::Button::Create(w, 1004, "b", {0, 0, 10, 10});
  };
  auto w = ui::Window::Create(p);
  EXPECT_TRUE(built_first);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, ui::kWmInitDialog);
  EXPECT_EQ(seen[0].lparam, reinterpret_cast<intptr_t>(&param));
  EXPECT_NE(w->FindChild(1004), nullptr);
  seen.clear();
  w->Send(ui::kWmClose);
  // With the answer 0 the close is recorded first, then the command it turns into.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].message, ui::kWmCommand);
  EXPECT_EQ(ui::LowWord(static_cast<intptr_t>(seen[1].wparam)), ui::kIdCancel);
  EXPECT_FALSE(w->IsDestroyed());  // a dialog goes only when its procedure says so
  seen.clear();
  // From here the procedure claims to handle everything, so the close stops there and no command
  // follows.
  g_dialog_answer = 1;
  w->Send(ui::kWmClose);
  EXPECT_EQ(seen.size(), 1u);  // handled: no cancel command
}

TEST_F(Headless, ButtonsAndMenuItemsSendCommandsOnlyWhileEnabled) {
  ui::Window::Params p;
  p.procedure = Recording;
  auto w = ui::Window::Create(p);
  ui::Button* b = ui::Button::Create(*w, 1002, "add", {1, 2, 30, 20});
  // The returned number identifies the menu when items and separators are added to it.
  int file = w->AddMenu(cp932::Lit("ファイル(&F)"));
  w->AddMenuItem(file, 40002, cp932::Lit("追加(&A)"));
  w->AddMenuSeparator(file);
  w->AddMenuItem(file, 40001, cp932::Lit("終了(&X)\tAlt+F4"));
  seen.clear();
  EXPECT_TRUE(b->Click());
  EXPECT_TRUE(w->ActivateMenuItem(40001));
  b->SetEnabled(false);
  w->SetMenuItemEnabled(40002, false);
  EXPECT_FALSE(b->Click());
  EXPECT_FALSE(w->ActivateMenuItem(40002));
  // An id that no item has is refused like a disabled one.
  EXPECT_FALSE(w->ActivateMenuItem(12345));
  EXPECT_FALSE(w->IsMenuItemEnabled(40002));
  // Two of the five attempts got through. The refused ones must leave no message at all, not just
  // return false.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].wparam, 1002u);
  // A button's command carries the button itself and a menu item's carries 0, which lets a
  // procedure tell the two apart.
  EXPECT_EQ(seen[0].lparam, reinterpret_cast<intptr_t>(b));
  EXPECT_EQ(seen[1].wparam, 40001u);
  EXPECT_EQ(seen[1].lparam, 0);
  // The procedure slot: replacing hands back the class's own, which stays known.
  ui::Procedure own = b->GetProcedure();
  EXPECT_EQ(own, b->ClassProcedure());
  EXPECT_NE(own, &ui::DefaultProcedure);
  // SetProcedure returns the one it replaces, so the caller can put it back afterwards.
  EXPECT_EQ(b->SetProcedure(Recording), own);
  EXPECT_EQ(b->SetProcedure(own), Recording);
}

TEST_F(Headless, AListKeepsWholeCellsRowsColumnsAndSelection) {
  auto w = ui::Window::Create({});
  ui::ListView* l = ui::ListView::Create(*w, 1001, {12, 12, 100, 100}, true);
  EXPECT_TRUE(l->AddColumn(160, 0, "File"));
  // The second argument is the column's position. Path is added at 2 while only column 0 exists,
  // and ends up behind Directory, which arrives at 1 afterwards.
  EXPECT_TRUE(l->AddColumn(256, 2, "Path"));
  EXPECT_TRUE(l->AddColumn(160, 1, "Directory"));
  // Positions run from 0 to kMaxColumns - 1, so this is the first one refused.
  EXPECT_FALSE(l->AddColumn(10, ui::ListView::kMaxColumns, "x"));
  ASSERT_EQ(l->ColumnCount(), 3);
  EXPECT_EQ(l->ColumnTitle(0), "File");
  EXPECT_EQ(l->ColumnTitle(1), "Directory");
  EXPECT_EQ(l->ColumnTitle(2), "Path");
  EXPECT_EQ(l->ColumnWidth(2), 256);

  // Long enough to show that a cell isn't cut to some short fixed length.
  std::string long_text(1000, 'p');
  for (int i = 0; i < 4; ++i) l->AppendRow();
  l->SetText(0, 2, long_text);
  l->SetText(3, 0, "d");
  l->SetText(9, 0, "ignored");  // no such row
  EXPECT_EQ(l->RowCount(), 4);
  EXPECT_EQ(l->GetText(0, 2), long_text);
  EXPECT_EQ(l->GetText(1, 0), "");
  // A row that doesn't exist reads as empty, just like a cell that was never set.
  EXPECT_EQ(l->GetText(7, 0), "");
  EXPECT_EQ(l->FindRow(0, "d"), 3);
  EXPECT_EQ(l->FindRow(0, "zz"), -1);

  l->SetSelected(1, true);
  l->SetSelected(3, true);
  EXPECT_EQ(l->SelectedRows(), (std::vector<int>{1, 3}));
  // With rows 1 and 3 selected, the search from 2 passes over row 1 and finds 3.
  EXPECT_EQ(l->NextSelected(2), 3);
  EXPECT_FALSE(l->ClickRow(0, false));  // nothing on screen to click
  // Row 1 takes its selection with it, and the rows below move up with theirs: row 3, holding "d",
  // becomes row 2 and stays selected.
  l->DeleteRow(1);
  EXPECT_EQ(l->SelectedRows(), (std::vector<int>{2}));
  // Without a peer, the shown selection is the list's own.
  EXPECT_EQ(l->ShownSelectedRows(), (std::vector<int>{2}));
  EXPECT_EQ(l->GetText(2, 0), "d");
  l->DeleteAllRows();
  EXPECT_EQ(l->RowCount(), 0);
  EXPECT_EQ(l->NextSelected(0), -1);

  ui::ListView* single = ui::ListView::Create(*w, 1020, {0, 0, 10, 10}, false);
  single->AppendRow();
  single->AppendRow();
  single->SetSelected(0, true);
  // In a single-selection list, selecting row 1 takes the selection away from row 0.
  single->SetSelected(1, true);
  EXPECT_EQ(single->SelectedRows(), (std::vector<int>{1}));
}

TEST_F(Headless, ResizingReportsTheClientSizeOnceAndTheStatusBarFollowsTheBottom) {
  ui::Window::Params p;
  p.procedure = Recording;
  auto w = ui::Window::Create(p);
  ui::StatusBar* s = ui::StatusBar::Create(*w);
  seen.clear();
  w->SetBounds({0, 0, 300, 200});
  // Same size at another place, so no second size message may come.
  w->SetBounds({5, 5, 300, 200});  // moved only
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, ui::kWmSize);
  // The size message packs the client area into lparam: width in the low word, height in the high
  // word.
  EXPECT_EQ(ui::LowWord(seen[0].lparam), 300);
  EXPECT_EQ(ui::HighWord(seen[0].lparam), 200);
  // The bar places itself when it gets the size message: as wide as the client area, its top its
  // own height above 200.
  s->Send(ui::kWmSize, 0, seen[0].lparam);
  EXPECT_EQ(s->Bounds().y, 200 - ui::StatusBar::kHeadlessHeight);
  EXPECT_EQ(s->Bounds().width, 300);
}

TEST_F(Headless, DroppedUrisArriveAsPathsOnlyWhileDropsAreAccepted) {
  ui::Window::Params p;
  p.procedure = Recording;
  auto w = ui::Window::Create(p);
  std::vector<std::string> got;
  // Only the address matters here; the property must give back the same pointer until it is
  // removed.
  w->SetProperty("paths", &got);
  seen.clear();
  w->DeliverUriList("file:///a/b.txt\r\n");
  EXPECT_TRUE(seen.empty());
  w->AcceptDrops(true);
  // Both URIs arrive in a single message, with the escape %20 turned into a space.
  w->DeliverUriList("file:///a/b.txt\r\nfile:///c/d%20e\r\n");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, ui::kWmDropFiles);
  EXPECT_EQ(g_dropped, (std::vector<std::string>{"/a/b.txt", "/c/d e"}));
  EXPECT_EQ(w->GetProperty("paths"), &got);
  w->RemoveProperty("paths");
  EXPECT_EQ(w->GetProperty("paths"), nullptr);
}

TEST(UriList, FileUrisBecomePathsAndEverythingElseIsLeftOut) {
  // An empty host and localhost both mean this machine; any other host or scheme is left out.
  // Comment lines and blank lines are skipped, and a bare line feed ends a line too. Escapes
  // become raw bytes: %E8%A1%A8 gives the three UTF-8 bytes of one character and %41 gives "A". An
  // escape cut short, or one that yields a NUL byte, drops the whole URI.
  struct Case {
    const char* list;
    std::vector<std::string> paths;
  } cases[] = {
      {"file:///tmp/a.txt", {"/tmp/a.txt"}},
      {"file://localhost/tmp/a", {"/tmp/a"}},
      {"# comment\r\nfile:///x\r\n\r\nfile:///y\n", {"/x", "/y"}},
      {"file:///%E8%A1%A8/%41b", {"/\xE8\xA1\xA8/Ab"}},
      {"file://otherhost/tmp/a", {}},
      {"http://example/a", {}},
      {"file:///bad%2", {}},
      {"file:///nul%00x", {}},
      {"file:noslash", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(ui::PathsFromUriList(c.list), c.paths);
  }
}

TEST_F(Headless, TabPagesHoldTheirControlsAndOnlyAUsersSwitchNotifies) {
  ui::Window::Params p;
  p.procedure = Recording;
  auto w = ui::Window::Create(p);
  ui::TabControl* tabs = ui::TabControl::Create(*w, 1022, {8, 4, 200, 300});
  ui::Page* log = tabs->AddPage("Log");
  ui::Page* info = tabs->AddPage("Info");
  ui::TextLog* text = ui::TextLog::Create(*log, 1023, {0, 0, 10, 10});
  ui::ListView::Create(*info, 1020, {0, 0, 10, 10}, false);
  EXPECT_EQ(tabs->PageCount(), 2);
  EXPECT_EQ(tabs->PageTitle(1), "Info");
  EXPECT_EQ(tabs->CurrentPage(), 0);
  // The window finds controls inside tab pages too, here on the page that isn't the current one.
  EXPECT_EQ(w->FindChild(1020), info->FindChild(1020));
  // The page is 24 less high than its control, 276 of 300.
  EXPECT_EQ(info->ClientHeight(), 300 - 24);
  seen.clear();
  // A change made by the program stays silent; ChoosePage acts as the user's click and notifies. A
  // procedure that sets the page itself therefore doesn't trigger itself.
  tabs->SetCurrentPage(1);
  EXPECT_TRUE(seen.empty());
  tabs->ChoosePage(0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, ui::kWmNotify);
  // The notification names its sender by control id.
  EXPECT_EQ(seen[0].wparam, 1022u);
  EXPECT_EQ(g_tab_index, 0);
  text->Append("a\r\n");
  // Append adds no line break of its own; the caller supplies it.
  text->Append("b");
  EXPECT_EQ(text->Text(), "a\r\nb");
}

TEST_F(Headless, ASavedNameGetsTheDefaultExtensionAndIsAskedAboutAgainWhenThatFileExists) {
  TempFolder dir;
  // The overwrite question depends on a real file, so old.dat is the one name that exists.
  dir.Write("old.dat", "x");
  ui::FileDialog d;
  d.kind = ui::FileDialog::kSaveFile;
  d.title = cp932::Lit("アーカイブファイルの作成");
  d.default_extension = ".dat";
  d.confirm_overwrite = true;
  struct Case {
    std::string typed;
    int answer;  // to the second question
    std::string result;
    bool asked;
  } cases[] = {
      {"new", 0, "new.dat", false},
      {"name.txt", 0, "name.txt", false},
      {"old", plat::kIdYes, "old.dat", true},
      {"old", plat::kIdNo, "", true},
      {"", 0, "", false},  // cancelled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + " " + std::to_string(c.answer));
    // Cleared for each case, so the number of boxes counted below belongs to this case alone.
    plat::ClearRecordedDialogs();
    plat::SetRecordedDialogAnswer(c.answer);
    // Stands in for the user at the file chooser and returns the name as typed. For "old" that is
    // dir/old; RunFileDialog makes it dir/old.dat, finds that file and asks. The existence check
    // has to follow the extension, or the existing file would go unnoticed.
    ui::SetFileDialogHook([&](const ui::FileDialog& asked) -> std::vector<std::string> {
      EXPECT_EQ(asked.title, d.title);
      if (c.typed.empty()) return {};
      return {dir.Os() + "/" + c.typed};
    });
    std::vector<std::string> got = ui::RunFileDialog(nullptr, d);
    std::string expect = c.result.empty() ? "" : dir.Os() + "/" + c.result;
    // An empty list means cancelled, which is also what answering No to the overwrite question
    // gives.
    EXPECT_EQ(got.empty() ? "" : got[0], expect);
    auto boxes = plat::RecordedDialogs();
    EXPECT_EQ(boxes.size(), c.asked ? 1u : 0u);
    if (c.asked && !boxes.empty()) {
      // The question shows the completed file name without its folder, under the file dialog's own
      // title.
      EXPECT_EQ(boxes[0].text, cp932::Lit("old.datは既に存在します。\n上書きしますか?"));
      EXPECT_EQ(boxes[0].caption, d.title);
    }
  }
  plat::SetRecordedDialogAnswer(0);
  // The hook holds references to this test's locals, so it mustn't outlive them.
  ui::SetFileDialogHook(nullptr);
  EXPECT_TRUE(ui::RunFileDialog(nullptr, d).empty());  // headless, no hook: cancelled
}

// ---------------------------------------------------------------------------------------------
// With GTK

class WithGtk : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps GTK from starting its accessibility bridge. It has to be set before StartGtk, because
    // GTK reads it while starting up.
    setenv("NO_AT_BRIDGE", "1", 1);
    ui::SetHeadless(false);
    if (!ui::StartGtk()) {
      // Without a display the tests are skipped, unless REQUIRE_GUI is set: then a run that is
      // meant to cover the GUI can't pass by skipping it.
      if (std::getenv("REQUIRE_GUI") != nullptr) FAIL() << "no display";
      GTEST_SKIP() << "no display";
    }
    Drain();
    ui::ClearQuit();
    g_seen = &seen;
    g_dialog_answer = 0;
  }
  void TearDown() override {
    // Cleared before draining, so late messages run but are no longer recorded.
    g_seen = nullptr;
    Drain();
  }
  // Looks for a message anywhere in the record, since GTK's layout may add size messages around
  // the one a test waits for.
  bool Saw(unsigned message) const {
    for (const Seen& s : seen) {
      if (s.message == message) return true;
    }
    return false;
  }
  std::vector<Seen> seen;
};

TEST_F(WithGtk, TheWindowItsMenusListAndButtonsAreRealWidgets) {
  ui::Window::Params p;
  p.title = cp932::Lit("Stowbox テスト");
  p.procedure = Recording;
  p.bounds = {10, 10, 400, 300};
  auto w = ui::Window::Create(p);
  ASSERT_NE(w->Native(), nullptr);
  int file = w->AddMenu(cp932::Lit("ファイル(&F)"));
  w->AddMenuItem(file, 40002, cp932::Lit("追加(&A)"));
  w->AddMenuItem(file, 40001, cp932::Lit("終了(&X)\tAlt+F4"));
  ui::ListView* l = ui::ListView::Create(*w, 1001, {12, 12, 200, 150}, true);
  l->SetGridLines(true);
  l->AddColumn(160, 0, "File");
  l->AddColumn(160, 1, "Directory");
  ui::Button* b = ui::Button::Create(*w, 1004, cp932::Lit("アーカイブ開始"), {200, 200, 120, 26});
  ui::StatusBar* s = ui::StatusBar::Create(*w);
  w->Show();

  EXPECT_EQ(w->Title(), cp932::Lit("Stowbox テスト"));
  EXPECT_EQ(l->ColumnTitle(1), "Directory");
  EXPECT_EQ(l->ColumnWidth(0), 160);
  l->AppendRow();
  l->SetText(0, 0, cp932::Lit("表.txt"));
  // The list stores code page 932 and shows UTF-8. The first character's second byte in that code
  // page is 0x5C, the backslash, so code that treats the text byte by byte would damage it.
  EXPECT_EQ(l->DisplayedText(0, 0), "表.txt");
  EXPECT_EQ(l->GetText(0, 0), cp932::Lit("表.txt"));

  b->SetEnabled(false);
  EXPECT_FALSE(b->IsEnabled());
  EXPECT_FALSE(b->Click());
  b->SetEnabled(true);
  w->SetMenuItemEnabled(40002, false);
  EXPECT_FALSE(w->IsMenuItemEnabled(40002));
  seen.clear();
  EXPECT_TRUE(b->Click());
  EXPECT_TRUE(w->ActivateMenuItem(40001));
  // An exact count works here because both commands are sent before the calls return, with no
  // pumping in between.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].wparam, 1004u);
  EXPECT_EQ(seen[1].wparam, 40001u);

  // The layout reports the client area, and the status bar then sits along its bottom.
  ASSERT_TRUE(PumpUntil([&] { return Saw(ui::kWmSize) && w->ClientHeight() > 1; }));
  // The test passes the size on to the bar the way a window's procedure would, with the client
  // area packed as in the size message itself.
  s->Send(ui::kWmSize, 0, ui::MakeLParam(w->ClientWidth(), w->ClientHeight()));
  EXPECT_EQ(s->Bounds().y + s->Bounds().height, w->ClientHeight());

  // Destroying the window also takes away its children's peers. The child objects stay valid as
  // long as w holds the window, so they can still be asked and simply refuse to act.
  w->Destroy();
  EXPECT_TRUE(w->IsDestroyed());
  EXPECT_EQ(w->Native(), nullptr);
  EXPECT_EQ(l->Native(), nullptr);
  EXPECT_FALSE(b->Click());
}

TEST_F(WithGtk, SelectionTabsAndDropsGoThroughTheirWidgets) {
  ui::Window::Params p;
  p.procedure = Recording;
  auto w = ui::Window::Create(p);
  w->AcceptDrops(true);
  ui::TabControl* tabs = ui::TabControl::Create(*w, 1022, {8, 4, 300, 300});
  ui::Page* page = tabs->AddPage("Log");
  tabs->AddPage("Info");
  ui::ListView* l = ui::ListView::Create(*page, 1020, {0, 0, 100, 100}, true);
  l->AddColumn(100, 0, "Path");
  for (int i = 0; i < 3; ++i) l->AppendRow();
  w->Show();
  l->SetSelected(2, true);
  EXPECT_EQ(l->SelectedRows(), (std::vector<int>{2}));
  EXPECT_EQ(tabs->PageTitle(1), "Info");
  seen.clear();
  tabs->ChoosePage(1);
  // Checked without pumping: the notification must have been delivered by the time ChoosePage
  // returns.
  ASSERT_TRUE(Saw(ui::kWmNotify));
  EXPECT_EQ(g_tab_index, 1);
  EXPECT_EQ(tabs->CurrentPage(), 1);
  seen.clear();
  w->DeliverUriList("file:///tmp/x\r\n");
  ASSERT_TRUE(Saw(ui::kWmDropFiles));
  EXPECT_EQ(g_dropped, (std::vector<std::string>{"/tmp/x"}));
}

// A click leaves GTK's cursor on the row, and GTK selects the row its cursor moves to when that
// row goes; the list shows selected only what it holds as selected.
TEST_F(WithGtk, ARemovedRowLeavesGtkShowingTheListsOwnSelection) {
  struct Case {
    const char* name;
    bool multiple;
    std::vector<int> clicked;  // the first a plain click, the rest Ctrl-clicks
    int removed;
    // Row numbers as they stand after the removal: with rows 1 and 2 selected, removing row 0
    // leaves them as 0 and 1.
    std::vector<int> left;
  } cases[] = {
      {"the clicked row in the middle", false, {1}, 1, {}},
      {"the clicked last row", false, {3}, 3, {}},
      {"the row with the cursor, another selected", true, {1, 3}, 3, {1}},
      {"a row above two selected", true, {1, 2}, 0, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = ui::Window::Create({});
    ui::ListView* l = ui::ListView::Create(*w, 1001, {0, 0, 200, 200}, c.multiple);
    l->AddColumn(100, 0, "File");
    for (int i = 0; i < 4; ++i) l->SetText(l->AppendRow(), 0, std::to_string(i));
    w->Show();
    // A click needs the row to be on screen, so wait until GTK has given the list its full height.
    ASSERT_TRUE(PumpUntil([&] { return l->Allocation().height == l->Bounds().height; }));
    Drain();
    // The first click selects its row alone; the later ones hold Ctrl and add theirs.
    for (size_t i = 0; i < c.clicked.size(); ++i) ASSERT_TRUE(l->ClickRow(c.clicked[i], i > 0));
    // Both views must agree before the removal, or the checks after it would prove nothing about
    // it.
    ASSERT_EQ(l->ShownSelectedRows(), c.clicked);
    ASSERT_EQ(l->SelectedRows(), c.clicked);
    l->DeleteRow(c.removed);
    // Lets GTK finish whatever it queued for the removal, so a selection that changes late is
    // caught too.
    Drain();
    EXPECT_EQ(l->ShownSelectedRows(), c.left);
    EXPECT_EQ(l->SelectedRows(), c.left);
    w->Destroy();
  }
}

TEST_F(WithGtk, AMessageBoxIsShownAboveItsWindowWithItsTexts) {
  bool recorded = plat::DialogsAreRecorded();
  // Recording would answer the call without showing a box. Here the real box is wanted, and it is
  // answered automatically so that the test doesn't wait for a user.
  plat::SetDialogsRecorded(false);
  plat::SetShownDialogsAnswered(true);
  plat::ClearShownDialogs();
  auto w = ui::Window::Create({});
  w->Show();
  int answer = ui::MessageBox(w.get(), cp932::Lit("アーカイブファイル作成完了\n [x]"), "success");
  // Both settings are put back before the first check, because a failing ASSERT leaves the
  // function at once and later tests would inherit them.
  plat::SetShownDialogsAnswered(false);
  plat::SetDialogsRecorded(recorded);
  EXPECT_EQ(answer, plat::kIdOk);
  auto shown = plat::ShownDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "success");
  EXPECT_EQ(shown[0].text, cp932::Lit("アーカイブファイル作成完了\n [x]"));
}

}  // namespace
