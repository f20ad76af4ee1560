// The system task drawn on the real GL device: the frame-rate line in a real screenshot.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bramble_app.h"
#include "app/system.h"
#include "app/w_task_manager.h"
#include "base/frame_rate.h"
#include "base/task_id.h"
#include "directx/graphics_fixture.h"
#include "directx/text_texture.h"
#include "fakes.h"
#include "frame_services.h"
#include "platform/app_dir.h"
#include "platform/dik_codes.h"
#include "platform/img_decode.h"
#include "platform/temp_folder.h"

namespace {

class SystemPixelTest : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    plat::SetAppDirectory(app.Os());
    StartGl();
    MakeList();
    text = std::make_unique<CTextTexture>(graphics.get());
    services.emplace(clock, keys);
    g_pTaskManager->AddTask(new CSystem, TASK_SYSTEM, 3, 7);
  }
  void TearDown() override {
    services.reset();
    text.reset();
    GraphicsFixture::TearDown();
  }
  img::Image ReadBmp(const std::string& relative) {
    std::string bytes = app.Read(relative);
    img::Image image;
    std::string error;
    EXPECT_TRUE(
        img::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image, &error))
        << error;
    return image;
  }

  TempFolder app;
  plat::FakeClock clock;
  fakes::Keyboard keys;
  std::unique_ptr<CTextTexture> text;
  std::optional<FrameServices> services;
};

TEST_F(SystemPixelTest, TheFrameRateLineShowsInTheBottomRightCornerOfAScreenshot) {
  ASSERT_NE(g_pSystem, nullptr);
  for (int d = 0; d <= 9; ++d) {
    EXPECT_NE(list->LookupTexture("B" + std::to_string(d)), nullptr) << d;
  }
  ASSERT_EQ(services->app.Frame(), 1);
  // HOME as the previous frame's input left it: the next frame is saved.
  keys.states[inp::dik::kHome] = IFrameKeyboard::kPush;
  ASSERT_EQ(services->app.Frame(), 1);
  img::Image shot = ReadBmp("snapshot/snapshot000a.bmp");
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 480);

  // The text lies inside the box from (560, 460) to the screen's corner, nothing outside it;
  // its rows run from white at the top of the line toward the grey of its bottom.
  int inside = 0, outside = 0;
  int min_x = 640, min_y = 480, max_y = 0;
  uint32_t brightest_top = 0, brightest_bottom = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const uint32_t p = shot.pixels[static_cast<size_t>(y) * 640 + x] & 0xFFFFFF;
      if (p == 0) continue;
      if (x >= 560 && y >= 460) {
        ++inside;
        min_x = std::min(min_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
      } else {
        ++outside;
      }
    }
  }
  EXPECT_GT(inside, 40);
  EXPECT_EQ(outside, 0);
  EXPECT_LT(min_x, 570);
  ASSERT_LT(min_y, max_y);
  for (int x = 560; x < 640; ++x) {
    brightest_top =
        std::max(brightest_top, shot.pixels[static_cast<size_t>(min_y) * 640 + x] & 0xFF);
    brightest_bottom =
        std::max(brightest_bottom, shot.pixels[static_cast<size_t>(max_y) * 640 + x] & 0xFF);
  }
  EXPECT_GT(brightest_top, brightest_bottom);
  EXPECT_GE(brightest_top, 0xC0u);
}

}  // namespace
