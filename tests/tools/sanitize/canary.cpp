// A program of the sanitized build that does on purpose what its checks must catch: with "leak"
// it drops a block of its own, with "overflow" it overflows a signed sum, with "freed" it reads a
// block it gave back. Each must end it with the sanitizer's report, the settings and leak
// suppressions that every program of that build carries notwithstanding.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Kept out of line so that its frame is the first of the leaked block's stack.
[[gnu::noinline]] void* DropABlockOnPurpose() {
  void* block = std::malloc(77);
  std::memset(block, 1, 77);
  return block;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  volatile int big = INT_MAX;
  if (std::strcmp(argv[1], "leak") == 0) {
    void* volatile lost = DropABlockOnPurpose();
    lost = nullptr;
    (void)lost;
    return 0;
  }
  if (std::strcmp(argv[1], "overflow") == 0) {
    std::printf("%d\n", big + argc);
    return 0;
  }
  if (std::strcmp(argv[1], "freed") == 0) {
    char* block = static_cast<char*>(DropABlockOnPurpose());
    std::free(block);
    return block[3];
  }
  return 2;
}
