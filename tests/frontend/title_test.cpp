// The title screen: its zigzag of items, the frames before keys count, the switch to a list
// three frames after a choice, Quit, the cancel keys and the remembered row.
#include "frontend/title.h"

#include <gtest/gtest.h>

#include "directx/screen_effect.h"
#include "frontend/select_script_list.h"
#include "platform/events.h"
#include "screen_fixture.h"

namespace {

class TitleTest : public ScreenFixture {
 protected:
  CTitle* AddTitle() {
    tasks->AddTask(new CTitle, TASK_TITLE, 3, 3);
    return Task<CTitle>(TASK_TITLE);
  }
  // Drains the event queue; true when a quit was among the events.
  static bool QuitPosted() {
    plat::Event e;
    bool quit = false;
    while (plat::PollEvent(&e)) quit = quit || e.kind == plat::Event::kQuit;
    return quit;
  }
};

TEST_F(TitleTest, SevenItemsZigzagDownTheLeftEdge) {
  CTitle* title = AddTitle();
  ASSERT_EQ(title->m_items.size(), 7u);
  const float xs[] = {36, 66, 48, 78, 60, 90, 72};
  const char* texts[] = {"All", "Single", "Plural", "Stage", "Random", "Directory", "Quit"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(title->m_items[i].text, texts[i]);
    EXPECT_EQ(title->m_items[i].x, xs[i]) << i;
    EXPECT_EQ(title->m_items[i].y, 154.0f + 30.0f * i) << i;
    EXPECT_EQ(title->m_items[i].kind, CMenuBase::kItemSlideFourWays);
  }
  EXPECT_EQ(title->m_rowCount, 7);
}

TEST_F(TitleTest, AChoiceCountsOnlyAfterFiveFramesAndSwitchesToItsListOnTheThirdFrameAfter) {
  CTitle* title = AddTitle();
  Frame({kDecide});  // frame 0: too early
  Idle(1);
  Frame({kDecide});  // frame 2: still too early
  EXPECT_EQ(title->m_choiceState, 0);
  Idle(3);  // frames 3 to 5
  Frame({kDecide});
  EXPECT_EQ(title->m_choiceState, 1);
  EXPECT_EQ(graphics->GetBack2Enable(), 1);
  // The cursor still moves, but the row chosen at the press is the one that opens.
  Frame({kDown});
  Frame();
  EXPECT_NE(Task<CTitle>(TASK_TITLE), nullptr);
  Frame();
  EXPECT_EQ(Task<CTitle>(TASK_TITLE), nullptr);
  auto* list = Task<CSelectScriptA_All>(TASK_SELECT_SCRIPT_LIST);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->m_listType, CSelectScriptA_Base::kListAll);
  EXPECT_NE(Task<CScreenEffect_FadeOut>(TASK_SCREEN_EFFECT), nullptr);
  EXPECT_EQ(graphics->GetBack2Enable(), 0);
  EXPECT_EQ(system->saved.titleRow, 1);
}

TEST_F(TitleTest, EachRowOpensItsList) {
  struct Case {
    int row;
    int32_t list_type;
  } cases[] = {{0, 256}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    tasks->DeleteTask(TASK_SELECT_SCRIPT_LIST);
    tasks->DeleteTask(TASK_SCREEN_EFFECT);
    system->saved.titleRow = c.row;
    CTitle* title = AddTitle();
    EXPECT_EQ(title->m_cursorRow, c.row);
    Idle(5);
    Frame({kDecide});
    Idle(3);
    auto* list = Task<CSelectScriptA_Base>(TASK_SELECT_SCRIPT_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->m_listType, c.list_type);
  }
}

TEST_F(TitleTest, QuitAnswersFromTheFirstFrameAndTheCancelKeysOnlyMoveToIt) {
  QuitPosted();
  CTitle* title = AddTitle();
  Idle(3);
  Tap({kCancel});
  EXPECT_EQ(title->m_cursorRow, CTitle::kQuitRow);
  EXPECT_FALSE(QuitPosted());
  title->m_cursorRow = 2;
  Tap({kEscape});
  EXPECT_EQ(title->m_cursorRow, CTitle::kQuitRow);
  EXPECT_FALSE(QuitPosted());

  tasks->DeleteTask(TASK_TITLE);
  system->saved.titleRow = CTitle::kQuitRow;
  AddTitle();
  Frame({kDecide});
  EXPECT_TRUE(QuitPosted());
  EXPECT_NE(Task<CTitle>(TASK_TITLE), nullptr);
}

TEST_F(TitleTest, TheTitleImageBelongsToTheTitle) {
  Solid("img\\Title.png", 4, 4, 0xFF0000FFu);
  {
    CTitle title;
  }
  // Loaded by someone else: the title neither loaded nor deletes it.
  EXPECT_NE(list->LookupTexture("img\\Title.png"), nullptr);
}

}  // namespace
