// Every program that links the platform library carries its own pthread_mutex_destroy
// (platform/libc_pthread_mutex_destroy.cpp says why): a mutex that another thread holds is
// destroyed once that thread lets it go, or at the bound below, with glibc's own result in either
// case. Nothing here is called by name; a program's calls, and those of every library it loads,
// reach it as the C library's function.
#pragma once

#include <cstdint>

namespace plat {

// How long a destroy waits for another thread's hold, on CLOCK_MONOTONIC: far beyond any holder
// that is only finishing its unlock, however long it waits for a core.
constexpr int64_t kMutexDestroyHolderBoundNs = 1'000'000'000;

namespace libc_pthread_mutex_destroy_internal {
// The clock the wait reads (nanoseconds, CLOCK_MONOTONIC by default), for every thread's destroy
// from the next wait on; nullptr for the real one. It is read only while another thread holds the
// mutex: once for the deadline, then after each pause.
using Clock = int64_t (*)();
void SetClock(Clock clock);
}  // namespace libc_pthread_mutex_destroy_internal

}  // namespace plat
