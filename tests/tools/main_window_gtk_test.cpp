// The tool's window with its real GTK widgets under the test's X server: what the user sees,
// drops, an archive written with the success box shown for real, and the settings and log on
// closing.
#include "tools/archiver/main_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>

#include "archive_reader.h"
#include "main_window_support.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "tools/nexo/logger.h"
#include "tools/nexo/text.h"
#include "tools_support.h"

namespace {

using cp932::Lit;

// Runs the tool's main window on real GTK widgets, from start to exit. Each test builds a
// MainWindow, finds its controls by id, feeds it URI lists and clicks, and compares what GTK shows
// with what the widget layer reports. GTK lays out and redraws through the event loop, so a test
// has to pump until a condition holds before it looks at sizes or clicks rows. The fixture starts
// GTK first; without a display a test is skipped, or fails when REQUIRE_GUI is set.
class MainWindowGtk : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be set before GTK starts, which would otherwise try to load its accessibility bridge.
    setenv("NO_AT_BRIDGE", "1", 1);
    if (!ui::StartGtk()) {
      // The variable's presence alone counts, even with an empty value. FAIL returns from SetUp,
      // so the skip below is not reached, and gtest then leaves out the test body.
      if (std::getenv("REQUIRE_GUI") != nullptr) FAIL() << "no display";
      GTEST_SKIP() << "no display";
    }
  }
};

// One whole session in order. The window lives in an inner block, so that it is destroyed before
// env.dat and the log are read back.
TEST_F(MainWindowGtk, TheRealWindowTakesDropsWritesTheArchiveAndShowsTheBox) {
  TempDir dir;
  nexo::FileLogger log;
  ASSERT_TRUE(log.Initialize(dir.Path("Stowbox.log"), true));
  nexo::Logger::SetTop(&log);
  {
    MainWindow w;
    w.SetSettingsPath(dir.Path("env.dat"));
    ASSERT_TRUE(w.Initialize());
    ui::Window* win = w.GetWindow();
    ASSERT_NE(win->Native(), nullptr);
    auto* list = dynamic_cast<ui::ListView*>(win->FindChild(kIdList));
    ui::Widget* start = win->FindChild(kIdStartButton);
    EXPECT_EQ(win->Title(), "Stowbox zt5");
    ASSERT_EQ(list->ColumnCount(), 3);
    EXPECT_EQ(list->ColumnTitle(0), "File");
    EXPECT_EQ(list->ColumnTitle(1), "Directory");
    EXPECT_EQ(list->ColumnTitle(2), "Path");
    EXPECT_FALSE(start->IsEnabled());
    // Laid out by the size message once GTK gave the window its size, and placed by GTK at the
    // sizes the theme gives the controls.
    ui::Widget* add = win->FindChild(kIdAddButton);
    ui::Widget* del = win->FindChild(kIdDeleteButton);
    // The width shows that the size message has run, and the matching allocations show that GTK
    // has followed it. Before both, the checks below would read sizes from an earlier layout.
    ASSERT_TRUE(PumpUntil([&] {
      return win->ClientHeight() > 100 && list->Bounds().width == win->ClientWidth() - 112 &&
             list->Allocation().height == list->Bounds().height &&
             start->Allocation().y == start->Bounds().y && del->Allocation().y == del->Bounds().y;
    }));
    // An upper bound only, where the headless test demands exactly this height.
    EXPECT_LE(list->Bounds().height, win->ClientHeight() - 76);
    EXPECT_EQ(add->Allocation().x, win->ClientWidth() - 92);
    EXPECT_EQ(add->Allocation().y, 12);
    EXPECT_EQ(start->Allocation().x, win->ClientWidth() - 148);
    {
      struct Placed {
        const char* name;
        ui::Rect r;
      } placed[] = {{"list", list->Allocation()},   {"add", add->Allocation()},
                    {"delete", del->Allocation()},  {"start", start->Allocation()},
                    {"status bar", w.GetStatusBar()->Allocation()}};
      // Compares each pair once, ten for five controls. The height is checked too, because a
      // control squeezed to nothing could pass as not overlapping.
      for (size_t i = 0; i < std::size(placed); ++i) {
        EXPECT_GT(placed[i].r.height, 0) << placed[i].name;
        for (size_t j = i + 1; j < std::size(placed); ++j) {
          const ui::Rect& a = placed[i].r;
          const ui::Rect& b = placed[j].r;
          // Two rectangles are apart when one ends at or before the other's start on either axis.
          // Touching edges pass: one with y 12 and height 24 ends at 36, and a neighbour starting
          // at 36 is apart from it.
          const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x ||
                             a.y + a.height <= b.y || b.y + b.height <= a.y;
          EXPECT_TRUE(apart) << placed[i].name << " covers " << placed[j].name << ": " << a.x << ","
                             << a.y << " " << a.width << "x" << a.height << " / " << b.x << ","
                             << b.y << " " << b.width << "x" << b.height;
        }
      }
      // The window's order: add above delete, both above the start button.
      EXPECT_LT(placed[1].r.y, placed[2].r.y);
      EXPECT_LT(placed[2].r.y, placed[3].r.y);
    }

    dir.Write("in/a.txt", "first file");
    dir.Write("in/sub/b.png", "second");
    // One file and one folder in a single drop. The folder's own name is kept as the directory, so
    // its file shows "sub/" while a.txt has no directory.
    win->DeliverUriList("file://" + dir.Path("in/a.txt") + "\r\nfile://" + dir.Path("in/sub") + "\r\n");
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->DisplayedText(0, 0), "a.txt");
    EXPECT_EQ(list->DisplayedText(1, 1), "sub/");
    EXPECT_TRUE(start->IsEnabled());
    win->DeliverUriList("file://" + dir.Path("in/a.txt") + "\r\n");  // a duplicate: logged only
    EXPECT_EQ(list->RowCount(), 2);

    std::string target = dir.Path("out.dat");
    // The hook answers with "out", without an extension, while the archive is expected at out.dat.
    ui::SetFileDialogHook([&](const ui::FileDialog&) { return std::vector<std::string>{dir.Path("out")}; });
    // These dialog settings outlive the test, so the old recording state is kept and put back
    // below. Recording is off here so that the real box is shown, and it is answered without a
    // user. Earlier boxes are cleared so that shown[0] is this job's.
    bool recorded = plat::DialogsAreRecorded();
    plat::SetDialogsRecorded(false);
    plat::SetShownDialogsAnswered(true);
    plat::ClearShownDialogs();
    ASSERT_TRUE(dynamic_cast<ui::Button*>(start)->Click());
    // The job's end reaches the window through the pump, which this test has not run since the
    // click, so the button is still off however quick the worker was.
    EXPECT_FALSE(start->IsEnabled());
    ASSERT_TRUE(PumpUntil([] { return !plat::ShownDialogs().empty(); }));
    plat::SetShownDialogsAnswered(false);
    plat::SetDialogsRecorded(recorded);
    ui::SetFileDialogHook(nullptr);
    auto shown = plat::ShownDialogs();
    EXPECT_EQ(shown[0].caption, "success");
    // The default extension was added to the name chosen.
    EXPECT_EQ(shown[0].text, nexo::Format(Lit("アーカイブファイル作成完了\n [%s]").c_str(), target.c_str()));
    EXPECT_TRUE(start->IsEnabled());
    archive_test::Archive a;
    std::string why;
    ASSERT_TRUE(archive_test::Read(ReadWhole(target), a, &why)) << why;
    ASSERT_EQ(a.entries.size(), 2u);
    EXPECT_EQ(a.entries[1].directory, "sub/");
    EXPECT_EQ(a.entries[1].data, "second");

    ASSERT_TRUE(win->ActivateMenuItem(kIdExitItem));
    EXPECT_TRUE(win->IsDestroyed());
    EXPECT_TRUE(PumpUntilQuit());
  }
  // Only after the window's block, so that messages from its closing still reach the log, and
  // before the log itself is destroyed.
  nexo::Logger::SetTop(nullptr);
  // Sixteen letters and four zero bytes. The length is given because the string would otherwise
  // end at the first zero.
  EXPECT_EQ(dir.Read("env.dat"), std::string("RecordBufferFile\0\0\0\0", 20));
  std::string lines = dir.Read("Stowbox.log");
  EXPECT_NE(lines.find(Lit("ファイルに重複があります[a.txt]") + "\r\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find(nexo::Format(Lit("アーカイブファイル作成完了\n [%s]").c_str(), dir.Path("out.dat").c_str()) + "\r\n"),
            std::string::npos);
}

// The rows are clicked in GTK's own list, so GTK's cursor sits where a user's click leaves it:
// GTK moves that cursor off a deleted row, and what it then shows selected has to be what the
// next delete takes.
TEST_F(MainWindowGtk, AfterADeleteTheListShowsSelectedExactlyWhatTheNextDeleteTakes) {
  TempDir dir;
  CaptureLogger log;
  const std::vector<std::string> names = {"0first.txt", "a.txt", "b.txt", "c.txt"};
  std::string uris;
  for (const std::string& name : names) {
    dir.Write("in/" + name, name);
    uris += "file://" + dir.Path("in/" + name) + "\r\n";
  }
  // With toggle false the click selects this row alone; with true it adds the row to the
  // selection.
  struct Click {
    int row;
    bool toggle;
  };
  struct Case {
    const char* name;
    std::vector<Click> clicks;
    std::vector<std::string> left;
  } cases[] = {
      {"a row in the middle", {{1, false}}, {"0first.txt", "b.txt", "c.txt"}},
      {"two rows together", {{1, false}, {2, true}}, {"0first.txt", "c.txt"}},
      {"two rows apart", {{1, false}, {3, true}}, {"0first.txt", "b.txt"}},
      {"the last row", {{3, false}}, {"0first.txt", "a.txt", "b.txt"}},
  };
  // Each case gets its own window, so no cursor or selection carries over from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindow w;
    w.SetSettingsPath(dir.Path("env.dat"));
    ASSERT_TRUE(w.Initialize());
    ui::Window* win = w.GetWindow();
    auto* list = dynamic_cast<ui::ListView*>(win->FindChild(kIdList));
    auto* del = dynamic_cast<ui::Button*>(win->FindChild(kIdDeleteButton));
    win->DeliverUriList(uris);
    auto rows = [&] {
      std::vector<std::string> out;
      for (int r = 0; r < list->RowCount(); ++r) out.push_back(list->DisplayedText(r, 0));
      return out;
    };
    // The clicks name rows by number, so the rows must stand in the order of names.
    ASSERT_EQ(rows(), names);
    ASSERT_TRUE(PumpUntil([&] {
      return win->ClientHeight() > 100 && list->Allocation().height == list->Bounds().height;
    }));
    DrainPump();
    for (const Click& k : c.clicks) ASSERT_TRUE(list->ClickRow(k.row, k.toggle));
    std::vector<int> clicked;
    for (const Click& k : c.clicks) clicked.push_back(k.row);
    // Compares GTK's selection and the widget layer's with the clicks, which the cases list in
    // ascending order to match.
    ASSERT_EQ(list->ShownSelectedRows(), clicked);
    ASSERT_EQ(list->SelectedRows(), clicked);

    ASSERT_TRUE(del->Click());
    DrainPump();
    EXPECT_EQ(rows(), c.left);
    EXPECT_EQ(list->ShownSelectedRows(), std::vector<int>{});
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{});
    // The second delete takes what the list shows selected: here nothing.
    std::vector<std::string> shown_left = rows();
    std::vector<int> shown = list->ShownSelectedRows();
    // Erases from the highest row down, so that the numbers still to come stay valid: with rows 1
    // and 3, erasing 1 first would move row 3 to 2.
    for (auto r = shown.rbegin(); r != shown.rend(); ++r) shown_left.erase(shown_left.begin() + *r);
    ASSERT_TRUE(del->Click());
    DrainPump();
    EXPECT_EQ(rows(), shown_left);
    EXPECT_EQ(rows(), c.left);
    EXPECT_TRUE(win->FindChild(kIdStartButton)->IsEnabled());
  }
  // A quit request left pending would be handed to a later test's pump.
  DrainPump();
  ui::ClearQuit();
}

}  // namespace
