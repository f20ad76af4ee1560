// Record files: the env.dat bytes, key order, round trips, and damaged files refused whole.
#include <gtest/gtest.h>

#include <string>

#include "tools/nexo/record_buffer.h"
#include "tools_support.h"

namespace {

nexo::RefCountPtr<nexo::RecordEntry> Entry(uint8_t type, const std::string& key, const std::string& data) {
  nexo::RefCountPtr<nexo::RecordEntry> e(new nexo::RecordEntry);
  e->type = type;
  e->key = key;
  // The length is passed along, so null bytes in the data are kept, and empty data leaves a size
  // of 0.
  e->data.Write(data.data(), static_cast<int32_t>(data.size()));
  return e;
}

std::string Le(int32_t v) {
  std::string s(4, '\0');
  // The lowest byte comes first whatever the machine's own order: 1000 is 0x3E8 and gives E8 03 00
  // 00. The unsigned cast lets negative numbers shift in plain bits, so -5 gives FB FF FF FF.
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

TEST(RecordBuffer, AnEmptyBufferIsTheTwentyBytesOfEnvDat) {
  TempDir dir;
  nexo::RecordBuffer b;
  ASSERT_TRUE(b.WriteToFile(dir.Path("env.dat"), nexo::kRecordFileHeader));
  // Sixteen header characters without a terminator, then a 32-bit count of 0. The length must be
  // given, as a string built from the literal alone would end at the first null.
  EXPECT_EQ(dir.Read("env.dat"), std::string("RecordBufferFile\0\0\0\0", 20));
  // Also shows that no temporary file is left beside the result.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"env.dat"}));
}

TEST(RecordBuffer, RecordsGoInByteOrderAndComeBackWhole) {
  TempDir dir;
  nexo::RecordBuffer b;
  b.SetEntry(Entry(1, "b", "xyz"));
  b.SetEntry(Entry(2, "a", ""));
  b.SetEntry(Entry(3, "B", std::string("\0\xFF", 2)));
  b.SetEntry(Entry(4, "", "empty key"));
  ASSERT_TRUE(b.WriteToFile(dir.Path("r.dat"), "HDR"));
  std::string file = dir.Read("r.dat");
  // After the header and the count, each record is a type byte, key length, key, data length and
  // data. Keys compare as bytes, so the empty one comes first and B (0x42) stands before a (0x61),
  // whatever order they were set in.
  std::string expected = "HDR" + Le(4) + std::string("\x04", 1) + Le(0) + Le(9) + "empty key" +
                         std::string("\x03", 1) + Le(1) + "B" + Le(2) + std::string("\0\xFF", 2) +
                         std::string("\x02", 1) + Le(1) + "a" + Le(0) + std::string("\x01", 1) +
                         Le(1) + "b" + Le(3) + "xyz";
  EXPECT_EQ(file, expected);

  nexo::RecordBuffer back;
  ASSERT_TRUE(back.ReadFromFile(dir.Path("r.dat"), "HDR"));
  EXPECT_EQ(back.GetKeys(), (std::vector<std::string>{"", "B", "a", "b"}));
  auto e = back.GetEntry("B");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->type, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(e->data.GetPointer(0)), 2), std::string("\0\xFF", 2));
  EXPECT_EQ(back.GetEntry("a")->data.GetSize(), 0);
}

TEST(RecordBuffer, ALaterRecordOfTheSameKeyWins) {
  TempDir dir;
  // The count of 2 is the number of records in the file, not of different keys; the second k
  // replaces the first, type included.
  dir.Write("r.dat", "H" + Le(2) + std::string("\x01", 1) + Le(1) + "k" + Le(1) + "1" +
                         std::string("\x02", 1) + Le(1) + "k" + Le(1) + "2");
  nexo::RecordBuffer b;
  ASSERT_TRUE(b.ReadFromFile(dir.Path("r.dat"), "H"));
  ASSERT_EQ(b.GetEntryCount(), 1u);
  EXPECT_EQ(b.GetEntry("k")->type, 2);
}

TEST(RecordBuffer, DamagedOrForeignFilesAreRefusedAndTheBufferKeepsWhatItHad) {
  const std::string h = "RecordBufferFile";
  // A whole, valid record. It stands first in the last case, so that the damage is met only after
  // one record has been read.
  const std::string rec = std::string("\x01", 1) + Le(1) + "k" + Le(1) + "v";
  struct Case {
    const char* what;
    std::string bytes;
    bool present = true;
  } cases[] = {
      {"another header", "RecordBufferFilf" + Le(0)},
      {"shorter than the header", "RecordBuf"},
      {"missing", "", false},
      {"no count", h},
      {"a billion records, none there", h + Le(1000000000)},
      {"negative key length", h + Le(1) + std::string("\x01", 1) + Le(-1)},
      {"key length far past the end", h + Le(1) + std::string("\x01", 1) + Le(0x7FFFFFFF) + "k"},
      {"negative data length", h + Le(1) + std::string("\x01", 1) + Le(1) + "k" + Le(-5)},
      {"data longer than the rest", h + Le(1) + std::string("\x01", 1) + Le(1) + "k" + Le(1000) + "v"},
      {"second record cut", h + Le(2) + rec + std::string("\x01", 1) + Le(1)},
  };
  // Counts and lengths must be checked against the bytes that are left before they are used. A key
  // length of 0x7FFFFFFF added to a 32-bit position would overflow, so a plain sum is no
  // sufficient check.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.present) dir.Write("env.dat", c.bytes);
    nexo::RecordBuffer b;
    b.SetEntry(Entry(7, "kept", "1"));
    EXPECT_FALSE(b.ReadFromFile(dir.Path("env.dat"), h));
    // Records may enter the buffer only once the whole file has been read: in the last case the
    // valid k must not show up beside the kept entry.
    EXPECT_EQ(b.GetKeys(), (std::vector<std::string>{"kept"}));
  }
  // A count of 0 or less reads nothing and succeeds, emptying the buffer.
  TempDir dir;
  dir.Write("env.dat", h + Le(-3));
  nexo::RecordBuffer b;
  b.SetEntry(Entry(7, "kept", "1"));
  EXPECT_TRUE(b.ReadFromFile(dir.Path("env.dat"), h));
  EXPECT_EQ(b.GetEntryCount(), 0u);
}

TEST(RecordBuffer, AFileThatCannotBeWrittenIsReportedAndTheOldOneStays) {
  TempDir dir;
  nexo::RecordBuffer b;
  // Missing folders are not made on the way, unlike with the file logger; the call just returns
  // false.
  EXPECT_FALSE(b.WriteToFile(dir.Path("no/such/folder/env.dat"), nexo::kRecordFileHeader));
  dir.Write("env.dat", "old");
  // A file cannot be renamed over a folder, so this failure comes at the last step, when the
  // temporary file already exists and has to be removed.
  std::filesystem::create_directory(dir.Path("env.dat.d"));
  // A target that is a folder: the rename fails, the temporary file goes.
  EXPECT_FALSE(b.WriteToFile(dir.Path("env.dat.d"), nexo::kRecordFileHeader));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"env.dat", "env.dat.d"}));
}

}  // namespace
