// What the player tests stand on: a play started the way the script detail screen starts one
// (the stage-play object, the stage start with its managers and the player task), a game task
// manager and a system task of the play's own (stg/support/play_tasks.h), keys set per frame on
// a fake keyboard, a
// collision resolver that records what the player and the shots register and settles the
// player's side (hits and grazes of enemy circles), and a recording stand-in for the effects the
// player reaches (border, explosions, bombs, cut-ins, sounds).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/archive_list.h"
#include "base/config.h"
#include "base/error_log.h"
#include "base/frame_rate.h"
#include "base/task_id.h"
#include "directx/direct_input.h"
#include "directx/direct_input_keys.h"
#include "platform/app_dir.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/dik_codes.h"
#include "platform/input_fake.h"
#include "platform/message_box.h"
#include "platform/temp_folder.h"
#include "stg/play/play_start.h"
#include "stg/play/stg_system.h"
#include "stg/player/player_base.h"
#include "stg/player/player_world.h"
#include "stg/player/shot_base.h"
#include "stg/player/stg_task_shot.h"
#include "stg/support/play_tasks.h"
#include "stg/support/recording_collision_resolver.h"
#include "stg/world/items.h"
#include "stg/world/stg_effect_base.h"
#include "stg/world/stg_task_effect.h"

namespace player_test {

namespace dik = inp::dik;

// Keys by their keyboard codes (the engine's default key table).
constexpr uint8_t kLeft = dik::kLeft, kRight = dik::kRight, kUp = dik::kUp, kDown = dik::kDown;
constexpr uint8_t kShot = dik::kZ, kBomb = dik::kX, kSlow = dik::kLShift;

inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

class NoteTask : public CTaskWorkSpace {
 public:
  explicit NoteTask(std::string name) : name(std::move(name)) { Log().push_back("make " + this->name); }
  ~NoteTask() override { Log().push_back(name + ".dtor"); }
  std::string name;
};

// The game task manager of the tests: the continue screen is a stand-in.
class TaskManager : public stg_fakes::PlayTaskManager {
 public:
  TaskManager() {
    make_screen = [](int32_t id) -> CTaskWorkSpace* {
      return id == TASK_CONTINUE ? new NoteTask("continue") : nullptr;
    };
  }
};

// A running bomb: a plain effect under the reserved id for as many frames as it is given.
class RunningBomb : public CSTGEffectBase {
 public:
  explicit RunningBomb(int32_t frames) : frames_(frames) {}
  void Work() override {
    if (--frames_ <= 0 && g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteEffect(m_taskId);
  }

 private:
  int32_t frames_;
};

// The effects the player reaches, recorded; the bomb controllers become a running bomb of
// `bomb_frames` frames.
class RecordingWorld : public CSTGPlayerWorld {
 public:
  BorderState GetBorderState() override { return border; }
  void BreakBorder() override {
    calls.push_back("break");
    border = kBorderBroken;
  }
  void AddMissExplosion(float x, float y) override { calls.push_back("explosion " + At(x, y)); }
  void AddLastExplosion(float x, float y) override { calls.push_back("last " + At(x, y)); }
  void AddSpellStartFlash(float x, float y) override { calls.push_back("flash " + At(x, y)); }
  void StartBuiltInSpell(int32_t kind, bool slow, float* x, float* y) override {
    calls.push_back("bomb " + std::to_string(kind) + (slow ? " slow" : " normal"));
    followed_x = x;
    followed_y = y;
    if (bomb_frames > 0 && g_pSTGTaskEffect != nullptr) {
      g_pSTGTaskEffect->AddEffect(new RunningBomb(bomb_frames), EFFECT_ID_PLAYER_BOMB);
    }
  }
  void AddPlayerCutIn(const std::string& title, const std::string& image) override {
    calls.push_back("cutin " + cp932::ToUtf8(title) + " " + image);
  }
  int32_t StartScriptSpell(const PlayerSpellStart& spell) override {
    calls.push_back("spell " + std::to_string(spell.lineOffset));
    last_spell = spell;
    if (bomb_frames > 0 && g_pSTGTaskEffect != nullptr) {
      return g_pSTGTaskEffect->AddEffect(new RunningBomb(bomb_frames), EFFECT_ID_PLAYER_BOMB);
    }
    return -1;
  }
  void PlaySystemSE(int id) override { sounds.push_back(id); }

  static std::string At(float x, float y) {
    return std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y));
  }
  int Count(int se) const {
    int n = 0;
    for (int s : sounds) n += s == se ? 1 : 0;
    return n;
  }

  BorderState border = kNoBorder;
  int32_t bomb_frames = 0;
  std::vector<std::string> calls;
  std::vector<int> sounds;
  float* followed_x = nullptr;
  float* followed_y = nullptr;
  PlayerSpellStart last_spell;
};

// The resolver's player side: an enemy attack circle that overlaps a player body hits the
// player (unless it is invincible), one within the graze radius grazes once per bullet. Every
// registration is also recorded.
class PlayerSideResolver : public stg_fakes::RecordingCollisionResolver {
 public:
  void Work() override {
    CSTGPlayerBase* player = FindPlayer();
    if (player == nullptr) return;
    const double g = player->m_grazeRadius;
    for (const stg_fakes::HitCall& body : Of(stg_fakes::HitCall::kBody)) {
      if (body.side != kSidePlayer) continue;
      for (const stg_fakes::HitCall& c : calls) {
        if (c.kind != stg_fakes::HitCall::kAttackCircle || c.side != kSideEnemy || !c.active) continue;
        const double dx = c.x - body.x, dy = c.y - body.y, s = c.r + body.r;
        const double d2 = dx * dx + dy * dy;
        auto* shot = const_cast<CSTGShotBase*>(c.shot);
        if (d2 < s * s) {
          if (player->m_invincibility < 1) {
            ++hits;
            player->Hit();
          }
          if (shot != nullptr) shot->TakeHit(1);
        } else if (d2 < s * s + g * g && shot != nullptr && shot->m_grazeFlag == 1) {
          shot->TakeHit(0);
          if (g_pSTGSystem != nullptr) g_pSTGSystem->AddGrazeCount(1);
        }
      }
    }
  }
  // The frame's records survive its after-frame pass here (the pass runs several times a
  // frame; only the first finds records).
  void AfterFrame() override {
    if (!calls.empty()) last = calls;
    DropRecords();
  }
  std::vector<stg_fakes::HitCall> LastOf(stg_fakes::HitCall::Kind kind) const {
    std::vector<stg_fakes::HitCall> out;
    for (const stg_fakes::HitCall& c : last) {
      if (c.kind == kind) out.push_back(c);
    }
    return out;
  }
  // Called by a test before a frame whose records it reads.
  void ForgetLast() { last.clear(); }

  int hits = 0;
  std::vector<stg_fakes::HitCall> last;
};

class PlayerPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    AppConfig() = ConfigBlock{};
    plat::SetAppDirectory(app.Os());
    GetArchiveList().Clear();
    plat::SetDialogsRecorded(true);
    plat::ClearRecordedDialogs();
    log_ = std::make_unique<CError>();
    plat::SetProcessClock(&clock);
    auto system = std::make_unique<inp::FakeInputSystem>();
    keys = system->state();
    g_pDirectInput = new CDirectInput(nullptr, std::move(system));
    AddEngineVirtualKeys(*g_pDirectInput, KeyConfigRecord{});
    g_pFrameRate = new CFrameRate(clock);
    g_pFrameRateAuto = new CFrameRateAuto(clock);
    tasks = new TaskManager;
    tasks->AddTask(new stg_fakes::SystemTask, TASK_SYSTEM, 3, 7);
    SetPlayerWorld(&world);
    app.Write("stage/stage0.txt", "script_stage_main { }");
    app.Write("script/s.txt", "#Quillvane[Single]\n#ScriptVersion[2]\nscript_enemy_main { }");
  }
  void TearDown() override {
    delete g_pTaskManager;
    g_pTaskManager = nullptr;
    tasks = nullptr;
    SetPlayerWorld(nullptr);
    delete g_pFrameRateAuto;
    g_pFrameRateAuto = nullptr;
    delete g_pFrameRate;
    g_pFrameRate = nullptr;
    delete g_pDirectInput;
    g_pDirectInput = nullptr;
    plat::SetProcessClock(nullptr);
    log_.reset();
    GetArchiveList().Clear();
    AppConfig() = ConfigBlock{};
  }

  // A play of the fixture's single script with the player, started as the detail screen
  // starts one, and the player side of the collision resolver in its task slot.
  CSTGPlayerBase* Start(const PlayerInfoRecord& record) {
    ScriptEntry e;
    e.type = 0;
    e.scriptVersion = 2;
    e.path = "script\\s.txt";
    e.title = "Title";
    play = StartPlay(e, record);
    if (play == nullptr) return nullptr;
    AddResolver();
    return Player();
  }
  CSTGPlayerBase* Start(int32_t kind) {
    PlayerInfoRecord r;
    r.scriptPath = kind < 10 ? "SORAN" : "TELVIA";
    r.playerKind = kind;
    return Start(r);
  }
  // The recording resolver, or the engine's own when `engine_resolver` is set.
  void AddResolver() {
    if (engine_resolver) {
      hit = nullptr;
      tasks->AddTask(new CSTGTaskHit, TASK_HIT, 5, 5);
      return;
    }
    hit = new PlayerSideResolver;
    tasks->AddTask(hit, TASK_HIT, 5, 5);
  }
  CSTGPlayerBase* Player() const { return FindPlayer(); }

  // One frame with exactly these keys down: the input update, the Work pass and the
  // after-frame pass, as the loop runs them.
  void Frame(const std::set<uint8_t>& down = {}) {
    // A retry's stage start replaces the play's tasks, the resolver's slot among them.
    if (tasks->GetTask(TASK_STG_SYSTEM) != nullptr && tasks->GetTask(TASK_HIT) == nullptr) {
      AddResolver();
    }
    if (hit != nullptr && tasks->GetTask(TASK_HIT) == hit) hit->ForgetLast();
    for (uint8_t code : tracked_) keys->SetKey(code, down.count(code) != 0 || held_.count(code) != 0);
    g_pDirectInput->Update();
    tasks->Work();
    tasks->AfterFrame();
  }
  void Frames(int n, const std::set<uint8_t>& down = {}) {
    for (int i = 0; i < n; ++i) Frame(down);
  }
  // A key kept down (or up again) over the frames that follow.
  void Hold(uint8_t code, bool down) {
    tracked_.insert(code);
    if (down) {
      held_.insert(code);
    } else {
      held_.erase(code);
    }
  }

  // Live player shots by the class the predicate accepts.
  template <typename T>
  int CountShots() const {
    int n = 0;
    if (g_pSTGTaskShot == nullptr) return 0;
    for (size_t i = 0; i < g_pSTGTaskShot->GetShotListSize(); ++i) {
      CSTGShotBase* s = g_pSTGTaskShot->GetShotAt(i);
      if (s != nullptr && !s->IsRetired() && dynamic_cast<T*>(s) != nullptr) ++n;
    }
    return n;
  }

  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const plat::DialogRecord& r : plat::RecordedDialogs()) {
      out.push_back(cp932::ToUtf8(r.caption) + "|" + cp932::ToUtf8(r.text));
    }
    plat::ClearRecordedDialogs();
    return out;
  }

  TempFolder app;
  plat::FakeClock clock{1000};
  std::shared_ptr<inp::FakeInputState> keys;
  TaskManager* tasks = nullptr;
  CSTGSystem* play = nullptr;
  PlayerSideResolver* hit = nullptr;
  bool engine_resolver = false;
  RecordingWorld world;
  std::unique_ptr<CError> log_;

 private:
  std::set<uint8_t> tracked_{kLeft, kRight, kUp, kDown, kShot, kBomb, kSlow};
  std::set<uint8_t> held_;
};

}  // namespace player_test
