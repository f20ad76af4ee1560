#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "script/wscript_base.h"
#include "stg/player/shot_fixture.h"
#include "stg/player/shot_script_w.h"
#include "stg/player/shot_script_w_commands.h"
#include "stg/world/world_fixture.h"

namespace world_test {
namespace {

class WShot : public EnemyScriptFixture {
 protected:
  // A shot of the block "s" of the text, registered as the older enemies register theirs.
  CSTGShotScript* Make(const std::string& utf8_text, int32_t delay = 0) {
    const std::string text = cp932::FromUtf8(utf8_text);
    CWScriptBase scan;
    WScriptBlockMap blocks;
    ScanWScriptBlocks(scan, text, "script_shot", &blocks, "");
    const WScriptBlockRange& r = blocks.at("s");
    auto* s = new CSTGShotScript(text, r.start, r.end, 100, 100, 1, 0, delay, 3.5);
    shots->RegisterShot(s, kOwnerEnemy, kWScriptShotOwner);
    return s;
  }
  // The live shot scripts in list order.
  std::vector<CSTGShotScript*> ShotScripts() {
    std::vector<CSTGShotScript*> out;
    for (size_t i = 0; i < shots->GetShotListSize(); ++i) {
      if (auto* s = dynamic_cast<CSTGShotScript*>(shots->GetShotAt(i))) out.push_back(s);
    }
    return out;
  }
  double Var(const CSTGShotScript* s, const char* name) {
    double v = -1;
    EXPECT_TRUE(s->GetVariable(name, &v)) << name;
    return v;
  }
};

TEST_F(WShot, ConstantsAndValueNames) {
  CSTGShotScript* s = Make(R"(
script_shot s {
  real g; real w; real tp; real py; real px; real arg; real d; real cx;
  @Initialize { g = GREEN11; w = WHITE32; tp = ToPlayer; py = GetPlayerY; px = GetPlayerX;
    arg = GetArgument; d = OnDelay; cx = GetCenterX; }
  @MainLoop { }
})",
                           4);
  EXPECT_EQ(Var(s, "g"), 292.0);
  EXPECT_EQ(Var(s, "w"), 339.0);
  EXPECT_EQ(Var(s, "tp"), 65536.0);
  EXPECT_EQ(Var(s, "py"), 300.0);
  EXPECT_EQ(Var(s, "px"), 0.0);
  EXPECT_EQ(Var(s, "arg"), 3.5);
  EXPECT_EQ(Var(s, "d"), 1.0);
  EXPECT_EQ(Var(s, "cx"), 224.0);
  EXPECT_EQ(CWScriptBase::MapShotGraphicValue(292), -65535 + 8 * 5 + 1);
}

// The world queries the older language's enemies and shots share: the play field of a play
// (the centre by integer division) and a boss that is not there.
TEST_F(WShot, SharedWorldQueries) {
  CSTGObjectBase self;
  const struct {
    const char* name;
    double value;
  } cases[] = {{"GetCenterX", 224}, {"GetClipMinX", 32},  {"GetClipMaxX", 416},
               {"GetClipMinY", 16}, {"GetClipMaxY", 464}, {"GetEnemyX", 0},
               {"GetEnemyY", 0},    {"GetEnemyLife", 0},  {"OnBomb", 0}};
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_TRUE(AnswerWScriptWorldQuery(self, c.name, &v)) << c.name;
    EXPECT_EQ(v, c.value) << c.name;
  }
  // A kind's own names are left to it.
  double v = -1;
  EXPECT_FALSE(AnswerWScriptWorldQuery(self, "GetX", &v));
  EXPECT_FALSE(AnswerWScriptWorldQuery(self, "GetPlayerX", &v));
  EXPECT_EQ(v, -1);
}

TEST_F(WShot, EndsAtOnceByKillTimeOrLifeAndNeverOffField) {
  // The kill counter at 0 deletes whatever the delay.
  CSTGShotScript* timed = Make("script_shot s { @MainLoop { } }", 5);
  const int32_t timed_id = timed->GetObjectId();
  timed->SetKillTime(0);
  Frame();
  EXPECT_EQ(shots->GetShot(timed_id), nullptr);
  // Life gone: no fade.
  CSTGShotScript* spent = Make("script_shot s { @MainLoop { } }");
  const int32_t spent_id = spent->GetObjectId();
  spent->m_life = 0;
  Frame();
  EXPECT_EQ(shots->GetShot(spent_id), nullptr);
  // Off the field it lives on.
  CSTGShotScript* far = Make("script_shot s { @Initialize { SetX(-900); SetSpeed(2); } @MainLoop { } }");
  const int32_t far_id = far->GetObjectId();
  Frames(50);
  EXPECT_NE(shots->GetShot(far_id), nullptr);
}

TEST_F(WShot, MainLoopRunsThroughTheDelayAndErrorsEndTheShot) {
  CSTGShotScript* s = Make(R"(
script_shot s { real n; real d; @MainLoop { n++; if (OnDelay) { d++; } } })",
                           5);
  Frames(8);
  EXPECT_EQ(Var(s, "n"), 8.0);
  EXPECT_EQ(Var(s, "d"), 4.0);
  CSTGShotScript* bad = Make("script_shot s { @MainLoop { SetX(1, 2); } }");
  const int32_t id = bad->GetObjectId();
  Frame();
  EXPECT_EQ(shots->GetShot(id), nullptr);
  EXPECT_EQ(Boxes().size(), 1u);
}

// The shots of one enemy text share its load: the first of a block loads it, the others take
// that load as it stood (their variables their own, the block's "@DrawLoop" found), and a name
// given twice shows its box once for the text.
TEST_F(WShot, ShotsOfOneTextShareItsLoad) {
  const std::string text = cp932::FromUtf8(R"(
script_shot s { real t; @Initialize { t = GetArgument; } @MainLoop { t++; }
  @DrawLoop { SetAlpha(1, 2); } }
script_shot d { @MainLoop { } }
script_shot d { @MainLoop { } }
)");
  CWScriptBase scan;
  WScriptBlockMap blocks;
  ScanWScriptBlocks(scan, text, "script_shot", &blocks, "");
  const WScriptBlockRange& r = blocks.at("s");
  Boxes();  // the test's own scan saw the second "d" too
  auto source = std::make_shared<WScriptShotSource>(text);
  auto* first = new CSTGShotScript(source, r.start, r.end, 0, 0, 0, 0, 0, 10);
  shots->RegisterShot(first, kOwnerEnemy, kWScriptShotOwner);
  Frames(2);
  auto* second = new CSTGShotScript(source, r.start, r.end, 0, 0, 0, 0, 0, 20);
  shots->RegisterShot(second, kOwnerEnemy, kWScriptShotOwner);
  Frame();
  EXPECT_EQ(Var(first, "t"), 13.0);
  EXPECT_EQ(Var(second, "t"), 21.0);
  EXPECT_EQ(&first->GetPreparedText(), &second->GetPreparedText());
  EXPECT_EQ(second->m_drawStart, first->m_drawStart);
  EXPECT_GT(second->m_drawEnd, second->m_drawStart);
  EXPECT_EQ(source->blocks.size(), 2u);
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("同名の弾スクリプトが登録されています。"), std::string::npos);
  // The shared "@DrawLoop" of the second shot still fails as its own: the field is cleared.
  shots->Render();
  EXPECT_EQ(shots->CountShots(), 0u);
}

// Every shot script has the same commands, functions and constants, registered once for all,
// while each owns its values: a constant one assigns to changes for it alone, and every shot of
// a block starts from the constants' declared values and its block's variables at 0.
TEST_F(WShot, ShotsShareTheirNamesAndOwnTheirValues) {
  const std::string text = cp932::FromUtf8(R"(
script_shot s { real t; @Initialize { t = t + GetArgument; RED01 = RED01 + GetArgument; }
  @MainLoop { t++; WHITE32 = 0; } })");
  CWScriptBase scan;
  WScriptBlockMap blocks;
  ScanWScriptBlocks(scan, text, "script_shot", &blocks, "");
  const WScriptBlockRange& r = blocks.at("s");
  auto source = std::make_shared<WScriptShotSource>(text);
  auto* first = new CSTGShotScript(source, r.start, r.end, 0, 0, 0, 0, 0, 10);
  shots->RegisterShot(first, kOwnerEnemy, kWScriptShotOwner);
  Frame();
  auto* second = new CSTGShotScript(source, r.start, r.end, 0, 0, 0, 0, 0, 20);
  shots->RegisterShot(second, kOwnerEnemy, kWScriptShotOwner);
  CSTGShotScript* other = Make("script_shot s { real u; @MainLoop { } }");
  EXPECT_EQ(Var(first, "t"), 11.0);
  EXPECT_EQ(Var(first, "RED01"), 266.0);
  EXPECT_EQ(Var(first, "WHITE32"), 0.0);
  EXPECT_EQ(Var(second, "t"), 20.0);
  EXPECT_EQ(Var(second, "RED01"), 276.0);
  EXPECT_EQ(Var(second, "WHITE32"), 339.0);
  EXPECT_EQ(Var(other, "RED01"), 256.0);
  EXPECT_EQ(Var(other, "u"), 0.0);
  EXPECT_TRUE(Boxes().empty());

  // The registrations in their order: the commands of the shot table, those of the shots it
  // fires, the common ones of the reset; the math functions, the value names, the common ones.
  struct Entry {
    size_t index;
    const char* name;
    int count;
  };
  const Entry commands[] = {{0, "@DrawLoop", 0},     {16, "CreateShotFromScript", 7},
                            {25, "SetRenderState", 1}, {26, "CreateShot01", 6},
                            {40, "SetShotKillTime", 2}, {41, "LoadMusic", 1},
                            {48, "DeleteGraphic", 1}};
  const Entry functions[] = {{0, "cos", 1},           {9, "rand", 2},
                             {11, "GetX", 0},         {29, "GetClipMaxY", 0},
                             {30, "GetEnemyNum", 0},  {31, "GetEnemyBossLife", 0}};
  for (const CSTGShotScript* shot : {first, second, other}) {
    ASSERT_EQ(shot->GetCommands().size(), 49u);
    ASSERT_EQ(shot->GetFunctions().size(), 32u);
    for (const Entry& e : commands) {
      EXPECT_EQ(shot->GetCommands()[e.index].name, e.name);
      EXPECT_EQ(shot->GetCommands()[e.index].count, e.count) << e.name;
    }
    for (const Entry& e : functions) {
      EXPECT_EQ(shot->GetFunctions()[e.index].name, e.name);
      EXPECT_EQ(shot->GetFunctions()[e.index].count, e.count) << e.name;
    }
  }
  // The block's first variable comes after nil, TRUE, FALSE and the 89 constants: its marker
  // in the prepared text carries 92.
  const std::string& prepared = second->GetPreparedText();
  const size_t marker = prepared.find("$V", r.start);
  ASSERT_NE(marker, std::string::npos);
  int32_t reference = 0;
  for (size_t i = 2; i < CScriptBase::kMarkerSize; ++i) {
    reference = reference * 64 + (static_cast<unsigned char>(prepared[marker + i]) - 0xA0);
  }
  EXPECT_EQ(reference, 92);

  // A shot that registers again (its reset adds the common commands once more) does so for
  // itself.
  first->Reset();
  EXPECT_EQ(first->GetCommands().size(), 57u);
  EXPECT_EQ(second->GetCommands().size(), 49u);
  EXPECT_EQ(other->GetCommands().size(), 49u);
}

// The value names that read the play: the boss, the bomb and the play field.
TEST_F(WShot, ValueNamesReadTheBossTheBombAndTheField) {
  CSTGShotScript* s = Make(R"(
script_shot s {
  real b; real ex; real ey; real el; real x0; real x1; real y0; real y1;
  @MainLoop { b = OnBomb; ex = GetEnemyX; ey = GetEnemyY; el = GetEnemyLife;
    x0 = GetClipMinX; x1 = GetClipMaxX; y0 = GetClipMinY; y1 = GetClipMaxY; }
})");
  Frame();
  const char* names[] = {"b", "ex", "ey", "el"};
  for (const char* n : names) EXPECT_EQ(Var(s, n), 0.0) << n;
  EXPECT_EQ(Var(s, "x0"), 32.0);
  EXPECT_EQ(Var(s, "x1"), 416.0);
  EXPECT_EQ(Var(s, "y0"), 16.0);
  EXPECT_EQ(Var(s, "y1"), 464.0);
  auto* boss = new CSTGEnemyBase;
  boss->m_x = 150;
  boss->m_y = 60;
  boss->m_life = 77;
  ASSERT_EQ(enemies->AddInitialisedEnemy(boss, true, false), 1);
  effects->AddEffect(new CSTGEffectBase, EFFECT_ID_PLAYER_BOMB);
  Frame();
  EXPECT_EQ(Var(s, "b"), 1.0);
  EXPECT_EQ(Var(s, "ex"), 150.0);
  EXPECT_EQ(Var(s, "ey"), 60.0);
  EXPECT_EQ(Var(s, "el"), 77.0);
}

// CreateShotFromScript of a shot: a shot of the named block of the same text, registered under
// the older scripts' owner; an unknown name shows its box and ends the calling shot.
TEST_F(WShot, CreateShotFromScriptMakesABlockOfItsText) {
  Make(R"(
script_shot s { @Initialize { CreateShotFromScript(c, 10, 20, 3, 45, 2, 7); } @MainLoop { } }
script_shot c { real arg; @Initialize { arg = GetArgument; } @MainLoop { } })");
  std::vector<CSTGShotScript*> made = ShotScripts();
  ASSERT_EQ(made.size(), 2u);
  CSTGShotScript* c = made[0];  // registered before its maker
  EXPECT_EQ(c->m_x, 10.0f);
  EXPECT_EQ(c->m_y, 20.0f);
  EXPECT_EQ(c->m_speed, 3.0f);
  EXPECT_EQ(c->m_angle, 45.0f);
  EXPECT_EQ(c->m_delay, 2);
  EXPECT_EQ(Var(c, "arg"), 7.0);
  EXPECT_EQ(c->m_ownerKind, kOwnerEnemy);
  EXPECT_EQ(c->m_ownerId, kWScriptShotOwner);
  EXPECT_TRUE(Boxes().empty());

  CSTGShotScript* bad =
      Make("script_shot s { @Initialize { CreateShotFromScript(nothing, 0, 0, 0, 0, 0, 0); } @MainLoop { } }");
  const int32_t id = bad->GetObjectId();
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("登録されてないスクリプト弾です。"), std::string::npos) << boxes[0];
  Frame();
  EXPECT_EQ(shots->GetShot(id), nullptr);
}

// A block whose "@Initialize" makes its own kind, directly or through another, stops at a
// bounded depth with the error box naming the block; the deepest shot ends in its first frame.
TEST_F(WShot, InitializeThatMakesItsOwnBlockStopsAtABoundedDepth) {
  struct Case {
    const char* text;
    const char* failing;
  } cases[] = {
      {"script_shot s { @Initialize { CreateShotFromScript(s, 0, 0, 0, 0, 0, 0); } @MainLoop { } }",
       "s"},
      {"script_shot s { @Initialize { CreateShotFromScript(t, 0, 0, 0, 0, 0, 0); } @MainLoop { } }\n"
       "script_shot t { @Initialize { CreateShotFromScript(s, 0, 0, 0, 0, 0, 0); } @MainLoop { } }",
       "s"},  // the sixteenth, a t, makes an s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    shots->DeleteAllShots();
    Frame();
    Boxes();
    Make(c.text);
    EXPECT_EQ(shots->CountShots(), size_t{CSTGShotScript::kMaxNestedShotScripts});
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(std::string("弾スクリプト(") + c.failing + ")の入れ子が深すぎます。"),
              std::string::npos)
        << boxes[0];
    Frame();
    EXPECT_EQ(shots->CountShots(), size_t{CSTGShotScript::kMaxNestedShotScripts - 1});
  }
}

// Made in "@MainLoop" during the walk: its own "@MainLoop" and movement in that frame; what it
// makes meanwhile waits for the next frame.
TEST_F(WShot, ShotScriptsMadeDuringTheWalkRunAtOnceOneGenerationAFrame) {
  Make(R"(
script_shot s { real f; @MainLoop { f++; if (f == 1) { CreateShotFromScript(c, 100, 100, 2, 0, 0, 0); } } }
script_shot c { real n; @MainLoop { n++; if (n == 1) { CreateShotFromScript(g, 0, 0, 0, 0, 0, 0); } } }
script_shot g { real n; @MainLoop { n++; } })");
  Frame();
  std::vector<CSTGShotScript*> made = ShotScripts();
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(Var(made[1], "n"), 1.0);
  EXPECT_EQ(made[1]->m_x, 102.0f);
  EXPECT_EQ(Var(made[2], "n"), 0.0);
  Frame();
  EXPECT_EQ(Var(made[2], "n"), 1.0);

  shots->DeleteAllShots();
  Frame();
  Make("script_shot s { @MainLoop { CreateShotFromScript(s, 0, 0, 0, 0, 0, 0); } }");
  Frame();
  EXPECT_EQ(shots->CountShots(), 3u);
  Frame();
  EXPECT_EQ(shots->CountShots(), 9u);
}

// The shot's graphic rectangle is SetGraphicRect's: its default hit circles reach the player,
// as SetCollisionB's circle does.
TEST_F(WShot, CollisionCommandsHitThePlayer) {
  struct Case {
    const char* main_loop;
    int hits;
  } cases[] = {
      {"SetCollisionBDefault();", 1},
      {"SetCollisionB(100, 100, 4);", 1},
      {"SetCollisionB(140, 100, 4);", 0},
  };
  FakePlayer* p = AddPlayer(100, 100, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main_loop);
    shots->DeleteAllShots();
    p->hits = 0;
    auto* s = Make(std::string("script_shot s { @Initialize { SetGraphicRect(0, 0, 16, 16); } @MainLoop { ") +
                   c.main_loop + " } }");
    s->m_speed = 0;
    hit->AddBodyCircle(100, 100, 0, CSTGTaskHit::kSidePlayer, 0);
    Frame();
    EXPECT_EQ(p->hits, c.hits);
  }
}

TEST_F(WShot, MovementIsTheCompilingShotsOne) {
  CSTGShotScript* s = Make("script_shot s { @Initialize { SetMovePosition02(160, 100, 30); } @MainLoop { } }");
  EXPECT_EQ(s->m_speed, 2.0f);
  Frames(31);
  EXPECT_NEAR(s->m_x, 160.0f, 0.1);
  EXPECT_EQ(s->m_speed, 0.0f);
}

}  // namespace
}  // namespace world_test

namespace shot_test {
namespace {

// The older shot script's drawing on the recording device.
class WShotDraw : public ShotDrawTest {
 protected:
  CSTGShotScript* Make(const std::string& utf8_text) {
    const std::string text = cp932::FromUtf8(utf8_text);
    CWScriptBase scan;
    WScriptBlockMap blocks;
    ScanWScriptBlocks(scan, text, "script_shot", &blocks, "");
    const WScriptBlockRange& r = blocks.at("s");
    auto* s = new CSTGShotScript(text, r.start, r.end, 100, 100, 0, 0, 0, 0);
    shots->RegisterShot(s, kOwnerEnemy, kWScriptShotOwner);
    return s;
  }
  // The screen extent of the last draw.
  void Extent(float* left, float* right) {
    const auto& v = device->draws.back().screen;
    *left = 1e9f;
    *right = -1e9f;
    for (const auto& p : v) {
      *left = std::min(*left, p.x);
      *right = std::max(*right, p.x);
    }
  }
};

// SetTexture, SetGraphicRect and DrawGraphic draw the rectangle of the texture at the point in
// the drawing state's colour; the same rectangle gives the default look without "@DrawLoop".
TEST_F(WShotDraw, DrawGraphicAndTheDefaultLookUseTheGraphicRectangle) {
  CTextureData* tex = Solid("tex", 64, 64, 0xFFFFFFFF);
  CSTGShotScript* s = Make(R"(
script_shot s { @Initialize { SetTexture(tex); SetGraphicRect(0, 0, 16, 16); }
  @MainLoop { } @DrawLoop { SetAlpha(128); SetColor(255, 0, 0); DrawGraphic(GetX, GetY); } })");
  device->ClearLog();
  s->Render();
  ASSERT_EQ(device->draws.size(), 1u);
  EXPECT_EQ(device->draws[0].texture, tex->GetTexture());
  EXPECT_EQ(device->draws[0].screen[0].diffuse, 0x80FF0000u);
  float left, right;
  Extent(&left, &right);
  EXPECT_NEAR(left, 92.0f, 0.6f);
  EXPECT_NEAR(right, 108.0f, 0.6f);

  CTextureData* face = Solid(CSTGShotScript::kDefaultTexture, 64, 64, 0xFFFFFFFF);
  CSTGShotScript* plain =
      Make("script_shot s { @Initialize { SetGraphicRect(0, 0, 32, 16); } @MainLoop { } }");
  device->ClearLog();
  plain->Render();
  ASSERT_EQ(device->draws.size(), 1u);
  EXPECT_EQ(device->draws[0].texture, face->GetTexture());
  Extent(&left, &right);
  EXPECT_NEAR(right - left, 32.0f, 1.0f);
}

// DrawGraphicDefault as the shot table's: nothing while a texture is set; a built-in alpha
// bullet in opaque white whatever the colour factors.
TEST_F(WShotDraw, DrawGraphicDefaultIsTheShotTables) {
  Solid("tex", 64, 64, 0xFFFFFFFF);
  shots->m_colorR = 0.5f;
  CSTGShotScript* s = Make(
      "script_shot s { @Initialize { SetDefault(RED01); } @MainLoop { } @DrawLoop { DrawGraphicDefault(); } }");
  CSTGShotScript* textured = Make(
      "script_shot s { @Initialize { SetDefault(RED01); SetTexture(tex); } @MainLoop { }"
      " @DrawLoop { DrawGraphicDefault(); } }");
  textured->Render();
  EXPECT_EQ(Sprites(kBatchBuiltInAlpha), 0);
  s->Render();
  ASSERT_EQ(Sprites(kBatchBuiltInAlpha), 1);
  EXPECT_EQ(shots->Batch(kBatchBuiltInAlpha).GetLastRecord().diffuse, 0xFFFFFFFFu);
}

// SetRenderState by name; an unknown name changes nothing.
TEST_F(WShotDraw, SetRenderStateByName) {
  struct Case {
    const char* name;
    uint32_t dest_blend;
  } cases[] = {{"ADD", gfx::kBlendOne},
               {"MULTIPLY", gfx::kBlendSrcColor},
               {"SUBTRACT", gfx::kBlendInvSrcColor},
               {"ALPHA", gfx::kBlendInvSrcAlpha}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without "@Initialize" a shot has no "@DrawLoop".
    CSTGShotScript* s = Make(std::string("script_shot s { @Initialize { } @MainLoop { } @DrawLoop { SetRenderState(") +
                             c.name + "); SetRenderState(FOO); } }");
    s->Render();
    EXPECT_EQ(device->GetRenderState(gfx::kRsDestBlend), c.dest_blend);
  }
}

}  // namespace
}  // namespace shot_test
