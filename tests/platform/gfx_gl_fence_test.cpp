// The GL device on the software rasterizer, whose threads lose their core at the worst moment:
// right after the last count of a scene's fence, while they still hold the fence's mutex. The GL
// thread meanwhile queues a second scene and starts a third, which makes the driver reuse the
// first scene and drop its fence. The fence must outlive that thread's unlock: freed before it,
// its memory is written by the unlock (the device's pthread_mutex_destroy makes the driver wait).
// This program's pthread_cond_broadcast, which the driver binds to (tests/CMakeLists.txt
// exports it), holds the rasterizer thread there for a while and checks the mutex afterwards.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx_device.h"
#include "platform/gl_screen.h"

namespace {

using namespace std::chrono_literals;

// Only while a test asks for it.
std::atomic<bool> hold_last_signal{false};
std::atomic<int> held{0}, overwritten{0};
// How long the rasterizer thread keeps the fence after its last count: far longer than the
// driver's own few instructions, so the GL thread's reuse of the scene falls inside it often.
constexpr auto kHold = 2ms;

bool OnRasterizerThread() {
  thread_local int rasterizer = -1;
  if (rasterizer < 0) {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    rasterizer = std::strncmp(name, "llvmpipe-", 9) == 0 ? 1 : 0;
  }
  return rasterizer == 1;
}

}  // namespace

// The driver's fence (a reference count and an id, its mutex, its condition, a flag, its rank
// and its count) is signalled by a broadcast on its condition under its mutex, 40 bytes below
// the condition; the count then equals the rank (52 and 56 bytes above it) for the last signal.
extern "C" __attribute__((visibility("default"))) int pthread_cond_broadcast(
    pthread_cond_t* cond) {
  using Broadcast = int (*)(pthread_cond_t*);
  static const Broadcast glibc_broadcast =
      reinterpret_cast<Broadcast>(dlsym(RTLD_NEXT, "pthread_cond_broadcast"));
  const int result = glibc_broadcast(cond);
  if (!hold_last_signal.load() || !OnRasterizerThread()) return result;
  auto* bytes = reinterpret_cast<unsigned char*>(cond);
  auto* mutex = reinterpret_cast<pthread_mutex_t*>(bytes - 40);
  unsigned rank = 0, count = 0;
  std::memcpy(&rank, bytes + 52, sizeof rank);
  std::memcpy(&count, bytes + 56, sizeof count);
  if (mutex->__data.__owner != gettid() || rank == 0 || count != rank) return result;
  ++held;
  std::this_thread::sleep_for(kHold);
  // Still this thread's, locked: nothing freed it meanwhile.
  const int lock = mutex->__data.__lock;
  if (mutex->__data.__owner != gettid() || (lock != 1 && lock != 2)) ++overwritten;
  return result;
}

namespace {

class GfxGlFence : public ::testing::Test, public GlScreen {};

TEST_F(GfxGlFence, AScenesFenceOutlivesTheUnlockOfTheRasterizerThreadThatCountedLast) {
  ASSERT_TRUE(Open(true));
  std::unique_ptr<gfx::Texture> targets[3];
  for (auto& t : targets) {
    t = device->CreateTexture(640, 480, gfx::kFmtA8R8G8B8, true);
    ASSERT_NE(t, nullptr);
  }
  device->SetRenderState(gfx::kRsAlphaBlendEnable, 1);
  device->SetRenderState(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
  device->SetRenderState(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
  // Scene 1: the quads blended over target 0; its end is queued by the switch to target 1.
  std::vector<gfx::ScreenVertex> quads;
  for (int q = 0; q < 8; ++q) {
    const uint32_t colour = 0x80000000u | static_cast<uint32_t>(q * 0x1F2F3F);
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {640.0f, 0.0f}, {0.0f, 480.0f}, {640.0f, 480.0f}}) {
      quads.push_back({x, y, 0.0f, 1.0f, colour, 0u, x / 640.0f, y / 480.0f});
    }
  }
  const auto first_two_scenes = [&] {
    device->SetRenderTarget(targets[0]->GetSurface(), nullptr);
    device->DrawQuadsUP(static_cast<int>(quads.size() / 4), quads.data());
    device->SetRenderTarget(targets[1]->GetSurface(), nullptr);
    device->Clear(gfx::kClearTarget, 0xFF204060, 1.0f);
  };
  // The GL thread reaches the third scene at every point of the first one's rasterization, up
  // to its end: the length of the first two scenes, read back, sets the range.
  hold_last_signal = true;
  const auto start = std::chrono::steady_clock::now();
  first_two_scenes();
  device->ReadPixels(targets[1]->GetSurface(), {0, 0, 1, 1});
  const auto whole = std::chrono::steady_clock::now() - start;
  std::mt19937 pick(7);
  std::uniform_real_distribution<double> share(0.0, 1.0);
  for (int round = 0; round < 200; ++round) {
    first_two_scenes();
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::nanoseconds>(whole * share(pick));
    while (std::chrono::steady_clock::now() < until) {
    }
    // The second scene is queued, and the third one makes the driver look for a scene to reuse.
    device->SetRenderTarget(targets[2]->GetSurface(), nullptr);
    device->Clear(gfx::kClearTarget, 0xFF604020, 1.0f);
    device->ReadPixels(targets[2]->GetSurface(), {0, 0, 1, 1});
  }
  hold_last_signal = false;
  if (held == 0) GTEST_SKIP() << "this driver's rasterizer threads signal no fence as Mesa's do";
  EXPECT_EQ(overwritten, 0) << "of " << held << " last signals held";
  for (auto& t : targets) t.reset();
}

}  // namespace
