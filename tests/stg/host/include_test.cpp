#include <gtest/gtest.h>

#include <string>

#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "platform/temp_folder.h"
#include "stg/host/script_kw_base.h"
#include "stg/host/script_path.h"
#include "stg/support/host_support.h"

namespace {

using stg_test::TakeBoxes;

class Includer : public CSTGScriptKWBase {
 public:
  explicit Includer(const std::string& path) { m_scriptPath = path; }
  ScriptHost ErrorHost() const override { return ScriptHost::kKwEnemy; }
};

class IncludeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetAppDirectory(root.Os() + "/app");
    plat::SetDialogsRecorded(true);
    plat::ClearRecordedDialogs();
    root.Write("outside.txt", "SECRET");
    root.Write("app/lib/a.txt", "A");
    root.Write("app/lib/nul.txt", std::string("AB\0CD", 5));
    root.Write("app/script/x/sub/a.txt", "SUB");
    root.Write("app/script/x/a.txt", "XA");
    root.Write("app/self.txt", "S #include_function \"self.txt\" E");
    root.Write("app/nested.txt", "N1 #include_function \"lib\\a.txt\" N2");
  }
  // The expansion as the script script\x\main.txt does it, in UTF-8.
  std::string Expand(const std::string& utf8, const std::string& keyword = "#include_function") {
    Includer host(plat::AppDirectory() + "script\\x\\main.txt");
    return cp932::ToUtf8(host.ExpandIncludeFunction(cp932::FromUtf8(utf8), keyword));
  }
  std::string App() const { return cp932::ToUtf8(plat::AppDirectory()); }
  TempFolder root;
};

TEST_F(IncludeTest, Expansions) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"1 #include_function \"lib\\a.txt\" 2", "1 A 2"},
      // A second directive of a file vanishes; the file stands once, at the first.
      {"1 #include_function \"lib\\a.txt\" 2 #include_function \"lib\\a.txt\" 3", "1 A 2  3"},
      {"#include_function \"self.txt\"", "S  E"},
      {"#include_function \"nested.txt\"", "N1 A N2"},
      // ".\" names are taken in the script's folder; "..\a.txt" holds ".\" too.
      {"#include_function \".\\sub\\a.txt\"", "SUB"},
      {"#include_function \"..\\a.txt\"", "XA"},
      // The first occurrence of the directive's text is replaced, even in a comment; the scan
      // then finds the real one a repeat and removes it.
      {"// #include_function \"lib\\a.txt\"\n#include_function \"lib\\a.txt\"", "// A\n"},
      // Comments between the keyword and the name are part of the directive.
      {"#include_function /* \"no\" */ \"lib\\a.txt\";", "A;"},
      // Strings mean nothing to the scan.
      {"let s = \"#include_function \"lib\\a.txt\"\";", "let s = \"A\";"},
      // An included file ends at its first zero byte.
      {"#include_function \"lib\\nul.txt\"", "AB"},
      {"#include_functions \"lib\\a.txt\"", "#include_functions \"lib\\a.txt\""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Expand(c.text), c.want);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});
  }
  EXPECT_EQ(Expand("#include_script \"lib\\a.txt\" #include_function \"lib\\a.txt\"",
                   "#include_script"),
            "A #include_function \"lib\\a.txt\"");
}

TEST_F(IncludeTest, ErrorsShowTheirBoxAndGiveNothing) {
  const std::string invalid = "ScriptError|#include_functionが不正です";
  const std::string long_name(300, 'n');
  struct Case {
    std::string text;
    std::string box;
  } cases[] = {
      {"#include_function \"lib\\a.txt", invalid},
      {"#include_function /* \"lib\\a.txt\"", invalid},
      {"#include_function \"nothing.txt\"",
       "ScriptError|#include_functionで置換するファイル[" + App() + "nothing.txt]が見つかりません"},
      {"#include_function \"" + long_name + "\"",
       "ScriptError|#include_functionで置換するファイルが見つかりません"},
      // Names that lead out of the application folder are refused as missing.
      {"#include_function \"lib/../../outside.txt\"",
       "ScriptError|#include_functionで置換するファイル[" + App() +
           "lib/../../outside.txt]が見つかりません"},
      // Kept: "lib\..\..\x" holds ".\", so it is "..\x" in the script's folder.
      {"#include_function \"lib\\..\\..\\outside.txt\"",
       "ScriptError|#include_functionで置換するファイル[" + App() +
           "script\\x\\..\\outside.txt]が見つかりません"},
      {"#include_function \"../outside.txt\"",
       "ScriptError|#include_functionで置換するファイル[" + App() +
           "../outside.txt]が見つかりません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Expand(c.text), "");
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{c.box});
  }
  // The other keyword shows the same words.
  EXPECT_EQ(Expand("#include_script \"lib\\a.txt", "#include_script"), "");
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{invalid});
}

// A chain of files each including the next: a long one expands (without a scan per file over
// the whole text), one beyond the limit is refused with a box, never a hang.
TEST_F(IncludeTest, ChainsOfIncludes) {
  const size_t n = kMaxIncludedFiles + 1;
  for (size_t i = 0; i < n; ++i) {
    std::string next = i + 1 < n ? "#include_function \"chain\\" + std::to_string(i + 1) + ".txt\"" : "END";
    root.Write("app/chain/" + std::to_string(i) + ".txt", std::to_string(i) + " " + next + "\n");
  }
  // Entering the chain near its end stays under the limit.
  std::string tail = Expand("#include_function \"chain\\" + std::to_string(n - 50) + ".txt\"");
  const std::string first = std::to_string(n - 50) + " " + std::to_string(n - 49) + " ";
  EXPECT_EQ(tail.substr(0, first.size()), first);
  EXPECT_EQ(tail.substr(tail.find("END")), "END\n" + std::string(49, '\n'));  // one per directive
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});
  EXPECT_EQ(Expand("#include_function \"chain\\0.txt\""), "");
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"ScriptError|#include_functionが不正です"});
}

TEST(ScriptPath, ReplaceAllResolveAndContainment) {
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAll("xyx", "x", ""), "y");
  EXPECT_EQ(ReplaceAll("abc", "", "z"), "abc");
  EXPECT_EQ(ResolveRelativePath("script\\x\\main.txt", ".\\img\\a.png"), "script\\x\\img\\a.png");
  EXPECT_EQ(ResolveRelativePath("script\\x\\main.txt", "a\\.\\b.png"), "script\\x\\b.png");
  EXPECT_EQ(ResolveRelativePath("script\\x\\main.txt", "img\\a.png"), "img\\a.png");
  struct Case {
    const char* path;
    bool inside;
  } cases[] = {
      {"\\g\\a.txt", true},      {"\\g\\x\\..\\a.txt", true}, {"\\g\\..\\a.txt", false},
      {"\\g\\x/../../a", false}, {"\\g\\c:\\a", false},       {"\\g\\", false},
      {"\\h\\a.txt", false},     {"\\g\\.\\.", false},        {"\\g\\\x95\\\\a", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsInsideFolder("\\g\\", c.path), c.inside) << c.path;
}

}  // namespace
