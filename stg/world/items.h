// Items: the pickups of a play (extra lives, bombs, point items paid by the height they are
// taken at, bonus items that bullets turn into) and their manager, task 1013 (work 4, draw 3),
// which owns them. An item rises and slows, then falls; drawn to the player it homes in; within
// 24 pixels of the player it is taken and, for points and bonuses, shows its value for half a
// second while it rises and fades.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/owning_walk_list.h"
#include "base/task.h"
#include "directx/sprite_quad.h"

class CSpriteList;

enum STGItemKind : int32_t {
  ITEM_1UP = 0,
  ITEM_BOMB = 1,
  ITEM_SCORE = 2,
  ITEM_BONUS = 3,
};

class CSTGItemBase : public CTaskWorkSpace {
 public:
  // The removal margins around the back buffer.
  static constexpr float kMarginX = 50.0f;
  static constexpr float kMarginTop = 100.0f;
  static constexpr float kMarginBottom = 50.0f;
  // Frames a taken item shows its value.
  static constexpr int32_t kShownFrames = 30;

  CSTGItemBase(int32_t kind, float x, float y, const SourceRect& rect, uint32_t marker_colour);

  // The removal check (CheckRemove), then the move.
  void Work() override;
  // Appends the item's sprites to the manager's lists.
  void Render() override;
  virtual void Move();
  // Taken by the player; `collect_line` is the player's item collect line.
  virtual void Collect(int32_t collect_line) = 0;

  // The angle in degrees, in [0, 360), from the item to the player; 90 without a player.
  double ComputeAngleToPlayer() const;
  // The value as digits on the manager's digit list.
  void DrawValue();

  int32_t m_value = 0;
  int32_t m_kind = ITEM_SCORE;
  int32_t m_itemId = 0;
  int32_t m_frameCounter = 0;
  int32_t m_shownCounter = 0;
  float m_x = 0.0f;
  float m_y = 0.0f;
  float m_speed = 3.0f;
  float m_angle = 270.0f;
  SourceRect m_rect;
  int32_t m_alpha = 255, m_red = 255, m_green = 255, m_blue = 255;
  int32_t m_autoCollect = 0;
  int32_t m_collected = 0;
  // The colour of the marker shown while the item is above the play area; 0 draws none.
  uint32_t m_markerColour = 0;

 protected:
  // Leaves the manager at once (the memory goes with the next sweep).
  void DeleteSelf();

 private:
  friend class CSTGItemManager;
  // The item's entry in the manager's list.
  size_t m_slot = static_cast<size_t>(-1);
};

class CSTGItem_1UP : public CSTGItemBase {
 public:
  CSTGItem_1UP(float x, float y);
  void Collect(int32_t collect_line) override;
};

class CSTGItem_Bomb : public CSTGItemBase {
 public:
  CSTGItem_Bomb(float x, float y);
  void Collect(int32_t collect_line) override;
};

class CSTGItem_Score : public CSTGItemBase {
 public:
  // The value of a point item taken at y: 10000 at or above the collect line, falling to 0 at
  // the bottom of the play area (and below 0 under it).
  static int32_t ValueAtHeight(float y, int32_t collect_line, int32_t play_bottom);

  CSTGItem_Score(float x, float y);
  void Collect(int32_t collect_line) override;
};

class CSTGItem_Bonus : public CSTGItemBase {
 public:
  // Collected automatically.
  CSTGItem_Bonus(int32_t x, int32_t y, int32_t value);
  void Collect(int32_t collect_line) override;
};

class CSTGItemManager : public CTaskWorkSpace {
 public:
  static constexpr const char* kItemTexture = "img\\Item.png";
  static constexpr const char* kDigitTexture = "img\\Font.png";
  // The player takes an item closer than this.
  static constexpr float kPickupDistance = 24.0f;

  // Loads the item picture and becomes g_pSTGItemManager.
  CSTGItemManager();
  ~CSTGItemManager() override;
  CSTGItemManager(const CSTGItemManager&) = delete;
  CSTGItemManager& operator=(const CSTGItemManager&) = delete;

  // Every item's Work, the list compacted, then the pickups.
  void Work() override;
  // Every item's sprites, then the two lists.
  void Render() override;

  // The manager owns the item from here on: it gets the next id, which is returned.
  int32_t AddItem(CSTGItemBase* item);
  // The first item with the id is destroyed at once: 1, or 0 when none has it.
  int DeleteItem(int32_t id);
  // This very item leaves (an item deleting itself from its Work).
  void RemoveItem(CSTGItemBase* item);
  int DeleteAllItems();
  // Every item homes on the player.
  void CollectAll();

  size_t CountItems() const;
  // The list's entries in order (null for an item that left during this frame).
  std::vector<CSTGItemBase*> GetItems() const;
  CSpriteList& ItemList() { return *m_itemList; }
  CSpriteList& DigitList() { return *m_digitList; }

 protected:
  // Destroys every item and the picture.
  void LeavePlay() override;

 private:
  // The emptied entries unlinked.
  void Compact();

  // An item that leaves during a walk is freed once the walk has ended, else at once.
  OwningWalkList<CSTGItemBase> m_items;
  int32_t m_nextId = 0;
  std::unique_ptr<CSpriteList> m_itemList;
  std::unique_ptr<CSpriteList> m_digitList;
};

// The item manager while it exists (set by its constructor, cleared by its leaving step).
extern CSTGItemManager* g_pSTGItemManager;
