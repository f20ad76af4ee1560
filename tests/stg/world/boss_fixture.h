// What the boss presentation tests stand on: a graphics object on the recording device (or the
// real GL device) with a texture list holding plain stand-ins of the game's images, the play's
// task manager with its system task, a play, the effect and enemy managers in their task slots,
// a seeded game generator, and one frame of the effect manager's layers at a time.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/task_id.h"
#include "directx/graphics_fixture.h"
#include "directx/text_texture.h"
#include "platform/app_dir.h"
#include "platform/temp_folder.h"
#include "stg/play/play_fixture.h"
#include "stg/play/stg_system.h"
#include "stg/world/stg_effect_base.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace boss_test {

// A task that only notes it is there (its counters are the manager's).
class Slot : public CTaskWorkSpace {};

// A player the magic circle and the time stop find in task 1006.
class Player : public CSTGCharBase {};

class BossFixture : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    plat::SetAppDirectory(app.Os());
    if (UseGl()) {
      StartGl();
    } else {
      ASSERT_EQ(StartRecording(), 1);
    }
    MakeList(0);
    for (const char* name : {"img\\Effect.png", "img\\System.png", "img\\STG_Frame.png",
                             "img\\PowerOfSuperNaturalBorder.png", "img\\BackGroundDefault01.png",
                             "img\\BackGroundDefault02.png"}) {
      Solid(name, 256, 256, 0xFFFFFFFFu);
    }
    Solid("img\\MagicCircle.png", 4096, 64, 0xFFFFFFFFu);
    random = std::make_unique<MersenneTwister>(777);
    SetGameRandom(random.get());
    text = std::make_unique<CTextTexture>(graphics.get());
    tasks = new playtest::TaskManager;
    system = new playtest::SystemTask;
    tasks->AddTask(system, TASK_SYSTEM, 3, 7);
    play = std::make_unique<CSTGSystem>();
    effects = new CSTGTaskEffect;
    tasks->AddTask(effects, TASK_EFFECT, 3, 3);
    enemies = new CSTGTaskEnemy;
    tasks->AddTask(enemies, TASK_ENEMY, 2, 2);
  }
  void TearDown() override {
    delete tasks;
    g_pTaskManager = nullptr;
    play.reset();
    text.reset();
    SetGameRandom(nullptr);
    GraphicsFixture::TearDown();
  }
  virtual bool UseGl() const { return false; }

  // One frame of the effect manager: every work layer, then (when asked) every draw layer.
  void Step(bool draw = false) {
    for (int l = 0; l < CSTGTaskEffect::kWorkLayers; ++l) effects->WorkLayer(l);
    if (draw) Draw();
  }
  void Draw() {
    for (int l = 0; l < CSTGTaskEffect::kDrawLayers; ++l) effects->RenderLayer(l);
  }
  // Frames the effect lives through: Steps until it is gone (at most `limit`).
  int Lifetime(int32_t id, int limit = 1000) {
    int n = 0;
    while (effects->GetEffect(id) != nullptr || effects->FindEffect(id) != nullptr) {
      if (++n > limit) break;
      Step();
    }
    return n;
  }
  CTaskWorkSpace* AddSlot(int32_t id) {
    auto* t = id == TASK_PLAYER ? static_cast<CTaskWorkSpace*>(new Player) : new Slot;
    tasks->AddTask(t, id, 3, 3);
    return t;
  }
  int32_t Work(int32_t id) const { return tasks->GetTask(id)->m_workEnable; }
  int32_t DrawOn(int32_t id) const { return tasks->GetTask(id)->m_drawEnable; }

  TempFolder app;
  std::unique_ptr<MersenneTwister> random;
  std::unique_ptr<CTextTexture> text;
  playtest::TaskManager* tasks = nullptr;
  playtest::SystemTask* system = nullptr;
  std::unique_ptr<CSTGSystem> play;
  CSTGTaskEffect* effects = nullptr;
  CSTGTaskEnemy* enemies = nullptr;
};

// The same world drawn on a real GL device over the whole back buffer, read back by pixels.
class GlBossFixture : public BossFixture {
 protected:
  bool UseGl() const override { return true; }
  void SetUp() override {
    BossFixture::SetUp();
    dev = graphics->GetDevice();
    graphics->SetViewport(0, 0, 640, 480);
    dev->SetRenderState(gfx::kRsLighting, 0);
  }
  void Clear() {
    dev->SetRenderTarget(dev->BackBuffer(), dev->BackDepth());
    dev->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
  }

  gfx::Device* dev = nullptr;
};

}  // namespace boss_test
