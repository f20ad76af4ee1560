/*
 * Exercises the file layer on real files: finding names whatever their case, code page 932 names,
 * reading and writing, listings, file times, renaming, removal and whole-file replacement. Each
 * test has its own TempFolder. Its Write, Read and OsPathOf take names as they are on disk, while
 * In builds the internal form that the plat functions take, so a test can set up through one form
 * and call through the other.
 */
#include "platform/fs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/cp932.h"
#include "platform/temp_folder.h"

namespace {

TEST(FsPath, WindowsFormWithAnyCaseFindsTheRealFile) {
  TempFolder dir;
  dir.Write("script/Sub/File.TXT", "x");
  // Each part of a path is matched on its own: in script\SUB\New.txt the folder resolves to Sub,
  // while the last name, which matches nothing, is kept.
  struct Row {
    const char* internal;
    const char* os;
  } rows[] = {
      {"script\\Sub\\File.TXT", "script/Sub/File.TXT"},
      {"SCRIPT\\sub\\file.txt", "script/Sub/File.TXT"},
      {"script/sub\\\\FILE.txt", "script/Sub/File.TXT"},
      // Nothing to match: the name stays as written (a file about to be created).
      {"script\\SUB\\New.txt", "script/Sub/New.txt"},
      {"Missing\\Deeper\\a.txt", "Missing/Deeper/a.txt"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(plat::OsPath(dir.In(r.internal)), dir.OsPathOf(r.os)) << r.internal;
  }
}

TEST(FsPath, DoubleByteNamesWithBackslashTrailBytesStayWhole) {
  TempFolder dir;
  // 表 is 0x95 0x5C and ソ is 0x83 0x5C in code page 932.
  dir.Write("表/ソフト.Txt", "data");
  std::string internal = dir.In("表\\ソフト.txt");
  // Makes sure the path really holds the hard case: a trail byte 0x5C directly before a true
  // separator. Splitting at every 0x5C would cut both characters in half.
  ASSERT_NE(internal.find("\x95\x5C\\\x83\x5C"), std::string::npos);
  EXPECT_EQ(plat::OsPath(internal), dir.OsPathOf("表/ソフト.Txt"));
  plat::File f;
  ASSERT_TRUE(f.OpenRead(internal));
  char buf[8] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 4u);
  EXPECT_EQ(std::string(buf), "data");
}

TEST(FsPath, AmongSeveralCaseMatchesTheSmallestNameWins) {
  TempFolder dir;
  dir.Write("b.TXT", "1");
  dir.Write("B.txt", "2");
  // Neither file matches exactly. B is 0x42 and b is 0x62, so B.txt is the smaller name in byte
  // order.
  EXPECT_EQ(plat::OsPath(dir.In("b.txt")), dir.OsPathOf("B.txt"));
}

TEST(FsFile, OpeningRefusesFoldersPipesAndMissingFiles) {
  TempFolder dir;
  dir.Write("sub/a.bin", "abc");
  ASSERT_EQ(mkfifo(dir.OsPathOf("pipe").c_str(), 0600), 0);
  plat::File f;
  EXPECT_FALSE(f.OpenRead(dir.Internal()));
  EXPECT_FALSE(f.OpenRead(dir.In("sub")));
  // A plain blocking open of a pipe for reading waits for a writer, so this must be refused
  // without waiting or the test would hang.
  EXPECT_FALSE(f.OpenRead(dir.In("pipe")));
  EXPECT_FALSE(f.OpenRead(dir.In("none.bin")));
  EXPECT_FALSE(f.OpenRead(""));
  EXPECT_FALSE(f.Create(dir.In("sub")));
  EXPECT_TRUE(f.OpenRead(dir.In("SUB\\A.BIN")));
  EXPECT_EQ(f.Size(), 3);
}

TEST(FsFile, CreateWriteSeekRead) {
  TempFolder dir;
  plat::File f;
  ASSERT_TRUE(f.Create(dir.In("out.bin")));
  EXPECT_EQ(f.Write("hello world", 11), 11u);
  // Writing left the position at 11, the end of the file, so it has to move back before anything
  // can be read.
  EXPECT_EQ(f.Seek(6, plat::File::kBegin), 6);
  char buf[5];
  EXPECT_EQ(f.Read(buf, 5), 5u);
  EXPECT_EQ(std::string(buf, 5), "world");
  // Seek returns the new position from the start: 11 - 5 is 6, and one back from there is 5.
  EXPECT_EQ(f.Seek(-5, plat::File::kEnd), 6);
  EXPECT_EQ(f.Seek(-1, plat::File::kCurrent), 5);
  EXPECT_EQ(f.Size(), 11);
  EXPECT_TRUE(f.Close());
  ASSERT_TRUE(f.Create(dir.In("out.bin")));
  // Creating over an existing file empties it, so the 11 bytes are gone.
  EXPECT_EQ(f.Size(), 0);
}

TEST(FsFolders, MakeListAndQuery) {
  TempFolder dir;
  EXPECT_TRUE(plat::MakeDirectory(dir.In("new")));
  EXPECT_FALSE(plat::MakeDirectory(dir.In("new")));
  // The parent a does not exist, and only the last folder of a path is made.
  EXPECT_FALSE(plat::MakeDirectory(dir.In("a\\b")));
  EXPECT_TRUE(plat::IsDirectory(dir.In("NEW")));
  dir.Write("new/表.txt", "1");
  dir.Write("new/z.txt", "1");
  // A name with no code page 932 form cannot be named inside the engine.
  dir.Write("new/\xF0\x9F\x98\x80.txt", "1");
  std::filesystem::create_symlink(dir.OsPathOf("new/z.txt"), dir.OsPathOf("new/link"));
  EXPECT_TRUE(plat::IsRegularFile(dir.In("new\\Z.TXT")));
  EXPECT_FALSE(plat::IsRegularFile(dir.In("new")));
  EXPECT_TRUE(plat::Exists(dir.In("new\\z.txt")));
  EXPECT_FALSE(plat::Exists(dir.In("new\\y.txt")));

  auto entries = plat::ListDirectory(dir.In("new"));
  // Four names were put in the folder; the one without a code page 932 form is left out.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "link");
  EXPECT_TRUE(entries[0].isSymlink);
  // The link is reported as a link and also as a regular file, the kind of its target z.txt.
  EXPECT_TRUE(entries[0].isRegularFile);
  EXPECT_EQ(entries[1].name, "z.txt");
  EXPECT_EQ(entries[2].name, cp932::FromUtf8("表.txt"));
  EXPECT_FALSE(entries[2].isDirectory);
  EXPECT_TRUE(plat::ListDirectory(dir.In("none")).empty());
}

TEST(FsFiles, LastWriteTimeIsAWindowsFileTime) {
  TempFolder dir;
  dir.Write("t.txt", "1");
  struct timespec times[2] = {{0, 0}, {1000000000, 500}};  // 2001-09-09 01:46:40 UTC
  ASSERT_EQ(utimensat(AT_FDCWD, dir.OsPathOf("t.txt").c_str(), times, 0), 0);
  uint64_t ft = 0;
  ASSERT_TRUE(plat::LastWriteTime(dir.In("T.txt"), ft));
  // A Windows file time counts 100 ns steps from 1601, which lies 11644473600 seconds before 1970.
  // The 500 ns set above become the final 5.
  EXPECT_EQ(ft, (1000000000ULL + 11644473600ULL) * 10000000ULL + 5ULL);
  EXPECT_FALSE(plat::LastWriteTime(dir.In("none"), ft));
}

TEST(FsFiles, RenameAndRemove) {
  TempFolder dir;
  dir.Write("a.txt", "A");
  EXPECT_TRUE(plat::RenameFile(dir.In("A.TXT"), dir.In("b.txt")));
  EXPECT_EQ(dir.Read("b.txt"), "A");
  EXPECT_TRUE(plat::RemoveFile(dir.In("B.txt")));
  EXPECT_FALSE(plat::Exists(dir.In("b.txt")));
  EXPECT_FALSE(plat::RemoveFile(dir.In("b.txt")));
}

TEST(FsAtomicWrite, ReplacesWholeOrLeavesTheOldFile) {
  TempFolder dir;
  dir.Write("save.dat", "old");
  // The other case must land on the existing save.dat; a second file would also upset the count at
  // the end.
  ASSERT_TRUE(plat::WriteFileAtomically(dir.In("SAVE.DAT"), "new content", 11));
  EXPECT_EQ(dir.Read("save.dat"), "new content");
  ASSERT_TRUE(plat::WriteFileAtomically(dir.In("表.dat"), "", 0));
  EXPECT_TRUE(std::filesystem::exists(dir.OsPathOf("表.dat")));

  // Into a missing folder, or over a folder: false, and no file appears or is left behind.
  EXPECT_FALSE(plat::WriteFileAtomically(dir.In("nofolder\\x.dat"), "x", 1));
  std::filesystem::create_directory(dir.OsPathOf("folder"));
  dir.Write("folder/keep.txt", "k");
  EXPECT_FALSE(plat::WriteFileAtomically(dir.In("folder"), "x", 1));
  EXPECT_EQ(dir.Read("folder/keep.txt"), "k");
  size_t count = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Os())) {
    (void)e;
    ++count;
  }
  EXPECT_EQ(count, 3u);  // save.dat, 表.dat, folder
  EXPECT_EQ(dir.Read("save.dat"), "new content");
}

}  // namespace
