/*
 * Checks that a named lock has one holder at a time, where its file lies and that a symbolic link
 * in its place is refused. The fixture points XDG_RUNTIME_DIR at a fresh folder before each test
 * and puts the old value back before it deletes that folder. The variable belongs to the whole
 * process, so a test may change it freely only between those two steps.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Each test gets its own runtime folder (the test entry sets one per program; this one is
// per test), so that the lock names never meet.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    saved_ = old != nullptr ? old : "";
    // mkdtemp replaces the X's in place, so dir_ holds the real folder name afterwards.
    dir_ = "/tmp/qv_lock_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir_.data()), nullptr);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    std::filesystem::remove_all(dir_);
  }
  std::string dir_, saved_;
};

TEST_F(SingleInstanceTest, OnlyTheFirstHolderGetsTheLockUntilItLetsGo) {
  auto first = std::make_unique<plat::SingleInstance>("qv_lar_mutex");
  EXPECT_TRUE(first->Acquired());
  EXPECT_EQ(first->Path(), dir_ + "/qv_lar_mutex.lock");
  plat::SingleInstance second("qv_lar_mutex");
  EXPECT_FALSE(second.Acquired());
  // The refused second object is still alive here, so third also shows that a failed attempt
  // leaves nothing behind that blocks the lock.
  first.reset();
  plat::SingleInstance third("qv_lar_mutex");
  EXPECT_TRUE(third.Acquired());
}

TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheLockIsPerUserInTheTemporaryFolder) {
  unsetenv("XDG_RUNTIME_DIR");
  std::string path = plat::SingleInstance::LockPath("qv_lar_test_lock");
  EXPECT_EQ(path, std::filesystem::temp_directory_path().string() + "/qv_lar_test_lock-" +
                      std::to_string(getuid()) + ".lock");
}

// The link's target does not exist, so an open that followed the link and created the file would
// leave it there for the last check to find.
TEST_F(SingleInstanceTest, ALinkPlantedAtTheLockPathIsNotFollowed) {
  std::string target = dir_ + "/elsewhere";
  ASSERT_EQ(symlink(target.c_str(), (dir_ + "/qv_lar_mutex.lock").c_str()), 0);
  plat::SingleInstance lock("qv_lar_mutex");
  EXPECT_FALSE(lock.Acquired());
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
