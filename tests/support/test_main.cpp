// Test entry: every test program records dialogs instead of showing them and gets a private
// runtime folder, so that the engine's single-instance lock taken by one test never makes
// another test's engine end silently.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  setenv("QVLAR_DIALOGS", "log", 1);
  std::string runtime = "/tmp/qv_lar_test_XXXXXX";
  if (mkdtemp(runtime.data()) != nullptr) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
