// qv_replay_digest: plays a replay headless at full speed and prints one digest line a frame
// and the end state; or records a play (keys from QVLAR_KEYS) and saves its replay.
//
//   qv_replay_digest [--draw] play <script> <replay> [frames]
//   qv_replay_digest [--draw] record <script> <replay> [frames] [player-kind]
//
// <script> and <replay> are relative to the application folder (QVLAR_APP_DIR, else the game
// folder beside the program), in the engine's form ("script\sample\boss01.txt"). The run ends
// at the stage clear, at the continue screen, when the play ends, or after [frames] frames.
// Each frame prints "frame score graze x y shots boss-life game-random play-random"; the last
// line is "end <frames> <score> <graze> <how>". The exit status is 0 when the play ran (and,
// for record, its replay was saved).
//
// Every frame is worked and its Render pass runs (script draw loops included), but nothing
// reaches the driver unless --draw is given: no one watches, and rasterizing on a software GL
// costs several times the play itself. The frames' digests are the same either way.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/bramble_app.h"
#include "app/run_settings.h"
#include "base/file.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "frontend/script_header.h"
#include "platform/app_dir.h"
#include "stg/play/play_start.h"
#include "stg/play/replay_digest.h"
#include "stg/play/stg_system.h"

namespace {

struct Options {
  bool record = false;
  bool draw = false;
  std::string script;
  std::string replay;
  long frames = 1L << 30;
  int playerKind = 0;
};

class DigestApp : public CBRAMBLEApp {
 public:
  explicit DigestApp(const Options& options) : m_options(options) {}

  int Initialize() override {
    if (CBRAMBLEApp::Initialize() == 0) return 0;
    if (!m_options.draw) g_pDirectGraphics->GetDevice()->SetDrawless(true);
    ScriptEntry entry;
    entry.path = m_options.script;
    std::string text;
    CFile file;
    if (file.Open(plat::AppDirectory() + entry.path) != 1) return Fail("no script");
    text.assign(file.GetSize(), '\0');
    if (file.Read(text.data(), static_cast<uint32_t>(text.size())) != text.size() ||
        !ReadScriptHeader(text, entry)) {
      return Fail("no script header");
    }
    g_pTaskManager->DeleteTask(TASK_TITLE);
    PlayerInfoRecord player;
    player.playerKind = m_options.playerKind;
    player.scriptPath = m_options.playerKind < 10 ? "SORAN" : "TELVIA";
    const std::string replay = plat::AppDirectory() + m_options.replay;
    if (StartPlay(entry, player, m_options.record ? nullptr : &replay) == nullptr) {
      return Fail("the play did not start");
    }
    return 1;
  }

  int Frame() override {
    const int go_on = CBRAMBLEApp::Frame();
    CSTGSystem* play = STGSystem();
    const char* how = nullptr;
    if (play == nullptr) {
      how = "ended";
    } else {
      std::printf("%s\n", FormatPlayDigest(TakePlayDigest(*play)).c_str());
      ++m_frames;
      m_score = play->m_score;
      m_graze = play->m_grazeCount;
      if (g_pTaskManager->GetTask(TASK_STAGE_CLEAR) != nullptr) {
        how = "clear";
      } else if (g_pTaskManager->GetTask(TASK_CONTINUE) != nullptr) {
        how = "continue";
      } else if (m_frames >= m_options.frames) {
        how = "frames";
      }
    }
    if (how == nullptr && go_on != 0) return 1;
    if (play != nullptr && m_options.record) {
      // The stage clear may have ended the stage already.
      if (play->m_stageRunning == 1) play->EndStage(1);
      m_saved = play->SaveReplay(m_options.replay, "DIGEST");
      if (!m_saved) std::fprintf(stderr, "qv_replay_digest: the replay could not be saved\n");
    }
    std::printf("end %ld %lld %d %s\n", m_frames, static_cast<long long>(m_score), m_graze,
                how != nullptr ? how : "stopped");
    m_done = true;
    return 0;
  }

  bool Succeeded() const { return m_done && (!m_options.record || m_saved); }

 private:
  int Fail(const char* why) {
    std::fprintf(stderr, "qv_replay_digest: %s: %s\n", why, m_options.script.c_str());
    return 0;
  }

  Options m_options;
  long m_frames = 0;
  int64_t m_score = 0;
  int32_t m_graze = 0;
  bool m_saved = false;
  bool m_done = false;
};

int Usage() {
  std::fprintf(stderr,
               "usage: qv_replay_digest [--draw] play|record <script> <replay> [frames] "
               "[player-kind]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (argc > 1 && std::string(argv[1]) == "--draw") {
    options.draw = true;
    --argc;
    ++argv;
  }
  if (argc < 4) return Usage();
  const std::string mode = argv[1];
  if (mode != "play" && mode != "record") return Usage();
  options.record = mode == "record";
  options.script = argv[2];
  options.replay = argv[3];
  if (argc > 4) options.frames = std::strtol(argv[4], nullptr, 10);
  if (argc > 5) options.playerKind = static_cast<int>(std::strtol(argv[5], nullptr, 10));
  // Lines go out as they are made: a test reads them while the run goes on.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  auto* app = new DigestApp(options);
  app->EnableStepping();
  ApplyRunSettings(*app);
  app->Start();
  app->Run();
  const bool ok = app->Succeeded();
  delete app;
  return ok ? 0 : 1;
}
