// The project's one file writer: through links to the file they name, the mode and owner kept,
// whole or not at all, nothing left behind by a failure, and what a killed process leaves
// removed by the next write while a live writer's name is never touched; each case on the
// unnamed temporary file and on the named fallback.
#include "platform/whole_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linked_target.h"
#include "platform/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The unnamed file, and the named fallback with its content named by a no-replace rename or
// by a link (as on a file system without such renames).
enum class Temporary { kUnnamed, kNamed, kNamedByLink };
constexpr Temporary kEveryForm[] = {Temporary::kUnnamed, Temporary::kNamed,
                                    Temporary::kNamedByLink};

const char* NameOf(Temporary t) {
  return t == Temporary::kUnnamed ? "unnamed"
         : t == Temporary::kNamed ? "named fallback"
                                  : "named fallback by link";
}

// Writers opened while it lives use the given temporary file.
class UsingTemporary {
 public:
  explicit UsingTemporary(Temporary t) {
    plat::whole_file_internal::ForceNamedTemporary(t != Temporary::kUnnamed);
    plat::whole_file_internal::ForceNamingByLink(t == Temporary::kNamedByLink);
  }
  ~UsingTemporary() {
    plat::whole_file_internal::ForceNamedTemporary(false);
    plat::whole_file_internal::ForceNamingByLink(false);
  }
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

// Makes the calling process (a child) user and group id, in no other group; false when it may
// not.
bool BecomeUser(uid_t id) {
  return ::setgroups(0, nullptr) == 0 && ::setgid(id) == 0 && ::setuid(id) == 0;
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
  for (Temporary t : kEveryForm) {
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
  for (Temporary t : kEveryForm) {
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
  for (Temporary t : kEveryForm) {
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
  for (Temporary t : kEveryForm) {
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
  for (Temporary t : kEveryForm) {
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
  for (Temporary t : kEveryForm) {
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
  for (Temporary t : kEveryForm) {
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

// Once: a writer that makes a fresh name passes the step again.
void StopAtStep(plat::whole_file_internal::Step step) {
  if (step != g_stop_at) return;
  plat::whole_file_internal::SetStepHook(nullptr);
  StopHere();
}

// A moment of a write: before the content (after Open), part of it written, or a step of the
// writer itself.
enum class Moment { kOpened, kPartWritten, kNamedUnlocked, kLinked, kNamed, kReplaced };

const std::string kChildContent(4096, 'c');

// Where a stopped writer runs: a child of this process, or the first process of a pid
// namespace of its own (process id 1 there), which a child of this process makes.
enum class Placement { kChild, kOwnPidNamespace };
// The exit status of a child that could not make its pid namespace.
constexpr int kNoNamespace = 4;

// Writes kChildContent to target, stopping at the moment (see StopHere); exits 0 when the
// commit succeeded.
[[noreturn]] void RunStoppedWriter(const std::string& target, Moment moment) {
  using plat::whole_file_internal::Step;
  const bool at_step = moment != Moment::kOpened && moment != Moment::kPartWritten;
  g_stop_at = moment == Moment::kNamedUnlocked ? Step::kNamedUnlocked
              : moment == Moment::kLinked      ? Step::kLinked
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

// Runs body in a new process: a child, or (placement) the first process of a new pid
// namespace, whose status its parent passes on (kNoNamespace when the namespace could not be
// made). The namespace's process dies with its parent.
template <typename Body>
pid_t Spawn(Placement placement, Body body) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (placement == Placement::kChild) {
    body();
    _exit(3);
  }
  if (::unshare(CLONE_NEWPID) != 0) _exit(kNoNamespace);
  const pid_t first = fork();
  if (first < 0) _exit(kNoNamespace);
  if (first == 0) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getpid() != 1) _exit(3);
    body();
    _exit(3);
  }
  int status = 0;
  if (waitpid(first, &status, 0) != first) _exit(3);
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 3);
}

// A writer of kChildContent to target, stopped at the moment; the pipe's reading end gets a
// byte once it is there. go, when given, lets it go on (see StopHere) and its exit status
// tells whether its commit succeeded.
struct StoppedWriter {
  pid_t pid = -1;
  int ready = -1;  // read end
  int go = -1;     // write end, when the writer goes on
};

StoppedWriter StartStoppedWriter(const std::string& target, Moment moment, bool goes_on,
                                 Placement placement = Placement::kChild) {
  StoppedWriter w;
  int ready[2];
  int go[2] = {-1, -1};
  if (pipe(ready) != 0 || (goes_on && pipe(go) != 0)) return w;
  w.pid = Spawn(placement, [&] {
    close(ready[0]);
    if (goes_on) close(go[1]);
    g_ready_fd = ready[1];
    g_go_fd = go[0];
    RunStoppedWriter(target, moment);
  });
  close(ready[1]);
  if (goes_on) close(go[0]);
  w.ready = ready[0];
  w.go = go[1];
  return w;
}

// Waits (for as long as it takes) until the writer reports its moment; false when it ended
// before it got there.
bool Reached(const StoppedWriter& w) {
  char c = 0;
  return w.pid > 0 && read(w.ready, &c, 1) == 1;
}

// The exit status of a process, or -1 when it did not exit.
int ExitStatusOf(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void CloseWriter(StoppedWriter& w) {
  if (w.ready >= 0) close(w.ready);
  if (w.go >= 0) close(w.go);
  w = StoppedWriter{};
}

void KillAndReap(StoppedWriter& w) {
  if (w.pid > 0) {
    kill(w.pid, SIGKILL);
    waitpid(w.pid, nullptr, 0);
  }
  CloseWriter(w);
}

// True when the writer went on and its commit succeeded.
bool GoOnAndCommit(StoppedWriter& w) {
  char c = 'g';
  const bool ok = write(w.go, &c, 1) == 1 && ExitStatusOf(w.pid) == 0;
  CloseWriter(w);
  return ok;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Whether the file at path is locked: flock conflicts between open files of one process too.
bool Locked(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return locked;
}

// A writer killed at each moment leaves the target as it was (or, past the rename, replaced)
// and at most the hidden names stated, of the mode stated; the next write by a live writer
// removes them, and the folder holds the target alone.
TEST(WholeFile, AWriterKilledAtAnyStepLeavesAtMostItsHiddenNameWhichTheNextWriteRemoves) {
  constexpr unsigned kUnderUmask = 01000;  // stands for 0666 under the umask
  struct Case {
    Temporary temporary;
    Moment moment;
    const char* what;
    bool new_target;
    std::vector<std::string> endings;  // of the names it leaves, in order
    unsigned leftover_mode;            // private until the content is whole
    bool replaced;
  } cases[] = {
      {Temporary::kUnnamed, Moment::kOpened, "opened", false, {}, 0, false},
      {Temporary::kUnnamed, Moment::kPartWritten, "part written", false, {}, 0, false},
      {Temporary::kUnnamed, Moment::kNamed, "named, before the rename", false, {".tmp"}, 0640,
       false},
      {Temporary::kUnnamed, Moment::kNamed, "a new target's, named", true, {".tmp"}, kUnderUmask,
       false},
      {Temporary::kUnnamed, Moment::kReplaced, "renamed, lock held", false, {}, 0, true},
      {Temporary::kNamed, Moment::kOpened, "opened", false, {".tmp"}, 0600, false},
      {Temporary::kNamed, Moment::kPartWritten, "part written", false, {".tmp"}, 0600, false},
      {Temporary::kNamed, Moment::kPartWritten, "a new target's, part written", true, {".tmp"},
       kUnderUmask, false},
      {Temporary::kNamed, Moment::kNamedUnlocked, "made, not yet locked", false, {".new"}, 0600,
       false},
      {Temporary::kNamed, Moment::kNamed, "whole, before the rename", false, {".tmp"}, 0640,
       false},
      {Temporary::kNamed, Moment::kReplaced, "renamed, lock held", false, {}, 0, true},
      {Temporary::kNamedByLink, Moment::kNamedUnlocked, "made, not yet locked", false, {".new"},
       0600, false},
      {Temporary::kNamedByLink, Moment::kLinked, "linked, the making name not yet gone", false,
       {".new", ".tmp"}, 0600, false},
      {Temporary::kNamedByLink, Moment::kPartWritten, "part written", false, {".tmp"}, 0600,
       false},
      {Temporary::kNamedByLink, Moment::kNamed, "whole, before the rename", false, {".tmp"}, 0640,
       false},
  };
  const unsigned umask_bits = ProcessUmask();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(NameOf(c.temporary)) + ": killed " + c.what);
    UsingTemporary using_temporary(c.temporary);
    TempFolder dir;
    if (!c.new_target) MakeFile(dir.OsPathOf("t.dat"), "the old file", 0640);
    StoppedWriter w = StartStoppedWriter(dir.OsPathOf("t.dat"), c.moment, false);
    const bool reached = Reached(w);
    const pid_t pid = w.pid;
    KillAndReap(w);
    ASSERT_TRUE(reached) << "the writer ended before it got there";

    EXPECT_EQ(dir.Read("t.dat"), c.replaced ? kChildContent : c.new_target ? "" : "the old file");
    const std::vector<std::string> left = Others(dir.Os());
    ASSERT_EQ(left.size(), c.endings.size());
    const std::string prefix = ".t.dat." + std::to_string(pid) + ".";
    const unsigned mode = c.leftover_mode == kUnderUmask ? 0666u & ~umask_bits : c.leftover_mode;
    for (size_t i = 0; i < left.size(); ++i) {
      EXPECT_EQ(left[i].compare(0, prefix.size(), prefix), 0) << left[i];
      EXPECT_TRUE(EndsWith(left[i], c.endings[i])) << left[i];
      EXPECT_EQ(ModeOf(dir.OsPathOf(left[i])), mode) << left[i];
    }

    ASSERT_TRUE(Write(dir.OsPathOf("t.dat"), "the live write"));
    EXPECT_EQ(dir.Read("t.dat"), "the live write");
    EXPECT_EQ(ModeOf(dir.OsPathOf("t.dat")), c.new_target ? 0666u & ~umask_bits : 0640u);
    EXPECT_EQ(Tree(dir.Os()), std::vector<std::string>{"t.dat"});
  }
}

// Children writing the file over and over, killed wherever they happen to be after a growing
// amount of work: whatever the moment, one live write leaves the target alone in the folder.
TEST(WholeFile, WritersKilledAtManyMomentsLeaveNothingAfterTheNextWrite) {
  constexpr int kKills = 40;
  for (Temporary t : kEveryForm) {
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

void StopEachAtNamed(plat::whole_file_internal::Step step) {
  if (step == plat::whole_file_internal::Step::kNamed) StopHere();
}

// A process killed with writes in progress, one or two of its threads each stopped with its
// content named: a name for each write stays, and the next write removes them all, also while
// the killed process waits unreaped (its locks went as it died).
TEST(WholeFile, EachWriteOfAKilledProcessLeavesOneNameWhichGoesReapedOrNot) {
  for (Temporary t : kEveryForm) {
    for (int writes : {1, 2}) {
      for (bool reaped : {true, false}) {
        SCOPED_TRACE(std::string(NameOf(t)) + ": " + std::to_string(writes) + " writes, " +
                     (reaped ? "reaped" : "not reaped"));
        UsingTemporary using_temporary(t);
        TempFolder dir;
        MakeFile(dir.OsPathOf("t.dat"), "the old file", 0600);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t pid = fork();
        if (pid == 0) {
          close(ready[0]);
          g_ready_fd = ready[1];
          g_go_fd = -1;
          plat::whole_file_internal::SetStepHook(&StopEachAtNamed);
          std::vector<std::thread> threads;
          for (int i = 0; i < writes; ++i) {
            threads.emplace_back([&] { Write(dir.OsPathOf("t.dat"), kChildContent); });
          }
          for (std::thread& thread : threads) thread.join();
          _exit(1);
        }
        close(ready[1]);
        char c[2];
        bool reached = true;
        for (int i = 0; i < writes; ++i) reached = reached && read(ready[0], &c[i], 1) == 1;
        close(ready[0]);
        kill(pid, SIGKILL);
        // Dead, but not reaped: its state reads Z (zombie) until waitpid.
        siginfo_t info{};
        ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
        if (reaped) waitpid(pid, nullptr, 0);
        ASSERT_TRUE(reached) << "a writer ended before it got there";
        EXPECT_EQ(Others(dir.Os()).size(), static_cast<size_t>(writes));

        ASSERT_TRUE(Write(dir.OsPathOf("t.dat"), "the live write"));
        EXPECT_EQ(Tree(dir.Os()), std::vector<std::string>{"t.dat"});
        if (!reaped) waitpid(pid, nullptr, 0);
      }
    }
  }
}

// A writer in another process, stopped at each moment with a name, while a second process
// writes the same target. Every content name is locked whenever it can be seen; the stopped
// writer's content name survives the second write's cleanup, and its commit wins. A making
// name, seen unlocked for its moment, may be removed: the writer then makes another.
void ExpectALiveWriterKeepsItsContentName(Placement placement) {
  struct Case {
    Temporary temporary;
    Moment moment;
    const char* what;
  } cases[] = {
      {Temporary::kUnnamed, Moment::kNamed, "named, before the rename"},
      {Temporary::kNamed, Moment::kNamedUnlocked, "made, not yet locked"},
      {Temporary::kNamed, Moment::kPartWritten, "part written"},
      {Temporary::kNamed, Moment::kNamed, "whole, before the rename"},
      {Temporary::kNamedByLink, Moment::kNamedUnlocked, "made, not yet locked"},
      {Temporary::kNamedByLink, Moment::kLinked, "linked, the making name not yet gone"},
      {Temporary::kNamedByLink, Moment::kNamed, "whole, before the rename"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(NameOf(c.temporary)) + ": " + c.what);
    UsingTemporary using_temporary(c.temporary);
    TempFolder dir;
    MakeFile(dir.OsPathOf("t.dat"), "the old file", 0600);
    StoppedWriter w = StartStoppedWriter(dir.OsPathOf("t.dat"), c.moment, true, placement);
    if (!Reached(w)) {
      const int status = ExitStatusOf(w.pid);
      CloseWriter(w);
      if (status == kNoNamespace) GTEST_SKIP() << "this process cannot make a pid namespace";
      FAIL() << "the writer ended before it got there, with status " << status;
    }
    const std::vector<std::string> held = Others(dir.Os());
    std::vector<std::string> content;
    for (const std::string& name : held) {
      if (EndsWith(name, ".tmp")) {
        EXPECT_TRUE(Locked(dir.OsPathOf(name))) << name << " is seen unlocked";
        content.push_back(name);
      }
    }
    EXPECT_EQ(held.size() - content.size(), c.moment == Moment::kNamedUnlocked ||
                                                        c.moment == Moment::kLinked
                                                    ? 1u
                                                    : 0u);

    // The second writer in a pid namespace of its own too: process id 1 there, as the
    // stopped one has in its own, so that no process id tells them apart.
    const pid_t second =
        Spawn(placement, [&] { _exit(Write(dir.OsPathOf("t.dat"), "x") ? 0 : 1); });
    EXPECT_EQ(ExitStatusOf(second), 0) << "the second write failed";
    std::vector<std::string> after = Others(dir.Os());
    for (const std::string& name : content) {
      EXPECT_NE(std::find(after.begin(), after.end(), name), after.end()) << name << " was removed";
    }
    EXPECT_TRUE(GoOnAndCommit(w)) << "the stopped writer's commit failed";
    EXPECT_EQ(dir.Read("t.dat"), kChildContent);
    EXPECT_EQ(Tree(dir.Os()), std::vector<std::string>{"t.dat"});
  }
}

TEST(WholeFile, AnotherProcesssLiveTemporaryIsNotRemovedByACleanup) {
  ExpectALiveWriterKeepsItsContentName(Placement::kChild);
}

// Each writer is process 1 of a pid namespace of its own.
TEST(WholeFile, AWriterInAnotherPidNamespaceKeepsItsContentName) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a pid namespace needs root";
  ExpectALiveWriterKeepsItsContentName(Placement::kOwnPidNamespace);
}

// In one process: a writer held open between Open and Commit, or stopped at a step of its own
// (its making name made and not yet locked on the fallback, or named just before the rename),
// while another writer of the same target commits; the held one keeps its content name and
// its commit wins.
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
  for (Temporary t : kEveryForm) {
    SCOPED_TRACE(NameOf(t));
    UsingTemporary using_temporary(t);
    TempFolder dir;
    MakeFile(dir.OsPathOf("t.dat"), "the old file", 0600);
    {
      plat::WholeFileWriter held;
      ASSERT_TRUE(held.Open(dir.OsPathOf("t.dat")));
      ASSERT_TRUE(held.Write("the held write", 14));
      const std::vector<std::string> before = Others(dir.Os());
      EXPECT_EQ(before.size(), t == Temporary::kUnnamed ? 0u : 1u);
      EXPECT_TRUE(Write(dir.OsPathOf("t.dat"), "the other write"));
      EXPECT_EQ(Others(dir.Os()), before);
      ASSERT_TRUE(held.Commit());
    }
    EXPECT_EQ(dir.Read("t.dat"), "the held write");
    EXPECT_EQ(Tree(dir.Os()), std::vector<std::string>{"t.dat"});

    struct Stop {
      Step step;
      const char* what;
      size_t names_kept;  // the outer writer's names after the nested write
    };
    std::vector<Stop> stops = {{Step::kNamed, "before the rename", 1}};
    // The making name, unlocked, goes to the nested cleanup; the outer writer makes another.
    if (t != Temporary::kUnnamed) {
      stops.push_back({Step::kNamedUnlocked, "made, not yet locked", 0});
    }
    if (t == Temporary::kNamedByLink) stops.push_back({Step::kLinked, "linked", 2});
    for (const Stop& stop : stops) {
      SCOPED_TRACE(stop.what);
      g_nested_target = dir.OsPathOf("t.dat");
      g_nested_at = stop.step;
      g_nested_ok = false;
      g_names_after_nested.clear();
      plat::whole_file_internal::SetStepHook(&WriteAgainAtTheStep);
      const bool committed = Write(dir.OsPathOf("t.dat"), "the outer write");
      plat::whole_file_internal::SetStepHook(nullptr);
      EXPECT_TRUE(g_nested_ok);
      EXPECT_EQ(g_names_after_nested.size(), stop.names_kept);
      EXPECT_TRUE(committed);
      EXPECT_EQ(dir.Read("t.dat"), "the outer write");
      EXPECT_EQ(Tree(dir.Os()), std::vector<std::string>{"t.dat"});
    }
  }
}

// A process id no process can have: above the largest pid_max Linux allows (2^22).
const std::string kDeadId = "2147483647";

// Which names beside the target a write removes: regular files of exactly its temporary
// shapes that no live writer holds (their lock is free), and nothing else.
TEST(WholeFile, AWriteRemovesOnlyUnheldNamesOfItsTargetsTemporaryShape) {
  enum Kind { kFile, kEmpty, kLocked, kLink, kFolder, kPipe, kSecondName, kEmptySecondName };
  struct Case {
    const char* what;
    std::string name;
    Kind kind;
    bool removed;
  } cases[] = {
      {"a dead process's leftover", ".t.dat." + kDeadId + ".0.tmp", kFile, true},
      {"a count this process never made (an earlier process of its id)",
       ".t.dat." + std::to_string(getpid()) + ".18446744073709551615.tmp", kFile, true},
      {"unlocked, of a live process's id (one in another pid namespace, or a reused id)",
       ".t.dat.1.1.tmp", kFile, true},
      {"an empty making name", ".t.dat." + kDeadId + ".20.new", kEmpty, true},
      {"an empty making name of a file with a content name too", ".t.dat." + kDeadId + ".21.new",
       kEmptySecondName, true},
      {"a making name of a file with content", ".t.dat." + kDeadId + ".22.new", kFile, false},
      {"a locked making name", ".t.dat." + kDeadId + ".23.new", kLocked, false},
      {"another ending after the count", ".t.dat." + kDeadId + ".24.old", kEmpty, false},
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
  for (Temporary t : kEveryForm) {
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
        case kEmpty:
          MakeFile(path, "", 0600);
          break;
        case kEmptySecondName:
          MakeFile(path, "", 0600);
          fs::create_hard_link(path, dir.OsPathOf("empty second"));
          break;
        case kLocked: {
          MakeFile(path, EndsWith(c.name, ".new") ? "" : "held", 0600);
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
    EXPECT_TRUE(fs::exists(dir.OsPathOf("empty second")));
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
  for (Temporary t : kEveryForm) {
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
  for (Temporary t : kEveryForm) {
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
        if (as_root && !BecomeUser(kUser)) _exit(2);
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


// The count in the content name of a probe write of this process: planted names can then
// match the counts the process takes next.
std::string g_probe_folder;
uint64_t g_probe_count = 0;

void ReadProbeCount(plat::whole_file_internal::Step step) {
  if (step != plat::whole_file_internal::Step::kNamed) return;
  const std::string prefix = ".probe." + std::to_string(getpid()) + ".";
  for (const std::string& name : Tree(g_probe_folder)) {
    if (name.compare(0, prefix.size(), prefix) == 0 && EndsWith(name, ".tmp")) {
      g_probe_count = std::stoull(name.substr(prefix.size()));
    }
  }
}

// A shared folder (the sticky bit: nobody may remove another's names) where another user
// planted names of both of a writer's shapes, with its process id and the counts it takes
// next, which it can neither take nor remove: each of its writes takes other names and
// succeeds, the planted names stay, and it leaves nothing of its own.
TEST(WholeFile, NamesAnotherUserPlantedInASharedFolderStopNoWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as two other users needs root";
  constexpr uid_t kWriter = 65533;
  constexpr uid_t kPlanter = 65534;
  constexpr uint64_t kPlanted = 300;
  constexpr int kWrites = 5;
  for (Temporary t : kEveryForm) {
    SCOPED_TRACE(NameOf(t));
    UsingTemporary using_temporary(t);
    TempFolder dir;
    const std::string shared = dir.OsPathOf("shared");
    fs::create_directories(shared);
    ASSERT_EQ(::chmod(dir.Os().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    int told[2];
    int go[2];
    ASSERT_EQ(pipe(told), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      close(told[0]);
      close(go[1]);
      if (!BecomeUser(kWriter)) _exit(100);
      g_probe_folder = shared;
      plat::whole_file_internal::SetStepHook(&ReadProbeCount);
      if (!Write(shared + "/probe", "probe")) _exit(101);
      plat::whole_file_internal::SetStepHook(nullptr);
      char c = 0;
      if (write(told[1], &g_probe_count, sizeof g_probe_count) != sizeof g_probe_count ||
          read(go[0], &c, 1) != 1) {
        _exit(102);
      }
      int written = 0;
      for (int i = 0; i < kWrites; ++i) {
        written += Write(shared + "/t.dat", "write " + std::to_string(i));
      }
      _exit(written);
    }
    close(told[1]);
    close(go[0]);
    uint64_t count = 0;
    const bool told_count = read(told[0], &count, sizeof count) == sizeof count;
    close(told[0]);
    std::vector<std::string> planted;
    if (told_count) {
      const std::string prefix = ".t.dat." + std::to_string(writer) + ".";
      for (uint64_t n = count + 1; n <= count + kPlanted; ++n) {
        planted.push_back(prefix + std::to_string(n) + ".tmp");
        planted.push_back(prefix + std::to_string(n) + ".new");
      }
      EXPECT_TRUE(InChild([&] {
        if (!BecomeUser(kPlanter)) return false;
        for (const std::string& name : planted) {
          const int fd = ::open((shared + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
          if (fd < 0) return false;
          ::close(fd);
        }
        return true;
      })) << "the names could not be planted";
    }
    char c = 'g';
    EXPECT_EQ(write(go[1], &c, 1), 1);
    close(go[1]);
    const int written = ExitStatusOf(writer);
    ASSERT_TRUE(told_count) << "the writer's probe failed with status " << written;
    EXPECT_EQ(written, kWrites) << "writes that succeeded";
    EXPECT_EQ(dir.Read("shared/t.dat"), "write " + std::to_string(kWrites - 1));
    std::vector<std::string> expected = planted;
    expected.push_back("probe");
    expected.push_back("t.dat");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Tree(shared), expected);
  }
}

}  // namespace
