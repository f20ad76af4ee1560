// The stage script's file: where it is read from, its blocks, and the boxes of broken files.
#include "stg/play/stage_script_kw.h"

#include <gtest/gtest.h>

#include "base/pack_file.h"
#include "base/pack_writer.h"
#include "play_fixture.h"

namespace {

using playtest::TaskRow;

class StageScript : public playtest::PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    play = AddPlay();
  }
  std::string Text(const char* utf8) { return cp932::FromUtf8(utf8); }
  CSTGSystem* play = nullptr;
};

TEST_F(StageScript, BrokenFilesGiveTheirBoxAndEndThePlayAtTheFirstWork) {
  struct Case {
    const char* name;
    const char* file;  // null: no file
    const char* text;
    const char* caption;
  } cases[] = {
      {"missing", nullptr, "ファイルが見つかりません\n(%s)", "ScriptError"},
      {"no main block", "script_enemy E { }", "script_stage_mainが存在しません。", "ScriptError"},
      {"main block unmatched", "script_stage_main { { }",
       "script_stage_main内で\n「{...}」が対応していません。", "ScriptError"},
      {"a name twice", "script_stage_main { }\nscript_enemy E { }\nscript_shot E { }",
       "同名のスクリプト(E)が登録されています。", "ScriptError(Enemy)"},
      {"a block without braces", "script_stage_main { }\nscript_event Talk",
       "script(Talk)内で\n「{...}」が対応していません。", "ScriptError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::ClearRecordedDialogs();
    const std::string path = app.In("script\\stage.txt");
    if (c.file != nullptr) {
      app.Write("script/stage.txt", c.file);
    } else {
      std::filesystem::remove(app.OsPathOf("script/stage.txt"));
    }
    auto* script = new CSTGStageScriptKW(path);
    EXPECT_TRUE(script->HasError());
    std::string text = Text(c.text);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    ASSERT_EQ(Dialogs().size(), 1u);
    EXPECT_EQ(Dialogs()[0].text, text);
    EXPECT_EQ(Dialogs()[0].caption, c.caption);
    // Nothing of a failed file is cached.
    EXPECT_EQ(play->m_compiledScripts.count(path), 0u);

    tasks->AddTask(script, TASK_STAGE_SCRIPT, 4, 8);
    tasks->Work();
    EXPECT_EQ(g_pSTGSystem, nullptr);
    EXPECT_EQ(tasks->Rows(), (std::vector<TaskRow>{{TASK_SYSTEM, 3, 7}}));
    play = AddPlay();
  }
}

TEST_F(StageScript, NamedBlocksWithTheirLinesGoToTheCacheOnce) {
  const std::string path = app.In("script\\stage.txt");
  app.Write("script/stage.txt",
            "// script_enemy Hidden { }\n"
            "script_stage_main {\n  @MainLoop { }\n}\n"
            "script_enemy Boss\n{\n  @MainLoop { }\n}\n"
            "script_shot Ball { a; }\n"
            "script_event Talk { b }");
  CSTGStageScriptKW script(path);
  ASSERT_FALSE(script.HasError());
  EXPECT_EQ(script.GetLineOffset(), 1);
  EXPECT_EQ(script.GetMainBlock(), "\n  @MainLoop { }\n");
  ASSERT_EQ(play->m_compiledScripts.count(path), 1u);
  const ScriptBlockMap& blocks = play->m_compiledScripts[path];
  ASSERT_EQ(blocks.size(), 3u);
  const ScriptBlock& boss = blocks.at("Boss");
  EXPECT_EQ(boss.kind, ScriptBlock::kEnemy);
  EXPECT_EQ(boss.lineOffset, 5);
  EXPECT_EQ(*boss.text, "\n  @MainLoop { }\n");
  EXPECT_EQ(blocks.at("Ball").kind, ScriptBlock::kShot);
  EXPECT_EQ(blocks.at("Talk").kind, ScriptBlock::kEvent);
  EXPECT_EQ(*blocks.at("Talk").text, " b ");
  // A second stage script of the same file keeps the blocks in use.
  const auto text = boss.text;
  CSTGStageScriptKW again(path);
  EXPECT_EQ(play->m_compiledScripts[path].at("Boss").text, text);
  EXPECT_EQ(play->GetResourceList().back(), (STGResource{STGResource::kScript, path}));
}

TEST_F(StageScript, TheDefaultStageFileComesFromTheEnginesArchiveUnlessItLiesLoose) {
  app.Write("qv_lar.dat", packtest::Build({{"stage0.txt", "script_stage_main { let packed; }"}}));
  {
    CSTGStageScriptKW script("");
    ASSERT_FALSE(script.HasError());
    EXPECT_EQ(script.GetMainBlock(), " let packed; ");
    // Errors and the cache name the archive.
    EXPECT_EQ(script.GetScriptPath(), app.In("qv_lar.dat"));
  }
  app.Write("stage/stage0.txt", "script_stage_main { let loose; }");
  CSTGStageScriptKW script("");
  EXPECT_EQ(script.GetMainBlock(), " let loose; ");
  EXPECT_EQ(script.GetScriptPath(), "");
  EXPECT_TRUE(Dialogs().empty());
}

TEST_F(StageScript, AStageScriptInAnArchiveIsReadFromThePlayedArchive) {
  app.Write("script/pack.dat", packtest::Build({{"stage.txt", "script_stage_main { let archived; }"}}));
  play->m_stagePlay = 1;
  play->SetScriptArchivePath("script\\pack.dat");
  CSTGStageScriptKW script(app.In("stage.txt"));
  ASSERT_FALSE(script.HasError());
  EXPECT_EQ(script.GetMainBlock(), " let archived; ");
  EXPECT_EQ(script.GetScriptPath(), app.In("script\\pack.dat"));
}

// Kept: a stage file's block scan passes every word that opens no block together with the byte
// after it, and its scans pass single bytes: so a block word right after a word and "//", or
// after a lead byte, opens a block, which in an enemy file it does not. A block inside another
// is part of its text; an empty block is a block.
TEST_F(StageScript, TheBlockScanPassesTheByteAfterEveryOtherWord) {
  const std::string path = app.In("script\\stage.txt");
  app.Write("script/stage.txt",
            "script_stage_main {}\n"
            "x//script_enemy Commented { }\n"
            "\x83script_shot Trailed { }\n"
            "script_enemy Outer { script_enemy Inner { } }\n"
            "script_event Empty {}\n");
  CSTGStageScriptKW script(path);
  ASSERT_FALSE(script.HasError());
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_EQ(script.GetMainBlock(), "");
  std::vector<std::string> names;
  for (const auto& [name, block] : play->m_compiledScripts[path]) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Commented", "Empty", "Outer", "Trailed"}));
  EXPECT_EQ(*play->m_compiledScripts[path].at("Empty").text, "");
}

TEST_F(StageScript, ScannersStopAtTheEndOfTheText) {
  // Words that end the text, a lone block keyword and a name without a block.
  for (const char* file : {"script_stage_main { } script_enemy", "script_stage_main { } x",
                           "script_stage_main", "script_stage_main { } script_shot N"}) {
    SCOPED_TRACE(file);
    plat::ClearRecordedDialogs();
    app.Write("script/s.txt", file);
    play->m_compiledScripts.clear();
    CSTGStageScriptKW script(app.In("script\\s.txt"));
    EXPECT_LE(Dialogs().size(), 1u);
  }
}

}  // namespace
