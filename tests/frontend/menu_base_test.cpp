// The menu base: the arrow-key repeat, grid and page movement, item slides, the cursor pulse,
// the half-transparent look of a menu without its Work, and item textures.
#include "stg/host/menu_base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_fixture.h"

namespace {

// Drives CMenuBase directly, without a task manager: each test builds a menu, feeds it keys, and
// reads back its public fields and the rectangles the recording device logged. Input takes effect
// in two steps, since Keys or Push only updates the input object and UpdateCursor then turns that
// state into a move. Drawing is checked by clearing the device log, calling DrawItems or
// DrawCursor, and looking up the quads by the item's texture name. The menus must be destroyed
// before the fixture is torn down, because they own textures in its list.
class MenuBaseTest : public MenuFixture {
 protected:
  // A menu as the task manager leaves it after adding it.
  std::unique_ptr<CMenuBase> NewMenu() {
    auto menu = std::make_unique<CMenuBase>();
    // At 1 the menu draws at full strength; any test that expects opaque colours depends on it.
    menu->m_workEnable = 1;
    menu->m_drawEnable = 1;
    return menu;
  }
  // The item's texture drawn at (l, t) with the item's text size (block fonts: ASCII is half the
  // font height wide).
  static Quad At(int l, int t, const std::string& text, int height, uint32_t colour) {
    // "Item" at height 16 is 4 * 16 / 2 = 32 wide, so At(100, 200) ends at (132, 216). The size
    // counts bytes, so this holds for ASCII only.
    return {l, t, l + static_cast<int>(text.size()) * height / 2, t + height, colour};
  }
};

TEST_F(MenuBaseTest, AHeldArrowFiresOnItsPushThenOnHoldCountsNineteenTwentyFourTwentyNine) {
  auto menu = NewMenu();
  // A hundred rows keep the four moves from wrapping, so the row equals the number of firings.
  menu->SetGridSize(1, 100);
  std::vector<int> fired;
  for (int frame = 0; frame <= 30; ++frame) {
    Keys({kDown});
    if (menu->UpdateCursor() == 1) fired.push_back(frame);
  }
  // Frame 0 is the push; hold count n is frame n.
  EXPECT_EQ(fired, (std::vector<int>{0, 19, 24, 29}));
  EXPECT_EQ(menu->m_cursorRow, 4);
  // A release keeps the count; the next push starts it again.
  Keys({});
  EXPECT_EQ(menu->UpdateCursor(), 0);
  Keys({});
  // Entry 3 is the counter for Down. The push left it at 0 and thirty held frames brought it to
  // 30.
  EXPECT_EQ(menu->m_holdCounters[3], 30);
  Keys({kDown});
  EXPECT_EQ(menu->UpdateCursor(), 1);
  EXPECT_EQ(menu->m_holdCounters[3], 0);
}

TEST_F(MenuBaseTest, GridMovesWrapAndLeftAndUpWinOverTheirOpposites) {
  struct Case {
    int columns, rows, column, row;
    std::initializer_list<uint8_t> keys;
    int want_column, want_row;
  } cases[] = {
      {1, 4, 0, 0, {kUp}, 0, 3},         {1, 4, 0, 3, {kDown}, 0, 0},
      {3, 1, 1, 0, {kLeft, kRight}, 0, 0}, {3, 1, 0, 0, {kLeft}, 2, 0},
      {3, 1, 2, 0, {kRight}, 0, 0},      {1, 4, 0, 2, {kUp, kDown}, 0, 1},
      {2, 2, 1, 1, {kRight, kDown}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
    auto menu = NewMenu();
    menu->SetGridSize(c.columns, c.rows);
    menu->m_cursorColumn = c.column;
    menu->m_cursorRow = c.row;
    // The input object outlives each case's menu, so Push must clear the previous case's keys or
    // an arrow could read as held.
    Push(c.keys);
    // Both axes can move in one call: in the 2 by 2 case Right and Down each wrap 1 to 0, and the
    // result is still 1.
    EXPECT_EQ(menu->UpdateCursor(), 1);
    EXPECT_EQ(menu->m_cursorColumn, c.want_column);
    EXPECT_EQ(menu->m_cursorRow, c.want_row);
    EXPECT_EQ(menu->m_highlight, 255);
  }
}

TEST_F(MenuBaseTest, TurningToAShorterPageRecountsTheRowsClampsTheRowAndRestartsEverySlide) {
  auto menu = NewMenu();
  for (int i = 0; i < 23; ++i) {
    // Items 0 to 9 and 10 to 19 fill the first two pages; items 20 to 22 leave the third with
    // three rows.
    menu->AddItem("s" + std::to_string(i), 16, 0, i % 10, 32.0f, 48.0f + 18.0f * (i % 10),
                  CMenuBase::kItemSlideFourWays, i / 10);
  }
  menu->SetGridSize(1, 10);
  menu->m_pageCount = 3;
  menu->m_page = 1;
  menu->m_cursorRow = 7;
  for (MenuItem& item : menu->m_items) item.animationCounter = 9;
  // With one column and several pages, Right turns the page. Row 7 is past the new page's last
  // row, 3 - 1 = 2, and is pulled back to it.
  Push({kRight});
  menu->UpdateCursor();
  EXPECT_EQ(menu->m_page, 2);
  EXPECT_EQ(menu->m_rowCount, 3);
  EXPECT_EQ(menu->m_cursorRow, 2);
  for (const MenuItem& item : menu->m_items) EXPECT_EQ(item.animationCounter, 0);
  // Right again wraps to the first page; the row stays where it was.
  Push({kRight});
  menu->UpdateCursor();
  EXPECT_EQ(menu->m_page, 0);
  EXPECT_EQ(menu->m_rowCount, 10);
  EXPECT_EQ(menu->m_cursorRow, 2);
  // Left from the first page goes to the last.
  Push({kLeft});
  menu->UpdateCursor();
  EXPECT_EQ(menu->m_page, 2);
}

TEST_F(MenuBaseTest, OnAPageWithoutItemsTheCursorDrawsNothingAndDoesNotPulse) {
  auto menu = NewMenu();
  menu->AddItem("only", 16, 0, 0, 32.0f, 48.0f, CMenuBase::kItemPlain, 0);
  menu->SetGridSize(1, 1);
  menu->m_pageCount = 2;
  Push({kRight});
  menu->UpdateCursor();
  EXPECT_EQ(menu->m_page, 1);
  EXPECT_EQ(menu->m_rowCount, 0);
  // The clamp to the last row gives 0 - 1 = -1 here, so code that uses the row as an index must
  // allow for an empty page.
  EXPECT_EQ(menu->m_cursorRow, -1);
  // Read after UpdateCursor, since the arrow itself sets the highlight.
  const int level = menu->m_highlight;
  device->ClearLog();
  menu->DrawItems();
  menu->DrawCursor();
  EXPECT_TRUE(device->draws.empty());
  EXPECT_EQ(menu->m_highlight, level);
}

TEST_F(MenuBaseTest, SlidingItemsComeFromTheirSideAndFadeInToAlpha192) {
  // (kind, column, row, animation counter) -> offset of the drawn rectangle and its alpha.
  struct Case {
    int kind, column, row, frames;
    int dx, dy;
    uint32_t alpha;
  } cases[] = {
      {1, 0, 0, 0, -36, 0, 0},   {1, 0, 1, 0, 36, 0, 0},    {1, 1, 1, 10, -16, 0, 80},
      {2, 0, 0, 0, 36, 0, 0},    {2, 0, 1, 0, 0, 36, 0},    {2, 1, 1, 0, -36, 0, 0},
      {2, 0, 3, 0, 0, -36, 0},   {2, 1, 3, 17, 2, 0, 136},  {2, 1, 1, 18, 0, 0, 144},
      {2, 1, 1, 23, 0, 0, 184},  {2, 1, 1, 24, 0, 0, 192},  {1, 0, 0, 1000, 0, 0, 192},
      {0, 0, 0, 0, 0, 0, 255},   {7, 0, 1, 0, 0, 0, 255},
  };
  // The offset shrinks by 2 a frame from 36 and the alpha grows by 8 up to 192: frame 17 gives 36
  // - 34 = 2 and 136. The slide thus ends at frame 18, the fade at 24. Column plus row picks the
  // side: for kind 1 even comes from the left and odd from the right; for kind 2 the remainder by
  // 4 gives right, below, left, above. Kind 7, which is no known slide, draws like a plain item.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.column) + "," +
                 std::to_string(c.row) + " a=" + std::to_string(c.frames));
    auto menu = NewMenu();
    menu->AddItem("Item", 16, c.column, c.row, 100.0f, 200.0f, c.kind, 0);
    menu->m_items[0].animationCounter = c.frames;
    device->ClearLog();
    menu->DrawItems();
    EXPECT_EQ(QuadsOf(menu->m_items[0].textureName),
              (std::vector<Quad>{At(100 + c.dx, 200 + c.dy, "Item", 16, c.alpha << 24 | 0xFFFFFFu)}));
  }
}

TEST_F(MenuBaseTest, WithoutItsWorkAMenuDrawsHalfTransparentWithAGreyCursor) {
  auto menu = NewMenu();
  menu->AddItem("Plain", 16, 0, 0, 10.0f, 20.0f, CMenuBase::kItemPlain, 0);
  menu->AddItem("Slide", 16, 0, 1, 10.0f, 40.0f, CMenuBase::kItemSlideSideways, 0);
  menu->SetGridSize(1, 2);
  // Past the end of both slide and fade, so only the Work flag changes its look.
  menu->m_items[1].animationCounter = 100;
  const std::string plain = menu->m_items[0].textureName;
  const std::string slide = menu->m_items[1].textureName;
  struct Case {
    int work_enable;
    uint32_t plain, slide, cursor;
  } cases[] = {
      {1, 0xFFFFFFFFu, 0xC0FFFFFFu, 0xFF101010u},
      {0, 0x80FFFFFFu, 0x80FFFFFFu, 0xFF808080u},
      // Two screens have turned it off and one back on: still not its own.
      {-1, 0x80FFFFFFu, 0xC0FFFFFFu, 0xFF808080u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.work_enable);
    menu->m_workEnable = c.work_enable;
    // Set again for each case because DrawCursor moves it on. The level is drawn before it is
    // stepped, so 16 shows as grey 0x10.
    menu->m_highlight = 16;
    menu->m_highlightStep = 8;
    device->ClearLog();
    menu->DrawItems();
    menu->DrawCursor();
    // The cursor is on row 0 and draws that item's texture a second time, over the item.
    EXPECT_EQ(QuadsOf(plain), (std::vector<Quad>{At(10, 20, "Plain", 16, c.plain),
                                                 At(10, 20, "Plain", 16, c.cursor)}));
    EXPECT_EQ(QuadsOf(slide), (std::vector<Quad>{At(10, 40, "Slide", 16, c.slide)}));
  }
  // The cursor leaves additive blending on.
  EXPECT_EQ(device->GetRenderState(gfx::kRsDestBlend), gfx::kBlendOne);
}

TEST_F(MenuBaseTest, TheHighlightRunsUpAndDownInStepsOfEightAndAnArrowSetsItTo255) {
  auto menu = NewMenu();
  menu->AddItem("A", 16, 0, 0, 0.0f, 0.0f, CMenuBase::kItemPlain, 0);
  menu->SetGridSize(1, 1);
  std::vector<int> levels;
  // Draw n leaves 8 * n: the 31st gives 248, and the 32nd would give 256.
  for (int i = 0; i < 34; ++i) {
    menu->DrawCursor();
    levels.push_back(menu->m_highlight);
  }
  EXPECT_EQ(levels[0], 8);
  EXPECT_EQ(levels[30], 248);
  EXPECT_EQ(levels[31], 255);  // capped, and the step turns
  EXPECT_EQ(levels[32], 247);
  EXPECT_EQ(menu->m_highlightStep, -8);
  Keys({kUp});
  menu->UpdateCursor();
  EXPECT_EQ(menu->m_highlight, 255);
  // Down to 0 and up again.
  menu->m_highlight = 4;
  // The step is still -8, as the arrow changed only the level, so 4 - 8 = -4 stops at 0.
  menu->DrawCursor();
  EXPECT_EQ(menu->m_highlight, 0);
  EXPECT_EQ(menu->m_highlightStep, 8);
}

TEST_F(MenuBaseTest, ItemTexturesAreSharedByEqualCellsOfOneMenuAndBelongToTheirMenu) {
  auto first = NewMenu();
  first->AddItem("Yes", 16, 0, 1, 0.0f, 0.0f, 0, 0);
  first->AddItem("Yes", 16, 0, 1, 50.0f, 0.0f, 0, 0);
  first->AddItem("Yes", 16, 0, 2, 0.0f, 20.0f, 0, 0);
  // Text "X" on page 10 and "X0" on page 0, row 1: their cells must not meet in one name.
  first->AddItem("X", 16, 0, 0, 0.0f, 40.0f, 0, 10);
  // Joined plainly as text, column, row and page, both would read "X0010".
  first->AddItem("X0", 16, 0, 1, 0.0f, 40.0f, 0, 0);
  EXPECT_EQ(first->m_items[0].textureName, first->m_items[1].textureName);
  EXPECT_NE(first->m_items[0].textureName, first->m_items[2].textureName);
  EXPECT_NE(first->m_items[3].textureName, first->m_items[4].textureName);
  const size_t base = list->GetCount();

  auto second = NewMenu();
  second->AddItem("Yes", 16, 0, 1, 0.0f, 0.0f, 0, 0);
  EXPECT_NE(second->m_items[0].textureName, first->m_items[0].textureName);
  // The same text in the same cell still gets its own texture in another menu, so destroying one
  // menu can't take a texture the other draws.
  EXPECT_EQ(list->GetCount(), base + 1);
  // Each item's rectangles come from its text's extent at its position, truncated.
  const MenuItem& item = first->m_items[1];
  // Three characters at height 16 are 24 wide, hence a right edge of 50 + 24 = 74 on screen.
  EXPECT_EQ(std::vector<int>(item.source, item.source + 4), (std::vector<int>{0, 0, 24, 16}));
  EXPECT_EQ(std::vector<int>(item.destination, item.destination + 4),
            (std::vector<int>{50, 0, 74, 16}));

  second.reset();
  EXPECT_EQ(list->GetCount(), base);
  EXPECT_NE(list->LookupTexture(first->m_items[0].textureName), nullptr);
  first.reset();
  // Five items but four textures, since the first two share one that is removed once.
  EXPECT_EQ(list->GetCount(), base - 4);
}

TEST_F(MenuBaseTest, DeletedTexturesDrawNothingAndRenderingAgainBringsThemBack) {
  auto menu = NewMenu();
  menu->AddItem("Title", 16, 0, 0, 5.7f, 9.2f, CMenuBase::kItemPlain, 0);
  menu->SetGridSize(1, 1);
  const std::string name = menu->m_items[0].textureName;
  menu->DeleteItemTextures();
  EXPECT_EQ(list->LookupTexture(name), nullptr);
  device->ClearLog();
  menu->DrawItems();
  menu->DrawCursor();
  EXPECT_TRUE(device->draws.empty());
  // The item keeps its texture name through the deletion, so the new texture is found under the
  // name saved above.
  for (MenuItem& item : menu->m_items) menu->RenderItemTexture(item);
  device->ClearLog();
  menu->DrawItems();
  EXPECT_EQ(QuadsOf(name), (std::vector<Quad>{At(5, 9, "Title", 16, 0xFFFFFFFFu)}));
}

TEST_F(MenuBaseTest, ResetKeepsItemsAndGridButRestoresTheRest) {
  auto menu = NewMenu();
  menu->AddItem("A", 16, 0, 0, 0.0f, 0.0f, 0, 0);
  menu->SetGridSize(2, 3);
  menu->SetFontStyle(0, 0, 1, 1);
  menu->m_page = 2;
  menu->m_pageCount = 4;
  // Row 2 is valid in a grid of three, so only Reset can bring it back to 0.
  menu->m_cursorRow = 2;
  menu->m_highlight = 99;
  menu->m_highlightStep = -8;
  menu->m_holdCounters[1] = 7;
  menu->Reset();
  EXPECT_EQ(menu->m_page, 0);
  EXPECT_EQ(menu->m_pageCount, 1);
  EXPECT_EQ(menu->m_cursorRow, 0);
  EXPECT_EQ(menu->m_highlight, 0);
  EXPECT_EQ(menu->m_highlightStep, 8);
  EXPECT_EQ(menu->m_holdCounters, (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(menu->m_fontFace, 1);
  EXPECT_EQ(menu->m_bold, 1);
  EXPECT_EQ(menu->m_italic, 0);
  EXPECT_EQ(menu->m_columnCount, 2);
  EXPECT_EQ(menu->m_rowCount, 3);
  EXPECT_EQ(menu->m_items.size(), 1u);
}

}  // namespace
