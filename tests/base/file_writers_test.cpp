// The engine's record files (replays among them) and the script index cache are written
// through the platform's one writer: through a link to a file of mode 600, nothing left beside.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/record_file.h"
#include "base/script_index.h"
#include "platform/linked_target.h"
#include "platform/temp_folder.h"

namespace {

TEST(BaseFileWriters, WriteThroughALinkToAFileOfMode600AndLeaveNothingBeside) {
  struct Case {
    const char* what;
    const char* magic;  // what the new content starts with
    std::function<bool(const std::string& internal_target)> write;
  } cases[] = {
      {"a replay (RecordFile::Save)", "DATA_FILE",
       [](const std::string& target) {
         RecordFile replay;
         replay.AddRecordString("Header", "REPLAY");
         replay.AddRecordData("KeyData", "\x01\x02\x03", 3);
         return replay.Save(target);
       }},
      {"the script index cache (CScriptIndex::Save)", "SCRIPT_INDEX",
       [](const std::string& target) {
         CScriptIndex index;
         ScriptIndexEntry e;
         e.path = "script\\a.txt";
         e.title = "a";
         index.Add(e);
         return index.Save(target) == 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder app;
    LinkedTarget target(app.OsPathOf("replay/slot.dat"), app.OsPathOf("kept/real.dat"));
    ASSERT_TRUE(c.write(app.In("replay\\slot.dat")));
    EXPECT_EQ(target.Content().compare(0, std::string(c.magic).size(), c.magic), 0)
        << target.Content();
    target.ExpectWrittenThrough();
  }
}

}  // namespace
