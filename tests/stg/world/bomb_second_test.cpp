// The second character's bombs: each controller's end frame, invincibility, background fade,
// sounds and item collection; the stars' stream and ring with their draws; the beams' segments,
// fades and turning; real bomb areas against an enemy and bullets; and what they draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/error_log.h"
#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/task_id.h"
#include "directx/direct_graphics.h"
#include "directx/system_sound.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/app_dir.h"
#include "platform/gfx_recording_device.h"
#include "platform/snd_device.h"
#include "platform/temp_folder.h"
#include "stg/play/stg_system.h"
#include "stg/player/player_base.h"
#include "stg/support/play_tasks.h"
#include "stg/support/recording_collision_resolver.h"
#include "stg/world/background_stage.h"
#include "stg/world/bomb_base.h"
#include "stg/world/bomb_second.h"
#include "stg/world/items.h"
#include "stg/world/stg_effect_base.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/world_fixture.h"

namespace {

using stg_fakes::HitCall;

constexpr int32_t kTelviaA = 10;
constexpr int32_t kTelviaB = 11;

// The stage background as the bombs see it: its fade calls.
class FadeProbe : public CSTGBackGroundBase {
 public:
  void SetFade(int32_t dir) override { last = dir; }
  int32_t last = -1;  // the last word: 1 dims, 0 brightens again
};

class SecondBombs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The game's own sounds and pictures, as a player's folder holds them.
    const std::string source = QV_TEST_SOURCE_DIR;
    std::filesystem::create_directory_symlink(source + "/assets/game/se", app.OsPathOf("se"));
    std::filesystem::create_directory_symlink(source + "/assets/data/img", app.OsPathOf("img"));
    plat::SetAppDirectory(app.Os());
    sound = std::make_unique<CSystemSound>(nullptr, 1, snd::Device::OpenManual());
    sound->LoadSystemSEs();
    random = std::make_unique<MersenneTwister>(777);
    SetGameRandom(random.get());
    tasks.AddTask(new CSTGTaskEffect, TASK_EFFECT, 3, 3);
    tasks.AddTaskByType(TASK_ITEM, 0);
    background = new FadeProbe;
    tasks.AddTask(background, TASK_STAGE_BACKGROUND, 0, 0);
    player = new CSTGPlayerBase;
    player->m_x = 200;
    player->m_y = 400;
    tasks.AddTask(player, TASK_PLAYER, 1, 3);
  }
  void TearDown() override {
    tasks.ClearTasks(0);
    SetGameRandom(nullptr);
  }

  // Starts the bomb with the player's cut-in as the player does.
  void Start(int32_t kind, bool slow) {
    g_pSTGTaskEffect->AddEffect(new CSTGEffectBase, EFFECT_ID_PLAYER_CUTIN);
    float x = player->m_x, y = player->m_y;
    ASSERT_TRUE(StartBuiltInBomb(kind, slow, &x, &y));
  }
  CSTGEffectBase* Bomb() const { return g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_BOMB); }
  // One frame of the effects' work: the bomb areas registered in it and the system sounds
  // asked for.
  std::vector<HitCall> Frame() {
    hits.calls.clear();
    for (int layer = 0; layer < CSTGTaskEffect::kWorkLayers; ++layer) g_pSTGTaskEffect->WorkLayer(layer);
    sounds.clear();
    for (const SystemSEEntry& e : sound->GetSystemSEs()) {
      SoundDataBase* s = sound->FindSound("se\\" + e.file);
      if (s != nullptr && s->IsPending()) sounds.push_back(e.id);
    }
    sound->Update();
    std::vector<HitCall> areas;
    for (const HitCall& c : hits.calls) {
      if (c.kind == HitCall::kBombCircle || c.kind == HitCall::kBombSegment) areas.push_back(c);
    }
    return areas;
  }
  CSTGItemBase* AddItem() {
    auto* item = new CSTGItem_Score(100, 100);
    g_pSTGItemManager->AddItem(item);
    return item;
  }
  // The stars alive, by id.
  std::vector<CSTGBomb2AStar*> Stars() const {
    std::vector<CSTGBomb2AStar*> out;
    for (int32_t id = CSTGTaskEffect::kFirstId; id < CSTGTaskEffect::kFirstId + 200; ++id) {
      if (auto* s = dynamic_cast<CSTGBomb2AStar*>(g_pSTGTaskEffect->GetEffect(id))) out.push_back(s);
    }
    return out;
  }

  TempFolder app;
  CError log;
  std::unique_ptr<CSystemSound> sound;
  std::unique_ptr<MersenneTwister> random;
  stg_fakes::SystemTask system;
  CSTGSystem play;
  stg_fakes::PlayTaskManager tasks;
  stg_fakes::RecordingCollisionResolver hits;
  FadeProbe* background = nullptr;
  CSTGPlayerBase* player = nullptr;
  std::vector<int> sounds;
};

// Every controller: invincible for its frames, the background dimmed while it lives, nothing
// until the cut-in has run, items collected from its first acting frame, its sound at frame 48,
// and its end (with the cut-in) at its last frame.
TEST_F(SecondBombs, EachControllerRunsToItsEndFrame) {
  struct Case {
    int32_t kind;
    bool slow;
    int32_t invincible;
    int first_area, first_collect, end;  // frames, as the controller's counter before the Work
    int sound;
  } cases[] = {
      {kTelviaA, true, 300, 51, 51, 301, 5},
      {kTelviaA, false, 240, 48, 49, 241, 5},
      {kTelviaB, true, 408, 49, 49, 409, 7},
      {kTelviaB, false, 348, 49, 49, 349, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << (c.slow ? " slow" : " normal"));
    player->m_invincibility = 0;
    background->last = -1;
    CSTGItemBase* item = AddItem();
    Start(c.kind, c.slow);
    EXPECT_EQ(player->m_invincibility, c.invincible);
    EXPECT_EQ(background->last, 1);
    int first_area = -1, first_collect = -1, frame = 0;
    std::vector<int> sound_frames;
    bool dimmed = true;
    for (; Bomb() != nullptr && frame < 1000; ++frame) {
      dimmed = dimmed && background->last == 1;
      const bool areas = !Frame().empty();
      if (areas && first_area < 0) first_area = frame;
      if (item->m_autoCollect == 1 && first_collect < 0) first_collect = frame;
      if (std::count(sounds.begin(), sounds.end(), c.sound) > 0) sound_frames.push_back(frame);
    }
    EXPECT_EQ(frame - 1, c.end);
    EXPECT_TRUE(dimmed);
    EXPECT_EQ(first_area, c.first_area);
    EXPECT_EQ(first_collect, c.first_collect);
    EXPECT_EQ(sound_frames, std::vector<int>{48});
    EXPECT_EQ(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_CUTIN), nullptr);
    EXPECT_EQ(background->last, 0);
    g_pSTGTaskEffect->DeleteAllEffects();
    g_pSTGItemManager->DeleteAllItems();
  }
}

// The player's keys pick the controller; one bomb runs at a time.
TEST_F(SecondBombs, TheKeysPickTheControllerAndOneRunsAtATime) {
  struct Case {
    int32_t kind;
    bool slow;
    bool (*is)(CSTGEffectBase*);
  } cases[] = {
      {kTelviaA, true, [](CSTGEffectBase* b) { return dynamic_cast<CSTGBomb2A1*>(b) != nullptr; }},
      {kTelviaA, false, [](CSTGEffectBase* b) { return dynamic_cast<CSTGBomb2A2*>(b) != nullptr; }},
      {kTelviaB, true, [](CSTGEffectBase* b) { return dynamic_cast<CSTGBomb2B1*>(b) != nullptr; }},
      {kTelviaB, false, [](CSTGEffectBase* b) { return dynamic_cast<CSTGBomb2B2*>(b) != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << (c.slow ? " slow" : " normal"));
    float x = 0, y = 0;
    ASSERT_TRUE(StartBuiltInBomb(c.kind, c.slow, &x, &y));
    EXPECT_TRUE(c.is(Bomb()));
    EXPECT_FALSE(StartBuiltInBomb(kTelviaB, !c.slow, &x, &y));
    EXPECT_EQ(g_pSTGTaskEffect->EffectCount(), 1u);
    g_pSTGTaskEffect->DeleteAllEffects();
  }
}

// The stream: a star from the player's current position on frames 51, 54, ..., 177 with its
// direction, size, spin and colour drawn in that order; sound 6 every fourth star; items
// collected only on the frames that make a star.
TEST_F(SecondBombs, TheStreamOfStarsFollowsThePlayer) {
  Start(kTelviaA, true);
  MersenneTwister expected = *random;
  std::vector<int> star_frames, sound6_frames;
  int32_t newest = 0;  // ids are handed out in rising order
  for (int frame = 0; frame <= 300; ++frame) {
    player->m_x = 100.0f + frame;
    CSTGItemBase* item = frame > 48 ? AddItem() : nullptr;
    Frame();
    if (std::count(sounds.begin(), sounds.end(), 6) > 0) sound6_frames.push_back(frame);
    const std::vector<CSTGBomb2AStar*> stars = Stars();
    const bool made = !stars.empty() && stars.back()->m_taskId > newest;
    if (made) {
      newest = stars.back()->m_taskId;
      star_frames.push_back(frame);
      CSTGBomb2AStar* s = stars.back();
      const float direction = static_cast<float>(expected.GetReal(255.0, 295.0));
      const float size = static_cast<float>(expected.GetReal(1.0, 3.0));
      const float spin = static_cast<float>(expected.GetReal(-3.0, 3.0));
      uint32_t colour = 0xFF000000u;
      for (int shift : {16, 8, 0}) {
        colour |= static_cast<uint32_t>(static_cast<int32_t>(32.0 + expected.GetReal(0.0, 128.0))) << shift;
      }
      EXPECT_EQ(s->m_direction, direction);
      EXPECT_EQ(s->m_size, size);
      EXPECT_EQ(s->m_spin, spin);
      EXPECT_EQ(s->m_colour, colour);
      EXPECT_EQ(s->m_speed, static_cast<float>(0.01f * 1.1));  // it has moved once
      // Made at the player and moved one step along its direction.
      EXPECT_NEAR(s->m_x, player->m_x + std::cos(direction * kDegreesToRadians) * s->m_speed, 1e-3);
    }
    if (item != nullptr) EXPECT_EQ(item->m_autoCollect, made ? 1 : 0) << frame;
    g_pSTGItemManager->DeleteAllItems();
  }
  std::vector<int> want_stars, want_sounds;
  for (int c = 51; c <= 177; c += 3) want_stars.push_back(c);
  for (int c = 60; c <= 168; c += 12) want_sounds.push_back(c);
  EXPECT_EQ(star_frames.size(), 43u);
  EXPECT_EQ(star_frames, want_stars);
  EXPECT_EQ(sound6_frames, want_sounds);
}

// The ring: all 24 stars at frame 48 from the point of use, three sizes in each of eight
// directions, with the spin and colour of the direction; nothing is made later.
TEST_F(SecondBombs, TheRingOfStarsComesAtOnce) {
  g_pSTGTaskEffect->AddEffect(new CSTGEffectBase, EFFECT_ID_PLAYER_CUTIN);
  float x = 150, y = 350;
  ASSERT_TRUE(StartBuiltInBomb(kTelviaA, false, &x, &y));
  for (int frame = 0; frame < 48; ++frame) Frame();
  EXPECT_EQ(CSTGBomb2AStar::LiveStars(), 0);
  MersenneTwister expected = *random;
  Frame();
  const std::vector<CSTGBomb2AStar*> stars = Stars();
  ASSERT_EQ(stars.size(), 24u);
  const uint32_t colours[3] = {0xFF303060u, 0xFF306030u, 0xFF603030u};
  for (int k = 0; k < 8; ++k) {
    for (int i = 1; i <= 3; ++i) {
      SCOPED_TRACE(testing::Message() << "k " << k << " i " << i);
      const CSTGBomb2AStar* s = stars[k * 3 + i - 1];
      const float direction = static_cast<float>(45.0 * k + expected.GetReal(-15.0, 15.0));
      EXPECT_EQ(s->m_direction, direction);
      EXPECT_FLOAT_EQ(s->m_size, 1.2f * i);
      EXPECT_EQ(s->m_spin, k % 2 == 0 ? -2.0f : 2.0f);
      EXPECT_EQ(s->m_colour, colours[k % 3]);
      EXPECT_EQ(s->m_speed, 2.0f);
      EXPECT_NEAR(s->m_x, 150 + 2 * std::cos(direction * kDegreesToRadians), 1e-4);
      EXPECT_NEAR(s->m_y, 350 + 2 * std::sin(direction * kDegreesToRadians), 1e-4);
    }
  }
  player->m_x = 10;  // the ring does not follow the player
  for (int frame = 49; frame <= 241; ++frame) {
    const uint32_t draws_before = MersenneTwister(*random).GenRand();
    Frame();
    EXPECT_EQ(MersenneTwister(*random).GenRand(), draws_before) << frame;  // no more draws
  }
  EXPECT_EQ(Bomb(), nullptr);
  // The sideways stars have left the field; the upward ones are still on their way.
  EXPECT_LT(CSTGBomb2AStar::LiveStars(), 24);
  EXPECT_GT(CSTGBomb2AStar::LiveStars(), 0);
}

// A bomb run again from the same seed gives the same play: the same areas every frame and the
// stars turned alike (their own generator has started again once the first run's stars went).
TEST_F(SecondBombs, ABombRunAgainFromTheSameSeedIsTheSame) {
  const std::pair<int32_t, bool> keys[] = {{kTelviaA, true}, {kTelviaA, false}, {kTelviaB, false}};
  for (const auto& [kind, slow] : keys) {
    SCOPED_TRACE(testing::Message() << kind << (slow ? " slow" : " normal"));
    std::vector<std::vector<float>> runs[2];
    for (auto& run : runs) {
      *random = MersenneTwister(99);
      player->m_x = 200;
      Start(kind, slow);
      for (int frame = 0; frame < 400; ++frame) {
        player->m_x = 200.0f + 60.0f * static_cast<float>(std::sin(frame * 0.05));
        std::vector<float> seen;
        for (const HitCall& a : Frame()) seen.insert(seen.end(), {a.x, a.y, a.x2, a.y2, a.r});
        for (const CSTGBomb2AStar* star : Stars()) seen.push_back(star->m_rotation);
        run.push_back(seen);
      }
      g_pSTGTaskEffect->DeleteAllEffects();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t f = 0; f < runs[0].size(); ++f) ASSERT_EQ(runs[0][f], runs[1][f]) << "frame " << f;
  }
}

// A star: accelerates (stream stars) to 8 in 71 frames, registers a circle of size x 32 every
// other frame of its own, and goes once it is 100 pixels beyond the play field.
TEST_F(SecondBombs, StarsMoveRegisterEveryOtherFrameAndLeaveBeyondTheMargin) {
  // The first rotations: their own generator, which starts again once no star is left.
  {
    auto first = std::make_unique<CSTGBomb2A2_Star>(0, 0, 0.0f, 1.0f, 0.0f, 0u);
    auto second = std::make_unique<CSTGBomb2A2_Star>(0, 0, 0.0f, 1.0f, 0.0f, 0u);
    EXPECT_NE(first->m_rotation, second->m_rotation);
    const float again = first->m_rotation;
    first.reset();
    second.reset();
    EXPECT_EQ(CSTGBomb2A2_Star(0, 0, 0.0f, 1.0f, 0.0f, 0u).m_rotation, again);
  }
  auto* fast = new CSTGBomb2A1_Star(200, 200, 0.0f, 1.5f, 3.0f, 0xFF112233u);
  const int32_t id = g_pSTGTaskEffect->AddEffect(fast, 0);
  int frames_to_top = 0;
  float last_rotation = fast->m_rotation;
  EXPECT_GE(last_rotation, 0.0f);
  EXPECT_LT(last_rotation, 360.0f);
  for (int frame = 0; frame < 71; ++frame) {
    std::vector<HitCall> areas = Frame();
    if (fast->m_speed < 8.0f) frames_to_top = frame + 1;
    ASSERT_EQ(areas.size(), frame % 2 == 0 ? 1u : 0u) << frame;
    if (!areas.empty()) {
      EXPECT_EQ(areas[0].kind, HitCall::kBombCircle);
      EXPECT_EQ(areas[0].r, 48.0f);
      EXPECT_EQ(areas[0].damage, 3.0);
      EXPECT_EQ(areas[0].side, 2);
      EXPECT_EQ(areas[0].flag, 1);
      EXPECT_EQ(areas[0].owner, id);
      EXPECT_EQ(areas[0].x, fast->m_x);
    }
    EXPECT_FLOAT_EQ(fast->m_rotation, last_rotation + 4.0f);  // spin, then one more
    last_rotation = fast->m_rotation;
  }
  EXPECT_EQ(frames_to_top, 70);  // below 8 after 70 frames, at 8 after the 71st
  EXPECT_EQ(fast->m_speed, 8.0f);

  // The ring's stars keep their speed; one leaves at x > 416 + 100.
  g_pSTGTaskEffect->DeleteAllEffects();
  auto* ring = new CSTGBomb2A2_Star(500, 100, 0.0f, 1.0f, 0.0f, 0xFF303060u);
  g_pSTGTaskEffect->AddEffect(ring, 0);
  int frame = 0;
  while (CSTGBomb2AStar::LiveStars() > 0 && frame < 100) {
    const float x_before = ring->m_x;
    const bool leaves = x_before + 2.0f > 516.0f;
    std::vector<HitCall> areas = Frame();
    if (leaves) {
      EXPECT_TRUE(areas.empty());  // gone before registering
    } else {
      EXPECT_EQ(ring->m_speed, 2.0f);
    }
    ++frame;
  }
  EXPECT_EQ(frame, 9);  // 500 + 2 x 9 = 518
}

// Seven beams fan upward from the player: a segment of 800 along each, width 128 and damage
// 1.8, until frame 359; their colours fade from frame 301 to black at 360; the bomb ends at 409.
TEST_F(SecondBombs, TheWideBeamsFollowThePlayerAndFade) {
  Start(kTelviaB, true);
  auto* bomb = dynamic_cast<CSTGBomb2B1*>(Bomb());
  ASSERT_NE(bomb, nullptr);
  ASSERT_EQ(bomb->m_beams.size(), 7u);
  const float angles[7] = {246, 254, 262, 270, 278, 286, 294};
  std::map<int, uint32_t> beam270;
  int segment_frames = 0;
  for (int frame = 0; frame <= 408; ++frame) {
    player->m_x = 100.0f + frame * 0.5f;
    std::vector<HitCall> areas = Frame();
    beam270[frame] = bomb->m_beams[3].colour;
    if (frame <= 48 || frame >= 360) {
      EXPECT_TRUE(areas.empty()) << frame;
      continue;
    }
    ++segment_frames;
    ASSERT_EQ(areas.size(), 7u) << frame;
    for (int i = 0; i < 7; ++i) {
      const HitCall& a = areas[i];
      EXPECT_EQ(a.kind, HitCall::kBombSegment);
      EXPECT_EQ(a.x, player->m_x);
      EXPECT_EQ(a.y, 400.0f);
      EXPECT_NEAR(a.x2, player->m_x + 800 * std::cos(angles[i] * kDegreesToRadians), 1e-3);
      EXPECT_NEAR(a.y2, 400 + 800 * std::sin(angles[i] * kDegreesToRadians), 1e-3);
      EXPECT_EQ(a.r, 128.0f);
      EXPECT_EQ(a.damage, 1.8);
      EXPECT_EQ(a.side, 2);
      EXPECT_EQ(a.flag, 1);
      EXPECT_EQ(a.owner, EFFECT_ID_PLAYER_BOMB);
    }
  }
  EXPECT_EQ(segment_frames, 360 - 49);
  EXPECT_EQ(beam270[300], 0xFF606060u);
  EXPECT_EQ(beam270[330], 0xFF303030u);  // half way
  EXPECT_EQ(beam270[360], 0xFF000000u);
  EXPECT_EQ(beam270[408], 0xFF000000u);
  EXPECT_NE(Bomb(), nullptr);
  Frame();
  EXPECT_EQ(Bomb(), nullptr);
}

// Three beams turn by c / 64 degrees a frame, each registered twice (600 long, width 36,
// damage 3), and fade from frame 301 on.
TEST_F(SecondBombs, TheTurningBeamsTurnFasterAndRegisterTwice) {
  Start(kTelviaB, false);
  auto* bomb = dynamic_cast<CSTGBomb2B2*>(Bomb());
  ASSERT_NE(bomb, nullptr);
  std::map<int, float> step;
  for (int frame = 0; frame <= 348; ++frame) {
    const float before = bomb->m_beams[0].angle;
    std::vector<HitCall> areas = Frame();
    float turned = before - bomb->m_beams[0].angle;
    if (turned < 0) turned += 360.0f;
    step[frame] = turned;
    if (frame <= 48) {
      EXPECT_TRUE(areas.empty());
      continue;
    }
    ASSERT_EQ(areas.size(), 6u) << frame;
    for (int beam = 0; beam < 3; ++beam) {
      const HitCall& a = areas[beam * 2];
      const HitCall& b = areas[beam * 2 + 1];
      const float angle = bomb->m_beams[beam].angle;
      EXPECT_GE(angle, 0.0f);
      EXPECT_LT(angle, 360.0f);
      EXPECT_NEAR(a.x2, 200 + 600 * std::cos(angle * kDegreesToRadians), 1e-3);
      EXPECT_NEAR(a.y2, 400 + 600 * std::sin(angle * kDegreesToRadians), 1e-3);
      EXPECT_EQ(a.r, 36.0f);
      EXPECT_EQ(a.damage, 3.0);
      EXPECT_EQ(a.owner, EFFECT_ID_PLAYER_BOMB);
      EXPECT_TRUE(a.x == b.x && a.y == b.y && a.x2 == b.x2 && a.y2 == b.y2 && a.r == b.r);
    }
    if (frame == 300) EXPECT_EQ(bomb->m_beams[2].colour, 0xFF4040C0u);
    if (frame == 324) EXPECT_EQ(bomb->m_beams[2].colour, 0xFF202060u);
  }
  EXPECT_EQ(step[48], 0.0f);
  EXPECT_NEAR(step[49], 0.765625f, 1e-4);
  EXPECT_NEAR(step[300], 4.6875f, 1e-3);
  EXPECT_EQ(bomb->m_beams[0].colour, 0xFF000000u);
  Frame();
  EXPECT_EQ(Bomb(), nullptr);
}

// With the real collision resolver: the bombs' areas damage an enemy in their reach for the
// frames they act, and erase the enemy bullets around them.
class SecondBombsAgainstEnemies : public world_test::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    player = new CSTGPlayerBase;
    player->m_x = 200;
    player->m_y = 400;
    tasks.AddTask(player, TASK_PLAYER, 1, 3);
  }
  void TearDown() override {
    effects->DeleteAllEffects();
    WorldFixture::TearDown();
  }
  CSTGPlayerBase* player = nullptr;
};

TEST_F(SecondBombsAgainstEnemies, AreasDamageAnEnemyAndEraseBullets) {
  struct Case {
    int32_t kind;
    bool slow;
    float ex, ey;  // the enemy, with the player at (200, 400)
    int first;  // the first frame it is damaged
    double first_damage;
    int last;  // the last frame it is damaged, -1 when not checked
  } cases[] = {
      // Straight above: all seven beams reach it, every frame until 359.
      {kTelviaB, true, 200, 100, 49, 7 * 1.8, 359},
      // On the beam at 30 degrees, 300 away: that beam only, twice.
      {kTelviaB, false, 200 + 300 * 0.8660254f, 400 + 300 * 0.5f, 49, 2 * 3.0, -1},
      // At the centre of the ring: all 24 stars, then every other frame.
      {kTelviaA, false, 200, 400, 48, 24 * 3.0, -1},
      // Just above the player: the stream's first star.
      {kTelviaA, true, 200, 380, 51, 3.0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << (c.slow ? " slow" : " normal"));
    CSTGEnemyBase* e = AddEnemy(c.ex, c.ey, 10000);
    float x = player->m_x, y = player->m_y;
    ASSERT_TRUE(StartBuiltInBomb(c.kind, c.slow, &x, &y));
    std::vector<int> damaged, erased;
    std::vector<double> amounts;
    for (int frame = 0; frame <= 420 && effects->FindEffect(EFFECT_ID_PLAYER_BOMB) != nullptr; ++frame) {
      // An enemy bullet on the enemy every frame.
      CSTGShotBase* bullet = AddBullet(c.ex, c.ey, kOwnerEnemy);
      const double life = e->m_life;
      for (int layer = 0; layer < CSTGTaskEffect::kWorkLayers; ++layer) effects->WorkLayer(layer);
      hit->AddBodyCircle(e->m_x, e->m_y, 16, CSTGTaskHit::kSideEnemy, e->m_taskId);
      hit->Work();
      hit->AfterFrame();
      if (e->m_life < life) {
        damaged.push_back(frame);
        amounts.push_back(life - e->m_life);
      }
      if (bullet->m_life == 0) erased.push_back(frame);
      shots->DeleteAllShots();
    }
    ASSERT_FALSE(damaged.empty());
    ASSERT_FALSE(erased.empty());
    EXPECT_EQ(damaged.front(), c.first);
    EXPECT_EQ(erased.front(), c.first);
    EXPECT_NEAR(amounts.front(), c.first_damage, 1e-9);
    if (c.last >= 0) {
      EXPECT_EQ(damaged.back(), c.last);
      EXPECT_EQ(damaged.size(), static_cast<size_t>(c.last - c.first + 1));  // every frame
      EXPECT_EQ(erased, damaged);
    }
    if (c.kind == kTelviaA) EXPECT_EQ(damaged[1] - damaged[0], 2);  // stars: every other frame
    effects->DeleteAllEffects();
    enemies->DeleteEnemy(e);
  }
}

// What the bombs draw: the beams from the frame the sound plays, one batch of quads in their
// colours; the stars in theirs, still after their controller has gone, until the last of them
// lets the texture go.
class SecondBombsDrawn : public SecondBombs {
 protected:
  virtual bool UseGl() const { return false; }
  void SetUp() override {
    AppConfig() = ConfigBlock{};
    if (!UseGl()) {
      CDirectGraphics::SetDeviceFactory([](plat::GameWindow&, const gfx::DeviceParams& p, std::string*) {
        return std::unique_ptr<gfx::Device>(std::make_unique<gfx::RecordingDevice>(p));
      });
    }
    graphics = std::make_unique<CDirectGraphics>();
    ASSERT_EQ(graphics->Initialize("bombs", 0, 640, 480), 1);
    device = dynamic_cast<gfx::RecordingDevice*>(graphics->GetDevice());
    textures = std::make_unique<CTextureList>(graphics.get(), 0);
    // Opaque white pictures: what is drawn shows the sprites' own colours.
    for (const char* name : {CSTGBomb2AStar::kTexture, CSTGBomb2B::kTexture}) {
      auto* t = new CTextureData(graphics.get());
      ASSERT_EQ(t->CreateTexture(128, 128, gfx::kFmtA8R8G8B8), 1);
      std::vector<uint32_t> texels(128 * 128, 0xFFFFFFFFu);
      t->GetTexture()->Upload(texels.data());
      ASSERT_EQ(textures->AddTexture(name, t), 1);
    }
    SecondBombs::SetUp();
  }
  void TearDown() override {
    SecondBombs::TearDown();
    textures.reset();
    graphics.reset();
    CDirectGraphics::SetDeviceFactory(nullptr);
    AppConfig() = ConfigBlock{};
  }
  // The draws of one frame's effects.
  std::vector<gfx::RecordingDevice::DrawRecord> Drawn() {
    device->ClearLog();
    for (int layer = 0; layer < CSTGTaskEffect::kDrawLayers; ++layer) g_pSTGTaskEffect->RenderLayer(layer);
    return device->draws;
  }

  std::unique_ptr<CDirectGraphics> graphics;
  gfx::RecordingDevice* device = nullptr;
  std::unique_ptr<CTextureList> textures;
};

TEST_F(SecondBombsDrawn, BeamsAreOneBatchInTheirColours) {
  Start(kTelviaB, true);
  for (int frame = 0; frame < 48; ++frame) {
    Frame();
    EXPECT_TRUE(Drawn().empty()) << frame;
  }
  Frame();  // frame 48: the counter is 49 at the draw
  std::vector<gfx::RecordingDevice::DrawRecord> d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0].screen.size(), 7u * 6u);
  const uint32_t colours[7] = {0xFF402020u, 0xFF404020u, 0xFF602060u, 0xFF606060u,
                               0xFF206060u, 0xFF402040u, 0xFF202040u};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(d[0].screen[i * 6].diffuse, colours[i]) << i;
  // The middle beam (270 degrees) stands upward from 96 below the player, 384 wide.
  float top = 1e9f, bottom = -1e9f, left = 1e9f, right = -1e9f;
  for (int k = 18; k < 24; ++k) {
    top = std::min(top, d[0].screen[k].y);
    bottom = std::max(bottom, d[0].screen[k].y);
    left = std::min(left, d[0].screen[k].x);
    right = std::max(right, d[0].screen[k].x);
  }
  EXPECT_NEAR(bottom, 496, 0.5);
  EXPECT_NEAR(top, -304, 0.5);
  EXPECT_NEAR(right - left, 384, 0.5);
  EXPECT_EQ(graphics->GetDevice()->GetRenderState(gfx::kRsDestBlend), gfx::kBlendOne);
}

TEST_F(SecondBombsDrawn, StarsOutliveTheirControllerOnScreen) {
  // The bombs load the star picture (from the game's folder) or find it loaded by a script.
  for (const bool loaded_by_the_bomb : {true, false}) {
    SCOPED_TRACE(loaded_by_the_bomb ? "the bomb's picture" : "a script's picture");
    if (loaded_by_the_bomb) textures->DeleteTexture(CSTGBomb2AStar::kTexture);
    ASSERT_EQ(textures->HasTexture(CSTGBomb2AStar::kTexture), loaded_by_the_bomb ? 0 : 1);
    g_pSTGTaskEffect->AddEffect(new CSTGEffectBase, EFFECT_ID_PLAYER_CUTIN);
    float x = 224, y = 400;
    ASSERT_TRUE(StartBuiltInBomb(kTelviaA, false, &x, &y));
    EXPECT_EQ(textures->HasTexture(CSTGBomb2AStar::kTexture), 1);
    for (int frame = 0; frame <= 241; ++frame) Frame();
    ASSERT_EQ(Bomb(), nullptr);
    const int32_t left = CSTGBomb2AStar::LiveStars();
    ASSERT_GT(left, 0);  // the upward stars are still on their way
    EXPECT_EQ(textures->HasTexture(CSTGBomb2AStar::kTexture), 1);
    std::vector<gfx::RecordingDevice::DrawRecord> d = Drawn();
    ASSERT_EQ(d.size(), static_cast<size_t>(left));
    for (const gfx::RecordingDevice::DrawRecord& r : d) {
      const uint32_t c = r.screen[0].diffuse;
      EXPECT_TRUE(c == 0xFF303060u || c == 0xFF306030u || c == 0xFF603030u) << std::hex << c;
    }
    for (int frame = 0; frame < 400 && CSTGBomb2AStar::LiveStars() > 0; ++frame) Frame();
    EXPECT_EQ(CSTGBomb2AStar::LiveStars(), 0);
    EXPECT_EQ(textures->HasTexture(CSTGBomb2AStar::kTexture), loaded_by_the_bomb ? 0 : 1);
    if (loaded_by_the_bomb) {
      auto* t = new CTextureData(graphics.get());
      ASSERT_EQ(t->CreateTexture(128, 128, gfx::kFmtA8R8G8B8), 1);
      ASSERT_EQ(textures->AddTexture(CSTGBomb2AStar::kTexture, t), 1);
    }
  }
}

// The same beams and stars on the real GL device, read back: a turning beam over black shows
// its colour along its length and nothing beside it; a star its colour at its centre.
class SecondBombsOnScreen : public SecondBombsDrawn {
 protected:
  bool UseGl() const override { return true; }
  std::vector<uint32_t> Screen() {
    gfx::Device* dev = graphics->GetDevice();
    graphics->SetViewport(0, 0, 640, 480);
    dev->SetRenderState(gfx::kRsLighting, 0);
    dev->SetRenderTarget(dev->BackBuffer(), dev->BackDepth());
    dev->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
    for (int layer = 0; layer < CSTGTaskEffect::kDrawLayers; ++layer) g_pSTGTaskEffect->RenderLayer(layer);
    return dev->ReadBackBuffer({0, 0, 640, 480});
  }
  static uint32_t At(const std::vector<uint32_t>& screen, int x, int y) {
    return screen[static_cast<size_t>(y) * 640 + x] & 0xFFFFFFu;
  }
};

TEST_F(SecondBombsOnScreen, ATurningBeamAndAStarShowTheirColours) {
  Start(kTelviaB, false);
  for (int frame = 0; frame <= 48; ++frame) Frame();
  // The beam at 270 degrees stands upward from 16 below the player (200, 400), 72 wide; the
  // one at 30 degrees runs down to the right, the one at 150 down to the left.
  struct Probe {
    const char* what;
    int x, y;
    uint32_t rgb;
  } probes[] = {
      {"up the 270 beam", 200, 250, 0x4040C0u},
      {"far up the 270 beam", 200, 60, 0x4040C0u},
      {"beside the 270 beam", 260, 250, 0x000000u},
      {"below where the beams start", 200, 470, 0x000000u},
      {"100 along the 30 beam", 200 + 87, 400 + 50, 0x8080C0u},
      {"100 along the 150 beam", 200 - 87, 400 + 50, 0x80C0C0u},
  };
  std::vector<uint32_t> screen = Screen();
  for (const Probe& p : probes) EXPECT_EQ(At(screen, p.x, p.y), p.rgb) << p.what;
  g_pSTGTaskEffect->DeleteAllEffects();

  g_pSTGTaskEffect->AddEffect(new CSTGBomb2A2_Star(320, 240, 90.0f, 1.0f, 0.0f, 0xFF603030u), 0);
  screen = Screen();
  EXPECT_EQ(At(screen, 320, 240), 0x603030u);
  EXPECT_EQ(At(screen, 320 + 75, 240), 0x000000u);  // the cell is 96 wide at size 1, turned
}

}  // namespace
