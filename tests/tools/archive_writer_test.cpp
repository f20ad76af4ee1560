// The archive writer against the layout: golden archives, both forms of the table, a mixed
// fixture read back by the independent reader, and failures that leave nothing behind.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "archive_reader.h"
#include "platform/cp932.h"
#include "tools/nexo/archive.h"
#include "tools/nexo/text.h"
#include "tools_support.h"

namespace {

using cp932::Lit;

// Goes through uint32_t so that the shifts also hold for a negative value. The lowest byte comes
// first: 33 gives the bytes 33, 0, 0, 0.
std::string Le(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

// One zlib stream at the default level, made in one call (the writer feeds its input in pieces).
std::string Zlib(const std::string& in) {
  // compressBound gives the worst case, so the buffer cannot be too small for compress2. `size`
  // goes in as the room available and comes back as the length used, which the resize below needs.
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()),
            static_cast<uLong>(in.size()), Z_DEFAULT_COMPRESSION);
  out.resize(size);
  return out;
}

// What the layout records about one file. Its bytes travel in a separate `contents` vector under
// the same index, so the two vectors must have the same length.
struct Source {
  std::string directory, name;
  int32_t type;
};

// Sets only what a caller of the writer supplies. The sizes and the offset are left for the writer
// to work out, and the type is the caller's choice, whatever the file's extension.
nexo::RefCountPtr<nexo::ArchiveFileEntry> Entry(const std::string& directory, const std::string& name,
                                                const std::string& path, int32_t type) {
  nexo::RefCountPtr<nexo::ArchiveFileEntry> e(new nexo::ArchiveFileEntry);
  e->directory = directory;
  e->name = name;
  e->path = path;
  e->compression_type = type;
  return e;
}

// The archive the layout table gives for these files, built here byte by byte.
std::string Expected(const std::vector<Source>& sources, const std::vector<std::string>& contents) {
  // T has to be known before the first record is built, because records hold offsets that lie
  // beyond the table. A record takes 28 bytes besides its two strings: seven 4-byte numbers. For
  // "sub/" and "a.txt" that is 28 + 4 + 5 = 37.
  int32_t t = 0;
  for (const Source& s : sources) t += static_cast<int32_t>(28 + s.directory.size() + s.name.size());
  std::string table, data;
  // Offsets count from the start of the archive: 11 bytes of magic, 4 of entry count, 1 flag and 4
  // of compressed table length make 20, then the table at its unpacked size T.
  int32_t offset = 20 + t;
  for (size_t i = 0; i < sources.size(); ++i) {
    const Source& s = sources[i];
    std::string stored = s.type == 1 ? Zlib(contents[i]) : contents[i];
    // The record length leaves out its own four bytes, hence 24 here against 28 in T. A stored
    // entry has 0 as its compressed size, not a copy of its data size; the reader refuses anything
    // else.
    table += Le(static_cast<int32_t>(24 + s.directory.size() + s.name.size())) +
             Le(static_cast<int32_t>(s.directory.size())) + s.directory + Le(static_cast<int32_t>(s.name.size())) +
             s.name + Le(s.type) + Le(static_cast<int32_t>(contents[i].size())) +
             Le(s.type == 1 ? static_cast<int32_t>(stored.size()) : 0) + Le(offset);
    offset += static_cast<int32_t>(stored.size());
    data += stored;
  }
  std::string head = "ArchiveFile" + Le(static_cast<int32_t>(sources.size()));
  std::string packed = Zlib(table);
  // Only a strictly shorter table is kept packed; at equal length it stays raw. The zeros fill the
  // packed table up to T, so the offsets computed above hold in both forms. With no sources the
  // table is empty, its stream is longer than that, and the raw form is taken.
  if (packed.size() < table.size()) {
    return head + '\x01' + Le(static_cast<int32_t>(packed.size())) + packed +
           std::string(table.size() - packed.size(), '\0') + data;
  }
  // The flag is added as a char, which appends one zero byte; as a string literal "\x00" it would
  // append nothing.
  return head + '\x00' + Le(0) + table + data;
}

// Writes the contents to src0, src1 and so on, so the names on disk differ from those in the
// archive and a mix-up of the two would show. The check is an EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value.
std::string Write(const TempDir& dir, const std::vector<Source>& sources,
                  const std::vector<std::string>& contents) {
  nexo::Stowbox box;
  for (size_t i = 0; i < sources.size(); ++i) {
    std::string file = "src" + std::to_string(i);
    dir.Write(file, contents[i]);
    box.AddEntry(Entry(sources[i].directory, sources[i].name, dir.Path(file), sources[i].type));
  }
  EXPECT_TRUE(box.CreateArchiveFile(dir.Path("out.dat")));
  return dir.Read("out.dat");
}

TEST(ArchiveWriter, AnArchiveWithNoEntriesIsTwentyBytes) {
  TempDir dir;
  nexo::Stowbox box;
  ASSERT_TRUE(box.CreateArchiveFile(dir.Path("empty.dat")));
  // The length is given because the literal holds zero bytes: without it the string would end
  // after the 11 letters instead of taking in the 9 zeros.
  EXPECT_EQ(dir.Read("empty.dat"), std::string("ArchiveFile\0\0\0\0\0\0\0\0\0", 20));
}

TEST(ArchiveWriter, GoldenArchivesOfSmallTables) {
  // Each size is 20 + T + the stored bytes. It does not depend on how well the table packs, since
  // a packed table is padded to T. For the stored file at the top, T = 28 + 0 + 5 = 33, so 20 + 33
  // + 3 = 56.
  struct Case {
    const char* what;
    std::vector<Source> sources;
    std::vector<std::string> contents;
    size_t size;
  } cases[] = {
      // R = 24 + 4 + 5 = 33, T = 37; the empty file's stream is 8 bytes.
      {"an empty compressed file in sub/", {{"sub/", "a.txt", 1}}, {""}, 20 + 37 + 8},
      {"a stored file at the top", {{"", "a.txt", 0}}, {"abc"}, 20 + 33 + 3},
      {"an empty stored file", {{"", "e", 0}}, {""}, 20 + 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string got = Write(dir, c.sources, c.contents);
    EXPECT_EQ(got, Expected(c.sources, c.contents));
    EXPECT_EQ(got.size(), c.size);
  }
  TempDir dir;
  std::string got = Write(dir, {{"sub/", "a.txt", 1}}, {""});
  // The parts that no zlib version changes.
  EXPECT_EQ(got[15], '\x01');
  // The empty file's whole stream: two header bytes, an empty final block in two more, and the
  // Adler-32 of no data, which is 1, high byte first. It is written out here so that this check
  // does not lean on Zlib() above.
  EXPECT_EQ(got.substr(got.size() - 8), std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8));
  archive_test::Archive a;
  std::string why;
  ASSERT_TRUE(archive_test::Read(got, a, &why)) << why;
  EXPECT_EQ(a.table_size, 37);
  EXPECT_EQ(a.entries[0].compressed_size, 8);
  EXPECT_EQ(a.entries[0].data_size, 0);
}

TEST(ArchiveWriter, ATableThatDoesNotShrinkStaysRaw) {
  // The fixed seed gives the same name on each run. Its 200 random bytes make up most of the
  // 228-byte table and leave deflate next to nothing to shorten; the flag check below confirms
  // that the table stayed raw.
  std::mt19937 gen(7);
  std::string name;
  while (name.size() < 200) {
    char c = static_cast<char>(gen() & 0xFF);
    if (c != '/' && c != '\\' && c != '.' && c != '\0') name += c;
  }
  TempDir dir;
  std::vector<Source> sources{{"", name, 0}};
  std::string got = Write(dir, sources, {"data"});
  EXPECT_EQ(got, Expected(sources, {"data"}));
  EXPECT_EQ(got[15], '\x00');
  EXPECT_EQ(got.substr(16, 4), Le(0));
  archive_test::Archive a;
  std::string why;
  ASSERT_TRUE(archive_test::Read(got, a, &why)) << why;
  EXPECT_FALSE(a.table_compressed);
  EXPECT_EQ(a.entries[0].name, name);
}

TEST(ArchiveWriter, AMixedFixtureReadsBackWholeThroughTheIndependentReader) {
  std::mt19937 gen(1);
  std::string random(1 << 20, '\0');
  for (char& c : random) c = static_cast<char>(gen());
  std::string words;
  const std::string pool[] = {"alpha ", "beta ", "gamma ", "delta\n", Lit("氷柱 ")};
  while (words.size() < (1u << 20)) words += pool[gen() % 5];
  // Mixes stored and compressed entries, empty and megabyte-sized ones, and nested folders. The
  // order matters: `contents` follows it, and the size check near the end picks random.bin by its
  // index, 6.
  std::vector<Source> sources{
      {"", "a.png", 0},         {"", "b.mp3", 0},         {"pics/", "c.JPG", 1},
      {"pics/", "d.jpeg", 1},   {"pics/sub/", "e.txt", 1}, {"pics/sub/", "empty", 1},
      {"data/", "random.bin", 1}, {"data/", "words.txt", 1}, {"data/deep/er/", Lit("表.txt"), 1},
      {"", "stored-empty.wav", 0},
  };
  std::vector<std::string> contents{std::string("\x89PNG....", 8), "ID3 mp3", "jpeg bytes", "jpeg",
                                    "text\r\n",  "",                 random,    words,
                                    Lit("中身"), ""};
  TempDir dir;
  std::string got = Write(dir, sources, contents);
  archive_test::Archive a;
  std::string why;
  ASSERT_TRUE(archive_test::Read(got, a, &why)) << why;
  EXPECT_TRUE(a.table_compressed);
  ASSERT_EQ(a.entries.size(), sources.size());
  for (size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(sources[i].name);
    EXPECT_EQ(a.entries[i].directory, sources[i].directory);
    EXPECT_EQ(a.entries[i].name, sources[i].name);
    EXPECT_EQ(a.entries[i].type, sources[i].type);
    EXPECT_EQ(a.entries[i].data, contents[i]);
  }
  // Random bytes are compressed all the same and come out longer.
  EXPECT_GT(a.entries[6].compressed_size, a.entries[6].data_size);
  // Fed in pieces, the streams are those of one call.
  EXPECT_EQ(got, Expected(sources, contents));
}

// A writer whose size query or reads stand in for what the disk cannot easily give.
class SeamedStowbox : public nexo::Stowbox {
 public:
  // Negative means the real size. Any other value is reported for every source of the box, not for
  // a chosen one.
  int64_t size_override = -1;

 protected:
  int64_t _SourceSize(nexo::File& f) override {
    return size_override >= 0 ? size_override : nexo::Stowbox::_SourceSize(f);
  }
};

// Turns the exception's message into a value to compare. A call that does not throw gives a text
// that matches none of the expected messages, so an unexpected success fails the test.
std::string FailureText(nexo::Stowbox& box, const std::string& path) {
  try {
    box.CreateArchiveFile(path);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no failure)";
}

TEST(ArchiveWriter, FailuresNameTheirFileAndLeaveTheOldArchiveAndNoTemporaryFile) {
  // `format` takes the path that the message must name: the source when `names_source` is set,
  // else the target. 1 << 31 is 2147483648, one more than the layout's signed 32-bit size fields
  // can hold, and it is shifted as int64_t to avoid overflow. The size of 100 promises more than
  // the 5 bytes of "first", so reading runs short.
  struct Case {
    const char* what;
    const char* format;
    bool names_source;
    int64_t size_override;
    bool source_missing = false;
    bool target_unwritable = false;
  } cases[] = {
      {"a target folder that does not exist", "ファイル作成失敗[%s]", false, -1, false, true},
      {"a source that vanished", "ファイルオープン失敗[%s]", true, -1, true},
      {"a source of 2 GiB", "ファイルサイズが大きすぎます[%s]", true, int64_t{1} << 31},
      {"a source shorter than its size", "ファイル読み込み失敗[%s]", true, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("in/first.txt", "first");
    dir.Write("in/second.txt", "second");
    dir.Write("out/old.dat", "the old archive");
    // Only the second source goes, so the message has to name the entry that failed and not simply
    // the first one.
    if (c.source_missing) unlink(dir.Path("in/second.txt").c_str());
    SeamedStowbox box;
    box.size_override = c.size_override;
    box.AddEntry(Entry("", "first.txt", dir.Path("in/first.txt"), 1));
    box.AddEntry(Entry("", "second.txt", dir.Path("in/second.txt"), 0));
    if (c.size_override >= 0) box.size_override = c.size_override;
    std::string target = c.target_unwritable ? dir.Path("missing/old.dat") : dir.Path("out/old.dat");
    std::string named = c.names_source ? dir.Path("in/second.txt") : target;
    if (c.size_override >= 0) named = dir.Path("in/first.txt");  // the first source already fails
    EXPECT_EQ(FailureText(box, target), nexo::Format(Lit(c.format).c_str(), named.c_str()));
    EXPECT_EQ(dir.Read("out/old.dat"), "the old archive");
    // The exact listing is what catches a temporary file left behind. In the case of the missing
    // folder the target lies elsewhere, and this only shows that out/ was not touched.
    EXPECT_EQ(dir.Names("out"), (std::vector<std::string>{"old.dat"}));
  }
}

TEST(ArchiveWriter, AFullDiskFailsTheWriteAndLeavesNothingBehind) {
  TempDir dir;
  // The entry is stored, not compressed, so its full 1 MiB has to be written, 16 times the 64 KiB
  // limit set below.
  std::string big(1 << 20, 'x');
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>(i);
  dir.Write("in/big.bin", big);
  dir.Write("out/a.dat", "the old archive");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The limit is set in a child because it would otherwise hold for the tests that follow, and a
  // lowered hard limit cannot be raised again without privilege. SIGXFSZ is ignored there since
  // its default action would kill the child before the write could report its error.
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The file size limit stands in for a full disk: writes past it fail with EFBIG.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    nexo::Stowbox box;
    box.AddEntry(Entry("", "big.bin", dir.Path("in/big.bin"), 0));
    std::string text = FailureText(box, dir.Path("out/a.dat"));
    ssize_t n = write(fds[1], text.data(), text.size());
    // _exit runs no destructors or exit handlers, so the child neither destroys its copy of `dir`
    // nor goes on into the rest of the test program.
    _exit(n == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  // The parent's own write end must be closed, or the read loop below would never see the end of
  // the pipe.
  close(fds[1]);
  std::string text;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // Reaped only after the pipe is drained, so the child cannot be stuck on a full pipe while the
  // parent waits for it.
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(text, nexo::Format(Lit("ファイル書き込み失敗[%s]").c_str(), dir.Path("out/a.dat").c_str()));
  EXPECT_EQ(dir.Read("out/a.dat"), "the old archive");
  EXPECT_EQ(dir.Names("out"), (std::vector<std::string>{"a.dat"}));
}

// A writer that, on its first read of the source named `hold`, tells the parent through a pipe
// and waits there for ever: everything before that source is written by then.
class HoldingStowbox : public nexo::Stowbox {
 public:
  // `hold` must equal what the source's GetPath() returns, character for character. `tell` is the
  // write end of a pipe and is not closed here.
  HoldingStowbox(std::string hold, int tell) : hold_(std::move(hold)), tell_(tell) {}

 protected:
  int32_t _ReadSource(nexo::File& source, void* data, int32_t length) override {
    if (source.GetPath() == hold_) {
      char c = 'h';
      if (write(tell_, &c, 1) == 1) {
        // pause() returns once a signal handler has run, so it is called in a loop; the child is
        // meant to leave it only by being killed.
        for (;;) pause();
      }
      // If the parent cannot be told, ending the child closes the pipe, and the parent reads its
      // end instead of waiting on a child that holds silently.
      _exit(1);
    }
    return nexo::Stowbox::_ReadSource(source, data, length);
  }

 private:
  std::string hold_;
  int tell_;
};

// The archive writer in a child killed while it writes: only the old archive is left in the
// folder, whatever the child had written. The kill comes at a point the child reports (not
// after a wait), once two entries, a megabyte and more of them, went to the new archive.
TEST(ArchiveWriter, AWriterKilledWhileWritingLeavesOnlyTheOldArchive) {
  TempDir dir;
  std::string big(3 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + (i >> 9));
  dir.Write("in/big.bin", big);
  dir.Write("in/small.txt", "small");
  dir.Write("in/last.txt", "last");
  dir.Write("out/a.dat", "the old archive");
  int held[2];
  ASSERT_EQ(pipe(held), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(held[0]);
    HoldingStowbox box(dir.Path("in/last.txt"), held[1]);
    // last.txt has to stay last: the hold comes at its first read, and moving it forward would put
    // the kill before the other entries are written.
    box.AddEntry(Entry("", "big.bin", dir.Path("in/big.bin"), 0));
    box.AddEntry(Entry("", "small.txt", dir.Path("in/small.txt"), 1));
    box.AddEntry(Entry("", "last.txt", dir.Path("in/last.txt"), 0));
    FailureText(box, dir.Path("out/a.dat"));
    _exit(1);
  }
  // With this end open in the parent, a child that ended early would leave the read below blocked
  // for good; closed, the read returns 0 and `holding` is false.
  close(held[1]);
  char c = 0;
  const bool holding = read(held[0], &c, 1) == 1;
  close(held[0]);
  // Sent whether or not the child reported. It has not been reaped yet, so its pid cannot have
  // passed to another process. The ASSERT comes after waitpid so that a failure leaves no child
  // behind.
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(holding) << "the child ended before it reached the last source";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(dir.Read("out/a.dat"), "the old archive");
  // SIGKILL cannot be caught, so no cleanup code ran in the child. The listing therefore fails if
  // an unfinished archive had any name in this folder at the time of the kill.
  EXPECT_EQ(dir.Names("out"), (std::vector<std::string>{"a.dat"}));
}

TEST(ArchiveWriter, AnArchiveMayReplaceOneOfItsOwnSources) {
  TempDir dir;
  dir.Write("a.dat", "the source itself");
  nexo::Stowbox box;
  // Source and target are one path, so the old bytes must be read before the new archive takes
  // their place. A writer that truncated its target on opening would store an empty or short
  // entry.
  box.AddEntry(Entry("", "a.dat", dir.Path("a.dat"), 0));
  ASSERT_TRUE(box.CreateArchiveFile(dir.Path("a.dat")));
  archive_test::Archive a;
  std::string why;
  ASSERT_TRUE(archive_test::Read(dir.Read("a.dat"), a, &why)) << why;
  EXPECT_EQ(a.entries[0].data, "the source itself");
}

TEST(ArchiveWriter, AnEntryGivenOnlyItsPathStoresThePathsFileName) {
  TempDir dir;
  dir.Write("in/plain.txt", "p");
  nexo::Stowbox box;
  // An empty name makes the writer take the last part of the path, "plain.txt". The folder "in/"
  // is not carried over; the directory stays "d/" as given.
  box.AddEntry(Entry("d/", "", dir.Path("in/plain.txt"), 0));
  ASSERT_TRUE(box.CreateArchiveFile(dir.Path("a.dat")));
  EXPECT_EQ(dir.Read("a.dat"), Expected({{"d/", "plain.txt", 0}}, {"p"}));
}

TEST(ZipCompressor, CompressAppendsOneWholeStreamAfterWhatTheOutputHeld) {
  nexo::ZipCompressor z;
  ASSERT_TRUE(z.IsValid());
  nexo::ByteBuffer in, out;
  in.Write("hello hello hello", 17);
  out.Write("keep", 4);
  ASSERT_TRUE(z.Compress(in, out));
  // Built from pointer and size, because compressed bytes may include zeros that would cut a C
  // string short. Comparing the whole buffer shows both that "keep" survived and that nothing
  // follows the stream.
  std::string all(reinterpret_cast<char*>(out.GetPointer(0)), static_cast<size_t>(out.GetSize()));
  EXPECT_EQ(all, "keep" + Zlib("hello hello hello"));
}

}  // namespace
