// The four built-in players: their constants, the shots of one cycle by class and count, the
// chaining of cycles, the options, the beams, the bombs with their cut-ins, slow movement during
// a bomb, forbidden shots and the stage reset.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/gfx_recording_device.h"

#include "player_fixture.h"
#include "stg/player/player_characters.h"
#include "stg/player/shot_player_bullets.h"

namespace {

using player_test::kBomb;
using player_test::kRight;
using player_test::kShot;
using player_test::kSlow;

struct ShotCounts {
  int s001 = 0, s101 = 0, s102 = 0, s103 = 0, s111 = 0, s112 = 0, s121 = 0, s122 = 0;
  bool operator==(const ShotCounts&) const = default;
};
std::ostream& operator<<(std::ostream& o, const ShotCounts& c) {
  return o << "{001 " << c.s001 << ", 101 " << c.s101 << ", 102 " << c.s102 << ", 103 " << c.s103
           << ", 111 " << c.s111 << ", 112 " << c.s112 << ", 121 " << c.s121 << ", 122 "
           << c.s122 << "}";
}

class BuiltInPlayer : public player_test::PlayerPlay {
 protected:
  CSTGBuiltInPlayer* StartKind(int32_t kind) {
    // Every key free first (released, then up): the keys of the last play may still be down.
    Frames(2);
    auto* p = dynamic_cast<CSTGBuiltInPlayer*>(Start(kind));
    EXPECT_NE(p, nullptr);
    // A new play's shot manager starts its ids again.
    seen_ = seen_max_ = 0;
    if (p != nullptr) p->m_invincibility = 0;
    return p;
  }
  // Counts the shots registered since the last call by class (ids only grow here).
  ShotCounts NewShots() {
    ShotCounts c;
    for (size_t i = 0; i < g_pSTGTaskShot->GetShotListSize(); ++i) {
      CSTGShotBase* s = g_pSTGTaskShot->GetShotAt(i);
      if (s == nullptr || s->IsRetired() || s->GetObjectId() <= seen_) continue;
      seen_max_ = std::max(seen_max_, s->GetObjectId());
      EXPECT_EQ(s->m_ownerKind, kOwnerPlayer);
      EXPECT_EQ(s->m_ownerId, kPlayerShotOwnerId);
      if (dynamic_cast<CSTGShot102*>(s)) {
        ++c.s102;
      } else if (dynamic_cast<CSTGShot101*>(s)) {
        ++c.s101;
      } else if (dynamic_cast<CSTGShot103*>(s)) {
        ++c.s103;
      } else if (dynamic_cast<CSTGShot112*>(s)) {
        ++c.s112;
      } else if (dynamic_cast<CSTGShot111*>(s)) {
        ++c.s111;
      } else if (dynamic_cast<CSTGShot122*>(s)) {
        ++c.s122;
      } else if (dynamic_cast<CSTGShot121*>(s)) {
        ++c.s121;
      } else if (dynamic_cast<CSTGShot001*>(s)) {
        ++c.s001;
      }
    }
    seen_ = seen_max_;
    return c;
  }
  // Frames with the keys, adding up the new shots of each.
  ShotCounts Run(int frames, const std::set<uint8_t>& first, const std::set<uint8_t>& rest) {
    ShotCounts total;
    for (int i = 0; i < frames; ++i) {
      Frame(i == 0 ? first : rest);
      ShotCounts c = NewShots();
      total.s001 += c.s001, total.s101 += c.s101, total.s102 += c.s102, total.s103 += c.s103;
      total.s111 += c.s111, total.s112 += c.s112, total.s121 += c.s121, total.s122 += c.s122;
    }
    return total;
  }

 private:
  int32_t seen_ = 0;
  int32_t seen_max_ = 0;
};

TEST_F(BuiltInPlayer, EachTypeHasItsConstants) {
  struct Case {
    int32_t kind;
    int32_t rebirth, bombs;
    float fast, slow;
    int32_t collect_line;
    const char* texture;
  };
  const Case cases[] = {
      {kPlayerSoranA, 15, 3, 4.0f, 1.6f, 16 + 128, "img\\STG_Player01.png"},
      {kPlayerSoranB, 15, 3, 4.0f, 1.6f, 16 + 128, "img\\STG_Player01.png"},
      {kPlayerTelviaA, 10, 2, 5.0f, 2.0f, 16 + 160, "img\\STG_Player11.png"},
      {kPlayerTelviaB, 10, 2, 5.0f, 2.0f, 16 + 160, "img\\STG_Player11.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CSTGBuiltInPlayer* p = StartKind(c.kind);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetKind(), c.kind);
    EXPECT_EQ(p->m_rebirthFrames, c.rebirth);
    EXPECT_EQ(p->m_initialRebirthFrames, c.rebirth);
    EXPECT_EQ(p->m_bombs, static_cast<float>(c.bombs));
    EXPECT_EQ(p->m_initialBombs, c.bombs);
    EXPECT_EQ(p->m_fastSpeed, c.fast);
    EXPECT_EQ(p->m_slowSpeed, c.slow);
    EXPECT_EQ(p->m_itemCollectLine, c.collect_line);
    EXPECT_EQ(p->m_lifeImagePath, c.texture);
    EXPECT_EQ(p->m_lifeImageRect.right, 47);
    EXPECT_EQ(p->m_options[0].x, 204.0f);
    EXPECT_EQ(p->m_options[1].x, 244.0f);
    EXPECT_EQ(p->m_options[0].y, 392.0f);
    g_pSystem->EndScene(1);
  }
}

TEST_F(BuiltInPlayer, ATapFiresOneWholeCycleOfItsTypesVolleys) {
  struct Case {
    int32_t kind;
    bool slow;
    ShotCounts want;
    int sounds;
  };
  auto counts = [](std::map<int, int> m) {
    ShotCounts c;
    c.s001 = m[1], c.s101 = m[101], c.s102 = m[102], c.s103 = m[103];
    c.s111 = m[111], c.s112 = m[112], c.s121 = m[121], c.s122 = m[122];
    return c;
  };
  const Case cases[] = {
      // Six main volleys of four and the homing pairs at 0, 3, 6, 9, 15, 18, 21, 24.
      {kPlayerSoranA, false, counts({{1, 24}, {101, 16}}), 6},
      // Six volleys of three and four accelerating homing shots at 0, 6, 12, 18, 24.
      {kPlayerSoranA, true, counts({{1, 18}, {102, 20}}), 6},
      // Six of five, needles by four on multiples of 4 and by six on multiples of 6.
      {kPlayerSoranB, false, counts({{1, 30 + 32 + 30}}), 6},
      {kPlayerSoranB, true, counts({{1, 18}, {103, 15}}), 6},
      // One every 8, two every 4; stars from the options every 8, or one burst every 4.
      {kPlayerTelviaA, false, counts({{1, 30}, {112, 12}}), 12},
      {kPlayerTelviaA, true, counts({{1, 30}, {111, 12}}), 12},
      // Eight volleys of five or three; the options' beams or the player's beam every frame.
      {kPlayerTelviaB, false, counts({{1, 40}, {122, 96}}), 8},
      {kPlayerTelviaB, true, counts({{1, 24}, {121, 48}}), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + (c.slow ? " slow" : ""));
    CSTGBuiltInPlayer* p = StartKind(c.kind);
    ASSERT_NE(p, nullptr);
    // From an idle frame: a player's very first frame has no beam yet.
    Frame();
    world.sounds.clear();
    NewShots();
    std::set<uint8_t> keys;
    if (c.slow) keys.insert(kSlow);
    std::set<uint8_t> tap = keys;
    tap.insert(kShot);
    const int cycle = p->GetCycleLength();
    EXPECT_EQ(Run(cycle + 10, tap, keys), c.want);
    EXPECT_EQ(world.Count(0), c.sounds);
    EXPECT_EQ(p->m_shotCounter, -1);
    g_pSystem->EndScene(1);
  }
}

TEST_F(BuiltInPlayer, HoldingTheShotKeyPastTheThresholdChainsTheNextCycle) {
  struct Case {
    int32_t kind;
    int frames;  // held this long
    int sounds;
  };
  const Case cases[] = {
      {kPlayerSoranA, 1, 6},    // a tap: one cycle
      {kPlayerSoranA, 2, 12},   // held past frame 0: a second cycle at once
      {kPlayerSoranA, 31, 12},  // the second cycle starts held, but is let go at its frame 1
      {kPlayerSoranA, 32, 18},
      {kPlayerTelviaA, 17, 12}, // not past frame 16
      {kPlayerTelviaA, 18, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.frames));
    CSTGBuiltInPlayer* p = StartKind(c.kind);
    ASSERT_NE(p, nullptr);
    world.sounds.clear();
    for (int i = 0; i < c.frames; ++i) Frame({kShot});
    Frames(3 * p->GetCycleLength());
    EXPECT_EQ(world.Count(0), c.sounds);
    g_pSystem->EndScene(1);
  }
}

TEST_F(BuiltInPlayer, TheSlowKeySwitchesTheVolleysFromTheNextFrame) {
  CSTGBuiltInPlayer* p = StartKind(kPlayerSoranA);
  ASSERT_NE(p, nullptr);
  NewShots();
  Frame({kShot});  // counter 0: four plain shots and two homing ones
  EXPECT_EQ(NewShots(), (ShotCounts{4, 2, 0, 0, 0, 0, 0, 0}));
  Frames(5, {kShot});  // counters 1..5: at 3 two homing shots, at 5 four plain ones
  EXPECT_EQ(NewShots(), (ShotCounts{4, 2, 0, 0, 0, 0, 0, 0}));
  Frame({kShot, kSlow});  // counter 6: the slow set
  EXPECT_EQ(NewShots(), (ShotCounts{0, 0, 4, 0, 0, 0, 0, 0}));
}

TEST_F(BuiltInPlayer, OptionsStepASixthTowardsTheirTargetsThroughTheEnginesOwnDegrees) {
  CSTGBuiltInPlayer* p = StartKind(kPlayerSoranA);
  ASSERT_NE(p, nullptr);
  // Option 0 sixty pixels straight below its target (x - 20, y - 8).
  p->m_options[0] = {204.0f, 452.0f, 0.0f};
  Frame();
  // Kept: through 180 / 3.14 the step leans a little to the left.
  EXPECT_NEAR(p->m_options[0].x - 204.0f, -0.00797, 0.0002);
  EXPECT_NEAR(p->m_options[0].y - 452.0f, -10.0, 0.0001);
  EXPECT_EQ(p->m_options[0].spin, 6.0f);
  EXPECT_EQ(p->m_options[1].spin, -6.0f);
  // The slow key held moves the targets in; the second character spins both one way.
  g_pSystem->EndScene(1);
  p = StartKind(kPlayerTelviaA);
  ASSERT_NE(p, nullptr);
  Frames(200, {kSlow});
  EXPECT_NEAR(p->m_options[0].x, 214.0, 0.01);
  EXPECT_NEAR(p->m_options[1].y, 376.0, 0.01);
  EXPECT_EQ(p->m_options[1].spin, 1200.0f);  // never wrapped
}

TEST_F(BuiltInPlayer, TheOptionsBeamsFadeInStandAndFadeOut) {
  struct Case {
    int32_t beam;
    int32_t alpha;  // -1: no beam
  };
  const Case cases[] = {{0, 0}, {10, 40}, {64, 255}, {300, 255}, {301, 252}, {359, 20}, {360, -1}};
  auto* p = dynamic_cast<CSTGPlayer11Type02*>(StartKind(kPlayerTelviaB));
  ASSERT_NE(p, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beam);
    NewShots();
    p->m_shotCounter = 5;
    p->m_beamCounter = c.beam;
    Frame();
    int found = 0;
    for (size_t i = 0; i < g_pSTGTaskShot->GetShotListSize(); ++i) {
      auto* s = dynamic_cast<CSTGShot122*>(g_pSTGTaskShot->GetShotAt(i));
      if (s == nullptr || s->IsRetired()) continue;
      ++found;
      EXPECT_EQ(s->m_beamAlpha, c.alpha);
    }
    EXPECT_EQ(found, c.alpha < 0 ? 0 : 2);
    EXPECT_EQ(p->m_beamCounter, c.beam + 1);
    Frames(2);
  }
  // While the cycle is idle the counter rests at 0.
  Frames(60);
  EXPECT_EQ(p->m_beamCounter, 0);
}

TEST_F(BuiltInPlayer, BombsStartTheirTypesControllerAndCutIn) {
  struct Case {
    int32_t kind;
    bool slow;
    const char* bomb;
    const char* cut_in;
  };
  const Case cases[] = {
      {kPlayerSoranA, false, "bomb 0 normal", "cutin 風符「疾風結界」 img\\CutIn_PlayerChar01.png"},
      {kPlayerSoranA, true, "bomb 0 slow", "cutin 風符「蒼天一文字」 img\\CutIn_PlayerChar01.png"},
      {kPlayerSoranB, false, "bomb 1 normal", "cutin 波符「潮騒結界」 img\\CutIn_PlayerChar01.png"},
      {kPlayerTelviaA, true, "bomb 10 slow", "cutin 星符「彗星落とし」 img\\CutIn_PlayerChar11.png"},
      {kPlayerTelviaB, false, "bomb 11 normal", "cutin 灯符「燎原の陣」 img\\CutIn_PlayerChar11.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bomb);
    CSTGBuiltInPlayer* p = StartKind(c.kind);
    ASSERT_NE(p, nullptr);
    world.calls.clear();
    std::set<uint8_t> keys{kBomb};
    if (c.slow) keys.insert(kSlow);
    Frame(keys);
    ASSERT_EQ(world.calls.size(), 3u);
    EXPECT_EQ(world.calls[0], c.bomb);
    EXPECT_EQ(world.calls[1], c.cut_in);
    EXPECT_EQ(world.followed_x, &p->m_x);
    EXPECT_EQ(p->m_bombs, static_cast<float>(p->m_initialBombs - 1));
    // The key must be pressed again, not held.
    Frames(3, keys);
    EXPECT_EQ(world.calls.size(), 3u);
    g_pSystem->EndScene(1);
  }
}

TEST_F(BuiltInPlayer, DuringABombAllButTheFirstTypeMoveSlowlyAndTheLastFiresNothing) {
  struct Case {
    int32_t kind;
    float step;
    bool fires;
  };
  const Case cases[] = {
      {kPlayerSoranA, 4.0f, true},
      {kPlayerSoranB, 1.6f, true},
      {kPlayerTelviaA, 2.0f, true},
      {kPlayerTelviaB, 2.0f, false},
  };
  world.bomb_frames = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CSTGBuiltInPlayer* p = StartKind(c.kind);
    ASSERT_NE(p, nullptr);
    Frame({kBomb});
    ASSERT_NE(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_BOMB), nullptr);
    NewShots();
    const float x = p->m_x;
    Frame({kRight, kShot});
    EXPECT_NEAR(p->m_x - x, c.step, 4e-5);
    EXPECT_EQ(p->m_slowThisFrame, c.step < 4.0f ? 1 : 0);
    ShotCounts n = NewShots();
    EXPECT_EQ(n.s001 > 0, c.fires);
    g_pSystem->EndScene(1);
  }
}

TEST_F(BuiltInPlayer, ForbiddenShotsStillRunTheCycleAndTheBombKey) {
  CSTGBuiltInPlayer* p = StartKind(kPlayerSoranB);
  ASSERT_NE(p, nullptr);
  p->m_shotForbidden = 1;
  NewShots();
  Frame({kShot});
  EXPECT_EQ(p->m_shotCounter, 1);
  Frames(5);
  EXPECT_EQ(NewShots(), ShotCounts{});
  Frame({kBomb});
  EXPECT_EQ(p->m_bombs, 2.0f);
}

TEST_F(BuiltInPlayer, AStageStartResetsTheFirstTypesBombsOnly) {
  for (int32_t kind : {kPlayerSoranA, kPlayerSoranB, kPlayerTelviaA, kPlayerTelviaB}) {
    SCOPED_TRACE(kind);
    CSTGBuiltInPlayer* p = StartKind(kind);
    ASSERT_NE(p, nullptr);
    p->m_bombs = 0.0f;
    p->m_x = 100.0f;
    p->m_options[0] = {1.0f, 2.0f, 30.0f};
    p->m_shotCounter = 7;
    p->StageReset();
    EXPECT_EQ(p->m_bombs, kind == kPlayerSoranA ? static_cast<float>(p->m_initialBombs) : 0.0f);
    EXPECT_EQ(p->m_x, 224.0f);
    EXPECT_EQ(p->m_options[0].x, 204.0f);
    EXPECT_EQ(p->m_options[0].y, 392.0f);
    EXPECT_EQ(p->m_options[0].spin, 0.0f);
    EXPECT_EQ(p->m_shotCounter, -1);
    g_pSystem->EndScene(1);
  }
}

}  // namespace

namespace {

// The drawing on the recording device: the body's row by direction, the hit marker, the
// options and the ring, and nothing while the player is missing.
class BuiltInPlayerDrawing : public BuiltInPlayer {
 protected:
  void SetUp() override {
    BuiltInPlayer::SetUp();
    CDirectGraphics::SetDeviceFactory([this](plat::GameWindow&, const gfx::DeviceParams& p, std::string*) {
      auto d = std::make_unique<gfx::RecordingDevice>(p);
      device = d.get();
      return std::unique_ptr<gfx::Device>(std::move(d));
    });
    graphics = std::make_unique<CDirectGraphics>();
    ASSERT_EQ(graphics->Initialize("player", 0, 640, 480), 1);
    textures = std::make_unique<CTextureList>(graphics.get(), 0);
    for (const char* name : {"img\\STG_Player01.png", "img\\System.png"}) {
      auto* t = new CTextureData(graphics.get());
      ASSERT_EQ(t->CreateTexture(512, 512, gfx::kFmtA8R8G8B8), 1);
      ASSERT_EQ(textures->AddTexture(name, t), 1);
    }
  }
  void TearDown() override {
    BuiltInPlayer::TearDown();
    textures.reset();
    graphics.reset();
    CDirectGraphics::SetDeviceFactory(nullptr);
  }
  // The draws of one Render: texture v of the first corner and whether it was additive.
  struct Draw {
    float u, v;
    float x;
  };
  std::vector<Draw> RenderDraws(CSTGPlayerBase* p) {
    device->ClearLog();
    p->Render();
    std::vector<Draw> out;
    for (const auto& d : device->draws) {
      if (!d.screen.empty()) out.push_back({d.screen[0].u, d.screen[0].v, d.screen[0].x});
    }
    return out;
  }

  gfx::RecordingDevice* device = nullptr;
  std::unique_ptr<CDirectGraphics> graphics;
  std::unique_ptr<CTextureList> textures;
};

TEST_F(BuiltInPlayerDrawing, TheBodysRowFollowsTheDirectionAndNothingShowsWhileMissing) {
  CSTGBuiltInPlayer* p = StartKind(kPlayerSoranA);
  ASSERT_NE(p, nullptr);
  struct Case {
    std::set<uint8_t> keys;
    int32_t row;
  };
  for (const Case& c : {Case{{}, 0}, Case{{player_test::kLeft}, 1}, Case{{kRight}, 2}}) {
    SCOPED_TRACE(c.row);
    Frame(c.keys);
    p->m_invincibility = 30;
    std::vector<Draw> d = RenderDraws(p);
    // The body, the hit marker, two options and the ring.
    ASSERT_EQ(d.size(), 5u);
    EXPECT_FLOAT_EQ(d[0].v, (48.0f * c.row + 1.0f) / 512.0f);
    EXPECT_FLOAT_EQ(d[1].u, 4.0f / 512.0f);    // the marker's cell (4, 91)
    EXPECT_FLOAT_EQ(d[2].v, 162.0f / 512.0f);  // an option's cell
    EXPECT_FLOAT_EQ(d[4].v, 384.0f / 512.0f);  // the ring's cell
  }
  p->m_invincibility = 0;
  EXPECT_EQ(RenderDraws(p).size(), 4u);  // no ring
  for (int32_t state : {PLAYER_NO_LIVES, PLAYER_RESPAWN, PLAYER_BORDER}) {
    p->SetState(state);
    EXPECT_TRUE(RenderDraws(p).empty()) << state;
  }
}

}  // namespace
