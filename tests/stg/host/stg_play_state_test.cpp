#include "stg/host/stg_play_state.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/record_file.h"
#include "stg/host/common_data.h"
#include "stg/host/play_field.h"
#include "stg/play/stg_system.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/stg_task_shot.h"
#include "stg/support/stg_fakes.h"

namespace {

TEST(PlayState, TheStagePlayObjectIsTheFaceWhileItLives) {
  EXPECT_EQ(g_pSTGSystem, nullptr);
  {
    CSTGSystem play;
    EXPECT_EQ(g_pSTGSystem, &play);
    EXPECT_EQ(g_pSTGSystem->GetRateFactor(), 1.0);
    g_pSTGSystem->m_rate = 2.5f;
    EXPECT_EQ(g_pSTGSystem->GetRateFactor(), 2.5);
    g_pSTGSystem->m_rateSystemOn = 0;
    EXPECT_EQ(g_pSTGSystem->GetRateFactor(), 1.0);
    EXPECT_TRUE(g_pSTGSystem->m_commonData.HasArea(""));
  }
  EXPECT_EQ(g_pSTGSystem, nullptr);
}

// What the field is to a play: a bullet flying out of it is still in the play while it crosses
// the field's edge, and leaves the play once it is past the shots' margin beyond that edge, on
// each of the four sides.
TEST(PlayState, BulletsLeaveThePlayPastTheMarginBeyondTheFieldsEdge) {
  CSTGSystem play;
  stg_fakes::TaskManager tasks;
  CSTGTaskShot shots;
  const PlayFieldRect& f = kPlayField;
  constexpr float kSpeed = 4.0f;
  struct Case {
    const char* side;
    float angle;
    float x, y;      // where it starts, near that edge
    float edge;      // the edge it flies across, on the axis it moves along
    float outward;   // +1 towards larger coordinates, -1 towards smaller
  } cases[] = {
      {"left", 180.0f, f.left + 10.0f, 240.0f, static_cast<float>(f.left), -1.0f},
      {"right", 0.0f, f.Right() - 10.0f, 240.0f, static_cast<float>(f.Right()), 1.0f},
      {"top", 270.0f, 200.0f, f.top + 10.0f, static_cast<float>(f.top), -1.0f},
      {"bottom", 90.0f, 200.0f, f.Bottom() - 10.0f, static_cast<float>(f.Bottom()), 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    const int32_t id = shots.RegisterShot(new CSTGShot301(c.x, c.y, kSpeed, c.angle, -65535, 0, 5),
                                          kOwnerEnemy, 1);
    ASSERT_NE(shots.GetShot(id), nullptr);
    const bool horizontal = c.angle == 0.0f || c.angle == 180.0f;
    float last = 0.0f;  // how far beyond the edge it was last seen in the play
    int frames = 0;
    for (; frames < 1000; ++frames) {
      const CSTGShotBase* s = shots.GetShot(id);
      if (s == nullptr || s->IsRetired()) break;
      last = ((horizontal ? s->m_x : s->m_y) - c.edge) * c.outward;
      shots.Work();
    }
    ASSERT_LT(frames, 1000) << "the bullet never left";
    // Within a step of the margin: it goes at the first frame that finds it past it.
    EXPECT_GT(last, 0.0f) << "it left before it crossed the edge";
    EXPECT_GT(last + kSpeed, CSTGTaskShot::kDefaultClipMargin) << "it left before the margin";
    EXPECT_LE(last, CSTGTaskShot::kDefaultClipMargin + kSpeed) << "it stayed past the margin";
  }
}

// The rate each cost leaves, with the rate system on and off: a miss keeps three quarters, a
// bomb 0.9 x (rate - 1); neither leaves the rate below 1.0.
TEST(PlayState, WhatMissesAndBombsCostTheRate) {
  struct Case {
    const char* name;
    void (CSTGPlayState::*charge)();
    uint8_t rate_on;
    float before, after;
  } cases[] = {
      {"miss", &CSTGPlayState::ChargeMissRate, 1, 3.0f, 2.25f},
      {"miss to the floor", &CSTGPlayState::ChargeMissRate, 1, 1.2f, 1.0f},
      {"miss, rate system off", &CSTGPlayState::ChargeMissRate, 0, 3.0f, 3.0f},
      {"bomb", &CSTGPlayState::ChargeBombRate, 1, 3.0f, static_cast<float>(2.0 * 0.9)},
      {"bomb to the floor", &CSTGPlayState::ChargeBombRate, 1, 1.5f, 1.0f},
      {"bomb, rate system off", &CSTGPlayState::ChargeBombRate, 0, 3.0f, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSTGSystem play;
    play.m_rateSystemOn = c.rate_on;
    play.m_rate = c.before;
    (play.*c.charge)();
    EXPECT_EQ(play.m_rate, c.after);
  }
}

// A spell card's counts and bonus through the verbs the world and the player change them by.
TEST(PlayState, SpellCardMissAndBombCounts) {
  CSTGSystem play;
  play.m_missCount = 4;
  play.m_bombCount = 2;
  play.m_missCountInSpell = 1;
  play.m_bombCountInSpell = 1;
  play.RestartSpellCounts();
  play.BeginSpellCard();
  EXPECT_EQ(play.m_spellBonusPending, 1);
  EXPECT_EQ(play.m_missCountInSpell, 0);
  EXPECT_EQ(play.m_bombCountInSpell, 0);
  play.CountMiss();
  EXPECT_EQ(play.m_spellBonusPending, 1);  // a miss alone does not forfeit the bonus
  play.CountBomb();
  EXPECT_EQ(play.m_spellBonusPending, 0);
  EXPECT_EQ(play.m_missCount, 5);
  EXPECT_EQ(play.m_missCountInSpell, 1);
  EXPECT_EQ(play.m_bombCount, 3);
  EXPECT_EQ(play.m_bombCountInSpell, 1);
  play.BeginSpellCard();  // the older language's spell card keeps the counts
  EXPECT_EQ(play.m_missCountInSpell, 1);
  play.ForfeitSpellBonus();
  EXPECT_EQ(play.m_spellBonusPending, 0);
}

// The four ways the score changes, at the ends of their ranges: the caps, the floor of a
// script's add, and the ends of 64 bits, which hold the score instead of letting it wrap round.
TEST(PlayState, TheScoreVerbsAtTheirEdges) {
  enum Verb { kByRate, kUnrated, kUncapped, kClamped };
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kCap = CSTGPlayState::kScoreCap;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Verb verb;
    int64_t score, n;
    float rate;
    uint8_t rate_on;
    int64_t expected;
  } cases[] = {
      {kByRate, 0, 100, 2.5f, 1, 250},
      {kByRate, kCap - 10, 100, 1.0f, 0, kCap},
      {kByRate, kCap + 500, -100, 1.0f, 0, kCap},  // above the cap, it comes down to it
      {kByRate, kMin + 5, -10, 1.0f, 0, kMin},
      {kByRate, kMin + 5, -10, 1.0f, 1, kMin},
      {kUnrated, 1000, 500, 3.0f, 1, 1500},         // no rate
      {kUnrated, kCap - 10, 500, 1.0f, 1, kCap},
      {kUnrated, kCap - 10, 500, nan, 1, kCap},     // the cap whatever the rate
      {kUnrated, kMin + 5, -10, 1.0f, 1, kMin},
      {kUncapped, kCap, 1000, 3.0f, 1, kCap + 1000},  // no rate, no cap
      {kUncapped, kMax - 1, 10, 1.0f, 1, kMax},
      {kUncapped, kMin + 1, -10, 1.0f, 1, kMin},
      {kClamped, 3, -5, 1.0f, 1, 0},
      {kClamped, 1999999990, 20, 3.0f, 1, 2000000000},
      {kClamped, 2000000000, 2000000000, 1.0f, 1, 2000000000},
      {kClamped, 0x100000005LL, 0, 1.0f, 1, 2000000000},  // above 32 bits: held, not wrapped
      {kClamped, kMax, 1, 1.0f, 1, 2000000000},
      {kClamped, kMin, -1, 1.0f, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "verb " << c.verb << ": " << c.score << " + " << c.n);
    CSTGSystem play;
    play.m_score = c.score;
    play.m_rate = c.rate;
    play.m_rateSystemOn = c.rate_on;
    const auto n32 = static_cast<int32_t>(c.n);
    if (c.verb == kByRate) play.AddScoreByRate(n32);
    if (c.verb == kUnrated) play.AddScoreUnrated(n32);
    if (c.verb == kUncapped) play.AddScoreUncapped(c.n);
    if (c.verb == kClamped) play.AddScoreClamped(n32);
    EXPECT_EQ(play.m_score, c.expected);
  }
}

// A won spell card raises the maximum rate and the rate (within the new maximum); its bonus
// goes into the score unrated, under the cap.
TEST(PlayState, AWonSpellCardAndTheContinue) {
  CSTGSystem play;
  play.m_rate = 11.0f;
  play.m_maxRate = 12.0f;
  play.AwardSpellCardRate(2.0f);
  EXPECT_EQ(play.m_maxRate, 14.0f);
  EXPECT_EQ(play.m_rate, 13.0f);
  play.m_score = 1000;
  play.AddScoreUnrated(500);
  EXPECT_EQ(play.m_score, 1500);
  play.m_score = CSTGSystem::kScoreCap - 10;
  play.AddScoreUnrated(500);
  EXPECT_EQ(play.m_score, CSTGSystem::kScoreCap);

  play.m_allowedContinues = 3;
  play.m_recording = 1;
  play.m_grazeCount = 7;
  play.m_pointCount = 9;
  play.ContinuePlay();
  EXPECT_EQ(play.m_allowedContinues, 2);
  EXPECT_EQ(play.m_recording, 0);
  EXPECT_EQ(play.m_score, 0);
  EXPECT_EQ(play.m_rate, 1.0f);
  EXPECT_EQ(play.m_maxRate, 14.0f);  // the continue leaves the maximum rate
  EXPECT_EQ(play.m_grazeCount, 0);
  EXPECT_EQ(play.m_pointCount, 0);
  EXPECT_EQ(play.m_continued, 1);
}

class CommonDataTest : public ::testing::Test {
 protected:
  kw::value Real(double d) { return kw::value(types.get_real_type(), d); }
  kw::script_type_manager types;
  CommonDataAreaList list;
};

TEST_F(CommonDataTest, EntriesKeepTheirPlaceAndKeysAreExactBytes) {
  CommonDataArea& area = list.GetDefaultArea();
  area.SetValue("a", Real(1));
  area.SetValue("b", Real(2));
  area.SetValue("a", Real(3));
  area.SetValue("A", Real(4));
  ASSERT_EQ(area.GetEntries().size(), 3u);
  EXPECT_EQ(area.GetEntries()[0].key, "a");
  EXPECT_EQ(area.GetEntries()[0].value.as_real(), 3);
  EXPECT_EQ(area.GetEntries()[1].key, "b");
  EXPECT_EQ(area.FindValue("A")->as_real(), 4);
  EXPECT_EQ(area.FindValue("c"), nullptr);
  EXPECT_EQ(area.EraseValue("c"), 0);
  EXPECT_EQ(area.EraseValue("b"), 1);
  EXPECT_EQ(area.GetEntries().size(), 2u);
}

TEST_F(CommonDataTest, StoredArraysAreNotChangedThroughTheScriptsCopy) {
  kw::type_data* array = types.get_array_type(types.get_real_type());
  kw::value v = kw::value::new_array(array);
  v.append(array, Real(1));
  list.GetDefaultArea().SetValue("k", v);
  v.make_unique();
  v.append(array, Real(2));
  EXPECT_EQ(list.GetDefaultArea().FindValue("k")->length_as_array(), 1u);
}

TEST_F(CommonDataTest, AreasByNameAndReset) {
  list.AddArea(CommonDataAreaList::NewArea(""));  // the default area has that name already
  list.AddArea(CommonDataAreaList::NewArea("x"));
  list.AddArea(CommonDataAreaList::NewArea("x"));
  EXPECT_EQ(list.GetAreas().size(), 2u);
  list.FindArea("x")->SetValue("k", Real(1));
  list.GetDefaultArea().SetValue("k", Real(1));
  EXPECT_FALSE(list.HasArea("X"));
  list.Reset();
  EXPECT_EQ(list.GetAreas().size(), 1u);
  EXPECT_TRUE(list.GetDefaultArea().GetEntries().empty());
  EXPECT_EQ(list.GetDefaultArea().GetName(), "");
}

TEST_F(CommonDataTest, OnlyTheFirstKeptReplayCopyReachesTheReplay) {
  RecordFile none;
  list.WriteToReplay(none);
  EXPECT_TRUE(none.GetRecords().empty());
  list.AddArea(CommonDataAreaList::NewArea("x"));
  list.AddArea(CommonDataAreaList::NewArea("y"));
  list.FindArea("x")->SetReplayCopy({1, 2});
  list.FindArea("y")->SetReplayCopy({3});
  RecordFile file;
  list.WriteToReplay(file);
  ASSERT_EQ(file.GetRecords().size(), 1u);
  EXPECT_EQ(file.GetRecord("CommonData_x"), (std::vector<uint8_t>{1, 2}));
  list.GetDefaultArea().SetReplayCopy({9});
  RecordFile again;
  list.WriteToReplay(again);
  EXPECT_EQ(again.GetRecord("CommonData"), std::vector<uint8_t>{9});
  list.GetDefaultArea().Clear();
  EXPECT_TRUE(list.GetDefaultArea().GetReplayCopy().empty());
}

}  // namespace
