// Linked into every fuzz target, and built without comparison tracing (coverage_ignore.txt):
// before anything of the program runs, the process closes every descriptor above 2 it was
// started with. A file the engine opens takes the lowest free number, which the engine compares
// (a failed open gives -1), and libFuzzer puts the values compared into its mutations: with one
// descriptor more left open by whoever starts the target, it would fuzz other inputs (seen:
// CTest leaves its log open to its tests as descriptor 3, and a test fuzzed other inputs under
// CTest than its command run by hand).
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

namespace {

// Before the other constructors of the program, which may open files.
__attribute__((constructor(101))) void CloseInheritedDescriptors() {
  if (close_range(3, ~0U, 0) == 0) return;
  // A kernel without close_range: the descriptors /proc lists (read whole before any is closed).
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return;
  const int own = dirfd(dir);
  int found[256];
  int n = 0;
  while (dirent* e = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(e->d_name, &end, 10);
    if (*end == '\0' && end != e->d_name && fd > 2 && fd != own && n < 256)
      found[n++] = static_cast<int>(fd);
  }
  closedir(dir);
  for (int i = 0; i < n; ++i) close(found[i]);
}

}  // namespace
