#include "stg/world/stg_task_effect.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "directx/direct_graphics.h"
#include "stg/world/stg_effect_base.h"

namespace {

std::vector<std::string>& Trace() {
  static std::vector<std::string> t;
  return t;
}

// An effect that notes its calls and may run a step of the test from its Work.
class Probe : public CSTGEffectBase {
 public:
  explicit Probe(std::string name, int work = 3, int draw = 3) : name_(std::move(name)) {
    m_workLayer = work;
    m_drawLayer = draw;
  }
  ~Probe() override {
    Leave();
    Trace().push_back(name_ + ".free");
  }
  void Work() override {
    Trace().push_back(name_ + ".work");
    // A copy: the step may delete this effect, and its function with it.
    if (auto step = on_work) step(this);
  }
  void Render() override {
    Trace().push_back(name_ + ".draw");
    if (auto step = on_draw) step(this);
  }
  void LeavePlay() override {
    Trace().push_back(name_ + ".leave");
    if (auto step = on_leave) step(this);
  }
  std::function<void(Probe*)> on_work, on_draw, on_leave;

 private:
  std::string name_;
};

class EffectManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { Trace().clear(); }
  // The frame of the game task manager, with the effect manager working and drawing.
  void Frame() {
    for (int n = 0; n < CSTGTaskEffect::kWorkLayers; ++n) fx.WorkLayer(n);
    for (int n = 0; n < CSTGTaskEffect::kDrawLayers; ++n) fx.RenderLayer(n);
  }
  CSTGTaskEffect fx;
};

TEST_F(EffectManagerTest, GlobalPointerFollowsTheManager) {
  EXPECT_EQ(g_pSTGTaskEffect, &fx);
  {
    auto* other = new CSTGTaskEffect;
    EXPECT_EQ(g_pSTGTaskEffect, other);
    delete other;
  }
  EXPECT_EQ(g_pSTGTaskEffect, nullptr);
  g_pSTGTaskEffect = &fx;
}

TEST_F(EffectManagerTest, FreshIdsCountUpAndWrapPastTheFirst) {
  EXPECT_EQ(fx.AddEffect(new Probe("a"), 0), 0xA0001);
  EXPECT_EQ(fx.AddEffect(new Probe("b"), 0), 0xA0002);
  EXPECT_EQ(fx.GetEffect(0xA0002)->m_taskId, 0xA0002);
  // Run the counter round once with one effect at a time (each freed before the next).
  int32_t id = 0;
  for (int32_t want = 0xA0003; want <= CSTGTaskEffect::kLastId; ++want) {
    id = fx.AddEffect(new CSTGEffectBase, 0);
    ASSERT_EQ(id, want);
    ASSERT_EQ(fx.DeleteEffect(id), 1);
    fx.WorkLayer(7);  // frees the dead node, so the next deletion's walk stays short
  }
  EXPECT_EQ(fx.GetEffect(id), nullptr);  // the base's destructor cleared its entry
  // After 0x13FFFF comes 0xA0002, not 0xA0001; a and b still hold 0xA0001 and 0xA0002, so
  // the first free id after the wrap is 0xA0003 (two live effects never share an id).
  EXPECT_EQ(fx.AddEffect(new Probe("c"), 0), 0xA0003);
  fx.DeleteEffect(0xA0002);
  fx.DeleteEffect(0xA0003);
  EXPECT_EQ(fx.AddEffect(new Probe("d"), 0), 0xA0004);
  EXPECT_EQ(fx.EffectCount(), 2u);
}

TEST_F(EffectManagerTest, ReservedIdsAreFoundOnlyByTheListWalk) {
  auto* older = new Probe("older");
  auto* newer = new Probe("newer");
  EXPECT_EQ(fx.AddEffect(older, EFFECT_ID_TIME_STOP), EFFECT_ID_TIME_STOP);
  EXPECT_EQ(fx.AddEffect(newer, EFFECT_ID_TIME_STOP), EFFECT_ID_TIME_STOP);
  fx.AddEffect(new Probe("border"), EFFECT_ID_BORDER);
  EXPECT_EQ(fx.FindEffect(EFFECT_ID_TIME_STOP), older);
  EXPECT_EQ(fx.GetEffect(EFFECT_ID_BORDER), nullptr);
  EXPECT_NE(fx.FindEffect(EFFECT_ID_BORDER), nullptr);
  // The fresh counter is untouched by reserved ids.
  EXPECT_EQ(fx.AddEffect(new Probe("fresh"), 0), 0xA0001);
  EXPECT_EQ(fx.DeleteEffect(EFFECT_ID_TIME_STOP), 1);
  EXPECT_EQ(fx.FindEffect(EFFECT_ID_TIME_STOP), newer);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"older.leave", "older.free"}));
  EXPECT_EQ(fx.DeleteEffect(0x10001), 0);
}

TEST_F(EffectManagerTest, LookupsOutsideTheTableGiveNull) {
  for (int32_t id : {-1, 0, 0x10003, 0x140000, 0x7FFFFFFF}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(fx.GetEffect(id), nullptr);
    EXPECT_EQ(fx.FindEffect(id), nullptr);
    EXPECT_EQ(fx.DeleteEffect(id), 0);
  }
}

TEST_F(EffectManagerTest, LayersWorkAndDrawInTheirOwnPass) {
  fx.AddEffect(new Probe("w0d8", 0, 8), 0);
  fx.AddEffect(new Probe("w7d0", 7, 0), 0);
  fx.AddEffect(new Probe("w8d9", 8, 9), 0);  // outside both ranges: never works or draws
  for (int n = 0; n < CSTGTaskEffect::kWorkLayers; ++n) {
    Trace().push_back("WL" + std::to_string(n));
    fx.WorkLayer(n);
  }
  for (int n = 0; n < CSTGTaskEffect::kDrawLayers; ++n) {
    Trace().push_back("RL" + std::to_string(n));
    fx.RenderLayer(n);
  }
  std::vector<std::string> want = {"WL0", "w0d8.work", "WL1", "WL2", "WL3", "WL4", "WL5",
                                   "WL6", "WL7", "w7d0.work", "RL0", "w7d0.draw", "RL1",
                                   "RL2", "RL3", "RL4", "RL5", "RL6", "RL7", "RL8",
                                   "w0d8.draw"};
  EXPECT_EQ(Trace(), want);
}

TEST_F(EffectManagerTest, DrawLayer8KeepsTheFrameRedrawn) {
  CDirectGraphics graphics;
  g_pDirectGraphics = &graphics;
  graphics.SetFrameRedrawCount(0);
  fx.WorkLayer(0);
  EXPECT_EQ(graphics.GetFrameRedrawCount(), 0);
  fx.AddEffect(new Probe("top", 5, 8), 0);
  fx.WorkLayer(0);  // any layer's walk sees it, whatever its work layer
  EXPECT_EQ(graphics.GetFrameRedrawCount(), 60);
  g_pDirectGraphics = nullptr;
}

// Deletion during a walk: the node is nulled, the effect leaves at once and never runs again,
// the walk goes on, and the effect is freed when the walk ends; the node itself goes at the end
// of the layer-7 walk.
TEST_F(EffectManagerTest, EffectsDeletedDuringAWalk) {
  auto* self = new Probe("self");
  self->on_work = [this](Probe* p) {
    fx.DeleteEffect(p->m_taskId);
    // Still allocated: the effect may go on touching itself after deleting itself.
    Trace().push_back(p->HasLeft() ? "self.left" : "self.here");
  };
  auto* killer = new Probe("killer");
  fx.AddEffect(self, 0);
  int32_t killer_id = fx.AddEffect(killer, 0);
  auto* victim = new Probe("victim");
  int32_t victim_id = fx.AddEffect(victim, 0);
  killer->on_work = [this, victim_id](Probe*) { fx.DeleteEffect(victim_id); };
  Frame();
  EXPECT_EQ(Trace(), (std::vector<std::string>{"self.work", "self.leave", "self.left",
                                               "killer.work", "victim.leave", "self.free",
                                               "victim.free", "killer.draw"}));
  EXPECT_EQ(fx.EffectCount(), 1u);
  EXPECT_EQ(fx.GetEffect(victim_id), nullptr);
  EXPECT_EQ(fx.GetEffect(killer_id), killer);
}

TEST_F(EffectManagerTest, MassDeletionFromInsideAWalkAndSpawnsReachedInTheSameWalk) {
  auto* spawner = new Probe("spawner");
  spawner->on_work = [this](Probe* p) {
    auto* child = new Probe("child");
    child->on_work = [this](Probe*) { fx.DeleteAllEffects(); };
    fx.AddEffect(child, 0);
    p->on_work = nullptr;
  };
  fx.AddEffect(spawner, 0);
  fx.AddEffect(new Probe("after"), 0);
  Frame();
  EXPECT_EQ(Trace(),
            (std::vector<std::string>{"spawner.work", "after.work", "child.work", "spawner.leave",
                                      "after.leave", "child.leave", "spawner.free", "after.free",
                                      "child.free"}));
  EXPECT_EQ(fx.EffectCount(), 0u);
  EXPECT_EQ(fx.AddEffect(new Probe("next"), 0), 0xA0004);
}

TEST_F(EffectManagerTest, FlaggedEffectsGoWithTheBoss) {
  auto* keep = new Probe("keep");
  auto* go = new Probe("go");
  go->m_deleteWithBoss = 1;
  fx.AddEffect(keep, 0);
  fx.AddEffect(go, 0);
  EXPECT_EQ(fx.DeleteFlaggedEffects(), 1);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"go.leave", "go.free"}));
  EXPECT_EQ(fx.FindEffect(0xA0001), keep);
}

// An effect may delete the manager from its Work or its drawing (a script ending the play): the
// effects leave at once in list order, the running one too, and are freed once the layer's walk,
// stopping without touching the manager again, has returned (ASan watches). Layer 7's walk would drop the empty entries next,
// layer 3's batch would be opened again.
TEST(EffectManager, TheManagerDeletedUnderItsOwnWalk) {
  struct Row {
    const char* what;
    bool in_draw;
    int layer;
  };
  const Row rows[] = {{"in Work, on the last work layer", false, 7}, {"in drawing", true, 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Trace().clear();
    auto* fx = new CSTGTaskEffect;
    fx->AddEffect(new Probe("a", row.layer, row.layer), 0);
    auto* killer = new Probe("killer", row.layer, row.layer);
    (row.in_draw ? killer->on_draw : killer->on_work) = [fx](Probe*) { delete fx; };
    fx->AddEffect(killer, 0);
    fx->AddEffect(new Probe("b", row.layer, row.layer), 0);
    if (row.in_draw) {
      fx->RenderLayer(row.layer);
    } else {
      fx->WorkLayer(row.layer);
    }
    const char* step = row.in_draw ? ".draw" : ".work";
    EXPECT_EQ(Trace(), (std::vector<std::string>{std::string("a") + step,
                                                 std::string("killer") + step, "a.leave",
                                                 "killer.leave", "b.leave", "a.free",
                                                 "killer.free", "b.free"}));
    EXPECT_EQ(g_pSTGTaskEffect, nullptr);
  }
}

TEST(EffectManager, DestructorDeletesEveryEffect) {
  Trace().clear();
  auto* fx = new CSTGTaskEffect;
  fx->AddEffect(new Probe("a"), 0);
  fx->AddEffect(new Probe("b"), EFFECT_ID_PLAYER_BOMB);
  delete fx;
  EXPECT_EQ(Trace(), (std::vector<std::string>{"a.leave", "a.free", "b.leave", "b.free"}));
  EXPECT_EQ(g_pSTGTaskEffect, nullptr);
}

// An effect whose leaving step makes the next one (a spell card's "Finalize" making an effect):
// every clear ends. Mid-play the first one made is reached and leaves; what that one makes is
// refused (its leaving step undoes its making) and what the refused one makes is freed without
// one. While the manager goes the first one made is refused. Each leaving step runs once.
TEST(EffectManager, AClearWhoseLeavingEffectsMakeTheNextEnds) {
  struct Row {
    const char* what;
    bool destroy_manager;
    std::vector<std::string> trace;
  };
  const Row rows[] = {
      {"DeleteAllEffects", false,
       {"r0.leave", "r0.free", "r1.leave", "r2.leave", "r3.free", "r2.free", "r1.free"}},
      {"the manager's destructor", true, {"r0.leave", "r1.leave", "r2.free", "r1.free", "r0.free"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Trace().clear();
    auto* fx = new CSTGTaskEffect;
    int made = 0;
    std::function<void(Probe*)> remake = [&](Probe*) {
      auto* next = new Probe("r" + std::to_string(++made));
      next->on_leave = remake;
      AddEffectToPlay(next);
    };
    auto* first = new Probe("r0");
    first->on_leave = remake;
    fx->AddEffect(first, 0);
    if (row.destroy_manager) {
      delete fx;
    } else {
      EXPECT_EQ(fx->DeleteAllEffects(), 1);
      EXPECT_EQ(fx->EffectCount(), 0u);
      delete fx;
    }
    EXPECT_EQ(Trace(), row.trace);
  }
}

}  // namespace
