// KW enemy files: found loose or in the played script's archive, compiled once per path into
// the play's cache, split into named blocks; every structure error with its box; children from
// blocks and files with their masters.
#include <gtest/gtest.h>

#include "stg/support/host_support.h"
#include "stg/world/dialogue_event_kw.h"
#include "stg/world/world_fixture.h"
#include "base/pack_writer.h"

namespace {

class EnemyLoading : public world_test::EnemyScriptFixture {};

const char* const kOneBlockFile = R"(
script_enemy_main {
  @Initialize { SetLife(10); }
  @MainLoop { }
}
script_enemy child { @Initialize { SetLife(5); } @MainLoop { } }
script_shot bullet { @MainLoop { } }
script_event talk { @MainLoop { } }
)";

// Every structure error shows its box and the enemy never starts; it leaves in its next Work.
TEST_F(EnemyLoading, StructureErrorsShowTheirBoxes) {
  struct Case {
    const char* name;
    const char* text;  // null: no file at all
    std::string box;
  } cases[] = {
      {"missing", nullptr, "ScriptError|ファイルが見つかりません\n(@)"},
      {"empty", "", "ScriptError|script_enemy_mainが存在しません。"},
      {"no main", "script_enemy child { }", "ScriptError|script_enemy_mainが存在しません。"},
      // A longer word merely starting with the keyword is no main block.
      {"longer word", "script_enemy_mainX { @MainLoop {} }",
       "ScriptError|script_enemy_mainが存在しません。"},
      {"main open", "script_enemy_main { @MainLoop { }",
       "ScriptError|script_enemy_main内で\n「{...}」が対応していません。"},
      {"block open", "script_enemy_main { } script_shot s { @MainLoop { ",
       "ScriptError|script(s)内で\n「{...}」が対応していません。"},
      {"duplicate", "script_enemy_main { } script_enemy a { } script_shot a { }",
       "ScriptError(Enemy)|同名のスクリプト(a)が登録されています。"},
      // Kept: a block without a name is named like the main block.
      {"nameless", "script_enemy_main { } script_enemy { }",
       "ScriptError(Enemy)|同名のスクリプト()が登録されています。"},
      // A block word that ends the text names a block whose braces never come.
      {"name at the end", "script_enemy_main { } script_shot N",
       "ScriptError|script(N)内で\n「{...}」が対応していません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path =
        c.text != nullptr ? Write(std::string("script/") + c.name + ".txt", c.text)
                          : app.In("script\\none.txt");
    CSTGEnemyScriptKW* e = Enemy(path);
    std::string box = c.box;
    const size_t at = box.find('@');
    if (at != std::string::npos) box.replace(at, 1, cp932::ToUtf8(path));
    EXPECT_EQ(Boxes(), std::vector<std::string>{box});
    EXPECT_TRUE(e->HasError());
    EXPECT_EQ(play->m_compiledScripts.count(path), 0u);  // nothing of a broken file is kept
    play->m_recording = 1;
    Frame();
    EXPECT_EQ(enemies->CountEnemies(), 0);
    EXPECT_EQ(play->m_recording, 0);
  }
}

// The blocks go into the cache under the path; event blocks are not compiled; a second enemy of
// the path takes the cached main block.
TEST_F(EnemyLoading, BlocksAreCachedAndFilesCompiledOnce) {
  const std::string path = Write("script/boss.txt", kOneBlockFile);
  CSTGEnemyScriptKW* first = Enemy(path);
  ASSERT_FALSE(first->HasError());
  ASSERT_EQ(play->m_compiledScripts.count(path), 1u);
  const ScriptBlockMap& blocks = play->m_compiledScripts[path];
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks.at("").kind, ScriptBlock::kEnemy);
  EXPECT_EQ(blocks.at("child").kind, ScriptBlock::kEnemy);
  EXPECT_EQ(blocks.at("bullet").kind, ScriptBlock::kShot);
  EXPECT_EQ(blocks.at("talk").kind, ScriptBlock::kEvent);
  EXPECT_NE(blocks.at("child").engine, nullptr);
  EXPECT_NE(blocks.at("bullet").engine, nullptr);
  EXPECT_EQ(blocks.at("talk").engine, nullptr);
  EXPECT_EQ(first->m_engine, blocks.at("").engine);
  EXPECT_EQ(first->m_life, 10.0);
  // The file changes on disk: the cache still holds the compiled file.
  Write("script/boss.txt", "broken");
  std::vector<CSTGEnemyScriptKW*> more;
  for (int i = 0; i < 100; ++i) more.push_back(Enemy(path));
  for (CSTGEnemyScriptKW* e : more) EXPECT_EQ(e->m_engine, first->m_engine);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(play->m_compiledScripts.size(), 1u);
  // Each is registered as a script resource of the play under its key.
  ASSERT_FALSE(play->GetResourceList().empty());
  EXPECT_EQ(play->GetResourceList()[0], (STGResource{STGResource::kScript, path}));
}

// Only the block words outside comments, other blocks and double-byte characters open a
// block; an empty block is a block, the main block too.
TEST_F(EnemyLoading, BlocksOpenOnlyOutsideCommentsBlocksAndCharacters) {
  // Raw bytes: 0x83 is a lead byte, and "s" its trail byte.
  app.Write("script/scan.txt",
            "script_enemy_main {}\n"
            "x//script_enemy Commented { }\n"
            "\x83script_shot Trailed { }\n"
            "script_enemy Outer { script_enemy Inner { } }\n"
            "script_event Empty {}\n");
  const std::string path = app.In("script\\scan.txt");
  CSTGEnemyScriptKW* e = Enemy(path);
  EXPECT_TRUE(Boxes().empty());
  ASSERT_EQ(play->m_compiledScripts.count(path), 1u);
  std::vector<std::string> names;
  for (const auto& [name, block] : play->m_compiledScripts[path]) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"", "Empty", "Outer"}));
  EXPECT_EQ(*play->m_compiledScripts[path].at("Outer").text, " script_enemy Inner { } ");
  EXPECT_EQ(*play->m_compiledScripts[path].at("").text, "");
  EXPECT_EQ(*e->m_source, "");
}

// An error on the first line of a block whose brace stands on line 10 of the file is line 10.
TEST_F(EnemyLoading, ErrorLinesCountFromTheFile) {
  const std::string path = Write("script/lines.txt",
                                 "// 1\n// 2\n// 3\n// 4\n// 5\n// 6\n// 7\n// 8\n// 9\n"
                                 "script_enemy_main {  @Initialize { SetLife(1); x; }\n}\n");
  Enemy(path);
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("(10行目)"), std::string::npos) << boxes[0];
}

// A file missing on disk is looked for in the archive of the played script, and then names it.
TEST_F(EnemyLoading, ArchiveFallback) {
  app.Write("game.dat", packtest::Build({{"arch.txt", cp932::FromUtf8(kOneBlockFile)}}));
  play->SetScriptArchivePath("game.dat");
  const std::string path = app.In("script\\arch.txt");
  CSTGEnemyScriptKW* e = Enemy(path);
  EXPECT_FALSE(e->HasError());
  EXPECT_EQ(e->m_life, 10.0);
  EXPECT_EQ(e->m_scriptPath, app.In("game.dat"));
  // The cache keeps the path the enemy was asked for.
  EXPECT_EQ(play->m_compiledScripts.count(path), 1u);
  // Nothing outside the application folder is read.
  app.Write("../outside_enemy.txt", kOneBlockFile);
  CSTGEnemyScriptKW* out = Enemy(app.In("..\\outside_enemy.txt"));
  EXPECT_TRUE(out->HasError());
  EXPECT_EQ(Boxes().size(), 1u);
}

// An enemy of a file that only the archive holds, made from the cache, keeps the file's text:
// its Event starts the scene of the file.
TEST_F(EnemyLoading, AnEnemyFromTheCacheStartsTheScenesOfAnArchivedFile) {
  app.Write("game.dat", packtest::Build({{"talker.txt", R"(
script_enemy_main {
  let f = 0;
  @Initialize { SetLife(10); }
  @MainLoop { f++; if (f == 1) { Event("talk"); } }
}
script_event talk { @MainLoop { SetStep(4); } }
)"}}));
  play->SetScriptArchivePath("game.dat");
  const std::string path = app.In("script\\talker.txt");
  CSTGEnemyScriptKW* first = Enemy(path);
  ASSERT_FALSE(first->HasError());
  enemies->DeleteAllEnemies();
  ASSERT_EQ(play->m_compiledScripts.count(path), 1u);
  CSTGEnemyScriptKW* cached = Enemy(path);
  ASSERT_FALSE(cached->HasError());
  Frame();  // its Event
  auto* event = dynamic_cast<CSTGEventScriptKW*>(tasks.GetTask(TASK_EVENT));
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->m_end, 0);
  for (int i = 0; i < 60 && event->m_step != 4; ++i) tasks.Work();
  EXPECT_EQ(tasks.GetTask(TASK_EVENT), event);
  EXPECT_EQ(event->m_step, 4);
  EXPECT_TRUE(Boxes().empty());
}

const char* const kFamily = R"(
script_enemy_main {
  @Initialize {
    SetLife(100);
    SetCommonData("a", CreateEnemyFromScript("kid", 10, 20, 0, 0, 7));
    CreateEnemyFromFile("script/other.txt", 30, 40, 0, 0, 0);
  }
  @MainLoop { }
}
script_enemy kid {
  @Initialize {
    SetLife(50);
    SetCommonData("kid-arg", GetArgument);
    // In its own Initialize a block child finds its file's blocks as later.
    CreateEnemyFromScript("grandkid", 0, 0, 0, 0, 0);
  }
  @MainLoop {
    if (!IsMaster && GetCommonDataDefault("made", 0) == 0) {
      SetCommonData("made", CreateEnemyFromScript("grandkid", 0, 0, 0, 0, 0));
    }
  }
}
script_enemy grandkid { @Initialize { SetLife(5); } @MainLoop { } }
script_shot notanenemy { @MainLoop { } }
)";

// Children of blocks and files join the top master; ids are unique also when a child's
// Initialize makes the next one.
TEST_F(EnemyLoading, ChildrenJoinTheTopMaster) {
  const std::string path = Write("script/family.txt", kFamily);
  Write("script/other.txt", "script_enemy_main { @Initialize { SetLife(3); } @MainLoop { } }");
  CSTGEnemyScriptKW* master = Boss(path);
  ASSERT_FALSE(master->HasError());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(master->m_masterId, 0);
  EXPECT_EQ(Data("a"), 1.0);
  EXPECT_EQ(Data("kid-arg"), 7.0);
  // The grandchild of the child's Initialize joined before the child, once that returned.
  EXPECT_EQ(enemies->CountEnemies(), 4);
  Frame();
  EXPECT_EQ(Data("made"), 4.0);
  EXPECT_EQ(master->m_childIds, (std::vector<int32_t>{2, 1, 3, 4}));
  for (int32_t id : {1, 2, 3, 4}) {
    auto* child = dynamic_cast<CSTGEnemyScriptKW*>(enemies->GetEnemy(id));
    ASSERT_NE(child, nullptr) << id;
    EXPECT_EQ(child->m_masterId, 0);
  }
  EXPECT_EQ(enemies->GetEnemy(1)->m_x, 10.0f);
  EXPECT_EQ(enemies->GetEnemy(2)->m_life, 5.0);
  EXPECT_EQ(enemies->GetEnemy(3)->m_life, 3.0);
  EXPECT_EQ(static_cast<CSTGEnemyScriptKW*>(enemies->GetEnemy(1))->m_fromBlock, 1);
  EXPECT_EQ(static_cast<CSTGEnemyScriptKW*>(enemies->GetEnemy(2))->m_fromBlock, 1);
  EXPECT_EQ(static_cast<CSTGEnemyScriptKW*>(enemies->GetEnemy(3))->m_fromBlock, 0);
}

// A block that makes itself in its own Initialize fills the enemy slots and stops there: the
// last one gets -1, no box, and every enemy is a child of the boss.
TEST_F(EnemyLoading, ABlockThatMakesItselfInItsInitializeStopsWhenTheSlotsAreFull) {
  const std::string path = Write("script/swarm.txt", R"(
script_enemy_main { @Initialize { SetLife(1); CreateEnemyFromScript("swarm", 0, 0, 0, 0, 0); } @MainLoop { } }
script_enemy swarm {
  @Initialize { SetLife(1); if (CreateEnemyFromScript("swarm", 0, 0, 0, 0, 0) == -1) { SetCommonData("full", 1); } }
  @MainLoop { }
}
)");
  CSTGEnemyScriptKW* boss = Boss(path);
  ASSERT_FALSE(boss->HasError());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(enemies->CountEnemies(), CSTGTaskEnemy::kSlotCount);
  EXPECT_EQ(Data("full"), 1.0);
  EXPECT_EQ(boss->m_childIds.size(), static_cast<size_t>(CSTGTaskEnemy::kSlotCount - 1));
}

TEST_F(EnemyLoading, CreateEnemyFromScriptErrors) {
  struct Case {
    const char* name;
    std::string message;
  } cases[] = {
      {"nobody", "登録されてない敵スクリプト(nobody)です。"},
      {"notanenemy", "敵スクリプトではありません(notanenemy)。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(std::string("script/") + c.name + ".txt",
                                   std::string(R"(script_enemy_main {
  @Initialize { SetLife(10); }
  @MainLoop { CreateEnemyFromScript(")") + c.name + R"(", 0, 0, 0, 0, 0); }
}
script_shot notanenemy { @MainLoop { } })");
    CSTGEnemyScriptKW* e = Enemy(path);
    CSTGEnemyScriptKW* sibling = Enemy(path);
    Frame();
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);  // each instance stops on its own
    EXPECT_NE(boxes[0].find(c.message), std::string::npos) << boxes[0];
    EXPECT_TRUE(e->HasError());
    Frame();
    EXPECT_EQ(enemies->CountEnemies(), 0);
    (void)sibling;
  }
}

}  // namespace
