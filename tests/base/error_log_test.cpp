#include "base/error_log.h"

#include <gtest/gtest.h>

namespace {

TEST(ErrorLog, KeepsFormattedAndPlainLinesAndTheGlobalFollowsTheObject) {
  {
    CError log;
    EXPECT_EQ(g_pError, &log);
    log.AddLog("%d:%s", 7, "x");
    log.AddLog(std::string("100%s"));  // outside text is never a format
    LogLine("via global");
    EXPECT_EQ(log.GetLines(), (std::vector<std::string>{"7:x", "100%s", "via global"}));
  }
  EXPECT_EQ(g_pError, nullptr);
}

TEST(ErrorLog, CutsLongLinesAndDropsTheOldestWhenFull) {
  CError log;
  log.AddLog("%s", std::string(5000, 'a').c_str());
  EXPECT_EQ(log.GetLines().back().size(), CError::kMaxFormattedLength);
  for (size_t i = 0; i < CError::kLogCapacity + 5; ++i) log.AddLog("%zu", i);
  auto lines = log.GetLines();
  ASSERT_EQ(lines.size(), CError::kLogCapacity);
  EXPECT_EQ(lines.front(), "5");
}

TEST(ErrorLog, TheGlobalIsClearedOnlyByTheObjectItPointsTo) {
  auto* first = new CError;
  CError second;
  delete first;  // the pointer names the second object now; the first must leave it alone
  EXPECT_EQ(g_pError, &second);
}

}  // namespace
