// Whole plays of each player with scripted keys and enemy bullets: moving into the corners,
// shooting, grazing, being hit, respawning and reaching the continue; the per-frame digest of
// the play is the same on a second run, and the same whether the game's pictures are there (and
// drawn every frame) or not.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "directx/direct_graphics.h"
#include "directx/texture_list.h"
#include "platform/gfx_recording_device.h"
#include "platform/input_scripted.h"
#include "player_fixture.h"
#include "stg/player/player_characters.h"
#include "stg/player/player_script_kw.h"
#include "stg/player/shot_bullets.h"

namespace {

using player_test::kBomb;
using player_test::kDown;
using player_test::kLeft;
using player_test::kRight;
using player_test::kShot;
using player_test::kSlow;
using player_test::kUp;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// FNV-1a over the bytes of what the play shows of itself.
class Digest {
 public:
  template <typename T>
  void Add(const T& v) {
    const auto* b = reinterpret_cast<const unsigned char*>(&v);
    for (size_t i = 0; i < sizeof(T); ++i) h_ = (h_ ^ b[i]) * 1099511628211ull;
  }
  uint64_t Value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

struct PlayRun {
  std::vector<uint64_t> digests;
  int32_t graze = 0, misses = 0, max_shots = 0;
  int32_t min_x = 1000, max_x = 0, min_y = 1000, max_y = 0;
  bool continued = false;
};

class PlayerPlays : public player_test::PlayerPlay {
 protected:
  void TearDown() override {
    PlayerPlay::TearDown();
    textures.reset();
    graphics.reset();
    CDirectGraphics::SetDeviceFactory(nullptr);
  }
  // Graphics on the recording device, and the game's data archive registered when asked.
  void UseGraphics(bool with_assets) {
    CDirectGraphics::SetDeviceFactory([](plat::GameWindow&, const gfx::DeviceParams& p, std::string*) {
      return std::unique_ptr<gfx::Device>(std::make_unique<gfx::RecordingDevice>(p));
    });
    graphics = std::make_unique<CDirectGraphics>();
    ASSERT_EQ(graphics->Initialize("plays", 0, 640, 480), 1);
    textures = std::make_unique<CTextureList>(graphics.get(), 0);
    if (with_assets) {
      const std::string data = ReadFile(std::string(QV_TEST_GAME_DIR) + "/qv_lar.dat");
      ASSERT_FALSE(data.empty());
      app.Write("qv_lar.dat", data);
      ASSERT_TRUE(GetArchiveList().Add("qv_lar.dat"));
    }
  }
  void WriteSample() {
    for (const char* f : {"sample.txt", "sample_shot.txt", "sample.png"}) {
      app.Write(std::string("player/sample/") + f,
                ReadFile(std::string(QV_TEST_SOURCE_DIR) + "/assets/game/player/sample/" + f));
    }
  }

  // The keys of frame f: into the left and top corner, across to the right, down to the
  // bottom, then standing while the bullets come, shooting throughout (with a pause now and
  // then), with the slow key in the last part and a bomb at frame 380.
  static std::set<uint8_t> KeysAt(int f) {
    std::set<uint8_t> k{kShot};
    if (f < 140) k.insert(kLeft), k.insert(kUp);
    if (f >= 140 && f < 240) k.insert(kRight);
    if (f >= 240 && f < 350) k.insert(kDown);
    if (f >= 500) k.insert(kSlow);
    if (f == 380) k.insert(kBomb);
    if (f % 50 == 49) k.erase(kShot);
    return k;
  }

  // The keys of KeysAt for `frames` frames as a key script, read by the scripted input system
  // that headless runs use (a new input object, so its frames count from 0 again).
  static std::vector<inp::ScriptedKey> KeyScript(int frames) {
    std::vector<inp::ScriptedKey> script;
    for (uint8_t code : {kLeft, kRight, kUp, kDown, kShot, kSlow, kBomb}) {
      int first = -1;
      for (int f = 0; f <= frames; ++f) {
        const bool down = f < frames && KeysAt(f).count(code) != 0;
        if (down && first < 0) first = f;
        if (!down && first >= 0) {
          script.push_back({first, f - 1, code});
          first = -1;
        }
      }
    }
    return script;
  }
  void UseKeyScript(int frames) {
    delete g_pDirectInput;
    g_pDirectInput = new CDirectInput(nullptr, inp::CreateScriptedInputSystem(KeyScript(frames)));
    AddEngineVirtualKeys(*g_pDirectInput, KeyConfigRecord{});
  }
  // Back to the keys the frames set.
  void UseFakeKeys() {
    delete g_pDirectInput;
    auto system = std::make_unique<inp::FakeInputSystem>();
    keys = system->state();
    g_pDirectInput = new CDirectInput(nullptr, std::move(system));
    AddEngineVirtualKeys(*g_pDirectInput, KeyConfigRecord{});
  }

  PlayRun Play(const PlayerInfoRecord& record, int frames, bool draw) {
    PlayRun r;
    if (scripted_) {
      UseKeyScript(frames);
    } else {
      UseFakeKeys();
    }
    CSTGPlayerBase* p = Start(record);
    EXPECT_NE(p, nullptr);
    if (p == nullptr) return r;
    for (int f = 0; f < frames && FindPlayer() != nullptr; ++f) {
      p = FindPlayer();
      // Bullets straight down at the player from frame 360: two on its line (hits), the
      // others beside it (grazes).
      if (f >= 360 && f % 20 == 0) {
        const float offset = f == 360 || f == 640 ? 0.0f : 12.0f;
        g_pSTGTaskShot->RegisterShot(new CSTGShot301(p->m_x + offset, p->m_y - 120, 4, 90, -65535, 0, 5),
                                     kOwnerEnemy, 1);
      }
      Frame(scripted_ ? std::set<uint8_t>{} : KeysAt(f));
      if (draw) tasks->Render();
      if (tasks->GetTask(TASK_CONTINUE) != nullptr) {
        r.continued = true;
        tasks->DeleteTask(TASK_CONTINUE);
      }
      p = FindPlayer();
      if (p == nullptr) break;
      Digest d;
      d.Add(p->m_x), d.Add(p->m_y), d.Add(p->GetState()), d.Add(p->m_lives), d.Add(p->m_bombs);
      d.Add(p->m_invincibility), d.Add(p->m_shotCounter), d.Add(play->m_score);
      d.Add(play->m_grazeCount), d.Add(play->m_rate), d.Add(play->m_missCount);
      int32_t shots = 0;
      for (size_t i = 0; i < g_pSTGTaskShot->GetShotListSize(); ++i) {
        CSTGShotBase* s = g_pSTGTaskShot->GetShotAt(i);
        if (s == nullptr || s->IsRetired()) continue;
        ++shots;
        d.Add(s->GetObjectId()), d.Add(s->m_x), d.Add(s->m_y), d.Add(s->m_angle), d.Add(s->m_life);
      }
      r.digests.push_back(d.Value());
      r.max_shots = std::max(r.max_shots, shots);
      r.min_x = std::min(r.min_x, static_cast<int32_t>(p->m_x));
      r.max_x = std::max(r.max_x, static_cast<int32_t>(p->m_x));
      r.min_y = std::min(r.min_y, static_cast<int32_t>(p->m_y));
      r.max_y = std::max(r.max_y, static_cast<int32_t>(p->m_y));
    }
    r.graze = play->m_grazeCount;
    r.misses = play->m_missCount;
    g_pSystem->EndScene(1);
    return r;
  }

  std::unique_ptr<CDirectGraphics> graphics;
  std::unique_ptr<CTextureList> textures;
  bool scripted_ = false;
};

PlayerInfoRecord Record(int32_t kind, const std::string& script = "") {
  PlayerInfoRecord r;
  r.playerKind = kind;
  r.scriptPath = script.empty() ? (kind < 10 ? "SORAN" : "TELVIA") : script;
  return r;
}

// Through the recording resolver's player side and through the engine's own resolver, which
// finds the player by the lookup the player module registers.
TEST_F(PlayerPlays, EachPlayerMovesShootsGrazesIsHitAndPlaysTheSameTwice) {
  WriteSample();
  const PlayerInfoRecord records[] = {Record(kPlayerSoranA), Record(kPlayerSoranB),
                                      Record(kPlayerTelviaA), Record(kPlayerTelviaB),
                                      Record(-1, "player\\sample\\sample.txt")};
  for (bool engine : {false, true}) {
    for (const PlayerInfoRecord& record : records) {
      SCOPED_TRACE(record.playerKind);
      SCOPED_TRACE(engine ? "engine resolver" : "recording resolver");
      engine_resolver = engine;
      const PlayRun first = Play(record, 700, false);
      EXPECT_TRUE(Boxes().empty());
      ASSERT_EQ(first.digests.size(), 700u);
      // The corners: 12 and 16 pixels inside the play area.
      EXPECT_EQ(first.min_x, 44);
      EXPECT_EQ(first.max_x, 403);
      EXPECT_EQ(first.min_y, 32);
      EXPECT_EQ(first.max_y, 447);
      EXPECT_GT(first.max_shots, 10);
      EXPECT_GT(first.graze, 5);
      EXPECT_GE(first.misses, 1);
      const PlayRun second = Play(record, 700, false);
      EXPECT_EQ(second.digests, first.digests);
    }
  }
}

// The same plays from a key script read below the virtual keys, as a headless run reads it.
TEST_F(PlayerPlays, AKeyScriptPlaysAsTheKeysDo) {
  WriteSample();
  for (const PlayerInfoRecord& record :
       {Record(kPlayerSoranB), Record(-1, "player\\sample\\sample.txt")}) {
    SCOPED_TRACE(record.playerKind);
    const PlayRun keys = Play(record, 500, false);
    scripted_ = true;
    const PlayRun script = Play(record, 500, false);
    scripted_ = false;
    EXPECT_EQ(script.digests, keys.digests);
  }
}

TEST_F(PlayerPlays, PlaysTheSameWithTheGamesPicturesAsWithoutThem) {
  WriteSample();
  std::vector<std::vector<uint64_t>> with, without;
  const PlayerInfoRecord records[] = {Record(kPlayerSoranA), Record(kPlayerTelviaB),
                                      Record(-1, "player\\sample\\sample.txt")};
  UseGraphics(true);
  for (const PlayerInfoRecord& r : records) with.push_back(Play(r, 450, true).digests);
  EXPECT_TRUE(Boxes().empty());
  GetArchiveList().Clear();
  textures->DeleteAllTextures();
  app.Write("qv_lar.dat", "");
  for (const PlayerInfoRecord& r : records) without.push_back(Play(r, 450, true).digests);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(with, without);
}

TEST_F(PlayerPlays, TheLastLifeLostOpensTheContinue) {
  engine_resolver = true;
  PlayerInfoRecord record = Record(kPlayerTelviaA);
  CSTGPlayerBase* p = Start(record);
  ASSERT_NE(p, nullptr);
  p->m_lives = 1;
  p->m_invincibility = 0;
  g_pSTGTaskShot->RegisterShot(new CSTGShot301(p->m_x, p->m_y - 8, 2, 90, -65535, 0, 5), kOwnerEnemy, 1);
  bool opened = false;
  for (int f = 0; f < 120 && !opened; ++f) {
    Frame();
    opened = tasks->GetTask(TASK_CONTINUE) != nullptr;
  }
  EXPECT_TRUE(opened);
  EXPECT_EQ(p->m_lives, 0);
  EXPECT_EQ(play->m_missCount, 1);
}

}  // namespace
