// The GL device's spare textures and depth buffers: a spare stands in only for an object of its
// own kind, size and format, only once a frame has gone to the window since it came back, and
// the shelf never holds more than its bytes and objects, giving up the oldest first.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gfx_spares.h"

namespace {

using gfx::SpareKey;

constexpr SpareKey kPicture{SpareKey::kTexture, 64, 32, gfx::kFmtA8R8G8B8};  // 8 kB

struct Shelf {
  explicit Shelf(size_t bytes, size_t objects = 100) : shelf(bytes, objects) {}
  void Give(uint32_t name, const SpareKey& key, uint64_t frame) {
    shelf.Give(name, key, frame, [this](uint32_t n, const SpareKey&) { destroyed.push_back(n); });
  }
  gfx::SpareShelf shelf;
  std::vector<uint32_t> destroyed;
};

TEST(SpareShelf, ASpareStandsInForItsOwnKindAfterTheFrameItCameBackIn) {
  Shelf s(1 << 20);
  s.Give(7, kPicture, 3);
  EXPECT_EQ(s.shelf.Take(kPicture, 3), 0u);  // its frame may still draw it
  struct Case {
    const char* what;
    SpareKey key;
  } others[] = {
      {"another width", {SpareKey::kTexture, 32, 32, gfx::kFmtA8R8G8B8}},
      {"another height", {SpareKey::kTexture, 64, 64, gfx::kFmtA8R8G8B8}},
      {"another format", {SpareKey::kTexture, 64, 32, gfx::kFmtA4R4G4B4}},
      {"a render target's", {SpareKey::kTarget, 64, 32, gfx::kFmtA8R8G8B8}},
      {"a depth buffer", {SpareKey::kDepth, 64, 32, gfx::kFmtD16}},
  };
  for (const Case& c : others) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(s.shelf.Take(c.key, 4), 0u);
  }
  EXPECT_EQ(s.shelf.Take(kPicture, 4), 7u);
  EXPECT_EQ(s.shelf.Take(kPicture, 5), 0u);  // taken once
  EXPECT_EQ(s.shelf.Count(), 0u);
  EXPECT_EQ(s.shelf.Bytes(), 0u);
  EXPECT_TRUE(s.destroyed.empty());

  // Of two alike, the later comes first.
  s.Give(1, kPicture, 5);
  s.Give(2, kPicture, 5);
  EXPECT_EQ(s.shelf.Take(kPicture, 6), 2u);
  EXPECT_EQ(s.shelf.Take(kPicture, 6), 1u);
}

TEST(SpareShelf, NeverHoldsMoreThanItsBoundsAndGivesUpTheOldestFirst) {
  // Room for three pictures and two one-texel textures, and four objects.
  const SpareKey tiny{SpareKey::kTexture, 1, 1, gfx::kFmtA8R8G8B8};
  Shelf s(3 * kPicture.Bytes() + 2 * tiny.Bytes(), 4);
  for (uint32_t name = 1; name <= 5; ++name) s.Give(name, kPicture, name);
  EXPECT_EQ(s.destroyed, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(s.shelf.Bytes(), 3 * kPicture.Bytes());
  EXPECT_EQ(s.shelf.Count(), 3u);

  s.Give(6, tiny, 6);
  s.Give(7, tiny, 6);  // a fifth object: the oldest picture goes
  EXPECT_EQ(s.destroyed, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(s.shelf.Count(), 4u);

  // One larger than the whole shelf is not kept, and costs the others nothing.
  s.Give(8, {SpareKey::kTarget, 1024, 512, gfx::kFmtA8R8G8B8}, 7);
  EXPECT_EQ(s.destroyed, (std::vector<uint32_t>{1, 2, 3, 8}));
  EXPECT_EQ(s.shelf.Count(), 4u);

  std::vector<uint32_t> cleared;
  s.shelf.Clear([&](uint32_t n, const SpareKey&) { cleared.push_back(n); });
  EXPECT_EQ(cleared, (std::vector<uint32_t>{4, 5, 6, 7}));
  EXPECT_EQ(s.shelf.Count(), 0u);
  EXPECT_EQ(s.shelf.Bytes(), 0u);
}

}  // namespace
