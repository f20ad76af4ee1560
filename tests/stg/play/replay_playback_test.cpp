// A recorded play saved, reloaded and played back through the input recording layer gives the
// same per-frame digest and ends in the same state.
#include <gtest/gtest.h>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "play_fixture.h"
#include "platform/dik_codes.h"
#include "stg/play/play_start.h"
#include "stg/play/replay_digest.h"
#include "stg/play/replay_file.h"

namespace {

// A player of the test's own: it moves with the arrows (slowly with the slow key), scores while
// the shot is held and grazes by the game generator's draws, and a bomb scores at once. So the
// digest depends on every recorded key, on the frame each changed, and on the stage's seed.
class KeyPlayer : public CTaskWorkSpace {
 public:
  KeyPlayer() { current = this; }
  ~KeyPlayer() override {
    if (current == this) current = nullptr;
  }
  void Work() override {
    const auto down = [](int32_t id) {
      const KeyState s = g_pDirectInput->GetVirtualKeyState(id);
      return s == KEY_PUSH || s == KEY_HOLD;
    };
    const float speed = down(VK_SLOWMOVE) ? 1.5f : 4.0f;
    if (down(VK_LEFT)) x -= speed;
    if (down(VK_RIGHT)) x += speed;
    if (down(VK_UP)) y -= speed;
    if (down(VK_DOWN)) y += speed;
    if (down(VK_SHOT) && ++shotFrames % 4 == 0) {
      g_pSTGSystem->AddScoreByRate(10);
      if (GameRandom().GetReal(0.0, 1.0) < 0.3) g_pSTGSystem->AddGrazeCount(1);
    }
    if (g_pDirectInput->GetVirtualKeyState(VK_BOMB) == KEY_PUSH) g_pSTGSystem->AddScoreByRate(1000);
  }
  float x = 224.0f, y = 400.0f;
  int32_t shotFrames = 0;
  static inline KeyPlayer* current = nullptr;
};

class ReplayPlayback : public playtest::PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    const std::pair<int32_t, uint8_t> keys[] = {
        {VK_LEFT, inp::dik::kLeft}, {VK_RIGHT, inp::dik::kRight}, {VK_UP, inp::dik::kUp},
        {VK_DOWN, inp::dik::kDown}, {VK_SHOT, inp::dik::kZ},     {VK_BOMB, inp::dik::kX},
        {VK_SLOWMOVE, inp::dik::kLShift}};
    for (const auto& [id, code] : keys) {
      g_pDirectInput->AddVirtualKey(id, code, CDirectInput::kNoBinding, CDirectInput::kNoBinding);
    }
    SetDigestPlayerReader([](float& x, float& y) {
      if (KeyPlayer::current == nullptr) return false;
      x = KeyPlayer::current->x;
      y = KeyPlayer::current->y;
      return true;
    });
    // The stage script draws from both generators every frame (its own rand and prand) and
    // clears on frame 240.
    app.Write("script/stage.txt",
              "#Quillvane[Stage]\nscript_stage_main {\n"
              "let n = 0; let sum = 0;\n"
              "@MainLoop { n++; sum += rand(0, 10) + prand(0, 1); if (n == 240) { Clear; } }\n"
              "}\n");
  }
  void TearDown() override {
    SetDigestPlayerReader(nullptr);
    SetReplayTimeSource(nullptr);
    PlayFixture::TearDown();
  }
  static ScriptEntry Entry() { return playtest::StageEntry(); }
  // Runs the play until its stage clear shows; the digest of every frame. `keys` is called
  // with each frame number before the input update.
  std::vector<std::string> Run(CSTGSystem* play, const std::function<void(int)>& keys) {
    std::vector<std::string> digests;
    for (int frame = 0; frame < 1000 && tasks->GetTask(TASK_STAGE_CLEAR) == nullptr; ++frame) {
      keys(frame);
      g_pDirectInput->Update();
      tasks->Work();
      tasks->AfterFrame();
      digests.push_back(FormatPlayDigest(TakePlayDigest(*play)));
    }
    return digests;
  }
};

TEST_F(ReplayPlayback, RecordSaveReloadPlaybackGivesTheSameDigestEveryFrame) {
  tasks->AddTask(new KeyPlayer, TASK_PLAYER, 1, 3);
  clock.Set(123457);  // the stage's seed comes from the millisecond timer
  CSTGSystem* play = StartPlay(Entry(), PlayerInfoRecord{});
  ASSERT_NE(play, nullptr);
  ASSERT_EQ(play->m_recording, 1);
  const uint32_t seed = play->m_randomSeed;
  // Shot held throughout, weaving left and right, slow moves, one bomb.
  const std::vector<std::string> recorded = Run(play, [&](int f) {
    keys->SetKey(inp::dik::kZ, f >= 3);
    keys->SetKey(inp::dik::kLeft, (f / 20) % 2 == 0);
    keys->SetKey(inp::dik::kRight, (f / 20) % 2 == 1);
    keys->SetKey(inp::dik::kLShift, f % 50 > 40);
    keys->SetKey(inp::dik::kUp, f > 100 && f < 110);
    keys->SetKey(inp::dik::kX, f == 150);
  });
  ASSERT_NE(tasks->GetTask(TASK_STAGE_CLEAR), nullptr);
  ASSERT_GT(recorded.size(), 200u);
  EXPECT_GT(play->m_score, 1000);
  EXPECT_GT(play->m_grazeCount, 0);
  const int64_t score = play->m_score;
  const int32_t frames = play->m_stageFrameCount;
  EXPECT_EQ(play->EndStage(1), 1);  // the clear ends the only stage
  SetReplayTimeSource([] { return ReplayTime{2026, 12, 2, 15, 20, 0, 0, 0}; });
  ASSERT_TRUE(play->SaveReplay(ReplaySlotPath(Entry().path, 0), "TESTER"));
  EXPECT_EQ(play->m_stageRecords[0].frameCount, frames);
  g_pSystem->EndScene(1);
  ASSERT_EQ(g_pSTGSystem, nullptr);

  // Played back with other keys held and another clock: neither may matter.
  tasks->AddTask(new KeyPlayer, TASK_PLAYER, 1, 3);
  clock.Set(999);
  const std::string path = app.In("replay\\stage_replay00.dat");
  CSTGSystem* again = StartPlay(Entry(), PlayerInfoRecord{}, &path);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_EQ(again->m_randomSeed, seed);
  const std::vector<std::string> played = Run(again, [&](int f) {
    keys->SetKey(inp::dik::kZ, f % 7 == 0);
    keys->SetKey(inp::dik::kRight, true);
    keys->SetKey(inp::dik::kX, f % 30 == 0);
  });
  ASSERT_EQ(played.size(), recorded.size());
  for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], recorded[i]) << "frame " << i;
  EXPECT_EQ(again->m_score, score);
  EXPECT_EQ(again->m_stageFrameCount, frames);
  EXPECT_EQ(again->m_recording, 0);
}

}  // namespace
