// The collision resolver: task 1010 (work 5, draw 5), which settles every collision of a frame
// after everything has moved. Objects register the shapes they have this frame (bodies,
// attacks, bomb areas); its Work tests them against each other and applies hits, misses,
// grazes, bullet erasing, damage and score; its after-frame pass forgets them. It also answers
// the two questions moving objects ask (near the player? which enemy?).
//
// The operations are virtual so that tests can put a recording double in the resolver's place
// (tests/stg/support/recording_collision_resolver.h); collision_resolver.cpp implements them.
#pragma once

#include <cstdint>

#include "base/task.h"
#include "stg/world/collision_records.h"

class CSTGShotBase;

class CSTGTaskHit;
// The resolver while it exists (set by its constructor, cleared by its leaving step), else null.
inline CSTGTaskHit* g_pSTGTaskHit = nullptr;

class CSTGTaskHit : public CTaskWorkSpace {
 public:
  // Sides of a shape.
  static constexpr int32_t kSidePlayer = 0;
  static constexpr int32_t kSideEnemy = 1;
  static constexpr int32_t kSideSpell = 2;
  // GetAngleToEnemy's answer when no enemy qualifies.
  static constexpr double kNoEnemyAngle = 65792.0;

  CSTGTaskHit() { g_pSTGTaskHit = this; }
  ~CSTGTaskHit() override { Leave(); }

  // The frame's pass over the records, in the order: bodies against attacks, erasing bomb
  // areas against enemy bullets, bomb areas against enemy bodies.
  void Work() override;
  // Forgets every record (it runs several times a frame; the later runs find nothing).
  void AfterFrame() override;
  CSTGTaskHit(const CSTGTaskHit&) = delete;
  CSTGTaskHit& operator=(const CSTGTaskHit&) = delete;

  // Each Add makes one record for this frame's pass (active, not yet hit, damage 1.0 unless
  // given). Side 0 bodies also enter the player-body list.
  virtual void AddBodyCircle(float x, float y, float r, int32_t side, int32_t owner_id);
  // `flag` is the hit-list flag: 0, a player-side record that hits an enemy disables every
  // other record of the same shot for the rest of the frame; 1, the record goes on and damages
  // each enemy at most once. `shot` may be null (an enemy's touch circle).
  virtual void AddAttackCircle(float x, float y, float r, int32_t side, int32_t flag,
                               CSTGShotBase* shot);
  // A player-side attack circle with its damage.
  virtual void AddAttackCircleWithDamage(float x, float y, float r, double damage, int32_t flag,
                                         CSTGShotBase* shot);
  // The record's half width is width x 0.5 (the shots pass half their drawn width already).
  virtual void AddAttackSegment(float x1, float y1, float x2, float y2, float width,
                                int32_t side, double damage, int32_t flag,
                                CSTGShotBase* shot);
  // Bomb areas damage enemies once per frame each and, with `erasing` not 0, erase enemy
  // bullets. The owner is the effect's or the bullet's object id, which a touch reaches back.
  virtual void AddBombCircle(float x, float y, float r, int32_t side, double damage,
                             int32_t erasing, int32_t owner_id);
  // The half width is stored as given.
  virtual void AddBombSegment(float x1, float y1, float x2, float y2, float half_width,
                              int32_t side, double damage, int32_t erasing,
                              int32_t owner_id);

  // Deactivates every attack record of the shot. The shot manager calls it whenever a shot
  // leaves the play while records of the current generation may name it, so no record ever
  // points at a destroyed shot. Its cost must follow that shot's own records, not all of them
  // (thousands of shots may leave in one frame): index the records by shot.
  virtual void ForgetShot(const CSTGShotBase* shot);

  // True when (x, y) lies within r + the body's radius + the player's graze radius + 36 of
  // the centre of some player body of this frame; enemy bullets register nothing otherwise.
  virtual bool IsNearPlayer(int32_t x, int32_t y, int32_t r);
  // Degrees towards the first qualifying enemy body circle, or kNoEnemyAngle.
  virtual double GetAngleToEnemy(float x, float y);

  // Changes whenever the resolver drops its records (its after-frame pass): a shot that last
  // registered under another generation is named by no record, and its deletion needs no
  // ForgetShot.
  uint64_t GetRecordGeneration() const { return m_recordGeneration; }

 protected:
  void LeavePlay() override {
    if (g_pSTGTaskHit == this) g_pSTGTaskHit = nullptr;
  }

  // The implementation adds 1 every time it drops its records.
  uint64_t m_recordGeneration = 1;

 private:
  // The steps of Work.
  void BodiesAgainstAttacks(double graze_radius);
  void BombsAgainstEnemyShots();
  void BombsAgainstEnemyBodies();
  void AddAttack(const HitRecord& record);
  // The player's graze radius as the near test reads it (0 without a player).
  double NearGrazeRadius();

  HitRecordLists m_records;
  // The latest reading of the near test and the shot walk and task lists it stands for.
  double m_nearGraze = 0.0;
  uint64_t m_nearWalk = 0;
  uint64_t m_nearTaskVersion = 0;
  const void* m_nearTasks = nullptr;
};
