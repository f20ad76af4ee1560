// The services a menu screen reaches, for tests that drive screens frame by frame: the graphics
// object on the recording device (or the real one), the texture list, the text service on block fonts (so text
// sizes are known exactly: ASCII is half the height wide), and the input object on fake devices
// with the engine's virtual keys.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/frame_rate.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "directx/direct_input_keys.h"
#include "directx/graphics_fixture.h"
#include "directx/text_texture.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/dik_codes.h"
#include "platform/input_fake.h"
#include "platform/txt_block_fonts.h"

class MenuFixture : public GraphicsFixture {
 protected:
  // Keyboard codes of the engine's default virtual keys.
  static constexpr uint8_t kLeft = inp::dik::kLeft;
  static constexpr uint8_t kRight = inp::dik::kRight;
  static constexpr uint8_t kUp = inp::dik::kUp;
  static constexpr uint8_t kDown = inp::dik::kDown;
  static constexpr uint8_t kDecide = inp::dik::kZ;
  static constexpr uint8_t kCancel = inp::dik::kX;
  static constexpr uint8_t kSkip = inp::dik::kLControl;
  static constexpr uint8_t kEscape = inp::dik::kEscape;  // also the pause key

  // The real GL device in place of the recording one (draws are then read back as pixels).
  virtual bool RealDevice() const { return false; }

  void SetUp() override {
    GraphicsFixture::SetUp();
    if (RealDevice()) {
      StartGl();
      if (HasFatalFailure()) return;
    } else {
      ASSERT_EQ(StartRecording(), 1);
    }
    MakeList();
    g_pDirectGraphics = graphics.get();
    g_pTextureList = list.get();
    text = std::make_unique<CTextTexture>(graphics.get());
    text->SetFontSource(&fonts);
    text->SetColors(1, 64, 64, 255, 255, 255, 255);
    g_pTextTexture = text.get();
    auto system = std::make_unique<inp::FakeInputSystem>();
    keys = system->state();
    input = std::make_unique<CDirectInput>(nullptr, std::move(system));
    AddEngineVirtualKeys(*input, DefaultKeyConfig());
    g_pDirectInput = input.get();
    rate_auto = std::make_unique<CFrameRateAuto>(clock);
    g_pFrameRateAuto = rate_auto.get();
    rate = std::make_unique<CFrameRate>(clock);
    g_pFrameRate = rate.get();
  }
  void TearDown() override {
    g_pFrameRate = nullptr;
    rate.reset();
    g_pFrameRateAuto = nullptr;
    rate_auto.reset();
    g_pDirectInput = nullptr;
    input.reset();
    g_pTextTexture = nullptr;
    text.reset();
    g_pTextureList = nullptr;
    g_pDirectGraphics = nullptr;
    GraphicsFixture::TearDown();
  }

  // One input update with exactly these keys down (states follow from the update before).
  void Keys(std::initializer_list<uint8_t> down) {
    for (uint8_t& k : keys->keys) k = 0;
    for (uint8_t k : down) keys->SetKey(k, true);
    input->Update();
  }
  // The keys pushed afresh: two updates with every key up first (a key that goes down in the
  // frame right after its release reads as held).
  void Push(std::initializer_list<uint8_t> down) {
    Keys({});
    Keys({});
    Keys(down);
  }

  // A screen draw of a texture: where it landed (pixel rectangle), what part of the texture it
  // took, and its vertex colour.
  struct Quad {
    int l, t, r, b;
    uint32_t diffuse;
    bool operator==(const Quad&) const = default;
  };
  std::vector<Quad> QuadsOf(const std::string& texture_name) {
    std::vector<Quad> out;
    CTextureData* texture = list->LookupTexture(texture_name);
    if (texture == nullptr) return out;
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
  // The names of the textures in the list.
  std::set<std::string> TextureNames() const {
    std::set<std::string> names;
    for (size_t i = 0; i < list->GetCount(); ++i) names.insert(list->GetTexture(i)->GetName());
    return names;
  }

  txt::BlockFontSource fonts;
  std::unique_ptr<CTextTexture> text;
  std::shared_ptr<inp::FakeInputState> keys;
  std::unique_ptr<CDirectInput> input;
  plat::FakeClock clock;
  std::unique_ptr<CFrameRateAuto> rate_auto;
  std::unique_ptr<CFrameRate> rate;
};
