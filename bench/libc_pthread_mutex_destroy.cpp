// The program's pthread_mutex_destroy against glibc's own. A mutex made and destroyed at once,
// which nobody holds, costs the few reads that tell it free and no system call; a mutex another
// thread keeps for good costs the whole wait, which ends at the bound on the monotonic clock
// however busy the machine (the pauses in between are only as long as the kernel makes them).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using Destroy = int (*)(pthread_mutex_t*);

void InitDestroy(benchmark::State& state, Destroy destroy) {
  pthread_mutex_t mutex;
  for (auto _ : state) {
    pthread_mutex_init(&mutex, nullptr);
    benchmark::DoNotOptimize(&mutex);
    benchmark::DoNotOptimize(destroy(&mutex));
    benchmark::ClobberMemory();
  }
}

void BM_InitDestroyOurs(benchmark::State& state) { InitDestroy(state, &pthread_mutex_destroy); }
BENCHMARK(BM_InitDestroyOurs)->Iterations(10'000'000);

void BM_InitDestroyGlibc(benchmark::State& state) {
  InitDestroy(state, reinterpret_cast<Destroy>(dlsym(RTLD_NEXT, "pthread_mutex_destroy")));
}
BENCHMARK(BM_InitDestroyGlibc)->Iterations(10'000'000);

// Another thread holds the mutex throughout: each destroy waits out the bound and gets glibc's
// refusal.
void BM_DestroyHeldForGood(benchmark::State& state) {
  pthread_mutex_t mutex;
  pthread_mutex_init(&mutex, nullptr);
  std::atomic<bool> locked{false}, done{false};
  std::thread holder([&] {
    pthread_mutex_lock(&mutex);
    locked = true;
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pthread_mutex_unlock(&mutex);
  });
  while (!locked) std::this_thread::yield();
  for (auto _ : state) {
    if (pthread_mutex_destroy(&mutex) != EBUSY) std::abort();
  }
  done = true;
  holder.join();
  pthread_mutex_destroy(&mutex);
}
BENCHMARK(BM_DestroyHeldForGood)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
