// The library's lowest layer: byte buffers, code page 932 paths and texts, files, the shared
// pointer and the random numbers.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/cp932.h"
#include "tools/nexo/byte_buffer.h"
#include "tools/nexo/file.h"
#include "tools/nexo/random_provider.h"
#include "tools/nexo/ref_count_ptr.h"
#include "tools/nexo/text.h"
#include "tools_support.h"

namespace {

using cp932::Lit;

TEST(ByteBuffer, GrowsToTwiceTheNeedAndCountsOnlyWrittenBytes) {
  nexo::ByteBuffer b;
  std::string ten(10, 'a');
  EXPECT_EQ(b.Write(ten.data(), 10), 10);
  // The reserve becomes twice the end of the write that outgrew it: 10 bytes into an empty buffer
  // give 20. The next 5 bytes end at 15, which still fits, so it does not move.
  EXPECT_EQ(b.GetReserve(), 20u);
  EXPECT_EQ(b.GetSize(), 10);
  EXPECT_EQ(b.GetPosition(), 10);
  EXPECT_EQ(b.Write("bcdef", 5), 5);
  EXPECT_EQ(b.GetReserve(), 20u);
  EXPECT_EQ(b.GetSize(), 15);
  EXPECT_EQ(b.GetPosition(), 15);
  // Writing in the middle keeps the larger size.
  b.Seek(2);
  // Covers offsets 2 and 3 and ends at 4, so the size has to be the larger of the old size and the
  // write's end.
  b.Write("XY", 2);
  EXPECT_EQ(b.GetSize(), 15);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.GetPointer(0)), 5), "aaXYa");

  b.SetSize(4);
  EXPECT_EQ(b.GetSize(), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.GetPointer(0)), 4), "aaXY");
  // Offsets 4 to 9 held 'a' before the cut to 4, so this shows that growing zeroes the gap and old
  // bytes do not reappear.
  b.SetSize(10);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.GetPointer(0)), 10), std::string("aaXY\0\0\0\0\0\0", 10));
  // An offset equal to the size is accepted as one past the end; 11 is the first one refused.
  EXPECT_NO_THROW(b.GetPointer(10));
  try {
    b.GetPointer(11);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(e.what(), Lit("ByteBuffer:インデックスエラー"));
  }
}

TEST(ByteBuffer, ReadsStopAtTheSizeAndGrowthPast2GiBIsRefused) {
  nexo::ByteBuffer b;
  b.Write("abc", 3);
  b.Seek(1);
  // Zero-filled, so the two bytes read are followed by a terminator and can be compared as a C
  // string.
  char out[8] = {};
  EXPECT_EQ(b.Read(out, 8), 2);  // not past the data
  EXPECT_STREQ(out, "bc");
  EXPECT_EQ(b.Read(out, 8), 0);
  // A write whose end lies past 2 GiB: refused before any size wraps.
  nexo::ByteBuffer big;
  big.SetSize(16);
  big.Seek(16);
  // The end would be 16 + 2147483647, over INT32_MAX. The array has only 8 bytes, so the refusal
  // must also come before any copying.
  EXPECT_THROW(big.Write(out, INT32_MAX), std::length_error);
  EXPECT_EQ(big.GetSize(), 16);
}

TEST(Paths, SplitTheWayThePlatformDoesAndKeepDoubleByteCharactersWhole) {
  const std::string hyo = Lit("表");  // 95 5C: its second byte is a backslash
  // A bytewise search for a backslash would cut this character in half; the cases that contain it
  // show that separators are found by whole characters.
  ASSERT_EQ(hyo, "\x95\x5C");
  struct Case {
    std::string path, parent, name, stem, extension;
  } cases[] = {
      {"C:/data/sub/a.txt", "C:/data/sub/", "a.txt", "a", ".txt"},
      {"C:\\data\\a.txt", "C:\\data\\", "a.txt", "a", ".txt"},
      {"a.txt", "", "a.txt", "a", ".txt"},
      {"/in/pics/a.png", "/in/pics/", "a.png", "a", ".png"},
      {"C:/data/" + hyo + ".txt", "C:/data/", hyo + ".txt", hyo, ".txt"},
      {"/x/" + hyo + "/b", "/x/" + hyo + "/", "b", "b", ""},
      {"a.tar.gz", "", "a.tar.gz", "a.tar", ".gz"},
      {"README", "", "README", "README", ""},
      {"/home/.bashrc", "/home/", ".bashrc", "", ".bashrc"},
      {"C:", "C:", "", "", ""},
  };
  // The extension starts at the last dot, so a.tar.gz gives a.tar and .gz, and .bashrc is all
  // extension with an empty stem. Without a separator the parent is empty, except that the colon
  // of a bare drive ends the parent as a slash would.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(nexo::GetParentDirectory(c.path), c.parent);
    EXPECT_EQ(nexo::GetFileName(c.path), c.name);
    EXPECT_EQ(nexo::GetFileNameWithoutExtension(c.path), c.stem);
    EXPECT_EQ(nexo::GetFileExtension(c.path), c.extension);
  }
  EXPECT_EQ(nexo::ToSlashPath("C:\\" + hyo + "\\a.txt"), "C:/" + hyo + "/a.txt");
}

TEST(Paths, TheProgramsFolderEndsWithASeparatorAndItsNameHasNoExtension) {
  std::string dir = nexo::GetModuleDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  // The kernel's link to the running binary gives the expected name independently of the library.
  std::string program = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  // Needed for the next check: with a dot in the binary's name, a result without extension could
  // not equal the whole file name.
  ASSERT_EQ(program.find('.'), std::string::npos);
  EXPECT_EQ(nexo::GetModuleName(), program);
  EXPECT_TRUE(std::filesystem::exists(dir + nexo::GetModuleName()));
}

TEST(ReplaceAll, CountsStartsStopsAndLeavesAnEmptyPatternAlone) {
  struct Case {
    std::string source, pattern, replacement;
    int32_t most, start, end;
    std::string result;
  } cases[] = {
      {"a-b-c", "-", "+", INT32_MAX, 0, 0, "a+b+c"},
      {"a-b-c", "-", "+", 1, 0, 0, "a+b-c"},
      {"a-b-c", "-", "+", INT32_MAX, 2, 0, "a-b+c"},    // text before start copied unchanged
      {"a-b-c-d", "-", "+", INT32_MAX, 0, 3, "a+b-c-d"},  // a match at or past end stops, the tail stays
      {"abcabc", "bc", "X", INT32_MAX, 0, 0, "aXaX"},
      {"abc", "", "X", INT32_MAX, 0, 0, "abc"},          // would never move on
      {"\x95\x5C" "a\\b", "\\", "/", INT32_MAX, 0, 0, "\x95\x5C" "a/b"},
      // Kept: only the byte before is looked at, so after ＝ (81 81) a backslash stays.
      {"\x81\x81\\", "\\", "/", INT32_MAX, 0, 0, "\x81\x81\\"},
  };
  // An end of 0 sets no limit. In a-b-c-d the dashes are at 1, 3 and 5: with an end of 3 the first
  // is replaced, and the one at 3 stops the search.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " " + c.pattern);
    EXPECT_EQ(nexo::ReplaceAll(c.source, c.pattern, c.replacement, c.most, c.start, c.end), c.result);
  }
}

TEST(Texts, FormatHasNoLengthLimitAndConversionsKeepTheirTerminator) {
  std::string long_arg(5000, 'z');
  EXPECT_EQ(nexo::Format("<%s>%d", long_arg.c_str(), 7), "<" + long_arg + ">7");
  // The result counts its terminating null as part of the string, so two characters give a length
  // of 3, and text appended to it would land behind the null.
  std::u16string w = nexo::ToWide(Lit("表a"), 932);
  EXPECT_EQ(w, std::u16string(u"表a") + u'\0');
  EXPECT_EQ(nexo::ToMultiByte(u"表a", 932), Lit("表a") + '\0');
  // This code page gives an empty string, without even the terminator.
  EXPECT_EQ(nexo::ToWide("a", 1252), u"");
  struct Trim {
    std::string in, out;
  } trims[] = {
      {"", ""},
      {"  a b\t ", std::string("a b") + '\0'},
      {"\t" + Lit("表") + " ", Lit("表") + '\0'},
      {"   ", std::string("   ") + '\0'},
  };
  // Blanks go from both ends and a terminator is counted in the length, but an empty input stays
  // empty. Text made only of blanks is not shortened.
  for (const Trim& t : trims) EXPECT_EQ(nexo::Trim(t.in), t.out) << t.in;
  // Each character of the second argument separates on its own, the double-byte one too. Empty
  // pieces are dropped, so the leading, doubled and trailing commas add nothing.
  EXPECT_EQ(nexo::Split(",a,,b" + Lit("、") + "c,", "," + Lit("、")),
            (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(nexo::Split(",,", ",").empty());
}

TEST(Texts, NumbersReadLikeTheCLibraryWithIntegersSaturatedTo32Bits) {
  struct Case {
    const char* text;
    int32_t integer;
    double real;
  } cases[] = {
      {"  42abc", 42, 42},  {"-7", -7, -7},         {"x1", 0, 0},
      {"12.5", 12, 12.5},   {"99999999999", INT32_MAX, 99999999999.0},
      {"-99999999999", INT32_MIN, -99999999999.0},  {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Values out of range go to the nearest limit; keeping the low 32 bits of 99999999999 would
    // give 1215752191 instead.
    EXPECT_EQ(nexo::ToInteger(c.text), c.integer);
    EXPECT_EQ(nexo::ToDouble(c.text), c.real);
  }
}

// The count lives outside the object, so it can be read after the object is gone. It is atomic
// because a miscounted release could delete the object on any of the threads.
struct Counted {
  explicit Counted(std::atomic<int>* d) : deletions(d) {}
  virtual ~Counted() { ++*deletions; }
  std::atomic<int>* deletions;
};

TEST(RefCountPtr, ManyThreadsCopyAndReleaseOnePointerAndTheObjectGoesOnceAtTheEnd) {
  std::atomic<int> deletions{0};
  {
    nexo::RefCountPtr<Counted> p(new Counted(&deletions));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&p] {
        for (int i = 0; i < 10000; ++i) {
          // Each turn takes two more references, one by construction and one by assignment, and
          // drops both at the end of the scope. Over 8 threads that is 160000 takes and as many
          // releases; a lost update would free the object early or leave the count off 1.
          nexo::RefCountPtr<Counted> copy(p);
          nexo::RefCountPtr<Counted> other;
          other = copy;
        }
      });
    }
    // The threads use p by reference, so they must end before its scope does, and the counts below
    // are stable only from here on.
    for (auto& th : threads) th.join();
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(p.GetReferenceCount(), 1);
    nexo::RefCountPtr<Counted>& same = p;
    // The count is 1, so releasing the old object before taking the new one would delete it here.
    p = same;  // the only holder assigned to itself keeps the object
    EXPECT_EQ(deletions, 0);
    ASSERT_TRUE(p);
  }
  EXPECT_EQ(deletions, 1);
}

TEST(File, MovesEveryByteAndMakesMissingFoldersBelowTheRoot) {
  TempDir dir;
  nexo::File f(dir.Path("a/b/c/x.log"));
  EXPECT_EQ(f.GetSize(), 0);  // closed and missing
  EXPECT_FALSE(f.IsExists());
  // The last part, x.log, is taken as the file's name, so the folders end at a/b/c.
  EXPECT_TRUE(f.CreateDirectory());
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("a/b/c")));
  ASSERT_TRUE(f.Create());
  std::string bytes(300000, 'q');
  EXPECT_EQ(f.Write(bytes.data(), static_cast<int32_t>(bytes.size())), 300000);
  EXPECT_EQ(f.GetPosition(), 300000);
  // Seek returns the new position and leaves the size alone, which is still 300000 after Close.
  EXPECT_EQ(f.Seek(10, nexo::File::kBegin), 10);
  EXPECT_TRUE(f.IsExists());
  f.Close();
  EXPECT_EQ(f.GetSize(), 300000);
  EXPECT_FALSE(f.IsDirectory());
  EXPECT_TRUE(nexo::File(dir.Path("a")).IsDirectory());
  f.Delete();
  EXPECT_FALSE(f.IsExists());
}

TEST(File, OnlyRegularFilesOpenSoAPipeCannotHoldItsReader) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.Path("pipe").c_str(), 0600), 0);
  dir.Write("file", "x");
  symlink(dir.Path("file").c_str(), dir.Path("link").c_str());
  // Nobody opens the writing end, so a plain blocking open for reading would wait here for ever.
  EXPECT_FALSE(nexo::File(dir.Path("pipe")).Open());
  EXPECT_FALSE(nexo::File(dir.Path("")).Open());  // a folder
  EXPECT_TRUE(nexo::File(dir.Path("link")).Open());
  // The same link opened with the default arguments, so the refusal comes from these two and not
  // from the file behind it.
  EXPECT_FALSE(nexo::File(dir.Path("link")).Open(true, false));
}

TEST(RandomProvider, IsMt19937AndEqualBoundsDrawNothing) {
  nexo::RandomProvider r(5489);
  // The well-known first output of MT19937 for its default seed 5489.
  EXPECT_EQ(r.GetInt(), 3499211612u);
  nexo::RandomProvider a(5489), b(5489);
  // b has the same seed and is not asked for a range, so the next numbers of both match only if
  // this call drew nothing.
  EXPECT_EQ(a.GetReal(3, 3), 3);
  EXPECT_EQ(a.GetInt(), b.GetInt());
  for (int i = 0; i < 1000; ++i) {
    // The bounds are given in reverse, and the value must still lie between 1 and 5.
    double v = a.GetReal(5, 1);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 5);
  }
}

}  // namespace
