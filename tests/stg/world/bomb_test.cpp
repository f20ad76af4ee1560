// The built-in bombs: when they act, the areas they register, the parts they spawn and when
// those end, their sounds, dimming, invincibility and item collection, their end with the
// cut-in, the homing turn rule and the order of their random draws.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/real_to_int.h"
#include "base/task_id.h"
#include "stg/play/stg_system.h"
#include "stg/player/player_base.h"
#include "stg/player/player_world.h"
#include "stg/world/background_stage.h"
#include "stg/world/bomb_1a.h"
#include "stg/world/bomb_1b2.h"
#include "stg/world/bomb_base.h"
#include "stg/world/border.h"
#include "stg/world/items.h"
#include "stg/world/stg_effect_base.h"
#include "stg/world/stg_task_effect.h"
#include "stg/support/play_tasks.h"
#include "stg/support/recording_collision_resolver.h"

namespace {

using stg_fakes::HitCall;

// Sounds by the frame they were asked for.
class SoundWorld : public CSTGPlayerWorld {
 public:
  void PlaySystemSE(int id) override { sounds.push_back({frame, id}); }
  std::vector<int> FramesOf(int id) const {
    std::vector<int> out;
    for (const auto& [f, s] : sounds) {
      if (s == id) out.push_back(f);
    }
    return out;
  }
  int frame = 0;
  std::vector<std::pair<int, int>> sounds;
};

// The stage background, noting what the bombs ask of it.
class FadeRecorder : public CSTGBackGroundBase {
 public:
  void Work() override {}
  void Render() override {}
  void SetFade(int32_t dir) override { fades.push_back(dir); }
  std::vector<int32_t> fades;
};

class BombTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlayerWorld(&world);
    SetGameRandom(&random);
    tasks.AddTask(new CSTGTaskEffect, TASK_EFFECT, 3, 3);
    tasks.AddTaskByType(TASK_ITEM, 0);
    background = new FadeRecorder;
    tasks.AddTask(background, TASK_STAGE_BACKGROUND, 0, 0);
    player = new CSTGPlayerBase;
    player->m_x = 200;
    player->m_y = 400;
    tasks.AddTask(player, TASK_PLAYER, 1, 3);
  }
  void TearDown() override {
    g_pSTGTaskEffect->DeleteAllEffects();
    SetGameRandom(nullptr);
    SetPlayerWorld(nullptr);
  }
  // One frame of the effects' work; the bomb circles of that frame.
  std::vector<HitCall> Frame() {
    hits.calls.clear();
    for (int layer = 0; layer < CSTGTaskEffect::kWorkLayers; ++layer) g_pSTGTaskEffect->WorkLayer(layer);
    ++world.frame;
    return hits.Of(HitCall::kBombCircle);
  }
  std::vector<HitCall> CirclesOf(const std::vector<HitCall>& calls, float radius) const {
    std::vector<HitCall> out;
    for (const HitCall& c : calls) {
      if (c.r == radius) out.push_back(c);
    }
    return out;
  }
  CSTGEffectBase* Bomb() const { return g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_BOMB); }
  // The live effects of a class that hold fresh ids, in id order.
  template <typename T>
  std::vector<T*> Live() const {
    std::vector<T*> out;
    for (int32_t id = CSTGTaskEffect::kFirstId; id < CSTGTaskEffect::kFirstId + 1000; ++id) {
      if (T* e = dynamic_cast<T*>(g_pSTGTaskEffect->GetEffect(id))) out.push_back(e);
    }
    return out;
  }
  template <typename T>
  T* Add(T* effect) {
    g_pSTGTaskEffect->AddEffect(effect, 0);
    return effect;
  }
  // Frames until every effect has gone (at most `limit`).
  int RunOut(int limit) {
    int n = 0;
    while (g_pSTGTaskEffect->EffectCount() > 0 && n < limit) {
      Frame();
      ++n;
    }
    return n;
  }

  MersenneTwister random{2024};
  SoundWorld world;
  stg_fakes::SystemTask system;
  CSTGSystem play;
  stg_fakes::PlayTaskManager tasks;
  stg_fakes::RecordingCollisionResolver hits;
  FadeRecorder* background = nullptr;
  CSTGPlayerBase* player = nullptr;
};

TEST_F(BombTest, DiscsActAfterTheCutInGrowUntilFrame167AndEndWithTheCutIn) {
  float x = 200, y = 300;
  g_pSTGTaskEffect->AddEffect(new CSTGEffectBase, EFFECT_ID_PLAYER_CUTIN);
  ASSERT_TRUE(StartBuiltInBomb(1, true, &x, &y));
  EXPECT_FALSE(StartBuiltInBomb(1, true, &x, &y));  // one bomb at a time
  EXPECT_EQ(player->m_invincibility, 240);
  int frame = 0;
  for (; frame <= 48; ++frame) EXPECT_TRUE(Frame().empty()) << frame;
  float radius = 0;
  for (; frame <= 240; ++frame) {
    std::vector<HitCall> areas = Frame();
    ASSERT_EQ(areas.size(), 3u) << frame;
    for (const HitCall& a : areas) {
      EXPECT_EQ(a.x, 200);
      EXPECT_EQ(a.y, 300);
      EXPECT_EQ(a.side, 2);
      EXPECT_EQ(a.damage, 3.5);
      EXPECT_EQ(a.flag, 1);
      EXPECT_EQ(a.owner, EFFECT_ID_PLAYER_BOMB);
    }
    if (frame == 167) radius = areas[1].r;
    if (frame > 167) EXPECT_EQ(areas[1].r, radius) << frame;
  }
  EXPECT_NEAR(radius, 152.32, 0.01);
  EXPECT_EQ(world.FramesOf(4), std::vector<int>{48});
  EXPECT_NE(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_CUTIN), nullptr);
  EXPECT_TRUE(Frame().empty());  // frame 241 ends it, and the cut-in with it
  EXPECT_EQ(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_BOMB), nullptr);
  EXPECT_EQ(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_CUTIN), nullptr);
}

// Every controller of the first character: the key that starts it, its invincibility, the
// background dimmed from its start to its end, items collected from frame 49 on, its last
// frame, the cut-in ended with it, and parts that all end by themselves.
TEST_F(BombTest, EachControllerRunsToItsEndFrame) {
  struct Case {
    const char* name;
    int32_t kind;
    bool slow;
    int32_t invincible;
    int last_frame;  // the last frame it works; the next one ends it
  } cases[] = {
      {"1A1", 0, true, 360, 360},
      {"1A2", 0, false, 180, 180},
      {"1B1", 1, true, 240, 240},
      {"1B2", 1, false, 240, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    background->fades.clear();
    player->m_invincibility = 0;
    world.frame = 0;
    auto* item = new CSTGItem_Score(100, 100);
    g_pSTGItemManager->AddItem(item);
    g_pSTGTaskEffect->AddEffect(new CSTGEffectBase, EFFECT_ID_PLAYER_CUTIN);
    float x = 200, y = 400;
    ASSERT_TRUE(StartBuiltInBomb(c.kind, c.slow, &x, &y));
    EXPECT_EQ(player->m_invincibility, c.invincible);
    EXPECT_EQ(background->fades, std::vector<int32_t>{1});
    for (int frame = 0; frame <= c.last_frame; ++frame) {
      item->m_autoCollect = 0;
      Frame();
      ASSERT_NE(Bomb(), nullptr) << frame;
      EXPECT_EQ(item->m_autoCollect, frame > 48 ? 1 : 0) << frame;
    }
    EXPECT_EQ(background->fades, std::vector<int32_t>{1});
    Frame();
    EXPECT_EQ(Bomb(), nullptr);
    EXPECT_EQ(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_CUTIN), nullptr);
    EXPECT_EQ(background->fades, (std::vector<int32_t>{1, 0}));
    EXPECT_LT(RunOut(400), 400);
    g_pSTGItemManager->DeleteAllItems();
  }
  // A kind without bombs of its own starts nothing.
  float x = 0, y = 0;
  EXPECT_FALSE(StartBuiltInBomb(5, false, &x, &y));
  EXPECT_EQ(Bomb(), nullptr);
}

// Seven homing spheres, one every 20 frames from 60, each from where the player is then and
// timed to burst at the controller's frame 359.
TEST_F(BombTest, HomingSpheresLeaveFromThePlayerAndBurstTogether) {
  float x = 200, y = 400;
  ASSERT_TRUE(StartBuiltInBomb(0, true, &x, &y));
  struct Born {
    int frame;
    float x, y;
    int32_t explosion_time;
  };
  std::vector<Born> born;
  std::vector<int> burst_frames;
  size_t spheres_before = 0;
  for (int frame = 0; frame <= 400; ++frame) {
    player->m_x = 100.0f + static_cast<float>(frame);
    const size_t explosions_before = Live<CSTGBomb1A_Explosion>().size();
    Frame();
    std::vector<CSTGBomb1A1_Sphere1*> spheres = Live<CSTGBomb1A1_Sphere1>();
    if (spheres.size() > spheres_before) {
      const CSTGBomb1A1_Sphere1* s = spheres.back();
      // Its first frame has moved it 5.1 along its course.
      const double a = s->m_angle * kDegreesToRadians;
      born.push_back({frame, static_cast<float>(s->m_x - std::cos(a) * 5.1f),
                      static_cast<float>(s->m_y - std::sin(a) * 5.1f), s->m_explosionTime});
    }
    spheres_before = spheres.size();
    if (Live<CSTGBomb1A_Explosion>().size() > explosions_before) burst_frames.push_back(frame);
  }
  ASSERT_EQ(born.size(), 7u);
  for (size_t i = 0; i < born.size(); ++i) {
    SCOPED_TRACE(i);
    const int f = 60 + 20 * static_cast<int>(i);
    EXPECT_EQ(born[i].frame, f);
    EXPECT_NEAR(born[i].x, 100.0f + static_cast<float>(f), 0.01);
    EXPECT_NEAR(born[i].y, 400.0f, 0.01);
    EXPECT_EQ(born[i].explosion_time, 359 - f);
  }
  EXPECT_EQ(world.FramesOf(3), (std::vector<int>{60, 80, 100, 120, 140, 160, 180}));
  // Nothing touched an enemy: all seven burst on the controller's frame 359.
  EXPECT_EQ(burst_frames, std::vector<int>{359});
  EXPECT_EQ(world.FramesOf(9), std::vector<int>(7, 359));
}

// The turn rule: the difference to the target truncated to whole degrees; left for 0 < d <= 180
// or d < -179, right for d > 180 or -179 <= d < 0, none for d = 0. Without an enemy the target
// is the player; without both the course stays.
TEST_F(BombTest, HomingSpheresTurnByTheTruncatedDifference) {
  struct Case {
    float direction;
    double enemy_angle;  // kNoEnemyAngle: none
    bool player;
    float turned;
  } cases[] = {
      {10, 100, true, 12.5f},
      {10, 190, true, 12.5f},
      {10, 191, true, 7.5f},
      {200, 21, true, 197.5f},
      {200, 20, true, 202.5f},
      {10, 10.9, true, 10.0f},
      {10, 9.5, true, 10.0f},     // -0.5 truncates to 0
      {1, -30, true, 358.5f},     // the target normalised to 330, the course to 0..360
      {359, 360.5, true, 1.5f},   // 0.5 against 359: d = -358
      {0, CSTGTaskHit::kNoEnemyAngle, true, 2.5f},   // the player lies at 90
      {180, CSTGTaskHit::kNoEnemyAngle, true, 177.5f},
      {0, CSTGTaskHit::kNoEnemyAngle, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.direction << " to " << c.enemy_angle);
    player->m_x = 100;
    player->m_y = 300;
    if (!c.player) tasks.DeleteTask(TASK_PLAYER);
    hits.angle_to_enemy = c.enemy_angle;
    auto* s = Add(new CSTGBomb1A1_Sphere1(100, 100, c.direction, 179));
    // Its first frame keeps the course; the player's direction is taken from where it is
    // then (it stays below the sphere).
    s->m_speed = -0.1f;
    s->Work();
    EXPECT_EQ(s->m_angle, c.direction);
    s->m_speed = -0.1f;
    s->m_x = 100;
    s->m_y = 100;
    s->Work();
    EXPECT_FLOAT_EQ(s->m_angle, c.turned);
    g_pSTGTaskEffect->DeleteAllEffects();
    if (!c.player) {
      player = new CSTGPlayerBase;
      tasks.AddTask(player, TASK_PLAYER, 1, 3);
    }
  }
}

// A homing sphere's life: circles of 25 with damage 1 until its time, the turn rate 10 from its
// frame 60, the speed limited to 10; at its time, or when its area touches an enemy, it becomes
// an explosion of 128 with damage 4 for 60 frames.
TEST_F(BombTest, HomingSphereBurstsAtItsTimeOrOnATouch) {
  auto* s = Add(new CSTGBomb1A1_Sphere1(100, 100, 0, 179));
  const int32_t id = s->m_taskId;
  int circles = 0;
  for (int frame = 0; frame < 179; ++frame) {
    std::vector<HitCall> areas = Frame();
    ASSERT_EQ(areas.size(), 1u) << frame;
    EXPECT_EQ(areas[0].r, 25.0f);
    EXPECT_EQ(areas[0].damage, 1.0);
    EXPECT_EQ(areas[0].owner, id);
    EXPECT_EQ(s->m_turnRate, frame >= 60 ? 10.0f : 2.5f) << frame;
    EXPECT_LE(s->m_speed, 10.0f);
    ++circles;
  }
  EXPECT_EQ(s->m_speed, 10.0f);
  EXPECT_GT(s->m_pulse, 0.67f);
  EXPECT_LT(s->m_pulse, 0.77f);
  EXPECT_TRUE(world.sounds.empty());
  // Frame 179: the burst, which works at once in the same walk.
  std::vector<HitCall> areas = Frame();
  EXPECT_EQ(g_pSTGTaskEffect->GetEffect(id), nullptr);
  EXPECT_EQ(world.FramesOf(9), std::vector<int>{179});
  int burst = 0;
  while (!areas.empty()) {
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].r, 128.0f);
    EXPECT_EQ(areas[0].damage, 4.0);
    ++burst;
    areas = Frame();
  }
  EXPECT_EQ(burst, 60);
  EXPECT_EQ(g_pSTGTaskEffect->EffectCount(), 0u);

  // The resolver's call on a touch.
  auto* touched = Add(new CSTGBomb1A1_Sphere1(150, 120, 0, 179));
  Frame();
  touched->Hit();
  EXPECT_EQ(Live<CSTGBomb1A1_Sphere1>().size(), 0u);
  std::vector<CSTGBomb1A_Explosion*> explosions = Live<CSTGBomb1A_Explosion>();
  ASSERT_EQ(explosions.size(), 1u);
  EXPECT_NEAR(explosions[0]->m_x, 155.1f, 0.01);
  EXPECT_EQ(explosions[0]->m_y, 120.0f);
  EXPECT_EQ(world.FramesOf(9).size(), 2u);
}

// The returning fan: eight spheres at 50, 55, ..., 85 from the player, pointing 270 down to
// 315; each slows to a stop in 45 frames, turns back, and bursts on its frame 90.
TEST_F(BombTest, ReturningSpheresFanOutStopTurnAndBurst) {
  float x = 200, y = 400;
  ASSERT_TRUE(StartBuiltInBomb(0, false, &x, &y));
  std::vector<std::pair<int, float>> born;  // frame, direction
  size_t before = 0;
  for (int frame = 0; frame <= 180; ++frame) {
    Frame();
    std::vector<CSTGBomb1A2_Sphere1*> spheres = Live<CSTGBomb1A2_Sphere1>();
    if (frame <= 85 && spheres.size() > before) born.push_back({frame, spheres.back()->m_angle});
    before = spheres.size();
  }
  EXPECT_EQ(born, (std::vector<std::pair<int, float>>{
                      {50, 270}, {55, 225}, {60, 180}, {65, 135}, {70, 90}, {75, 45}, {80, 0}, {85, 315}}));
  EXPECT_EQ(world.FramesOf(3), (std::vector<int>{50, 55, 60, 65, 70, 75, 80, 85}));
  EXPECT_EQ(world.FramesOf(9), (std::vector<int>{140, 145, 150, 155, 160, 165, 170, 175}));

  g_pSTGTaskEffect->DeleteAllEffects();
  auto* s = Add(new CSTGBomb1A2_Sphere1(100, 100, 0));
  const int32_t id = s->m_taskId;
  float farthest = 0;
  for (int frame = 0; frame < 90; ++frame) {
    std::vector<HitCall> areas = Frame();
    ASSERT_EQ(areas.size(), 1u) << frame;
    EXPECT_EQ(areas[0].r, 25.0f);
    EXPECT_EQ(areas[0].damage, 3.0);
    if (frame == 44) {
      EXPECT_NEAR(s->m_speed, 0.0f, 1e-4);
      farthest = s->m_x;
    }
    if (frame == 45) EXPECT_EQ(s->m_angle, 180.0f);
  }
  // 15 down to 0 in 45 steps of a third: 330 pixels out.
  EXPECT_NEAR(farthest, 430.0f, 0.01);
  EXPECT_LT(s->m_x, farthest - 200.0f);
  Frame();
  EXPECT_EQ(g_pSTGTaskEffect->GetEffect(id), nullptr);
  EXPECT_EQ(Live<CSTGBomb1A_Explosion>().size(), 1u);
}

// Four squares 255 pixels out at frame 48, blue above and below, red left and right; twelve
// blasts over the field from frame 80 to 135, every other one with a sound.
TEST_F(BombTest, SquaresAndBlastsOfTheSecondBomb) {
  float x = 200, y = 240;
  ASSERT_TRUE(StartBuiltInBomb(1, false, &x, &y));
  std::vector<int> blast_frames;
  for (int frame = 0; frame <= 240; ++frame) {
    const size_t before = Live<CSTGBomb1B2_Explosion>().size();
    Frame();
    if (frame == 47) EXPECT_TRUE(Live<CSTGBomb1B2_Square>().empty());
    if (frame == 48) {
      std::vector<CSTGBomb1B2_Square*> squares = Live<CSTGBomb1B2_Square>();
      ASSERT_EQ(squares.size(), 4u);
      struct Want {
        float x, y, direction;
        int32_t red, blue;
      } want[] = {{200, 495, 90, 128, 255}, {200, -15, 270, 128, 255}, {455, 240, 0, 255, 128},
                  {-55, 240, 180, 255, 128}};
      for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(squares[i]->m_x, want[i].x, 0.01);
        EXPECT_NEAR(squares[i]->m_y, want[i].y, 0.01);
        EXPECT_EQ(squares[i]->m_angle, want[i].direction);
        EXPECT_EQ(squares[i]->m_red, want[i].red);
        EXPECT_EQ(squares[i]->m_green, 128);
        EXPECT_EQ(squares[i]->m_blue, want[i].blue);
      }
    }
    std::vector<CSTGBomb1B2_Explosion*> blasts = Live<CSTGBomb1B2_Explosion>();
    if (blasts.size() > before) {
      blast_frames.push_back(frame);
      const CSTGBomb1B2_Explosion* b = blasts.back();
      EXPECT_GE(b->m_x, 32.0f);
      EXPECT_LE(b->m_x, 32.0f + 448.0f);
      EXPECT_GE(b->m_y, 16.0f);
      EXPECT_LE(b->m_y, 16.0f + 480.0f);
    }
  }
  EXPECT_EQ(blast_frames, (std::vector<int>{80, 85, 90, 95, 100, 105, 110, 115, 120, 125, 130, 135}));
  EXPECT_EQ(world.FramesOf(4), std::vector<int>{48});
  EXPECT_EQ(world.FramesOf(9), (std::vector<int>{80, 90, 100, 110, 120, 130}));
}

// A square's circles of 256 with damage 3 from its frame 17; from frame 25 it grows and dims by
// 0.01 a frame and ends once dark. A blast's circles of 64 with damage 3 for 60 frames.
TEST_F(BombTest, SquaresDimAwayAndBlastsLastSixtyFrames) {
  auto* square = Add(new CSTGBomb1B2_Square(100, 100, 90, 255, 128));
  int first = -1, last = -1;
  int frame = 0;
  for (; frame < 300 && Live<CSTGBomb1B2_Square>().size() == 1; ++frame) {
    std::vector<HitCall> areas = Frame();
    if (areas.empty()) continue;
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].r, 256.0f);
    EXPECT_EQ(areas[0].damage, 3.0);
    EXPECT_EQ(areas[0].x, 100.0f);  // speed 0: it stays
    if (first < 0) first = frame;
    last = frame;
    if (frame == 30) EXPECT_NEAR(square->m_scale, 2.0f + 6 * 0.05f, 1e-4);
  }
  EXPECT_EQ(first, 17);
  // Dark after 100 or 101 steps of 0.01 in single precision from frame 25; the next frame
  // ends it.
  EXPECT_GE(last, 124);
  EXPECT_LE(last, 125);
  EXPECT_EQ(frame, last + 2);

  g_pSTGTaskEffect->DeleteAllEffects();
  Add(new CSTGBomb1B2_Explosion);
  int circles = 0;
  for (std::vector<HitCall> areas = Frame(); !areas.empty(); areas = Frame()) {
    EXPECT_EQ(areas[0].r, 64.0f);
    EXPECT_EQ(areas[0].damage, 3.0);
    ++circles;
  }
  EXPECT_EQ(circles, 60);
  EXPECT_EQ(g_pSTGTaskEffect->EffectCount(), 0u);
}

// Replays depend on the order of the generator's draws: a homing sphere's direction (drawn by
// the controller) before its colour; a burst's colour before its two angles; a blast's position
// before its angles and its colour.
TEST_F(BombTest, PartsDrawTheGeneratorInTheirOrder) {
  MersenneTwister copy = random;
  auto* burst = new CSTGBomb1A_Explosion(0, 0);
  EXPECT_EQ(burst->m_red, RealToInt(copy.GetReal(0, 255)));
  EXPECT_EQ(burst->m_green, RealToInt(copy.GetReal(0, 255)));
  EXPECT_EQ(burst->m_blue, RealToInt(copy.GetReal(0, 255)));
  EXPECT_EQ(burst->m_angles[0], static_cast<float>(copy.GetReal(0, 360)));
  EXPECT_EQ(burst->m_angles[1], static_cast<float>(copy.GetReal(0, 360)));
  delete burst;

  auto* blast = new CSTGBomb1B2_Explosion;
  EXPECT_EQ(blast->m_x, static_cast<float>(32 + copy.GetReal(0, 448)));
  EXPECT_EQ(blast->m_y, static_cast<float>(16 + copy.GetReal(0, 480)));
  EXPECT_EQ(blast->m_angles[0], static_cast<float>(copy.GetReal(0, 360)));
  EXPECT_EQ(blast->m_angles[1], static_cast<float>(copy.GetReal(0, 360)));
  EXPECT_EQ(blast->m_red, RealToInt(copy.GetReal(0, 255)));
  EXPECT_EQ(blast->m_green, RealToInt(copy.GetReal(0, 255)));
  EXPECT_EQ(blast->m_blue, RealToInt(copy.GetReal(0, 255)));
  delete blast;

  float x = 200, y = 400;
  ASSERT_TRUE(StartBuiltInBomb(0, true, &x, &y));
  for (int frame = 0; frame <= 60; ++frame) Frame();
  std::vector<CSTGBomb1A1_Sphere1*> spheres = Live<CSTGBomb1A1_Sphere1>();
  ASSERT_EQ(spheres.size(), 1u);
  const float direction = static_cast<float>(copy.GetReal(0, 360));
  EXPECT_EQ(spheres[0]->m_red, RealToInt(copy.GetReal(0, 255)));
  EXPECT_EQ(spheres[0]->m_green, RealToInt(copy.GetReal(0, 255)));
  EXPECT_EQ(spheres[0]->m_blue, RealToInt(copy.GetReal(0, 255)));
  // Its first frame turned it by 2.5 at most.
  EXPECT_NEAR(spheres[0]->m_angle, direction, 2.51);
}

// The border dims the background as a bomb does; one of no frames has no size and ends on its
// next frame instead of drawing at a scale of 0 x infinity.
TEST_F(BombTest, TheBorderDimsTheBackgroundAndOneOfNoFramesHasNoSize) {
  g_pSTGTaskEffect->AddEffect(new CSTGSuperNaturalBorder(0), EFFECT_ID_BORDER);
  EXPECT_EQ(background->fades, std::vector<int32_t>{1});
  CSTGSuperNaturalBorder* border = FindBorder();
  ASSERT_NE(border, nullptr);
  Frame();
  EXPECT_EQ(border->m_scale, 0.0f);
  EXPECT_EQ(border->m_x, 200.0f);
  Frame();
  EXPECT_EQ(FindBorder(), nullptr);
}

}  // namespace
