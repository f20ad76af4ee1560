/*
 * Moves, draws and pays out a play's pickups. Each frame the manager's Work walks the items, which
 * move or remove themselves, then closes the gaps in its list, and only then calls Collect on
 * those near the player. Points and bonuses stay in the list with m_collected at 1 to show their
 * value, while a life or a bomb leaves at once. To be drawn, the items append to the manager's two
 * sprite lists. They reach the manager through g_pSTGItemManager, so without it they neither draw
 * nor leave.
 */
#include "stg/world/items.h"

#include <cmath>

#include "base/real_to_int.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "directx/sprite_list.h"
#include "directx/texture_list.h"
#include "platform/gfx_device.h"
#include "stg/host/play_field.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/player_base.h"
#include "stg/player/player_world.h"
#include "stg/world/stg_object_base.h"

CSTGItemManager* g_pSTGItemManager = nullptr;

namespace {

// The point item's value at or above the collect line.
constexpr int32_t kFullPointValue = 10000;
// System sound effects of a pickup.
constexpr int kExtendSE = 11;
constexpr int kItemSE = 12;
// The marker above the play area and the digits' cells.
constexpr SourceRect kMarkerRect = {112, 1, 126, 11};
constexpr float kMarkerDrop = 5.0f;
constexpr int32_t kDigitCell = 36;
constexpr int32_t kDigitCellHeight = 31;
constexpr int32_t kDigitWidth = 7;
constexpr int32_t kDigitHeight = 14;
constexpr float kItemDepth = 1.0f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kNoSpecular = 0x00FFFFFFu;

constexpr SourceRect k1UpRect = {1, 1, 16, 16};
constexpr SourceRect kBombRect = {20, 1, 35, 16};
constexpr SourceRect kScoreRect = {1, 20, 16, 35};
constexpr SourceRect kBonusRect = {20, 20, 35, 35};
constexpr uint32_t k1UpMarker = 0xFFF31BE3u;
constexpr uint32_t kBombMarker = 0xFF20FF7Fu;
constexpr uint32_t kScoreMarker = 0xFF2B10FFu;

uint32_t Byte(int32_t v) { return static_cast<uint32_t>(v) & 0xFFu; }


}  // namespace

CSTGItemBase::CSTGItemBase(int32_t kind, float x, float y, const SourceRect& rect,
                           uint32_t marker_colour)
    : m_kind(kind), m_x(x), m_y(y), m_rect(rect), m_markerColour(marker_colour) {}

void CSTGItemBase::DeleteSelf() {
  if (g_pSTGItemManager != nullptr) g_pSTGItemManager->RemoveItem(this);
}

// The checks come before the move, so an item that moves past a margin is removed in its next
// Work.
void CSTGItemBase::Work() {
  const float w = static_cast<float>(gfx::kBackBufferWidth);
  const float h = static_cast<float>(gfx::kBackBufferHeight);
  if (m_x < -kMarginX || m_x > w + kMarginX || m_y < -kMarginTop || m_y > h + kMarginBottom) {
    DeleteSelf();
    return;
  }
  if (m_collected == 1) {
    ++m_shownCounter;
    // The item lives on while the counter goes from 1 to 30, and 31 removes it. In those 30 moves
    // m_alpha falls from 255 to 255 - 30 * 8 = 15, so the fade ends before it could go negative.
    if (m_shownCounter > kShownFrames) {
      DeleteSelf();
      return;
    }
  }
  Move();
  ++m_frameCounter;
}

double CSTGItemBase::ComputeAngleToPlayer() const {
  const CSTGObjectBase* player = FindPlayerObject();
  // 90 degrees points down the screen, so that without a player a homing item simply drops.
  if (player == nullptr) return 90.0;
  return AngleToPlayerFrom(m_x, m_y, player->m_x, player->m_y);
}

// The order of the cases is their rank: a taken item rises and fades even if it was homing, and
// homing replaces the rise and fall.
void CSTGItemBase::Move() {
  if (m_collected == 1) {
    m_speed = 1.0f;
    m_angle = 270.0f;
    m_alpha -= 8;
  } else if (m_autoCollect == 1) {
    m_angle = static_cast<float>(ComputeAngleToPlayer());
    m_speed = 8.0f;
  } else if (m_frameCounter < 60) {
    // From 3.0 the speed loses 0.05 before each of the first 60 moves, which lifts the item about
    // 88.5 pixels in all. Frame 60 then sets exactly 0, clearing any float remainder, and turns
    // the item down. From frame 61 on it gains 0.05 a frame, up to 2.5 after about 50 frames.
    m_speed -= 0.05f;
  } else if (m_frameCounter == 60) {
    m_speed = 0.0f;
    m_angle = 90.0f;
  } else {
    m_speed += 0.05f;
    if (m_speed > 2.5f) m_speed = 2.5f;
  }
  const double a = static_cast<double>(m_angle * 0.017453292f);
  m_x = static_cast<float>(static_cast<double>(m_x) + std::cos(a) * m_speed);
  m_y = static_cast<float>(static_cast<double>(m_y) + std::sin(a) * m_speed);
}

void CSTGItemBase::Render() {
  CSTGItemManager* items = g_pSTGItemManager;
  if (items == nullptr) return;
  if (m_collected == 1) {
    DrawValue();
    return;
  }
  const int32_t top = kPlayField.top;
  if (static_cast<float>(top) > m_y) {
    if (m_markerColour == 0) return;
    items->ItemList().AddSprite(kMarkerRect.left, kMarkerRect.top, kMarkerRect.right,
                                kMarkerRect.bottom, m_x, static_cast<float>(top) + kMarkerDrop,
                                kItemDepth, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, m_markerColour,
                                kNoSpecular);
    return;
  }
  items->ItemList().AddSprite(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom, m_x, m_y,
                              kItemDepth, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, kWhite, kNoSpecular);
}

void CSTGItemBase::DrawValue() {
  CSTGItemManager* items = g_pSTGItemManager;
  if (items == nullptr) return;
  // The digits of the magnitude: a value taken below the play area is negative.
  int64_t v = m_value;
  // v has 64 bits, so even the lowest int32_t can be negated.
  if (v < 0) v = -v;
  char digits[24];
  int n = 0;
  // The digits come out last one first, and a value of 0 still gives one digit. 370 is stored as
  // 0, 7, 3; the drawing loop reads it from the end, putting 3 at m_x, 7 at m_x + 7 and 0 at m_x +
  // 14.
  do {
    digits[n++] = static_cast<char>(v % 10);
    v /= 10;
  } while (v != 0);
  const uint32_t colour =
      (Byte(m_alpha) << 24) | (Byte(m_red) << 16) | (Byte(m_green) << 8) | Byte(m_blue);
  const int32_t top = RealToInt(m_y);
  const int32_t bottom = RealToInt(static_cast<double>(m_y) + kDigitHeight);
  for (int k = 1; k <= n; ++k) {
    const int32_t d = digits[n - k];
    const int32_t left = RealToInt(static_cast<double>(m_x) + kDigitWidth * (k - 1));
    // The same sum as the next digit's left edge, so rounding leaves no gap or overlap between
    // digits.
    const int32_t right = RealToInt(static_cast<double>(m_x) + kDigitWidth * k);
    items->DigitList().AddRect(kDigitCell * d, 0, kDigitCell * d + kDigitCell - 1,
                               kDigitCellHeight, left, top, right, bottom, colour, kNoSpecular);
  }
}

CSTGItem_1UP::CSTGItem_1UP(float x, float y) : CSTGItemBase(ITEM_1UP, x, y, k1UpRect, k1UpMarker) {}

void CSTGItem_1UP::Collect(int32_t) {
  if (CSTGPlayerBase* player = FindPlayer()) {
    // Added as unsigned, where overflow wraps instead of being undefined.
    player->m_lives = static_cast<int32_t>(static_cast<uint32_t>(player->m_lives) + 1u);
  }
  PlayerWorld().PlaySystemSE(kExtendSE);
  // Comes last, because outside a walk the item is freed at once.
  DeleteSelf();
}

CSTGItem_Bomb::CSTGItem_Bomb(float x, float y)
    : CSTGItemBase(ITEM_BOMB, x, y, kBombRect, kBombMarker) {}

void CSTGItem_Bomb::Collect(int32_t) {
  if (CSTGPlayerBase* player = FindPlayer()) {
    player->m_bombs = static_cast<float>(RealToInt(player->m_bombs) + 1);
  }
  PlayerWorld().PlaySystemSE(kItemSE);
  DeleteSelf();
}

CSTGItem_Score::CSTGItem_Score(float x, float y)
    : CSTGItemBase(ITEM_SCORE, x, y, kScoreRect, kScoreMarker) {}

// With the line at 128 and the bottom at 448, y 288 gives (1 - 160 / 320) * 10000 = 5000, and y
// 528 gives -2500.
int32_t CSTGItem_Score::ValueAtHeight(float y, int32_t collect_line, int32_t play_bottom) {
  const double l = collect_line;
  if (static_cast<double>(y) <= l) return kFullPointValue;
  // A collect line on the bottom of the play area leaves nothing to divide by: nothing below
  // it is worth anything.
  if (play_bottom == collect_line) return 0;
  const double b = play_bottom;
  return RealToInt((1.0 - (static_cast<double>(y) - l) / (b - l)) * kFullPointValue);
}

void CSTGItem_Score::Collect(int32_t collect_line) {
  // Keeps the manager's pickup walk from taking the item again while it shows its value.
  m_collected = 1;
  m_value = ValueAtHeight(m_y, collect_line, kPlayField.Bottom());
  // Tested before the rate is applied, since a scaled value no longer tells a full one. Less blue
  // tints the digits yellow.
  if (m_value == kFullPointValue) m_blue = 128;
  if (CSTGPlayState* play = g_pSTGSystem) {
    // Gets the unscaled value; m_value is multiplied by the rate only afterwards, for the digits.
    play->AddScoreByRate(m_value);
    ++play->m_pointCount;
    m_value = RealToInt(play->GetRateFactor() * m_value);
  }
  PlayerWorld().PlaySystemSE(kItemSE);
}

CSTGItem_Bonus::CSTGItem_Bonus(int32_t x, int32_t y, int32_t value)
    : CSTGItemBase(ITEM_BONUS, static_cast<float>(x), static_cast<float>(y), kBonusRect, 0) {
  m_value = value;
  m_autoCollect = 1;
}

void CSTGItem_Bonus::Collect(int32_t) {
  m_collected = 1;
  // Without the rate and without the cap.
  if (CSTGPlayState* play = g_pSTGSystem) play->AddScoreUncapped(m_value);
  PlayerWorld().PlaySystemSE(kItemSE);
}

CSTGItemManager::CSTGItemManager() {
  g_pSTGItemManager = this;
  if (g_pTextureList != nullptr) g_pTextureList->LoadTexture(kItemTexture, 0xFF000000u, gfx::kFmtA8R8G8B8);
  m_itemList = std::make_unique<CSpriteList>(g_pDirectGraphics);
  m_itemList->SetTextureName(kItemTexture);
  m_digitList = std::make_unique<CSpriteList>(g_pDirectGraphics);
  m_digitList->SetTextureName(kDigitTexture);
}

// Has to be called here: in a base class's destructor a virtual call no longer reaches this
// class's LeavePlay.
CSTGItemManager::~CSTGItemManager() { Leave(); }

void CSTGItemManager::LeavePlay() {
  DeleteAllItems();
  if (g_pTextureList != nullptr) g_pTextureList->DeleteTexture(kItemTexture);
  // A manager created since has put itself there and must stay.
  if (g_pSTGItemManager == this) g_pSTGItemManager = nullptr;
}

int32_t CSTGItemManager::AddItem(CSTGItemBase* item) {
  item->m_itemId = m_nextId;
  m_nextId = static_cast<int32_t>(static_cast<uint32_t>(m_nextId) + 1u);
  // The list takes ownership, and the entry's index goes into the item so that RemoveItem normally
  // needs no search.
  item->m_slot = m_items.Add(std::unique_ptr<CSTGItemBase>(item));
  return item->m_itemId;
}

void CSTGItemManager::RemoveItem(CSTGItemBase* item) {
  // The item knows its entry: thousands may leave in one frame.
  size_t slot = item->m_slot;
  // The index counts only if its entry still holds this very item. Otherwise a search decides, and
  // an item that isn't in the list is left alone.
  if (slot >= m_items.size() || m_items[slot] != item) {
    slot = m_items.Find(item);
    if (slot == OwningWalkList<CSTGItemBase>::npos) return;
  }
  // An item may leave from inside its own Work or Collect: it is freed after the walk.
  m_items.Remove(slot);
  m_items.FreeRemoved();
}

int CSTGItemManager::DeleteItem(int32_t id) {
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (CSTGItemBase* item = m_items[i]; item != nullptr && item->m_itemId == id) {
      RemoveItem(item);
      return 1;
    }
  }
  return 0;
}

int CSTGItemManager::DeleteAllItems() {
  for (size_t i = 0; i < m_items.size(); ++i) m_items.Remove(i);
  m_items.FreeRemoved();
  Compact();
  return 1;
}

void CSTGItemManager::CollectAll() {
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (CSTGItemBase* item = m_items[i]) item->m_autoCollect = 1;
  }
}

size_t CSTGItemManager::CountItems() const { return m_items.Count(); }

std::vector<CSTGItemBase*> CSTGItemManager::GetItems() const {
  std::vector<CSTGItemBase*> items(m_items.size());
  for (size_t i = 0; i < m_items.size(); ++i) items[i] = m_items[i];
  return items;
}

void CSTGItemManager::Compact() {
  // Compacting shifts entries, so the items' stored indices are written anew; RemoveItem would
  // otherwise fall back to its search.
  m_items.Compact([](CSTGItemBase* item, size_t slot) { item->m_slot = slot; });
}

void CSTGItemManager::Work() {
  // Items added meanwhile (a bullet turned into an item) are reached too.
  if (!WalkPlayObjects(m_items, [](CSTGItemBase* item) { item->Work(); })) return;
  Compact();

  // The pickups come after every item has moved.
  if (const CSTGPlayerBase* player = FindPlayer()) {
    const double px = player->m_x;
    const double py = player->m_y;
    const int32_t line = player->m_itemCollectLine;
    WalkPlayObjects(m_items, [&](CSTGItemBase* item) {
      if (item->m_collected == 1) return;
      const double dx = px - item->m_x;
      const double dy = py - item->m_y;
      // Strictly less: an item exactly 24 pixels away isn't taken, while one at dx 12 and dy 16,
      // so 20 away, is.
      if (std::sqrt(dx * dx + dy * dy) < kPickupDistance) item->Collect(line);
    });
  }
}

void CSTGItemManager::Render() {
  if (!WalkPlayObjects(m_items, [](CSTGItemBase* item) { item->Render(); })) return;
  if (g_pDirectGraphics != nullptr) {
    g_pDirectGraphics->SetBlendMode(1);
    g_pDirectGraphics->SetTextureFilter(6);
  }
  m_itemList->Draw();
  m_digitList->Draw();
}
