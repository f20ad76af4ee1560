// Arrays on pages of their own: zero until written, their elements kept through a resize (the
// new ones zero, also where a shrink left old values in the last page), and moved whole; under
// AddressSanitizer a write past the end is reported and no mark outlives the pages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

#include "platform/page_memory.h"

#if QV_PAGE_MEMORY_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

struct Slot {
  int32_t id;
  void* object;
};

TEST(PageArray, StartsZeroAndKeepsItsElementsThroughResizes) {
  plat::PageArray<Slot> table(100000);
  ASSERT_EQ(table.size(), 100000u);
  for (size_t i : {size_t{0}, size_t{4095}, size_t{99999}}) {
    EXPECT_EQ(table[i].id, 0);
    EXPECT_EQ(table[i].object, nullptr);
  }
  for (size_t i = 0; i < table.size(); i += 997) table[i] = {static_cast<int32_t>(i) + 1, &table};

  table.Resize(400000);
  for (size_t i = 0; i < 100000; i += 997) {
    ASSERT_EQ(table[i].id, static_cast<int32_t>(i) + 1) << i;
    ASSERT_EQ(table[i].object, &table) << i;
  }
  EXPECT_EQ(table[100000].id, 0);
  EXPECT_EQ(table[399999].id, 0);

  // Shrunk to an end inside a page, then grown again: what lay past the end reads zero.
  table[1010].id = 55;
  table.Resize(1001);
  EXPECT_EQ(table[997].id, 998);
  table.Resize(2000);
  for (size_t i = 1001; i < 2000; ++i) ASSERT_EQ(table[i].id, 0) << i;
  EXPECT_EQ(table[997].id, 998);
}

TEST(PageArray, MovesWholeAndAnEmptyOneHoldsNothing) {
  plat::PageArray<uint32_t> empty;
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.data(), nullptr);

  plat::PageArray<uint32_t> a(10);
  a[9] = 7;
  uint32_t* pages = a.data();
  plat::PageArray<uint32_t> b(std::move(a));
  EXPECT_EQ(b.data(), pages);
  EXPECT_EQ(b[9], 7u);
  EXPECT_EQ(a.size(), 0u);
  a = std::move(b);
  EXPECT_EQ(a[9], 7u);

  // Grown from nothing, and back to nothing.
  empty.Resize(3);
  EXPECT_EQ(empty[2], 0u);
  empty.Resize(0);
  EXPECT_EQ(empty.data(), nullptr);
}

// A store the compiler makes as written.
void Write(void** slot) { *static_cast<void* volatile*>(slot) = slot; }

// One slot past the end, inside the last page, is unaddressable at every size the array takes,
// grown or shrunk within its last page or by whole pages; every element stays writable.
TEST(PageArrayDeathTest, AWritePastTheEndIsReportedUnderAddressSanitizer) {
  if (!QV_PAGE_MEMORY_ASAN) GTEST_SKIP() << "not built with AddressSanitizer";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  plat::PageArray<void*> table(1000);
  for (size_t size : {1000, 1010, 3000, 2990, 600}) {
    SCOPED_TRACE(size);
    table.Resize(size);
    for (size_t i = 0; i < size; ++i) Write(&table[i]);
    EXPECT_DEATH(Write(table.data() + size), "AddressSanitizer: use-after-poison");
  }
}

#if QV_PAGE_MEMORY_ASAN
// Pages given back, by a destruction, a move or a shrink, carry no mark: the system hands their
// addresses out again.
TEST(PageArray, LeavesNoSanitizerMarksOnThePagesItGivesBack) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  char* was;
  {
    plat::PageArray<void*> gone(1000);
    was = reinterpret_cast<char*>(gone.data());
  }
  EXPECT_EQ(__asan_region_is_poisoned(was, 2 * page), nullptr);

  plat::PageArray<void*> table(1000);
  was = reinterpret_cast<char*>(table.data());
  table.Resize(size_t{1} << 20);  // moved, or grown where it was
  char* now = reinterpret_cast<char*>(table.data());
  EXPECT_EQ(__asan_region_is_poisoned(was, 2 * page), nullptr);
  table.Resize(10);
  EXPECT_EQ(__asan_region_is_poisoned(now + page, (size_t{8} << 20) - page), nullptr);
}
#endif

}  // namespace
