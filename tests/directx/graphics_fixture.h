// A graphics object on a window of its own, with either the recording device or the real GL
// device behind it, a log object and recorded dialogs; the settings block back to its zeros
// before and after.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/error_log.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/cp932.h"
#include "platform/gfx_recording_device.h"
#include "platform/message_box.h"

class GraphicsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConfig() = ConfigBlock{};
    plat::SetDialogsRecorded(true);
    plat::ClearRecordedDialogs();
    log_ = std::make_unique<CError>();
  }
  void TearDown() override {
    list.reset();
    graphics.reset();
    CDirectGraphics::SetDeviceFactory(nullptr);
    log_.reset();
    AppConfig() = ConfigBlock{};
  }

  // A graphics object on recording devices; `refuse` turns down creation attempts, `setup`
  // prepares each device made. 1 when Initialize succeeded.
  int StartRecording(int mode = 0,
                     std::function<bool(const gfx::DeviceParams&)> refuse = nullptr,
                     std::function<void(gfx::RecordingDevice&)> setup = nullptr) {
    CDirectGraphics::SetDeviceFactory(
        [this, refuse, setup](plat::GameWindow&, const gfx::DeviceParams& p, std::string* error) {
          attempts.push_back(p);
          std::unique_ptr<gfx::Device> none;
          if (refuse && refuse(p)) {
            *error = "refused";
            return none;
          }
          auto d = std::make_unique<gfx::RecordingDevice>(p);
          if (setup) setup(*d);
          device = d.get();
          return std::unique_ptr<gfx::Device>(std::move(d));
        });
    graphics = std::make_unique<CDirectGraphics>();
    return graphics->Initialize("gfx", mode, 640, 480);
  }
  // A graphics object on the real GL device.
  void StartGl() {
    CDirectGraphics::SetDeviceFactory(nullptr);
    graphics = std::make_unique<CDirectGraphics>();
    ASSERT_EQ(graphics->Initialize("gfx", 0, 640, 480), 1);
  }
  void MakeList(int back2 = 1) { list = std::make_unique<CTextureList>(graphics.get(), back2); }
  // A texture of one colour, entered in the list under name.
  CTextureData* Solid(const std::string& name, int w, int h, uint32_t argb) {
    auto* t = new CTextureData(graphics.get());
    EXPECT_EQ(t->CreateTexture(w, h, gfx::kFmtA8R8G8B8), 1);
    std::vector<uint32_t> texels(static_cast<size_t>(w) * h, argb);
    t->GetTexture()->Upload(texels.data());
    EXPECT_EQ(list->AddTexture(name, t), 1);
    return t;
  }

  bool Logged(const std::string& utf8) const {
    std::string line = cp932::Lit(utf8.c_str());
    auto lines = log_->GetLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  int CountCalls(const std::string& prefix) const {
    return static_cast<int>(std::count_if(device->calls.begin(), device->calls.end(),
                                          [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }

  std::unique_ptr<CError> log_;
  std::unique_ptr<CDirectGraphics> graphics;
  std::unique_ptr<CTextureList> list;
  gfx::RecordingDevice* device = nullptr;
  std::vector<gfx::DeviceParams> attempts;
};
