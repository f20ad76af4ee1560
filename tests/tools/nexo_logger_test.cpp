// The logger: the stamped line's bytes, rotation at the exact size, and lines that stay whole
// when threads write together.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tools/nexo/logger.h"
#include "tools_support.h"

namespace {

// Year, month, day, hour, minute, second and milliseconds. All but the year need leading zeros, so
// the stamp 2024/03/05 07:08:09.012 also tests the padding.
const nexo::LocalTime kTime{2024, 3, 5, 7, 8, 9, 12};

class Capture : public nexo::Logger {
 public:
  std::vector<std::string> lines;

 protected:
  void _Write(const nexo::LocalTime&, const std::string& text) override { lines.push_back(text); }
};

// Changes the length without writing data: growing a file with ftruncate leaves a hole that reads
// as zeros. A failed ASSERT returns from this helper only, so the calling test goes on.
void SetSize(const std::string& path, off_t size) {
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
}

TEST(FileLogger, ALineIsTheStampTheTextAndCrLf) {
  TempDir dir;
  nexo::FileLogger log;
  ASSERT_TRUE(log.Initialize(dir.Path("logs/deep/t.log"), true));
  EXPECT_EQ(dir.Read("logs/deep/t.log"), "");  // made with its folders
  EXPECT_EQ(log.GetBackupPath(), dir.Path("logs/deep/t.log_"));
  log.Write(kTime, "abc");
  log.Write(kTime, "d");
  EXPECT_EQ(dir.Read("logs/deep/t.log"), "2024/03/05 07:08:09.012 abc\r\n2024/03/05 07:08:09.012 d\r\n");
  // The first logger is still in scope, so two loggers share one file here and neither may
  // overwrite the other's lines.
  nexo::FileLogger again;  // an existing log is appended to
  ASSERT_TRUE(again.Initialize(dir.Path("logs/deep/t.log"), true));
  again.Write(kTime, "e");
  // The stamp has 23 characters and a space follows, then the text and two bytes of line end: 24 +
  // 3 + 2 = 29 for abc, and 24 + 1 + 2 = 27 for d and for e.
  EXPECT_EQ(dir.Read("logs/deep/t.log").size(), 29u + 27u + 27u);
}

TEST(FileLogger, TheFileMovesAsideOnlyOnceItIsLargerThanTenMebibytes) {
  const std::string line = nexo::FileLogger::FormatLine(kTime, "x");  // 27 bytes
  struct Case {
    off_t before;
    bool rotated;
  } cases[] = {
      {nexo::FileLogger::kMaximumSize - static_cast<off_t>(line.size()), false},  // ends at exactly 10 MiB
      {nexo::FileLogger::kMaximumSize - static_cast<off_t>(line.size()) + 1, true},
  };
  // The size counts with the new line included. Starting 27 bytes below the maximum, the file ends
  // exactly on it and stays; starting one byte higher, it ends one past and is moved.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    TempDir dir;
    dir.Write("t.log_", "an older backup");
    nexo::FileLogger log;
    ASSERT_TRUE(log.Initialize(dir.Path("t.log"), true));
    // Done after Initialize, so the logger has to go by the size on disk and not by a count of its
    // own bytes.
    SetSize(dir.Path("t.log"), c.before);  // sparse, so quick
    log.Write(kTime, "x");
    if (c.rotated) {
      // The line that crosses the limit goes with the old file, which replaces the older backup,
      // and an empty log stands in its place at once.
      EXPECT_EQ(std::filesystem::file_size(dir.Path("t.log_")), static_cast<uintmax_t>(c.before) + line.size());
      EXPECT_EQ(dir.Read("t.log"), "");
      log.Write(kTime, "x");
      EXPECT_EQ(dir.Read("t.log"), line);  // the next line starts the new file
    } else {
      EXPECT_EQ(std::filesystem::file_size(dir.Path("t.log")), static_cast<uintmax_t>(nexo::FileLogger::kMaximumSize));
      EXPECT_EQ(dir.Read("t.log_"), "an older backup");
    }
  }
}

TEST(FileLogger, ADisabledLoggerWritesNothingAndARemovedLogStaysRemoved) {
  TempDir dir;
  nexo::FileLogger off;
  EXPECT_FALSE(off.Initialize(dir.Path("off.log")));
  // Writing after a refused Initialize must do nothing, not even create the file.
  off.Write(kTime, "x");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("off.log")));

  nexo::FileLogger log;
  ASSERT_TRUE(log.Initialize(dir.Path("t.log"), true));
  unlink(dir.Path("t.log").c_str());
  // Write does not make the log again; the line is dropped.
  log.Write(kTime, "lost");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("t.log")));
  // A link put where the log was is not written through.
  dir.Write("other", "");
  symlink(dir.Path("other").c_str(), dir.Path("t.log").c_str());
  log.Write(kTime, "lost");
  EXPECT_EQ(dir.Read("other"), "");
  // Clear brings the log back. Afterwards it holds only y, so neither lost line was kept for
  // later.
  log.Clear();
  log.Write(kTime, "y");
  EXPECT_EQ(dir.Read("t.log"), nexo::FileLogger::FormatLine(kTime, "y"));
}

TEST(Logger, WriteTopGoesToTheTopLoggerAndItsChildrenAndStopsWithIt) {
  nexo::Logger::WriteTop("before");  // no top logger: nothing
  // child_ptr holds the reference that keeps this object alive; the raw pointer serves only to
  // reach its lines.
  auto* child = new Capture;
  nexo::RefCountPtr<nexo::Logger> child_ptr(child);
  {
    Capture top;
    top.AddChild(child_ptr);
    nexo::Logger::SetTop(&top);
    nexo::Logger::WriteTop("a");
    EXPECT_EQ(top.lines, (std::vector<std::string>{"a"}));
    EXPECT_EQ(child->lines, (std::vector<std::string>{"a"}));
  }
  // Leaving the block destroyed the top logger, which must also clear the global pointer, or the
  // next call would use a dead object.
  EXPECT_EQ(nexo::Logger::GetTop(), nullptr);
  nexo::Logger::WriteTop("after");
}

TEST(FileLogger, LinesFromFourThreadsStayWhole) {
  TempDir dir;
  nexo::FileLogger log;
  ASSERT_TRUE(log.Initialize(dir.Path("t.log"), true));
  nexo::Logger::SetTop(&log);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 2000; ++i) nexo::Logger::WriteTop("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  for (auto& th : threads) th.join();
  nexo::Logger::SetTop(nullptr);
  std::string all = dir.Read("t.log");
  size_t lines = 0, start = 0;
  std::vector<int> next(4, 0);
  // Lines of different threads may mix in any order, but each thread's own must run 0, 1, 2 and so
  // on, so a torn, lost or doubled line fails the comparison.
  while (start < all.size()) {
    size_t end = all.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    std::string l = all.substr(start + 24, end - start - 24);  // after the stamp
    // The word thread and its space take 7 characters, so index 7 is the thread's single digit.
    int t = l[7] - '0';
    ASSERT_EQ(l, "thread " + std::to_string(t) + " line " + std::to_string(next[t]));
    ++next[t];
    ++lines;
    start = end + 2;
  }
  // A line takes 44 bytes at most, so the file stays within 352000 bytes and no rotation moves
  // lines out of it.
  EXPECT_EQ(lines, 8000u);
}

}  // namespace
