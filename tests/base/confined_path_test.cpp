// Paths outside input picks for code to run stay inside the application folder.
#include "base/confined_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/temp_folder.h"

namespace {

TEST(ConfinedPath, ResolvesInsideAndRefusesTheWayOut) {
  TempFolder app;
  TempFolder outside;
  app.Write("player/p.txt", "x");
  std::filesystem::create_directory_symlink(outside.Os(), app.OsPathOf("link"));
  // Links at the last part: the file writer writes what they name, even when it is missing.
  outside.Write("there.txt", "x");
  std::filesystem::create_symlink(outside.OsPathOf("there.txt"), app.OsPathOf("player/out.txt"));
  std::filesystem::create_symlink(outside.OsPathOf("none.txt"), app.OsPathOf("player/dangling.txt"));
  std::filesystem::create_symlink("../elsewhere/x.txt", app.OsPathOf("player/inside.txt"));
  std::filesystem::create_symlink("loop_b.txt", app.OsPathOf("player/loop_a.txt"));
  std::filesystem::create_symlink("loop_a.txt", app.OsPathOf("player/loop_b.txt"));
  struct Case {
    const char* path;
    const char* expected;  // null: refused
  } cases[] = {
      {"player\\p.txt", "player\\p.txt"},
      {"player/./sub/../p.txt", "player\\p.txt"},
      {"script\\a\\..\\..\\player\\p.txt", "player\\p.txt"},
      {"new\\file.txt", "new\\file.txt"},  // need not exist yet
      {"..\\x.txt", nullptr},
      {"player\\..\\..\\x.txt", nullptr},
      {"\\etc\\passwd", nullptr},
      {"/etc/passwd", nullptr},
      {"C:\\x.txt", nullptr},
      {"", nullptr},
      {".", nullptr},
      {"link\\x.txt", nullptr},  // a link among its parts leads out
      {"player\\out.txt", nullptr},
      {"player\\dangling.txt", nullptr},  // names a file outside that does not exist yet
      {"player\\inside.txt", "player\\inside.txt"},  // dangling, but what it names is inside
      {"player\\loop_a.txt", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<std::string> got = ConfineToAppFolder(app.Internal(), c.path);
    if (c.expected == nullptr) {
      EXPECT_FALSE(got.has_value()) << *got;
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.expected);
    }
  }
}

}  // namespace
