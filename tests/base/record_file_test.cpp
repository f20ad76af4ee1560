/*
 * Pins down two record containers and the byte buffer tested beside them. RecordFile collects
 * named blocks, writes them as header, count, table and data, and reads them back;
 * ConfigRecordFile reads a similar table under another header, with NUL-terminated names. Expected
 * files are spelled out byte by byte, so a change of layout fails here even if saving and loading
 * still agree with each other. On a damaged table RecordFile reports false but keeps the entries
 * already read, while ConfigRecordFile reports 0.
 */
#include "base/record_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "base/byte_buffer.h"
#include "config_writer.h"
#include "pack_writer.h"
#include "platform/temp_folder.h"

namespace {

using packtest::Le32;

// Takes the string's full length, so NUL bytes inside a std::string are kept; a bare literal still
// ends at its first NUL.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(RecordFile, SavesTheLayoutByteForByteAndLoadsItBack) {
  TempFolder dir;
  RecordFile file;
  // A null pointer is allowed with size 0, and the empty name is a name like others: the record
  // still gets its table row.
  file.AddRecordData("", nullptr, 0);
  file.AddRecordData("ab", "\x01\x02\x03", 3);
  file.AddRecordString("Name", "replay");
  file.AddRecordString("ab", "second");
  ASSERT_TRUE(file.Save(dir.In("r.dat")));
  // Data begin after 13 + (4 + 0 + 8) + (4 + 2 + 8) + (4 + 4 + 8) + (4 + 2 + 8) = 69 bytes.
  const std::string expected = std::string("DATA_FILE") + Le32(4) +                     //
                               Le32(0) + Le32(69) + Le32(0) +                           //
                               Le32(2) + "ab" + Le32(69) + Le32(3) +                    //
                               Le32(4) + "Name" + Le32(72) + Le32(6) +                  //
                               Le32(2) + "ab" + Le32(78) + Le32(6) +                    //
                               "\x01\x02\x03" + "replay" + "second";
  EXPECT_EQ(dir.Read("r.dat"), expected);
  // The offset can be read from the record after the save: 69 + 0 + 3 = 72, past the empty block
  // and the three bytes of the first "ab".
  EXPECT_EQ(file.GetRecords()[2].offset, 72u);

  RecordFile back;
  // The path differs from the saved one in letter case, and the load must find the file all the
  // same.
  ASSERT_TRUE(back.Load(dir.In("R.DAT")));
  ASSERT_EQ(back.GetRecords().size(), 4u);
  EXPECT_EQ(back.GetRecords()[0].name, "");
  EXPECT_TRUE(back.GetRecords()[0].data.empty());
  EXPECT_TRUE(back.HasRecord(""));
  EXPECT_EQ(back.GetRecord("ab"), Bytes("\x01\x02\x03"));  // the first of the name
  EXPECT_EQ(back.GetRecordAsString("Name"), "replay");
  EXPECT_EQ(back.GetRecordAsString(""), "NULL");  // empty
  // A missing record and an empty one both read as "NULL", so only HasRecord tells them apart.
  EXPECT_EQ(back.GetRecordAsString("none"), "NULL");
  // Record names are compared with their case, unlike the file path above.
  EXPECT_FALSE(back.HasRecord("name"));
  EXPECT_TRUE(back.GetRecord("none").empty());
}

TEST(RecordFile, ParseRefusesOtherFilesAndKeepsTheEntriesBeforeDamage) {
  // Offset 0 with size 4 points at the file's own first bytes, so this entry is valid without any
  // data block behind the table.
  const std::string one = Le32(1) + "a" + Le32(0) + Le32(4);
  // In the last row 20 + 0xFFFFFFFF would wrap to 19 in 32 bits and seem to fit the 39-byte file,
  // so the bounds check must not wrap.
  struct Row {
    const char* what;
    std::string bytes;
    bool ok;
    size_t records;
  } rows[] = {
      {"empty", "", false, 0},
      {"other header", std::string("DATA_FILX") + Le32(0), false, 0},
      {"no count", "DATA_FILE", false, 0},
      {"no records", std::string("DATA_FILE") + Le32(0), true, 0},
      {"count beyond the entries", std::string("DATA_FILE") + Le32(3) + one, false, 1},
      {"name past the end", std::string("DATA_FILE") + Le32(2) + one + Le32(0xFFFFFFF0u) + "ab", false, 1},
      {"block past the end", std::string("DATA_FILE") + Le32(2) + one + Le32(1) + "b" + Le32(20) + Le32(0xFFFFFFFFu),
       false, 1},
  };
  for (const Row& r : rows) {
    RecordFile file;
    // A record added beforehand shows that Parse empties the list first, even when it then refuses
    // the bytes.
    file.AddRecordString("old", "x");
    EXPECT_EQ(file.Parse(Bytes(r.bytes)), r.ok) << r.what;
    EXPECT_EQ(file.GetRecords().size(), r.records) << r.what;
    EXPECT_FALSE(file.HasRecord("old")) << r.what;
  }
  RecordFile file;
  EXPECT_FALSE(file.Load("\\no\\such\\file.dat"));
}

TEST(RecordFile, RecordsGoIntoSizedBuffersWithoutOverrun) {
  RecordFile file;
  file.AddRecordString("long", "0123456789");
  file.AddRecordString("short", "abc");
  file.AddRecordString("empty", "");
  char buf[6];
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(file.GetRecordToBuffer("long", buf, 6), buf);  // cut to the buffer
  // All six bytes hold data and no NUL is added, so the buffer must be read with its length.
  EXPECT_EQ(std::string(buf, 6), "012345");
  EXPECT_EQ(file.GetRecordToBuffer("short", buf, 6), nullptr);  // shorter than expected: damage
  // A short record is still copied and the rest of the buffer is zeroed, although the result is
  // null.
  EXPECT_EQ(std::string(buf, 6), std::string("abc\0\0\0", 6));
  // Fresh filler makes it visible that an empty or missing record leaves the buffer untouched.
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(file.GetRecordToBuffer("empty", buf, 6), nullptr);
  EXPECT_EQ(file.GetRecordToBuffer("none", buf, 6), nullptr);
  EXPECT_EQ(std::string(buf, 6), "######");
}

TEST(RecordFile, AFailedSaveReportsFalseAndKeepsTheEarlierFile) {
  TempFolder dir;
  RecordFile file;
  file.AddRecordString("Header", "new");
  // Save does not create a missing folder; it reports false.
  EXPECT_FALSE(file.Save(dir.In("missing\\r.dat")));
  // A directory that already holds the target name makes the save fail although the parent folder
  // exists, and it must still stand afterwards.
  std::filesystem::create_directories(dir.OsPathOf("slot.dat"));
  EXPECT_FALSE(file.Save(dir.In("slot.dat")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.OsPathOf("slot.dat")));
  dir.Write("old.dat", "previous replay");
  ASSERT_TRUE(file.Save(dir.In("old.dat")));
  RecordFile back;
  ASSERT_TRUE(back.Load(dir.In("old.dat")));
  EXPECT_EQ(back.GetRecordAsString("Header"), "new");
}

TEST(ConfigRecordFile, ReadsNamesUpToTheirNulAndDataAtTheirOffsets) {
  TempFolder dir;
  dir.Write("config.dat", configtest::Build({{"Device", "dev"}, {"Key", "keys"}, {"Option", "opt"}}));
  ConfigRecordFile file;
  ASSERT_EQ(file.Load(dir.In("config.dat")), 1);
  EXPECT_EQ(file.GetRecord("Device"), Bytes("dev"));
  EXPECT_EQ(file.GetRecord("Key"), Bytes("keys"));
  EXPECT_EQ(file.GetRecord("Option"), Bytes("opt"));
  EXPECT_TRUE(file.GetRecord("key").empty());

  // A name length that covers bytes after the NUL: the name ends at the NUL.
  std::string padded = std::string("CONFIG_FILEv000\0", 16) + Le32(1) + Le32(8) + std::string("Key\0xyzw", 8) +
                       Le32(0) + Le32(4);
  ConfigRecordFile p;
  ASSERT_EQ(p.Parse(reinterpret_cast<const uint8_t*>(padded.data()), padded.size()), 1);
  // Offset 0 with size 4 takes the start of the header itself, hence "CONF".
  EXPECT_EQ(p.GetRecord("Key"), Bytes("CONF"));
}

TEST(ConfigRecordFile, RefusesOtherHeadersAndDamagedTables) {
  // Fifteen characters and the NUL make 16 bytes; the NUL is compared too, as the first row shows.
  const std::string header("CONFIG_FILEv000\0", 16);
  // The row with length 300 carries all its 300 name bytes and an empty block, so it is the length
  // itself that is refused.
  struct Row {
    const char* what;
    std::string bytes;
  } rows[] = {
      {"no NUL after the header text", std::string("CONFIG_FILEv000X") + Le32(0)},
      {"older header", std::string("CONFIG_FILEv001\0", 16) + Le32(0)},
      {"short", "CONFIG"},
      {"name length 0", header + Le32(1) + Le32(0) + Le32(0) + Le32(0)},
      {"name length 300", header + Le32(1) + Le32(300) + std::string(300, 'a') + Le32(0) + Le32(0)},
      {"count beyond the table", header + Le32(2) + Le32(2) + std::string("K\0", 2) + Le32(0) + Le32(1)},
      {"block past the end", header + Le32(1) + Le32(2) + std::string("K\0", 2) + Le32(10) + Le32(100)},
  };
  for (const Row& r : rows) {
    ConfigRecordFile file;
    EXPECT_EQ(file.Parse(reinterpret_cast<const uint8_t*>(r.bytes.data()), r.bytes.size()), 0) << r.what;
  }
  ConfigRecordFile file;
  EXPECT_EQ(file.Load("\\no\\such\\config.dat"), 0);
}

TEST(DataBuffer, GrowsOnWriteAndNeverReadsPastItsEnd) {
  DataBuffer buf;
  int32_t a = 0x11223344;
  buf.Write(&a, 4);
  // The position may go past the end of the 4 bytes; the next write fills the gap, bytes 4 and 5,
  // with zeros.
  buf.SetPosition(6);
  buf.Write("xy", 2);
  EXPECT_EQ(buf.GetBytes(), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0, 0, 'x', 'y'}));
  buf.SetPosition(2);
  buf.Write("ZZ", 2);
  // Writing inside the existing bytes replaces them and does not cut off what follows.
  EXPECT_EQ(buf.GetSize(), 8u);

  DataBuffer in(buf.GetBytes());
  int32_t b = 0;
  ASSERT_TRUE(in.Read(&b, 4));
  // The bytes are now 44 33 5A 5A, which read with the lowest first give 0x5A5A3344.
  EXPECT_EQ(b, 0x5A5A3344);
  char rest[8];
  std::memset(rest, '#', sizeof rest);
  // Only four of the eight bytes are left: they are copied, the rest of the target is zeroed, the
  // position stops at the end and the result is false.
  EXPECT_FALSE(in.Read(rest, 8));
  EXPECT_EQ(std::string(rest, 8), std::string("\0\0xy\0\0\0\0", 8));
  EXPECT_EQ(in.GetPosition(), 8u);
  EXPECT_FALSE(in.Read(rest, 1));
  EXPECT_EQ(rest[0], 0);
}

}  // namespace
