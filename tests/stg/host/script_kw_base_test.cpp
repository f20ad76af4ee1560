#include "stg/host/script_kw_base.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp932.h"
#include "platform/message_box.h"
#include "platform/temp_folder.h"
#include "stg/support/host_support.h"
#include "stg/world/stg_effect_base.h"
#include "stg/world/stg_task_effect.h"

namespace {

using stg_test::Host;
using stg_test::TakeBoxes;
using Kind = STGScriptKind;

std::string U(const std::string& cp932_text) { return cp932::ToUtf8(cp932_text); }

// The box's text for a message at a line of a block.
TEST(ScriptErrorBox, CaptionTextLineAndExcerpt) {
  const std::string long_line(200, 'x');
  struct Case {
    std::string source;  // code page 932
    int32_t offset, line;
    std::string want;  // UTF-8 text
  } cases[] = {
      {"a;\nb;\nc;", 9, 1, "m(10行目)\n↓\na;\nb;\nc;\n～～～"},
      {"a;\nb;\nc;", 0, 3, "m(3行目)\n↓\nc;\n～～～"},
      // The trail byte 0x0A of a double-byte character is no line feed.
      {"\x81\x0A" "a\nb", 0, 2, "m(2行目)\n↓\nb\n～～～"},
      // A line below 1 starts at the first byte; one past the end shows nothing.
      {"a\nb", 5, -1, "m(4行目)\n↓\na\nb\n～～～"},
      {"a\nb", 0, 7, "m(7行目)\n↓\n\n～～～"},
      // At most 126 bytes of the block; a lead byte at the very end steps no further.
      {long_line, 0, 1, "m(1行目)\n↓\n" + std::string(126, 'x') + "\n～～～"},
      {"a\n\x82", 0, 5, "m(5行目)\n↓\n\n～～～"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    ScriptErrorText e = FormatScriptError("script\\a.txt", c.source, c.offset, "m", c.line);
    EXPECT_EQ(U(e.caption), "ScriptError「script\\a.txt」");
    EXPECT_EQ(U(e.text), c.want);
  }
  ScriptErrorText cut = FormatScriptError(std::string(300, 'p'), "", 0, std::string(300, 'm'), 1);
  EXPECT_EQ(cut.caption.size(), 255u);
  EXPECT_EQ(cut.text.size(), 255u);
}

class ScriptHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetAppDirectory(app.Os());
    plat::SetDialogsRecorded(true);
    plat::ClearRecordedDialogs();
  }
  void TearDown() override { plat::ClearRecordedDialogs(); }
  TempFolder app;
};

// A script of every kind compiles against its own table.
TEST_F(ScriptHostTest, EveryKindCompilesAgainstItsTable) {
  struct Case {
    Kind kind;
    const char* body;
  } cases[] = {
      {Kind::kSpell, "let k = OBJ_SPELL;"}, {Kind::kEnemy, "let k = CHILD;"},
      {Kind::kEvent, "let k = TEXT_AQUA;"}, {Kind::kPlayer, "let k = MULTIPLY;"},
      {Kind::kShot, "let k = SEQUENCE;"},   {Kind::kStage, "let k = SUBTRACT;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KindName(c.kind));
    Host h(c.kind, "script\\a.txt", std::string("script_main {\n") + c.body + "\n}");
    EXPECT_EQ(h.m_ended, 0);
    EXPECT_NE(h.m_machine, nullptr);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});
  }
  Host other(Kind::kStage, "script\\a.txt", "script_main { let k = CHILD; }");
  EXPECT_EQ(other.m_ended, 1);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"ScriptError「" + U(plat::AppDirectory()) +
                                                  "script\\a.txt」|CHILDは未定義の識別子です(1行目)\n↓\n"
                                                  " let k = CHILD; \n～～～"});
}

TEST_F(ScriptHostTest, ErrorsNameTheFilesLine) {
  const std::string path = U(plat::AppDirectory()) + "script\\a.txt";
  app.Write("lib.txt", "let x = 1;\nlet y = [1];\nlet z = y[4];\n");
  struct Case {
    const char* file;
    const char* box;
  } cases[] = {
      // A compile error on the block's third line, the brace on the file's fourth: line 6.
      {"// a\n// b\n\nscript_main {\nlet a = 1;\nlet b = ;\n}",
       "項として無効な式があります(6行目)\n↓\nlet b = ;\n\n～～～"},
      // A run-time error in "Initialize", then no "Finalize".
      {"script_main {\n@Initialize {\n let y = [1];\n let z = y[2];\n}\n"
       "@Finalize { let w = [1]; let v = w[9]; }\n}",
       "配列のサイズを超えています(4行目)"},
      // A line of an included file counts in the expanded block.
      {"script_main {\n#include_function \"lib.txt\"\n}", "配列のサイズを超えています(4行目)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    { Host h(Kind::kEnemy, "script\\a.txt", c.file); }
    std::vector<std::string> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("ScriptError「" + path + "」|", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
  }
}

TEST_F(ScriptHostTest, EventsByNameAndByHandle) {
  Host h(Kind::kStage, "a.txt",
         "script_main { let n = 0; @MainLoop { n++; if (n == 3) { let w = [1]; let v = w[9]; } } }");
  kw::event_handle main_loop = h.FindEvent("MainLoop");
  EXPECT_TRUE(h.HasEvent("MainLoop"));
  EXPECT_FALSE(h.HasEvent("DrawLoop"));
  EXPECT_TRUE(h.CallEvent(main_loop));
  EXPECT_TRUE(h.CallEvent("MainLoop"));
  EXPECT_TRUE(h.CallEvent(h.FindEvent("DrawLoop")));  // no such event: nothing happens
  EXPECT_FALSE(h.CallEvent(main_loop));  // the error of the third frame ends the script
  EXPECT_EQ(h.m_ended, 1);
  EXPECT_EQ(TakeBoxes().size(), 1u);
  EXPECT_FALSE(h.CallEvent(main_loop));
  EXPECT_EQ(TakeBoxes().size(), 0u);
}

TEST_F(ScriptHostTest, AFailedCompileRunsNoEvent) {
  { Host h(Kind::kEnemy, "a.txt", "script_main { @Initialize { } @Finalize { } let = ; }"); }
  EXPECT_EQ(TakeBoxes().size(), 1u);  // the compile error only
  // The events run when the compile succeeds: "Finalize" shows its error in the destructor.
  { Host h(Kind::kEnemy, "a.txt", "script_main { @Finalize { let w = [1]; let v = w[9]; } }"); }
  EXPECT_EQ(TakeBoxes().size(), 1u);
}

// Effects a script made go with its host; those it deleted, or that are gone, are not touched.
TEST_F(ScriptHostTest, OwnedEffectsGoWithTheHost) {
  CSTGTaskEffect fx;
  int32_t ids[3];
  {
    Host h(Kind::kShot, "a.txt", "script_main { }");
    for (int32_t& id : ids) {
      id = fx.AddEffect(new CSTGEffectBase, 0);
      h.AddOwnedEffect(id);
    }
    fx.DeleteEffect(ids[1]);
    h.RemoveOwnedEffect(ids[1]);
    int32_t stranger = fx.AddEffect(new CSTGEffectBase, 0);
    EXPECT_EQ(fx.EffectCount(), 3u);
    fx.DeleteEffect(ids[2]);  // gone before the host: its id finds nothing
    EXPECT_EQ(h.GetOwnedEffects().size(), 2u);
    (void)stranger;
  }
  EXPECT_EQ(fx.EffectCount(), 1u);
  EXPECT_EQ(fx.GetEffect(ids[0]), nullptr);
}

// A host that outlives the effect manager deletes nothing: its effect went once, with the
// manager, and the host's end finds no manager to ask.
TEST_F(ScriptHostTest, NoEffectManagerNothingDeleted) {
  struct Counted : CSTGEffectBase {
    explicit Counted(int* ends) : ends(ends) {}
    ~Counted() override { ++*ends; }
    int* ends;
  };
  int ends = 0;
  auto* fx = new CSTGTaskEffect;
  Host* h = new Host(Kind::kShot, "a.txt", "script_main { }");
  h->AddOwnedEffect(fx->AddEffect(new Counted(&ends), 0));
  delete fx;
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(g_pSTGTaskEffect, nullptr);
  EXPECT_EQ(h->GetOwnedEffects().size(), 1u);
  delete h;
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(g_pSTGTaskEffect, nullptr);
}

TEST_F(ScriptHostTest, TheScriptsFolderBelowTheApplicationFolder) {
  struct Case {
    const char* path;
    const char* folder;
  } cases[] = {{"script\\x\\main.txt", "script\\x\\"}, {"main.txt", ""},
               {"script\\表\\a.txt", "script\\表\\"}};  // 表 ends in the byte 0x5C
  for (const Case& c : cases) {
    Host h(Kind::kPlayer, c.path, "x");
    EXPECT_EQ(U(h.GetScriptDirectory()), c.folder) << c.path;
  }
}

TEST_F(ScriptHostTest, CountLinesStepsOverDoubleByteCharacters) {
  Host h(Kind::kShot, "a.txt", "x");
  h.m_text = std::make_shared<const std::string>("a\n\x81\x0A\nb\n");
  struct Case {
    size_t position;
    int32_t lines;
  } cases[] = {{0, 0}, {1, 1}, {3, 1}, {4, 2}, {6, 3}, {100, 3}};
  for (const Case& c : cases) EXPECT_EQ(h.CountLines(c.position), c.lines) << c.position;
}

}  // namespace
