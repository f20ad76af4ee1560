// A 640x480 window with a GL device on it, for tests that read back what they draw, set for
// flat drawing: no culling, no lighting, no depth test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx_device.h"
#include "platform/gfx_gl_thread.h"
#include "platform/window.h"

struct GlScreen {
  // The device the engine makes (on its render thread), or with `plain` the one that works on
  // the calling thread. A window or device that cannot be made fails the test with the reason.
  ::testing::AssertionResult Open(bool plain = false, const char* title = "gfx") {
    std::string error;
    window = plat::GameWindow::Create(title, 640, 480, false, &error);
    if (window == nullptr) return ::testing::AssertionFailure() << error;
    device = plain ? gfx::CreateGlDevice(*window, gfx::DeviceParams{}, &error)
                   : gfx::Device::Create(*window, &error);
    if (device == nullptr) return ::testing::AssertionFailure() << error;
    device->SetRenderState(gfx::kRsCullMode, gfx::kCullNone);
    device->SetRenderState(gfx::kRsLighting, 0);
    device->SetRenderState(gfx::kRsZEnable, 0);
    return ::testing::AssertionSuccess();
  }
  // The device goes before its window.
  void Close() {
    device.reset();
    window.reset();
  }
  ~GlScreen() { Close(); }
  uint32_t Pixel(int x, int y) { return device->ReadBackBuffer({x, y, 1, 1})[0]; }

  std::unique_ptr<plat::GameWindow> window;
  std::unique_ptr<gfx::Device> device;
};
