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

TEST(MainWindowGtk, TheRealWindowTakesDropsWritesTheArchiveAndShowsTheBox) {
  setenv("NO_AT_BRIDGE", "1", 1);
  if (!ui::StartGtk()) {
    if (std::getenv("REQUIRE_GUI") != nullptr) FAIL() << "no display";
    GTEST_SKIP() << "no display";
  }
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
    ASSERT_TRUE(PumpUntil([&] {
      return win->ClientHeight() > 100 && list->Bounds().width == win->ClientWidth() - 112 &&
             list->Allocation().height == list->Bounds().height &&
             start->Allocation().y == start->Bounds().y && del->Allocation().y == del->Bounds().y;
    }));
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
      for (size_t i = 0; i < std::size(placed); ++i) {
        EXPECT_GT(placed[i].r.height, 0) << placed[i].name;
        for (size_t j = i + 1; j < std::size(placed); ++j) {
          const ui::Rect& a = placed[i].r;
          const ui::Rect& b = placed[j].r;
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
    win->DeliverUriList("file://" + dir.Path("in/a.txt") + "\r\nfile://" + dir.Path("in/sub") + "\r\n");
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->DisplayedText(0, 0), "a.txt");
    EXPECT_EQ(list->DisplayedText(1, 1), "sub/");
    EXPECT_TRUE(start->IsEnabled());
    win->DeliverUriList("file://" + dir.Path("in/a.txt") + "\r\n");  // a duplicate: logged only
    EXPECT_EQ(list->RowCount(), 2);

    std::string target = dir.Path("out.dat");
    ui::SetFileDialogHook([&](const ui::FileDialog&) { return std::vector<std::string>{dir.Path("out")}; });
    bool recorded = plat::DialogsAreRecorded();
    plat::SetDialogsRecorded(false);
    plat::SetShownDialogsAnswered(true);
    plat::ClearShownDialogs();
    ASSERT_TRUE(dynamic_cast<ui::Button*>(start)->Click());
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
  nexo::Logger::SetTop(nullptr);
  EXPECT_EQ(dir.Read("env.dat"), std::string("RecordBufferFile\0\0\0\0", 20));
  std::string lines = dir.Read("Stowbox.log");
  EXPECT_NE(lines.find(Lit("ファイルに重複があります[a.txt]") + "\r\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find(nexo::Format(Lit("アーカイブファイル作成完了\n [%s]").c_str(), dir.Path("out.dat").c_str()) + "\r\n"),
            std::string::npos);
}

}  // namespace
