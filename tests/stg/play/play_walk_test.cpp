// The walks of the play's object lists: once an object has asked for the play's end, no object
// after it runs in that walk, in Work and in Render, in every manager of the play.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "play_fixture.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/shot_base.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/enemy_base.h"
#include "stg/world/items.h"
#include "stg/world/stg_effect_base.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace {

// What the objects of one test did; the first object asks for the play's end in its Work.
struct Runs {
  int works = 0;
  int renders = 0;
};

// One counting object per kind of list; `asks` makes it ask for the play's end when it works.
template <typename Base>
struct Counting : Base {
  template <typename... A>
  Counting(Runs* runs, bool asks, A... a) : Base(a...), runs(runs), asks(asks) {}
  void Work() override {
    ++runs->works;
    if (asks) g_pSTGSystem->EndPlay();
  }
  void Render() override { ++runs->renders; }
  Runs* runs;
  bool asks;
};
struct CountingItem : Counting<CSTGItemBase> {
  CountingItem(Runs* runs, bool asks)
      : Counting<CSTGItemBase>(runs, asks, ITEM_SCORE, 100.0f, 100.0f, SourceRect{}, 0u) {}
  void Collect(int32_t) override {}
};

class PlayWalk : public playtest::PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    NewPlay();
  }
  void NewPlay() {
    AddPlay();
    for (int32_t id : {TASK_ENEMY, TASK_SHOT, TASK_EFFECT, TASK_ITEM}) tasks->AddTaskByType(id, 0);
  }
};

TEST_F(PlayWalk, NoObjectRunsAfterThePlaysEndIsAsked) {
  struct Case {
    const char* list;
    // Adds an object to the list.
    std::function<void(Runs*, bool)> add;
    // The list's Work and Render.
    std::function<void()> work, render;
  } cases[] = {
      {"shots",
       [](Runs* r, bool asks) {
         g_pSTGTaskShot->RegisterShot(new Counting<CSTGShotBase>(r, asks), kOwnerEnemy, 0);
       },
       [] { g_pSTGTaskShot->Work(); }, [] { g_pSTGTaskShot->Render(); }},
      {"effects",
       [](Runs* r, bool asks) { g_pSTGTaskEffect->AddEffect(new Counting<CSTGEffectBase>(r, asks), 0); },
       [] { g_pSTGTaskEffect->WorkLayer(3); }, [] { g_pSTGTaskEffect->RenderLayer(3); }},
      {"items", [](Runs* r, bool asks) { g_pSTGItemManager->AddItem(new CountingItem(r, asks)); },
       [] { g_pSTGItemManager->Work(); }, [] { g_pSTGItemManager->Render(); }},
      {"enemies",
       [](Runs* r, bool asks) {
         g_pSTGTaskEnemy->AddInitialisedEnemy(new Counting<CSTGEnemyBase>(r, asks), false, false);
       },
       [] { g_pSTGTaskEnemy->Work(); }, [] { g_pSTGTaskEnemy->Render(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    Runs asker, after;
    c.add(&asker, true);
    c.add(&after, false);
    c.work();
    c.render();
    EXPECT_EQ(asker.works, 1);
    EXPECT_EQ(after.works, 0);
    EXPECT_EQ(asker.renders + after.renders, 0);
    EXPECT_TRUE(g_pSTGSystem->IsEndAsked());
    // The end comes (here by hand, as the task manager brings it after the task).
    EndAskedPlay();
    ASSERT_EQ(g_pSTGSystem, nullptr);
    NewPlay();
  }
}

}  // namespace
