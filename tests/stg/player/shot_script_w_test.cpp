#include <gtest/gtest.h>

#include "script/wscript_base.h"
#include "stg/player/shot_script_w.h"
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

TEST_F(WShot, MovementIsTheCompilingShotsOne) {
  CSTGShotScript* s = Make("script_shot s { @Initialize { SetMovePosition02(160, 100, 30); } @MainLoop { } }");
  EXPECT_EQ(s->m_speed, 2.0f);
  Frames(31);
  EXPECT_NEAR(s->m_x, 160.0f, 0.1);
  EXPECT_EQ(s->m_speed, 0.0f);
}

}  // namespace
}  // namespace world_test
