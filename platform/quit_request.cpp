#include "platform/quit_request.h"

#include <SDL.h>
#include <signal.h>

#include <atomic>
#include <chrono>

namespace plat {
namespace {

// Lock-free, so the signal handler may set it.
std::atomic<bool> g_quit{false};
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<QuitProbe> g_probe{nullptr};
// When the probe last ran (steady clock ticks). The wall clock decides only how often the
// window system is asked, never anything a play sees.
std::chrono::steady_clock::rep g_last_probe = 0;
constexpr auto kProbeInterval = std::chrono::milliseconds(20);

void OnQuitSignal(int) { g_quit.store(true, std::memory_order_relaxed); }

}  // namespace

void InstallQuitSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = &OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void RequestQuit() { g_quit.store(true, std::memory_order_relaxed); }

bool QuitRequested() { return g_quit.load(std::memory_order_relaxed); }

void ClearQuitRequest() { g_quit.store(false, std::memory_order_relaxed); }

void SetQuitProbe(QuitProbe probe) { g_probe.store(probe); }

bool PollQuitRequest() {
  if (QuitRequested()) return true;
  QuitProbe probe = g_probe.load(std::memory_order_relaxed);
  if (probe == nullptr) return false;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(kProbeInterval).count();
  if (now - g_last_probe < interval) return false;
  g_last_probe = now;
  if (probe()) RequestQuit();
  return QuitRequested();
}

bool PeekWindowQuitRequest() {
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
  SDL_PumpEvents();
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
  // Peeked in batches: the events stay queued for the message loop, in their order.
  SDL_Event events[128];
  const int windows = SDL_PeepEvents(events, 128, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < windows; ++i) {
    if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) return true;
  }
  const int keys = SDL_PeepEvents(events, 128, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
  for (int i = 0; i < keys; ++i) {
    if (events[i].key.keysym.sym == SDLK_F12 && (events[i].key.keysym.mod & KMOD_ALT) == 0) return true;
  }
  return false;
}

}  // namespace plat
