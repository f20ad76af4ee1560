// The project's one file writer: through links to the file they name, the mode and owner kept,
// whole or not at all, and nothing left behind by a failure or a killed process; each case on
// the unnamed temporary file and on the named fallback.
#include "platform/whole_file.h"

#include <gtest/gtest.h>
#include <signal.h>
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

// A child writes part of a new content, tells the parent through a pipe and waits; the parent
// kills it there.
pid_t KilledWhileWriting(const std::string& target) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    plat::WholeFileWriter w;
    const std::string part(256 * 1024, 'n');
    if (!w.Open(target) || !w.Write(part.data(), part.size())) _exit(1);
    char c = 'w';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char c = 0;
  const bool wrote = pid > 0 && read(ready[0], &c, 1) == 1;
  close(ready[0]);
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return wrote ? pid : -1;
}

TEST(WholeFile, AWriterKilledPartWayLeavesOnlyTheOldFile) {
  TempFolder dir;
  MakeFile(dir.OsPathOf("t.dat"), "the old file", 0600);
  ASSERT_GT(KilledWhileWriting(dir.OsPathOf("t.dat")), 0);
  EXPECT_EQ(dir.Read("t.dat"), "the old file");
  EXPECT_EQ(Tree(dir.Os()), std::vector<std::string>{"t.dat"});
}

// The named fallback cannot leave nothing: a killed writer's file keeps its name. What it
// promises instead: the target is as it was, the file left is hidden, bears the writer's
// process id, carries the target's mode (never more open than the file it was to replace) and
// is never taken again, so the next write replaces the target and leaves it alone.
TEST(WholeFile, AWriterKilledOnTheFallbackLeavesTheOldFileAndOneHiddenFileOfItsMode) {
  UsingTemporary using_temporary(Temporary::kNamed);
  TempFolder dir;
  MakeFile(dir.OsPathOf("t.dat"), "the old file", 0640);
  const pid_t pid = KilledWhileWriting(dir.OsPathOf("t.dat"));
  ASSERT_GT(pid, 0);
  EXPECT_EQ(dir.Read("t.dat"), "the old file");
  std::vector<std::string> names = Tree(dir.Os());
  ASSERT_EQ(names.size(), 2u);
  const std::string left = names[0];
  const std::string prefix = ".t.dat." + std::to_string(pid) + ".";
  EXPECT_EQ(left.compare(0, prefix.size(), prefix), 0) << left;
  EXPECT_EQ(left.substr(left.size() - 4), ".tmp") << left;
  EXPECT_EQ(ModeOf(dir.OsPathOf(left)), 0640u);

  ASSERT_TRUE(Write(dir.OsPathOf("t.dat"), "the new file"));
  EXPECT_EQ(dir.Read("t.dat"), "the new file");
  EXPECT_EQ(dir.Read(left), std::string(256 * 1024, 'n'));
  EXPECT_EQ(Tree(dir.Os()), names);
}

}  // namespace
