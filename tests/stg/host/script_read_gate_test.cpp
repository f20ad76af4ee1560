// The one gate of the files scripts name for reading: what stays inside the application folder
// passes, every way out is refused, and a refused path makes each loader fail as for a missing
// file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "platform/temp_folder.h"
#include "stg/host/script_kw_base.h"
#include "stg/host/script_path.h"
#include "stg/support/host_support.h"

namespace {

class ScriptReadGate : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetAppDirectory(app.Os());
    plat::SetDialogsRecorded(true);
    plat::ClearRecordedDialogs();
    app.Write("img/a.png", "A");
    outside.Write("b.png", "B");
    std::filesystem::create_directory_symlink(outside.Os(), app.OsPathOf("out"));
    std::filesystem::create_symlink(outside.OsPathOf("b.png"), app.OsPathOf("b_link.png"));
    std::filesystem::create_directory_symlink(app.OsPathOf("img"), app.OsPathOf("pictures"));
  }
  // The outside folder as a path relative to the application folder.
  std::string Up() const {
    return "..\\" + std::filesystem::path(outside.Os()).filename().string() + "\\b.png";
  }
  TempFolder app;
  TempFolder outside;
};

TEST_F(ScriptReadGate, RelativeAndFullPaths) {
  struct Case {
    std::string path;  // UTF-8, relative to the application folder
    bool allowed;
  } cases[] = {
      {"img\\a.png", true},
      {"img/a.png", true},
      {".\\img\\a.png", true},
      {"img\\..\\img\\a.png", true},
      {"img\\missing.png", true},  // the loader then finds nothing (or takes an archive's copy)
      {"pictures\\a.png", true},   // a link that stays inside
      // The trail byte 0x5C of 表 separates nothing: "表.." is a name, the ".." after it
      // climbs back to the folder.
      {"表..\\..\\img\\a.png", true},
      {"..\\x.png", false},
      {Up(), false},
      {"img\\..\\..\\x.png", false},
      {"img/../../x.png", false},
      {"\\etc\\passwd", false},
      {"/etc/passwd", false},
      {"C:\\x.png", false},
      {"", false},
      {".", false},
      {"out\\b.png", false},   // a folder link leading out
      {"b_link.png", false},   // a file link leading out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string relative = cp932::FromUtf8(c.path);
    EXPECT_EQ(IsScriptReadAllowed(relative), c.allowed);
    EXPECT_EQ(IsScriptFileReadAllowed(plat::AppDirectory() + relative), c.allowed);
  }
  // A full path must begin with the application folder itself.
  EXPECT_FALSE(IsScriptFileReadAllowed(outside.Internal() + "b.png"));
  EXPECT_FALSE(IsScriptFileReadAllowed(plat::AppDirectory()));
  std::string sibling = plat::AppDirectory();
  sibling.insert(sibling.size() - 1, "2");  // "\tmp\game2\" beside "\tmp\game\"
  EXPECT_FALSE(IsScriptFileReadAllowed(sibling + "img\\a.png"));
}

class Includer : public CSTGScriptKWBase {
 public:
  Includer() { m_scriptPath = plat::AppDirectory() + "script\\main.txt"; }
  ScriptHost ErrorHost() const override { return ScriptHost::kKwEnemy; }
};

TEST_F(ScriptReadGate, AnIncludeThroughALinkOutIsAMissingFile) {
  outside.Write("lib.txt", "SECRET");
  app.Write("lib.txt", "MINE");
  Includer host;
  EXPECT_EQ(host.ExpandIncludeFunction("#include_function \"lib.txt\"", "#include_function"), "MINE");
  EXPECT_EQ(host.ExpandIncludeFunction("#include_function \"out\\lib.txt\"", "#include_function"), "");
  const std::vector<std::string> boxes = stg_test::TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("#include_functionで置換するファイル["), std::string::npos);
  EXPECT_EQ(boxes[0].find("SECRET"), std::string::npos);
}

}  // namespace
