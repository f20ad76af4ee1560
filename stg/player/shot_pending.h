// Pending shots: the bullets and lasers a script host (an enemy, the stage script, a shot
// script) has created but not fired, under keys the script chooses, with the operations its
// built-ins call: create, schedule, attach one to another, set the kill time, fire. The newer
// language keys them by number, the older one by the text of its argument.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stg/player/shot_bullets.h"
#include "stg/player/shot_lasers.h"
#include "stg/player/shot_sinuate.h"
#include "stg/player/stg_task_shot.h"

enum PendingShotKind : int32_t {
  kPendingShot401 = 0,
  kPendingShot402 = 1,
  kPendingLaser201 = 2,
  kPendingLaser202 = 3,
  kPendingLaser203 = 4,
};

// What a schedule or attach call did; the built-in raises the matching script error.
enum class PendingResult {
  kDone,
  kUnknownId,  // nothing happens
  kWrongKind,  // PendingWrongKindMessage of the built-in's name
  kSameIds,    // PendingSameIdsMessage; the host is stopped
};

// "<built-in>の対象にはできません" and "AddShotに同一のIDが与えられました" (code page 932).
std::string PendingWrongKindMessage(const char* builtin_name);
const std::string& PendingSameIdsMessage();

// One shot created and not yet fired: PendingShot under the newer language's number,
// PendingNamedShot under the older language's text.
template <typename Key>
struct BasicPendingShot {
  int32_t kind = kPendingShot401;
  Key id{};
  std::unique_ptr<CSTGShotBase> shot;
};

template <typename Key>
class BasicPendingShotList {
 public:
  using Entry = BasicPendingShot<Key>;

  // The oldest entry of that id, or null.
  Entry* Find(const Key& id) {
    for (Entry& e : m_entries) {
      if (e.id == id) return &e;
    }
    return nullptr;
  }
  size_t size() const { return m_entries.size(); }

  // Each create makes nothing and returns false when the id is pending already.
  bool CreateShotA(const Key& id, float x, float y, int32_t delay) {
    return Hold(id, kPendingShot401, [&] { return new CSTGShot401(x, y, delay, kShotLifeBullet); });
  }
  bool CreateShotB(const Key& id, float x, float y, int32_t delay) {
    return Hold(id, kPendingShot402, [&] { return new CSTGShot402(x, y, delay, kShotLifeBullet); });
  }
  bool CreateLaserA(const Key& id, float x, float y, float length, float width, int32_t graphic,
                    int32_t delay) {
    return Hold(id, kPendingLaser201, [&] {
      return new CSTGLaser201(x, y, length, width, CSTGObjLaser::kDefaultLaserKillTime, graphic,
                              delay);
    });
  }
  // Around the owner enemy, which stands at (x, y) now.
  bool CreateLaserB(const Key& id, int32_t owner_enemy_id, float x, float y, float length,
                    float width, int32_t graphic, int32_t delay) {
    return Hold(id, kPendingLaser202, [&] {
      return new CSTGLaser202(owner_enemy_id, x, y, length, width,
                              CSTGObjLaser::kDefaultLaserKillTime, graphic, delay);
    });
  }
  // The tables read width and length in different orders; they pass them in this one.
  bool CreateLaserC(const Key& id, float x, float y, float width, int32_t trail_length,
                    int32_t graphic, int32_t delay) {
    return Hold(id, kPendingLaser203,
                [&] { return new CSTGLaser203(x, y, width, trail_length, graphic, delay); });
  }

  PendingResult SetShotDataA(const Key& id, int32_t frame, float speed, float angle,
                             float angular_velocity, float acceleration, float limit_speed,
                             int32_t graphic) {
    auto s = Of<CSTGShot401>(id, kPendingShot401);
    if (s.second == PendingResult::kDone) {
      s.first->SetShotDataA(frame, speed, angle, angular_velocity, acceleration, limit_speed, graphic);
    }
    return s.second;
  }
  PendingResult SetShotDataA_XY(const Key& id, int32_t frame, float vx, float vy, float ax,
                                float ay, float limit_x, float limit_y, int32_t graphic) {
    auto s = Of<CSTGShot401>(id, kPendingShot401);
    if (s.second == PendingResult::kDone) {
      s.first->SetShotDataA_XY(frame, vx, vy, ax, ay, limit_x, limit_y, graphic);
    }
    return s.second;
  }
  PendingResult SetShotDataB(const Key& id, int32_t frame, float speed, float angle,
                             float target_angle, float turn_rate, float acceleration,
                             float limit_speed, int32_t graphic) {
    auto s = Of<CSTGShot402>(id, kPendingShot402);
    if (s.second == PendingResult::kDone) {
      s.first->SetShotDataB(frame, speed, angle, target_angle, turn_rate, acceleration,
                            limit_speed, graphic);
    }
    return s.second;
  }
  PendingResult SetLaserDataA(const Key& id, int32_t frame, float angle, float angular_velocity,
                              float length_speed, float speed, float move_angle) {
    auto s = Of<CSTGLaser201>(id, kPendingLaser201);
    if (s.second == PendingResult::kDone) {
      s.first->SetLaserDataA(frame, angle, angular_velocity, length_speed, speed, move_angle);
    }
    return s.second;
  }
  PendingResult SetLaserDataB(const Key& id, int32_t frame, float length_speed, float distance,
                              float distance_speed, float orbit_angle,
                              float orbit_angular_velocity, float laser_angle,
                              float laser_angular_velocity) {
    auto s = Of<CSTGLaser202>(id, kPendingLaser202);
    if (s.second == PendingResult::kDone) {
      s.first->SetLaserDataB(frame, length_speed, distance, distance_speed, orbit_angle,
                             orbit_angular_velocity, laser_angle, laser_angular_velocity);
    }
    return s.second;
  }
  PendingResult SetLaserDataC(const Key& id, int32_t frame, float speed, float angle,
                              float angular_velocity, float acceleration, float limit_speed) {
    auto s = Of<CSTGLaser203>(id, kPendingLaser203);
    if (s.second == PendingResult::kDone) {
      s.first->SetLaserDataC(frame, speed, angle, angular_velocity, acceleration, limit_speed);
    }
    return s.second;
  }

  // The child leaves the list for the parent's schedule; with either id missing nothing
  // happens. A shot is never attached to itself.
  PendingResult AddShot(int32_t frame, const Key& parent_id, const Key& child_id,
                        float distance) {
    if (parent_id == child_id) return PendingResult::kSameIds;
    Entry* parent = Find(parent_id);
    Entry* child = Find(child_id);
    if (parent == nullptr || child == nullptr) return PendingResult::kUnknownId;
    CSTGShotBase* c = child->shot.release();
    switch (parent->kind) {
      case kPendingShot401:
        static_cast<CSTGShot401*>(parent->shot.get())->AddShot(frame, c);
        break;
      case kPendingShot402:
        static_cast<CSTGShot402*>(parent->shot.get())->AddShot(frame, c);
        break;
      case kPendingLaser201:
        static_cast<CSTGLaser201*>(parent->shot.get())->AddShot(frame, distance, c);
        break;
      case kPendingLaser202:
        static_cast<CSTGLaser202*>(parent->shot.get())->AddShot(frame, distance, c);
        break;
      default:
        static_cast<CSTGLaser203*>(parent->shot.get())->AddShot(frame, c);
        break;
    }
    Erase(child);
    return PendingResult::kDone;
  }

  // Sets the pending shot's kill time (a laser's own kill time for the straight lasers).
  void SetShotKillTime(const Key& id, int32_t frames) {
    if (Entry* e = Find(id)) e->shot->SetKillTime(frames);
  }

  // Registers the pending shot as an enemy shot of the owner and returns its object id;
  // nothing for an id that is not pending (and, without a shot manager, it stays pending).
  std::optional<int32_t> FireShot(const Key& id, int32_t owner_id) {
    Entry* e = Find(id);
    if (e == nullptr || g_pSTGTaskShot == nullptr) return std::nullopt;
    CSTGShotBase* shot = e->shot.release();
    Erase(e);
    return g_pSTGTaskShot->RegisterShot(shot, kOwnerEnemy, owner_id);
  }

 private:
  template <typename Make>
  bool Hold(const Key& id, int32_t kind, Make make) {
    if (Find(id) != nullptr) return false;
    Entry e;
    e.kind = kind;
    e.id = id;
    e.shot.reset(make());
    m_entries.push_back(std::move(e));
    return true;
  }
  // The pending shot of the id as the class of its kind; the kind is tested first, so a
  // schedule never reaches a shot of another class.
  template <typename T>
  std::pair<T*, PendingResult> Of(const Key& id, int32_t kind) {
    Entry* e = Find(id);
    if (e == nullptr) return {nullptr, PendingResult::kUnknownId};
    if (e->kind != kind) return {nullptr, PendingResult::kWrongKind};
    return {static_cast<T*>(e->shot.get()), PendingResult::kDone};
  }
  void Erase(Entry* e) { m_entries.erase(m_entries.begin() + (e - m_entries.data())); }

  std::vector<Entry> m_entries;
};

// The newer language's list, keyed by the script's number.
using PendingShotList = BasicPendingShotList<int32_t>;
// The older language's list, keyed by the argument's text without blanks.
using NamedPendingShotList = BasicPendingShotList<std::string>;
