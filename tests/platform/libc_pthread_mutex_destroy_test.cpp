// The program's pthread_mutex_destroy against glibc's own: for every kind of mutex and every
// state a caller can leave one in, its result and the mutex's bytes afterwards must be those
// glibc's destroy gives on a byte copy of the same state; it waits only while another thread
// holds the mutex, never takes it (a robust mutex whose owner died stays out of the thread's
// robust list), ends the wait on the clock, and costs no system call for a mutex nobody holds.
#include <SDL.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/futex.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/libc_pthread_mutex_destroy.h"

namespace {

using namespace std::chrono_literals;
namespace internal = plat::libc_pthread_mutex_destroy_internal;
constexpr int64_t kBound = plat::kMutexDestroyHolderBoundNs;

using Destroy = int (*)(pthread_mutex_t*);
Destroy GlibcDestroy() {
  static const Destroy glibc =
      reinterpret_cast<Destroy>(dlsym(RTLD_NEXT, "pthread_mutex_destroy"));
  return glibc;
}

// Polls until the condition holds; false once the (generous) deadline has passed.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit = 120s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(200us);
  }
  return true;
}

class Flag {
 public:
  void Set() { set_.store(true); }
  bool IsSet() const { return set_.load(); }
  bool Wait() const {
    return WaitUntil([this] { return IsSet(); });
  }

 private:
  std::atomic<bool> set_{false};
};

// ---- The kinds of mutex, made as a caller makes them.

struct Kind {
  const char* name;
  int type;
  bool robust;
  int protocol;
  bool pshared;
};
// A ceiling whose bits show in the lock word's high part, above the lock state.
constexpr int kCeiling = 10;
const Kind kKinds[] = {
    {"Normal", PTHREAD_MUTEX_NORMAL, false, PTHREAD_PRIO_NONE, false},
    {"Recursive", PTHREAD_MUTEX_RECURSIVE, false, PTHREAD_PRIO_NONE, false},
    {"ErrorChecking", PTHREAD_MUTEX_ERRORCHECK, false, PTHREAD_PRIO_NONE, false},
    {"Adaptive", PTHREAD_MUTEX_ADAPTIVE_NP, false, PTHREAD_PRIO_NONE, false},
    {"Robust", PTHREAD_MUTEX_NORMAL, true, PTHREAD_PRIO_NONE, false},
    {"RobustPriorityInherit", PTHREAD_MUTEX_NORMAL, true, PTHREAD_PRIO_INHERIT, false},
    {"PriorityInherit", PTHREAD_MUTEX_NORMAL, false, PTHREAD_PRIO_INHERIT, false},
    {"PriorityProtect", PTHREAD_MUTEX_NORMAL, false, PTHREAD_PRIO_PROTECT, false},
    {"ProcessShared", PTHREAD_MUTEX_NORMAL, false, PTHREAD_PRIO_NONE, true},
    {"ProcessSharedRobust", PTHREAD_MUTEX_NORMAL, true, PTHREAD_PRIO_NONE, true},
};
const Kind& kNormal = kKinds[0];
const Kind& kRobust = kKinds[4];

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

bool Protected(const Kind& kind) { return kind.protocol == PTHREAD_PRIO_PROTECT; }

void Init(pthread_mutex_t* mutex, const Kind& kind) {
  pthread_mutexattr_t attr;
  ASSERT_EQ(pthread_mutexattr_init(&attr), 0);
  ASSERT_EQ(pthread_mutexattr_settype(&attr, kind.type), 0);
  if (kind.robust) ASSERT_EQ(pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST), 0);
  ASSERT_EQ(pthread_mutexattr_setprotocol(&attr, kind.protocol), 0);
  if (Protected(kind)) ASSERT_EQ(pthread_mutexattr_setprioceiling(&attr, kCeiling), 0);
  if (kind.pshared) ASSERT_EQ(pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED), 0);
  ASSERT_EQ(pthread_mutex_init(mutex, &attr), 0);
  pthread_mutexattr_destroy(&attr);
}

// A priority-protected mutex is locked only by a thread whose priority the ceiling may raise:
// one of a real-time policy, below the ceiling.
bool EnterRealTime() {
  const sched_param param{1};
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}
bool RealTimeAllowed() {
  static const bool allowed = [] {
    bool ok = false;
    std::thread([&] { ok = EnterRealTime(); }).join();
    return ok;
  }();
  return allowed;
}

// Runs f on a thread of its own, whose robust list starts empty; one that locks a
// priority-protected mutex runs under a real-time policy.
void OnThread(bool real_time, const std::function<void()>& f) {
  std::thread([&] {
    if (real_time) EXPECT_TRUE(EnterRealTime());
    f();
  }).join();
}

// ---- The mutex's bytes, and glibc's answer for them.

struct Bytes {
  unsigned char b[sizeof(pthread_mutex_t)];
};
Bytes Snap(const pthread_mutex_t* mutex) {
  Bytes out;
  std::memcpy(out.b, mutex, sizeof out.b);
  return out;
}
// Every byte, field by field.
std::string Describe(const Bytes& bytes) {
  pthread_mutex_t m;
  std::memcpy(&m, bytes.b, sizeof m);
  const auto& d = m.__data;
  char text[200];
  std::snprintf(text, sizeof text,
                "lock=%#x count=%u owner=%d nusers=%u kind=%d spins=%d elision=%d list=%p,%p",
                static_cast<unsigned>(d.__lock), d.__count, d.__owner, d.__nusers, d.__kind,
                d.__spins, d.__elision, static_cast<void*>(d.__list.__prev),
                static_cast<void*>(d.__list.__next));
  return text;
}

struct Outcome {
  int result = -1;
  Bytes after{};
};
Outcome GlibcOn(const Bytes& state) {
  pthread_mutex_t copy;
  std::memcpy(&copy, state.b, sizeof copy);
  Outcome out;
  out.result = GlibcDestroy()(&copy);
  out.after = Snap(&copy);
  return out;
}
void ExpectAsGlibc(int result, const pthread_mutex_t* mutex, const Bytes& state) {
  const Outcome glibc = GlibcOn(state);
  EXPECT_EQ(result, glibc.result) << "for " << Describe(state);
  EXPECT_EQ(Describe(Snap(mutex)), Describe(glibc.after)) << "for " << Describe(state);
}

// Whether the lock word shows the mutex free (a priority-protected one keeps its ceiling).
bool LockFree(const pthread_mutex_t* mutex, const Kind& kind) {
  const unsigned lock = static_cast<unsigned>(__atomic_load_n(&mutex->__data.__lock,
                                                              __ATOMIC_ACQUIRE));
  return (Protected(kind) ? lock & 0x7ffffu : lock) == 0;
}
bool OwnerDied(const pthread_mutex_t* mutex) {
  return (__atomic_load_n(&mutex->__data.__lock, __ATOMIC_ACQUIRE) & FUTEX_OWNER_DIED) != 0;
}

// Whether the calling thread's robust list (or its pending operation) names the mutex.
bool InRobustList(const pthread_mutex_t* mutex) {
  robust_list_head* head = nullptr;
  size_t length = 0;
  if (syscall(SYS_get_robust_list, 0, &head, &length) != 0 || head == nullptr) {
    ADD_FAILURE() << "get_robust_list: " << std::strerror(errno);
    return true;
  }
  const auto entry = reinterpret_cast<uintptr_t>(&mutex->__data.__list.__next);
  const auto strip = [](const void* p) { return reinterpret_cast<uintptr_t>(p) & ~uintptr_t{1}; };
  if (strip(head->list_op_pending) == entry) return true;
  const robust_list* e = head->list.next;
  for (int n = 0; n < 1000 && strip(e) != reinterpret_cast<uintptr_t>(&head->list); ++n) {
    if (strip(e) == entry) return true;
    e = reinterpret_cast<const robust_list*>(strip(e))->next;
  }
  return false;
}

// The clock the destroy's wait reads, counted, with the times a test gives it.
std::atomic<int> clock_reads{0};
std::function<int64_t(int)> clock_script;
int64_t ScriptedNow() { return clock_script(clock_reads++); }
class FakeClock {
 public:
  explicit FakeClock(std::function<int64_t(int)> script) {
    clock_reads = 0;
    clock_script = std::move(script);
    internal::SetClock(ScriptedNow);
  }
  ~FakeClock() { internal::SetClock(nullptr); }
  int Reads() const { return clock_reads.load(); }
};
int64_t Never(int) { return 0; }

// A thread that locks the mutex and keeps it until told to let go (or, when it may not unlock
// it, ends holding it).
class Holder {
 public:
  Holder(pthread_mutex_t* mutex, const Kind& kind, bool unlocks = true) : mutex_(mutex) {
    thread_ = std::thread([this, &kind, unlocks] {
      if (Protected(kind)) EXPECT_TRUE(EnterRealTime());
      lock_result_ = pthread_mutex_lock(mutex_);
      tid_ = gettid();
      locked_.Set();
      EXPECT_TRUE(let_go_.Wait());
      if (unlocks) unlock_result_ = pthread_mutex_unlock(mutex_);
      released_.Set();
    });
    EXPECT_TRUE(locked_.Wait());
    EXPECT_EQ(lock_result_, 0);
  }
  ~Holder() { LetGoAndWait(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  void LetGo() { let_go_.Set(); }
  bool LetGoAndWait() {
    let_go_.Set();
    if (thread_.joinable()) thread_.join();
    return released_.IsSet();
  }
  bool Released() const { return released_.IsSet(); }
  int Tid() const { return tid_; }
  int UnlockResult() const { return unlock_result_; }

 private:
  pthread_mutex_t* mutex_;
  std::thread thread_;
  Flag locked_, let_go_, released_;
  std::atomic<int> lock_result_{-1}, unlock_result_{-1}, tid_{0};
};

// Memory a forked child shares: the mutex under test and a robust one for the destroying
// thread's later use.
struct Shared {
  pthread_mutex_t mutex;
  pthread_mutex_t other;
};
class SharedPage {
 public:
  SharedPage()
      : p_(static_cast<Shared*>(mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                                     MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {}
  ~SharedPage() { munmap(p_, sizeof(Shared)); }
  SharedPage(const SharedPage&) = delete;
  SharedPage& operator=(const SharedPage&) = delete;
  Shared* operator->() const { return p_; }

 private:
  Shared* p_;
};

// Leaves the mutex with a thread waiting on a condition with it: glibc keeps that thread among
// its users (__nusers) while the lock is free.
class ConditionWaiter {
 public:
  ConditionWaiter(pthread_mutex_t* mutex, const Kind& kind) : mutex_(mutex) {
    pthread_cond_init(&cond_, nullptr);
    thread_ = std::thread([this, &kind] {
      if (Protected(kind)) EXPECT_TRUE(EnterRealTime());
      EXPECT_EQ(pthread_mutex_lock(mutex_), 0);
      waiting_.Set();
      while (!go_.load()) pthread_cond_wait(&cond_, mutex_);
      pthread_mutex_unlock(mutex_);
      done_.Set();
    });
    EXPECT_TRUE(waiting_.Wait());
    EXPECT_TRUE(WaitUntil([&] { return LockFree(mutex_, kind); }));
  }
  // The mutex must be back as the waiter left it.
  ~ConditionWaiter() {
    go_.store(true);
    EXPECT_TRUE(WaitUntil([this] {
      pthread_cond_broadcast(&cond_);
      return done_.IsSet();
    }));
    thread_.join();
    pthread_cond_destroy(&cond_);
  }

 private:
  pthread_mutex_t* mutex_;
  pthread_cond_t cond_;
  std::thread thread_;
  std::atomic<bool> go_{false};
  Flag waiting_, done_;
};

// A thread (or a forked process) that locks the mutex and ends holding it: the kernel marks a
// robust mutex's owner dead and clears its id from the lock word.
void DieHolding(pthread_mutex_t* mutex, bool in_child) {
  if (in_child) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(pthread_mutex_lock(mutex) == 0 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  } else {
    std::thread([&] { EXPECT_EQ(pthread_mutex_lock(mutex), 0); }).join();
  }
  ASSERT_TRUE(WaitUntil([&] { return OwnerDied(mutex); }));
}

// ---- The table: every kind in every state.

enum class State {
  kUnlocked,
  kHeldByCaller,
  kHeldByAnotherUntilTheWait,
  kHeldForGood,
  kInConditionWait,
  kOwnerDied,
  kOwnerDiedInChildProcess,
  kDestroyed,
};
struct Case {
  Kind kind;
  State state;
  const char* state_name;
};
std::vector<Case> AllCases() {
  const std::pair<State, const char*> states[] = {
      {State::kUnlocked, "Unlocked"},
      {State::kHeldByCaller, "HeldByCaller"},
      {State::kHeldByAnotherUntilTheWait, "HeldByAnotherUntilTheWait"},
      {State::kHeldForGood, "HeldForGood"},
      {State::kInConditionWait, "InConditionWait"},
      {State::kOwnerDied, "OwnerDied"},
      {State::kOwnerDiedInChildProcess, "OwnerDiedInChildProcess"},
      {State::kDestroyed, "Destroyed"},
  };
  std::vector<Case> out;
  for (const Kind& kind : kKinds) {
    for (const auto& [state, name] : states) {
      if (state == State::kOwnerDied && !kind.robust) continue;
      if (state == State::kOwnerDiedInChildProcess && !(kind.robust && kind.pshared)) continue;
      out.push_back({kind, state, name});
    }
  }
  return out;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.kind.name << ", " << c.state_name; }

class LibcPthreadMutexDestroy : public ::testing::TestWithParam<Case> {};

TEST_P(LibcPthreadMutexDestroy, AnswersAsGlibcDoesOnACopyOfTheState) {
  const Kind& kind = GetParam().kind;
  if (Protected(kind) && !RealTimeAllowed()) {
    GTEST_SKIP() << "no thread may take a real-time policy here, as locking this kind needs";
  }
  SharedPage page;
  pthread_mutex_t* mutex = &page->mutex;
  Init(mutex, kind);
  if (HasFatalFailure()) return;
  Bytes state{};
  int result = -1;
  // The destroying thread is of the ordinary policy unless it locks the mutex itself.
  const auto destroy = [&](bool real_time = false) {
    OnThread(real_time, [&] {
      state = Snap(mutex);
      result = pthread_mutex_destroy(mutex);
    });
  };

  switch (GetParam().state) {
    case State::kUnlocked: {
      FakeClock clock(Never);
      destroy();
      EXPECT_EQ(clock.Reads(), 0) << "waited for a mutex nobody holds";
      ExpectAsGlibc(result, mutex, state);
      break;
    }
    case State::kHeldByCaller: {
      FakeClock clock(Never);
      OnThread(Protected(kind), [&] {
        ASSERT_EQ(pthread_mutex_lock(mutex), 0);
        state = Snap(mutex);
        result = pthread_mutex_destroy(mutex);
        ExpectAsGlibc(result, mutex, state);
        // glibc refuses all but a robust one, which it destroys even so.
        if (result == EBUSY) EXPECT_EQ(pthread_mutex_unlock(mutex), 0);
      });
      EXPECT_EQ(clock.Reads(), 0) << "waited for the caller's own hold";
      break;
    }
    case State::kHeldByAnotherUntilTheWait: {
      // The holder lets go once the wait has begun (its first look at the clock); glibc's
      // answer is the one for the mutex as the holder left it.
      Holder holder(mutex, kind);
      bool snapped = false;
      FakeClock clock([&](int read) -> int64_t {
        if (read == 0) {
          holder.LetGo();
          EXPECT_TRUE(WaitUntil([&] { return holder.Released(); }));
          state = Snap(mutex);
          snapped = true;
        }
        return 0;
      });
      OnThread(false, [&] { result = pthread_mutex_destroy(mutex); });
      ASSERT_TRUE(snapped) << "did not wait for the holder (result " << result << ")";
      EXPECT_TRUE(holder.LetGoAndWait());
      EXPECT_EQ(holder.UnlockResult(), 0);
      ExpectAsGlibc(result, mutex, state);
      break;
    }
    case State::kHeldForGood: {
      // Given up at the bound with glibc's answer: for all but a robust mutex a refusal that
      // leaves it the holder's, which it then unlocks.
      Holder holder(mutex, kind, /*unlocks=*/!kind.robust);
      FakeClock clock([](int read) -> int64_t {
        const int64_t times[] = {0, kBound / 2, kBound - 1};
        return read < 3 ? times[read] : kBound + read;
      });
      destroy();
      EXPECT_EQ(clock.Reads(), 4) << "the wait ends at the first look past the bound";
      ExpectAsGlibc(result, mutex, state);
      EXPECT_TRUE(holder.LetGoAndWait());
      if (!kind.robust) EXPECT_EQ(holder.UnlockResult(), 0) << "the mutex is still the holder's";
      break;
    }
    case State::kInConditionWait: {
      ConditionWaiter waiter(mutex, kind);
      FakeClock clock(Never);
      destroy();
      EXPECT_EQ(clock.Reads(), 0) << "waited for a lock that is free";
      ExpectAsGlibc(result, mutex, state);
      std::memcpy(mutex, state.b, sizeof state.b);  // the waiter wakes to the mutex it left
      break;
    }
    case State::kOwnerDied:
    case State::kOwnerDiedInChildProcess: {
      DieHolding(mutex, GetParam().state == State::kOwnerDiedInChildProcess);
      if (HasFatalFailure()) return;
      FakeClock clock(Never);
      OnThread(false, [&] {
        state = Snap(mutex);
        result = pthread_mutex_destroy(mutex);
        ExpectAsGlibc(result, mutex, state);
        EXPECT_FALSE(InRobustList(mutex)) << "the destroying thread took the dead owner's mutex";
        // The thread's next robust lock and unlock must not reach the destroyed mutex (an
        // unlock would put back what the lock wrote there).
        const Bytes destroyed = Snap(mutex);
        Init(&page->other, kRobust);
        EXPECT_EQ(pthread_mutex_lock(&page->other), 0);
        EXPECT_EQ(Describe(Snap(mutex)), Describe(destroyed)) << "written by the lock";
        EXPECT_EQ(pthread_mutex_unlock(&page->other), 0);
        EXPECT_EQ(Describe(Snap(mutex)), Describe(destroyed)) << "written by the unlock";
      });
      EXPECT_EQ(clock.Reads(), 0) << "waited for a dead owner";
      break;
    }
    case State::kDestroyed: {
      ASSERT_EQ(GlibcDestroy()(mutex), 0);
      FakeClock clock(Never);
      destroy();
      EXPECT_EQ(clock.Reads(), 0);
      ExpectAsGlibc(result, mutex, state);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKindAndState, LibcPthreadMutexDestroy,
                         ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.kind.name) + "_" +
                                  info.param.state_name;
                         });

// ---- The bound.

// The wait follows the clock alone: it ends at the first look that finds the deadline passed,
// however many pauses that takes and wherever the clock starts, and not a look before.
TEST(LibcPthreadMutexDestroyBound, TheWaitEndsAtTheFirstLookPastTheBoundOnTheClock) {
  struct Script {
    int64_t start;
    int looks_below;  // looks that find the clock short of the bound, each a step nearer
    int64_t past;     // how far past the deadline the last look finds it
  };
  for (const Script s : {Script{0, 0, 0}, Script{0, 100, 1}, Script{int64_t{5} << 40, 40, kBound}}) {
    SCOPED_TRACE(testing::Message() << s.start << " + " << s.looks_below << " looks");
    SharedPage page;
    pthread_mutex_t* mutex = &page->mutex;
    Init(mutex, kNormal);
    Holder holder(mutex, kNormal);
    FakeClock clock([s](int read) -> int64_t {
      if (read == 0) return s.start;
      if (read <= s.looks_below) return s.start + kBound - 1 - (s.looks_below - read);
      return s.start + kBound + s.past;
    });
    const Bytes before = Snap(mutex);
    int result = -1;
    OnThread(false, [&] { result = pthread_mutex_destroy(mutex); });
    EXPECT_EQ(clock.Reads(), s.looks_below + 2);
    EXPECT_EQ(result, EBUSY);
    EXPECT_EQ(Describe(Snap(mutex)), Describe(before));
    EXPECT_TRUE(holder.LetGoAndWait());
    EXPECT_EQ(holder.UnlockResult(), 0);
  }
}

// On the real clock a mutex held for good is given up with glibc's refusal, untouched and
// still the holder's.
TEST(LibcPthreadMutexDestroyBound, GivesUpAMutexHeldForGoodWithGlibcsRefusal) {
  for (const Kind& kind : {kNormal, kRobust}) {
    SCOPED_TRACE(kind.name);
    SharedPage page;
    pthread_mutex_t* mutex = &page->mutex;
    Init(mutex, kind);
    Holder holder(mutex, kind, /*unlocks=*/!kind.robust);
    const Bytes before = Snap(mutex);
    int result = -1;
    OnThread(false, [&] { result = pthread_mutex_destroy(mutex); });
    ExpectAsGlibc(result, mutex, before);
    if (!kind.robust) {
      EXPECT_EQ(result, EBUSY);
      EXPECT_EQ(mutex->__data.__owner, holder.Tid());
    }
    EXPECT_TRUE(holder.LetGoAndWait());
    if (!kind.robust) EXPECT_EQ(holder.UnlockResult(), 0);
  }
}

// ---- The cost: a mutex nobody holds is destroyed with reads alone.

// In a child process whose every system call but the exit kills it, each unheld state of each
// kind is destroyed (the destroy's own first call, which looks up glibc's, comes before).
class LibcPthreadMutexDestroyCost : public ::testing::TestWithParam<Kind> {};

TEST_P(LibcPthreadMutexDestroyCost, AnUnheldMutexIsDestroyedWithoutASystemCall) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the filter below knows x86-64's system calls";
#endif
  const Kind& kind = GetParam();
  if (Protected(kind) && !RealTimeAllowed()) GTEST_SKIP() << "needs a real-time thread";
  SharedPage page;
  pthread_mutex_t* mutex = &page->mutex;
  struct Unheld {
    const char* name;
    Bytes state;
  };
  std::vector<Unheld> unheld;
  Init(mutex, kind);
  unheld.push_back({"unlocked", Snap(mutex)});
  {
    ConditionWaiter waiter(mutex, kind);
    unheld.push_back({"in a condition wait", Snap(mutex)});
  }
  if (kind.robust) {
    DieHolding(mutex, false);
    unheld.push_back({"owner died", Snap(mutex)});
    Init(mutex, kind);
  }
  ASSERT_EQ(GlibcDestroy()(mutex), 0);
  unheld.push_back({"destroyed", Snap(mutex)});

  for (const Unheld& u : unheld) {
    SCOPED_TRACE(u.name);
    const Outcome glibc = GlibcOn(u.state);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      pthread_mutex_t warm = PTHREAD_MUTEX_INITIALIZER;
      pthread_mutex_destroy(&warm);
      pthread_mutex_t m;
      std::memcpy(&m, u.state.b, sizeof m);
      sock_filter filter[] = {
          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_exit_group, 0, 1),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      };
      const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
      if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) _exit(3);
      if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) _exit(3);
      const int result = pthread_mutex_destroy(&m);
      const bool same = result == glibc.result && std::memcmp(&m, glibc.after.b, sizeof m) == 0;
      syscall(SYS_exit_group, same ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << "made a system call";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << " (2: not glibc's answer, 3: no filter)";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, LibcPthreadMutexDestroyCost, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return std::string(info.param.name);
                         });

// ---- Every library of the program reaches it.

// The program's symbol is the one a library loaded at run time binds to: SDL's destroy of a
// mutex another thread holds waits for that thread (and only then frees the mutex).
TEST(LibcPthreadMutexDestroyExport, ALibraryOfTheProgramBindsToTheProgramsOwn) {
  void* const bound = dlsym(RTLD_DEFAULT, "pthread_mutex_destroy");
  EXPECT_EQ(bound, reinterpret_cast<void*>(&pthread_mutex_destroy));
  EXPECT_NE(bound, reinterpret_cast<void*>(GlibcDestroy()));

  SDL_mutex* mutex = SDL_CreateMutex();
  ASSERT_NE(mutex, nullptr);
  Flag locked, let_go, released;
  std::atomic<bool> waited{false};
  std::thread holder([&] {
    EXPECT_EQ(SDL_LockMutex(mutex), 0);
    locked.Set();
    EXPECT_TRUE(let_go.Wait());
    // A destroy that did not wait has freed the mutex.
    if (waited) EXPECT_EQ(SDL_UnlockMutex(mutex), 0);
    released.Set();
  });
  ASSERT_TRUE(locked.Wait());
  {
    FakeClock clock([&](int read) -> int64_t {
      if (read == 0) {
        waited = true;
        let_go.Set();
        EXPECT_TRUE(released.Wait());
      }
      return 0;
    });
    SDL_DestroyMutex(mutex);
  }
  let_go.Set();
  holder.join();
  EXPECT_TRUE(waited) << "SDL's destroy did not reach the program's";
}

}  // namespace
