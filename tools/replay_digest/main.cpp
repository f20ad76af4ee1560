// qv_replay_digest: plays a replay headless at full speed and prints one digest line a frame
// and the end state; or records a play (keys from QVLAR_KEYS) and saves its replay.
//
//   qv_replay_digest [--draw] play <script> <replay> [frames]
//   qv_replay_digest [--draw] record <script> <replay> [frames] [player-kind]
//
// <script> and <replay> are relative to the application folder (QVLAR_APP_DIR, else the game
// folder beside the program), in the engine's form ("script\sample\boss01.txt"). A script
// inside a PACK_FILE archive is named as the script list shows it: by the archive
// ("script\pack.dat", when it holds one script), or by the archive and its entry
// ("script\pack.dat\boss.txt"). The run ends at the stage clear, at the continue screen, when
// the play ends, or after [frames] frames.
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
#include <vector>

#include "app/bramble_app.h"
#include "app/run_settings.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "frontend/script_scan.h"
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
    if (!FindScript(&entry)) return 0;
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

  // The script as the folder view's scan lists it: a loose file by its path, an archive's
  // entry by the archive's path and the entry's name.
  bool FindScript(ScriptEntry* out) {
    const std::string& path = m_options.script;
    auto folder_of = [](const std::string& p) {
      const size_t cut = p.rfind('\\');
      return cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
    };
    auto listed = [&](const std::string& file) {
      std::vector<ScriptEntry> entries;
      ScanScriptFolder(plat::AppDirectory(), plat::AppDirectory() + folder_of(file), entries);
      std::vector<ScriptEntry> found;
      for (const ScriptEntry& e : entries) {
        if (e.folder == 0 && e.path == file) found.push_back(e);
      }
      return found;
    };
    std::vector<ScriptEntry> found = listed(path);
    if (found.size() > 1) {
      std::fprintf(stderr, "qv_replay_digest: %s holds %zu scripts; name one:", path.c_str(),
                   found.size());
      for (const ScriptEntry& e : found) {
        std::fprintf(stderr, " %s\\%s", path.c_str(), e.entryName.c_str());
      }
      std::fprintf(stderr, "\n");
      return false;
    }
    if (found.empty()) {
      // An archive and one of its entries.
      const std::string folder = folder_of(path);
      if (folder.empty()) return Fail("no script") != 0;
      const std::string archive = folder.substr(0, folder.size() - 1);
      const std::string name = path.substr(folder.size());
      for (const ScriptEntry& e : listed(archive)) {
        if (e.inArchive == 1 && e.entryName == name) found.push_back(e);
      }
      if (found.empty()) return Fail("no script (or no script header)") != 0;
    }
    *out = found.front();
    return true;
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
