// The menu base: the task every menu of the engine derives from (title, script lists and detail,
// player select, the in-play pause and continue menus, the replay screens, the name entry and
// the dialogue events' choice menu). It owns text items placed in the cells of a grid on pages,
// keeps the cursor on that grid with an arrow-key repeat, slides items in and pulses the item
// under the cursor.
//
// A screen builds its items in its constructor (Reset, the text colouring, SetGridSize, one
// AddItem per item). Its Work calls UpdateCursor, acts on decide or cancel once its frame counter
// is past the screen's threshold (so the key that opened it is not taken again), then Animate and
// frame counter + 1; its Render draws its background, then DrawItems and DrawCursor. A menu
// whose Work is turned off still draws, half transparent with a grey cursor: that is how a
// screen looks while a sub-screen it opened has the keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/task.h"

// One text item. Its texture belongs to the texture list under `textureName`.
struct MenuItem {
  std::string text;
  int32_t animationCounter = 0;  // frames animated on its page
  std::string textureName;
  int32_t fontHeight = 0;
  int32_t column = 0;
  int32_t row = 0;
  float x = 0.0f;  // left edge on the screen
  float y = 0.0f;  // top edge
  // Left, top, right, bottom: (0, 0, text width, text height) in the texture, and where the
  // item stands unmoved on the screen.
  int32_t source[4] = {0, 0, 0, 0};
  int32_t destination[4] = {0, 0, 0, 0};
  // 0 plain, 1 slides in from the left or right, 2 from four sides; other values draw as 0.
  int32_t kind = 0;
  int32_t page = 0;
};

class CMenuBase : public CTaskWorkSpace {
 public:
  // The kinds of item.
  static constexpr int32_t kItemPlain = 0;
  static constexpr int32_t kItemSlideSideways = 1;
  static constexpr int32_t kItemSlideFourWays = 2;
  // The arrow keys are virtual keys 0 (left) to 3 (down).
  static constexpr int kArrowKeys = 4;

  // The field values below; the automatic frame pacing starts afresh, so no lateness of the
  // scene before carries into the menu.
  CMenuBase();
  ~CMenuBase() override;
  CMenuBase(const CMenuBase&) = delete;
  CMenuBase& operator=(const CMenuBase&) = delete;

  // Page 0, one page, frame counter 0, cursor (0, 0), highlight 0 stepping by 8, key counters
  // cleared, the default font style. Items and the grid size stay.
  virtual void Reset();
  // One more frame for every item of the current page.
  virtual void Animate();
  // Every item of the current page.
  virtual void DrawItems();
  // The item under the cursor once more, additively, in the pulsing highlight (the blend mode
  // stays additive afterwards).
  virtual void DrawCursor();

  // Renders the text in the text service's current colouring and the menu's font style and
  // appends the item. When the texture list holds a texture of the item's name already (the
  // same text in the same cell of this menu), the item draws that one.
  void AddItem(const std::string& text, int font_height, int column, int row, float x, float y,
               int kind, int page);
  void SetGridSize(int columns, int rows);
  // For later AddItem calls: face 0 mincho, any other gothic; bold 1 weight 700, 0 weight 400,
  // other values the face's own; italic and underline 0 or 1.
  void SetFontStyle(int face, int bold, int italic, int underline);
  // Reads the arrow keys and moves the cursor (grid mode) or the row and page (page mode); 1
  // when an arrow key fired this frame.
  int UpdateCursor();

  // The texture list name of an item of this menu. Names are unique to the menu and to the
  // cell, so two menus that live at once (a list and its detail) never share or delete each
  // other's textures, and "X" on page 10 never meets "X0" on page 0.
  std::string ItemTextureName(const std::string& text, int column, int row, int page) const;
  // Renders an item's text again under its name with the given font height and the current
  // style (the lists do it for every item when a play ends).
  void RenderItemTexture(MenuItem& item);
  // Deletes every item's texture (the lists do it before a play starts).
  void DeleteItemTextures();

  // The first item of the current page in the cursor's cell, or null.
  MenuItem* CursorItem();

  int32_t m_page = 0;
  // 1: grid mode (left and right move the column); otherwise page mode (they turn the page).
  int32_t m_pageCount = 1;
  // Frames since the screen started: the base only clears it, the screens count it.
  int32_t m_frameCounter = 0;
  int32_t m_cursorColumn = 0;
  int32_t m_cursorRow = 0;
  int32_t m_highlight = 0;  // grey level 0 to 255 of the cursor highlight
  int32_t m_highlightStep = 8;
  int32_t m_columnCount = 0;
  // In page mode: the items of the current page.
  int32_t m_rowCount = 0;
  int32_t m_fontFace = 1;
  int32_t m_bold = 1;
  int32_t m_italic = 0;
  int32_t m_underline = 0;
  // Owned by the menu for the screens' use; the base never reads it.
  std::vector<std::string> m_spareTexts;
  std::vector<int32_t> m_holdCounters = std::vector<int32_t>(kArrowKeys, 0);
  std::vector<int32_t> m_fireFlags = std::vector<int32_t>(kArrowKeys, 0);
  // In insertion order, which is the drawing order.
  std::vector<MenuItem> m_items;

 protected:
  // Deletes every item's texture from the texture list.
  void LeavePlay() override;

 private:
  void DrawSliding(const MenuItem& item);
  // Tells this menu's texture names from every other menu's.
  uint64_t m_serial;
};

// Key states of the menus: the input object's virtual key and keyboard states, free while there
// is no input object.
int32_t MenuKeyState(int32_t virtual_key);
int32_t MenuKeyboardState(int32_t key_code);
