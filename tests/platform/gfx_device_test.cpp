/*
 * Opens a real window with a device on it and checks what ends up in the back buffer and in the
 * window. Tests call Open with the window size they need, then clear, copy or present, and compare
 * single pixels read back as 0xAARRGGBB. The back buffer is read through BackPixel and the window
 * through ReadWindow, so a fault in the copy shows up apart from one in the clear. The letterbox
 * arithmetic is tested by itself, without a window.
 */
#include "platform/gfx_device.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/events.h"

namespace {

TEST(GfxDevice, TheLetterboxIsTheLargestCentredFourByThreeRectangle) {
  struct Row {
    int w, h;
    gfx::Rect expect;
  };
  // At 1280 x 1024 the full width gives 1280 * 3 / 4 = 960 rows; the 64 left over put 32 above the
  // picture. A window without width gives an empty rectangle.
  const Row rows[] = {
      {640, 480, {0, 0, 640, 480}},   {800, 480, {80, 0, 640, 480}},
      {640, 600, {0, 60, 640, 480}},  {1280, 1024, {0, 32, 1280, 960}},
      {1920, 1080, {240, 0, 1440, 1080}}, {0, 480, {0, 0, 0, 0}},
  };
  for (const Row& row : rows) EXPECT_EQ(gfx::LetterboxRect(row.w, row.h), row.expect) << row.w;
}

class GfxDeviceTest : public ::testing::Test {
 protected:
  void Open(int w, int h) {
    std::string error;
    window = plat::GameWindow::Create("gfx", w, h, false, &error);
    ASSERT_NE(window, nullptr) << error;
    device = gfx::Device::Create(*window, &error);
    ASSERT_NE(device, nullptr) << error;
  }
  void TearDown() override {
    // The device was created on the window, so it goes first.
    device.reset();
    window.reset();
  }
  uint32_t BackPixel(int x, int y) { return device->ReadBackBuffer({x, y, 1, 1})[0]; }
  std::unique_ptr<plat::GameWindow> window;
  std::unique_ptr<gfx::Device> device;
};

TEST_F(GfxDeviceTest, ClearFillsTheViewportOfATopDownBackBuffer) {
  Open(640, 480);
  EXPECT_EQ(BackPixel(0, 0), 0xFF000000u);  // built cleared to opaque black
  device->Clear(gfx::kClearTarget, 0xFFFF0000u, 1.0f);
  // Covers x 10..39 and y 20..59; the probes below sit on both sides of these edges.
  device->SetViewport({10, 20, 30, 40});
  device->Clear(gfx::kClearTarget | gfx::kClearZBuffer, 0xFF0000FFu, 1.0f);
  EXPECT_EQ(device->GetViewport(), (gfx::Viewport{10, 20, 30, 40}));
  EXPECT_EQ(BackPixel(10, 20), 0xFF0000FFu);  // row 20 from the top
  EXPECT_EQ(BackPixel(39, 59), 0xFF0000FFu);
  EXPECT_EQ(BackPixel(9, 20), 0xFFFF0000u);
  EXPECT_EQ(BackPixel(10, 19), 0xFFFF0000u);
  EXPECT_EQ(BackPixel(40, 59), 0xFFFF0000u);
  EXPECT_EQ(BackPixel(39, 60), 0xFFFF0000u);
}

TEST_F(GfxDeviceTest, PresentCopiesTheBackBufferUprightAndKeepsIt) {
  Open(640, 480);
  device->Clear(gfx::kClearTarget, 0xFF00FF00u, 1.0f);
  device->SetViewport({0, 0, 640, 10});
  device->Clear(gfx::kClearTarget, 0xFFFFFFFFu, 1.0f);  // a white band at the top
  device->CopyToWindow();
  // Read between copy and swap, because GL leaves the window's back buffer undefined after a swap.
  EXPECT_EQ(device->ReadWindow({5, 5, 1, 1})[0], 0xFFFFFFFFu);
  EXPECT_EQ(device->ReadWindow({5, 470, 1, 1})[0], 0xFF00FF00u);
  device->SwapWindow();
  EXPECT_EQ(BackPixel(5, 5), 0xFFFFFFFFu);  // the next frame starts from this one
  EXPECT_EQ(BackPixel(5, 470), 0xFF00FF00u);
}

TEST_F(GfxDeviceTest, AWiderWindowShowsTheFrameLetterboxedOnBlack) {
  // The 640 columns of the picture start at (800 - 640) / 2 = 80, so the bars are 0..79 and
  // 720..799.
  Open(800, 480);
  device->Clear(gfx::kClearTarget, 0xFFFFFFFFu, 1.0f);
  device->CopyToWindow();
  EXPECT_EQ(device->ReadWindow({40, 240, 1, 1})[0], 0xFF000000u);
  EXPECT_EQ(device->ReadWindow({760, 240, 1, 1})[0], 0xFF000000u);
  EXPECT_EQ(device->ReadWindow({81, 240, 1, 1})[0], 0xFFFFFFFFu);
  EXPECT_EQ(device->ReadWindow({718, 240, 1, 1})[0], 0xFFFFFFFFu);
}

// The window changes size on the engine's thread while the device draws on its own: the copy
// follows the size the window has when it is asked for.
TEST_F(GfxDeviceTest, AResizedWindowIsFilledAtItsNewSize) {
  Open(640, 480);
  SDL_SetWindowSize(static_cast<SDL_Window*>(window->NativeHandle()), 800, 480);
  int w = 0, h = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The new size may arrive some time after the request, so events are pumped until it shows. The
  // deadline turns a window that never resizes into a failed assertion instead of a hang.
  for (;;) {
    plat::Event event;
    while (plat::PollEvent(&event)) {
    }
    window->GetDrawableSize(&w, &h);
    if (w == 800 || std::chrono::steady_clock::now() > end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(w, 800);
  ASSERT_EQ(h, 480);
  device->Present();  // GL's window buffers take the new size at a swap
  device->Clear(gfx::kClearTarget, 0xFFFFFFFFu, 1.0f);
  device->CopyToWindow();
  EXPECT_EQ(device->ReadWindow({79, 240, 1, 1})[0], 0xFF000000u);
  EXPECT_EQ(device->ReadWindow({80, 240, 1, 1})[0], 0xFFFFFFFFu);
  EXPECT_EQ(device->ReadWindow({719, 479, 1, 1})[0], 0xFFFFFFFFu);
  EXPECT_EQ(device->ReadWindow({720, 0, 1, 1})[0], 0xFF000000u);
}

}  // namespace
