// The debug window as the play opens it: its pages and columns on the display (under Xvfb), the
// rows the play's forwarders write, and closing that only hides it.
#include "stg/play/debug_window.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "play_fixture.h"
#include "platform/ui.h"

namespace {

class DebugWindow : public playtest::PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    play = AddPlay();
  }
  void Pump() {
    for (int i = 0; i < 50 && ui::HasPending(); ++i) ui::DispatchPending();
  }
  CSTGSystem* play = nullptr;
};

TEST_F(DebugWindow, FivePagesWithTheirColumnsAndTheWindowOnlyHidesOnClose) {
  play->RegisterResource(STGResource::kTexture, "img\\a.png");
  play->RegisterResource(STGResource::kSound, "se\\a.wav");
  play->RegisterResource(STGResource::kScript, app.In("script\\s.txt"));
  // No window yet: every forwarder gives 0.
  EXPECT_EQ(play->WriteDebugLog("before"), 0);
  EXPECT_EQ(play->SetDebugInfoText(2, "a", "b"), 0);
  EXPECT_EQ(play->SetDebugInfoValue(2, "a", 1.0), 0);
  EXPECT_EQ(play->RemoveDebugResource(STGResource::kSound, "se\\a.wav"), 0);
  play->CreateDebugWindow();
  CSTGDebugWindow* w = play->GetDebugWindow();
  ASSERT_NE(w, nullptr);
  Pump();
  if (std::getenv("DISPLAY") != nullptr) EXPECT_TRUE(ui::IsGtk());

  ui::Window* window = w->GetWindow();
  EXPECT_EQ(window->Title(), cp932::FromUtf8("クイルベインデバッグ用ウィンドウ"));
  EXPECT_TRUE(window->IsVisible());
  ui::TabControl* tabs = w->GetTabs();
  ASSERT_EQ(tabs->PageCount(), 5);
  const char* titles[] = {"Log", "Info", "Texture", "Sound", "Script"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tabs->PageTitle(i), titles[i]);
  EXPECT_EQ(tabs->CurrentPage(), 0);
  struct Columns {
    DebugWindowModel::Page page;
    std::vector<std::pair<std::string, int>> columns;
  } pages[] = {{DebugWindowModel::kInfo, {{"Info", 160}, {"Data", 460}}},
               {DebugWindowModel::kTexture, {{"Path", 320}, {"Width", 64}, {"Height", 64}}},
               {DebugWindowModel::kSound, {{"Path", 320}}},
               {DebugWindowModel::kScript, {{"Path", 320}}}};
  for (const Columns& p : pages) {
    ui::ListView* list = w->GetList(p.page);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->ColumnCount(), static_cast<int>(p.columns.size())) << p.page;
    for (size_t c = 0; c < p.columns.size(); ++c) {
      EXPECT_EQ(list->ColumnTitle(static_cast<int>(c)), p.columns[c].first);
      EXPECT_EQ(list->ColumnWidth(static_cast<int>(c)), p.columns[c].second);
    }
  }
  // The Texture and Sound pages start with the play's resources, the Script page empty.
  EXPECT_EQ(w->GetList(DebugWindowModel::kTexture)->RowCount(), 1);
  EXPECT_EQ(w->GetList(DebugWindowModel::kTexture)->GetText(0, 0), "img\\a.png");
  EXPECT_EQ(w->GetList(DebugWindowModel::kTexture)->GetText(0, 1), "");  // not loaded
  EXPECT_EQ(w->GetList(DebugWindowModel::kSound)->RowCount(), 1);
  EXPECT_EQ(w->GetList(DebugWindowModel::kScript)->RowCount(), 0);

  // What the play forwards now reaches the pages.
  EXPECT_EQ(play->WriteDebugLog("LoadGraphic"), 1);
  EXPECT_EQ(play->SetDebugInfoValue(2, "a", 1.5), 1);
  EXPECT_EQ(play->SetDebugInfoText(3, "b", "text"), 1);
  play->RegisterResource(STGResource::kScript, app.In("script\\s.txt"));
  // The page's result: the removed row, -1 for a path the page does not list, 0 for no page.
  EXPECT_GE(play->RemoveDebugResource(STGResource::kSound, "se\\a.wav"), 0);
  EXPECT_EQ(play->RemoveDebugResource(STGResource::kSound, "se\\a.wav"), -1);
  EXPECT_EQ(play->RemoveDebugResource(7, "se\\a.wav"), 0);
  EXPECT_EQ(w->GetLog()->Text(), "LoadGraphic\r\n");
  EXPECT_EQ(w->GetList(DebugWindowModel::kInfo)->RowCount(), 4);
  EXPECT_EQ(w->GetList(DebugWindowModel::kInfo)->GetText(2, 1), "1.500000");
  EXPECT_EQ(w->GetList(DebugWindowModel::kInfo)->GetText(3, 1), "text");
  EXPECT_EQ(w->GetList(DebugWindowModel::kScript)->GetText(0, 0), "script\\s.txt");
  EXPECT_EQ(w->GetList(DebugWindowModel::kSound)->RowCount(), 0);

  // A click on a tab shows its page.
  tabs->ChoosePage(3);
  Pump();
  EXPECT_EQ(w->Model().ShownPage(), 3);

  // The close box hides the window; CreateDebugWindow shows the same one again.
  window->Send(ui::kWmClose);
  Pump();
  EXPECT_FALSE(window->IsVisible());
  EXPECT_FALSE(window->IsDestroyed());
  play->CreateDebugWindow();
  EXPECT_EQ(play->GetDebugWindow(), w);
  EXPECT_TRUE(window->IsVisible());
  EXPECT_EQ(w->GetLog()->Text(), "LoadGraphic\r\n");
}

TEST_F(DebugWindow, ARetryEmptiesTheResourcePagesOnly) {
  app.Write("stage/stage0.txt", "script_stage_main { }");
  const int32_t present[CSTGSystem::kStageCount] = {1, 0, 0, 0, 0, 0, 0};
  play->SetStagesPresent(present);
  play->CreateDebugWindow();
  CSTGDebugWindow* w = play->GetDebugWindow();
  play->WriteDebugLog("log");
  play->SetDebugInfoText(0, "fps", "60");
  play->RegisterResource(STGResource::kTexture, "img\\a.png");
  play->RegisterResource(STGResource::kSound, "se\\a.wav");
  play->m_retryRequested = 1;
  play->AfterFrame();
  EXPECT_EQ(w->GetList(DebugWindowModel::kTexture)->RowCount(), 0);
  EXPECT_EQ(w->GetList(DebugWindowModel::kSound)->RowCount(), 0);
  // The new attempt's stage script is the default stage file, which has no path to list.
  EXPECT_EQ(w->GetList(DebugWindowModel::kScript)->RowCount(), 0);
  EXPECT_EQ(w->GetLog()->Text(), "log\r\n");
  EXPECT_EQ(w->GetList(DebugWindowModel::kInfo)->RowCount(), 1);
}

}  // namespace
