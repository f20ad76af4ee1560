/*
 * Exercises path splitting and the archive reader through real files: packtest builders lay out
 * the bytes, a temporary folder holds them, and CPackFile opens them and looks entries up. Open
 * comes first; LoadEntry then replaces the loaded entry, and the size, data and damage calls
 * answer for that last load. A lookup drops the folder part of the path and ignores letter case.
 * The damage flag tells a listed entry whose block could not be delivered from a name that is not
 * listed.
 */
#include "base/pack_file.h"

#include <gtest/gtest.h>

#include "base/file_name.h"
#include "pack_writer.h"
#include "platform/cp932.h"
#include "platform/temp_folder.h"

namespace {

using packtest::Compressed;
using packtest::Le32;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Copies by the entry's size, so NUL bytes inside it survive. Use it after a load that returned 1,
// since a failed lookup leaves a null data pointer.
std::string EntryText(CPackFile& f) {
  return std::string(reinterpret_cast<const char*>(f.GetEntryData()), f.GetEntrySize());
}

TEST(FileName, SplitsOnBothSeparatorsButNeverOnATrailByte) {
  // The trail byte 0x5C is also the backslash, so a search byte by byte would cut this character
  // in two.
  const std::string so = cp932::FromUtf8("ソ");  // 0x83 0x5C
  // In each row folder plus name gives the path back, because the folder keeps its closing
  // separator or drive colon.
  struct Row {
    std::string path, name, folder;
  } rows[] = {
      {"img\\Font.png", "Font.png", "img\\"},
      {"data/sub\\Font.png", "Font.png", "data/sub\\"},
      {"C:\\game\\a.txt", "a.txt", "C:\\game\\"},
      {"C:a.txt", "a.txt", "C:"},
      {"plain", "plain", ""},
      {"dir\\", "", "dir\\"},
      {"img\\" + so + ".png", so + ".png", "img\\"},
      {so + "\\" + so, so, so + "\\"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(GetFileNameWithExtension(r.path), r.name) << r.path;
    EXPECT_EQ(GetFileDirectory(r.path), r.folder) << r.path;
  }
}

TEST(PackFile, FindsEntriesByFileNameIgnoringCaseAndInflates) {
  TempFolder dir;
  const std::string text = Repeat("compressible line of text\n", 400);
  // The length 13 keeps the closing NUL, which belongs to the marker and which a plain literal
  // would lose.
  const std::string marker13 = std::string("COMPRESS_ZIP\0", 13);
  const std::string hyo = cp932::FromUtf8("表.txt");
  // Font.png and font.PNG collide once case is ignored. marker16.bin has 13 + 3 = 16 bytes, one
  // too few for marker plus stated size, and over.txt states 1000 bytes for a text of 5.
  dir.Write("a.dat", packtest::Build({
                         {"Font.png", "12345"},
                         {"big.txt", Compressed(text)},
                         {"marker13.bin", marker13},
                         {"marker16.bin", marker13 + "abc"},
                         {hyo, "hyo"},
                         {"font.PNG", "second"},
                         {"over.txt", Compressed("short", 1000)},
                     }));
  CPackFile f;
  ASSERT_EQ(f.Open(dir.In("a.dat")), 1);
  struct Row {
    std::string path, data;
  } rows[] = {
      {"img\\FONT.png", "12345"},  // the first entry of the name wins
      {"data/font.png", "12345"},
      {"x\\BIG.TXT", text},
      {"marker13.bin", marker13},  // shorter than 17 bytes: plain even with the marker
      {"marker16.bin", marker13 + "abc"},
      {"\\dir\\" + cp932::FromUtf8("表.TXT"), "hyo"},
      {"over.txt", "short"},  // the size comes from the stream, not the header
  };
  // One reader serves all rows, so each load must also replace what the row before left behind.
  for (const Row& r : rows) {
    ASSERT_EQ(f.LoadEntry(r.path), 1) << r.path;
    EXPECT_EQ(EntryText(f), r.data) << r.path;
    EXPECT_FALSE(f.IsEntryDamaged());
  }
  EXPECT_EQ(f.GetLoadedEntryName(), "over.txt");
  // An unknown name is an ordinary miss, not damage, and it also drops the entry loaded before.
  EXPECT_EQ(f.LoadEntry("missing.png"), 0);
  EXPECT_FALSE(f.IsEntryDamaged());
  EXPECT_EQ(f.GetEntrySize(), 0u);
  EXPECT_EQ(f.GetEntryData(), nullptr);

  EXPECT_EQ(f.GetEntryName(0), "Font.png");
  EXPECT_EQ(f.GetEntryName(4), hyo);
  EXPECT_EQ(f.GetEntryName(6), "over.txt");
  // Indices run from 0 to 6 in table order, the duplicate name included; one past the end gives an
  // empty name.
  EXPECT_EQ(f.GetEntryName(7), "");
  EXPECT_EQ(f.GetEntryNames().size(), 7u);
}

TEST(PackFile, OtherFilesHaveNoEntries) {
  TempFolder dir;
  dir.Write("not.dat", "PACK_FILX and some more bytes");
  dir.Write("short.dat", "PACK");
  dir.Write("empty.dat", std::string("PACK_FILE\0", 10) + Le32(0));
  for (const char* name : {"not.dat", "short.dat", "empty.dat"}) {
    CPackFile f;
    // Open reports success even when the content is no archive; the empty entry list is what shows
    // it.
    ASSERT_EQ(f.Open(dir.In(name)), 1);
    EXPECT_EQ(f.GetEntryName(0), "") << name;
    EXPECT_TRUE(f.GetEntryNames().empty());
    EXPECT_EQ(f.LoadEntry("a.png"), 0) << name;
    EXPECT_FALSE(f.IsEntryDamaged());
  }
}

// One row per kind of damage: what a lookup of "a.png" gives and which names are listed.
TEST(PackFile, DamagedArchivesFailSafely) {
  const std::string magic("PACK_FILE\0", 10);
  // Builds one table row. The stored length counts the NUL, so a.png takes 4 + 6 + 8 = 18 bytes.
  auto row = [](const std::string& name, uint32_t offset, uint32_t size) {
    return Le32(static_cast<uint32_t>(name.size() + 1)) + name + std::string(1, '\0') + Le32(offset) +
           Le32(size);
  };
  // An intact row ahead of a bad one shows that entries before the damage stay listed.
  const std::string good = "b.png";
  // In the wrapping row 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which would seem to lie inside the
  // file, so the range check must not wrap.
  struct Case {
    const char* what;
    std::string bytes;
    int load;
    // True where the name is listed but its block cannot be delivered; a row lost to a broken
    // table is a plain miss with false.
    bool damaged;
    size_t names;
  } cases[] = {
      {"name length 0", magic + Le32(2) + row(good, 0, 1) + Le32(0) + "a.png", 0, false, 1},
      {"name length 300", magic + Le32(2) + row(good, 0, 1) + Le32(300) + std::string(300, 'a') +
                              Le32(0) + Le32(1),
       0, false, 1},
      {"count beyond the table", magic + Le32(0xFFFFFFFF) + row("a.png", 0, 4), 1, false, 1},
      {"table cut in a row", magic + Le32(1) + Le32(6) + "a.p", 0, false, 0},
      {"block past the end", magic + Le32(1) + row("a.png", 20, 1000), 0, true, 1},
      {"offset wraps", magic + Le32(1) + row("a.png", 0xFFFFFFF0u, 0x20), 0, true, 1},
      {"stated size beyond the cap", [&] {
         std::string data = std::string("COMPRESS_ZIP\0", 13) + Le32(0xFFFFFFFFu) + packtest::Zlib("x");
         return magic + Le32(1) + row("a.png", 33, static_cast<uint32_t>(data.size())) + data;
       }(),
       0, true, 1},
      {"stream longer than stated", [&] {
         std::string data = Compressed(std::string(5000, 'z'), 100);
         return magic + Le32(1) + row("a.png", 33, static_cast<uint32_t>(data.size())) + data;
       }(),
       0, true, 1},
      {"stream cut short", [&] {
         std::string data = Compressed(Repeat("0123456789abcdef", 1000));
         data.resize(data.size() - 3);
         return magic + Le32(1) + row("a.png", 33, static_cast<uint32_t>(data.size())) + data;
       }(),
       0, true, 1},
      {"stream of garbage", [&] {
         std::string data = std::string("COMPRESS_ZIP\0", 13) + Le32(10) + "garbage!";
         return magic + Le32(1) + row("a.png", 33, static_cast<uint32_t>(data.size())) + data;
       }(),
       0, true, 1},
      {"unterminated name", magic + Le32(1) + Le32(5) + "a.png" + Le32(0) + Le32(3), 1, false, 1},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    dir.Write("x.dat", c.bytes);
    CPackFile f;
    ASSERT_EQ(f.Open(dir.In("x.dat")), 1) << c.what;
    EXPECT_EQ(f.LoadEntry("a.png"), c.load) << c.what;
    EXPECT_EQ(f.IsEntryDamaged(), c.damaged) << c.what;
    if (c.load == 0) EXPECT_EQ(f.GetEntrySize(), 0u) << c.what;
    EXPECT_EQ(f.GetEntryNames().size(), c.names) << c.what;
  }
}

// The output spans about 18 deflate windows of 32768 bytes, so back references must stay right
// from one window to the next.
TEST(PackFile, LargeCompressedEntryCrossesManyWindows) {
  TempFolder dir;
  std::string data;
  // The fixed seed gives the same letters on each run: the first step yields 1103527590, whose
  // upper half 16838 leaves 3 modulo 7, hence 'd'.
  uint32_t x = 1;
  for (int i = 0; i < 600000; ++i) {
    x = x * 1103515245u + 12345u;
    data += static_cast<char>('a' + ((x >> 16) % 7));
  }
  dir.Write("big.dat", packtest::Build({{"data.bin", Compressed(data)}}));
  CPackFile f;
  ASSERT_EQ(f.Open(dir.In("big.dat")), 1);
  ASSERT_EQ(f.LoadEntry("data.bin"), 1);
  EXPECT_EQ(EntryText(f), data);
}

}  // namespace
