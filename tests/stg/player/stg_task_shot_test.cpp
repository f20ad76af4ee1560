/*
 * Checks the shot manager: handing out ids, walking the shots in Work and Render, freeing them,
 * forgetting their collision records, and fading, weakening or turning many of them to items at
 * once. Deleting a shot hides it at once from lookup, drawing and the walk, but its memory lasts
 * until the sweep after a walk, so a shot may delete itself or others from its own Work. Probe
 * shots write what happens to them into one shared trace, whose order the tests compare. The table
 * test sets the fields of plain shots instead, runs one operation and reads the fields back.
 */
#include "stg/player/stg_task_shot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "stg/player/shot_base.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/shot_lasers.h"
#include "stg/player/shot_sinuate.h"
#include "stg/player/shot_fixture.h"

namespace shot_test {
namespace {

// One log for all probes. Being a function-local static, it outlives each test, so probes
// destroyed during teardown can still write to it.
std::vector<std::string>& Trace() {
  static std::vector<std::string> t;
  return t;
}

// A shot that notes its Work and Render and may run a step of the test from its Work.
class Probe : public CSTGShotBase {
 public:
  explicit Probe(std::string name) : name(std::move(name)) {}
  ~Probe() override { Trace().push_back(name + ".dtor"); }
  void Work() override {
    Trace().push_back(name + ".work");
    // Runs a copy of the function: a step may clear on_work, which would otherwise destroy the
    // function while it is running.
    if (auto step = on_work) step(this);
    // Still readable after the step, even when it deleted this shot.
    worked += 1;
  }
  void Render() override { Trace().push_back(name + ".draw"); }
  // As a script's "Finalize" would, when the shot leaves the play.
  void Retire() override {
    CSTGShotBase::Retire();
    // The step runs after the base class has retired the shot and may call back into the manager,
    // even in the middle of a mass delete.
    if (auto step = on_retire) step(this);
  }
  std::string name;
  std::function<void(Probe*)> on_work;
  std::function<void(Probe*)> on_retire;
  int worked = 0;
};

class ShotManagerTest : public ShotTest {
 protected:
  void SetUp() override {
    ShotTest::SetUp();
    // Drops what the probes of an earlier test wrote when they were destroyed after its last
    // check.
    Trace().clear();
  }
  Probe* Add(const std::string& name) { return Fire(new Probe(name)); }
};

TEST_F(ShotManagerTest, IdsStartAt257AndLookupStaysInRange) {
  EXPECT_EQ(g_pSTGTaskShot, shots.get());
  Probe* a = Add("a");
  Probe* b = Add("b");
  EXPECT_EQ(a->GetObjectId(), 257);
  EXPECT_EQ(b->GetObjectId(), 258);
  EXPECT_EQ(a->m_ownerKind, kOwnerEnemy);
  EXPECT_EQ(a->m_ownerId, 7);
  EXPECT_EQ(shots->GetShot(257), a);
  // 256 is one below the first id and 0xA0000 one past the last, so both edges of the range are
  // tried as well as values far outside it.
  for (int32_t id : {-1, 0, 256, 0xA0000, 0x7FFFFFFF}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(shots->GetShot(id), nullptr);
  }
  // Every new manager counts from 257 again.
  shots = std::make_unique<CSTGTaskShot>();
  EXPECT_EQ(Add("c")->GetObjectId(), 257);
}

TEST_F(ShotManagerTest, IdsWrapTo257AndPassOverLiveShots) {
  Probe* keeper = Add("keeper");  // holds 257 across the wrap
  ASSERT_EQ(keeper->GetObjectId(), 257);
  int32_t last = 0;
  // Register and delete until the counter has handed out 0x9FFFF.
  while (last != CSTGTaskShot::kLastId) {
    auto* p = Fire(new CSTGObjShot);
    last = p->GetObjectId();
    shots->DeleteShot(p);
    // A deleted shot keeps its memory until a Work sweeps it. Without this call now and then, the
    // loop would pile up some 655,000 dead shots before the counter reaches its end.
    if (last % 4096 == 0) shots->Work();
  }
  Trace().clear();
  Probe* next = Add("next");
  // The counter starts over at 257, finds it held by keeper and moves on to 258.
  EXPECT_EQ(next->GetObjectId(), 258);
  EXPECT_EQ(shots->GetShot(257), keeper);
  EXPECT_EQ(shots->GetShot(258), next);
  // Deleting either leaves the other findable.
  shots->DeleteShot(next);
  EXPECT_EQ(shots->GetShot(257), keeper);
}

// Every id held: the next shot is refused and deleted at once, and an id given back is the
// one the next shot takes.
TEST_F(ShotManagerTest, AFullIdTableRefusesTheNextShotUntilAnIdIsFree) {
  // With ids from 257 to 0x9FFFF (655359) this makes 655103 shots.
  const int32_t ids = CSTGTaskShot::kLastId - CSTGTaskShot::kFirstId + 1;
  for (int32_t i = 0; i < ids; ++i) Fire(new CSTGObjShot);
  ASSERT_EQ(shots->GetShot(CSTGTaskShot::kLastId) != nullptr, true);
  for (int i = 0; i < 3; ++i) {
    // RegisterShot takes the shot over even when it refuses it: the probe is destroyed before the
    // call returns, so a caller must not use the pointer after kShotNoId.
    EXPECT_EQ(shots->RegisterShot(new Probe("refused"), kOwnerEnemy, 7), kShotNoId);
  }
  EXPECT_EQ(Trace(), (std::vector<std::string>{"refused.dtor", "refused.dtor", "refused.dtor"}));
  EXPECT_EQ(shots->CountShots(), static_cast<size_t>(ids));
  const int32_t freed = 4242;
  // The id is free as soon as its shot is deleted, though no Work has swept the shot yet. As the
  // others are all held, the search must come round to 4242.
  ASSERT_TRUE(shots->DeleteShotById(freed));
  Probe* next = Add("next");
  EXPECT_EQ(next->GetObjectId(), freed);
  EXPECT_EQ(shots->RegisterShot(new Probe("refused"), kOwnerEnemy, 7), kShotNoId);
  shots->DeleteAllShots();
}

TEST_F(ShotManagerTest, TheWalkReachesShotsRegisteredDuringIt) {
  Probe* parent = Add("parent");
  Add("other");
  parent->on_work = [this](Probe* self) {
    // Clears the hook so that the parent makes one child only.
    self->on_work = nullptr;
    Add("child");
  };
  Frame();
  // A new shot goes to the end of the list and works in the same frame, so the walk must not fix
  // its end when it starts.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"parent.work", "other.work", "child.work"}));
  EXPECT_EQ(shots->CountShots(), 3u);
}

TEST_F(ShotManagerTest, ADeletedShotIsSkippedAtOnceAndFreedByTheNextWork) {
  Probe* a = Add("a");
  Add("b");
  int32_t id = a->GetObjectId();
  EXPECT_TRUE(shots->DeleteShotById(id));  // another task deletes it
  EXPECT_EQ(shots->GetShot(id), nullptr);
  // A second delete of the same id reports false, although the shot is still in memory.
  EXPECT_FALSE(shots->DeleteShotById(id));
  shots->Render();
  EXPECT_EQ(Trace(), (std::vector<std::string>{"b.draw"}));
  Trace().clear();
  Frame();
  // The sweep follows the walk: b works before a is destroyed.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"b.work", "a.dtor"}));
  EXPECT_EQ(shots->GetShotListSize(), 1u);
}

TEST_F(ShotManagerTest, AShotDeletingItselfOrOthersKeepsItsMemoryUntilTheSweep) {
  Probe* a = Add("a");
  Probe* b = Add("b");
  // Deletes one shot by id and one by pointer. The walk has not reached b yet and must pass over
  // it.
  a->on_work = [this, b](Probe* self) {
    shots->DeleteShotById(self->GetObjectId());
    shots->DeleteShot(b);
  };
  Frame();
  // a read its own field after deleting itself; b never worked.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"a.work", "a.dtor", "b.dtor"}));
  EXPECT_EQ(shots->CountShots(), 0u);
}

TEST_F(ShotManagerTest, DeletingEveryShotFromAShotsWorkRefusesNewOnesMeanwhile) {
  Probe* a = Add("a");
  Probe* b = Add("b");
  int32_t refused = 0;
  a->on_work = [this](Probe*) { shots->DeleteAllShots(); };
  // Retiring b calls this from inside DeleteAllShots. `refused` starts at 0, so the -1 shows both
  // that the step ran and that the shot was turned away; taking it in would leave a live shot
  // after all were deleted.
  b->on_retire = [this, &refused](Probe*) {
    refused = shots->RegisterShot(new Probe("late"), kOwnerEnemy, 1);
  };
  Frame();
  EXPECT_EQ(refused, -1);
  EXPECT_EQ(shots->CountShots(), 0u);
  // Registration works again once the mass delete is over.
  EXPECT_GT(Add("after")->GetObjectId(), 0);
}

TEST_F(ShotManagerTest, TheManagerDeletedFromAShotsWorkEndsItsWalkSafely) {
  Probe* a = Add("a");
  Add("b");
  // Destroys the manager while its own walk is still on the stack. The shots must outlast the
  // running Work, since Probe::Work writes to `worked` after the step returns.
  a->on_work = [this](Probe*) { shots.reset(); };
  Frame();  // `shots` is null from inside the walk on
  EXPECT_EQ(g_pSTGTaskShot, nullptr);
  // a finished its Work before anything was freed; b never worked.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"a.work", "a.dtor", "b.dtor"}));
}

TEST_F(ShotManagerTest, NoCollisionRecordOutlivesItsShot) {
  Probe* a = Add("a");
  Probe* b = Add("b");
  Frame();
  // Laid after the frame, so both records are still held when a is deleted. Only the record of a
  // may be switched off.
  a->AddAttackCircle(1, 2, 3, 1, 0);
  b->AddAttackCircle(4, 5, 6, 1, 0);
  shots->DeleteShot(a);
  EXPECT_EQ(hit.forgotten, (std::vector<const CSTGShotBase*>{a}));
  EXPECT_FALSE(hit.calls[0].active);
  EXPECT_TRUE(hit.calls[1].active);
  // Records of an earlier frame are gone: a shot deleted now needs no forgetting.
  hit.DropRecords();
  shots->DeleteShot(b);
  EXPECT_EQ(hit.forgotten.size(), 1u);
}

// ---- mass operations ----

struct MassShot {
  const char* name;
  int32_t owner_kind;
  int32_t owner_id;
  float x, y;
  int32_t life;
  bool fading;
};

// Around the circle (100, 100) with radius 10.
const MassShot kMassShots[] = {
    {"in", kOwnerEnemy, 7, 100, 100, 5, false},
    {"edge", kOwnerEnemy, 7, 110, 100, 5, false},
    {"far", kOwnerEnemy, 7, 300, 300, 5, false},
    {"other", kOwnerEnemy, 8, 100, 100, 5, false},
    {"tough", kOwnerEnemy, 7, 100, 100, kShotLifeResistant, false},
    {"fading", kOwnerEnemy, 7, 100, 100, 5, true},
    {"player", kOwnerPlayer, 0x10000, 100, 100, 5, false},
    {"spell", kOwnerSpell, 3, 100, 100, 5, false},
};

// One operation with the state it must leave each shot in and the number of items it must make.
struct MassCase {
  const char* name;
  std::function<void(CSTGTaskShot&)> op;
  // The state of each shot afterwards, in kMassShots order.
  std::vector<std::string> after;
  size_t items;
};

// Shorthands for the states: untouched, fading from the start, gone at the next check.
const std::string kSame = "L5";
const std::string kFade = "L5 F0/255";
// Life 0 with the fade counter already at 60 and nothing left to draw: the state of a shot turned
// to an item.
const std::string kVanish = "L0 F60/0";
const std::string kFading = "L5 F10/215";

// Writes a shot's state as text, the life first and the fade counter and alpha only while it
// fades: "L5" for a shot at rest, "L5 F10/215" for one part way through its fade.
std::string StateOf(const CSTGShotBase& s) {
  std::string out = "L" + std::to_string(s.m_life);
  if (s.m_fading != 0) {
    out += " F" + std::to_string(s.m_fadeCounter) + "/" + std::to_string(s.m_drawAlpha);
  }
  return out;
}

TEST_F(ShotManagerTest, MassOperationsTouchEnemyShotsByTheirOwnTests) {
  const std::string tough = "L" + std::to_string(kShotLifeResistant);
  const std::string tough_less = "L" + std::to_string(kShotLifeResistant - 256);
  // Player and spell shots stay untouched in every row. Weakening by 256 takes life 5 to -251 with
  // no fade or item; damage of 256 makes such a shot vanish into an item and only lowers the
  // resistant one. DeleteInCircleAll takes off 16777216, so 5 becomes -16777211 and the resistant
  // shot ends at 0. A negative radius works like a positive one for the circle alone but matches
  // nothing when an owner is given too.
  const MassCase cases[] = {
      {"FadeAll", [](CSTGTaskShot& m) { m.FadeAllEnemyShots(); },
       {kFade, kFade, kFade, kFade, tough + " F0/255", kFade, kSame, kSame}, 0},
      {"FadeOfOwner", [](CSTGTaskShot& m) { m.FadeEnemyShotsOfOwner(7); },
       {kFade, kFade, kFade, kSame, tough + " F0/255", kFade, kSame, kSame}, 0},
      {"ItemsAll", [](CSTGTaskShot& m) { m.TurnAllEnemyShotsToItems(); },
       {kVanish, kVanish, kVanish, kVanish, kVanish, kVanish, kSame, kSame}, 6},
      {"ItemsOfOwner", [](CSTGTaskShot& m) { m.TurnEnemyShotsOfOwnerToItems(7); },
       {kVanish, kVanish, kVanish, kSame, kVanish, kVanish, kSame, kSame}, 5},
      {"DeleteInCircleAll", [](CSTGTaskShot& m) { m.DeleteEnemyShotsInCircle(100, 100, 10, false, true); },
       {"L-16777211 F0/255", "L-16777211 F0/255", kSame, "L-16777211 F0/255", "L0 F0/255", kFading,
        kSame, kSame}, 0},
      {"DeleteInCircleImmediateShot",
       [](CSTGTaskShot& m) { m.DeleteEnemyShotsInCircle(100, 100, 10, true, false); },
       {"L-251 F59/255", "L-251 F59/255", kSame, "L-251 F59/255", tough_less, kFading, kSame,
        kSame}, 0},
      {"ItemsInCircle", [](CSTGTaskShot& m) { m.TurnEnemyShotsInCircleToItems(100, 100, 10); },
       {kVanish, kVanish, kSame, kVanish, kVanish, kVanish, kSame, kSame}, 5},
      {"ItemsInCircleNegativeRadius",
       [](CSTGTaskShot& m) { m.TurnEnemyShotsInCircleToItems(100, 100, -10); },
       {kVanish, kVanish, kSame, kVanish, kVanish, kVanish, kSame, kSame}, 5},
      {"ItemsOfOwnerInCircle",
       [](CSTGTaskShot& m) { m.TurnEnemyShotsOfOwnerInCircleToItems(100, 100, 10, 7); },
       {kVanish, kVanish, kSame, kSame, kVanish, kVanish, kSame, kSame}, 4},
      {"ItemsOfOwnerInCircleNegativeRadius",
       [](CSTGTaskShot& m) { m.TurnEnemyShotsOfOwnerInCircleToItems(100, 100, -10, 7); },
       {kSame, kSame, kSame, kSame, tough, kFading, kSame, kSame}, 0},
      {"WeakenAll", [](CSTGTaskShot& m) { m.WeakenAllEnemyShots(256); },
       {"L-251", "L-251", "L-251", "L-251", tough_less, "L-251 F10/215", kSame, kSame}, 0},
      {"WeakenInCircle", [](CSTGTaskShot& m) { m.WeakenEnemyShotsInCircle(100, 100, 10, 256); },
       {"L-251", "L-251", kSame, "L-251", tough_less, "L-251 F10/215", kSame, kSame}, 0},
      {"DamageAll", [](CSTGTaskShot& m) { m.DamageAllEnemyShots(256); },
       {kVanish, kVanish, kVanish, kVanish, tough_less, kVanish, kSame, kSame}, 5},
      {"DamageInCircle", [](CSTGTaskShot& m) { m.DamageEnemyShotsInCircle(100, 100, 10, 256); },
       {kVanish, kVanish, kSame, kVanish, tough_less, kVanish, kSame, kSame}, 4},
  };
  for (const MassCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new manager for each case, so that no shot of the case before is touched or turned to an
    // item.
    shots = std::make_unique<CSTGTaskShot>();
    items.clear();
    std::vector<CSTGShotBase*> made;
    for (const MassShot& m : kMassShots) {
      auto* s = new CSTGObjShot;
      s->m_x = m.x;
      s->m_y = m.y;
      s->m_life = m.life;
      if (m.fading) {
        s->m_fading = 1;
        s->m_fadeCounter = 10;
        s->m_drawAlpha = 215;
      }
      shots->RegisterShot(s, m.owner_kind, m.owner_id);
      made.push_back(s);
    }
    c.op(*shots);
    // No Work has run since the operation, so the pointers are still valid and the fields are just
    // as it left them.
    for (size_t i = 0; i < made.size(); ++i) {
      SCOPED_TRACE(kMassShots[i].name);
      EXPECT_EQ(StateOf(*made[i]), c.after[i]);
    }
    EXPECT_EQ(items.size(), c.items);
  }
}

TEST_F(ShotManagerTest, WeakeningMarksTheShotTouchedAndTakesItsGraze) {
  auto* s = Fire(new CSTGObjShot);
  shots->WeakenAllEnemyShots(1);
  EXPECT_EQ(s->m_grazeFlag, 0);
  EXPECT_EQ(s->m_hitFlag, 1);
  // Puts back the touched mark only; the life taken by the weakening stays lost.
  shots->ClearTouchedFlags();
  EXPECT_EQ(s->m_hitFlag, 0);
}

TEST_F(ShotManagerTest, CountsTakeFadingShotsAndTheStoredGraphic) {
  struct {
    float x;
    int32_t graphic;
    int32_t owner_kind;
    bool fading;
  } const made[] = {{100, -65535, kOwnerEnemy, false}, {103, -65535, kOwnerEnemy, true},
                    {100, 300, kOwnerEnemy, false},     {104, -65535, kOwnerEnemy, false},
                    {100, -65535, kOwnerPlayer, false}};
  for (const auto& m : made) {
    auto* s = new CSTGObjShot;
    s->m_x = m.x;
    s->m_y = 100;
    // Set directly, so that the id is stored as given, even one like 300 that has no table entry
    // of its own.
    s->m_graphicId = m.graphic;
    s->m_fading = m.fading ? 1 : 0;
    shots->RegisterShot(s, m.owner_kind, 1);
  }
  EXPECT_EQ(shots->CountEnemyShots(), 4);
  // Radius 3: the shot at 103 lies on the circle and counts, the one at 104 does not.
  EXPECT_EQ(shots->CountEnemyShotsInCircle(100, 100, 3, -65535), 2);
  // The stored id, not the table entry it was clamped to.
  EXPECT_EQ(shots->CountEnemyShotsInCircle(100, 100, 3, 300), 1);
  // -65536 matches any graphic: the shots at 100 and 103 and the one with graphic 300 make 3.
  EXPECT_EQ(shots->CountEnemyShotsInCircle(100, 100, 3, -65536), 3);
  // A radius whose square needs 64 bits.
  EXPECT_EQ(shots->CountEnemyShotsInCircle(100, 100, 100000, -65536), 4);
}

TEST_F(ShotManagerTest, TheAutoDeleteRectangleWidensThePlayArea) {
  const ShotClipRect& r = shots->GetAutoDeleteClip();
  EXPECT_EQ(r.left, -32.0f);
  EXPECT_EQ(r.right, 480.0f);
  EXPECT_EQ(r.top, -48.0f);
  EXPECT_EQ(r.bottom, 528.0f);
  // The arguments are margins for left, top, right and bottom around a play area of x 32 to 416
  // and y 16 to 464: 32 - 10 = 22, 16 - 20 = -4, 416 + 30 = 446, 464 + 40 = 504. The values before
  // it come from a margin of 64 on each side. `r` refers to the manager's own rectangle, so it
  // shows the change without being fetched again.
  shots->SetAutoDeleteClip(10, 20, 30, 40);
  EXPECT_EQ(r.left, 22.0f);
  EXPECT_EQ(r.right, 446.0f);
  EXPECT_EQ(r.top, -4.0f);
  EXPECT_EQ(r.bottom, 504.0f);
}

}  // namespace
}  // namespace shot_test
