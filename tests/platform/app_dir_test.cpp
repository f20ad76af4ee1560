/*
 * Checks how an operating-system folder path turns into the engine's internal form, and that the
 * stored application folder is given out in that form.
 */
#include "platform/app_dir.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"

namespace {

TEST(AppDir, InternalFormUsesBackslashesCodePage932AndATrailingSeparator) {
  EXPECT_EQ(plat::InternalFromOsDirectory("/home/u/game"), "\\home\\u\\game\\");
  EXPECT_EQ(plat::InternalFromOsDirectory("/home/u/game/"), "\\home\\u\\game\\");
  // 表 itself ends in byte 0x5C, so the closing separator must be added even though the text
  // already seems to have one.
  EXPECT_EQ(plat::InternalFromOsDirectory("/g/表"), "\\g\\" + cp932::FromUtf8("表") + "\\");
}

TEST(AppDir, SetAppDirectoryReplacesTheFolder) {
  std::string before = plat::AppDirectory();
  plat::SetAppDirectory("/tmp/x");
  EXPECT_EQ(plat::AppDirectory(), "\\tmp\\x\\");
  plat::SetAppDirectory("/");
  EXPECT_EQ(plat::AppDirectory(), "\\");
}

}  // namespace
