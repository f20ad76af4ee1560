// The project's one file writer: through links to the file they name, the mode and owner kept,
// whole or not at all, nothing left behind by a failure, and what a killed process leaves
// removed by the next write while a live writer's name is never touched; each case on the
// unnamed temporary file and on the named fallback.
#include "platform/whole_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/linked_target.h"
#include "platform/temp_folder.h"

namespace {

namespace fs = std::filesystem;

enum class Temporary { kUnnamed, kNamed };
constexpr Temporary kBoth[] = {Temporary::kUnnamed, Temporary::kNamed};

const char* NameOf(Temporary t) { return t == Temporary::kUnnamed ? "unnamed" : "named fallback"; }

// Writers opened while it lives use the given temporary file.
class UsingTemporary {
 public:
  explicit UsingTemporary(Temporary t) {
    plat::whole_file_internal::ForceNamedTemporary(t == Temporary::kNamed);
  }
  ~UsingTemporary() { plat::whole_file_internal::ForceNamedTemporary(false); }
};

unsigned ModeOf(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

// Every name below the folder, relative to it; links are listed, never followed.
std::vector<std::string> Tree(const std::string& root, const std::string& prefix = "") {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(root)) {
    const std::string name = prefix + e.path().filename().string();
    out.push_back(name);
    if (fs::is_directory(fs::symlink_status(e.path()))) {
      for (std::string& below : Tree(e.path().string(), name + "/")) out.push_back(std::move(below));
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool Write(const std::string& path, const std::string& bytes) {
  return plat::WriteWholeFile(path, bytes.data(), bytes.size());
}

void MakeFile(const std::string& path, const std::string& bytes, unsigned mode) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Runs the body in a forked child (whose limits and umask the body may change); true when it
// returned true there.
bool InChild(const std::function<bool()>& body) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) _exit(body() ? 0 : 1);
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The process's umask, read once while no other thread runs.
unsigned ProcessUmask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

TEST(WholeFile, ALinkIsWrittenThroughToTheFileItNamesAndStaysALink) {
  struct Link {
    const char* at;
    const char* text;  // "@" stands for the test folder, for absolute links
  };
  struct Case {
    const char* what;
    std::vector<Link> links;
    const char* target;  // what the write is given
    const char* file;    // what must get the content
    bool file_exists;
  } cases[] = {
      {"a link beside its file", {{"t.dat", "real.dat"}}, "t.dat", "real.dat", true},
      {"a relative link into another folder", {{"links/t.dat", "../real/f.dat"}}, "links/t.dat",
       "real/f.dat", true},
      {"an absolute link", {{"links/t.dat", "@/real/f.dat"}}, "links/t.dat", "real/f.dat", true},
      {"a chain, each link read against its own folder",
       {{"a/t.dat", "../b/u.dat"}, {"b/u.dat", "../c/f.dat"}}, "a/t.dat", "c/f.dat", true},
      {"a dangling link: the file it names is created", {{"links/t.dat", "../real/new.dat"}},
       "links/t.dat", "real/new.dat", false},
  };
  const unsigned umask_bits = ProcessUmask();
  for (Temporary t : kBoth) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(NameOf(t)) + ": " + c.what);
      TempFolder dir;
      fs::create_directories(dir.OsPathOf("real"));
      if (c.file_exists) MakeFile(dir.OsPathOf(c.file), "old", 0600);
      for (const Link& l : c.links) {
        std::string text = l.text;
        if (text[0] == '@') text = dir.Os() + text.substr(1);
        fs::create_directories(fs::path(dir.OsPathOf(l.at)).parent_path());
        fs::create_symlink(text, dir.OsPathOf(l.at));
      }
      std::vector<std::string> before = Tree(dir.Os());
      if (!c.file_exists) before.push_back(c.file);
      std::sort(before.begin(), before.end());

      UsingTemporary using_temporary(t);
      ASSERT_TRUE(Write(dir.OsPathOf(c.target), "new content"));
      EXPECT_EQ(dir.Read(c.file), "new content");
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.OsPathOf(c.file))));
      EXPECT_EQ(ModeOf(dir.OsPathOf(c.file)), c.file_exists ? 0600u : (0666u & ~umask_bits));
      for (const Link& l : c.links) EXPECT_TRUE(fs::is_symlink(dir.OsPathOf(l.at))) << l.at;
      EXPECT_EQ(Tree(dir.Os()), before);
    }
  }
}

TEST(WholeFile, TheSharedFixtureOfEveryWriterHoldsForTheWriterItself) {
  for (Temporary t : kBoth) {
    SCOPED_TRACE(NameOf(t));
    TempFolder dir;
    LinkedTarget target(dir.OsPathOf("links/t.dat"), dir.OsPathOf("real/t.dat"));
    UsingTemporary using_temporary(t);
    ASSERT_TRUE(Write(target.Link(), "new content"));
    target.ExpectWrittenThrough();
    EXPECT_EQ(target.Content(), "new content");
  }
}

TEST(WholeFile, TheModeIsKeptAndANewFileGets0666UnderTheUmask) {
  for (Temporary t : kBoth) {
    SCOPED_TRACE(NameOf(t));
    UsingTemporary using_temporary(t);
    for (unsigned mode : {0600u, 0640u, 0604u, 0755u}) {
      TempFolder dir;
      MakeFile(dir.OsPathOf("t.dat"), "old", mode);
      ASSERT_TRUE(Write(dir.OsPathOf("t.dat"), "new"));
      EXPECT_EQ(ModeOf(dir.OsPathOf("t.dat")), mode);
    }
    // A new file: its mode comes from the umask of the writing process alone, set in a child.
    for (unsigned mask : {022u, 027u, 077u, 0u}) {
      TempFolder dir;
      ASSERT_TRUE(InChild([&] {
        ::umask(static_cast<mode_t>(mask));
        return Write(dir.OsPathOf("new.dat"), "new");
      }));
      EXPECT_EQ(ModeOf(dir.OsPathOf("new.dat")), 0666u & ~mask) << std::oct << mask;
    }
  }
}

TEST(WholeFile, AsRootTheOwnerAndGroupOfTheFileAreKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
  for (Temporary t : kBoth) {
    SCOPED_TRACE(NameOf(t));
    TempFolder dir;
    LinkedTarget target(dir.OsPathOf("t.dat"), dir.OsPathOf("real/t.dat"));
    ASSERT_EQ(::chown(target.File().c_str(), 4321, 5432), 0);
    ASSERT_EQ(::chmod(target.File().c_str(), 0600), 0);
    UsingTemporary using_temporary(t);
    ASSERT_TRUE(Write(target.Link(), "new content"));
    struct stat st{};
    ASSERT_EQ(::stat(target.File().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 5432u);
    target.ExpectWrittenThrough();
  }
}

TEST(WholeFile, TargetsThatAreNoRegularFileAreRefusedAndLeftAsTheyWere) {
  struct Case {
    const char* what;
    const char* target;
  } cases[] = {
      {"a folder", "folder"},
      {"a link to a folder", "to_folder"},
      {"a named pipe (never opened: a write would block)", "pipe"},
      {"a link to a named pipe", "to_pipe"},
      {"a link to a device", "to_device"},
      {"a loop of links", "loop_a"},
      {"a name that ends in a separator", "new/"},
      {"a folder that does not exist", "missing/t.dat"},
  };
  for (Temporary t : kBoth) {
    TempFolder dir;
    fs::create_directories(dir.OsPathOf("folder"));
    fs::create_symlink("folder", dir.OsPathOf("to_folder"));
    ASSERT_EQ(mkfifo(dir.OsPathOf("pipe").c_str(), 0600), 0);
    fs::create_symlink("pipe", dir.OsPathOf("to_pipe"));
    fs::create_symlink("/dev/null", dir.OsPathOf("to_device"));
    fs::create_symlink("loop_b", dir.OsPathOf("loop_a"));
    fs::create_symlink("loop_a", dir.OsPathOf("loop_b"));
    const std::vector<std::string> before = Tree(dir.Os());
    UsingTemporary using_temporary(t);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(NameOf(t)) + ": " + c.what);
      EXPECT_FALSE(Write(dir.OsPathOf(c.target), "x"));
      EXPECT_EQ(Tree(dir.Os()), before);
      EXPECT_TRUE(fs::is_fifo(dir.OsPathOf("pipe")));
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir.OsPathOf("folder"))));
    }
  }
}

TEST(WholeFile, AChainOfLinksIsFollowedUpToTheKernelsBound) {
  for (int length : {plat::kMaxLinkChain, plat::kMaxLinkChain + 1}) {
    SCOPED_TRACE(length);
    TempFolder dir;
    MakeFile(dir.OsPathOf("f.dat"), "old", 0600);
    for (int i = 0; i < length; ++i) {
      fs::create_symlink(i + 1 < length ? "l" + std::to_string(i + 1) : "f.dat",
                         dir.OsPathOf("l" + std::to_string(i)));
    }
    EXPECT_EQ(Write(dir.OsPathOf("l0"), "new"), length <= plat::kMaxLinkChain);
    EXPECT_EQ(dir.Read("f.dat"), length <= plat::kMaxLinkChain ? "new" : "old");
    EXPECT_EQ(Tree(dir.Os()).size(), static_cast<size_t>(length) + 1);
  }
}

TEST(WholeFile, TheStreamFormSeeksBackAndChangesTheTargetOnlyOnCommit) {
  for (Temporary t : kBoth) {
    SCOPED_TRACE(NameOf(t));
    UsingTemporary using_temporary(t);
    TempFolder dir;
    MakeFile(dir.OsPathOf("t.dat"), "old", 0644);
    {
      plat::WholeFileWriter w;
      ASSERT_TRUE(w.Open(dir.OsPathOf("t.dat")));
      ASSERT_TRUE(w.Write("hello world", 11));
      EXPECT_EQ(w.Position(), 11);
      ASSERT_TRUE(w.Seek(0));
      ASSERT_TRUE(w.Write("J", 1));
      EXPECT_EQ(w.Position(), 1);
      ASSERT_TRUE(w.Seek(14));
      ASSERT_TRUE(w.Write("!", 1));
      EXPECT_EQ(dir.Read("t.dat"), "old");
      // Until the commit the new content has no name (or its one hidden name on the fallback).
      EXPECT_EQ(Tree(dir.Os()).size(), t == Temporary::kUnnamed ? 1u : 2u);
      ASSERT_TRUE(w.Commit());
      EXPECT_FALSE(w.IsOpen());
    }
    EXPECT_EQ(dir.Read("t.dat"), std::string("Jello world\0\0\0!", 15));
    EXPECT_EQ(Tree(dir.Os()), std::vector<std::string>{"t.dat"});

    // Abandoned, dropped unfinished, or spoilt by a failed seek: the target stays as it was.
    {
      plat::WholeFileWriter w;
      ASSERT_TRUE(w.Open(dir.OsPathOf("t.dat")));
      ASSERT_TRUE(w.Write("abandoned", 9));
      w.Abandon();
      EXPECT_FALSE(w.Commit());
    }
    {
      plat::WholeFileWriter w;
      ASSERT_TRUE(w.Open(dir.OsPathOf("t.dat")));
      ASSERT_TRUE(w.Write("dropped", 7));
    }
    {
      plat::WholeFileWriter w;
      ASSERT_TRUE(w.Open(dir.OsPathOf("t.dat")));
      ASSERT_TRUE(w.Write("spoilt", 6));
      EXPECT_FALSE(w.Seek(-1));
      EXPECT_FALSE(w.Write("more", 4));
      EXPECT_FALSE(w.Commit());
    }
    EXPECT_EQ(dir.Read("t.dat"), std::string("Jello world\0\0\0!", 15));
    EXPECT_EQ(Tree(dir.Os()), std::vector<std::string>{"t.dat"});
  }
}

// A child that cannot grow a file past 64 KiB (the limit stands in for a full disk: writes past
// it fail with EFBIG) writes 1 MiB: the write fails, and the old file is all the folder holds.
TEST(WholeFile, AWriteThatFailsPartWayLeavesTheOldFileAndNothingElse) {
  for (Temporary t : kBoth) {
    SCOPED_TRACE(NameOf(t));
    UsingTemporary using_temporary(t);
    TempFolder dir;
    MakeFile(dir.OsPathOf("t.dat"), "the old file", 0600);
    EXPECT_TRUE(InChild([&] {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{64 * 1024, 64 * 1024};
      setrlimit(RLIMIT_FSIZE, &limit);
      return !Write(dir.OsPathOf("t.dat"), std::string(1 << 20, 'x'));
    })) << "the write did not fail";
    EXPECT_EQ(dir.Read("t.dat"), "the old file");
    EXPECT_EQ(ModeOf(dir.OsPathOf("t.dat")), 0600u);
    EXPECT_EQ(Tree(dir.Os()), std::vector<std::string>{"t.dat"});
  }
}

// The names in the folder besides the target's.
std::vector<std::string> Others(const std::string& folder, const std::string& target = "t.dat") {
  std::vector<std::string> out;
  for (std::string& name : Tree(folder)) {
    if (name != target) out.push_back(std::move(name));
  }
  return out;
}

// Where a forked writer stops: the step it reports through ready (one byte), then it waits to
// be killed, or goes on once it reads a byte from go when go is set.
plat::whole_file_internal::Step g_stop_at;
int g_ready_fd = -1;
int g_go_fd = -1;

void StopHere() {
  char c = 's';
  if (write(g_ready_fd, &c, 1) != 1) _exit(3);
  if (g_go_fd < 0) {
    for (;;) pause();
  }
  if (read(g_go_fd, &c, 1) != 1) _exit(3);
}

void StopAtStep(plat::whole_file_internal::Step step) {
  if (step == g_stop_at) StopHere();
}

// A moment of a write: before the content (after Open), part of it written, or a step of the
// writer itself.
enum class Moment { kOpened, kPartWritten, kNamedUnlocked, kNamed, kReplaced };

const std::string kChildContent(4096, 'c');

// A child process writing kChildContent to target, stopped at the moment; the pipe's reading
// end gets a byte once it is there. go, when given, lets it go on (see StopHere) and the
// child's exit status tells whether its commit succeeded.
struct StoppedWriter {
  pid_t pid = -1;
  int ready = -1;  // read end
  int go = -1;     // write end, when the child goes on
};

StoppedWriter StartStoppedWriter(const std::string& target, Moment moment, bool goes_on) {
  StoppedWriter w;
  int ready[2];
  int go[2] = {-1, -1};
  if (pipe(ready) != 0 || (goes_on && pipe(go) != 0)) return w;
  w.pid = fork();
  if (w.pid == 0) {
    close(ready[0]);
    if (goes_on) close(go[1]);
    g_ready_fd = ready[1];
    g_go_fd = go[0];
    using plat::whole_file_internal::Step;
    const bool at_step = moment == Moment::kNamedUnlocked || moment == Moment::kNamed ||
                         moment == Moment::kReplaced;
    g_stop_at = moment == Moment::kNamedUnlocked ? Step::kNamedUnlocked
                : moment == Moment::kNamed       ? Step::kNamed
                                                 : Step::kReplaced;
    if (at_step) plat::whole_file_internal::SetStepHook(&StopAtStep);
    plat::WholeFileWriter writer;
    if (!writer.Open(target)) _exit(1);
    if (moment == Moment::kOpened) StopHere();
    const size_t half = kChildContent.size() / 2;
    if (!writer.Write(kChildContent.data(), half)) _exit(1);
    if (moment == Moment::kPartWritten) StopHere();
    if (!writer.Write(kChildContent.data() + half, kChildContent.size() - half)) _exit(1);
    _exit(writer.Commit() ? 0 : 1);
  }
  close(ready[1]);
  if (goes_on) close(go[0]);
  w.ready = ready[0];
  w.go = go[1];
  return w;
}

// Waits (for as long as it takes) until the child reports its moment; false when it ended
// before it got there.
bool Reached(const StoppedWriter& w) {
  char c = 0;
  return w.pid > 0 && read(w.ready, &c, 1) == 1;
}

void KillAndReap(StoppedWriter& w) {
  if (w.pid > 0) {
    kill(w.pid, SIGKILL);
    waitpid(w.pid, nullptr, 0);
  }
  if (w.ready >= 0) close(w.ready);
  if (w.go >= 0) close(w.go);
  w = StoppedWriter{};
}

// True when the child went on and its commit succeeded.
bool GoOnAndCommit(StoppedWriter& w) {
  char c = 'g';
  int status = 0;
  const bool ok = write(w.go, &c, 1) == 1 && waitpid(w.pid, &status, 0) == w.pid &&
                  WIFEXITED(status) && WEXITSTATUS(status) == 0;
  close(w.ready);
  close(w.go);
  w = StoppedWriter{};
  return ok;
}

// A writer killed at each moment leaves the target as it was (or, past the rename, replaced)
// and at most its one hidden name, of the shape and mode stated; the next write by a live
// writer removes that name, and the folder holds the target alone.
TEST(WholeFile, AWriterKilledAtAnyStepLeavesAtMostItsHiddenNameWhichTheNextWriteRemoves) {
  struct Case {
    Temporary temporary;
    Moment moment;
    const char* what;
    bool leaves_name;
    unsigned leftover_mode;  // when it leaves one: private until the content is whole
    bool replaced;
  } cases[] = {
      {Temporary::kUnnamed, Moment::kOpened, "opened", false, 0, false},
      {Temporary::kUnnamed, Moment::kPartWritten, "part written", false, 0, false},
      {Temporary::kUnnamed, Moment::kNamed, "named, before the rename", true, 0640, false},
      {Temporary::kUnnamed, Moment::kReplaced, "renamed, lock held", false, 0, true},
      {Temporary::kNamed, Moment::kOpened, "opened", true, 0600, false},
      {Temporary::kNamed, Moment::kPartWritten, "part written", true, 0600, false},
      {Temporary::kNamed, Moment::kNamedUnlocked, "made, not yet locked", true, 0600, false},
      {Temporary::kNamed, Moment::kNamed, "whole, before the rename", true, 0640, false},
      {Temporary::kNamed, Moment::kReplaced, "renamed, lock held", false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(NameOf(c.temporary)) + ": killed " + c.what);
    UsingTemporary using_temporary(c.temporary);
    TempFolder dir;
    MakeFile(dir.OsPathOf("t.dat"), "the old file", 0640);
    StoppedWriter w = StartStoppedWriter(dir.OsPathOf("t.dat"), c.moment, false);
    const bool reached = Reached(w);
    const pid_t pid = w.pid;
    KillAndReap(w);
    ASSERT_TRUE(reached) << "the writer ended before it got there";

    EXPECT_EQ(dir.Read("t.dat"), c.replaced ? kChildContent : "the old file");
    const std::vector<std::string> left = Others(dir.Os());
    if (c.leaves_name) {
      ASSERT_EQ(left.size(), 1u);
      const std::string prefix = ".t.dat." + std::to_string(pid) + ".";
      EXPECT_EQ(left[0].compare(0, prefix.size(), prefix), 0) << left[0];
      EXPECT_EQ(left[0].substr(left[0].size() - 4), ".tmp") << left[0];
      EXPECT_EQ(ModeOf(dir.OsPathOf(left[0])), c.leftover_mode) << left[0];
    } else {
      EXPECT_EQ(left, std::vector<std::string>{});
    }

    ASSERT_TRUE(Write(dir.OsPathOf("t.dat"), "the live write"));
    EXPECT_EQ(dir.Read("t.dat"), "the live write");
    EXPECT_EQ(ModeOf(dir.OsPathOf("t.dat")), 0640u);
    EXPECT_EQ(Tree(dir.Os()), std::vector<std::string>{"t.dat"});
  }
}

// Children writing the file over and over, killed wherever they happen to be after a growing
// amount of work: whatever the moment, one live write leaves the target alone in the folder.
TEST(WholeFile, WritersKilledAtManyMomentsLeaveNothingAfterTheNextWrite) {
  constexpr int kKills = 40;
  for (Temporary t : kBoth) {
    UsingTemporary using_temporary(t);
    TempFolder dir;
    MakeFile(dir.OsPathOf("t.dat"), "the old file", 0600);
    for (int i = 0; i < kKills; ++i) {
      SCOPED_TRACE(std::string(NameOf(t)) + ": kill " + std::to_string(i));
      int progress[2];
      ASSERT_EQ(pipe(progress), 0);
      const pid_t pid = fork();
      if (pid == 0) {
        close(progress[0]);
        for (;;) {
          if (!Write(dir.OsPathOf("t.dat"), kChildContent)) _exit(1);
          char c = 'w';
          if (write(progress[1], &c, 1) != 1) _exit(1);
        }
      }
      close(progress[1]);
      char c = 0;
      const bool wrote = read(progress[0], &c, 1) == 1;
      // The moment is chosen by work, not time: the child is somewhere in its next write.
      volatile int spin = 0;
      while (spin < i * 20000) spin = spin + 1;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      close(progress[0]);
      ASSERT_TRUE(wrote) << "the child's first write failed";

      const std::string content = dir.Read("t.dat");
      EXPECT_TRUE(content == kChildContent) << "the target is not whole: " << content.size();
      ASSERT_TRUE(Write(dir.OsPathOf("t.dat"), "the live write"));
      EXPECT_EQ(Tree(dir.Os()), std::vector<std::string>{"t.dat"});
    }
  }
}

// A writer in another process, stopped while its temporary has a name (on the fallback also
// before it is locked, when only its live process id guards it), keeps that name through a
// write of the same target by this process, and then commits.
TEST(WholeFile, AnotherProcesssLiveTemporaryIsNotRemovedByACleanup) {
  struct Case {
    Temporary temporary;
    Moment moment;
    const char* what;
    bool locked;
  } cases[] = {
      {Temporary::kUnnamed, Moment::kNamed, "named, before the rename", true},
      {Temporary::kNamed, Moment::kPartWritten, "part written", true},
      {Temporary::kNamed, Moment::kNamedUnlocked, "made, not yet locked", false},
      {Temporary::kNamed, Moment::kNamed, "whole, before the rename", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(NameOf(c.temporary)) + ": " + c.what);
    UsingTemporary using_temporary(c.temporary);
    TempFolder dir;
    MakeFile(dir.OsPathOf("t.dat"), "the old file", 0600);
    StoppedWriter w = StartStoppedWriter(dir.OsPathOf("t.dat"), c.moment, true);
    if (!Reached(w)) {
      KillAndReap(w);
      FAIL() << "the writer ended before it got there";
    }
    const std::vector<std::string> held = Others(dir.Os());
    ASSERT_EQ(held.size(), 1u);
    if (c.locked) {
      // The lock is what keeps the name where a process id cannot (another pid namespace).
      const int fd = ::open(dir.OsPathOf(held[0]).c_str(), O_RDONLY | O_CLOEXEC);
      EXPECT_GE(fd, 0);
      EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the live writer holds no lock";
      ::close(fd);
    }
    EXPECT_TRUE(Write(dir.OsPathOf("t.dat"), "this process's write"));
    EXPECT_EQ(Others(dir.Os()), held);
    EXPECT_TRUE(GoOnAndCommit(w)) << "the other writer's commit failed";
    EXPECT_EQ(dir.Read("t.dat"), kChildContent);
    EXPECT_EQ(Tree(dir.Os()), std::vector<std::string>{"t.dat"});
  }
}

// In one process: a writer held open between Open and Commit, or stopped at a step of its own
// (its name made and not yet locked on the fallback, or named just before the rename), while
// another writer of the same target commits; the held one keeps its name and its commit wins.
std::string g_nested_target;
plat::whole_file_internal::Step g_nested_at;
std::vector<std::string> g_names_after_nested;
bool g_nested_ok = false;

void WriteAgainAtTheStep(plat::whole_file_internal::Step step) {
  if (step != g_nested_at) return;
  plat::whole_file_internal::SetStepHook(nullptr);
  g_nested_ok = Write(g_nested_target, "the nested write");
  g_names_after_nested = Others(fs::path(g_nested_target).parent_path().string());
}

TEST(WholeFile, ALiveWriterOfThisProcessKeepsItsNameThroughAnotherWritersCleanup) {
  using plat::whole_file_internal::Step;
  for (Temporary t : kBoth) {
    SCOPED_TRACE(NameOf(t));
    UsingTemporary using_temporary(t);
    TempFolder dir;
    MakeFile(dir.OsPathOf("t.dat"), "the old file", 0600);
    {
      plat::WholeFileWriter held;
      ASSERT_TRUE(held.Open(dir.OsPathOf("t.dat")));
      ASSERT_TRUE(held.Write("the held write", 14));
      const std::vector<std::string> before = Others(dir.Os());
      EXPECT_EQ(before.size(), t == Temporary::kNamed ? 1u : 0u);
      EXPECT_TRUE(Write(dir.OsPathOf("t.dat"), "the other write"));
      EXPECT_EQ(Others(dir.Os()), before);
      ASSERT_TRUE(held.Commit());
    }
    EXPECT_EQ(dir.Read("t.dat"), "the held write");
    EXPECT_EQ(Tree(dir.Os()), std::vector<std::string>{"t.dat"});

    std::vector<Step> steps = {Step::kNamed};
    if (t == Temporary::kNamed) steps.push_back(Step::kNamedUnlocked);
    for (Step step : steps) {
      SCOPED_TRACE(step == Step::kNamed ? "before the rename" : "made, not yet locked");
      g_nested_target = dir.OsPathOf("t.dat");
      g_nested_at = step;
      g_nested_ok = false;
      g_names_after_nested.clear();
      plat::whole_file_internal::SetStepHook(&WriteAgainAtTheStep);
      const bool committed = Write(dir.OsPathOf("t.dat"), "the outer write");
      plat::whole_file_internal::SetStepHook(nullptr);
      EXPECT_TRUE(g_nested_ok);
      EXPECT_EQ(g_names_after_nested.size(), 1u) << "the outer writer's name was removed";
      EXPECT_TRUE(committed);
      EXPECT_EQ(dir.Read("t.dat"), "the outer write");
      EXPECT_EQ(Tree(dir.Os()), std::vector<std::string>{"t.dat"});
    }
  }
}

// A process id no process can have: above the largest pid_max Linux allows (2^22).
const std::string kDeadId = "2147483647";

// Which names beside the target a write removes: regular files of exactly its temporary shape
// that no live writer holds, and nothing else.
TEST(WholeFile, AWriteRemovesOnlyUnheldNamesOfItsTargetsTemporaryShape) {
  enum Kind { kFile, kLocked, kLink, kFolder, kPipe, kSecondName };
  struct Case {
    const char* what;
    std::string name;
    Kind kind;
    bool removed;
  } cases[] = {
      {"a dead process's leftover", ".t.dat." + kDeadId + ".0.tmp", kFile, true},
      {"a count this process never made (an earlier process of its id)",
       ".t.dat." + std::to_string(getpid()) + ".18446744073709551615.tmp", kFile, true},
      {"a live process's name", ".t.dat.1.1.tmp", kFile, false},
      {"a locked name of a dead process id", ".t.dat." + kDeadId + ".2.tmp", kLocked, false},
      {"a link of that shape", ".t.dat." + kDeadId + ".3.tmp", kLink, false},
      {"a folder of that shape", ".t.dat." + kDeadId + ".4.tmp", kFolder, false},
      {"a pipe of that shape", ".t.dat." + kDeadId + ".5.tmp", kPipe, false},
      {"a file with a second name", ".t.dat." + kDeadId + ".6.tmp", kSecondName, false},
      {"process id 0 (a process group to kill())", ".t.dat.0.7.tmp", kFile, false},
      {"a negative process id", ".t.dat.-1.8.tmp", kFile, false},
      {"a signed process id", ".t.dat.+5.9.tmp", kFile, false},
      {"a process id past pid_t", ".t.dat.2147483648.10.tmp", kFile, false},
      {"a process id with a leading zero", ".t.dat.0" + kDeadId + ".11.tmp", kFile, false},
      {"a count with a leading zero", ".t.dat." + kDeadId + ".012.tmp", kFile, false},
      {"a count past 64 bits", ".t.dat." + kDeadId + ".18446744073709551616.tmp", kFile, false},
      {"no count", ".t.dat." + kDeadId + ".tmp", kFile, false},
      {"another ending", ".t.dat." + kDeadId + ".13.tmp~", kFile, false},
      {"not hidden", "t.dat." + kDeadId + ".14.tmp", kFile, false},
      {"another target's", ".u.dat." + kDeadId + ".15.tmp", kFile, false},
      {"of a target whose name goes on", ".t.dat.5." + kDeadId + ".16.tmp", kFile, false},
      {"of a target whose name stops short", ".t." + kDeadId + ".17.tmp", kFile, false},
  };
  for (Temporary t : kBoth) {
    SCOPED_TRACE(NameOf(t));
    UsingTemporary using_temporary(t);
    TempFolder dir;
    MakeFile(dir.OsPathOf("t.dat"), "the old file", 0600);
    MakeFile(dir.OsPathOf("victim"), "a file a link names", 0600);
    std::vector<int> locks;
    for (const Case& c : cases) {
      const std::string path = dir.OsPathOf(c.name);
      switch (c.kind) {
        case kFile:
          MakeFile(path, "left", 0600);
          break;
        case kLocked: {
          MakeFile(path, "held", 0600);
          const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
          ASSERT_GE(fd, 0);
          ASSERT_EQ(::flock(fd, LOCK_EX), 0);
          locks.push_back(fd);
          break;
        }
        case kLink:
          fs::create_symlink("victim", path);
          break;
        case kFolder:
          fs::create_directories(path);
          break;
        case kPipe:
          ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
          break;
        case kSecondName:
          MakeFile(dir.OsPathOf("second"), "two names", 0600);
          fs::create_hard_link(dir.OsPathOf("second"), path);
          break;
      }
    }
    ASSERT_TRUE(Write(dir.OsPathOf("t.dat"), "new"));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(fs::exists(fs::symlink_status(dir.OsPathOf(c.name))), !c.removed) << c.name;
    }
    EXPECT_EQ(dir.Read("victim"), "a file a link names");
    EXPECT_EQ(dir.Read("second"), "two names");
    for (int fd : locks) ::close(fd);
  }
}

// Names longer than the stem share their temporary names: a write of one removes a dead
// writer's leftover of the other (garbage either way), never a live writer's (held open on the
// fallback, so that it has a name; the write of the other on either form).
TEST(WholeFile, TargetsThatShareACutStemLoseOnlyDeadLeftoversToEachOther) {
  const std::string common(210, 'a');
  const std::string one = common + ".one";
  const std::string two = common + ".two";
  const std::string stem = "." + common.substr(0, 200) + ".";
  for (Temporary t : kBoth) {
    SCOPED_TRACE(NameOf(t));
    TempFolder dir;
    MakeFile(dir.OsPathOf(two), "two's old file", 0600);
    const std::string dead = stem + kDeadId + ".0.tmp";
    MakeFile(dir.OsPathOf(dead), "two's leftover", 0600);
    {
      plat::WholeFileWriter live;
      {
        UsingTemporary named(Temporary::kNamed);
        ASSERT_TRUE(live.Open(dir.OsPathOf(two)));
      }
      ASSERT_TRUE(live.Write("two's new file", 14));
      UsingTemporary using_temporary(t);
      ASSERT_TRUE(Write(dir.OsPathOf(one), "one's file"));
      EXPECT_FALSE(fs::exists(dir.OsPathOf(dead)));
      EXPECT_EQ(Tree(dir.Os()).size(), 3u) << "two's live temporary was removed";
      ASSERT_TRUE(live.Commit());
    }
    EXPECT_EQ(dir.Read(one), "one's file");
    EXPECT_EQ(dir.Read(two), "two's new file");
    EXPECT_EQ(Tree(dir.Os()), (std::vector<std::string>{one, two}));
  }
}

// Set-id bits survive a rewrite by the file's owner who is no root (root keeps them anyway):
// the kernel clears them at a write by anyone else, so the writer sets the mode last. As root
// the body runs in a child that became uid and gid 65534, in a folder it owns.
TEST(WholeFile, SetIdModesAreKeptForAnOrdinaryOwner) {
  constexpr uid_t kUser = 65534;
  constexpr gid_t kGroup = 65534;
  for (Temporary t : kBoth) {
    for (unsigned mode : {04755u, 02755u, 06755u}) {
      SCOPED_TRACE(std::string(NameOf(t)) + ": mode " + std::to_string(mode));
      UsingTemporary using_temporary(t);
      TempFolder dir;
      const std::string folder = dir.OsPathOf("own");
      fs::create_directories(folder);
      const bool as_root = ::geteuid() == 0;
      if (as_root) {
        ASSERT_EQ(::chown(dir.Os().c_str(), kUser, kGroup), 0);
        ASSERT_EQ(::chown(folder.c_str(), kUser, kGroup), 0);
      }
      const std::string target = folder + "/t.bin";
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        if (as_root && (::setgroups(0, nullptr) != 0 || ::setgid(kGroup) != 0 ||
                        ::setuid(kUser) != 0)) {
          _exit(2);
        }
        if (::access(folder.c_str(), W_OK | X_OK) != 0) _exit(2);
        {
          std::ofstream(target, std::ios::binary) << "old";
        }
        if (::chmod(target.c_str(), mode) != 0 || ModeOf(target) != mode) _exit(2);
        _exit(Write(target, "new") ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "an ordinary user cannot reach the test folder or set the mode there";
      }
      ASSERT_EQ(WEXITSTATUS(status), 0) << "the write failed";
      EXPECT_EQ(ModeOf(target), mode);
      EXPECT_EQ(dir.Read("own/t.bin"), "new");
      EXPECT_EQ(Tree(folder), std::vector<std::string>{"t.bin"});
    }
  }
}

}  // namespace
