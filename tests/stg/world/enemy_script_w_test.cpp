#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <typeinfo>

#include "base/pack_writer.h"
#include "base/real_to_int.h"
#include "directx/screen_effect.h"
#include "stg/player/shot_script_w.h"
#include "stg/world/cutin_effects.h"
#include "stg/world/dialogue_event_w.h"
#include "stg/world/effect_explosions.h"
#include "stg/world/enemy_script_w.h"
#include "stg/world/magic_circle.h"
#include "stg/world/world_fixture.h"

namespace world_test {
namespace {

class WScriptEnemy : public EnemyScriptFixture {
 protected:
  // The boss of a file, added and loaded.
  CSTGEnemyScript* Boss(const std::string& path) {
    WScriptEnemyCreateInfo info;
    info.scriptPath = path;
    info.x = 224;
    info.y = 100;
    EXPECT_EQ(AddWScriptBoss(new CSTGEnemyScript(info)), 1);
    return dynamic_cast<CSTGEnemyScript*>(enemies->GetBoss());
  }
  CSTGEnemyScript* BossOf(const std::string& utf8_text) {
    return Boss(Write("script/w" + std::to_string(n++) + ".txt", utf8_text));
  }
  std::vector<CSTGShotBase*> Shots() const {
    std::vector<CSTGShotBase*> out;
    for (size_t i = 0; i < shots->GetShotListSize(); ++i) {
      if (CSTGShotBase* s = shots->GetShotAt(i)) out.push_back(s);
    }
    return out;
  }
  int n = 0;
};

TEST_F(WScriptEnemy, LoadsTheMainBlockAndItsCommandsSetTheEnemy) {
  CSTGEnemyScript* e = BossOf(R"(
#Quillvane
script_enemy_main {
  @Initialize { SetLife(99999999); SetTimer(30); SetDamageRate(50, 200); SetScore(500);
    CreateShot01(GetX, GetY, 1, 90, WHITE02, 0); CreateShot01(GetX, GetY, 1, 90, 5, 0);
    CreateShot01(GetX, GetY, 1, 90, NULL, 0); }
  @MainLoop { SetCollision(GetX, GetY, 24); }
  @Finalize { }
})");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetErrorFlag(), 0);
  EXPECT_EQ(e->m_life, 6553600.0);
  EXPECT_EQ(e->m_timer, 1800);
  EXPECT_EQ(e->m_timerMax, 1800);
  EXPECT_EQ(e->m_shotDamageRate, 0.5);
  EXPECT_EQ(e->m_bombDamageRate, 1.0);
  EXPECT_EQ(play->m_spellBonusPending, 1);
  std::vector<int32_t> graphics;
  for (CSTGShotBase* s : Shots()) {
    graphics.push_back(s->m_graphicId);
    EXPECT_EQ(s->m_ownerId, kWScriptShotOwner);
  }
  EXPECT_EQ(graphics, (std::vector<int32_t>{-65521, -65535, 2147483647}));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(WScriptEnemy, ValueFunctionsWithoutAPlayer) {
  CSTGEnemyScript* e = BossOf(R"(
script_enemy_main {
  real cx; real py; real px; real clip;
  @Initialize { SetLife(10); }
  @MainLoop { cx = GetCenterX; py = GetPlayerY; px = GetPlayerX; clip = GetClipMaxX; }
})");
  Frame();
  struct Case {
    const char* name;
    double value;
  } cases[] = {{"cx", 224}, {"py", 300}, {"px", 0}, {"clip", 416}};
  for (const Case& c : cases) {
    double v = -1;
    EXPECT_TRUE(e->GetVariable(c.name, &v)) << c.name;
    EXPECT_EQ(v, c.value) << c.name;
  }
}

// Names by their text: "a" twice makes one, FireShot(0+1) is not "1", a child attached by
// AddShot is no longer pending.
TEST_F(WScriptEnemy, NamedPendingShotsMatchTheirText) {
  CSTGEnemyScript* e = BossOf(R"(
script_enemy_main {
  @Initialize { SetLife(10);
    CreateShotA(a, 10, 10, 0); CreateShotA(a, 20, 20, 0); CreateShotA(1, 0, 0, 0);
    CreateShotA(kid, 0, 0, 0); AddShot(30, a, kid, 0); }
  @MainLoop { FireShot( a ); FireShot(0+1); FireShot(kid); }
})");
  EXPECT_EQ(e->m_pendingShots.size(), 2u);  // a and 1
  Frame();
  std::vector<CSTGShotBase*> fired = Shots();
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0]->m_x, 10.0f);  // the first "a"
  EXPECT_EQ(fired[0]->m_ownerId, e->m_taskId);
  EXPECT_EQ(e->m_pendingShots.size(), 1u);  // "1" stays
}

// A script_shot bullet runs its own commands: it moves, fires a named shot and reads values.
TEST_F(WScriptEnemy, ShotBlocksRunTheirCommands) {
  CSTGEnemyScript* e = BossOf(R"(
script_enemy_main {
  @Initialize { SetLife(10); CreateShotFromScript(bolt, 100, 100, 2, 0, 0, 7); }
  @MainLoop { }
}
script_shot bolt {
  real f; real arg;
  @Initialize { SetDefault(RED01); arg = GetArgument; }
  @MainLoop { f++;
    if (f == 3) { CreateShotA(b, GetX, GetY, 0); SetShotDataA(b, 0, 3, 90, 0, 0, 3, BLUE01);
      FireShot(b); } }
}
)");
  ASSERT_EQ(e->GetErrorFlag(), 0);
  std::vector<CSTGShotBase*> s = Shots();
  ASSERT_EQ(s.size(), 1u);
  auto* bolt = dynamic_cast<CSTGShotScript*>(s[0]);
  ASSERT_NE(bolt, nullptr);
  EXPECT_EQ(bolt->m_ownerId, kWScriptShotOwner);
  double arg = 0;
  EXPECT_TRUE(bolt->GetVariable("arg", &arg));
  EXPECT_EQ(arg, 7.0);
  Frames(3);
  EXPECT_EQ(bolt->m_x, 106.0f);
  ASSERT_EQ(Shots().size(), 2u);
  EXPECT_EQ(Shots()[1]->m_speed, 3.0f);
  EXPECT_EQ(Shots()[1]->m_graphicId, -65533);
}

TEST_F(WScriptEnemy, ChildrenFromBlocksDieForTheirScore) {
  play->m_rateSystemOn = 1;
  play->m_rate = 3.0f;
  BossOf(R"(
script_enemy_main {
  @Initialize { SetLife(10); CreateEnemyFromScript(kid, 50, 60, 0, 0, 4); }
  @MainLoop { }
}
script_enemy kid {
  real arg; real kx;
  @Initialize { SetLife(1); SetScore(500); arg = GetArgument; }
  @MainLoop { kx = GetX; }
}
)");
  EXPECT_EQ(enemies->CountEnemies(), 2);
  Frame();
  CSTGEnemyScript* kid = nullptr;
  for (int i = 0; i < CSTGTaskEnemy::kSlotCount; ++i) {
    CSTGEnemyBase* c = enemies->GetSlot(i);
    if (c != nullptr && c->m_taskId != 0) kid = dynamic_cast<CSTGEnemyScript*>(c);
  }
  ASSERT_NE(kid, nullptr);
  double arg = 0, kx = 0;
  kid->GetVariable("arg", &arg);
  kid->GetVariable("kx", &kx);
  EXPECT_EQ(arg, 4.0);
  EXPECT_EQ(kx, 50.0);
  const int64_t score = play->m_score;
  for (int i = 0; i < CSTGTaskEnemy::kSlotCount; ++i) {
    CSTGEnemyBase* c = enemies->GetSlot(i);
    if (c != nullptr && c->m_taskId != 0) c->m_life = 0;
  }
  Frame();
  EXPECT_EQ(enemies->CountEnemies(), 1);
  EXPECT_EQ(play->m_score - score, 1500);
  EXPECT_FLOAT_EQ(play->m_rate, 3.2f);
}

// Malformed texts: each gets its box (or none where the language shows none) and the enemy
// leaves without a crash.
TEST_F(WScriptEnemy, MalformedTextsGiveTheirBoxesAndNeverCrash) {
  struct Case {
    const char* text;
    const char* box;  // a part of the one box, or "" for none
    bool leaves;
  } cases[] = {
      {"script_enemy_main { @Initialize { SetLife(1); CreateShotFromScript(none, 0, 0, 0, 0, 0, 0); } @MainLoop { } }",
       "登録されてない弾スクリプトです。", true},
      {"script_enemy_main { @Initialize { SetLife(1); CreateEnemyFromScript(none, 0, 0, 0, 0, 0); } @MainLoop { } }",
       "登録されてない敵スクリプトです。", true},
      {"script_enemy_main { @Initialize { SetLife(1); Event(none); } @MainLoop { } }",
       "登録されてないイベントスクリプトです。", true},
      {"script_enemy_main { @Initialize { SetLife(1); } @MainLoop { } }\n"
       "script_shot a { @MainLoop { } }\nscript_shot a { @MainLoop { } }",
       "同名の弾スクリプトが登録されています。", false},
      // A boss without its main block never started: it leaves (in a play, ending it).
      {"script_shot a { @MainLoop { } }\n@Initialize { SetLife(1); } @MainLoop { }",
       "「script_enemy_main」無しでは「script_shot」は定義できません。", true},
      {"script_enemy_main { @Initialize { SetLife(1); } @MainLoop { SetLife(; } }", "", true},
      {"script_enemy_main { @Initialize { SetLife(1) @MainLoop { } }", "", true},
      {"script_enemy_main { @Initialize { SetLife(1); } @MainLoop { SetLife(1, 2); } }", "", true},
      // No script at all: no main block either.
      {"", "", true},
      // A main block without "@Initialize" loads and runs.
      {"script_enemy_main { @MainLoop { SetLife(1); } }", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Boxes();
    CSTGEnemyScript* e = BossOf(c.text);
    Frames(2);
    const std::vector<std::string> boxes = Boxes();
    if (c.box[0] != '\0') {
      ASSERT_GE(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
    }
    EXPECT_EQ(enemies->GetBoss() == nullptr, c.leaves);
    if (!c.leaves) EXPECT_EQ(enemies->GetBoss(), e);
    enemies->DeleteAllEnemies();
    shots->DeleteAllShots();
    Frame();
  }
  // A file that is nowhere: the error flag, no box, gone at the first frame.
  Boss(app.In("script\\missing.txt"));
  EXPECT_TRUE(Boxes().empty());
  Frame();
  EXPECT_EQ(enemies->GetBoss(), nullptr);
  // A file that is there, named by a path that leaves the application folder and comes back:
  // read as if missing.
  Write("script/there.txt", "script_enemy_main { @Initialize { SetLife(1); } @MainLoop { } }");
  std::filesystem::path folder(app.Os());
  if (!folder.has_filename()) folder = folder.parent_path();
  Boss(app.In("..\\" + folder.filename().string() + "\\script\\there.txt"));
  EXPECT_TRUE(Boxes().empty());
  Frame();
  EXPECT_EQ(enemies->GetBoss(), nullptr);
  // The same file by its own path loads.
  Boss(app.In("script\\there.txt"));
  Frame();
  EXPECT_NE(enemies->GetBoss(), nullptr);
}

// A loose file that opens but cannot be prepared counts as missing: the archive of the played
// script gives the text (its own main block, wherever it stands), after the loose file's box.
TEST_F(WScriptEnemy, ALooseFileThatCannotBePreparedFallsBackToTheArchive) {
  const std::string archived =
      "// the archive's copy\n\nscript_enemy_main { real a; @Initialize { SetLife(7); a = 2; }"
      " @MainLoop { } }";
  app.Write("game.dat", packtest::Build({{"w.txt", archived}}));
  play->SetScriptArchivePath("game.dat");
  struct Case {
    const char* loose;
    const char* box;
  } cases[] = {
      {"script_enemy_main { @Initialize { SetLife(3); } @MainLoop { }",
       "「{」「}」の対応がとれていない部分があります。"},
      {"script_enemy_main { real ; @Initialize { SetLife(3); } @MainLoop { } }", "変数宣言が不正です"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loose);
    CSTGEnemyScript* e = Boss(Write("script/w.txt", c.loose));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetErrorFlag(), 0);
    EXPECT_EQ(e->m_life, 7.0);
    double a = 0;
    EXPECT_TRUE(e->GetVariable("a", &a));
    EXPECT_EQ(a, 2.0);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
    Frame();
    EXPECT_EQ(enemies->GetBoss(), e);
    enemies->DeleteAllEnemies();
  }
}

// A failing "@DrawLoop" of a shot clears the field: no replay, no enemy, no shot.
TEST_F(WScriptEnemy, DrawLoopErrorOfAShotClearsTheField) {
  play->m_recording = 1;
  BossOf(R"(
script_enemy_main {
  @Initialize { SetLife(10); CreateShotFromScript(bad, 0, 0, 0, 0, 0, 0);
    CreateShotFromScript(bad, 0, 0, 0, 0, 0, 0); CreateShot01(0, 0, 1, 0, RED01, 0); }
  @MainLoop { }
}
script_shot bad { @Initialize { } @MainLoop { } @DrawLoop { SetAlpha(1, 2); } }
)");
  ASSERT_EQ(shots->CountShots(), 3u);
  shots->Render();
  EXPECT_EQ(play->m_recording, 0);
  EXPECT_EQ(enemies->CountEnemies(), 0);
  EXPECT_EQ(shots->CountShots(), 0u);
  Frame();
}

// The boss's presentation commands: each leaves its effect under its id (a reserved id holds
// one), an unknown cut-in style takes the old cut-in away and adds none.
TEST_F(WScriptEnemy, PresentationCommandsLeaveTheirEffects) {
  struct Case {
    const char* commands;
    int32_t id;  // the effect looked at (0: the first fresh one)
    const std::type_info* type;  // null: no effect under the id
  } cases[] = {
      {"CutIn(ASTER, Frost Sign, img\\cut .png, 1, 2, 256, 320);", EFFECT_ID_ENEMY_CUTIN,
       &typeid(CSTGEnemyCutIn01)},
      {"CutIn(CORVE, Frost Sign, img\\cut.png, 1, 2, 256, 320);", EFFECT_ID_ENEMY_CUTIN,
       &typeid(CSTGEnemyCutIn02)},
      {"CutIn(ASTER, a, b, 0, 0, 1, 1); CutIn(aster, a, b, 0, 0, 1, 1);", EFFECT_ID_ENEMY_CUTIN,
       nullptr},
      {"SetText(First); SetText( Icicle Fall);", EFFECT_ID_ENEMY_CAPTION,
       &typeid(CSTGEnemyCaption01)},
      {"TimeStop(10, 0, 0, 0); TimeStop(60, 1, 0, 1);", EFFECT_ID_TIME_STOP, &typeid(CTimeStop)},
      {"SetColor(255, 320, 16); Concentration01(30);", 0, &typeid(CSTGEnemyConcentration01)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    effects->DeleteAllEffects();
    CSTGEnemyScript* e = BossOf(std::string("script_enemy_main { @Initialize { SetLife(10); ") +
                                c.commands + " } @MainLoop { } }");
    ASSERT_EQ(e->GetErrorFlag(), 0);
    CSTGEffectBase* effect = c.id != 0 ? effects->FindEffect(c.id)
                                       : effects->GetEffect(CSTGTaskEffect::kFirstId);
    if (c.type == nullptr) {
      EXPECT_EQ(effect, nullptr);
    } else {
      ASSERT_NE(effect, nullptr);
      EXPECT_EQ(typeid(*effect), *c.type);
    }
    if (auto* cut = dynamic_cast<CSTGEnemyCutInBase*>(effect)) {
      EXPECT_EQ(cut->m_title, " Frost Sign");  // as written
      EXPECT_EQ(cut->m_picture, "img\\cut.png");  // without blanks
      EXPECT_EQ(std::vector<int32_t>(cut->m_rect, cut->m_rect + 4),
                (std::vector<int32_t>{1, 2, 256, 320}));
    }
    if (auto* caption = dynamic_cast<CSTGEnemyCaption01*>(effect)) {
      EXPECT_EQ(caption->m_text, " Icicle Fall");
      EXPECT_EQ(effects->EffectCount(), 1u);
    }
    if (auto* stop = dynamic_cast<CTimeStop*>(effect)) {
      EXPECT_EQ(stop->m_frames, 60);
      EXPECT_EQ(stop->m_stopPlayer, 1);
      EXPECT_EQ(stop->m_stopShots, 0);
      EXPECT_EQ(stop->m_stopBackground, 1);
      EXPECT_EQ(effects->EffectCount(), 1u);
    }
    if (auto* charge = dynamic_cast<CSTGEnemyConcentration01*>(effect)) {
      EXPECT_EQ(charge->m_frames, 30);
      EXPECT_EQ(charge->m_colour, 0xFFFF4010u);  // the drawing colour, each part mod 256
    }
    enemies->DeleteAllEnemies();
  }
  // The boss takes its cut-in and caption with it.
  BossOf("script_enemy_main { @Initialize { SetLife(10); SetText(a); CutIn(ASTER, a, b, 0, 0, 1, 1); }"
         " @MainLoop { } }");
  enemies->DeleteAllEnemies();
  EXPECT_EQ(effects->FindEffect(EFFECT_ID_ENEMY_CUTIN), nullptr);
  EXPECT_EQ(effects->FindEffect(EFFECT_ID_ENEMY_CAPTION), nullptr);
}

// Event starts the scene of an event block as task 1012 and fades the enemy bullets; a second
// Event while it runs does nothing; GetEventStep reads its step; the boss's end ends it.
TEST_F(WScriptEnemy, EventStartsTheSceneOfItsBlock) {
  AddBullet(10, 10, kOwnerEnemy);
  CSTGEnemyScript* e = BossOf(R"(
script_enemy_main {
  real step; real on;
  @Initialize { SetLife(10); }
  @MainLoop { Event(talk); Event(other); step = GetEventStep; on = OnEvent; }
}
script_event talk { @Initialize { SetStep(3); } @MainLoop { } }
script_event other { @Initialize { SetStep(9); } @MainLoop { } }
)");
  double step = -1, on = -1;
  Frame();
  auto* event = dynamic_cast<CSTGEventScript*>(tasks.GetTask(TASK_EVENT));
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->GetScriptName(), "0");
  e->GetVariable("step", &step);
  e->GetVariable("on", &on);
  EXPECT_EQ(step, 3.0);
  EXPECT_EQ(on, 1.0);
  ASSERT_EQ(Shots().size(), 1u);
  EXPECT_NE(Shots()[0]->m_fading, 0);
  Frame();
  EXPECT_EQ(tasks.GetTask(TASK_EVENT), event);
  EXPECT_TRUE(Boxes().empty());
  enemies->DeleteAllEnemies();
  EXPECT_EQ(tasks.GetTask(TASK_EVENT), nullptr);
}

// The boss draws its six particles when it loads, in the generator's order; a child draws none.
TEST_F(WScriptEnemy, TheBossDrawsItsDecorationsWhenItLoads) {
  CSTGEnemyScript* e = BossOf(R"(
script_enemy_main {
  @Initialize { SetLife(10); CreateEnemyFromScript(kid, 0, 0, 0, 0, 0); }
  @MainLoop { }
}
script_enemy kid { @Initialize { SetLife(1); } @MainLoop { } }
)");
  EXPECT_EQ(DrawsSinceStart(), 42);
  ASSERT_EQ(e->m_decorations.size(), 6u);
  MersenneTwister replay(4321);
  const BossDecoration& first = e->m_decorations[0];
  EXPECT_EQ(first.alpha, 0);
  EXPECT_EQ(first.alphaStep, static_cast<int32_t>(replay.GetReal(1.0, 5.0)));
  EXPECT_EQ(first.angle3, static_cast<float>(replay.GetReal(0.0, 360.0)));
  EXPECT_EQ(std::abs(first.angle3Speed), static_cast<float>(replay.GetReal(2.0, 5.0)));
  EXPECT_EQ(first.angle1, static_cast<float>(replay.GetReal(0.0, 360.0)));
  EXPECT_EQ(first.angle2, static_cast<float>(replay.GetReal(0.0, 360.0)));
  EXPECT_EQ(first.radius, static_cast<float>(replay.GetReal(64.0, 128.0)));
  EXPECT_EQ(first.angle3Speed < 0, replay.GetReal(0.0, 256.0) < 128.0);
  // A living frame moves them: the alpha by its step, the roll by its speed.
  const BossDecoration before = e->m_decorations[0];
  Frame();
  EXPECT_EQ(e->m_decorations[0].alpha, before.alphaStep);
  EXPECT_EQ(e->m_decorations[0].angle3, before.angle3 + before.angle3Speed);
}

// A plural file: the next boss starts one frame after the first dies, where it died; the last
// boss explodes for 121 frames and is gone.
TEST_F(WScriptEnemy, PluralBossesHandOverAndTheLastOneExplodes) {
  const std::string first = Write("script/p1.txt", R"(
script_enemy_main { @Initialize { SetLife(5); } @MainLoop { } })");
  const std::string second = Write("script/p2.txt", R"(
script_enemy_main { @Initialize { SetLife(5); } @MainLoop { } })");
  play->m_bossSteps.AddStep(0, 5, first);
  play->m_bossSteps.AddStep(0, 5, second);
  play->m_bossSteps.m_currentIndex = 0;
  CSTGEnemyScript* a = Boss(first);
  a->m_x = 150;
  a->m_life = 0;
  Frame();  // dies: counter 120
  EXPECT_EQ(a->m_deathCounter, CSTGEnemyScript::kDeathWithNext);
  Frame();  // 121: the next boss
  CSTGEnemyScript* b = dynamic_cast<CSTGEnemyScript*>(enemies->GetBoss());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->m_deathCounter, 0);
  EXPECT_EQ(b->m_x, 150.0f);
  b->m_life = 0;
  Frame();
  EXPECT_EQ(b->m_deathCounter, CSTGEnemyScript::kDeathLast);
  // The last one's blur over the field fades its trail.
  auto* blur = dynamic_cast<CScreenEffect_MotionBlurA*>(tasks.GetTask(TASK_SCREEN_EFFECT));
  ASSERT_NE(blur, nullptr);
  EXPECT_FLOAT_EQ(blur->GetBlurAlpha(), 224.0f / 255.0f);
  const int before = CountEffects(EnemyEffectCall::kExplosion004);
  Frames(119);
  EXPECT_NE(enemies->GetBoss(), nullptr);
  // Every sixth frame below 70 (11), every second from 96 to 114 (10).
  EXPECT_EQ(CountEffects(EnemyEffectCall::kExplosion004) - before, 21);
  Frame();
  EXPECT_EQ(enemies->GetBoss(), nullptr);
}

// The language evaluates as written: the draws of rand in one command's arguments land in them
// from left to right, in the enemy's commands, the shared shot and drawing commands and a shot
// script's own (a build that evaluates a call's arguments in another order fails here).
TEST_F(WScriptEnemy, ACommandsArgumentsDrawTheirRandomNumbersLeftToRight) {
  // The shot of speed 7 that each command makes.
  auto made = [this] {
    for (CSTGShotBase* s : Shots()) {
      if (s->m_speed == 7.0f) return std::vector<double>{s->m_x, s->m_y};
    }
    return std::vector<double>{};
  };
  struct Case {
    const char* command;  // in the boss's @Initialize; each rand(0, high)
    double high;
    bool integers;  // the values are truncated
    std::function<std::vector<double>(const CSTGEnemyScript&)> landed;
  };
  const Case cases[] = {
      {"SetMovePosition03(rand(0, 1000), rand(0, 1000), rand(0, 1000), rand(0, 1000));", 1000,
       false,
       [](const CSTGEnemyScript& e) {
         return std::vector<double>{e.m_targetX, e.m_targetY, e.m_weight, e.m_maxSpeed};
       }},
      {"SetColor(rand(0, 255), rand(0, 255), rand(0, 255));", 255, true,
       [](const CSTGEnemyScript& e) {
         return std::vector<double>{double(e.m_graphic.red), double(e.m_graphic.green),
                                    double(e.m_graphic.blue)};
       }},
      {"CreateShot01(rand(0, 300), rand(0, 300), 7, 90, RED01, 0);", 300, false,
       [&](const CSTGEnemyScript&) { return made(); }},
      {"CreateShotA(a, rand(0, 300), rand(0, 300), 0); SetShotDataA(a, 0, 7, 0, 0, 0, 7, RED01);"
       " FireShot(a);",
       300, false, [&](const CSTGEnemyScript&) { return made(); }},
      {"CreateShotFromScript(still, rand(0, 300), rand(0, 300), 7, 90, 0, 0);", 300, false,
       [&](const CSTGEnemyScript&) { return made(); }},
      // The shot script's own command: where its child starts.
      {"CreateShotFromScript(parent, 0, 0, 0, 90, 0, 0);", 300, false,
       [&](const CSTGEnemyScript&) { return made(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    enemies->DeleteAllEnemies();
    shots->DeleteAllShots();
    MersenneTwister draws = *random;
    const CSTGEnemyScript* e = BossOf(std::string(R"(
script_enemy_main {
  @Initialize { SetLife(10); )") + c.command + R"( }
  @MainLoop { }
}
script_shot still { @Initialize { } @MainLoop { } }
script_shot parent {
  @Initialize { CreateShotFromScript(still, rand(0, 300), rand(0, 300), 7, 90, 0, 0); }
  @MainLoop { }
}
)");
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->GetErrorFlag(), 0);
    // As many draws as the command has, in their written order.
    std::vector<double> want = c.landed(*e);
    ASSERT_GE(want.size(), 2u);
    for (double& v : want) {
      const double d = draws.GetReal(0, c.high);
      v = c.integers ? double(RealToInt(d)) : double(static_cast<float>(d));
    }
    EXPECT_EQ(c.landed(*e), want);
    EXPECT_TRUE(Boxes().empty());
  }
}

// A shot script's box names the file its text came from, by the path its enemy's boxes give,
// and so does the box of a shot it made; the play's main script may be another file.
TEST_F(WScriptEnemy, AShotScriptsErrorBoxNamesItsEnemysFile) {
  play->SetMainScriptPath("script\\plural.txt");
  const std::string path = Write("script/boss.txt", R"(
script_enemy_main {
  @Initialize { SetLife(10); CreateShotFromScript(parent, 0, 0, 0, 90, 0, 0); }
  @MainLoop { }
}
script_shot parent { @Initialize { CreateShotFromScript(bad, 0, 0, 0, 90, 0, 0); } @MainLoop { } }
script_shot bad { @Initialize { Nothing(1); } @MainLoop { } }
)");
  ASSERT_NE(Boss(path), nullptr);
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].substr(0, boxes[0].find('|')), "ScriptError「" + path + "」");
}

// A child enemy made from a block shares its creator's text, and its boxes name that file too.
TEST_F(WScriptEnemy, AChildEnemysErrorBoxNamesItsCreatorsFile) {
  const std::string path = Write("script/boss.txt", R"(
script_enemy_main {
  @Initialize { SetLife(10); CreateEnemyFromScript(child, 0, 0, 0, 90, 0); }
  @MainLoop { }
}
script_enemy child { @Initialize { Nothing(1); } @MainLoop { } }
)");
  ASSERT_NE(Boss(path), nullptr);
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].substr(0, boxes[0].find('|')), "ScriptError「" + path + "」");
}

}  // namespace
}  // namespace world_test

#include <typeinfo>

#include "stg/player/shot_bullets.h"
#include "stg/support/source_files.h"

namespace world_test {
namespace {

class BundledWScriptBoss : public WScriptEnemy {
 protected:
  CSTGEnemyScript* Start() {
    const std::string text = stg_test::ReadSourceFile("assets/game/script/wscript_boss/frost_echo.txt");
    EXPECT_FALSE(text.empty());
    app.Write("script/frost_echo.txt", text);
    return Boss(app.In("script\\frost_echo.txt"));
  }
};

// The bundled older-language boss: she fires rings, a programmed volley and splitting
// icicles, has a fairy at her side, and leaves when her timer runs out.
TEST_F(BundledWScriptBoss, FightsAndLeavesAtItsTime) {
  CSTGEnemyScript* boss = Start();
  ASSERT_NE(boss, nullptr);
  EXPECT_EQ(boss->GetErrorFlag(), 0);
  EXPECT_EQ(enemies->CountEnemies(), 2);  // the fairy
  // Her spell card: its score (the circle), her particles and her cut-in.
  EXPECT_GT(boss->m_score, 0);
  EXPECT_EQ(boss->m_decorations.size(), 6u);
  CSTGEffectBase* cut_in = effects->FindEffect(EFFECT_ID_ENEMY_CUTIN);
  ASSERT_NE(cut_in, nullptr);
  EXPECT_EQ(typeid(*cut_in), typeid(CSTGEnemyCutIn01));
  bool volley = false, icicle = false, shard = false, charge = false;
  for (int f = 0; f < 200; ++f) {
    Frame();
    for (CSTGShotBase* s : Shots()) {
      volley |= typeid(*s) == typeid(CSTGShot401);
      icicle |= typeid(*s) == typeid(CSTGShotScript);
      shard |= typeid(*s) == typeid(CSTGShot311);
    }
    charge |= effects->GetEffect(CSTGTaskEffect::kFirstId) != nullptr;
  }
  EXPECT_TRUE(volley);
  EXPECT_TRUE(icicle);
  EXPECT_TRUE(shard);  // the icicle's own CreateShot02
  EXPECT_TRUE(charge);  // gathering her rings
  EXPECT_TRUE(Boxes().empty());
  // 20 seconds, then her death sequence.
  for (int f = 0; f < 1400 && enemies->GetBoss() != nullptr; ++f) Frame();
  EXPECT_EQ(enemies->GetBoss(), nullptr);
  EXPECT_EQ(enemies->CountEnemies(), 0);
  EXPECT_EQ(play->m_spellBonusPending, 0);  // no bonus for a timed-out card
}

// Where her text puts things: the fairy 96 pixels to her left, drifting down to y 160; the
// icicle 16 pixels below her, slowing by a twentieth a frame; its five shards 20 degrees apart
// with the middle one aimed at the player.
TEST_F(BundledWScriptBoss, PutsHerFairyIciclesAndShardsWhereHerTextSays) {
  AddPlayer(300, 400, 0);
  CSTGEnemyScript* boss = Start();
  ASSERT_NE(boss, nullptr);
  ASSERT_EQ(boss->GetErrorFlag(), 0);
  EXPECT_EQ(boss->m_x, 224.0f);
  EXPECT_EQ(boss->m_y, 96.0f);
  CSTGEnemyBase* fairy = enemies->GetEnemy(1);
  ASSERT_NE(fairy, nullptr);
  EXPECT_EQ(fairy->m_x, 128.0f);
  EXPECT_EQ(fairy->m_y, 64.0f);
  CSTGShotScript* icicle = nullptr;
  for (int f = 0; f < 120 && icicle == nullptr; ++f) {
    Frame();
    for (CSTGShotBase* s : Shots()) {
      if (auto* i = dynamic_cast<CSTGShotScript*>(s)) icicle = i;
    }
  }
  ASSERT_NE(icicle, nullptr);
  // The timed move lands within a pixel (its steps go through the movement's own angle).
  EXPECT_NEAR(fairy->m_x, 128.0f, 1.0f);
  EXPECT_NEAR(fairy->m_y, 160.0f, 1.0f);
  EXPECT_NEAR(icicle->m_x, 224.0f, 1e-3);
  EXPECT_NEAR(icicle->m_y, 96.0f + 16.0f, 3.0f);  // made in this frame's shot pass
  std::vector<float> speeds{icicle->m_speed};
  std::vector<CSTGShotBase*> shards;
  for (int f = 0; f < 40 && shards.empty(); ++f) {
    Frame();
    speeds.push_back(icicle->m_speed);
    for (CSTGShotBase* s : Shots()) {
      if (typeid(*s) == typeid(CSTGShot311)) shards.push_back(s);
    }
  }
  for (size_t i = 1; i < 10; ++i) EXPECT_NEAR(speeds[i], speeds[i - 1] * 0.95f, 1e-4) << i;
  EXPECT_LT(speeds[10], 2.0f);
  ASSERT_EQ(shards.size(), 5u);
  std::vector<float> angles;
  for (CSTGShotBase* s : shards) angles.push_back(s->m_angle);
  std::sort(angles.begin(), angles.end());
  for (size_t i = 1; i < angles.size(); ++i) EXPECT_NEAR(angles[i] - angles[i - 1], 20.0f, 1e-3);
  const CSTGShotBase* middle = shards[0];
  for (CSTGShotBase* s : shards) {
    if (s->m_angle == angles[2]) middle = s;
  }
  const double to_player = std::atan2(400.0 - middle->m_y, 300.0 - middle->m_x) * 180.0 / 3.14;
  EXPECT_NEAR(angles[2], to_player, 1.0);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace world_test
