// The shot manager: task 1008, the one owner of every bullet and laser of a play. It hands out
// the shot object ids, runs every shot's Work and Render once a frame, draws the sprites the
// shots queued in six batches, offers the mass operations on enemy shots and holds what the
// shot creators read (direction type, colour factors, the auto-delete rectangle, the two
// shot-data tables).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/owning_walk_list.h"
#include "base/task.h"
#include "platform/page_memory.h"
#include "stg/player/shot_batch.h"
#include "stg/player/shot_data.h"
#include "stg/player/shot_math.h"

class CSTGShotBase;
class CSpriteList;

// The auto-delete rectangle in screen pixels.
struct ShotClipRect {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class CSTGTaskShot : public CTaskWorkSpace {
 public:
  // Object ids handed out run from kFirstId to kLastId and then start again; the id table has a
  // slot for every id below kIdTableSize.
  static constexpr int32_t kIdTableSize = 0xA0000;
  static constexpr int32_t kFirstId = 257;
  static constexpr int32_t kLastId = kIdTableSize - 1;
  // The default margin of the auto-delete rectangle around the play area.
  static constexpr float kDefaultClipMargin = 64.0f;
  static constexpr const char* kShotTexture = "img\\Shot.png";

  // Loads "img\Shot.png" for the built-in graphics and becomes g_pSTGTaskShot.
  CSTGTaskShot();
  ~CSTGTaskShot() override;
  CSTGTaskShot(const CSTGTaskShot&) = delete;
  CSTGTaskShot& operator=(const CSTGTaskShot&) = delete;

  // Every shot's Work in list order, shots registered meanwhile included; then the list loses
  // its empty entries and the shots deleted since the last sweep are freed.
  void Work() override;
  // While Work walks the list, a number of its own for this walk (a new one every frame);
  // 0 outside it. Shot scripts compare it to tell the shots made during this walk.
  uint32_t CurrentWorkWalk() const { return m_workWalk; }
  // While Work walks the list, a number that no other walk of a shot manager on this thread has
  // had; 0 outside it. What stays settled for the length of one walk is kept under it.
  uint64_t CurrentWalkSerial() const { return m_workWalk != 0 ? m_walkSerial : 0; }
  // Every shot's Render (they queue sprites), then the six batches: additive, then alpha.
  void Render() override;

  // False while the manager deletes every shot (and from its leaving step on): a shot script is
  // then not made at all. Its "Initialize" and "Finalize" never run, so a "Finalize" that makes
  // the next shot cannot start another deletion inside the one under way.
  bool TakesShotScripts() const { return !m_deletingAll; }

  // Takes ownership of the shot and gives it the next free object id, which it returns. The
  // counter wraps from 0x9FFFF to 257 and passes over ids that live shots hold; -1 (and the
  // shot deleted) only when all of them are held or the manager is deleting every shot.
  int32_t RegisterShot(CSTGShotBase* shot, int32_t owner_kind, int32_t owner_id);
  // The live shot with that id, or null (also for -1 and ids outside 257..0x9FFFF). It may be
  // fading.
  CSTGShotBase* GetShot(int32_t id) const;
  // Deletes the shot of that id at once (no fade, no item); false when none has it.
  bool DeleteShotById(int32_t id);
  // Deletes the shot at once; the memory stays until the next sweep of Work.
  void DeleteShot(CSTGShotBase* shot);

  // Mass operations. An enemy shot is one of owner kind 1; player and spell shots are touched
  // only by DeleteAllShots.
  virtual int DeleteAllShots();
  int FadeAllEnemyShots();
  int FadeEnemyShotsOfOwner(int32_t owner_id);
  int TurnAllEnemyShotsToItems();
  int TurnEnemyShotsOfOwnerToItems(int32_t owner_id);
  int DeleteEnemyShotsInCircle(double x, double y, double r, bool immediate, bool all);
  int TurnEnemyShotsInCircleToItems(double x, double y, double r);
  int TurnEnemyShotsOfOwnerInCircleToItems(double x, double y, double r, int32_t owner_id);
  void WeakenAllEnemyShots(int32_t n);
  void WeakenEnemyShotsInCircle(double x, double y, double r, int32_t n);
  void DamageAllEnemyShots(int32_t n);
  void DamageEnemyShotsInCircle(double x, double y, double r, int32_t n);
  int32_t CountEnemyShots() const;
  // Counts the enemy shots within the circle whose stored graphic id equals graphic_id;
  // -65536 counts every graphic.
  int32_t CountEnemyShotsInCircle(int32_t x, int32_t y, int32_t r, int32_t graphic_id) const;
  // The collision resolver calls it at the start of its pass.
  void ClearTouchedFlags();

  // Auto-delete rectangle = the play area widened by the four margins.
  void SetAutoDeleteClip(float left, float top, float right, float bottom);
  const ShotClipRect& GetAutoDeleteClip() const { return m_clip; }
  // Strictly beyond an edge of the auto-delete rectangle, or of the play area itself; a
  // non-finite position counts as outside, so a broken bullet cannot live forever.
  bool IsOutsideClip(float x, float y) const {
    return !(x >= m_clip.left && x <= m_clip.right && y >= m_clip.top && y <= m_clip.bottom);
  }
  bool IsOutsidePlayArea(float x, float y) const;

  // Shot-data files into the user or the player table; false when the file is missing, has
  // no header or is broken (the last after a box).
  bool LoadUserShotData(const std::string& path);
  bool LoadPlayerShotData(const std::string& path);
  bool LoadShotData(const std::string& path, ShotDataTable* table);
  const ShotDataTable& GetUserShotData() const { return m_userShotData; }
  const ShotDataTable& GetPlayerShotData() const { return m_playerShotData; }

  // The batch a shot queues its sprites in.
  CSpriteList& Batch(ShotBatch batch) { return *m_batches[batch]; }

  // The shot list as the collision resolver walks it: entries may be null (deleted this frame);
  // entries appended meanwhile are reached when the size is read again.
  size_t GetShotListSize() const { return m_shots.size(); }
  CSTGShotBase* GetShotAt(size_t index) const { return m_shots[index]; }
  // Live shots.
  size_t CountShots() const;

  // Read by every creator; written by the script built-ins.
  int32_t m_directionType = SHOT_DIRECTION_ABSOLUTE;
  float m_colorR = 1.0f, m_colorG = 1.0f, m_colorB = 1.0f;

 protected:
  // Deletes every shot and the built-in texture. Safe from inside its own walk (a script ending
  // the play from a shot's Work): the walk then returns at once.
  void LeavePlay() override;

 private:
  friend class CSTGShotBase;

  // Called by a shot leaving the play: its id slot is freed when it still holds it.
  void ForgetId(const CSTGShotBase* shot);
  void Sweep();
  template <typename Fn>
  void ForEachEnemyShot(Fn fn);

  // On pages of its own (see platform/page_memory.h): zero, and untouched where no id was given.
  plat::PageArray<CSTGShotBase*> m_idTable;
  // Slots of m_idTable that hold a shot: a full table refuses a shot without searching it.
  int32_t m_idsInUse = 0;
  int32_t m_nextId = kFirstId;
  ShotDataTable m_userShotData;
  ShotDataTable m_playerShotData;
  ShotClipRect m_clip;
  // In registration order; a shot that leaves empties its slot at once and is freed by the next
  // sweep.
  OwningWalkList<CSTGShotBase> m_shots;
  std::unique_ptr<CSpriteList> m_batches[kShotBatchCount];
  uint32_t m_workWalk = 0;
  uint32_t m_lastWorkWalk = 0;
  uint64_t m_walkSerial = 0;
  bool m_deletingAll = false;
};

// The shot manager while it exists (set by its constructor), else null.
extern CSTGTaskShot* g_pSTGTaskShot;

// Whether a shot script may be made now, in either language: there is a shot manager to take
// it and it is not deleting every shot.
inline bool ShotScriptMayStart() {
  return g_pSTGTaskShot != nullptr && g_pSTGTaskShot->TakesShotScripts();
}
