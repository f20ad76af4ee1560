/*
 * Runs a menu of text items placed by grid cell and page, with an arrow-key cursor and a pulsing
 * highlight. Each item is rendered once, when added, into a texture kept in the shared texture
 * list under a name unique to its menu, so font settings must be made before AddItem. UpdateCursor
 * turns key states into cursor or page moves, Animate advances the counters of the current page's
 * items, and DrawItems and DrawCursor draw from that state. DrawCursor also advances the
 * highlight, so the pulse keeps pace with draws rather than updates.
 */
#include "stg/host/menu_base.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>

#include "base/frame_rate.h"
#include "base/real_to_int.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "directx/text_texture.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"

namespace {

// Colours are 0xAARRGGBB; half white is full white at alpha 0x80.
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kHalfWhite = 0x80FFFFFFu;
constexpr uint32_t kGreyCursor = 0xFF808080u;
constexpr uint32_t kSecondColour = 0x00FFFFFFu;
constexpr int kBlendAdditive = 2;

// The key repeat: a held arrow fires once its hold count passes kRepeatDelay, then every
// kRepeatInterval frames (at counts 19, 24, 29 ...).
constexpr int32_t kRepeatDelay = 15;
constexpr int32_t kRepeatInterval = 5;
// Counts 16, 17 and 18 are past the delay but leave remainders 1, 2 and 3, so 19 is the first to
// fire.
constexpr int32_t kRepeatPhase = 4;

// Sliding items: they move the last kSlideFrames frames' worth of kSlideStep pixels into place
// and fade in by kSlideAlphaStep per frame, never beyond kSlideAlphaMax (kSlideAlphaIdle while
// the menu's Work is off).
constexpr int64_t kSlideFrames = 18;
// With 18 frames this puts an item 36 pixels off its place at counter 0.
constexpr int64_t kSlideStep = 2;
constexpr int64_t kSlideAlphaStep = 8;
// Reached at counter 24 (24 * 8), six frames after the slide has ended; the idle limit is reached
// at 16.
constexpr int64_t kSlideAlphaMax = 192;
constexpr int64_t kSlideAlphaIdle = 128;

constexpr int32_t kHighlightMax = 255;

// Atomic, so menus built on different threads still get different serials.
std::atomic<uint64_t> g_next_serial{1};

// One step back or on (back wins over on), wrapping round within 0 .. count - 1.
void StepWrapping(int32_t& value, bool back, bool on, int32_t count) {
  if (back) {
    --value;
  } else if (on) {
    ++value;
  }
  // Checked even without a step, so a value stranded by a smaller count is pulled back: 5 with a
  // count of 3 becomes 0. The count must be at least 1 for the result to be in range.
  if (value < 0) {
    value = count - 1;
  } else if (value >= count) {
    value = 0;
  }
}

}  // namespace

// Without an input object each key reads as free, so the menu simply stands still.
int32_t MenuKeyState(int32_t virtual_key) {
  return g_pDirectInput != nullptr ? g_pDirectInput->GetVirtualKeyState(virtual_key) : KEY_FREE;
}

int32_t MenuKeyboardState(int32_t key_code) {
  return g_pDirectInput != nullptr ? g_pDirectInput->GetKeyboardKeyState(key_code) : KEY_FREE;
}

CMenuBase::CMenuBase() : m_serial(g_next_serial++) {
  if (g_pFrameRateAuto != nullptr) g_pFrameRateAuto->ResetSkip();
}

// Any derived part is already destroyed here, so virtual calls made under Leave reach this class's
// versions.
CMenuBase::~CMenuBase() { Leave(); }

// The items themselves stay in m_items; drawing skips those whose texture is not found.
void CMenuBase::LeavePlay() { DeleteItemTextures(); }

// Items, their animation counters and the grid size are left alone.
void CMenuBase::Reset() {
  m_page = 0;
  m_pageCount = 1;
  m_frameCounter = 0;
  m_cursorColumn = 0;
  m_cursorRow = 0;
  m_highlight = 0;
  m_highlightStep = 8;
  std::fill(m_holdCounters.begin(), m_holdCounters.end(), 0);
  std::fill(m_fireFlags.begin(), m_fireFlags.end(), 0);
  m_fontFace = 1;
  m_bold = 1;
  m_italic = 0;
  m_underline = 0;
}

std::string CMenuBase::ItemTextureName(const std::string& text, int column, int row,
                                       int page) const {
  // The separator and cell keep equal texts in different cells apart, and the serial does so
  // between menus. At most 57 characters are written, so the buffer cannot cut a name short.
  char cell[96];
  std::snprintf(cell, sizeof cell, "\x1f%d,%d,%d\x1f%llu", column, row, page,
                static_cast<unsigned long long>(m_serial));
  return text + cell;
}

void CMenuBase::RenderItemTexture(MenuItem& item) {
  item.textureName = ItemTextureName(item.text, item.column, item.row, item.page);
  int32_t width = 0, height = 0;
  if (g_pTextTexture != nullptr && g_pTextureList != nullptr) {
    CTextureData* texture = g_pTextTexture->CreateTexture(item.text, item.fontHeight, m_fontFace,
                                                          m_bold, m_italic, m_underline);
    // Measured before AddTexture, because the texture may be deleted right after it.
    width = texture->GetContentWidth();
    height = texture->GetContentHeight();
    // A result of 0 means the list did not take the texture, so it is still ours to delete;
    // otherwise it stays in the list until DeleteItemTextures.
    if (g_pTextureList->AddTexture(item.textureName, texture) == 0) delete texture;
  }
  item.source[0] = 0;
  item.source[1] = 0;
  item.source[2] = width;
  item.source[3] = height;
  item.destination[0] = RealToInt(static_cast<double>(item.x));
  item.destination[1] = RealToInt(static_cast<double>(item.y));
  item.destination[2] = RealToInt(static_cast<double>(item.x + static_cast<float>(width)));
  item.destination[3] = RealToInt(static_cast<double>(item.y + static_cast<float>(height)));
}

void CMenuBase::DeleteItemTextures() {
  if (g_pTextureList == nullptr) return;
  for (const MenuItem& item : m_items) g_pTextureList->DeleteTexture(item.textureName);
}

void CMenuBase::AddItem(const std::string& text, int font_height, int column, int row, float x,
                        float y, int kind, int page) {
  MenuItem item;
  item.text = text;
  item.fontHeight = font_height;
  item.column = column;
  item.row = row;
  item.x = x;
  item.y = y;
  item.kind = kind;
  item.page = page;
  RenderItemTexture(item);
  m_items.push_back(std::move(item));
}

// In a menu of several pages the row count lasts only until a page turn, when UpdateCursor
// recounts it.
void CMenuBase::SetGridSize(int columns, int rows) {
  m_columnCount = columns;
  m_rowCount = rows;
}

void CMenuBase::SetFontStyle(int face, int bold, int italic, int underline) {
  m_fontFace = face;
  m_bold = bold;
  m_italic = italic;
  m_underline = underline;
}

// Virtual keys 0 to 3 are left, right, up and down. Returns 1 when an arrow fired, even if a
// single row or column left the cursor where it was.
int CMenuBase::UpdateCursor() {
  for (int k = 0; k < kArrowKeys; ++k) {
    m_fireFlags[k] = 0;
    const int32_t state = MenuKeyState(k);
    if (state == KEY_PUSH) {
      m_holdCounters[k] = 0;
      m_fireFlags[k] = 1;
      // Full brightness while an arrow is down keeps a moving cursor easy to see.
      m_highlight = kHighlightMax;
    } else if (state == KEY_HOLD) {
      // Held for over a year of frames, the count stays where it is rather than overflow.
      if (m_holdCounters[k] < std::numeric_limits<int32_t>::max()) ++m_holdCounters[k];
      if (m_holdCounters[k] > kRepeatDelay && m_holdCounters[k] % kRepeatInterval == kRepeatPhase) {
        m_fireFlags[k] = 1;
      }
      m_highlight = kHighlightMax;
    }
  }
  const bool left = m_fireFlags[0] == 1, right = m_fireFlags[1] == 1;
  const bool up = m_fireFlags[2] == 1, down = m_fireFlags[3] == 1;

  // Runs before any page turn, so the row wraps by the old page's count.
  StepWrapping(m_cursorRow, up, down, m_rowCount);

  if (m_pageCount == 1) {
    StepWrapping(m_cursorColumn, left, right, m_columnCount);
  } else {
    StepWrapping(m_page, left, right, m_pageCount);
    // Turning a page restarts the slide of every item. The new row count is the number of items on
    // the page, which assumes one item per row; a cursor on row 7 moves to row 3 on a page of
    // four.
    if (left || right) {
      int32_t on_page = 0;
      for (MenuItem& item : m_items) {
        item.animationCounter = 0;
        if (item.page == m_page) ++on_page;
      }
      m_rowCount = on_page;
      if (m_cursorRow > on_page - 1) m_cursorRow = on_page - 1;
    }
  }
  return (left || right || up || down) ? 1 : 0;
}

void CMenuBase::Animate() {
  for (MenuItem& item : m_items) {
    // Items on other pages wait, so their slide does not run unseen.
    if (item.page != m_page) continue;
    if (item.animationCounter < std::numeric_limits<int32_t>::max()) ++item.animationCounter;
  }
}

void CMenuBase::DrawItems() {
  if (g_pTextureList == nullptr) return;
  const uint32_t plain_colour = m_workEnable == 1 ? kOpaqueWhite : kHalfWhite;
  for (const MenuItem& item : m_items) {
    if (item.page != m_page) continue;
    if (item.kind == kItemSlideSideways || item.kind == kItemSlideFourWays) {
      DrawSliding(item);
      continue;
    }
    CTextureData* texture = g_pTextureList->LookupTexture(item.textureName);
    if (texture == nullptr) continue;
    texture->DrawRect(item.source[0], item.source[1], item.source[2], item.source[3],
                      item.destination[0], item.destination[1], item.destination[2],
                      item.destination[3], plain_colour, kSecondColour);
  }
}

void CMenuBase::DrawSliding(const MenuItem& item) {
  CTextureData* texture = g_pTextureList->LookupTexture(item.textureName);
  if (texture == nullptr) return;
  // Widened to 64 bits because the counter may reach the int32_t maximum, where the
  // multiplications below would overflow. At counter 5 the item is 26 pixels off with alpha 40.
  const int64_t a = item.animationCounter;
  const int32_t d = static_cast<int32_t>(std::max<int64_t>((kSlideFrames - a) * kSlideStep, 0));
  int64_t alpha = std::min(a * kSlideAlphaStep, kSlideAlphaMax);
  if (m_workEnable == 0) alpha = std::min(alpha, kSlideAlphaIdle);
  alpha = std::max<int64_t>(alpha, 0);

  int32_t dx = 0, dy = 0;
  const int32_t s = item.column + item.row;
  if (item.kind == kItemSlideSideways) {
    // Even cell sums come in from the left and odd ones from the right, so neighbouring cells
    // slide in from opposite sides.
    dx = (s % 2 == 0) ? -d : d;
  } else {
    // The C remainder: a negative cell sum (never made by the screens) keeps its sign.
    switch (s % 4) {
      // Successive cell sums start from the right, below, the left and above.
      case 0: dx = d; break;
      case 1: dy = d; break;
      case 2: dx = -d; break;
      case 3: dy = -d; break;
      default: break;
    }
  }
  const uint32_t colour = (static_cast<uint32_t>(alpha) << 24) + 0x00FFFFFFu;
  texture->DrawRect(item.source[0], item.source[1], item.source[2], item.source[3],
                    item.destination[0] + dx, item.destination[1] + dy,
                    item.destination[2] + dx, item.destination[3] + dy, colour, kSecondColour);
}

// The first match wins. The pointer goes into m_items, so adding an item may invalidate it.
MenuItem* CMenuBase::CursorItem() {
  for (MenuItem& item : m_items) {
    if (item.page == m_page && item.column == m_cursorColumn && item.row == m_cursorRow) {
      return &item;
    }
  }
  return nullptr;
}

void CMenuBase::DrawCursor() {
  const MenuItem* item = CursorItem();
  if (item == nullptr) return;
  // The additive mode is still set on return, and DrawItems sets none of its own.
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBlendMode(kBlendAdditive);
  // Repeats the highlight in all three colour channels: 128 gives 0xFF808080. Added to the item
  // beneath, 0 changes nothing and 255 brightens most.
  const uint32_t colour = m_workEnable == 1
                              ? 0xFF000000u + static_cast<uint32_t>(m_highlight) * 0x010101u
                              : kGreyCursor;
  if (g_pTextureList != nullptr) {
    if (CTextureData* texture = g_pTextureList->LookupTexture(item->textureName)) {
      texture->DrawRect(item->source[0], item->source[1], item->source[2], item->source[3],
                        item->destination[0], item->destination[1], item->destination[2],
                        item->destination[3], colour, kSecondColour);
    }
  }
  // From 0 the level climbs by 8 to 248, is clamped from 256 to 255 and turns; it then falls to 7,
  // is clamped from -1 to 0 and turns again, 32 draws each way.
  m_highlight += m_highlightStep;
  if (m_highlight > kHighlightMax) {
    m_highlight = kHighlightMax;
    m_highlightStep = -m_highlightStep;
  } else if (m_highlight < 0) {
    m_highlight = 0;
    m_highlightStep = -m_highlightStep;
  }
}
