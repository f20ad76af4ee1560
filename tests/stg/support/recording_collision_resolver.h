// A collision resolver that tests nothing: it keeps every registration as a record tests can
// read, answers IsNearPlayer and GetAngleToEnemy as the test sets, and marks the records of a
// forgotten shot inactive. While it lives it is g_pSTGTaskHit.
#pragma once

#include <cstdint>
#include <vector>

#include "stg/world/collision_resolver.h"

namespace stg_fakes {

struct HitCall {
  enum Kind { kBody, kAttackCircle, kAttackCircleWithDamage, kAttackSegment, kBombCircle,
              kBombSegment };
  Kind kind = kBody;
  float x = 0, y = 0, r = 0;  // circles; segments: the first end point, r the width given
  float x2 = 0, y2 = 0;       // segments: the second end point
  int32_t side = 0;
  double damage = 1.0;
  int32_t flag = 0;  // hit-list flag, or the erasing flag of a bomb area
  const CSTGShotBase* shot = nullptr;
  int32_t owner = 0;
  bool active = true;
};

class RecordingCollisionResolver : public CSTGTaskHit {
 public:
  void AddBodyCircle(float x, float y, float r, int32_t side, int32_t owner_id) override {
    HitCall c;
    c.kind = HitCall::kBody;
    c.x = x, c.y = y, c.r = r, c.side = side, c.owner = owner_id;
    calls.push_back(c);
  }
  void AddAttackCircle(float x, float y, float r, int32_t side, int32_t flag,
                       CSTGShotBase* shot) override {
    HitCall c;
    c.kind = HitCall::kAttackCircle;
    c.x = x, c.y = y, c.r = r, c.side = side, c.flag = flag, c.shot = shot;
    calls.push_back(c);
  }
  void AddAttackCircleWithDamage(float x, float y, float r, double damage, int32_t flag,
                                 CSTGShotBase* shot) override {
    HitCall c;
    c.kind = HitCall::kAttackCircleWithDamage;
    c.x = x, c.y = y, c.r = r, c.side = kSidePlayer, c.damage = damage, c.flag = flag;
    c.shot = shot;
    calls.push_back(c);
  }
  void AddAttackSegment(float x1, float y1, float x2, float y2, float width, int32_t side,
                        double damage, int32_t flag, CSTGShotBase* shot) override {
    HitCall c;
    c.kind = HitCall::kAttackSegment;
    c.x = x1, c.y = y1, c.x2 = x2, c.y2 = y2, c.r = width, c.side = side, c.damage = damage;
    c.flag = flag, c.shot = shot;
    calls.push_back(c);
  }
  void AddBombCircle(float x, float y, float r, int32_t side, double damage, int32_t erasing,
                     int32_t owner_id) override {
    HitCall c;
    c.kind = HitCall::kBombCircle;
    c.x = x, c.y = y, c.r = r, c.side = side, c.damage = damage, c.flag = erasing;
    c.owner = owner_id;
    calls.push_back(c);
  }
  void AddBombSegment(float x1, float y1, float x2, float y2, float half_width, int32_t side,
                      double damage, int32_t erasing, int32_t owner_id) override {
    HitCall c;
    c.kind = HitCall::kBombSegment;
    c.x = x1, c.y = y1, c.x2 = x2, c.y2 = y2, c.r = half_width, c.side = side;
    c.damage = damage, c.flag = erasing, c.owner = owner_id;
    calls.push_back(c);
  }
  void ForgetShot(const CSTGShotBase* shot) override {
    forgotten.push_back(shot);
    for (HitCall& c : calls) {
      if (c.shot == shot) c.active = false;
    }
  }
  bool IsNearPlayer(int32_t x, int32_t y, int32_t r) override {
    near_queries.push_back({x, y, r});
    return near_player;
  }
  double GetAngleToEnemy(float, float) override { return angle_to_enemy; }

  // What the after-frame pass does to the records.
  void AfterFrame() override { DropRecords(); }
  void DropRecords() {
    calls.clear();
    ++m_recordGeneration;
  }

  // Records of one kind, in registration order.
  std::vector<HitCall> Of(HitCall::Kind kind) const {
    std::vector<HitCall> out;
    for (const HitCall& c : calls) {
      if (c.kind == kind) out.push_back(c);
    }
    return out;
  }

  struct NearQuery {
    int32_t x, y, r;
  };
  std::vector<HitCall> calls;
  std::vector<const CSTGShotBase*> forgotten;
  std::vector<NearQuery> near_queries;
  bool near_player = true;
  double angle_to_enemy = kNoEnemyAngle;
};

}  // namespace stg_fakes
