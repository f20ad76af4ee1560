// Arrays on pages of their own: zero until written, their elements kept through a resize (the
// new ones zero, also where a shrink left old values in the last page), and moved whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "platform/page_memory.h"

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

}  // namespace
