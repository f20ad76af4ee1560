/*
 * Tests the script index, a cache that spares reading scripts again when path and write time are
 * unchanged. Load empties both lists and fills Cached from the file; Find searches Cached and
 * copies a hit into Built as well as into the caller's list; Add puts a newly read script into
 * Built; Save writes Built. A scan therefore runs as load, then find or add for each script, then
 * save, and entries nobody asked for drop out of the next file. The encoding is also tested on its
 * own, with damaged input.
 */
#include "base/script_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/pack_writer.h"
#include "platform/temp_folder.h"

namespace {

// Equal arguments give equal entries, so tests can compare whole entries instead of single fields.
// The text depends on the path, which makes entries of different paths differ in length and
// content.
ScriptIndexEntry Entry(const std::string& path, uint64_t time, int32_t archive = 0,
                       const std::string& entry_name = "", const std::string& title = "t") {
  ScriptIndexEntry e;
  e.lastWriteTime = time;
  e.type = 2;
  e.version = 2;
  e.archive = archive;
  e.path = path;
  e.entryName = entry_name;
  e.title = title;
  e.text = "text of " + path;
  e.image = "img\\a.png";
  e.bgm = "bgm\\b.ogg";
  e.playLevel = "Hard";
  e.player = "FREE";
  return e;
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(ScriptIndexFile, TheLayoutIsTagCountAndEntriesOfFixedFieldsAndLengthPrefixedStrings) {
  ScriptIndexEntry e;
  // Eight different bytes reveal the order of the halves: the low one, 0x55667788, is stored
  // before 0x11223344.
  e.lastWriteTime = 0x1122334455667788ull;
  e.type = 1;
  e.version = 3;
  e.archive = 1;
  e.path = "ab";
  e.title = "";  // a title of 0 bytes is stored with length 0
  e.player = "p";
  using packtest::Le32;
  // After the tag, which has no NUL, and the count come five 32-bit fields: both halves of the
  // time, type, version and archive. Eight strings follow, each with its length in front; here
  // only the first, "ab", and the last, "p", have bytes.
  std::string expected = std::string("SCRIPT_INDEX_v005") + Le32(1) + Le32(0x55667788) +
                         Le32(0x11223344) + Le32(1) + Le32(3) + Le32(1) + Le32(2) + "ab" + Le32(0) +
                         Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(1) + "p";
  EXPECT_EQ(EncodeScriptIndex({e}), Bytes(expected));

  ScriptIndexList back;
  ASSERT_TRUE(
      DecodeScriptIndex(reinterpret_cast<const uint8_t*>(expected.data()), expected.size(), back));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0], e);
}

TEST(ScriptIndexFile, LongAndEmptyStringsRoundTripThroughTheFile) {
  TempFolder dir;
  CScriptIndex index;
  ScriptIndexEntry a = Entry("script\\a.txt", 5, 0, "", "");
  ScriptIndexEntry b = Entry("script\\b.txt", 6);
  b.text = std::string(2000, 'x');  // beyond the 1023 bytes the reader's buffer once held
  index.Add(a);
  index.Add(b);
  EXPECT_EQ(index.Save(dir.In("script_index.dat")), 1);

  CScriptIndex again;
  ASSERT_EQ(again.Load(dir.In("script_index.dat")), 1);
  EXPECT_EQ(again.Cached(), (ScriptIndexList{a, b}));
  // Loaded entries go to the cache alone; they reach the built list only through a hit.
  EXPECT_TRUE(again.Built().empty());
}

TEST(ScriptIndexFile, AStringIsTakenUpToItsFirstNul) {
  ScriptIndexEntry e = Entry("p", 1);
  // The explicit length 5 keeps the inner NUL and the "cd" behind it, which a plain literal would
  // lose.
  e.title = std::string("ab\0cd", 5);
  std::vector<uint8_t> image = EncodeScriptIndex({e});
  ScriptIndexList back;
  ASSERT_TRUE(DecodeScriptIndex(image.data(), image.size(), back));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].title, "ab");
  EXPECT_EQ(back[0].text, e.text);  // the bytes after the NUL are still passed over
}

TEST(ScriptIndexFile, MissingFilesAndOtherTagsGiveAnEmptyCache) {
  TempFolder dir;
  CScriptIndex index;
  // An entry added beforehand shows that even a load that fails clears the built list.
  index.Add(Entry("x", 1));
  EXPECT_EQ(index.Load(dir.In("script_index.dat")), 0);
  EXPECT_TRUE(index.Cached().empty());
  EXPECT_TRUE(index.Built().empty());  // a load always empties both lists

  std::string other = "SCRIPT_INDEX_v004" + packtest::Le32(0);
  dir.Write("script_index.dat", other);
  EXPECT_EQ(index.Load(dir.In("script_index.dat")), 0);
  // Only 12 of the 17 tag bytes are there, so the load must refuse the file without reading past
  // its end.
  dir.Write("script_index.dat", "SCRIPT_INDEX");
  EXPECT_EQ(index.Load(dir.In("script_index.dat")), 0);
}

// Every cut of a valid file keeps exactly the entries that lie whole before the cut.
TEST(ScriptIndexFile, ACutFileKeepsOnlyItsWholeEntries) {
  ScriptIndexList entries = {Entry("a", 1), Entry("bb", 2), Entry("ccc", 3)};
  std::vector<uint8_t> image = EncodeScriptIndex(entries);
  std::vector<size_t> ends;  // where each entry ends
  for (size_t k = 1; k <= entries.size(); ++k) {
    // Entries are stored one after another, so the size of a file holding just the first k entries
    // is also the place where entry k ends in the full file.
    ends.push_back(EncodeScriptIndex(ScriptIndexList(entries.begin(), entries.begin() + k)).size());
  }
  // Starts at 17, the length of the tag, because a shorter piece cannot be recognised. Cuts from
  // 17 to 20 lack part of the count and still decode, to an empty list.
  for (size_t cut = 17; cut <= image.size(); ++cut) {
    ScriptIndexList back;
    ASSERT_TRUE(DecodeScriptIndex(image.data(), cut, back)) << cut;
    size_t whole = 0;
    while (whole < ends.size() && ends[whole] <= cut) ++whole;
    ASSERT_EQ(back.size(), whole) << cut;
    for (size_t i = 0; i < whole; ++i) EXPECT_EQ(back[i], entries[i]);
  }
}

TEST(ScriptIndexFile, HostileCountsAndLengthsStopAtTheDamage) {
  using packtest::Le32;
  const std::string head = std::string("SCRIPT_INDEX_v005");
  // The five fixed fields take 20 bytes. An entry of eight empty strings needs 8 * 4 = 32 zero
  // bytes more, which is why rows that spell out the first length add 28.
  const std::string fixed = Le32(1) + Le32(0) + Le32(0) + Le32(1) + Le32(0);
  // The first row holds a complete entry, so its result of 0 comes from the negative count alone;
  // the second shows that a count far too large still yields the entry that is there.
  struct Case {
    const char* what;
    std::string image;
    size_t entries;
  } cases[] = {
      {"negative count", head + Le32(0xFFFFFFFF) + fixed + Le32(0) + std::string(28, '\0'), 0},
      {"huge count, one entry", head + Le32(0x7FFFFFFF) + fixed + std::string(32, '\0'), 1},
      {"negative length", head + Le32(1) + fixed + Le32(0xFFFFFFFF) + std::string(28, '\0'), 0},
      {"length past the end", head + Le32(1) + fixed + Le32(0x7FFFFFF0) + "abc", 0},
      {"count missing", head, 0},
  };
  for (const Case& c : cases) {
    ScriptIndexList back;
    // Damage after the tag is no failure: decoding returns true and the list holds what was read
    // before it.
    EXPECT_TRUE(
        DecodeScriptIndex(reinterpret_cast<const uint8_t*>(c.image.data()), c.image.size(), back))
        << c.what;
    EXPECT_EQ(back.size(), c.entries) << c.what;
  }
}

TEST(ScriptIndexLookup, AHitNeedsThePathAndTheTimeAndCarriesTheEntryIntoTheNewIndex) {
  TempFolder dir;
  CScriptIndex index;
  index.Add(Entry("script\\a.txt", 100));
  index.Add(Entry("script\\b.txt", 200));
  index.Save(dir.In("script_index.dat"));
  // Saving and loading moves the two added entries from the built list to the cache, where Find
  // looks.
  ASSERT_EQ(index.Load(dir.In("script_index.dat")), 1);

  ScriptIndexList out;
  EXPECT_EQ(index.Find(Entry("script\\a.txt", 101), out), nullptr);  // touched: one tick newer
  EXPECT_EQ(index.Find(Entry("script\\A.txt", 100), out), nullptr);  // bytes, not letters
  // A miss adds nothing to the caller's list.
  EXPECT_TRUE(out.empty());
  const ScriptIndexEntry* hit = index.Find(Entry("script\\b.txt", 200), out);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->path, "script\\b.txt");
  EXPECT_EQ(out, (ScriptIndexList{Entry("script\\b.txt", 200)}));

  // The touched script was read again; the next file holds exactly this scan's entries.
  index.Add(Entry("script\\a.txt", 101, 0, "", "new title"));
  // The built list now holds the hit on b.txt and then the new a.txt, in that order; the cached
  // a.txt with time 100 was never hit and is not written.
  index.Save(dir.In("script_index.dat"));
  CScriptIndex again;
  again.Load(dir.In("script_index.dat"));
  EXPECT_EQ(again.Cached(), (ScriptIndexList{Entry("script\\b.txt", 200),
                                             Entry("script\\a.txt", 101, 0, "", "new title")}));
}

TEST(ScriptIndexLookup, AnArchiveHitBringsTheFollowingEntriesOfTheSamePathWithoutTheirTimes) {
  TempFolder dir;
  CScriptIndex index;
  index.Add(Entry("pack.dat", 7, 1, "s1.txt"));
  index.Add(Entry("pack.dat", 8, 1, "s2.txt"));  // kept as written: later times are not compared
  index.Add(Entry("pack.dat", 7, 1, "s3.txt"));
  index.Add(Entry("other.txt", 7));
  index.Add(Entry("pack.dat", 7, 1, "s4.txt"));  // not directly following: not part of the hit
  index.Save(dir.In("script_index.dat"));
  index.Load(dir.In("script_index.dat"));

  ScriptIndexList out;
  // The entry searched for has archive 0 and no entry name, yet it hits: path and time decide the
  // match, and the cached entry's archive field decides that its followers come along.
  ASSERT_NE(index.Find(Entry("pack.dat", 7), out), nullptr);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].entryName, "s1.txt");
  EXPECT_EQ(out[1].entryName, "s2.txt");
  EXPECT_EQ(out[2].entryName, "s3.txt");
  // The followers are carried into the built list too, otherwise the next save would lose s2.txt
  // and s3.txt.
  EXPECT_EQ(index.Built(), out);

  // A loose file's hit brings only itself.
  ScriptIndexList loose;
  index.Find(Entry("other.txt", 7), loose);
  EXPECT_EQ(loose.size(), 1u);
}

}  // namespace
