// The player's own bullets: the homing turn, the needle's and the stars' second lives, the
// beams' hit frames, the script bullet's penetration, and the colour table with and without a
// full-screen effect.
#include "stg/player/shot_player_bullets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "base/game_random.h"
#include "stg/player/shot_fixture.h"

namespace shot_test {
namespace {

using stg_fakes::HitCall;

class PlayerShots : public ShotTest {
 protected:
  template <typename T>
  T* FirePlayer(T* shot) {
    // Registration has to come first, since the id noted on the next line is the one Alive looks
    // up in the manager.
    RegisterPlayerShot(shot);
    ids_[shot] = shot->GetObjectId();
    return shot;
  }
  // By the id it was given: a deleted shot is never read.
  bool Alive(const CSTGShotBase* s) const { return shots->GetShot(ids_.at(s)) == s; }

 private:
  // Addresses serve only as keys. Alive uses at(), which throws for a shot that did not come
  // through FirePlayer, and a new shot at a reused address replaces the old entry.
  std::map<const CSTGShotBase*, int32_t> ids_;
};

TEST_F(PlayerShots, AHomingShotTurnsByGrowingStepsThenFliesAtItsTarget) {
  hit.angle_to_enemy = 0.0;  // an enemy due right
  auto* s = FirePlayer(new CSTGShot101(224, 400, 10, 270, 2.0));
  std::vector<float> angles;
  for (int i = 0; i < 21; ++i) {
    Frame();
    angles.push_back(s->m_angle);
  }
  // No target in the first frame; then steps of 1, 2, 3 ... the same way round.
  EXPECT_EQ(angles[0], 270.0f);
  EXPECT_EQ(angles[1], 271.0f);
  EXPECT_EQ(angles[2], 273.0f);
  EXPECT_EQ(angles[3], 276.0f);
  // The target lies 90 degrees on from 270. Steps of 1 to 12 add up to 78 and reach 348, and a
  // thirteenth would overshoot to 361, so the exact 0 shows that the shot settles on the target's
  // angle instead of swinging past it.
  EXPECT_EQ(angles[20], 0.0f);
  EXPECT_EQ(hit.Of(HitCall::kAttackCircleWithDamage).front().damage, 2.0);

  // Without an enemy it keeps its course.
  hit.angle_to_enemy = CSTGTaskHit::kNoEnemyAngle;
  auto* straight = FirePlayer(new CSTGShot101(224, 400, 10, 250, 2.0));
  Frames(5);
  EXPECT_EQ(straight->m_angle, 250.0f);
}

TEST_F(PlayerShots, TheAcceleratingHomingShotGainsATenthAFrameToFifteen) {
  auto* s = FirePlayer(new CSTGShot102(224, 440, 2, 270, 3.2));
  Frame();
  // The gain is a tenth of the current speed, not a fixed 0.1: 2 becomes 2.2. Growing so, it would
  // be about 14.8 after 21 frames and 16.3 after 22, so the exact 15 after 31 frames shows the
  // cap.
  EXPECT_FLOAT_EQ(s->m_speed, 2.2f);
  Frames(30);
  EXPECT_EQ(s->m_speed, 15.0f);
}

TEST_F(PlayerShots, HomingShotsLeaveTheWidenedPlayAreaOrWhenSpent) {
  // All three have speed 0, so only the starting place or the hit decides who leaves.
  auto* out = FirePlayer(new CSTGShot101(-17, 100, 0, 0, 1.0));  // inside -18
  auto* beyond = FirePlayer(new CSTGShot101(467, 100, 0, 0, 1.0));  // beyond 416 + 50
  auto* spent = FirePlayer(new CSTGShot101(200, 100, 0, 0, 1.0));
  spent->TakeHit(1);
  Frame();
  EXPECT_TRUE(Alive(out));
  EXPECT_FALSE(Alive(beyond));
  EXPECT_FALSE(Alive(spent));
}

TEST_F(PlayerShots, TheNeedleStretchesAfterItsSecondHitAndGoesInTheFifthFrameAfter) {
  // The first hit brings its life to 0 and the second below it. The state is read only after a
  // Frame, and the frame that enters state 1 also sets the new speed and both scales.
  auto* s = FirePlayer(new CSTGShot103(224, 400));
  s->TakeHit(1);
  Frame();
  EXPECT_EQ(s->m_state, 0);  // life 0 is not below 0
  s->TakeHit(1);
  Frame();
  EXPECT_EQ(s->m_state, 1);
  EXPECT_EQ(s->m_speed, 4.0f);
  EXPECT_FLOAT_EQ(s->m_scaleX, 1.7f);
  EXPECT_FLOAT_EQ(s->m_scaleY, 3.5f);
  Frames(4);
  EXPECT_TRUE(Alive(s));
  Frame();
  EXPECT_FALSE(Alive(s));
}

TEST_F(PlayerShots, StarsBurstIntoBlastsWithOneDrawEachInListOrder) {
  auto* big = FirePlayer(new CSTGShot111(200, 400));
  auto* small = FirePlayer(new CSTGShot112(250, 400, 268));
  for (CSTGShotBase* s : {static_cast<CSTGShotBase*>(big), static_cast<CSTGShotBase*>(small)}) {
    // Two hits with no frame between them, so both stars burst in the same Work below.
    s->TakeHit(1);
    s->TakeHit(1);
  }
  // A twin generator with the same seed predicts the angles. The big star was registered first and
  // must take the first draw; an extra draw or a swapped order would give the small star a
  // different angle.
  MersenneTwister expected(1234);
  GameRandom().Initialize(1234);
  hit.DropRecords();
  shots->Work();
  EXPECT_EQ(big->m_angle, static_cast<float>(expected.GetReal(245.0, 305.0)));
  EXPECT_EQ(small->m_angle, static_cast<float>(expected.GetReal(245.0, 305.0)));
  EXPECT_EQ(big->m_speed, 6.0f);
  EXPECT_EQ(small->m_speed, static_cast<float>(4.0));

  // The blasts: 64 every frame, 48 on even frame counts; each enemy once per circle.
  std::vector<float> radii_big, radii_small;
  // Each pass reads the records before running the next frame, so the first pass sees the burst
  // frame itself and the twelve passes cover that frame and eleven more. The records of the last
  // Frame are not read.
  for (int i = 0; i < 12; ++i) {
    for (const HitCall& c : hit.Of(HitCall::kAttackCircle)) {
      EXPECT_EQ(c.flag, 1);
      EXPECT_EQ(c.side, 0);
      (c.shot == big ? radii_big : radii_small).push_back(c.r);
    }
    Frame();
  }
  EXPECT_EQ(radii_big, std::vector<float>(11, 64.0f));
  // Six fits the even counts 0, 2, 4, 6, 8 and 10 among the eleven frames in which the big star
  // blasts.
  EXPECT_EQ(radii_small, std::vector<float>(6, 48.0f));
  EXPECT_FALSE(Alive(big));
  EXPECT_FALSE(Alive(small));
}

TEST_F(PlayerShots, AStarBeforeItsBurstHitsWithItsRowOfCircles) {
  auto* s = FirePlayer(new CSTGShot111(200, 400));
  Frame();
  auto circles = hit.Of(HitCall::kAttackCircle);
  // 20 x 50: two circles of radius 10 (the player's half of the short side).
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_EQ(circles[0].r, 10.0f);
  EXPECT_FLOAT_EQ(s->m_speed, 2.2f);
}

TEST_F(PlayerShots, TheBeamHitsEveryThirdFrameForTwelveAndTheOptionBeamOnce) {
  auto* beam = FirePlayer(new CSTGShot121(224, 400));
  auto* flash = FirePlayer(new CSTGShot122(200, 400, 200));
  int beam_hits = 0, flash_hits = 0;
  // Fourteen frames run past the beam's twelve, so a late hit would be counted too. Dropping the
  // records before each Work keeps a hit from being counted twice.
  for (int i = 0; i < 14; ++i) {
    hit.DropRecords();
    shots->Work();
    for (const HitCall& c : hit.Of(HitCall::kAttackSegment)) {
      EXPECT_EQ(c.r, 5.0f);
      EXPECT_EQ(c.flag, 1);
      EXPECT_EQ(c.damage, 1.0);
      // The segment runs 800 pixels straight up the screen, where y grows downwards; the tolerance
      // allows for rounding in the end point.
      EXPECT_NEAR(c.y2, c.y - 800.0f, 0.01);
      (c.shot == beam ? beam_hits : flash_hits) += 1;
    }
  }
  // One hit in every three of twelve frames makes 4.
  EXPECT_EQ(beam_hits, 4);
  EXPECT_EQ(flash_hits, 1);
  EXPECT_FALSE(Alive(beam));
  EXPECT_FALSE(Alive(flash));
}

TEST_F(PlayerShots, AScriptBulletSurvivesOneHitFewerThanItsPenetration) {
  ASSERT_TRUE(LoadPlayer("#PlayerShotData\nShotImage = \"p.png\"\n"
                         "ShotData { id = 3 rect = (0, 0, 16, 32) render = ADD alpha = 150 }\n"));
  // The last argument picks the ShotData entry by its id and the one before it is the penetration;
  // both are 3 here. Alpha and rectangle come from the entry, so no graphic id is set.
  auto* s = FirePlayer(new CSTGPlayerShot01(224, 400, 0, 270, 5.0, 3, 3));
  EXPECT_EQ(s->m_drawAlpha, 150);
  EXPECT_EQ(s->m_graphicRect.bottom, 32);
  EXPECT_EQ(s->m_graphicId, kShotNoGraphic);
  for (int hits = 1; hits <= 3; ++hits) {
    s->TakeHit(1);
    Frame();
    EXPECT_EQ(Alive(s), hits < 3) << hits;
  }
}

class PlayerShotColours : public ShotDrawTest {};

TEST_F(PlayerShotColours, EachKindHasItsColourDarkerDuringAScreenEffect) {
  struct Case {
    const char* name;
    // A factory, because each case needs a fresh shot in both passes: the loop deletes the shot
    // once it is checked.
    std::function<CSTGShotBase*()> make;
    uint32_t plain, dark;
    float scale;  // of the sprite's width against its cell (plain look)
  };
  // Shot 001 is the exception to the darkening: its grey 0x40 equals the 64 it is constructed with
  // and stays the same under an effect. A scale of 0 skips the size check for 121.
  const Case cases[] = {
      {"001", [] { return new CSTGShot001(2, 2, 19, 19, 200, 200, 0, 270, 64, 1.0); },
       0xFF404040u, 0xFF404040u, 1.5f},
      {"101", [] { return new CSTGShot101(200, 200, 0, 270, 1.0); }, 0xFF808080u, 0xFF202020u,
       1.0f},
      {"102", [] { return new CSTGShot102(200, 200, 0, 270, 1.0); }, 0xFF404040u, 0xFF101010u,
       2.0f},
      {"103", [] { return new CSTGShot103(200, 200); }, 0xFFA0A0A0u, 0xFF101010u, 2.0f},
      {"111", [] { return new CSTGShot111(200, 200); }, 0xFF7F7F7Fu, 0xFF1F1F1Fu, 2.0f},
      {"112", [] { return new CSTGShot112(200, 200, 270); }, 0xFF7F7F7Fu, 0xFF1F1F1Fu, 1.0f},
      {"121", [] { return new CSTGShot121(200, 200); }, 0xFF404040u, 0xFF101010u, 0.0f},
  };
  // The plain pass must come first, since the effect task added for the second pass is not removed
  // between cases.
  for (bool effect : {false, true}) {
    if (effect) tasks.AddTask(new CTaskWorkSpace, TASK_SCREEN_EFFECT, 0, 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (effect ? " dark" : ""));
      CSTGShotBase* s = c.make();
      RegisterPlayerShot(s);
      s->Render();
      ASSERT_EQ(Sprites(kBatchBuiltInAdd), 1);
      EXPECT_EQ(Corner(kBatchBuiltInAdd, 0, 0).diffuse, effect ? c.dark : c.plain);
      if (!effect && c.scale > 0.0f) {
        auto edge = [&](int k) {
          const gfx::ScreenVertex& a = Corner(kBatchBuiltInAdd, 0, 0);
          const gfx::ScreenVertex& b = Corner(kBatchBuiltInAdd, 0, k);
          return std::hypot(b.x - a.x, b.y - a.y);
        };
        // Integer halves as in the sprite's half sizes: an odd side of 19 counts as 18, so at
        // scale 1.5 it is expected to be 27 long, not 28.5.
        const int cell = (s->m_graphicRect.right - s->m_graphicRect.left) / 2 * 2;
        const int cell_h = (s->m_graphicRect.bottom - s->m_graphicRect.top) / 2 * 2;
        // The longer edge, whichever way the sprite is turned.
        const double side = std::max(edge(1), edge(2));
        EXPECT_NEAR(side, c.scale * std::max(cell, cell_h), 0.01);
      }
      // Drawing empties the batch, so the next case finds exactly one sprite again, at index 0.
      shots->Batch(kBatchBuiltInAdd).Draw();
      shots->DeleteShot(s);
    }
  }
}

TEST_F(PlayerShotColours, AScriptBulletDrawsOnThePlayerListsByItsEntry) {
  Solid("player.png", 64, 64, 0xFFFFFFFF);
  ASSERT_TRUE(LoadPlayer("#PlayerShotData\nShotImage = \"player.png\"\n"
                         "ShotData { id = 1 rect = (0, 0, 16, 16) render = ALPHA alpha = 200 }\n"
                         "ShotData { id = 2 rect = (0, 0, 16, 16) render = ADD }\n"));
  auto* a = new CSTGPlayerShot01(200, 200, 0, 270, 1.0, 1, 1);
  auto* b = new CSTGPlayerShot01(200, 200, 0, 270, 1.0, 1, 2);
  RegisterPlayerShot(a);
  RegisterPlayerShot(b);
  a->Render();
  b->Render();
  EXPECT_EQ(Sprites(kBatchPlayerAlpha), 1);
  EXPECT_EQ(Sprites(kBatchPlayerAdd), 1);
  // The entry's alpha of 200 is 0xC8, and it appears in all four channels, colour as well as
  // alpha.
  EXPECT_EQ(Corner(kBatchPlayerAlpha, 0, 0).diffuse, 0xC8C8C8C8u);
  // Without an entry it draws nothing.
  auto* none = new CSTGPlayerShot01(200, 200, 0, 270, 1.0, 1, 9);
  RegisterPlayerShot(none);
  // Cleared by hand, so the check does not depend on what the constructor found for id 9. The
  // batches were not drawn in between, so the total stays at the two sprites of a and b.
  none->m_shotData = nullptr;
  none->Render();
  EXPECT_EQ(Sprites(kBatchPlayerAlpha) + Sprites(kBatchPlayerAdd), 2);
}

}  // namespace
}  // namespace shot_test
