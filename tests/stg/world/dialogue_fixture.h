// What the dialogue tests stand on: the graphics object (recording device, or the real GL device
// for pixel tests) with a texture list holding a white "img\System.png", the text service on
// block fonts, the input object on fake devices with the engine's virtual keys, a play state with
// the default play area, and a game task manager that records the stage-clear screen it is asked
// for and keeps a stand-in task under every id an event touches.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/frame_rate.h"
#include "base/task_id.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "directx/direct_input_keys.h"
#include "directx/graphics_fixture.h"
#include "directx/text_texture.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/app_dir.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/dik_codes.h"
#include "platform/input_fake.h"
#include "platform/message_box.h"
#include "platform/temp_folder.h"
#include "platform/txt_block_fonts.h"
#include "stg/host/play_field.h"
#include "stg/host/stg_play_state.h"
#include "stg/support/stg_fakes.h"
#include "stg/world/dialogue_event_kw.h"

namespace dialogue_test {

class FakePlayState : public CSTGPlayState {
 public:
  FakePlayState() { g_pSTGSystem = this; }
  ~FakePlayState() override {
    if (g_pSTGSystem == this) g_pSTGSystem = nullptr;
  }
  void AddRate(float) override {}
  void AddGrazeCount(int32_t) override {}
  void SetPlayRules(int32_t, int32_t, int32_t) override {}
  void RegisterResource(int32_t, const std::string&) override {}
  int RemoveDebugResource(int32_t, const std::string&) override { return 0; }
  int WriteDebugLog(const std::string&) override { return 0; }
  int SetDebugInfoText(int32_t, const std::string&, const std::string&) override { return 0; }
  int SetDebugInfoValue(int32_t, const std::string&, double) override { return 0; }
  void CreateDebugWindow() override {}
  int EndStage(int32_t) override { return 0; }
  void SetViewport(int mode) override {
    ++viewportResets;
    if (mode == 0 && g_pDirectGraphics != nullptr) {
      g_pDirectGraphics->SetViewport(kPlayField.left, kPlayField.top, kPlayField.width,
                                     kPlayField.height);
    }
  }
  std::string GetMainScriptPath() const override { return ""; }
  PlayerInfoRecord GetPlayerInfo() const override { return {}; }
  std::string GetScriptArchivePath() const override { return ""; }
  void AddArchivePath(const std::string&) override {}
  int viewportResets = 0;
};

// A task that only counts its Work calls.
class StandIn : public CTaskWorkSpace {
 public:
  void Work() override { ++works; }
  int works = 0;
};

// Makes a stand-in for the stage-clear screen when asked (or nothing when `make_clear` is off).
class TaskManager : public stg_fakes::TaskManager {
 public:
  CTaskWorkSpace* MakeTask(int32_t id) override {
    if (id != TASK_STAGE_CLEAR || !make_clear) return nullptr;
    ++clears_made;
    return new StandIn;
  }
  bool make_clear = true;
  int clears_made = 0;
};

class DialogueFixture : public GraphicsFixture {
 protected:
  static constexpr uint8_t kDecide = inp::dik::kZ;
  static constexpr uint8_t kShot = inp::dik::kZ;  // the shot and decide keys share Z
  static constexpr uint8_t kSkip = inp::dik::kLControl;
  static constexpr uint8_t kDown = inp::dik::kDown;

  virtual bool UseGl() const { return false; }

  void SetUp() override {
    GraphicsFixture::SetUp();
    plat::SetAppDirectory(folder.Os());
    if (UseGl()) {
      StartGl();
    } else {
      ASSERT_EQ(StartRecording(), 1);
    }
    MakeList(0);
    g_pDirectGraphics = graphics.get();
    g_pTextureList = list.get();
    Solid("img\\System.png", 128, 64, 0xFFFFFFFF);
    text = std::make_unique<CTextTexture>(graphics.get());
    text->SetFontSource(&fonts);
    SetDefaultEventTextColors();
    g_pTextTexture = text.get();
    auto system = std::make_unique<inp::FakeInputSystem>();
    keys = system->state();
    input = std::make_unique<CDirectInput>(nullptr, std::move(system));
    AddEngineVirtualKeys(*input, DefaultKeyConfig());
    g_pDirectInput = input.get();
    rate_auto = std::make_unique<CFrameRateAuto>(clock);
    g_pFrameRateAuto = rate_auto.get();
    // The tasks an event reaches: the player (its task value), the stage script and the tasks a
    // stage clear stops.
    for (int32_t id : {TASK_STAGE_BACKGROUND, TASK_PLAYER, TASK_ENEMY, TASK_SHOT, TASK_STAGE_SCRIPT,
                       TASK_ITEM}) {
      auto* t = new StandIn;
      tasks.AddTask(t, id, 1, 1);
    }
  }
  void TearDown() override {
    tasks.DeleteTask(TASK_EVENT);
    g_pFrameRateAuto = nullptr;
    rate_auto.reset();
    g_pDirectInput = nullptr;
    input.reset();
    g_pTextTexture = nullptr;
    text.reset();
    g_pTextureList = nullptr;
    g_pDirectGraphics = nullptr;
    plat::ClearRecordedDialogs();
    GraphicsFixture::TearDown();
  }

  // One frame: an input update with exactly these keys down, then the tasks' Work.
  void Frame(std::initializer_list<uint8_t> down = {}) {
    for (uint8_t& k : keys->keys) k = 0;
    for (uint8_t k : down) keys->SetKey(k, true);
    input->Update();
    tasks.Work();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // A key pushed afresh in this frame (released in the frame before).
  void Push(uint8_t key) {
    Frame();
    Frame({key});
  }

  // A KW event from the text of its block (UTF-8), added as task 1012.
  CSTGEventScriptKW* StartKW(const std::string& utf8_block, const std::string& path = "script/event.txt") {
    auto block = std::make_shared<const std::string>(cp932::FromUtf8(utf8_block));
    auto* e = new CSTGEventScriptKW(plat::AppDirectory() + path, block, block, 0);
    tasks.AddTask(e, TASK_EVENT, 0, 6);
    return e;
  }
  CSTGEventScriptKW* EventKW() {
    return dynamic_cast<CSTGEventScriptKW*>(tasks.GetTask(TASK_EVENT));
  }
  int32_t PlayerValue() { return tasks.GetTask(TASK_PLAYER)->m_taskValue; }
  int32_t WorkEnable(int32_t id) { return tasks.GetTask(id)->m_workEnable; }

  // Where the draws of a texture landed, with their vertex colours.
  struct Quad {
    int l, t, r, b;
    uint32_t diffuse;
    bool operator==(const Quad&) const = default;
  };
  std::vector<Quad> QuadsOf(CTextureData* texture) {
    std::vector<Quad> out;
    if (texture == nullptr || device == nullptr) return out;
    for (const auto& d : device->draws) {
      if (d.texture != texture->GetTexture() || d.screen.size() != 4) continue;
      float l = d.screen[0].x, t = d.screen[0].y, r = l, b = t;
      for (const auto& v : d.screen) {
        l = std::min(l, v.x);
        t = std::min(t, v.y);
        r = std::max(r, v.x);
        b = std::max(b, v.y);
      }
      auto px = [](float v) { return static_cast<int>(v + 0.5f); };
      out.push_back({px(l), px(t), px(r), px(b), d.screen[0].diffuse});
    }
    return out;
  }
  std::vector<Quad> QuadsOf(const std::string& name) { return QuadsOf(list->LookupTexture(name)); }
  // One render of the tasks into a cleared draw log.
  void Render() {
    if (device != nullptr) device->ClearLog();
    tasks.Render();
  }

  TempFolder folder;
  TaskManager tasks;
  FakePlayState play;
  txt::BlockFontSource fonts;
  std::unique_ptr<CTextTexture> text;
  std::shared_ptr<inp::FakeInputState> keys;
  std::unique_ptr<CDirectInput> input;
  plat::FakeClock clock;
  std::unique_ptr<CFrameRateAuto> rate_auto;
};

}  // namespace dialogue_test
