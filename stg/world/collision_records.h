// The collision resolver's records of one frame: every registered body, attack and bomb area
// in plain arrays that keep their storage from frame to frame (a frame allocates nothing once
// the arrays have grown to the play's size), the enemies each record has damaged, and the index
// from a shot to its attack records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CSTGShotBase;

struct HitRecord {
  static constexpr int32_t kCircle = 1;
  static constexpr int32_t kSegment = 2;

  int32_t active = 1;
  int32_t hit = 0;
  // Bodies: the owner id (an enemy's id); bomb areas: the owning effect's or bullet's id.
  int32_t owner = 0;
  int32_t shape = kCircle;
  int32_t side = 0;
  float x = 0, y = 0, r = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float halfWidth = 0;
  double damage = 1.0;
  // Drawn when the record hits; stored, never read (their draws keep replays in step).
  float hitAngle = 0;
  float hitPointX = 0, hitPointY = 0;
  // 1: damages each enemy at most once this frame.
  int32_t hitListFlag = 0;
  CSTGShotBase* shot = nullptr;
  int32_t erasing = 0;
  // The record's enemies hit: the first link in the resolver's link array, -1 for none.
  int32_t firstEnemyHit = -1;
  // Attacks: the next attack record of the same shot, -1 for none.
  int32_t nextOfShot = -1;
};

// From a shot to the first of its attack records this frame (the records chain on through
// nextOfShot). Open addressing over a table that is kept between frames; a frame's entries are
// those stamped with its stamp, so forgetting them all costs nothing.
class ShotRecordIndex {
 public:
  // The first record of the shot, or -1.
  int32_t Find(const CSTGShotBase* shot) const;
  // Makes `record` the shot's first record; the previous first (or -1) is returned, for the
  // record to chain to.
  int32_t Push(const CSTGShotBase* shot, int32_t record);
  void Clear();

 private:
  struct Slot {
    const CSTGShotBase* shot = nullptr;
    int32_t first = -1;
    uint32_t stamp = 0;
  };
  static size_t Hash(const CSTGShotBase* shot, size_t mask);
  void Grow();

  std::vector<Slot> m_slots;
  size_t m_count = 0;
  uint32_t m_stamp = 1;
};

// Every record of the frame, in registration order per list.
struct HitRecordLists {
  std::vector<HitRecord> bodies;
  std::vector<HitRecord> attacks;
  std::vector<HitRecord> bombs;
  // Indices into bodies of the player's (side 0) bodies.
  std::vector<int32_t> playerBodies;
  // Indices into attacks, in registration order: those that can touch an enemy body (sides 0
  // and 2) and those that can touch the player (side 1). Pairs of one side never meet.
  std::vector<int32_t> againstEnemies;
  std::vector<int32_t> againstPlayer;
  struct EnemyHitLink {
    int32_t enemy;
    int32_t next;
  };
  std::vector<EnemyHitLink> enemyHits;
  ShotRecordIndex shotIndex;
  // The enemy bullets as the erasing bomb areas see them, gathered once a pass (positions side
  // by side, so that testing every bullet against an area is a plain loop), and which of them
  // the area touches.
  std::vector<float> shotX;
  std::vector<float> shotY;
  std::vector<CSTGShotBase*> shotPointers;
  std::vector<uint8_t> shotTouched;

  bool HasEnemyHit(const HitRecord& r, int32_t enemy) const;
  void AddEnemyHit(HitRecord& r, int32_t enemy);
  // Forgets every record; the storage stays.
  void Clear();
};
