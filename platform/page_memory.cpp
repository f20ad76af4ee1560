#include "platform/page_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#if QV_PAGE_MEMORY_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace plat {
namespace {

size_t WholePages(size_t bytes) {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

// The sanitizer's marks: the bytes of the mapping past `bytes` unaddressable, or the whole
// mapping addressable again before it is given back or moved (the system hands its addresses
// out again, and a mark left there would be reported against their next owner).
void MarkEnd(void* pages, size_t bytes) {
#if QV_PAGE_MEMORY_ASAN
  ASAN_POISON_MEMORY_REGION(static_cast<char*>(pages) + bytes, WholePages(bytes) - bytes);
#endif
}
void ClearMarks(void* pages, size_t bytes) {
#if QV_PAGE_MEMORY_ASAN
  ASAN_UNPOISON_MEMORY_REGION(pages, WholePages(bytes));
#endif
}

}  // namespace

void* MapPages(size_t bytes) {
  void* pages = mmap(nullptr, WholePages(bytes), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  MarkEnd(pages, bytes);
  return pages;
}

void* RemapPages(void* pages, size_t old_bytes, size_t new_bytes) {
  const size_t old_mapped = WholePages(old_bytes), new_mapped = WholePages(new_bytes);
  void* moved = pages;
  ClearMarks(pages, old_bytes);
  if (new_mapped != old_mapped) {
    moved = mremap(pages, old_mapped, new_mapped, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) {
      MarkEnd(pages, old_bytes);
      throw std::bad_alloc();
    }
  }
  // Pages added read as zero; what an earlier shrink left in the old last page past its end
  // does not.
  if (new_bytes > old_bytes) {
    std::memset(static_cast<char*>(moved) + old_bytes, 0,
                std::min(new_bytes, old_mapped) - std::min(old_bytes, old_mapped));
  }
  MarkEnd(moved, new_bytes);
  return moved;
}

void UnmapPages(void* pages, size_t bytes) {
  ClearMarks(pages, bytes);
  munmap(pages, WholePages(bytes));
}

}  // namespace plat
