// The one C library function the program replaces: pthread_mutex_destroy. Every program that
// links the platform library carries and exports it (platform/CMakeLists.txt forces it in and
// out), since the one who needs it is the GL driver loaded at run time, which no link can see.
//
// Why: the software rasterizer's fences (Mesa's llvmpipe, as Debian 12 ships it) are freed on
// the thread that calls GL while the rasterizer thread that counted last may still hold the
// fence's mutex: the GL thread takes a fence whose count is full as done, without its lock, and
// drops its last reference; glibc's pthread_mutex_destroy refuses such a mutex (EBUSY), the
// driver ignores that and frees the fence, and the rasterizer's unlock then writes zeros into
// freed memory (the mutex's lock word lies at offset 8 of the fence: the back link of a free
// chunk). On a busy machine, where the rasterizer thread can lose its core right there, that
// broke the render thread's heap. This destroy waits while another thread holds the mutex, so
// the fence is freed after the unlock, and then hands the mutex to glibc's own.
//
// Every library of the process binds to it (GLib, SDL, X11, the sound server's client, D-Bus),
// so it keeps glibc's contract for every kind of mutex and every caller: it only reads the
// mutex, never takes it, and the result and the bytes afterwards are glibc's. Taking it to look
// would be wrong for a robust mutex whose owner died (the lock succeeds with EOWNERDEAD, links
// the mutex into this thread's robust list and keeps it, and the list's next change writes into
// the memory the caller frees), for a process-shared one (left locked by this process) and for a
// priority-protected one (a thread may not be allowed its ceiling). A mutex nobody holds costs
// a few reads beyond glibc's destroy and no system call (bench/libc_pthread_mutex_destroy.cpp);
// the wait's bound is measured on the clock, since sleeps on a busy machine last far longer than
// asked.
// (Not under ThreadSanitizer, whose own interceptor this would hide.)
#include "platform/libc_pthread_mutex_destroy.h"

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>

namespace plat::libc_pthread_mutex_destroy_internal {
namespace {
std::atomic<Clock> test_clock{nullptr};
}  // namespace
void SetClock(Clock clock) { test_clock.store(clock); }
}  // namespace plat::libc_pthread_mutex_destroy_internal

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QV_THREAD_SANITIZER 1
#endif
#endif
#if !defined(QV_THREAD_SANITIZER) && !defined(__SANITIZE_THREAD__)
namespace {

// glibc 2.36's mutex (x86-64, bits/struct_mutex.h): __lock, __count, __owner, __nusers, __kind,
// then spins and the robust list's links. __kind is -1 once destroyed; otherwise its low bits
// name the type and these flags the protocol.
constexpr int kKindRobust = 16;
constexpr int kKindPriorityInherit = 32;
constexpr int kKindPriorityProtect = 64;
// The lock word of a robust or priority-inherit mutex is its owner's thread id, with the kernel's
// flags for waiters and a dead owner above it (the kernel clears the id when the owner dies).
constexpr unsigned kLockTidMask = 0x3fffffffu;
// A priority-protected mutex keeps its ceiling in the lock word's high bits, its state below.
constexpr unsigned kLockCeilingMask = 0xfff80000u;
// A holder that is only finishing its unlock lets go within the first pauses; a longer hold is
// looked at less and less often, so that a wait to the bound takes little of a core.
constexpr long kFirstPauseNs = 50'000;
constexpr long kLongestPauseNs = 1'000'000;

// The thread that holds the mutex, as the mutex tells it: 0 for none, -1 for a holder not yet
// (or no longer) recorded. A robust or priority-inherit mutex names its holder in the lock word;
// any other's lock state (below a priority-protected one's ceiling) is 0 when free, and __owner
// is written after the lock is taken and cleared before it is let go: only the caller's own hold
// is sure to be recorded there, and that is all the answer is compared with.
int Holder(const pthread_mutex_t* mutex, int kind) {
  const unsigned lock =
      static_cast<unsigned>(__atomic_load_n(&mutex->__data.__lock, __ATOMIC_ACQUIRE));
  if (kind & (kKindRobust | kKindPriorityInherit)) return static_cast<int>(lock & kLockTidMask);
  const bool held = (kind & kKindPriorityProtect) ? (lock & ~kLockCeilingMask) != 0 : lock != 0;
  if (!held) return 0;
  const int owner = __atomic_load_n(&mutex->__data.__owner, __ATOMIC_RELAXED);
  return owner != 0 ? owner : -1;
}

int64_t Now() {
  if (const auto clock = plat::libc_pthread_mutex_destroy_internal::test_clock.load(
          std::memory_order_relaxed)) {
    return clock();
  }
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int pthread_mutex_destroy(
    pthread_mutex_t* mutex) {
  using Destroy = int (*)(pthread_mutex_t*);
  static const Destroy glibc_destroy =
      reinterpret_cast<Destroy>(dlsym(RTLD_NEXT, "pthread_mutex_destroy"));
  const int kind = __atomic_load_n(&mutex->__data.__kind, __ATOMIC_RELAXED);
  if (kind == -1) return glibc_destroy(mutex);
  const int holder = Holder(mutex, kind);
  // Only a held mutex asks for the thread's id; the caller's own hold is its own fault, and
  // glibc answers it at once.
  if (holder == 0 || holder == gettid()) return glibc_destroy(mutex);
  // A holder that keeps it past the bound is no rasterizer finishing a signal: glibc answers.
  const int64_t deadline = Now() + plat::kMutexDestroyHolderBoundNs;
  for (long pause_ns = kFirstPauseNs;; pause_ns = std::min(2 * pause_ns, kLongestPauseNs)) {
    const timespec pause{0, pause_ns};
    nanosleep(&pause, nullptr);
    if (Holder(mutex, kind) == 0 || Now() >= deadline) break;
  }
  return glibc_destroy(mutex);
}
#endif
