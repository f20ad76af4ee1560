#include "stg/player/shot_graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "base/mersenne_twister.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/shot_fixture.h"

namespace shot_test {
namespace {

// Four user graphics: a plain alpha one, an additive one, spins (0, 5), (2, 2) and (-3, 3), and
// one animated by two frames of 4 and one of 0 steps.
const char kUserData[] =
    "#UserShotData\n"
    "ShotImage = \"user.png\"\n"
    "ShotData { id = 1 render = ALPHA rect = (0, 0, 16, 16) delay_color = (200, 100, 50) }\n"
    "ShotData { id = 2 render = ADD rect = (16, 0, 32, 16) angular_velocity = rand(0, 5) }\n"
    "ShotData { id = 3 rect = (0, 16, 8, 32) angular_velocity = 2 }\n"
    "ShotData { id = 4 rect = (0, 16, 8, 32) angular_velocity = rand(-3, 3) }\n"
    "ShotData { id = 5 rect = (0, 0, 1, 1) AnimationData {\n"
    "  animation_data = (4, 10, 0, 20, 10) animation_data = (4, 20, 0, 30, 10)\n"
    "  animation_data = (0, 30, 0, 40, 10) } }\n"
    "ShotData { id = 255 rect = (1, 2, 3, 4) }\n";

class ShotGraphicsTest : public ShotDrawTest {};

TEST_F(ShotGraphicsTest, GraphicIdsSelectBuiltInCellsOrClampedUserEntries) {
  ASSERT_TRUE(LoadUser(kUserData));
  struct Case {
    int32_t id;
    SourceRect rect;
    uint32_t delay;
    int32_t additive;
    int32_t user_entry;  // 0: a built-in graphic
  };
  const Case cases[] = {
      {-65535, {1, 1, 20, 20}, 0x80802020, 0, 0},          // RED01
      {-65530, {101, 1, 120, 20}, 0x20808080, 0, 0},       // AQUA01
      {-65529, {122, 1, 141, 20}, 0x80808080, 0, 0},       // WHITE01
      {-65519, {448, 1, 511, 64}, 0x80802020, 1, 0},       // RED03
      {-65512, {259, 64, 322, 127}, 0x80804020, 1, 0},     // ORANGE03
      {-65511, {1, 94, 21, 114}, 0x80802020, 0, 0},        // RED04
      {-65440, {375, 164, 390, 197}, 0x80804020, 0, 0},    // ORANGE32
      {-65536, {0, 0, 0, 0}, 0x80804020, 0, 0},            // none: the delay colour stays
      {0, {0, 0, 16, 16}, 0x80C86432, 0, 1},
      {-70000, {0, 0, 16, 16}, 0x80C86432, 0, 1},
      {300, {1, 2, 3, 4}, 0x80808080, 0, 255},
  };
  auto* s = new CSTGObjShot;
  Fire(s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    s->SetGraphicFromType(c.id);
    EXPECT_EQ(s->m_graphicRect.left, c.rect.left);
    EXPECT_EQ(s->m_graphicRect.top, c.rect.top);
    EXPECT_EQ(s->m_graphicRect.right, c.rect.right);
    EXPECT_EQ(s->m_graphicRect.bottom, c.rect.bottom);
    EXPECT_EQ(s->m_delayColor, c.delay);
    EXPECT_EQ(s->m_additive, c.additive);
    EXPECT_EQ(s->m_graphicId, c.id);  // the stored id is never clamped
    if (c.user_entry == 0) {
      EXPECT_EQ(s->m_shotData, nullptr);
    } else {
      EXPECT_EQ(s->m_shotData, &shots->GetUserShotData()[c.user_entry]);
    }
  }
}

TEST_F(ShotGraphicsTest, ColourFactorsScaleTheDelayColourAndWrapAbove255) {
  shots->m_colorR = 2.0f;
  shots->m_colorG = 0.5f;
  auto* s = Fire(new CSTGObjShot);  // copies the factors when it is made
  s->SetGraphicFromType(-65535);
  EXPECT_EQ(s->m_delayColor, 0x80001020u);  // red 128 x 2 = 256 keeps 0, green 32 x 0.5
  EXPECT_EQ(s->AlphaColor(255), 0xFFFE7FFFu);  // red 510 keeps 254
}

TEST_F(ShotGraphicsTest, ASpinIsDrawnOnlyWhenBothBoundsAreSetAndDiffer) {
  ASSERT_TRUE(LoadUser(kUserData));
  auto* s = Fire(new CSTGObjShot);
  MersenneTwister copy(1234);
  GameRandom().Initialize(1234);
  s->SetGraphicFromType(2);  // (0, 5): no spin, no draw
  EXPECT_EQ(s->m_spinSpeed, 0.0);
  s->SetGraphicFromType(3);  // (2, 2): a fixed spin, no draw
  EXPECT_EQ(s->m_spinSpeed, 2.0);
  s->SetGraphicFromType(4);  // (-3, 3): one draw
  EXPECT_EQ(s->m_spinSpeed, copy.GetReal(-3, 3));
  EXPECT_EQ(GameRandom().GenRand(), copy.GenRand());  // exactly one draw so far
  s->SetGraphicFromType(3);
  s->StepAnimation();
  s->StepAnimation();
  EXPECT_EQ(s->m_spinAngle, 4.0);
}

TEST_F(ShotGraphicsTest, AnimationFramesShowForTheirCountsAndWrap) {
  ASSERT_TRUE(LoadUser(kUserData));
  auto* s = Fire(new CSTGObjShot);
  s->SetGraphicFromType(5);
  std::vector<int32_t> lefts;
  for (int i = 0; i < 11; ++i) {
    s->StepAnimation();
    lefts.push_back(s->m_graphicRect.left);
  }
  // A frame of 0 steps shows for one.
  EXPECT_EQ(lefts, (std::vector<int32_t>{10, 10, 10, 10, 20, 20, 20, 20, 30, 10, 10}));
}

// A component is the low byte of the real truncated to 64 bits; NaN, the infinities and reals
// beyond the 64-bit range give 0.
TEST(ShotColors, AComponentIsTheLowByteOfTheRealTruncatedTo64Bits) {
  struct Case {
    double v;
    uint32_t byte;
  };
  const Case cases[] = {
      {0.0, 0},
      {255.9, 255},
      {256.0, 0},
      {300.7, 44},
      {-0.5, 0},
      {-1.0, 0xFF},
      {-257.25, 0xFF},
      {1099511627783.0, 7},  // 2^40 + 7: beyond 32 bits, still its low byte
      {-9223372036854775808.0, 0},
      {9223372036854775808.0, 0},
      {1e300, 0},
      {-1e300, 0},
      {std::numeric_limits<double>::infinity(), 0},
      {-std::numeric_limits<double>::infinity(), 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(ShotByte(c.v), c.byte);
    EXPECT_EQ(ShotByte(c.v), static_cast<uint32_t>(RealToInt(c.v)) & 0xFFu);
  }
}

TEST(ShotColors, TheTwoColourRulesTruncateAndKeepTheLowByte) {
  struct Case {
    int32_t f;
    float a, r, g, b;
    uint32_t alpha_colour, additive_colour;
  };
  const Case cases[] = {
      {255, 255, 1, 1, 1, 0xFFFFFFFF, 0xFFFFFFFF},
      {251, 128, 1, 1, 1, 0x7DFFFFFF, 0xFF7D7D7D},
      {255, 255, 2, 1, 0.5f, 0xFFFEFF7F, 0xFFFEFF7F},
      {19, 255, 1, 0, 1, 0x13FF00FF, 0xFF130013},
      {0, 255, 1, 1, 1, 0x00FFFFFF, 0xFF000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    EXPECT_EQ(ShotAlphaColor(c.f, c.a, c.r, c.g, c.b), c.alpha_colour);
    EXPECT_EQ(ShotAdditiveColor(c.f, c.a, c.r, c.g, c.b), c.additive_colour);
  }
}

// A drawn bullet has the colour of the two rules exactly, whatever its draw alpha, alpha and
// colour factors: fractions, components beyond 8, 32 and 64 bits, negatives, tiny ones,
// infinities and NaNs.
TEST_F(ShotGraphicsTest, ADrawnBulletsColourIsTheColourRulesForAnyFactors) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float factors[] = {1.0f,   0.5f,   2.0f,   0.0f,   -0.0f,  1.0f / 3.0f, 300.7f,
                           -2.5f,  3e9f,   -3e9f,  1e10f,  -1e12f, 1e20f,       1e-40f,
                           16777217.0f, inf, -inf, nan,    0.999f, 8.4e6f,      -1.0f};
  const float alphas[] = {255.0f, 128.5f, 0.0f, 1e30f, -7.0f, nan, 17.0f};
  const int32_t draw_alphas[] = {255, 0, 128, -5, 100000, 2147483647, 77};
  const size_t n = std::size(factors);
  CSTGShot301* alpha = Fire(new CSTGShot301(100, 100, 0, 0, -65535, 0, 5));
  CSTGShot301* additive = Fire(new CSTGShot301(100, 100, 0, 0, -65519, 0, 5));
  int drawn = 0;
  for (size_t i = 0; i < 3 * n; ++i) {
    for (CSTGShot301* s : {alpha, additive}) {
      s->m_factorR = factors[i % n];
      s->m_factorG = factors[(i * 3 + 1) % n];
      s->m_factorB = factors[(i * 7 + 2) % n];
      s->m_alpha = alphas[i % std::size(alphas)];
      s->m_drawAlpha = draw_alphas[i % std::size(draw_alphas)];
      s->Render();
    }
    uint32_t want_alpha = alpha->AlphaColor(alpha->m_drawAlpha);
    uint32_t want_additive = additive->AdditiveColor(additive->m_drawAlpha);
    SCOPED_TRACE(i);
    EXPECT_EQ(Corner(kBatchBuiltInAlpha, drawn, 0).diffuse, want_alpha);
    EXPECT_EQ(Corner(kBatchBuiltInAdd, drawn, 3).diffuse, want_additive);
    ++drawn;
  }
}

TEST_F(ShotGraphicsTest, TheDelayCloudGrowsWithTheDelayUpTo3Point5) {
  struct Case {
    int32_t delay;
    float scale;
  };
  const Case cases[] = {{1, 0.56666667f}, {15, 1.5f}, {45, 3.5f}, {100, 3.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    auto* s = Fire(new CSTGShot301(100, 100, 2, 0, -65535, c.delay, 5));
    s->Render();
    ASSERT_EQ(Sprites(kBatchBuiltInAdd), 1);
    EXPECT_EQ(Sprites(kBatchBuiltInAlpha), 0);
    // The cloud's cell is 29 wide: half 14, scaled; turned by the angle only.
    EXPECT_NEAR(Corner(kBatchBuiltInAdd, 0, 0).x, 100 - 14 * c.scale, 1e-3);
    EXPECT_NEAR(Corner(kBatchBuiltInAdd, 0, 3).y, 100 + 14 * c.scale, 1e-3);
    EXPECT_EQ(Corner(kBatchBuiltInAdd, 0, 0).diffuse, 0x80802020u);
    shots->Render();  // draws and empties the batches
    shots->DeleteAllShots();
  }
}

TEST_F(ShotGraphicsTest, EachBulletGoesToTheBatchItsOwnerGraphicAndFadeChoose) {
  ASSERT_TRUE(LoadUser(kUserData));
  ASSERT_TRUE(LoadPlayer("#PlayerShotData\nShotImage = \"player.png\"\n"
                         "ShotData { id = 1 render = ALPHA rect = (0, 0, 16, 16) }\n"
                         "ShotData { id = 2 render = ADD rect = (0, 0, 16, 16) }\n"));
  Solid("user.png", 64, 64, 0xFFFFFFFF);
  Solid("player.png", 64, 64, 0xFFFFFFFF);
  struct Case {
    const char* name;
    int32_t owner_kind;
    int32_t graphic;  // built-in or user id; player ids through SetGraphicFromPlayerShotData
    bool player_data;
    bool fading;
    int batch;  // -1: nothing drawn
    uint32_t colour;
  };
  const Case cases[] = {
      {"built-in", kOwnerEnemy, -65535, false, false, kBatchBuiltInAlpha, 0xFFFFFFFF},
      {"built-in fading", kOwnerEnemy, -65535, false, true, kBatchBuiltInAdd, 0xFFFBFBFB},
      {"shape 03", kOwnerEnemy, -65519, false, false, kBatchBuiltInAdd, 0xFFFFFFFF},
      {"user alpha", kOwnerEnemy, 1, false, false, kBatchUserAlpha, 0xFFFFFFFF},
      {"user alpha fading", kOwnerEnemy, 1, false, true, kBatchUserAdd, 0xFFFBFBFB},
      {"user add", kOwnerEnemy, 2, false, false, kBatchUserAdd, 0xFFFFFFFF},
      {"player alpha", kOwnerPlayer, 1, true, false, kBatchPlayerAlpha, 0xFFFFFFFF},
      {"spell add", kOwnerSpell, 2, true, false, kBatchPlayerAdd, 0xFFFFFFFF},
      {"player built-in", kOwnerPlayer, -65535, false, false, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* s = new CSTGObjShot;
    shots->RegisterShot(s, c.owner_kind, 1);
    if (c.player_data) {
      s->SetGraphicFromPlayerShotData(c.graphic);
    } else {
      s->SetGraphicFromType(c.graphic);
    }
    s->m_x = 50;
    s->m_y = 60;
    if (c.fading) {
      s->m_fading = 1;
      s->m_drawAlpha = 251;
    }
    s->Render();
    for (int b = 0; b < kShotBatchCount; ++b) {
      SCOPED_TRACE(b);
      EXPECT_EQ(Sprites(static_cast<ShotBatch>(b)), b == c.batch ? 1 : 0);
    }
    if (c.batch >= 0) {
      EXPECT_EQ(Corner(static_cast<ShotBatch>(c.batch), 0, 0).diffuse, c.colour);
    }
    shots->Render();
    shots->DeleteAllShots();
  }
}

TEST_F(ShotGraphicsTest, ABulletTurnsByItsAngleAQuarterAndItsSpin) {
  auto* s = Fire(new CSTGShot301(100, 100, 0, 0, -65535, 0, 5));  // 19 x 19: half 9
  s->Render();
  // Turned by 90 degrees: corner 0 (left, top) lands at (right, top) of the unturned quad.
  EXPECT_NEAR(Corner(kBatchBuiltInAlpha, 0, 0).x, 109, 1e-3);
  EXPECT_NEAR(Corner(kBatchBuiltInAlpha, 0, 0).y, 91, 1e-3);
}

// A bullet keeps the cos and sin of its turn between draws: each draw after a change of its
// angle (to -0 and back too), of its delay cloud or of its spin still has the bits a fresh
// quad of that turn has, drawn as a bullet or as a script's default graphic.
TEST_F(ShotGraphicsTest, ABulletDrawnAgainAfterItsAngleChangedHasTheFreshQuadsBits) {
  auto* s = Fire(new CSTGShot301(100.25f, 80.5f, 0, 0, -65535, 2, 5));
  const float angles[] = {10.0f, 10.0f, 10.0f, 33.3f, -0.0f, 0.0f, 271.5f, 271.5f, 5.0f, 5.0f};
  int n = 0;
  for (float angle : angles) {
    s->m_angle = angle;
    if (s->m_delay > 0) --s->m_delay;  // the delay cloud first, then the bullet
    shots->Batch(kBatchBuiltInAdd).Draw();
    shots->Batch(kBatchBuiltInAlpha).Draw();
    // Every third draw the script's way.
    if (++n % 3 == 0) {
      s->DrawScriptBullet();
    } else {
      s->Render();
    }
    bool cloud = s->m_delay > 0;
    CSpriteList fresh(graphics.get());
    fresh.SetTextureName(CSTGTaskShot::kShotTexture);
    const SourceRect& r = cloud ? kShotDelayCloudRect : BuiltInShotRect(0);
    float scale = cloud ? static_cast<float>(s->m_delay) * 0.06666667f + 0.5f : 1.0f;
    ASSERT_EQ(fresh.AddSprite(r.left, r.top, r.right, r.bottom, s->m_x, s->m_y, 0.5f, scale, scale,
                              0, 0, cloud ? angle : angle + 90.0f, 0, 0),
              1);
    for (int k = 0; k < 4; ++k) {
      const gfx::ScreenVertex& got = Corner(cloud ? kBatchBuiltInAdd : kBatchBuiltInAlpha, 0, k);
      const gfx::ScreenVertex& want = fresh.GetVertices()[k];
      EXPECT_EQ(std::memcmp(&got.x, &want.x, 2 * sizeof(float)), 0) << angle << " " << k;
    }
  }
}

// The turns of the latest angles are remembered across bullets: whichever bullet drew an angle
// before, however many angles came between and however close their bits, a bullet's turn is what SpriteTurn computes for
// its angle + 90.
TEST_F(ShotGraphicsTest, ATurnRememberedFromAnotherBulletIsTheFreshOne) {
  CSTGShot301* pair[2] = {Fire(new CSTGShot301(100, 100, 0, 0, -65535, 0, 5)),
                          Fire(new CSTGShot301(200, 100, 0, 0, -65535, 0, 5))};
  std::vector<float> angles = {-90.0f, 0.0f, -0.0f, 270.0f, 1e-45f};
  for (int i = 0; i < 6000; ++i) angles.push_back(static_cast<float>(i) * 0.61f - 500.0f);
  // Neighbours that differ in their last bits only.
  for (float a = 33.25f; angles.size() < 6045; a = std::nextafter(a, 1000.0f)) angles.push_back(a);
  int mismatches = 0;
  for (int pass = 0; pass < 3; ++pass) {
    for (size_t k = 0; k < angles.size(); ++k) {
      CSTGShot301* s = pair[(k + static_cast<size_t>(pass)) % 2];
      s->m_angle = angles[pass == 1 ? angles.size() - 1 - k : k];
      s->Render();
      SpriteTurn fresh;
      fresh.Turn(s->m_angle + 90.0f);
      if (std::memcmp(&s->m_turn.c, &fresh.c, sizeof(float)) != 0 ||
          std::memcmp(&s->m_turn.s, &fresh.s, sizeof(float)) != 0 ||
          s->m_turn.angleBits != fresh.angleBits) {
        ++mismatches;
      }
    }
    shots->Batch(kBatchBuiltInAlpha).Draw();
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(ShotGraphicsTest, RenderDrawsTheAdditiveBatchesBeforeTheAlphaOnes) {
  Solid("user.png", 8, 8, 0xFFFFFFFF);
  Solid("player.png", 8, 8, 0xFFFFFFFF);
  shots->Batch(kBatchUserAdd).SetTextureName("user.png");
  shots->Batch(kBatchUserAlpha).SetTextureName("user.png");
  shots->Batch(kBatchPlayerAdd).SetTextureName("player.png");
  shots->Batch(kBatchPlayerAlpha).SetTextureName("player.png");
  // Appended in the opposite order.
  for (int b = kShotBatchCount - 1; b >= 0; --b) {
    shots->Batch(static_cast<ShotBatch>(b))
        .AddSprite(0, 0, 4, 4, 10, 10, 0.5f, 1, 1, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFF);
  }
  device->ClearLog();
  shots->Render();
  std::map<const void*, std::string> name_of = {
      {textures->FindTexture(CSTGTaskShot::kShotTexture)->GetTexture(), "built-in"},
      {textures->FindTexture("user.png")->GetTexture(), "user"},
      {textures->FindTexture("player.png")->GetTexture(), "player"}};
  std::vector<std::string> seen;
  uint32_t src_blend = 0;
  size_t draw = 0;
  for (const std::string& call : device->calls) {
    if (call.rfind("RS " + std::to_string(gfx::kRsSrcBlend) + " ", 0) == 0) {
      src_blend = static_cast<uint32_t>(std::stoul(call.substr(call.rfind(' ') + 1)));
    }
    if (call.rfind("Draw ", 0) == 0) {
      seen.push_back(name_of[device->draws[draw++].texture] +
                     (src_blend == gfx::kBlendOne ? " add" : " alpha"));
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"player add", "built-in add", "user add",
                                            "player alpha", "built-in alpha", "user alpha"}));
  for (int b = 0; b < kShotBatchCount; ++b) EXPECT_EQ(Sprites(static_cast<ShotBatch>(b)), 0);
}

TEST_F(ShotGraphicsTest, AMissingUserTextureIsLoggedOnceNotPerBullet) {
  ASSERT_TRUE(LoadUser(kUserData));  // "user.png" exists nowhere
  for (int i = 0; i < 500; ++i) Fire(new CSTGShot301(100, 100, 1, 90, 1, 0, 5));
  size_t before = log_->GetLines().size();
  shots->Render();
  // At most one line for each of the four batches without a texture (the user and player
  // pairs), and none again in the next frame.
  size_t first = log_->GetLines().size() - before;
  EXPECT_LE(first, 4u);
  shots->Render();
  EXPECT_EQ(log_->GetLines().size() - before, first);
}

}  // namespace
}  // namespace shot_test
