#include "stg/world/stg_task_enemy.h"


#include "directx/text_texture.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/enemy_base.h"
#include "stg/world/enemy_script_kw.h"

CSTGTaskEnemy* g_pSTGTaskEnemy = nullptr;

CSTGTaskEnemy::CSTGTaskEnemy() : m_slots(kSlotCount) { g_pSTGTaskEnemy = this; }

CSTGTaskEnemy::~CSTGTaskEnemy() { Leave(); }

void CSTGTaskEnemy::LeavePlay() {
  m_closing = true;
  if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->DeleteAllShots();
  // The leaving enemies' last events may make enemies; those are refused, so one pass empties
  // every slot.
  for (int i = 0; i < kSlotCount; ++i) {
    if (m_slots[i] != nullptr) Destroy(i);
  }
  // The shot scripts those last events fired go while there is still an enemy manager, which
  // a KW shot script's "Finalize" needs.
  if (g_pSTGTaskShot != nullptr && g_pSTGTaskShot->CountShots() != 0) {
    g_pSTGTaskShot->DeleteAllShots();
  }
  if (g_pSTGTaskEnemy == this) g_pSTGTaskEnemy = nullptr;
}

void CSTGTaskEnemy::Work() {
  // An enemy added during the walk into a higher slot works in this frame, into a lower one in
  // the next: kept, it decides the timing of scripts that make enemies.
  WalkPlayObjects(m_slots, [](CSTGEnemyBase* enemy) { enemy->Work(); });
}

void CSTGTaskEnemy::Render() {
  const bool whole = WalkPlayObjects(m_slots, [](CSTGEnemyBase* enemy) { enemy->Render(); });
  if (!whole || PlayEndAsked()) return;
  if (g_pTextTexture != nullptr) g_pTextTexture->SetColors(1, 64, 64, 255, 255, 255, 255);
}

int CSTGTaskEnemy::FirstEmptySlot() const {
  for (int i = 0; i < kSlotCount; ++i) {
    if (m_slots[i] == nullptr) return i;
  }
  return -1;
}

int32_t CSTGTaskEnemy::TakeChildId() {
  // Two live enemies never share an id: ids still held are passed over. A free slot means at
  // most 255 enemies live, so one of the 256 child ids is always free.
  for (int tries = 0; tries < kIdTableSize; ++tries) {
    const int32_t id = m_nextChildId;
    m_nextChildId = m_nextChildId + 1 >= kIdTableSize ? 1 : m_nextChildId + 1;
    if (GetEnemy(id) == nullptr) return id;
  }
  return m_nextChildId;
}

int CSTGTaskEnemy::AddInitialisedEnemy(CSTGEnemyBase* enemy, bool boss, bool enter_boss) {
  if (m_closing) return 0;
  const int slot = FirstEmptySlot();
  if (slot < 0) return 0;
  const int32_t id = boss ? 0 : TakeChildId();
  enemy->m_taskId = id;
  m_slots.Place(static_cast<size_t>(slot), std::unique_ptr<CSTGEnemyBase>(enemy));
  if (!boss || enter_boss) m_idTable[id] = enemy;
  return 1;
}

int CSTGTaskEnemy::AddEnemy(CSTGEnemyScriptKW* enemy) {
  // The id is taken before the enemy initialises: a child its "Initialize" makes gets the next.
  if (AddInitialisedEnemy(enemy, false, false) == 0) return 0;
  enemy->Initialize();
  return 1;
}

int CSTGTaskEnemy::AddBoss(CSTGEnemyScriptKW* enemy) {
  if (AddInitialisedEnemy(enemy, true, false) == 0) return 0;
  enemy->Initialize();
  return 1;
}

void CSTGTaskEnemy::Destroy(int slot) {
  CSTGEnemyBase* enemy = m_slots[slot];
  const int32_t id = enemy->m_taskId;
  if (id >= 0 && id < kIdTableSize && m_idTable[id] == enemy) m_idTable[id] = nullptr;
  // The slot empties first, so what the leaving step makes never finds the leaving enemy; the
  // enemy itself stays until no walk of the slots runs (it may be the one working now).
  // A leaving step may make others leave (a boss its children): the enemies are freed once the
  // first of them has finished.
  m_slots.Remove(static_cast<size_t>(slot));
  ++m_leaving;
  enemy->Leave();
  if (--m_leaving == 0) m_slots.FreeRemoved();
}

int CSTGTaskEnemy::DeleteEnemyById(int32_t id) {
  const int slot = FindSlotIndex(id);
  if (slot < 0) return 0;
  Destroy(slot);
  return 1;
}

int CSTGTaskEnemy::DeleteEnemy(CSTGEnemyBase* enemy) {
  for (int i = 0; i < kSlotCount; ++i) {
    if (m_slots[i] == enemy && enemy != nullptr) {
      Destroy(i);
      return 1;
    }
  }
  return 0;
}

int CSTGTaskEnemy::DeleteAllEnemies() {
  for (int i = 0; i < kSlotCount; ++i) {
    if (m_slots[i] != nullptr) Destroy(i);
  }
  return 1;
}

int CSTGTaskEnemy::DeleteAllChildren() {
  for (int i = 0; i < kSlotCount; ++i) {
    if (m_slots[i] != nullptr && m_slots[i]->m_taskId != 0) Destroy(i);
  }
  return 1;
}

int CSTGTaskEnemy::SetLifeZeroToAll() {
  for (int i = 0; i < kSlotCount; ++i) {
    if (CSTGEnemyBase* enemy = m_slots[i]) enemy->m_life = 0.0;
  }
  return 1;
}

int CSTGTaskEnemy::SetLifeZeroToAllWithoutBoss() {
  for (int i = 0; i < kSlotCount; ++i) {
    if (CSTGEnemyBase* enemy = m_slots[i]; enemy != nullptr && enemy->m_taskId != 0) {
      enemy->m_life = 0.0;
    }
  }
  return 1;
}

int CSTGTaskEnemy::FindSlotIndex(int32_t id) const {
  for (int i = 0; i < kSlotCount; ++i) {
    if (m_slots[i] != nullptr && m_slots[i]->m_taskId == id) return i;
  }
  return -1;
}

CSTGEnemyBase* CSTGTaskEnemy::GetEnemy(int32_t id) const {
  const int slot = FindSlotIndex(id);
  return slot < 0 ? nullptr : m_slots[slot];
}

CSTGEnemyBase* CSTGTaskEnemy::GetIdTableEntry(int32_t id) const {
  return id >= 0 && id <= kLastObjectId ? m_idTable[id] : nullptr;
}

int CSTGTaskEnemy::CountEnemies() const { return static_cast<int>(m_slots.Count()); }

void CSTGTaskEnemy::BeginEnum() {
  m_enum.clear();
  for (int i = 0; i < kSlotCount; ++i) {
    if (const CSTGEnemyBase* enemy = m_slots[i]) m_enum.push_back(enemy->m_taskId);
  }
}

int32_t CSTGTaskEnemy::GetEnumId(int32_t index) const {
  if (m_enum.empty()) return -1;
  if (index < 0) index = 0;
  if (index >= GetEnumCount()) index = GetEnumCount() - 1;
  return m_enum[index];
}
