// The player script: the sample player from disk and from an archive, the failures with their
// boxes and the end of the play on the next frame, CRLF text, the events and "Finalize", the
// body only through SetIntersectionCircle, bombs and spell cards, a retry, and the player
// table's own built-ins.
#include "stg/player/player_script_kw.h"

#include <gtest/gtest.h>

#include "base/pack_writer.h"
#include "player_fixture.h"
#include "stg/host/builtin_table.h"
#include "stg/player/shot_player_bullets.h"
#include "stg/player/shot_bullets.h"
#include "stg/support/source_files.h"

namespace {

using player_test::kBomb;
using player_test::kRight;
using player_test::kShot;
using player_test::kSlow;
using stg_fakes::HitCall;

// Reads from the source tree, so the scripts run against the sample player as it ships and the
// numbers expected below are the ones its text sets.
std::string SampleFile(const std::string& name) {
  return stg_test::ReadSourceFile("assets/game/player/sample/" + name);
}

// The helpers build on each other: StartText writes a script and passes its path to StartScript,
// which returns the running player. Call then runs single built-ins on that player's machine
// without going through script text, while ScriptShots and PlayRuns look at the task lists to see
// what a frame left behind.
class PlayerScript : public player_test::PlayerPlay {
 protected:
  // A play with the player script at `path` (under the application folder).
  CSTGPlayerScriptKW* StartScript(const std::string& path, const std::string& archive = "") {
    PlayerInfoRecord r;
    r.scriptPath = path;
    r.archivePath = archive;
    // The kind -1 selects no built-in character, so the player comes from scriptPath.
    r.playerKind = -1;
    CSTGPlayerBase* p = Start(r);
    // Null when no player was started or when it is not a script player, so callers must check the
    // result before using it.
    return dynamic_cast<CSTGPlayerScriptKW*>(p);
  }
  // A player script of this text (UTF-8) at player\test.txt.
  CSTGPlayerScriptKW* StartText(const std::string& utf8, const std::string& name = "player/test.txt") {
    // The engine reads scripts in code page 932, so the UTF-8 text is converted before it is
    // written.
    app.Write(name, cp932::FromUtf8(utf8));
    std::string path = name;
    // The file is written with forward slashes, but the record names it with backslashes:
    // "player/a/p.txt" is started as "player\a\p.txt".
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return StartScript(path);
  }
  void WriteSample(const std::string& folder) {
    for (const char* f : {"sample.txt", "sample_shot.txt", "sample.png"}) {
      app.Write(folder + f, SampleFile(f));
    }
  }
  // The system task lives as long as the play does, so its absence is the sign that an error or
  // EndScene has ended the play.
  bool PlayRuns() const { return tasks->GetTask(TASK_STG_SYSTEM) != nullptr; }

  // A built-in of the player's table called on the player's own machine.
  kw::value Call(CSTGPlayerScriptKW* p, const std::string& name, std::vector<kw::value> args = {}) {
    // A linear search by exact name. The first entry that matches is called, and its result comes
    // back through the pointer passed as the first argument.
    for (const kw::builtin_entry& e : GetBuiltinTable(STGScriptKind::kPlayer).entries) {
      if (name != e.name) continue;
      kw::value result;
      e.function(&result, p->m_machine.get(), static_cast<int>(args.size()), args.data());
      return result;
    }
    // ADD_FAILURE marks the failure but does not leave the function, so an empty value still has
    // to be returned.
    ADD_FAILURE() << name << " is not in the table";
    return kw::value();
  }
  kw::value Real(double d) { return kw::value(play->m_scriptTypeManager.get_real_type(), d); }
  kw::value Text(const std::string& s) {
    return kw::value(play->m_scriptTypeManager.get_string_type(), kw::to_wide(s));
  }
  // Collects the live script shots in list order. Slots can be null, hold other kinds of bullets
  // or hold retired shots not yet removed, and all of these are skipped.
  std::vector<CSTGPlayerShot01*> ScriptShots() {
    std::vector<CSTGPlayerShot01*> out;
    for (size_t i = 0; i < g_pSTGTaskShot->GetShotListSize(); ++i) {
      auto* s = dynamic_cast<CSTGPlayerShot01*>(g_pSTGTaskShot->GetShotAt(i));
      if (s != nullptr && !s->IsRetired()) out.push_back(s);
    }
    return out;
  }
};

TEST_F(PlayerScript, TheSamplePlayerLoadsFromDiskMovesAndShootsItsShotData) {
  WriteSample("player/sample/");
  CSTGPlayerScriptKW* p = StartScript("player\\sample\\sample.txt");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(Boxes().empty());
  ASSERT_FALSE(p->HasError());
  EXPECT_EQ(p->m_fastSpeed, 4.5f);
  EXPECT_EQ(p->m_slowSpeed, 2.0f);
  EXPECT_EQ(p->m_grazeRadius, 18.0);
  EXPECT_EQ(p->m_rebirthFrames, 12);
  EXPECT_EQ(p->m_itemCollectLine, 144);
  EXPECT_EQ(p->m_lifeImagePath, "player\\sample\\sample.png");
  EXPECT_EQ(p->m_lifeImageRect.left, 56);
  EXPECT_EQ(g_pSTGTaskShot->GetPlayerShotData()[1].rect.bottom, 24);
  EXPECT_EQ(p->GetScriptDirectory(), "player\\sample\\");

  p->m_invincibility = 0;
  Frame({kRight});
  // One frame at the fast speed from the starting x: 224 + 4.5 = 228.5. The slow key is not down,
  // so the slow speed of 2 plays no part.
  EXPECT_NEAR(p->m_x, 228.5f, 1e-4);
  EXPECT_EQ(p->m_direction, 0);  // the script draws itself
  auto bodies = hit->LastOf(HitCall::kBody);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0].r, 2.0f);
  EXPECT_NEAR(bodies[0].x, 224.0f, 1e-4);  // where the script saw the player before it moved

  // A fan of five needles every four frames, then three orbs with the slow key.
  Frame({kShot});
  std::vector<CSTGPlayerShot01*> fan = ScriptShots();
  ASSERT_EQ(fan.size(), 5u);
  EXPECT_EQ(fan[0]->m_drawAlpha, 220);
  // Compares addresses: the shot must point at entry 1 of the task's own table, not at an equal
  // entry elsewhere.
  EXPECT_EQ(fan[0]->m_shotData, &g_pSTGTaskShot->GetPlayerShotData()[1]);
  // Three more frames stay inside the four-frame interval, so holding the key adds nothing to the
  // five needles.
  Frames(3, {kShot});
  EXPECT_EQ(ScriptShots().size(), 5u);
  // The interval is over, and with the slow key held the volley is three orbs: 5 + 3 = 8, with the
  // needles still alive.
  Frame({kShot, kSlow});
  EXPECT_EQ(ScriptShots().size(), 8u);
  EXPECT_EQ(ScriptShots().back()->m_life, 2);
}

TEST_F(PlayerScript, TheSamplePlayerLoadsFromAnArchiveBesideWhichItsNamesResolve) {
  // The archive entries have no folder in their names. The folder that the paths below show comes
  // from where the archive itself lies.
  const std::string pack = packtest::Build({{"sample.txt", SampleFile("sample.txt")},
                                            {"sample_shot.txt", SampleFile("sample_shot.txt")},
                                            {"sample.png", SampleFile("sample.png")}});
  app.Write("player/pack.dat", pack);
  ASSERT_TRUE(GetArchiveList().Add("player\\pack.dat"));
  CSTGPlayerScriptKW* p = StartScript("sample.txt", "player\\pack.dat");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(Boxes().empty());
  ASSERT_FALSE(p->HasError());
  // The path is built as if the script lay beside the archive, although no such file exists on
  // disk.
  EXPECT_EQ(p->GetScriptPath(), plat::AppDirectory() + "player\\sample.txt");
  EXPECT_EQ(p->m_lifeImagePath, "player\\sample.png");
  EXPECT_EQ(g_pSTGTaskShot->GetPlayerShotData()[2].rect.right, 56);
  Frame({kShot});
  EXPECT_EQ(ScriptShots().size(), 5u);
}

TEST_F(PlayerScript, EveryFailureShowsItsBoxAndEndsThePlayOnTheNextFrame) {
  struct Case {
    const char* name;
    const char* text;  // null: no file
    const char* caption;
    const char* message;  // a part of the box's text
  };
  const Case cases[] = {
      {"missing", nullptr, "ScriptError", "ファイルが見つかりません\n("},
      {"no main", "script_spell A { }", "ScriptError", "script_player_mainが存在しません。"},
      {"main unmatched", "script_player_main { @MainLoop { }", "ScriptError",
       "script_player_main内で\n「{...}」が対応していません。"},
      {"duplicate spell", "script_player_main { }\nscript_spell A { }\nscript_spell A { }",
       "ScriptError(Enemy)", "同名のスクリプト(A)が登録されています。"},
      {"spell unmatched", "script_player_main { }\nscript_spell B {", "ScriptError",
       "script(B)内で\n「{...}」が対応していません。"},
      {"compile error", "script_player_main {\n let x = ;\n}", "ScriptError「", "(2行目)"},
      {"run-time error", "script_player_main { @Initialize { UseSpellCard(\"nosuch\", 0); } }",
       "ScriptError「", "登録されてないスペル(nosuch)です。"},
      {"the main block is no spell",
       "script_player_main { @Initialize { UseSpellCard(\"\", 0); } }", "ScriptError「",
       "登録されてないスペル()です。"},
      {"include missing", "#include_script \"player\\none.txt\"\nscript_player_main { }",
       "ScriptError", "#include_function"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSTGPlayerScriptKW* p = c.text != nullptr ? StartText(c.text) : StartScript("player\\nothing.txt");
    // A failed load still yields a player object. The error is kept in it, and the play is ended
    // later by the frame.
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->HasError());
    std::vector<std::string> boxes = Boxes();
    // Boxes() hands over what has been shown since the last call, so the check after the frame
    // sees only new boxes.
    ASSERT_EQ(boxes.size(), 1u);
    // The bar separates the caption from the text. Searching for the message from there keeps
    // words in the caption from matching, and a box without a bar fails the check.
    const size_t bar = boxes[0].find('|');
    EXPECT_EQ(boxes[0].rfind(c.caption, 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find(c.message, bar), std::string::npos) << boxes[0];
    EXPECT_TRUE(PlayRuns());
    Frame();
    EXPECT_FALSE(PlayRuns());
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(PlayerScript, AFailedSpellRegistrationCachesNothingOfTheFile) {
  CSTGPlayerScriptKW* p = StartText("script_player_main { }\nscript_spell A { }\nscript_spell A { }");
  ASSERT_NE(p, nullptr);
  // The main block and the first A are sound, yet the second A must leave no entry at all for this
  // path. Using count() keeps the lookup from creating one.
  EXPECT_EQ(play->m_compiledScripts.count(p->GetScriptPath()), 0u);
}

// The spell scan goes on right after each "script_spell": a spell written inside another's
// braces is a spell too, and a spell word with no name before the end of the file ends the scan
// without an error. An empty block is a block.
TEST_F(PlayerScript, SpellsAreFoundRightAfterEachSpellWord) {
  CSTGPlayerScriptKW* p = StartText(
      "script_player_main {}\nscript_spell Outer { script_spell Inner { } }\n"
      "script_spell Empty {}\nscript_spell ");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(p->HasError());
  std::vector<std::string> names;
  // The blocks come in key order, so the main block with its empty name is first, and Inner stands
  // as an equal beside Outer, not below it.
  for (const auto& [name, block] : play->m_compiledScripts[p->GetScriptPath()]) {
    names.push_back(name);
    if (!name.empty()) EXPECT_EQ(block.kind, ScriptBlock::kSpell) << name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"", "Empty", "Inner", "Outer"}));
}

TEST_F(PlayerScript, CarriageReturnsAndIncludesLoadWithTheirLineOffsets) {
  app.Write("player/inc.txt", "@Initialize { SetRebirthFrame(9); }\r\n");
  CSTGPlayerScriptKW* p = StartText(
      "#Quillvane[Player]\r\n\r\nscript_player_main {\r\n #include_function \"player\\inc.txt\"\r\n}\r\n"
      "\r\nscript_spell Wind\r\n{\r\n}\r\n");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(Boxes().empty());
  ASSERT_FALSE(p->HasError());
  EXPECT_EQ(p->m_rebirthFrames, 9);
  // Two lines stand before "script_player_main", and a CRLF pair counts as one line break.
  EXPECT_EQ(p->m_lineOffset, 2);
  const ScriptBlockMap& blocks = play->m_compiledScripts.at(p->GetScriptPath());
  ASSERT_EQ(blocks.count("Wind"), 1u);
  EXPECT_EQ(blocks.at("Wind").kind, ScriptBlock::kSpell);
  EXPECT_EQ(blocks.at("Wind").lineOffset, 7);
  // The main block is stored as kEnemy even in a player script, and it shares the player's own
  // engine. Only the "script_spell" blocks have the kind kSpell.
  EXPECT_EQ(blocks.at("").kind, ScriptBlock::kEnemy);
  EXPECT_EQ(blocks.at("").engine, p->m_engine);
}

TEST_F(PlayerScript, FinalizeRunsAtANormalEndButNotAfterAnErrorNorInARetry) {
  // The main loop asks for an unregistered spell once y passes 1000, which raises a run-time error
  // on demand. "Finalize" leaves its trace as a cut-in recorded by the fake world.
  const char* text =
      "script_player_main {\n"
      "@MainLoop { if (GetPlayerY > 1000) { UseSpellCard(\"x\", 0); } }\n"
      "@Finalize { CutIn(0, \"finalized\", \"\"); } }";
  struct Case {
    const char* name;
    std::function<void()> end;
    bool finalized;
  };
  // Declared before the table because the lambdas capture it by reference: the error case has to
  // reach the player that the loop below starts later.
  CSTGPlayerScriptKW* p = nullptr;
  const Case cases[] = {
      {"the end of the play", [&] { g_pSystem->EndScene(1); }, true},
      {"an error",
       [&] {
         p->m_y = 2000.0f;  // MainLoop sees it before the clamp brings it back
         Frames(2);
       },
       false},
      {"a retry",
       [&] {
         play->m_retryRequested = 1;
         Frame();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frames(2);
    // Cut-ins recorded in an earlier pass must not count for this one.
    world.calls.clear();
    p = StartText(text);
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(p->HasError());
    c.end();
    // Decided before the cleanup below, since the EndScene there may run "Finalize" for a play
    // that is still going. The recorded call ends in a blank, which is part of the match.
    const bool finalized =
        std::find(world.calls.begin(), world.calls.end(), "cutin finalized ") != world.calls.end();
    EXPECT_EQ(finalized, c.finalized);
    // Empties the list of boxes, as the error case leaves one behind.
    Boxes();
    // After an error the play is already over, but a retry leaves a new one running that has to
    // end before the next start.
    if (PlayRuns()) g_pSystem->EndScene(1);
  }
}

TEST_F(PlayerScript, ARetryRecompilesThePlayerAndItsSpells) {
  CSTGPlayerScriptKW* p = StartText(
      "script_player_main { @Initialize { SetRebirthFrame(5); } }\nscript_spell Wind { }");
  ASSERT_NE(p, nullptr);
  // Taken as a copy because the retry replaces the player, after which p must not be used.
  const std::string path = p->GetScriptPath();
  // A weak pointer watches the engine without owning it. A shared one would keep the old engine
  // alive and the check for its release below could not hold.
  std::weak_ptr<kw::script_engine> first_spell = play->m_compiledScripts.at(path).at("Wind").engine;
  play->m_retryRequested = 1;
  Frame();
  auto* again = dynamic_cast<CSTGPlayerScriptKW*>(FindPlayer());
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->HasError());
  EXPECT_EQ(again->m_rebirthFrames, 5);
  ASSERT_EQ(play->m_compiledScripts.count(path), 1u);
  EXPECT_TRUE(first_spell.expired());  // compiled again, the old one freed
  EXPECT_NE(play->m_compiledScripts.at(path).at("Wind").engine, nullptr);
  Frames(3);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(PlayerScript, OnlyTheScriptsOwnCirclesCanBeHit) {
  for (bool circle : {false, true}) {
    SCOPED_TRACE(circle);
    Frames(2);
    CSTGPlayerScriptKW* p = StartText(
        circle ? "script_player_main { @MainLoop { SetIntersectionCircle(GetPlayerX, GetPlayerY, 3); } }"
               : "script_player_main { @MainLoop { } }");
    ASSERT_NE(p, nullptr);
    // Cleared so that invincibility cannot be the reason why a hit fails to happen.
    p->m_invincibility = 0;
    // A bullet that stands on the player.
    auto* bullet = new CSTGShot301(224, 400, 0, 90, -65535, 0, 5);
    g_pSTGTaskShot->RegisterShot(bullet, kOwnerEnemy, 1);
    Frames(2);
    EXPECT_EQ(hit->hits, circle ? 1 : 0);
    // A hit leads first to the border state, in which a spell card can still save the player.
    // Without a circle the same overlapping bullet changes nothing.
    EXPECT_EQ(p->GetState(), circle ? PLAYER_BORDER : PLAYER_NORMAL);
    g_pSystem->EndScene(1);
  }
}

TEST_F(PlayerScript, CallSpellCardSavesInTheWindowAndASpellCardEventAloneStillCounts) {
  CSTGPlayerScriptKW* p = StartText(
      "script_player_main {\n"
      "  @Missed { if (OnBorderOfLife) { CallSpellCard; } }\n"
      "  @SpellCard { }\n"
      "}");
  ASSERT_NE(p, nullptr);
  // Puts the player in the border state directly, without a bullet. The "Missed" event of the next
  // frame then calls the spell card.
  p->Hit();
  ASSERT_EQ(p->GetState(), PLAYER_BORDER);
  Frame();
  EXPECT_EQ(p->GetState(), PLAYER_NORMAL);
  // The save is paid with a bomb and not with a life: bombs go from 3 to 2 and lives stay at 5.
  EXPECT_EQ(p->m_lives, 5);
  EXPECT_EQ(p->m_bombs, 2.0f);
  EXPECT_EQ(play->m_bombCount, 1);
  EXPECT_EQ(p->m_spellRequest, 0);  // cleared with the frame
  // In the normal state the bomb key works the same; no flash of its own.
  world.calls.clear();
  // The empty "SpellCard" event started no spell, so nothing blocks another bomb right away: 2 - 1
  // = 1.
  Frame({kBomb});
  EXPECT_EQ(p->m_bombs, 1.0f);
  EXPECT_EQ(play->m_bombCount, 2);
  EXPECT_TRUE(world.calls.empty());
}

TEST_F(PlayerScript, UseSpellCardStartsTheNamedSpellWithItsBlockAndArgument) {
  // The fake spell lasts 30 frames, far longer than the few frames run here, so it is still active
  // when the bomb key is pressed again.
  world.bomb_frames = 30;
  // SetRebirthFrame only serves to carry the return value of UseSpellCard out of the script, where
  // m_rebirthFrames can be read.
  CSTGPlayerScriptKW* p = StartText(
      "script_player_main {\n"
      "  @SpellCard { SetRebirthFrame(UseSpellCard(\"Wind\", 7)); }\n"
      "}\n"
      "script_spell Wind {\n"
      "  @Initialize { }\n"
      "}\n");
  ASSERT_NE(p, nullptr);
  Frame({kBomb});
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(p->m_rebirthFrames, EFFECT_ID_PLAYER_BOMB);
  const PlayerSpellStart& s = world.last_spell;
  EXPECT_EQ(s.scriptPath, p->GetScriptPath());
  // Three lines stand before "script_spell Wind", which is on the fourth line of the text.
  EXPECT_EQ(s.lineOffset, 3);
  ASSERT_NE(s.engine, nullptr);
  EXPECT_FALSE(s.engine->get_error());
  EXPECT_EQ(s.argument.as_real(), 7.0);
  EXPECT_EQ(s.fileText, static_cast<CSTGScriptKWBase*>(p)->m_text);
  // While the spell runs no second bomb starts.
  Frames(2);
  Frame({kBomb});
  EXPECT_EQ(p->m_bombs, 2.0f);
}

TEST_F(PlayerScript, TheTablesSettersAndQueriesActOnThePlayer) {
  CSTGPlayerScriptKW* p = StartText("script_player_main { }");
  ASSERT_NE(p, nullptr);
  // The argument is a diameter and the field a radius: 40 gives 20.
  Call(p, "SetGrazeCircle", {Real(40)});
  EXPECT_EQ(p->m_grazeRadius, 20.0);
  // A negative reduction is held at 0.
  Call(p, "SetRebirthFrameReduction", {Real(-3)});
  EXPECT_EQ(p->m_rebirthReduction, 0);
  // The fraction is cut off, not rounded, so 4.9 gives 4. Both the initial count and the bombs in
  // hand are set.
  Call(p, "SetInitialBombCount", {Real(4.9)});
  EXPECT_EQ(p->m_initialBombs, 4);
  EXPECT_EQ(p->m_bombs, 4.0f);
  // The spelling is that of the table, and the lookup compares names exactly. The call sets the
  // current frames and the initial ones together.
  Call(p, "SetRibirthFrame", {Real(7)});
  EXPECT_EQ(p->m_rebirthFrames, 7);
  EXPECT_EQ(p->m_initialRebirthFrames, 7);
  EXPECT_EQ(Call(p, "GetRebirthFrame").as_real(), 7.0);
  Call(p, "SetSpeed", {Real(3), Real(1)});
  EXPECT_EQ(p->m_slowSpeed, 1.0f);
  Call(p, "SetItemCollectLine", {Real(200.5)});
  EXPECT_EQ(p->m_itemCollectLine, 200);
  Call(p, "SetAutoEffect", {kw::value(play->m_scriptTypeManager.get_boolean_type(), false)});
  EXPECT_EQ(p->m_autoEffect, 0);
  Call(p, "SetX", {Real(100.25)});
  EXPECT_EQ(Call(p, "GetPlayerX").as_real(), 100.25);

  struct StateCase {
    int32_t state;
    bool missed, border;
  };
  // OnMissed holds in states 1, 3 and 4, while OnBorderOfLife and IsLastSpell hold in state 4
  // alone.
  const StateCase states[] = {{0, false, false}, {1, true, false}, {2, false, false},
                              {3, true, false},  {4, true, true}};
  for (const StateCase& c : states) {
    SCOPED_TRACE(c.state);
    p->SetState(c.state);
    EXPECT_EQ(Call(p, "OnMissed").as_boolean(), c.missed);
    EXPECT_EQ(Call(p, "OnBorderOfLife").as_boolean(), c.border);
    EXPECT_EQ(Call(p, "IsLastSpell").as_boolean(), c.border);
  }
}

// GetPlayerX, GetPlayerY and GetKeyState are the shared rows: in its own "Initialize" the
// player is no task yet and reads 0 and 300; afterwards it reads itself.
TEST_F(PlayerScript, ThePlayerQueriesAreTheSharedOnes) {
  CSTGPlayerScriptKW* p = StartText(
      "script_player_main { @Initialize { SetCommonData(\"px\", GetPlayerX);"
      " SetCommonData(\"py\", GetPlayerY); SetCommonData(\"key\", GetKeyState(VK_SHOT)); } }");
  ASSERT_NE(p, nullptr);
  // Gives -1 when the key was never set, so an expected 0 also proves that "Initialize" ran and
  // stored its value.
  auto data = [&](const char* key) {
    const kw::value* v = play->m_commonData.GetDefaultArea().FindValue(key);
    return v != nullptr ? v->as_real() : -1.0;
  };
  EXPECT_EQ(data("px"), 0.0);
  EXPECT_EQ(data("py"), 300.0);
  EXPECT_EQ(data("key"), 0.0);  // KEY_FREE
  EXPECT_EQ(Call(p, "GetPlayerY").as_real(), static_cast<double>(p->m_y));
}

TEST_F(PlayerScript, ShotsAndShotObjectsOnlyInTheNormalStateWithoutForbiddenShots) {
  CSTGPlayerScriptKW* p = StartText("script_player_main { }");
  ASSERT_NE(p, nullptr);
  auto shot01 = [&] {
    return Call(p, "CreatePlayerShot01",
                {Real(100.7), Real(50.5), Real(3), Real(270), Real(2.5), Real(3), Real(1)})
        .as_real();
  };
  const double id = shot01();
  CSTGShotBase* s = g_pSTGTaskShot->GetShot(static_cast<int32_t>(id));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_x, 100.0f);  // x as a whole number, y as it is
  EXPECT_EQ(s->m_y, 50.5f);
  EXPECT_EQ(s->m_life, 3);
  EXPECT_EQ(s->m_damage, 2.5);
  EXPECT_EQ(s->m_ownerId, kPlayerShotOwnerId);

  struct Case {
    int32_t state, forbidden;
    bool shots;
  };
  for (const Case& c : {Case{0, 0, true}, Case{3, 0, false}, Case{2, 0, false}, Case{0, 1, false}}) {
    // Packs both values into one number for the trace: 30 is state 3 with shots allowed, 1 is
    // state 0 with shots forbidden.
    SCOPED_TRACE(c.state * 10 + c.forbidden);
    p->SetState(c.state);
    p->m_shotForbidden = c.forbidden;
    // -1 is the id returned when no shot is made.
    EXPECT_EQ(shot01() != -1, c.shots);
    EXPECT_EQ(Call(p, "Obj_Create", {Real(OBJ_SHOT)}).as_real() != -1, c.shots);
    EXPECT_EQ(Call(p, "Obj_Create", {Real(OBJ_LASER)}).as_real() != -1, c.shots);
    // Effect objects in every state, owned by the script.
    EXPECT_GE(Call(p, "Obj_Create", {Real(OBJ_EFFECT)}).as_real(), CSTGTaskEffect::kFirstId);
  }
  EXPECT_EQ(Call(p, "Obj_Create", {Real(OBJ_SPELL)}).as_real(), -1.0);
  // Each of the four passes made one effect object, including those in which shots were refused.
  EXPECT_EQ(p->GetOwnedEffects().size(), 4u);

  // Obj_Delete: a shot object fades at once, a built-in bullet stays, an effect object goes.
  p->SetState(0);
  // The last pass left shots forbidden, which would make the next Obj_Create return -1.
  p->m_shotForbidden = 0;
  const int32_t object = static_cast<int32_t>(Call(p, "Obj_Create", {Real(OBJ_SHOT)}).as_real());
  Call(p, "Obj_Delete", {Real(object)});
  // Deleting only starts the fade: the shot is still in the list and can be looked up by its id.
  EXPECT_EQ(g_pSTGTaskShot->GetShot(object)->m_fading, 1);
  Call(p, "Obj_Delete", {Real(id)});
  // No frame has run since this bullet was made, so the pointer taken at the start is still good.
  EXPECT_EQ(s->m_fading, 0);
  const int32_t effect = p->GetOwnedEffects().front();
  Call(p, "Obj_Delete", {Real(effect)});
  EXPECT_EQ(g_pSTGTaskEffect->GetEffect(effect), nullptr);
  // The effect leaves the script's own list as well as the effect task: 4 - 1 = 3.
  EXPECT_EQ(p->GetOwnedEffects().size(), 3u);
}

TEST_F(PlayerScript, TheScriptsFolderIsGivenBelowTheApplicationFolder) {
  CSTGPlayerScriptKW* p = StartText("script_player_main { }", "player/a/p.txt");
  ASSERT_NE(p, nullptr);
  // The folder is relative to the application folder and keeps its closing backslash, so a script
  // can append a file name directly.
  EXPECT_EQ(kw::to_mbcs(Call(p, "GetCurrentScriptDirectory").as_string()), "player\\a\\");
  // A shot-data file outside the application folder is not read.
  EXPECT_FALSE(Call(p, "LoadPlayerShotData", {Text("..\\x.txt")}).as_boolean());
}

}  // namespace
