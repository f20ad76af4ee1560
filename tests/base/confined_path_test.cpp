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
