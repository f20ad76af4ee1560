#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/system_task.h"
#include "base/task_id.h"
#include "stg/player/shot_script_fixture.h"
#include "stg/player/shot_script_motion.h"

namespace shot_test {
namespace {

using Kw = ShotScriptTest;

// --- movement ---

TEST_F(Kw, CountedMoveInFramesStopsOnTheTarget) {
  auto* s = Make("@Initialize { SetMovePosition02(160, 180, 60); } @MainLoop { }", 100, 100);
  const float d = std::sqrt(60.0f * 60.0f + 80.0f * 80.0f);
  EXPECT_NEAR(s->m_speed, d / 60.0f, 1e-5);
  for (int i = 0; i < 60; ++i) {
    Frame();
    EXPECT_NEAR(s->m_speed, d / 60.0f, 1e-5) << i;
  }
  // Kept: the heading comes from degrees through 180 / 3.14, so the bullet lands a few
  // hundredths of a pixel beside the point.
  EXPECT_NEAR(s->m_x, 160.0f, 0.1);
  EXPECT_NEAR(s->m_y, 180.0f, 0.1);
  const float x = s->m_x;
  Frame();
  EXPECT_EQ(s->m_speed, 0.0f);
  EXPECT_EQ(s->m_motion.mode, kShotMoveStraight);
  Frames(5);
  EXPECT_EQ(s->m_x, x);
}

TEST_F(Kw, CountedMoveAtSpeedTruncatesItsFrames) {
  auto* s = Make("@Initialize { SetSpeed(3); SetMovePosition01(200, 100, 3); } @MainLoop { }");
  EXPECT_EQ(s->m_motion.frames, 33.0f);  // 100 / 3
  EXPECT_EQ(s->m_speed, 3.0f);
  // Kept: degrees through 180 / 3.14.
  auto* t = Make("@Initialize { SetMovePosition01(100, 200, 2); } @MainLoop { }");
  EXPECT_FLOAT_EQ(t->m_angle, static_cast<float>(std::atan2(100.0, 0.0) * 180.0 / 3.14));
}

// The curve is sampled at s = 0, 1/n, ... (n-1)/n; the frame in which s passes 1 does not move.
TEST_F(Kw, HermiteMoveSamplesTheCurveAndStopsOneStepShort) {
  auto* s = Make(
      "@Initialize { SetMovePositionHermite(200, 100, 50, 90, 50, -90, 4); } @MainLoop { }", 100,
      100);
  Frame();
  EXPECT_EQ(s->m_x, 100.0f);
  EXPECT_EQ(s->m_speed, 0.0f);
  EXPECT_EQ(s->m_angle, 0.0f);
  const ShotScriptMotion m = s->m_motion;
  for (int k = 1; k < 4; ++k) {
    Frame();
    float x, y;
    ShotHermitePoint(static_cast<float>(k) * 0.25f, m.startX, m.startY, m.startTangentX,
                     m.startTangentY, m.endX, m.endY, m.endTangentX, m.endTangentY, &x, &y);
    EXPECT_FLOAT_EQ(s->m_x, x) << k;
    EXPECT_FLOAT_EQ(s->m_y, y) << k;
  }
  const float x = s->m_x;
  Frame();  // s passes 1.0
  EXPECT_EQ(s->m_x, x);
  EXPECT_EQ(s->m_speed, 0.0f);
  EXPECT_LT(s->m_x, 200.0f);
  EXPECT_EQ(s->m_motion.mode, kShotMoveStraight);
}

TEST_F(Kw, WeightedMoveKeepsItsAngleAndStopsWithinAPixel) {
  auto* s = Make("@Initialize { SetMovePosition03(100, 200, 10, 5); } @MainLoop { }", 100, 100);
  const float angle = s->m_angle;
  Frame();
  EXPECT_EQ(s->m_speed, 5.0f);  // 100 / 10 capped
  int frames = 1;
  while (s->m_motion.mode == kShotMoveWeighted && frames < 500) {
    Frame();
    ++frames;
    EXPECT_EQ(s->m_angle, angle);
  }
  EXPECT_LT(frames, 500);
  EXPECT_EQ(s->m_speed, 0.0f);
  EXPECT_NEAR(s->m_y, 200.0f, 1.0f);
}

// Frame counts below 1 count as 1 (no division by zero, no backwards curve).
TEST_F(Kw, MoveFrameCountsBelowOneCountAsOne) {
  auto* s = Make("@Initialize { SetMovePosition02(110, 100, 0); } @MainLoop { }", 100, 100);
  EXPECT_EQ(s->m_speed, 10.0f);
  auto* h = Make("@Initialize { SetMovePositionHermite(110, 100, 1, 0, 1, 0, -3); } @MainLoop { }");
  EXPECT_EQ(h->m_motion.step, 1.0f);
  Frames(3);
  EXPECT_TRUE(std::isfinite(h->m_x));
}

TEST_F(Kw, SetXEndsAMoveSetSpeedDoesNot) {
  auto* s = Make(
      "let f = 0; @Initialize { SetMovePosition02(200, 100, 50); }"
      " @MainLoop { f++; if (f == 3) { SetX(50); } }");
  Frames(2);
  EXPECT_GT(s->m_speed, 0.0f);
  Frame();
  EXPECT_EQ(s->m_speed, 0.0f);
  EXPECT_EQ(s->m_motion.mode, kShotMoveStraight);
  EXPECT_EQ(s->m_x, 50.0f);
}

// Both axes turned back into the box whatever the draws; two draws of the game generator.
TEST_F(Kw, RandomMoveTurnsBackIntoTheBox) {
  auto* s = Make(
      "@Initialize { SetMovePositionRandom01(50, 40, 4, 100, 0, 300, 80); } @MainLoop { }", 10,
      100);
  EXPECT_EQ(s->m_motion.mode, kShotMoveWeighted);
  EXPECT_EQ(s->m_motion.targetX, 60.0f);
  EXPECT_EQ(s->m_motion.targetY, 60.0f);
  EXPECT_EQ(s->m_motion.weight, 15.0f);
  EXPECT_EQ(s->m_motion.maxSpeed, 4.0f);
}

// --- life and end ---

TEST_F(Kw, MainLoopRunsThroughTheDelayAndOnDelayReadsIt) {
  Make(
      "let n = 0; let d = 0; @MainLoop { n++; if (OnDelay) { d++; } SetCommonData(\"n\", n);"
      " SetCommonData(\"d\", d); }",
      100, 100, 0, 0, 10);
  Frames(15);
  EXPECT_EQ(Data("n"), 15.0);
  EXPECT_EQ(Data("d"), 9.0);  // the delay is lowered before MainLoop runs
}

TEST_F(Kw, EndWaitsForTheDelayToComeDownToOne) {
  auto* s = Make("@MainLoop { End; }", 100, 100, 0, 0, 5);
  const int32_t id = s->GetObjectId();
  int frames = 0;
  while (Alive(id) && frames < 20) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 5);  // the check of frame 5 sees delay 1 and kill counter 0
}

TEST_F(Kw, StaysAliveOffFieldAndEndsByKillTimeOrLife) {
  auto* off = Make("@MainLoop { SetCommonData(\"off\", GetX); }", -500, -500, 3, 180);
  Frames(100);
  EXPECT_TRUE(Alive(off->GetObjectId()));
  EXPECT_LT(Data("off"), -700.0);

  auto* timed = Make("@MainLoop { }");
  timed->SetKillTime(3);
  const int32_t timed_id = timed->GetObjectId();
  Frames(3);
  EXPECT_TRUE(Alive(timed_id));
  Frame();
  EXPECT_FALSE(Alive(timed_id));

  // Life gone: 60 frames of fade, moving straight on with no script.
  auto* spent = Make("let n = 0; @MainLoop { n++; SetCommonData(\"spent\", n); }"
                     " @Finalize { SetCommonData(\"final\", 1); }",
                     100, 100, 1, 0);
  const int32_t spent_id = spent->GetObjectId();
  Frame();
  spent->m_life = 0;
  Frames(59);
  EXPECT_TRUE(Alive(spent_id));
  EXPECT_EQ(spent->m_fading, 1);
  EXPECT_NEAR(spent->m_x, 160.0f, 1e-3);
  Frame();
  EXPECT_FALSE(Alive(spent_id));
  EXPECT_EQ(Data("spent"), 1.0);
  EXPECT_EQ(Data("final"), 1.0);
}

// "Finalize" runs once when the bullet leaves, and not at all without an enemy manager.
TEST_F(Kw, FinalizeRunsOnceOnLeavingWhileEnemiesExist) {
  Make("let n = 0; @MainLoop { End; } @Finalize { n++; SetCommonData(\"fin\", n); }");
  Frames(3);
  EXPECT_EQ(Data("fin"), 1.0);
  Make("@MainLoop { } @Finalize { SetCommonData(\"fin2\", 1); }");
  CSTGTaskEnemy* manager = g_pSTGTaskEnemy;
  g_pSTGTaskEnemy = nullptr;
  shots->DeleteAllShots();
  g_pSTGTaskEnemy = manager;
  EXPECT_TRUE(std::isnan(Data("fin2")));
}

// A Finalize that fires while every shot is being deleted registers nothing.
TEST_F(Kw, FinalizeDuringAMassDeleteFiresNothing) {
  for (int i = 0; i < 3; ++i) {
    Make("@MainLoop { } @Finalize { CreateShot01(GetX, GetY, 1, 0, RED01, 0); }");
  }
  shots->DeleteAllShots();
  Frame();
  EXPECT_EQ(shots->CountShots(), 0u);
}

// --- failures ---

TEST_F(Kw, BrokenBlocksShowTheirBoxAndLeaveInTheFirstFrame) {
  struct Case {
    const char* body;
    bool finalize_runs;
  } cases[] = {
      {"@MainLoop { let x = ; }", false},                        // compile error
      {"let a = [1]; let b = a[4]; @MainLoop { }", false},       // top level
      {"@Initialize { let a = [1]; let b = a[4]; } @MainLoop { }", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto* s = Make(std::string(c.body) + " @Finalize { SetCommonData(\"f\", 1); }");
    const int32_t id = s->GetObjectId();
    EXPECT_GE(id, CSTGTaskShot::kFirstId);  // the creator still gets an id
    EXPECT_EQ(Boxes().size(), 1u);
    Frame();
    EXPECT_FALSE(Alive(id));
    EXPECT_TRUE(std::isnan(Data("f")));
  }
}

// A run-time error in MainLoop ends the play: the shots after the failing one run no script,
// and once the manager's walk has returned the scene's end deletes the manager.
TEST_F(Kw, MainLoopErrorEndsThePlayAfterTheWalk) {
  class System : public CSystemTask {
   public:
    int SetSlow(int, int) override { return 1; }
    bool IsSlowSkipFrame() override { return false; }
    void DrawNumber(float, float, int64_t, int32_t, int32_t, int32_t, uint32_t) override {}
    void EndScene(int) override {
      ++ended;
      g_pTaskManager->DeleteTask(TASK_SHOT);
    }
    std::string GetPlayerList() const override { return ""; }
    SavedSelection& GetSavedSelection() override { return selection; }
    const OptionRecord& GetOptionRecord() const override { return option; }
    int LoadScriptIndex() override { return 0; }
    const ScriptIndexEntry* FindScriptIndex(const ScriptIndexEntry&, ScriptIndexList&) override {
      return nullptr;
    }
    int AddScriptIndex(const ScriptIndexEntry&) override { return 0; }
    int SaveScriptIndex() override { return 0; }
    bool RequestSnapShot(const std::string&, int32_t, int32_t, int32_t, int32_t) override {
      return false;
    }
    void QueueKeySnapShots() override {}
    void SaveQueuedSnapShots() override {}
    void ClearSnapShots() override {}
    bool HasQueuedSnapShots() const override { return false; }
    int ended = 0;
    SavedSelection selection;
    OptionRecord option;
  };
  System system;
  g_pSystem = &system;
  Make("@MainLoop { } @Finalize { SetCommonData(\"quiet\", 1); }");
  Make("let f = 0; @MainLoop { f++; if (f == 2) { let a = [1]; let b = a[3]; } }"
       " @Finalize { SetCommonData(\"failed\", 1); }");
  Make("@MainLoop { } @Finalize { SetCommonData(\"after\", 1); }");
  CSTGTaskShot* manager = shots.release();
  tasks.AddTask(manager, TASK_SHOT, 2, 2);
  manager->Work();
  EXPECT_EQ(system.ended, 0);
  manager->Work();
  EXPECT_EQ(system.ended, 0);  // asked for, not yet carried out
  EndAskedPlay();              // what the play's task manager does after the manager's Work
  EXPECT_EQ(system.ended, 1);
  EXPECT_EQ(g_pSTGTaskShot, nullptr);
  EXPECT_EQ(Data("quiet"), 1.0);
  EXPECT_EQ(Data("after"), 1.0);
  EXPECT_TRUE(std::isnan(Data("failed")));
  EXPECT_EQ(Boxes().size(), 1u);
  g_pSystem = nullptr;
  shots = std::make_unique<CSTGTaskShot>();
}

// CreateShotFromScript: a new bullet under the calling shot's own id; the errors of a missing
// or foreign block; nothing at all once the file left the cache.
TEST_F(Kw, CreateShotFromScriptFindsShotBlocksOnly) {
  AddBlock("child", "@Initialize { SetCommonData(\"arg\", GetArgument); } @MainLoop { }");
  AddBlock("boss", "@MainLoop { }", ScriptBlock::kEnemy);
  auto* parent = Make(
      "@Initialize { SetCommonData(\"id\", CreateShotFromScript(\"child\", 10, 20, 1, 2, 3, 42)); }"
      " @MainLoop { }");
  const int32_t id = static_cast<int32_t>(Data("id"));
  auto* child = dynamic_cast<CSTGShotScriptKW*>(shots->GetShot(id));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(Data("arg"), 42.0);
  // Made from the parent's Initialize, before the parent had an id of its own.
  EXPECT_EQ(child->m_ownerId, -1);
  EXPECT_EQ(child->m_delay, 3);
  EXPECT_EQ(child->m_x, 10.0f);

  Make("@Initialize { SetCommonData(\"id2\", CreateShotFromScript(\"child\", 0, 0, 0, 0, 0, 0)); }"
       " @MainLoop { }");
  auto* grand = Make("@MainLoop { CreateShotFromScript(\"child\", 0, 0, 0, 0, 0, 0); End; }");
  const size_t before = shots->CountShots();
  Frames(2);
  EXPECT_EQ(shots->CountShots(), before);  // one made, the maker gone
  (void)parent;
  (void)grand;

  struct Case {
    const char* name;
    const char* message;
  } cases[] = {{"nothing", "登録されてない弾スクリプト(nothing)です。"},
               {"boss", "弾スクリプトではありません(boss)。"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boxes();
    auto* s = Make(std::string("@Initialize { CreateShotFromScript(\"") + c.name +
                   "\", 0, 0, 0, 0, 0, 0); } @MainLoop { }");
    EXPECT_EQ(s->m_ended, 1);
    std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(c.message), std::string::npos) << boxes[0];
  }

  auto* orphan = Make("@MainLoop { SetCommonData(\"v\", CreateShotFromScript(\"child\", 0, 0, 0, 0, 0, 0)); }");
  play.m_compiledScripts.clear();
  Frame();
  EXPECT_EQ(orphan->m_ended, 0);
  EXPECT_TRUE(Boxes().empty());
}

// A block whose "Initialize" makes its own kind, directly or through another block, stops at
// a bounded depth with the script error naming the block; the deepest shot leaves in its
// first frame and the others go on.
TEST_F(Kw, InitializeThatMakesItsOwnBlockStopsAtABoundedDepth) {
  struct Case {
    const char* first;
    const char* failing;
  } cases[] = {{"self", "self"}, {"ping", "ping"}};  // the sixteenth, a pong, makes a ping
  AddBlock("self", "@Initialize { CreateShotFromScript(\"self\", 0, 0, 0, 0, 0, 0); } @MainLoop { }");
  AddBlock("ping", "@Initialize { CreateShotFromScript(\"pong\", 0, 0, 0, 0, 0, 0); } @MainLoop { }");
  AddBlock("pong", "@Initialize { CreateShotFromScript(\"ping\", 0, 0, 0, 0, 0, 0); } @MainLoop { }");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    shots->DeleteAllShots();
    Frame();
    Boxes();
    auto* s = new CSTGShotScriptKW(Request(c.first, 0, 0, 0, 0));
    shots->RegisterShot(s, kOwnerEnemy, 7);
    EXPECT_EQ(shots->CountShots(), size_t{CSTGShotScriptKW::kMaxNestedShotScripts});
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(std::string("弾スクリプト(") + c.failing + ")の入れ子が深すぎます。"),
              std::string::npos)
        << boxes[0];
    Frame();
    EXPECT_EQ(shots->CountShots(), size_t{CSTGShotScriptKW::kMaxNestedShotScripts - 1});
  }
}

// A shot script made during the shot manager's walk runs its "MainLoop" and moves in that
// same walk; what it makes meanwhile waits for the next frame, so a block that makes itself
// every frame adds one generation a frame. One made in "DrawLoop" runs in the next frame.
TEST_F(Kw, ShotScriptsMadeDuringTheWalkRunAtOnceOneGenerationAFrame) {
  AddBlock("child",
           "let n = 0; @MainLoop { n++; SetCommonData(\"child\", n);"
           " if (n == 1) { CreateShotFromScript(\"grand\", 0, 0, 0, 0, 0, 0); } }");
  AddBlock("grand", "let n = 0; @MainLoop { n++; SetCommonData(\"grand\", n); }");
  Make("let f = 0; @MainLoop { f++; if (f == 1) {"
       " SetCommonData(\"id\", CreateShotFromScript(\"child\", 100, 100, 2, 0, 0, 0)); } }");
  Frame();
  auto* child = dynamic_cast<CSTGShotScriptKW*>(shots->GetShot(static_cast<int32_t>(Data("id"))));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(Data("child"), 1.0);
  EXPECT_EQ(child->m_x, 102.0f);
  EXPECT_TRUE(std::isnan(Data("grand")));
  Frame();
  EXPECT_EQ(Data("child"), 2.0);
  EXPECT_EQ(Data("grand"), 1.0);

  shots->DeleteAllShots();
  Frame();
  AddBlock("self", "@MainLoop { CreateShotFromScript(\"self\", 0, 0, 0, 0, 0, 0); }");
  shots->RegisterShot(new CSTGShotScriptKW(Request("self", 0, 0, 0, 0)), kOwnerEnemy, 7);
  Frame();
  EXPECT_EQ(shots->CountShots(), 3u);  // the first, its child, the child's waiting one
  Frame();
  EXPECT_EQ(shots->CountShots(), 9u);

  shots->DeleteAllShots();
  Frame();
  AddBlock("drawn", "let n = 0; @MainLoop { n++; SetCommonData(\"drawn\", n); }");
  Make("let f = 0; @MainLoop { } @DrawLoop { f++;"
       " if (f == 1) { CreateShotFromScript(\"drawn\", 0, 0, 0, 0, 0, 0); } }");
  shots->Render();
  Frame();
  EXPECT_EQ(Data("drawn"), 1.0);
}

// Owner ids: CreateShot01 and FireShot under the shot's owner, CreateShot11 under the shot.
TEST_F(Kw, BulletsItFiresBelongToItsOwnerOrToItself) {
  auto* s = Make(
      "@MainLoop { SetCommonData(\"a\", 0); CreateShot01(0, 0, 1, 0, RED01, 0);"
      " CreateShot11(0, 0, 1, 1, RED01, 0); CreateShotA(1, 0, 0, 0);"
      " SetCommonData(\"fired\", FireShot(1)); SetCommonData(\"none\", FireShot(2)); End; }");
  const int32_t own = s->GetObjectId();
  Frame();
  std::vector<int32_t> owners;
  for (size_t i = 0; i < shots->GetShotListSize(); ++i) {
    if (CSTGShotBase* b = shots->GetShotAt(i)) owners.push_back(b->m_ownerId);
  }
  EXPECT_EQ(owners, (std::vector<int32_t>{7, 7, own, 7}));  // itself first
  EXPECT_GE(Data("fired"), CSTGTaskShot::kFirstId);
  // FireShot of an id that is not pending gives no value (stored as it is, without data).
  const kw::value* none = play.m_commonData.GetDefaultArea().FindValue("none");
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(none->has_data());
}

TEST_F(Kw, ScheduleErrorsOfThePendingList) {
  struct Case {
    const char* body;
    const char* message;
  } cases[] = {
      {"CreateLaserA(1, 0, 0, 10, 10, RED01, 0); SetShotDataA(1, 0, 1, 0, 0, 0, 1, RED01);",
       "SetShotDataAの対象にはできません"},
      {"CreateShotA(1, 0, 0, 0); CreateShotA(2, 0, 0, 0); AddShot(1, 2, 2, 0);",
       "AddShotに同一のIDが与えられました"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Boxes();
    auto* s = Make(std::string("@Initialize { ") + c.body + " } @MainLoop { }");
    EXPECT_EQ(s->m_ended, 1);
    std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(c.message), std::string::npos) << boxes[0];
  }
}

// --- drawing and the laser ---

TEST_F(Kw, LaserTrailSegmentsAndDrawnSlices) {
  auto* s = Make("@Initialize { SetLaser(8, 3, RED01); } @MainLoop { SetCollisionLaser; }"
                 " @DrawLoop { DrawLaser; }",
                 100, 100, 2, 90);
  EXPECT_EQ(s->m_laserLength, 8);
  // Segments per trail length n: pairs from n / 8 up to the first past 7n / 8. MainLoop sees
  // the trail of the frames before its own.
  struct Case {
    int frames;
    size_t segments;
  } cases[] = {{2, 0}, {3, 1}, {9, 6}};  // n = 8: pairs 1 .. 6
  int done = 0;
  for (const Case& c : cases) {
    hit.DropRecords();
    for (; done < c.frames; ++done) {
      hit.DropRecords();
      shots->Work();
    }
    size_t segments = 0;
    for (const auto& call : hit.calls) {
      if (call.kind == stg_fakes::HitCall::kAttackSegment) ++segments;
    }
    EXPECT_EQ(segments, c.segments) << c.frames;
  }
  EXPECT_EQ(s->m_trail.size(), 8u);
  Frames(5);
  EXPECT_EQ(s->m_trail.size(), 8u);  // never longer than the length
  s->Render();
  EXPECT_EQ(Sprites(kBatchBuiltInAdd), 1 + 8);  // the head and one slice per point

  auto* longer = Make("@Initialize { SetLaser(8, 100, RED01); } @MainLoop { SetCollisionLaser; }",
                      100, 100, 1, 90);
  for (int i = 0; i < 17; ++i) {
    hit.DropRecords();
    shots->Work();
  }
  size_t segments = 0;
  for (const auto& call : hit.calls) {
    if (call.kind == stg_fakes::HitCall::kAttackSegment && call.shot == longer) ++segments;
  }
  EXPECT_EQ(segments, 13u);  // n = 16: pairs 2 .. 14
}

TEST_F(Kw, DrawingBuiltInsWithoutTheirStateFailOrDrawNothing) {
  struct Case {
    const char* body;
    const char* message;
  } cases[] = {{"DrawLaser;", "SetLaserが使われていないのにDrawLaserを呼び出しました"},
               {"SetCollisionLaser;",
                "SetLaserが使われていないのにSetCollisionLaserを呼び出しました"}};
  for (const Case& c : cases) {
    Boxes();
    auto* s = Make(std::string("@Initialize { ") + c.body + " } @MainLoop { }");
    EXPECT_EQ(s->m_ended, 1) << c.body;
    std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(c.message), std::string::npos) << boxes[0];
  }
  // DrawGraphic before SetTexture draws nothing; DrawGraphicDefault draws the bullet.
  auto* s = Make("@Initialize { SetDefault(RED01); } @MainLoop { }"
                 " @DrawLoop { DrawGraphic(0, 0); DrawGraphicDefault; }");
  s->Render();
  EXPECT_EQ(Sprites(kBatchBuiltInAlpha), 1);
  EXPECT_EQ(shots->Batch(kBatchBuiltInAlpha).GetLastRecord().diffuse, 0xFFFFFFFFu);
}

// DrawLaser: the head quad without source, then one slice per trail point from the newest,
// over the rows top + (i + 1) h .. top + (i + 2) h, brightening over half the length and
// dimming by 255 / length a point after.
TEST_F(Kw, DrawLaserSlicesTheRectangleAlongTheTrail) {
  auto* s = Make("@Initialize { SetLaser(8, 4, RED01); SetGraphicRect(0, 0, 16, 80); }"
                 " @MainLoop { } @DrawLoop { DrawLaser; }",
                 100, 100, 2, 90);
  Frames(10);
  ASSERT_EQ(s->m_trail.size(), 8u);
  s->Render();
  ASSERT_EQ(Sprites(kBatchBuiltInAdd), 9);
  EXPECT_EQ(Corner(kBatchBuiltInAdd, 0, 0).diffuse, 0xFFFFFFFFu);
  const int brightness[] = {0, 64, 128, 192, 161, 130, 99, 68};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    float top = 1e9f, bottom = -1e9f;
    for (int k = 0; k < 4; ++k) {
      top = std::min(top, Corner(kBatchBuiltInAdd, 1 + i, k).v * 256.0f);
      bottom = std::max(bottom, Corner(kBatchBuiltInAdd, 1 + i, k).v * 256.0f);
    }
    EXPECT_NEAR(top, (i + 1) * 10.0f, 0.01f);
    EXPECT_NEAR(bottom, (i + 2) * 10.0f, 0.01f);
    const uint32_t b = static_cast<uint32_t>(brightness[i]);
    EXPECT_EQ(Corner(kBatchBuiltInAdd, 1 + i, 0).diffuse, 0xFF000000u | b << 16 | b << 8 | b);
  }
  // The newest slice lies at the newest point.
  EXPECT_NEAR(Corner(kBatchBuiltInAdd, 1, 0).y, s->m_trail[7].y, 20.0f);
}

// The last look of a fading shot, in grey f (the fade alpha): the laser strip (head as the
// whole rectangle, trail ramping over a quarter of the length and never above f), a texture
// drawn additively, the rectangle into the built-in additive list, or nothing.
TEST_F(Kw, AFadingShotDrawsItsLastLookInGrey) {
  constexpr int32_t f = 100;
  auto fade = [](CSTGShotScriptKW* s) {
    s->m_fading = 1;
    s->m_drawAlpha = f;
    s->Render();
  };
  auto* laser = Make("@Initialize { SetLaser(8, 4, RED01); SetGraphicRect(0, 0, 16, 80); }"
                     " @MainLoop { } @DrawLoop { }",
                     100, 100, 2, 90);
  Frames(10);
  fade(laser);
  ASSERT_EQ(Sprites(kBatchBuiltInAdd), 9);
  EXPECT_EQ(Corner(kBatchBuiltInAdd, 0, 0).diffuse, 0x64646464u);
  const int grey[] = {0, f, 97, 66, 35, 4, 0, 0};
  for (int i = 0; i < 8; ++i) {
    const uint32_t g = static_cast<uint32_t>(grey[i]);
    EXPECT_EQ(Corner(kBatchBuiltInAdd, 1 + i, 0).diffuse, 0xFF000000u | g << 16 | g << 8 | g) << i;
  }
  shots->Render();  // empties the batches

  auto* bullet = Make("@Initialize { SetDefault(RED01); } @MainLoop { } @DrawLoop { }");
  fade(bullet);
  ASSERT_EQ(Sprites(kBatchBuiltInAdd), 1);
  EXPECT_EQ(Sprites(kBatchBuiltInAlpha), 0);
  EXPECT_EQ(Corner(kBatchBuiltInAdd, 0, 0).diffuse, 0xFF646464u);
  shots->Render();

  CTextureData* tex = Solid("tex", 32, 32, 0xFFFFFFFF);
  auto* textured = Make("@Initialize { SetTexture(\"tex\"); SetGraphicRect(0, 0, 16, 16); }"
                        " @MainLoop { } @DrawLoop { }");
  device->ClearLog();
  fade(textured);
  ASSERT_EQ(device->draws.size(), 1u);
  EXPECT_EQ(device->draws[0].texture, tex->GetTexture());
  EXPECT_EQ(device->draws[0].screen[0].diffuse, 0xFF646464u);
  EXPECT_EQ(device->GetRenderState(gfx::kRsDestBlend), static_cast<uint32_t>(gfx::kBlendOne));

  auto* bare = Make("@MainLoop { } @DrawLoop { }");
  device->ClearLog();
  fade(bare);
  EXPECT_TRUE(device->draws.empty());
  EXPECT_EQ(Sprites(kBatchBuiltInAdd) + Sprites(kBatchUserAdd), 0);
}

TEST_F(Kw, DelayCloudScalesWithTheDelay) {
  struct Case {
    int delay;
    float scale;
  } cases[] = {{15, 1.5f}, {45, 3.5f}, {1, 0.56666667f}};
  for (const Case& c : cases) {
    auto* s = Make("@Initialize { SetDefault(BLUE01); } @MainLoop { } @DrawLoop { DrawGraphicDefault; }",
                   100, 100, 0, 0, c.delay);
    const int before = Sprites(kBatchBuiltInAdd);
    s->Render();
    ASSERT_EQ(Sprites(kBatchBuiltInAdd), before + 1);
    const auto& v0 = Corner(kBatchBuiltInAdd, before, 0);
    const auto& v1 = Corner(kBatchBuiltInAdd, before, 1);
    const float width = std::hypot(v1.x - v0.x, v1.y - v0.y);
    // The cloud's rectangle is 29 pixels wide; its half sizes are integer halves.
    EXPECT_NEAR(width, 28.0f * c.scale, 1.0f) << c.delay;
  }
}

}  // namespace
}  // namespace shot_test
