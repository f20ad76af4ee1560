// The engine's own effects frame by frame on the recording device: how long each lives, what
// it draws, how the charges follow their enemy, and that the cut-in and the time stop give back
// every task they stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/image_files.h"
#include "platform/temp_folder.h"
#include "stg/world/background_stage.h"
#include "stg/world/enemy_base.h"
#include "stg/world/boss_fixture.h"
#include "stg/world/cutin_effects.h"
#include "stg/world/effect_explosions.h"
#include "stg/world/magic_circle.h"

namespace {

using boss_test::BossFixture;

class BossEffects : public BossFixture {
 protected:
  int32_t Add(CSTGEffectBase* e, int32_t id = 0) { return effects->AddEffect(e, id); }
  CSTGEnemyBase* AddEnemy(float x, float y) {
    auto* e = new CSTGEnemyBase;
    e->m_x = x;
    e->m_y = y;
    e->m_life = 10;
    EXPECT_EQ(enemies->AddInitialisedEnemy(e, false, false), 1);
    return e;
  }
  // Each draw since the last clear, in order, against where it should stand: its centre and
  // size (within the whole pixels of its corners) and its alpha.
  struct Placed {
    float centre_x, centre_y, width, height;
    uint32_t alpha;
  };
  void ExpectPlaced(std::initializer_list<Placed> expected) const {
    ASSERT_EQ(device->draws.size(), expected.size());
    size_t i = 0;
    for (const Placed& e : expected) {
      SCOPED_TRACE(i);
      const Edges b = Bounds(device->draws[i]);
      EXPECT_NEAR((b.left + b.right) / 2, e.centre_x, 1.0f);
      EXPECT_NEAR((b.top + b.bottom) / 2, e.centre_y, 1.0f);
      EXPECT_NEAR(b.right - b.left, e.width, 2.0f);
      EXPECT_NEAR(b.bottom - b.top, e.height, 2.0f);
      EXPECT_EQ(device->draws[i].screen[0].diffuse >> 24, e.alpha);
      ++i;
    }
  }
  // The same by the edges of each draw's rectangle.
  struct Edges {
    float left, top, right, bottom;
    uint32_t alpha = 0;
  };
  void ExpectEdges(std::initializer_list<Edges> expected) const {
    ASSERT_EQ(device->draws.size(), expected.size());
    size_t i = 0;
    for (const Edges& e : expected) {
      SCOPED_TRACE(i);
      const Edges b = Bounds(device->draws[i]);
      EXPECT_NEAR(b.left, e.left, 1.0f);
      EXPECT_NEAR(b.right, e.right, 1.0f);
      EXPECT_NEAR(b.top, e.top, 1.0f);
      EXPECT_NEAR(b.bottom, e.bottom, 1.0f);
      EXPECT_EQ(device->draws[i].screen[0].diffuse >> 24, e.alpha);
      ++i;
    }
  }
  static Edges Bounds(const gfx::RecordingDevice::DrawRecord& d) {
    Edges b{1e9f, 1e9f, -1e9f, -1e9f};
    for (const gfx::ScreenVertex& v : d.screen) {
      b.left = std::min(b.left, v.x), b.right = std::max(b.right, v.x);
      b.top = std::min(b.top, v.y), b.bottom = std::max(b.bottom, v.y);
    }
    return b;
  }
  // The diffuse colour of the first vertex of each quad drawn since the last clear, in draw
  // order (a batched draw holds many quads).
  std::vector<uint32_t> Colours() const {
    std::vector<uint32_t> out;
    for (const auto& d : device->draws) {
      const size_t quads = static_cast<size_t>(d.primitives) / 2;
      if (d.screen.empty() || quads == 0) continue;
      const size_t per_quad = d.screen.size() / quads;
      for (size_t q = 0; q < quads; ++q) out.push_back(d.screen[q * per_quad].diffuse);
    }
    return out;
  }
};

TEST_F(BossEffects, EachEffectLivesItsFrames) {
  struct Case {
    const char* name;
    std::function<CSTGEffectBase*()> make;
    int32_t id;
    int frames;  // frames it is still alive after
  } cases[] = {
      {"explosion 1", [] { return new CSTGExplosion001(100, 100); }, 0, 17},
      {"explosion 3 of 60", [] { return new CSTGExplosion003(100, 100, 4.0f, 0.1f, 60); }, 0, 60},
      {"explosion 4 of 30", [] { return new CSTGExplosion004(100, 100, 8.0f, 0.3f, 30); }, 0, 30},
      {"graze", [] { return new CSTGGrazes(100, 100); }, 0, 21},
      {"hit", [] { return new CSTGHitEffect(100, 100); }, 0, 11},
      {"spell bonus", [] { return new CSTGGetSpellBonus(12345); }, 0, 121},
      {"charge 1 of 60", [] { return new CSTGEnemyConcentration01(nullptr, 60, 0xFFFFFFFF); }, 0, 60},
      {"charge 2 of 90", [] { return new CSTGEnemyConcentration02(nullptr, 90, 0xFFFFFFFF); }, 0, 150},
      {"cut-in burst", [] { return new CSTGCutInEffect(200, 300, -1); }, 0, 60},
      {"enemy cut-in 5", [] { return new CSTGEnemyCutIn01("t", "img\\Boss.png", 0, 0, 256, 512); },
       EFFECT_ID_ENEMY_CUTIN, 129},
      {"enemy cut-in 6", [] { return new CSTGEnemyCutIn02("t", "img\\Boss.png", 0, 0, 256, 512); },
       EFFECT_ID_ENEMY_CUTIN, 181},
      {"time stop 120", [] { return new CTimeStop(120, 0, 0, 0); }, EFFECT_ID_TIME_STOP, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t id = Add(c.make(), c.id);
    // Gone in the frame after the last one it lives through.
    EXPECT_EQ(Lifetime(id), c.frames + 1);
    effects->DeleteAllEffects();
  }
}

TEST_F(BossEffects, ExplosionsAndSparksFadeAsTheyShouldAndDrawAdditively) {
  auto* e3 = new CSTGExplosion003(100, 100, 4.0f, 0.1f, 60);
  Add(e3);
  for (int i = 0; i < 60; ++i) Step();
  EXPECT_FLOAT_EQ(e3->m_fadeAlpha, 15.0f);
  device->draws.clear();
  Draw();
  EXPECT_EQ(Colours(), (std::vector<uint32_t>{0xFF0F0F0Fu}));
  EXPECT_EQ(device->GetRenderState(gfx::kRsDestBlend), static_cast<uint32_t>(gfx::kBlendOne));
  effects->DeleteAllEffects();

  // Sparks: half bright in all four channels; the scale is not floored.
  auto* graze = new CSTGGrazes(50, 50);
  Add(graze);
  for (int i = 0; i < 21; ++i) Step();
  EXPECT_NEAR(graze->m_scale, -0.025f, 1e-6);
  device->draws.clear();
  Draw();
  EXPECT_EQ(Colours(), (std::vector<uint32_t>{0x7F7F7F7Fu}));
  effects->DeleteAllEffects();

  // Explosion 1: two flashes, each fading by 1/16 a frame.
  Add(new CSTGExplosion001(10, 10));
  Step();
  device->draws.clear();
  Draw();
  EXPECT_EQ(Colours(), (std::vector<uint32_t>{0xFFEFEFEFu, 0xFFEFEFEFu}));
}

TEST_F(BossEffects, ALayersBatchedEffectsShareDrawsUntilAnEffectDrawsByItself) {
  auto spark = [](int32_t layer) {
    auto* s = new CSTGGrazes(100, 100);
    s->m_drawLayer = layer;
    return static_cast<CSTGEffectBase*>(s);
  };
  struct Case {
    const char* name;
    std::function<std::vector<CSTGEffectBase*>()> make;
    std::vector<int> quadsPerDraw;
  } cases[] = {
      {"200 sparks", [&] { return std::vector<CSTGEffectBase*>(200, nullptr); }, {200}},
      {"two layers, added in turn",
       [&] {
         std::vector<CSTGEffectBase*> v;
         for (int i = 0; i < 10; ++i) v.push_back(spark(i % 2 == 0 ? 5 : 2));
         return v;
       },
       {5, 5}},
      {"sparks, explosions and a charge",
       [&] {
         auto* charge = new CSTGEnemyConcentration01(nullptr, 60, 0xFFFFFFFFu);
         charge->m_particles.resize(7);
         for (auto& p : charge->m_particles) p.scale = 1.0f;
         return std::vector<CSTGEffectBase*>{spark(3), new CSTGExplosion001(50, 50),
                                             new CSTGExplosion003(50, 50, 4.0f, 0.1f, 60),
                                             charge, new CSTGHitEffect(60, 60)};
       },
       {1 + 2 + 1 + 7 + 1}},
      {"a bonus display between sparks",
       [&] {
         return std::vector<CSTGEffectBase*>{spark(3), spark(3), new CSTGGetSpellBonus(10),
                                             spark(3)};
       },
       {2, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (CSTGEffectBase* e : c.make()) Add(e != nullptr ? e : spark(3));
    device->draws.clear();
    Draw();
    std::vector<int> quads;
    for (const auto& d : device->draws) quads.push_back(d.primitives / 2);
    EXPECT_EQ(quads, c.quadsPerDraw);
    EXPECT_EQ(effects->Batch().PendingQuads(), 0u);
    EXPECT_FALSE(effects->Batch().IsOpen());
    effects->DeleteAllEffects();
  }
  // Without the effect picture the batched effects draw nothing at all.
  list->DeleteTexture(CSTGTaskEffect::kEffectTexture);
  Add(spark(3));
  Add(new CSTGExplosion001(50, 50));
  device->draws.clear();
  Draw();
  EXPECT_TRUE(device->draws.empty());
}

TEST_F(BossEffects, SpellBonusShowsBothTextsAndTakesThemAway) {
  const int32_t id = Add(new CSTGGetSpellBonus(12345));
  ASSERT_NE(list->LookupTexture("GetSpellBonus"), nullptr);
  ASSERT_NE(list->LookupTexture("GetSpellBonus_Score"), nullptr);
  device->draws.clear();
  Draw();
  ASSERT_EQ(device->draws.size(), 2u);
  // The title's text (not its wider bitmap) centred at the play field's centre (224, 120),
  // the score's 32 right and 40 lower.
  auto centre = [this](const gfx::RecordingDevice::DrawRecord& d, const char* name) {
    const float text_width = static_cast<float>(list->LookupTexture(name)->GetContentWidth());
    return std::pair<float, float>(d.screen[0].x + text_width / 2, (d.screen[0].y + d.screen[3].y) / 2);
  };
  const auto title = centre(device->draws[0], "GetSpellBonus");
  const auto score = centre(device->draws[1], "GetSpellBonus_Score");
  EXPECT_NEAR(title.first, 224.0f, 1.0f);
  EXPECT_NEAR(title.second, 120.0f, 1.0f);
  EXPECT_NEAR(score.first - title.first, 32.0f, 1.0f);
  EXPECT_NEAR(score.second - title.second, 40.0f, 1.0f);
  effects->DeleteEffect(id);
  EXPECT_EQ(list->LookupTexture("GetSpellBonus"), nullptr);
  EXPECT_EQ(list->LookupTexture("GetSpellBonus_Score"), nullptr);
}

// Two displays alive at once: each keeps, draws and takes away its own two texts.
TEST_F(BossEffects, TwoSpellBonusesAtOnceEachShowTheirOwnScore) {
  const size_t stand_ins = list->GetCount();
  auto* first = new CSTGGetSpellBonus(1);
  const int32_t first_id = Add(first);
  auto* second = new CSTGGetSpellBonus(123456789);
  Add(second);
  EXPECT_EQ(first->m_scoreTexture, CSTGGetSpellBonus::kScoreTexture);
  ASSERT_NE(second->m_scoreTexture, first->m_scoreTexture);
  auto width = [](const gfx::RecordingDevice::DrawRecord& d) { return d.screen[3].x - d.screen[0].x; };
  device->draws.clear();
  Draw();
  ASSERT_EQ(device->draws.size(), 4u);
  EXPECT_LT(width(device->draws[1]) * 2, width(device->draws[3]));  // "＋1" and "＋123456789"
  const float long_score = width(device->draws[3]);
  // The first one goes; the second still shows its title and its own score.
  effects->DeleteEffect(first_id);
  device->draws.clear();
  Draw();
  ASSERT_EQ(device->draws.size(), 2u);
  EXPECT_EQ(width(device->draws[1]), long_score);
  effects->DeleteAllEffects();
  EXPECT_EQ(list->LookupTexture(second->kTitleTexture), nullptr);
  EXPECT_EQ(list->GetCount(), stand_ins);
}

// Two player cut-ins at once: each its own title; one picture, shown until the last goes.
TEST_F(BossEffects, TwoPlayerCutInsAtOnceEachShowTheirOwnTitleAndThePicture) {
  const size_t stand_ins = list->GetCount();
  app.Write("img/Cut.png", imgtest::SolidPng(8, 8, 0xFFFFFFFFu));
  auto* first = new CSTGPlayerCutIn01("A", "img\\Cut.png");
  Add(first, EFFECT_ID_PLAYER_CUTIN);
  auto* second = new CSTGPlayerCutIn01("A spell card of a much longer name", "img\\Cut.png");
  Add(second, EFFECT_ID_PLAYER_CUTIN);
  EXPECT_EQ(first->m_titleTexture, CSTGPlayerCutIn01::kTitleTexture);
  ASSERT_NE(second->m_titleTexture, first->m_titleTexture);
  CTextureData* short_title = list->LookupTexture(first->m_titleTexture);
  CTextureData* long_title = list->LookupTexture(second->m_titleTexture);
  ASSERT_NE(short_title, nullptr);
  ASSERT_NE(long_title, nullptr);
  EXPECT_LT(short_title->GetWidth(), long_title->GetWidth());
  ASSERT_NE(list->LookupTexture("img\\Cut.png"), nullptr);
  effects->DeleteEffect(EFFECT_ID_PLAYER_CUTIN);  // the first
  EXPECT_EQ(list->LookupTexture(CSTGPlayerCutIn01::kTitleTexture), nullptr);
  EXPECT_EQ(list->LookupTexture(second->m_titleTexture), long_title);
  EXPECT_NE(list->LookupTexture("img\\Cut.png"), nullptr);
  effects->DeleteEffect(EFFECT_ID_PLAYER_CUTIN);
  EXPECT_EQ(list->LookupTexture("img\\Cut.png"), nullptr);
  EXPECT_EQ(list->GetCount(), stand_ins);
}

// Every picture a script names for a cut-in or the user background is read only from inside the
// application folder, as every other file a script names.
TEST_F(BossEffects, ScriptNamedPicturesAreReadOnlyInsideTheApplicationFolder) {
  const size_t stand_ins = list->GetCount();
  TempFolder outside;
  outside.Write("x.png", imgtest::SolidPng(8, 8, 0xFFFFFFFFu));
  app.Write("img/In.png", imgtest::SolidPng(8, 8, 0xFFFFFFFFu));
  std::filesystem::create_directory_symlink(outside.Os(), app.OsPathOf("out"));
  const std::string up = "..\\" + std::filesystem::path(outside.Os()).filename().string() + "\\x.png";
  struct Creator {
    const char* what;
    std::function<CSTGEffectBase*(const std::string&)> make;  // null: the user background
    std::function<std::string(const std::string&)> texture;  // the name the picture is under
  };
  auto by_path = [](const std::string& path) { return path; };
  auto enemy_picture = [](const std::string&) { return std::string(CSTGEnemyCutInBase::kPictureTexture); };
  const Creator creators[] = {
      {"player cut-in", [](const std::string& p) { return new CSTGPlayerCutIn01("T", p); }, by_path},
      {"enemy cut-in 1", [](const std::string& p) { return new CSTGEnemyCutIn01("T", p, 0, 0, 8, 8); },
       enemy_picture},
      {"enemy cut-in 2", [](const std::string& p) { return new CSTGEnemyCutIn02("T", p, 0, 0, 8, 8); },
       enemy_picture},
      {"user background", nullptr, by_path},
  };
  struct Path {
    std::string path;
    bool read;
  } paths[] = {{"img\\In.png", true}, {up, false}, {"out\\x.png", false}};
  for (const Creator& c : creators) {
    for (const Path& p : paths) {
      SCOPED_TRACE(std::string(c.what) + " " + p.path);
      std::unique_ptr<CTaskWorkSpace> background;
      if (c.make) {
        Add(c.make(p.path), EFFECT_ID_ENEMY_CUTIN);
      } else {
        background = std::make_unique<CSTGBackGround_User>(p.path, 0.0f, 0.0f);
      }
      EXPECT_EQ(list->LookupTexture(c.texture(p.path)) != nullptr, p.read);
      effects->DeleteAllEffects();
      background.reset();
      EXPECT_EQ(list->GetCount(), stand_ins);
    }
  }
}

// The enemy's cut-in draws its picture's rectangle at its place, then the two bands of the
// border picture at a quarter of the picture's alpha, scaled 1.2 (the vertical one turned).
TEST_F(BossEffects, EnemyCutInDrawsItsPictureAndItsBands) {
  app.Write("img/Boss.png", imgtest::SolidPng(256, 512, 0xFFFFFFFFu));
  Add(new CSTGEnemyCutIn01("Winter", "img\\Boss.png", 0, 0, 256, 512), EFFECT_ID_ENEMY_CUTIN);
  device->draws.clear();
  Draw();
  ExpectPlaced({
      {408, 16 + 448 - 256 - 32, 256, 512, 255},  // the picture, at the start of its slide
      {224, 16 + 448 - 80, 384 * 1.2f, 64 * 1.2f, 63},
      {32 + 384 - 80, 240, 64 * 1.2f, 448 * 1.2f, 63},
  });
}

// SetText's caption once it has slid in: the bar under the title, both at the top right of
// the play field and fully shown; no bonus line without a boss.
TEST_F(BossEffects, CaptionDrawsItsBarAndTitleAtTheTopRight) {
  auto* caption = new CSTGEnemyCaption01("Frost Sign");
  Add(caption, EFFECT_ID_ENEMY_CAPTION);
  CTextureData* title = list->LookupTexture(CSTGEnemyCaption01::kTexture);
  ASSERT_NE(title, nullptr);
  const float w = static_cast<float>(title->GetWidth());
  for (int i = 0; i < 60; ++i) Step();
  device->draws.clear();
  Draw();
  ExpectEdges({
      {416 - w - 32, 16 + 34, 416, 16 + 38, 255},  // the bar, up to the field's right edge
      {400 - w, 16 + 24, 400, 16 + 36, 255},       // the title, 16 to its left
  });
}

// The second cut-in style: its picture fades in while it drifts down, under the same bands.
TEST_F(BossEffects, SecondEnemyCutInFadesItsPictureInWhileItDriftsDown) {
  app.Write("img/Boss.png", imgtest::SolidPng(256, 512, 0xFFFFFFFFu));
  Add(new CSTGEnemyCutIn02("Winter", "img\\Boss.png", 0, 0, 256, 512), EFFECT_ID_ENEMY_CUTIN);
  for (int i = 0; i < 60; ++i) Step();
  // It brought its caption at its first frame, as the first style does; only the cut-in here.
  ASSERT_NE(dynamic_cast<CSTGEnemyCaption02*>(effects->FindEffect(EFFECT_ID_ENEMY_CAPTION)), nullptr);
  effects->DeleteEffect(EFFECT_ID_ENEMY_CAPTION);
  device->draws.clear();
  Draw();
  ExpectPlaced({
      {32 + 384 - 128, 16 + 256 - 80 + 60, 256, 512, 255},  // faded in, 60 pixels lower
      {224, 16 + 448 - 80 - 30, 384 * 1.2f, 64 * 1.2f, 63},
      {32 + 384 - 80 - 30, 240, 64 * 1.2f, 448 * 1.2f, 63},
  });
}

// The caption that comes with a cut-in shows low in the field while the cut-in runs, then
// rises to where SetText's caption stands.
TEST_F(BossEffects, CutInCaptionShowsLowThenRisesToTheTopRight) {
  auto* caption = new CSTGEnemyCaption02("Frost Sign");
  Add(caption, EFFECT_ID_ENEMY_CAPTION);
  CTextureData* title = list->LookupTexture(CSTGEnemyCaption01::kTexture);
  ASSERT_NE(title, nullptr);
  const float w = static_cast<float>(title->GetWidth());
  struct Case {
    int frames;
    float bar_top, title_top;
    uint32_t title_alpha;
  } cases[] = {
      {40, 16 + 448 - 142, 16 + 448 - 152, 24 * 7},  // the title has faded in for 24 frames
      {130, 16 + 34, 16 + 24, 255},
  };
  int done = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    for (; done < c.frames; ++done) Step();
    device->draws.clear();
    Draw();
    ExpectEdges({
        {416 - w - 32, c.bar_top, 416, c.bar_top + 4, 255},
        {400 - w, c.title_top, 400, c.title_top + 12, c.title_alpha},
    });
  }
}

// The player's cut-in: its picture fades in low over the field (no draw while its alpha is 0),
// the bar and the title follow.
TEST_F(BossEffects, PlayerCutInDrawsItsPictureFadingIn) {
  app.Write("img/Cut.png", imgtest::SolidPng(64, 64, 0xFFFFFFFFu));
  auto* cutin = new CSTGPlayerCutIn01("Spell", "img\\Cut.png");
  Add(cutin, EFFECT_ID_PLAYER_CUTIN);
  device->draws.clear();
  Draw();
  EXPECT_EQ(device->draws.size(), 2u);  // bar and title only
  for (int i = 0; i < 24; ++i) Step();
  device->draws.clear();
  Draw();
  ASSERT_EQ(device->draws.size(), 3u);
  const gfx::RecordingDevice::DrawRecord& picture = device->draws[0];
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  for (const gfx::ScreenVertex& v : picture.screen) {
    left = std::min(left, v.x), right = std::max(right, v.x);
    top = std::min(top, v.y), bottom = std::max(bottom, v.y);
  }
  EXPECT_NEAR((left + right) / 2, cutin->m_pictureX + 32, 1.5f);
  EXPECT_NEAR((top + bottom) / 2, 16 + 448 - 192, 1.0f);
  EXPECT_NEAR(right - left, 63, 1.0f);  // (1, 1) to (64, 64) of the image
  EXPECT_EQ(picture.screen[0].diffuse, 0x7FFFFFFFu);  // 24 x 5.3125, truncated
  effects->DeleteEffect(EFFECT_ID_PLAYER_CUTIN);
}

TEST_F(BossEffects, ChargeFollowsItsEnemyPausesWithTheEnemiesAndStaysWhereTheEnemyWasLast) {
  CSTGEnemyBase* enemy = AddEnemy(200, 100);
  auto* charge = new CSTGEnemyConcentration01(enemy, 60, 0xFFFF0000u);
  Add(charge);
  EXPECT_EQ(charge->m_deleteWithBoss, 1);
  Step();  // c = 0: nothing yet
  EXPECT_TRUE(charge->m_particles.empty());
  for (int i = 0; i < 29; ++i) Step();  // c = 1 .. 29: one streak each
  EXPECT_EQ(charge->m_frameCounter, 30);
  // Streaks die once their alpha passes 1 (after 30 steps): none has yet.
  EXPECT_EQ(charge->m_particles.size(), 29u);
  Step();  // c = 30: the flash, and the first streak is spent
  EXPECT_EQ(charge->m_particles.size(), 30u);

  // The enemy task's work off: the charge stands still.
  tasks->SetWorkEnable(TASK_ENEMY, 0);
  const auto before = charge->m_particles;
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(charge->m_frameCounter, 31);
  EXPECT_EQ(charge->m_particles.size(), before.size());
  tasks->SetWorkEnable(TASK_ENEMY, 1);

  // Drawn around the enemy; when it leaves, around where it was last.
  enemy->m_x = 300;
  Step();
  enemies->DeleteEnemy(enemy);
  device->draws.clear();
  Draw();
  // The whole burst is one draw; its last quad is the second flash, centred on the point.
  ASSERT_EQ(device->draws.size(), 1u);
  const auto& burst = device->draws[0];
  const size_t per_quad = burst.screen.size() / (static_cast<size_t>(burst.primitives) / 2);
  float cx = 0, cy = 0;
  for (size_t i = burst.screen.size() - per_quad; i < burst.screen.size(); ++i) {
    cx += burst.screen[i].x / per_quad;
    cy += burst.screen[i].y / per_quad;
  }
  EXPECT_NEAR(cx, 300.0f, 1.0f);
  EXPECT_NEAR(cy, 100.0f, 1.0f);
  // Red only, weighted by the particles' alpha.
  for (uint32_t c : Colours()) EXPECT_EQ(c & 0xFF00FFFFu, 0xFF000000u);
}

TEST_F(BossEffects, ShortChargesAddNoStreaks) {
  auto* charge = new CSTGEnemyConcentration01(nullptr, 30, 0xFFFFFFFFu);
  Add(charge);
  Step();  // c = 0 = F - 30: only the flash
  EXPECT_EQ(charge->m_particles.size(), 2u);
  effects->DeleteAllEffects();
  // The slow charge: a particle every third frame while c < F; none die before c = 48.
  auto* slow = new CSTGEnemyConcentration02(nullptr, 90, 0xFFFFFFFFu);
  Add(slow);
  for (int c = 0; c <= 47; ++c) Step();
  EXPECT_EQ(slow->m_particles.size(), 15u);  // c = 3, 6, ..., 45
  for (int c = 48; c < 120; ++c) Step();
  const size_t before_flash = slow->m_particles.size();
  Step();  // c = 120: the flash (two), while at most one streak is spent
  EXPECT_GE(slow->m_particles.size(), before_flash + 1);
}

TEST_F(BossEffects, PlayerCutInHoldsTheFiveTasksAndTheSpellBackgroundFor48Frames) {
  for (int32_t id : {TASK_PLAYER, TASK_SHOT, TASK_ITEM, TASK_STAGE_SCRIPT, TASK_STAGE_BACKGROUND,
                     TASK_SPELL_BACKGROUND}) {
    AddSlot(id);
  }
  const int32_t held[] = {TASK_PLAYER, TASK_ENEMY, TASK_SHOT, TASK_ITEM, TASK_STAGE_SCRIPT,
                          TASK_SPELL_BACKGROUND};
  Solid("img\\CutIn.png", 256, 512, 0xFFFFFFFFu);
  Add(new CSTGPlayerCutIn01("Spell", "img\\CutIn.png"), EFFECT_ID_PLAYER_CUTIN);
  for (int32_t id : held) EXPECT_EQ(Work(id), 0) << id;
  EXPECT_EQ(Work(TASK_STAGE_BACKGROUND), 1);
  EXPECT_EQ(tasks->GetTask(TASK_STAGE_BACKGROUND)->m_taskValue, 1);
  EXPECT_TRUE(PlayerCutInHolding());
  for (int i = 0; i < 48; ++i) Step();
  for (int32_t id : held) EXPECT_EQ(Work(id), 0) << id;
  Step();  // its 48th frame
  for (int32_t id : held) EXPECT_EQ(Work(id), 1) << id;
  EXPECT_EQ(tasks->GetTask(TASK_STAGE_BACKGROUND)->m_taskValue, 0);
  EXPECT_FALSE(PlayerCutInHolding());
  // It never ends by itself; deleting it now changes no counter again, and the picture it did
  // not load stays.
  for (int i = 0; i < 100; ++i) Step();
  EXPECT_NE(effects->FindEffect(EFFECT_ID_PLAYER_CUTIN), nullptr);
  effects->DeleteEffect(EFFECT_ID_PLAYER_CUTIN);
  for (int32_t id : held) EXPECT_EQ(Work(id), 1) << id;
  EXPECT_NE(list->LookupTexture("img\\CutIn.png"), nullptr);
  EXPECT_EQ(list->LookupTexture("CutInText_Player"), nullptr);
}

TEST_F(BossEffects, PlayerCutInDeletedEarlyOrOutlivingItsTasksLeavesTheCountersBalanced) {
  AddSlot(TASK_PLAYER);
  AddSlot(TASK_STAGE_SCRIPT);
  AddSlot(TASK_STAGE_BACKGROUND);
  Add(new CSTGPlayerCutIn01("Spell", "img\\None.png"), EFFECT_ID_PLAYER_CUTIN);
  for (int i = 0; i < 20; ++i) Step();
  // The stage script is replaced meanwhile: its successor was never stopped.
  tasks->DeleteTask(TASK_STAGE_SCRIPT);
  AddSlot(TASK_STAGE_SCRIPT);
  effects->DeleteEffect(EFFECT_ID_PLAYER_CUTIN);
  EXPECT_EQ(Work(TASK_PLAYER), 1);
  EXPECT_EQ(Work(TASK_ENEMY), 1);
  EXPECT_EQ(Work(TASK_STAGE_SCRIPT), 1);
  EXPECT_EQ(tasks->GetTask(TASK_STAGE_BACKGROUND)->m_taskValue, 0);
  // Every effect of the play going at once (the play's end) balances them too.
  Add(new CSTGPlayerCutIn01("Spell", "img\\None.png"), EFFECT_ID_PLAYER_CUTIN);
  Add(new CTimeStop(600, 1, 0, 0), EFFECT_ID_TIME_STOP);
  EXPECT_EQ(Work(TASK_PLAYER), -1);
  effects->DeleteAllEffects();
  EXPECT_EQ(Work(TASK_PLAYER), 1);
  EXPECT_EQ(Work(TASK_ENEMY), 1);
}

TEST_F(BossEffects, TimeStopFreezesWhatItIsToldForFramesPlusOne) {
  AddSlot(TASK_PLAYER);
  AddSlot(TASK_SHOT);
  AddSlot(TASK_STAGE_BACKGROUND);
  int frozen_calls = 0;
  static int* calls = nullptr;
  calls = &frozen_calls;
  SetFrozenPlayerCircles([] { ++*calls; });
  Add(new CTimeStop(120, 1, 1, 0), EFFECT_ID_TIME_STOP);
  EXPECT_TRUE(TimeStopLives());
  EXPECT_EQ(Work(TASK_PLAYER), 0);
  EXPECT_EQ(Work(TASK_SHOT), 0);
  EXPECT_EQ(Work(TASK_STAGE_BACKGROUND), 1);
  EXPECT_EQ(Work(TASK_ENEMY), 1);
  for (int i = 0; i < 120; ++i) Step();
  EXPECT_TRUE(TimeStopLives());
  EXPECT_EQ(Work(TASK_PLAYER), 0);
  Step();
  EXPECT_FALSE(TimeStopLives());
  EXPECT_EQ(Work(TASK_PLAYER), 1);
  EXPECT_EQ(Work(TASK_SHOT), 1);
  // The frozen player stayed hittable every frame.
  EXPECT_EQ(frozen_calls, 121);
  SetFrozenPlayerCircles(nullptr);
}

TEST_F(BossEffects, EnemyCutInSlidesItsPictureAndBringsTheCaptionUp) {
  Solid("EnemyPicture.png", 256, 512, 0xFFFFFFFFu);
  auto* cutin = new CSTGEnemyCutIn01("Winter", "img\\Boss.png", 0, 0, 256, 512);
  Add(cutin, EFFECT_ID_ENEMY_CUTIN);
  EXPECT_FLOAT_EQ(cutin->m_pictureX, 408.0f);
  for (int i = 0; i < 21; ++i) Step();
  EXPECT_FLOAT_EQ(cutin->m_pictureX, 408.0f - 6 * 21);
  auto* caption = dynamic_cast<CSTGEnemyCaption01*>(effects->FindEffect(EFFECT_ID_ENEMY_CAPTION));
  ASSERT_NE(caption, nullptr);
  for (int i = 0; i < 200; ++i) Step();
  // The cut-in is gone; the caption stays at the top right.
  EXPECT_EQ(effects->FindEffect(EFFECT_ID_ENEMY_CUTIN), nullptr);
  ASSERT_EQ(effects->FindEffect(EFFECT_ID_ENEMY_CAPTION), caption);
  EXPECT_FLOAT_EQ(caption->m_barX, 416.0f);
  EXPECT_FLOAT_EQ(caption->m_barY, 16.0f + 34);
  EXPECT_FLOAT_EQ(caption->m_textX, 400.0f);
  EXPECT_FLOAT_EQ(caption->m_textY, 16.0f + 24);
  EXPECT_FLOAT_EQ(caption->m_textAlpha, 255.0f);
  // Its texture went with the cut-in; the bands' picture was the list's before and stays.
  EXPECT_EQ(list->LookupTexture("EnemyCutIn"), nullptr);
  EXPECT_NE(list->LookupTexture("img\\PowerOfSuperNaturalBorder.png"), nullptr);
  effects->DeleteEffect(EFFECT_ID_ENEMY_CAPTION);
  EXPECT_EQ(list->LookupTexture("EnemyCaption"), nullptr);
}

}  // namespace
