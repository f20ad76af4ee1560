// The shared built-ins over the running play: the counters' clamps, the defaults without a
// player or play, slow motion's two sources, the border and the clearing of bullets by type.
#include <algorithm>

#include <gtest/gtest.h>

#include "base/task_id.h"
#include "stg/play/stg_system.h"
#include "stg/player/player_base.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/border.h"
#include "stg/world/stg_task_effect.h"
#include "stg/support/host_support.h"
#include "stg/support/play_tasks.h"

namespace {

using Kind = STGScriptKind;
using stg_test::Caller;

// Each test gets a running play, an effect manager, a shot manager and a player, which are the
// objects the built-ins look up. The tasks are handed to the task manager, and the fixture keeps
// only a raw pointer to the player. A test that deletes TASK_PLAYER must therefore not use that
// pointer again until it has set it to a new player.
class PlayStateBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    play = std::make_unique<CSTGSystem>();
    tasks.AddTask(new CSTGTaskEffect, TASK_EFFECT, 3, 3);
    tasks.AddTask(new CSTGTaskShot, TASK_SHOT, 3, 4);
    player = new CSTGPlayerBase;
    tasks.AddTask(player, TASK_PLAYER, 1, 3);
  }
  // Turns plain numbers into script reals, runs the built-in as a script of the given kind and
  // brings the result back as a double. A boolean result reads as 1 or 0. A void result has a null
  // type and comes back as -12345, a number that no test here expects from a built-in that does
  // return something.
  double Call(Kind kind, const char* name, std::vector<double> args = {}) {
    std::vector<kw::value> values;
    for (double d : args) values.push_back(c.Real(d));
    kw::value v = c.Call(kind, name, values);
    return v.get_type() != nullptr ? v.as_real() : -12345.0;
  }

  // Members are destroyed in reverse order, so the task manager goes before the play and the
  // system task, which were there first.
  stg_fakes::SystemTask system;
  std::unique_ptr<CSTGSystem> play;
  stg_fakes::PlayTaskManager tasks;
  CSTGPlayerBase* player = nullptr;
  Caller c;
};

// The argument is cut to a signed 32-bit integer before it is added, and the sum is clamped
// afterwards. With 3000000000 the addend is 3000000000 - 4294967296 = -1294967296, so a score of
// 1500000000 becomes 205032704 and a score of 0 is held at 0. Adding 0 still clamps a score that
// is already too high. ExtendPlayer has no floor and goes from 2 to -8, where AddPlayerLife stops
// at 0.
TEST_F(PlayStateBuiltins, CountersWrapIn32BitsThenClamp) {
  struct Case {
    const char* name;
    int64_t start;
    double n;
    int64_t expected;
  } cases[] = {
      {"AddScore", 3, -5, 0},
      {"AddScore", 0, 3000000000.0, 0},  // the low 32 bits: -1294967296
      {"AddScore", 1500000000, 3000000000.0, 205032704},
      {"AddScore", 1999999990, 20, 2000000000},
      {"AddScore", 2000000000, 2000000000, 2000000000},  // the 64-bit score does not wrap
      {"AddScore", 0x100000005LL, 0, 2000000000},
      {"AddGraze", 4, -10, 0},
      {"AddGraze", 1999999999, 5, 2000000000},
      {"AddPoint", 0, 20000, 9999},
      {"AddPoint", 5, -6, 0},
      {"SetNormPoint", 0, -1000, -255},
      {"SetNormPoint", 0, 12345, 9999},
      {"ExtendPlayer", 2, -10, -8},
      {"AddPlayerLife", 2, -10, 0},
      {"AddPlayerLife", 2, 3, 5},
      {"AddBomb", 2, -3.9, 0},  // truncated to -3
      {"AddBomb", 2, 1.9, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.n));
    // Clears what the previous row left, so that the score check after AddGraze starts from a
    // known 0. The point norm needs no reset, because SetNormPoint replaces the value instead of
    // adding to it.
    play->m_score = play->m_grazeCount = play->m_pointCount = 0;
    // Picks the counter that belongs to the built-in under test. ExtendPlayer and AddPlayerLife
    // both fall through to the lives. Bombs are held as a float and are compared as an integer.
    auto field = [&]() -> int64_t {
      const std::string n = k.name;
      if (n == "AddScore") return play->m_score;
      if (n == "AddGraze") return play->m_grazeCount;
      if (n == "AddPoint") return play->m_pointCount;
      if (n == "SetNormPoint") return play->m_normPoint;
      if (n == "AddBomb") return static_cast<int64_t>(player->m_bombs);
      return player->m_lives;
    };
    const std::string n = k.name;
    // The score alone takes its start in full 64 bits, which the 0x100000005 row needs; the other
    // counters are narrower.
    if (n == "AddScore") play->m_score = k.start;
    if (n == "AddGraze") play->m_grazeCount = static_cast<int32_t>(k.start);
    if (n == "AddPoint") play->m_pointCount = static_cast<int32_t>(k.start);
    if (n == "AddBomb") player->m_bombs = static_cast<float>(k.start);
    if (n == "ExtendPlayer" || n == "AddPlayerLife") player->m_lives = static_cast<int32_t>(k.start);
    Call(Kind::kEnemy, k.name, {k.n});
    EXPECT_EQ(field(), k.expected);
    // Raising the graze count must not pay out any score by itself.
    if (n == "AddGraze") EXPECT_EQ(play->m_score, 0);
  }
}

TEST_F(PlayStateBuiltins, QueriesReadThePlayAndThePlayer) {
  // The score is kept in 64 bits, but GetScore answers its low 32: 0x100000005 reads as 5.
  play->m_score = 0x100000005LL;
  player->m_x = 100;
  player->m_y = 200;
  player->m_lives = 4;
  player->m_bombs = 2;
  // A countdown that has run below zero is reported as 0, not as -3.
  player->m_invincibility = -3;
  EXPECT_EQ(Call(Kind::kStage, "GetScore"), 5);
  EXPECT_EQ(Call(Kind::kStage, "GetPlayerX"), 100);
  EXPECT_EQ(Call(Kind::kSpell, "GetPlayerY"), 200);
  EXPECT_EQ(Call(Kind::kEvent, "GetPlayerLife"), 4);
  EXPECT_EQ(Call(Kind::kShot, "GetPlayerBomb"), 2);
  EXPECT_EQ(Call(Kind::kEnemy, "GetTimeOfPlayerInvincibility"), 0);
  EXPECT_EQ(Call(Kind::kEnemy, "GetPlayerInfo", {10}), 4.0f);
  // The expected value has to be the float literal. The player's float is widened to double on its
  // way out, and 1.6f widened is not equal to the double 1.6. Selector 0 gives the same answer as
  // 11.
  EXPECT_EQ(Call(Kind::kEnemy, "GetPlayerInfo", {11}), 1.6f);
  EXPECT_EQ(Call(Kind::kEnemy, "GetPlayerInfo", {0}), 1.6f);
  // The centre is the middle of a field from (32, 16) to (416, 464): (32 + 416) / 2 = 224 and (16
  // + 464) / 2 = 240.
  EXPECT_EQ(Call(Kind::kEnemy, "GetCenterX"), 224);
  EXPECT_EQ(Call(Kind::kEnemy, "GetCenterY"), 240);
  EXPECT_EQ(Call(Kind::kEnemy, "GetClipMaxX"), 416);
  EXPECT_EQ(Call(Kind::kEnemy, "GetClipMaxY"), 464);
  EXPECT_EQ(Call(Kind::kEnemy, "OnPlayerMissed"), 0);
  // Despite its name this state belongs to a dying player, as the ShootDownPlayer test below
  // treats it; it is not the state of a player inside a SuperNaturalBorder.
  player->SetState(PLAYER_BORDER);
  EXPECT_EQ(Call(Kind::kEnemy, "OnPlayerMissed"), 1);
  player->m_bombForbidden = 1;
  EXPECT_EQ(Call(Kind::kShot, "IsForbidBomb"), 1);
}

// With no player task the position falls back to (0, 300), some queries answer 0 and others return
// void. The closing AddPlayerLife has no expectation of its own: it passes by returning without a
// player to change.
TEST_F(PlayStateBuiltins, WithoutAPlayerTheDefaultsHold) {
  tasks.DeleteTask(TASK_PLAYER);
  EXPECT_EQ(Call(Kind::kStage, "GetPlayerX"), 0);
  EXPECT_EQ(Call(Kind::kStage, "GetPlayerY"), 300);
  EXPECT_EQ(Call(Kind::kStage, "GetPlayerLife"), -12345.0);  // void
  EXPECT_EQ(Call(Kind::kStage, "GetPlayerBomb"), -12345.0);
  EXPECT_EQ(Call(Kind::kStage, "GetPlayerMoveState"), -12345.0);
  EXPECT_EQ(Call(Kind::kStage, "GetPlayerInfo", {10}), 0);
  EXPECT_EQ(Call(Kind::kStage, "IsForbidBomb"), 0);
  Call(Kind::kStage, "AddPlayerLife", {3});
}

// The stage's border asks only that no event holds the player (its task value 0) when there is
// one; the other kinds' ask for a player in its normal state.
TEST_F(PlayStateBuiltins, TheBorderAsksEachKindItsOwnCondition) {
  constexpr int32_t kAbsent = -1;
  struct Case {
    Kind kind;
    int32_t state;  // the player's state (its task value), or kAbsent
    bool made;
  } cases[] = {
      {Kind::kStage, kAbsent, true},          {Kind::kStage, PLAYER_NORMAL, true},
      {Kind::kStage, PLAYER_EVENT, false},    {Kind::kStage, PLAYER_RESPAWN, false},
      {Kind::kEnemy, kAbsent, false},         {Kind::kEnemy, PLAYER_NORMAL, true},
      {Kind::kEnemy, PLAYER_EVENT, false},    {Kind::kSpell, kAbsent, false},
      {Kind::kSpell, PLAYER_NORMAL, true},    {Kind::kPlayer, PLAYER_BORDER, false},
      {Kind::kPlayer, PLAYER_NORMAL, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(k.kind)) + " " + std::to_string(k.state));
    // Only one border can stand at a time, so one left by the previous row would both satisfy
    // FindBorder and block the new one.
    g_pSTGTaskEffect->DeleteAllEffects();
    if (k.state == kAbsent) {
      tasks.DeleteTask(TASK_PLAYER);
    } else {
      // An earlier kAbsent row may have deleted the player, so a new one is made and the fixture's
      // pointer is moved to it before its state is set.
      if (tasks.GetTask(TASK_PLAYER) == nullptr) tasks.AddTask(player = new CSTGPlayerBase, TASK_PLAYER, 1, 3);
      player->SetState(k.state);
    }
    Call(k.kind, "SuperNaturalBorder", {60});
    EXPECT_EQ(FindBorder() != nullptr, k.made);
  }
}

TEST_F(PlayStateBuiltins, SlowAsksItsSideAndCapsTheLevel) {
  Call(Kind::kSpell, "Slow", {7});
  Call(Kind::kPlayer, "Slow", {2.9});
  Call(Kind::kEnemy, "Slow", {3});
  Call(Kind::kStage, "Slow", {-1});
  // Each pair is the side that asks and the level. Spell and player scripts ask as side 0, enemy
  // and stage scripts as side 1. The level is truncated (2.9 to 2) and capped at 3 (7 to 3), but
  // it has no lower limit, so -1 passes through.
  const std::vector<std::pair<int, int>> expected = {{0, 3}, {0, 2}, {1, 3}, {1, -1}};
  EXPECT_EQ(system.slow, expected);
}

TEST_F(PlayStateBuiltins, TheBorderCountsDownBreaksOnAHitAndEndsSixtyOneFramesLater) {
  Call(Kind::kEnemy, "SuperNaturalBorder", {600});
  CSTGSuperNaturalBorder* border = FindBorder();
  ASSERT_NE(border, nullptr);
  Call(Kind::kEnemy, "SuperNaturalBorder", {10});  // one border at a time
  EXPECT_EQ(FindBorder(), border);
  EXPECT_EQ(Call(Kind::kStage, "GetTimeOfSuperNaturalBorder"), 600);
  border->Work();
  EXPECT_EQ(Call(Kind::kStage, "GetTimeOfSuperNaturalBorder"), 599);
  // A hit breaks the border in place of a miss and counts as a bomb.
  Call(Kind::kStage, "ShootDownPlayer");
  EXPECT_EQ(player->GetState(), PLAYER_NORMAL);
  EXPECT_EQ(play->m_bombCount, 1);
  // The remaining time drops to 0 at once, although the border object still exists until its
  // closing ring has played out.
  EXPECT_EQ(Call(Kind::kStage, "GetTimeOfSuperNaturalBorder"), 0);
  int works = 0;
  // FindBorder is asked before each pass, so the border pointer is read only while a border is
  // still registered. The limit of 100 ends the loop, and fails the count below, if the border
  // never goes.
  while (FindBorder() != nullptr && works < 100) {
    g_pSTGTaskEffect->WorkLayer(border->m_workLayer);
    ++works;
  }
  EXPECT_EQ(works, 62);  // 61 frames of ring, then the frame it goes
}

TEST_F(PlayStateBuiltins, ShootDownPlayerLeavesADyingPlayerAlone) {
  // Dying, or out of lives and waiting for the continue screen.
  for (PlayerState dying : {PLAYER_RESPAWN, PLAYER_BORDER, PLAYER_NO_LIVES}) {
    SCOPED_TRACE(dying);
    player->SetState(dying);
    // 17 is just a recognisable value: a death started over again would set the countdown anew,
    // and a second miss would take a life.
    player->m_stateCountdown = 17;
    player->m_lives = dying == PLAYER_NO_LIVES ? 0 : 2;
    Call(Kind::kStage, "ShootDownPlayer");
    EXPECT_EQ(player->GetState(), dying);
    EXPECT_EQ(player->m_stateCountdown, 17);
    EXPECT_EQ(player->m_lives, dying == PLAYER_NO_LIVES ? 0 : 2);
  }
  // The counterpart: the same call does change a player in its normal state, so the loop above
  // cannot pass merely because the built-in does nothing.
  player->SetState(PLAYER_NORMAL);
  Call(Kind::kStage, "ShootDownPlayer");
  EXPECT_NE(player->GetState(), PLAYER_NORMAL);
}

TEST_F(PlayStateBuiltins, ShotSettingsOfTheShotManager) {
  // The four numbers are margins outward from the field, and a negative one counts as 0. The left
  // edge stays at 32 instead of moving to 42, the top is 16 - 5 = 11, the right stays at 416 and
  // the bottom is 464 + 20 = 484.
  Call(Kind::kShot, "SetShotAutoDeleteClip", {-10, 5, 0, 20});
  const ShotClipRect& clip = g_pSTGTaskShot->GetAutoDeleteClip();
  EXPECT_EQ(clip.left, 32);
  EXPECT_EQ(clip.top, 11);
  EXPECT_EQ(clip.right, 416);
  EXPECT_EQ(clip.bottom, 484);
  Call(Kind::kStage, "SetShotColor", {255, 0, 128});
  EXPECT_EQ(g_pSTGTaskShot->m_colorR, 1.0f);
  EXPECT_EQ(g_pSTGTaskShot->m_colorG, 0.0f);
  // The expectation repeats the double multiplication by 1/255 and the narrowing to float, so that
  // the comparison can be exact.
  EXPECT_EQ(g_pSTGTaskShot->m_colorB, static_cast<float>(128 * 0.00392156862745098));
}

// Each of the bullet-clearing built-ins by its type: ALL and SHOT do their own thing, any other
// type nothing; the circle forms touch only what lies in their circle.
TEST_F(PlayStateBuiltins, DeleteEnemyShotBuiltinsDispatchOnTheirType) {
  static constexpr int32_t kLife = 300;  // outlives a weakening of 256
  // kFadesNow is a fade already at its last step, and kDamaged is a loss of life without the hit
  // flag that kWeakened sets.
  enum Outcome { kUntouched, kFades, kFadesNow, kWeakened, kDamaged, kItem };
  struct Case {
    const char* name;
    double type;
    Outcome near, far;
  } cases[] = {
      {"DeleteEnemyShot", 256, kFades, kFades},
      {"DeleteEnemyShot", 257, kWeakened, kWeakened},
      {"DeleteEnemyShot", 0, kUntouched, kUntouched},
      {"DeleteEnemyShotInCircle", 256, kFades, kUntouched},
      {"DeleteEnemyShotInCircle", 257, kWeakened, kUntouched},
      {"DeleteEnemyShotInCircle", 0, kUntouched, kUntouched},
      {"DeleteEnemyShotImmediatelyInCircle", 256, kFadesNow, kUntouched},
      {"DeleteEnemyShotImmediatelyInCircle", 257, kDamaged, kUntouched},  // 256 off, no fade
      {"DeleteEnemyShotImmediatelyInCircle", 0, kUntouched, kUntouched},
      {"DeleteEnemyShotToItem", 256, kItem, kItem},
      {"DeleteEnemyShotToItem", 257, kDamaged, kDamaged},
      {"DeleteEnemyShotToItem", 0, kUntouched, kUntouched},
      {"DeleteEnemyShotToItemInCircle", 256, kItem, kUntouched},
      {"DeleteEnemyShotToItemInCircle", 257, kDamaged, kUntouched},
      {"DeleteEnemyShotToItemInCircle", 0, kUntouched, kUntouched},
  };
  // Compares the fields that tell the outcomes apart. A weakened or damaged bullet keeps 300 - 256
  // = 44 life, so it is still in play and must not be fading.
  auto check = [](const CSTGShotBase* s, Outcome o) {
    switch (o) {
      case kUntouched:
        EXPECT_EQ(s->m_life, kLife);
        EXPECT_EQ(s->m_fading, 0);
        EXPECT_EQ(s->m_hitFlag, 0);
        break;
      case kFades:
      case kFadesNow:
        EXPECT_EQ(s->m_fading, 1);
        EXPECT_EQ(s->m_fadeCounter, o == kFadesNow ? kShotFadeFrames - 1 : 0);
        break;
      case kWeakened:
      case kDamaged:
        EXPECT_EQ(s->m_life, kLife - 256);
        EXPECT_EQ(s->m_fading, 0);
        EXPECT_EQ(s->m_hitFlag, o == kWeakened ? 1 : 0);  // weakened as by a hit
        break;
      case kItem:
        EXPECT_EQ(s->m_life, 0);
        break;
    }
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.type));
    g_pSTGTaskShot->DeleteAllShots();
    CSTGShotBase* shot[2];
    for (int i = 0; i < 2; ++i) {
      // The first bullet sits on the centre of the circle used below, and the second is about 283
      // away, far outside its radius of 10.
      const float at = i == 0 ? 100.0f : 300.0f;
      shot[i] = new CSTGShot301(at, at, 0, 0, kShotNoGraphic, 0, kLife);
      shot[i]->m_toItem = 0;
      g_pSTGTaskShot->RegisterShot(shot[i], kOwnerEnemy, 1);
    }
    const std::string name = k.name;
    // The forms without a circle take only the type; the others also take the centre and the
    // radius.
    if (name == "DeleteEnemyShot" || name == "DeleteEnemyShotToItem") {
      Call(Kind::kStage, k.name, {k.type});
    } else {
      Call(Kind::kStage, k.name, {k.type, 100, 100, 10});
    }
    // The bullets are read after the call, so clearing must leave the objects in place: a bullet
    // turned into an item shows as one with no life left.
    check(shot[0], k.near);
    check(shot[1], k.far);
  }
}

// The bindings leave none of these names to a run-time error.
TEST(PlayStateBuiltinNames, AreBoundForTheirKinds) {
  // kEvent is not in this list, so nothing is asserted here about these names for event scripts.
  for (Kind kind : {Kind::kSpell, Kind::kEnemy, Kind::kPlayer, Kind::kShot, Kind::kStage}) {
    const std::vector<std::string> unbound = UnboundBuiltins(kind);
    for (const char* name : {"GetEnemyShotCount", "GetEnemyShotCountEx", "GetScore", "AddScore",
                             "AddBomb", "GetPlayerX", "GetKeyState", "CollectItems", "GetFps"}) {
      EXPECT_EQ(std::count(unbound.begin(), unbound.end(), name), 0) << name << " " << int(kind);
    }
  }
}

}  // namespace
