// The game window on the X server: what it offers the window system (maximising, its icon, no
// text input) as the server records it.
#include "platform/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window = plat::GameWindow::Create("window", 640, 480, false, &error);
    ASSERT_NE(window, nullptr) << error;
  }
  // A property of the window as xprop prints it ("" when the server has none).
  std::string Property(const char* name, const char* format = "") {
    SDL_PumpEvents();  // what SDL asked of the server has reached it
    return Output("xprop -id " + std::to_string(window->NativeWindowId()) + " " + format + " " +
                  name);
  }
  std::unique_ptr<plat::GameWindow> window;
};

// With an input method running, keys of a window that takes text go to the input method and
// reach the game late or never; the game window takes none.
TEST_F(WindowTest, TheWindowTakesNoTextInput) {
  EXPECT_FALSE(SDL_IsTextInputActive());
  std::string error;
  auto second = plat::GameWindow::Create("second", 64, 48, false, &error);
  ASSERT_NE(second, nullptr) << error;
  EXPECT_FALSE(SDL_IsTextInputActive());
}

// Maximising is offered between the window's own size and the size its owner sets; full
// screen lifts that limit while it lasts.
TEST_F(WindowTest, TheWindowMaximisesToTheSizeItsOwnerSets) {
  EXPECT_NE(SDL_GetWindowFlags(static_cast<SDL_Window*>(window->NativeHandle())) &
                SDL_WINDOW_RESIZABLE,
            0u);
  window->SetMaximizedSize(960, 720);
  int w = 0, h = 0;
  window->GetMaximizedSize(&w, &h);
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 720);
  const std::string hints = Property("WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("program specified minimum size: 640 by 480"), std::string::npos) << hints;
  EXPECT_NE(hints.find("program specified maximum size: 960 by 720"), std::string::npos) << hints;

  int dw = 0, dh = 0;
  window->GetDesktopSize(&dw, &dh);
  window->SetFullScreen(true);
  window->GetMaximizedSize(&w, &h);
  EXPECT_EQ(w, dw);
  EXPECT_EQ(h, dh);
  window->SetFullScreen(false);
  window->GetMaximizedSize(&w, &h);
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 720);
}

TEST_F(WindowTest, TheIconReachesTheWindowSystem) {
  // As plain cardinals: width, height, then the pixels in ARGB.
  const char* kNumbers = "-f _NET_WM_ICON 32c ' = $0+'";
  EXPECT_EQ(Property("_NET_WM_ICON", kNumbers).find(" = "), std::string::npos);
  const std::vector<uint32_t> argb = {0xFF102030u, 0x80FFFFFFu};
  window->SetIcon(argb.data(), 2, 1);
  const std::string icon = Property("_NET_WM_ICON", kNumbers);
  EXPECT_NE(icon.find(" = 2, 1, 4279246896, 2164260863"), std::string::npos) << icon;
}

}  // namespace
