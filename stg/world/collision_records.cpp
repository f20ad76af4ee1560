/*
 * Keeps the collision records' lookup lists: a hash table from a shot to its newest record, and
 * per-record chains of the enemies hit. Both link by index, and Clear empties them together
 * because old indices mean nothing once the lists are empty.
 */
#include "stg/world/collision_records.h"

#include <cstdint>

size_t ShotRecordIndex::Hash(const CSTGShotBase* shot, size_t mask) {
  uint64_t v = reinterpret_cast<uintptr_t>(shot);
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdULL;
  v ^= v >> 33;
  return static_cast<size_t>(v) & mask;
}

int32_t ShotRecordIndex::Find(const CSTGShotBase* shot) const {
  if (m_slots.empty() || shot == nullptr) return -1;
  const size_t mask = m_slots.size() - 1;
  // The mask wraps the probe, which needs a power-of-two table size. A slot with an old stamp
  // counts as free and ends the search.
  for (size_t i = Hash(shot, mask);; i = (i + 1) & mask) {
    const Slot& s = m_slots[i];
    if (s.stamp != m_stamp) return -1;
    if (s.shot == shot) return s.first;
  }
}

int32_t ShotRecordIndex::Push(const CSTGShotBase* shot, int32_t record) {
  // At least half the slots stay free, so the probes always end. With 256 slots, 128 shots fit and
  // the next Push doubles the table.
  if ((m_count + 1) * 2 > m_slots.size()) Grow();
  const size_t mask = m_slots.size() - 1;
  for (size_t i = Hash(shot, mask);; i = (i + 1) & mask) {
    Slot& s = m_slots[i];
    if (s.stamp != m_stamp) {
      s.shot = shot;
      s.first = record;
      s.stamp = m_stamp;
      ++m_count;
      return -1;
    }
    if (s.shot == shot) {
      // The caller gets the record replaced as the shot's newest, or -1 for a new shot.
      const int32_t previous = s.first;
      s.first = record;
      return previous;
    }
  }
}

void ShotRecordIndex::Grow() {
  std::vector<Slot> old;
  old.swap(m_slots);
  m_slots.assign(old.empty() ? 256 : old.size() * 2, Slot{});
  const size_t mask = m_slots.size() - 1;
  for (const Slot& o : old) {
    if (o.stamp != m_stamp) continue;
    // The mask has changed, so each current entry needs a new place.
    size_t i = Hash(o.shot, mask);
    while (m_slots[i].stamp == m_stamp) i = (i + 1) & mask;
    m_slots[i] = o;
  }
}

void ShotRecordIndex::Clear() {
  m_count = 0;
  if (++m_stamp == 0) {
    // After 2^32 frames the stamps come round: start the table afresh once.
    for (Slot& s : m_slots) s.stamp = 0;
    m_stamp = 1;
  }
}

bool HitRecordLists::HasEnemyHit(const HitRecord& r, int32_t enemy) const {
  for (int32_t i = r.firstEnemyHit; i >= 0; i = enemyHits[i].next) {
    if (enemyHits[i].enemy == enemy) return true;
  }
  return false;
}

void HitRecordLists::AddEnemyHit(HitRecord& r, int32_t enemy) {
  // The new entry goes in front and points to the former first one; duplicates are not checked
  // here.
  enemyHits.push_back({enemy, r.firstEnemyHit});
  r.firstEnemyHit = static_cast<int32_t>(enemyHits.size() - 1);
}

void HitRecordLists::Clear() {
  bodies.clear();
  attacks.clear();
  bombs.clear();
  playerBodies.clear();
  againstEnemies.clear();
  againstPlayer.clear();
  enemyHits.clear();
  shotIndex.Clear();
}
