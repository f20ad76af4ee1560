// The private X server of the process tests: it serves every client however they come and go.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/private_display.h"

namespace {

// Two clients connecting and leaving over and over, so that the server is often left with no
// client just as another arrives (a server that resets then drops the newcomer; a dropped
// connection ends this program through Xlib's error exit, which fails the test as well).
TEST(PrivateDisplay, ClientsThatComeAndGoAreAllServed) {
  PrivateDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "no X server could be started";
  XInitThreads();
  std::atomic<int> refused{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 2; ++t) {
    clients.emplace_back([&] {
      for (int i = 0; i < 150; ++i) {
        Display* d = XOpenDisplay(display.Name().c_str());
        if (d == nullptr) {
          ++refused;
          continue;
        }
        XSync(d, False);
        XCloseDisplay(d);
      }
    });
  }
  for (std::thread& c : clients) c.join();
  EXPECT_EQ(refused.load(), 0);
}

}  // namespace
