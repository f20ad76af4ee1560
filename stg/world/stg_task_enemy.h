// The enemy manager: task 1007 (work 2, draw 2), the one owner of every live enemy of a stage in
// 256 slots. It hands out the enemy ids, runs the enemies' Work and Render in slot order, keeps
// the id table the object built-ins read, and offers the look-ups, the mass operations and the
// enumeration snapshot of the enemy built-ins.
//
// Enemies leave while the manager walks its slots (they die in their own Work, a boss takes its
// children with it, a failing drawing clears the field): a leaving enemy's slot is emptied
// before its leaving step runs, which runs at once (the enemy is freed after the walk), and the
// walks look at each slot afresh. A
// script error that ends the play only asks for the end, which comes after the walk: the walk
// stops at the enemy that asked.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/owning_walk_list.h"
#include "base/task.h"

class CSTGEnemyBase;
class CSTGEnemyScriptKW;

class CSTGTaskEnemy : public CTaskWorkSpace {
 public:
  static constexpr int kSlotCount = 256;
  // Ids 0 (the boss) to 256; children take 1 .. 256 in turn.
  static constexpr int kIdTableSize = 257;
  // The object built-ins find enemies under ids 0 .. 255 only.
  static constexpr int32_t kLastObjectId = 255;

  CSTGTaskEnemy();
  ~CSTGTaskEnemy() override;
  CSTGTaskEnemy(const CSTGTaskEnemy&) = delete;
  CSTGTaskEnemy& operator=(const CSTGTaskEnemy&) = delete;

  void Work() override;
  // Then the text colours go back to the gradient from (64, 64, 255) to white, which enemy
  // scripts may have changed.
  void Render() override;

  // Takes the first empty slot and gives the enemy the next free child id, enters it in the id
  // table and initialises it (the result of the initialisation is not looked at). 1, or 0 when
  // every slot is full (the caller still owns the enemy).
  int AddEnemy(CSTGEnemyScriptKW* enemy);
  // The same under id 0, not entered in the id table (the object built-ins do not see a boss).
  int AddBoss(CSTGEnemyScriptKW* enemy);
  // Stores an enemy that its creator has already initialised, under the next child id or as
  // the boss (also entered in the id table when `enter_boss` is set). For enemies driven by
  // another script language. 1, or 0 when full.
  int AddInitialisedEnemy(CSTGEnemyBase* enemy, bool boss, bool enter_boss);

  // The first enemy with the id leaves its slot and is destroyed at once: 1, else 0.
  int DeleteEnemyById(int32_t id);
  // This very enemy leaves its slot and is destroyed (how an enemy removes itself; another
  // enemy under the same id is never touched): 1, or 0 when it holds no slot here.
  int DeleteEnemy(CSTGEnemyBase* enemy);
  // Every enemy destroyed; 1.
  virtual int DeleteAllEnemies();
  // Every enemy but those of id 0; 1.
  int DeleteAllChildren();
  // Life 0.0 to every enemy (or every one but the boss); they die in their next Work. 1.
  int SetLifeZeroToAll();
  int SetLifeZeroToAllWithoutBoss();

  // The index of the first slot whose enemy has the id, or -1.
  int FindSlotIndex(int32_t id) const;
  // The first enemy in slot order with the id, or null.
  CSTGEnemyBase* GetEnemy(int32_t id) const;
  CSTGEnemyBase* GetBoss() const { return GetEnemy(0); }
  CSTGEnemyBase* GetSlot(int index) const {
    return index >= 0 && index < kSlotCount ? m_slots[index] : nullptr;
  }
  // The id table's entry for an object id (0 .. 255); null for any other id.
  CSTGEnemyBase* GetIdTableEntry(int32_t id) const;
  int CountEnemies() const;

  // The snapshot of the ids of the occupied slots, in slot order; it does not follow later
  // arrivals and departures.
  void BeginEnum();
  int32_t GetEnumCount() const { return static_cast<int32_t>(m_enum.size()); }
  // The id at the index, the index clamped into the snapshot; -1 for an empty snapshot.
  int32_t GetEnumId(int32_t index) const;

 protected:
  // Deletes every shot first (while the shot manager exists), then every enemy, then the shots
  // that the enemies' last events fired, if any.
  void LeavePlay() override;

 private:
  int FirstEmptySlot() const;
  // The next child id no live enemy holds, and the counter moved past it.
  int32_t TakeChildId();
  // Empties the slot and the enemy's id table entry (only when it names this enemy), runs the
  // enemy's leaving step and frees it (after the outermost walk of the slots, when one runs).
  void Destroy(int slot);

  // Advanced past each id handed out; back to 1 after 256.
  int32_t m_nextChildId = 1;
  std::array<CSTGEnemyBase*, kIdTableSize> m_idTable{};
  std::vector<int32_t> m_enum;
  // kSlotCount slots.
  OwningWalkList<CSTGEnemyBase> m_slots;
  // Set by the leaving step: enemies added by the leaving enemies' last events are refused.
  bool m_closing = false;
  // Leaving steps under way.
  int m_leaving = 0;
};

// The enemy manager while it exists (set by its constructor), else null.
extern CSTGTaskEnemy* g_pSTGTaskEnemy;
