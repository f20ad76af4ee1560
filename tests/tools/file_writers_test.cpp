// Every file the tools write goes through the platform's one writer: the archive, env.dat and
// the packer's archive, each written through a link to a file of mode 600.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <functional>
#include <string>

#include "platform/linked_target.h"
#include "tools/nexo/archive.h"
#include "tools/nexo/record_buffer.h"
#include "tools_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kPacker = QV_TEST_PACKER;

nexo::RefCountPtr<nexo::ArchiveFileEntry> Entry(const std::string& path, int32_t type) {
  nexo::RefCountPtr<nexo::ArchiveFileEntry> e(new nexo::ArchiveFileEntry);
  e->path = path;
  e->compression_type = type;
  return e;
}

TEST(ToolFileWriters, WriteThroughALinkToAFileOfMode600AndLeaveNothingBeside) {
  struct Case {
    const char* what;
    const char* magic;  // what the new content starts with
    std::function<bool(const TempDir&, const std::string& target)> write;
  } cases[] = {
      {"the archive (Stowbox::CreateArchiveFile)", "ArchiveFile",
       [](const TempDir& dir, const std::string& target) {
         nexo::Stowbox box;
         box.AddEntry(Entry(dir.Path("in/a.txt"), 1));
         box.AddEntry(Entry(dir.Path("in/b.png"), 0));
         return box.CreateArchiveFile(target);
       }},
      {"env.dat (RecordBuffer::WriteToFile)", "RecordBufferFile",
       [](const TempDir&, const std::string& target) {
         return nexo::RecordBuffer().WriteToFile(target, nexo::kRecordFileHeader);
       }},
      {"the packer (qv_packer)", "PACK_FILE",
       [](const TempDir& dir, const std::string& target) {
         return RunProgram(kPacker, {dir.Path("in"), target}, {}, dir.Path("pack.out"),
                           dir.Path("pack.err")) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("in/a.txt", "some text to pack");
    dir.Write("in/b.png", "not really a picture");
    LinkedTarget target(dir.Path("out/target.dat"), dir.Path("kept/real.dat"));
    ASSERT_TRUE(c.write(dir, target.Link()));
    EXPECT_EQ(target.Content().compare(0, std::strlen(c.magic), c.magic), 0);
    target.ExpectWrittenThrough();
  }
}

// The packer once wrote a fixed "<archive>.tmp" opened as it stood, so a link left at that name
// sent the archive into the file it named.
TEST(ToolFileWriters, ThePackerNeverFollowsALinkLeftAtItsOldTemporaryName) {
  TempDir dir;
  dir.Write("in/a.txt", "some text to pack");
  dir.Write("victim.txt", "not to be written");
  fs::create_directories(dir.Path("out"));
  fs::create_symlink(dir.Path("victim.txt"), dir.Path("out/x.dat.tmp"));
  ASSERT_EQ(RunProgram(kPacker, {dir.Path("in"), dir.Path("out/x.dat")}, {}, dir.Path("pack.out"),
                       dir.Path("pack.err")),
            0)
      << dir.Read("pack.err");
  EXPECT_EQ(dir.Read("victim.txt"), "not to be written");
  EXPECT_TRUE(fs::is_symlink(dir.Path("out/x.dat.tmp")));
  EXPECT_EQ(dir.Read("out/x.dat").compare(0, 9, "PACK_FILE"), 0);
  EXPECT_EQ(dir.Names("out"), (std::vector<std::string>{"x.dat", "x.dat.tmp"}));
}

}  // namespace
