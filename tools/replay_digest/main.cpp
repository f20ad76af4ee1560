// qv_replay_digest: plays a replay headless at full speed and prints one digest line a frame
// and the end state; or records a play (keys from QVLAR_KEYS) and saves its replay; or lists a
// script's saved replays as the script detail screen shows them.
//
//   qv_replay_digest [--draw] play <script> <replay> [frames]
//   qv_replay_digest [--draw] record <script> <replay> [frames] [player]
//   qv_replay_digest list <script>
//
// <script> is relative to the application folder (QVLAR_APP_DIR, else the game folder beside
// the program), in the engine's form ("script\sample\boss01.txt"). A script inside a PACK_FILE
// archive is named as the script list shows it: by the archive ("script\pack.dat", when it
// holds one script), or by the archive and its entry ("script\pack.dat\boss.txt").
// <replay> is relative to the application folder as well ("replay\boss01.dat"), or an absolute
// path ("/tmp/boss01.dat", whose folder must exist).
// [player] is a built-in player kind (0, 1, 10 or 11; 0 when not given), or a player script as
// a "#Player" header names it: a file relative to the application folder
// ("player\sample\sample.txt"), one beside the script (".\wing.txt"), or an archive and one of
// its entries ("player\wings.dat-wing.txt;"). A play back takes its player from the replay.
// The replay is saved with the player's replay name and the player name "DIGEST".
//
// The run ends at the stage clear, at the continue screen, when the play ends, or after
// [frames] frames. Each frame prints "frame score graze x y shots boss-life game-random
// play-random"; the last line is "end <frames> <score> <graze> <how>". The exit status is 0
// when the play ran (and, for record, its replay was saved).
//
// Every frame is worked and its Render pass runs (script draw loops included), but nothing
// reaches the driver unless --draw is given: no one watches, and rasterizing on a software GL
// costs several times the play itself. The frames' digests are the same either way.
//
// list prints a line per replay of the script in the replay folder, in the detail screen's
// order: the row the screen shows, a tab, and the file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/bramble_app.h"
#include "app/run_settings.h"
#include "base/file_name.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "frontend/replay_list.h"
#include "frontend/script_scan.h"
#include "frontend/select_player.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "stg/play/play_start.h"
#include "stg/play/replay_digest.h"
#include "stg/play/replay_file.h"
#include "stg/play/stg_system.h"
#include "stg/player/player_characters.h"

namespace {

// The player name of the replays the tool saves.
const char* const kSavedPlayerName = "DIGEST";

struct Options {
  bool record = false;
  bool draw = false;
  std::string script;  // the engine's form (code page 932)
  std::string replay;  // as given, in the engine's form
  // The replay's full path, and whether it was given as an absolute path.
  std::string replayPath;
  bool replayAbsolute = false;
  long frames = 1L << 30;
  std::string player;  // the engine's form; empty for the first built-in player
};

// An engine path (code page 932) as a message shows it.
std::string Shown(const std::string& path) { return cp932::ToUtf8(path); }

bool Error(const std::string& text) {
  std::fprintf(stderr, "qv_replay_digest: %s\n", text.c_str());
  return false;
}

// A path argument (UTF-8) in the engine's form; false when the engine cannot name it.
bool EnginePath(const std::string& argument, std::string* out) {
  if (!cp932::FromUtf8Exact(argument, out)) {
    return Error(argument + ": the path has characters the engine's paths cannot hold");
  }
  return true;
}

// The replay argument: an absolute OS path, or a path relative to the application folder.
bool ReadReplayArgument(const std::string& argument, Options* options) {
  options->replayAbsolute = !argument.empty() && argument.front() == '/';
  if (!options->replayAbsolute) {
    if (!EnginePath(argument, &options->replay)) return false;
    options->replayPath = plat::AppDirectory() + options->replay;
    return true;
  }
  // The engine's paths separate folders with "\": a name holding one cannot be reached.
  if (argument.find('\\') != std::string::npos) {
    return Error(argument + ": a name of an absolute path cannot hold \"\\\"");
  }
  if (!EnginePath(argument, &options->replay)) return false;
  for (char& c : options->replay) {
    if (c == '/') c = '\\';
  }
  options->replayPath = options->replay;
  return true;
}

// The script as the folder view's scan lists it: a loose file by its path, an archive's entry
// by the archive's path and the entry's name.
bool FindScript(const std::string& path, ScriptEntry* out) {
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
    std::string names;
    for (const ScriptEntry& e : found) names += " " + Shown(path + "\\" + e.entryName);
    return Error(Shown(path) + " holds " + std::to_string(found.size()) +
                 " scripts; name one:" + names);
  }
  if (found.empty()) {
    // An archive and one of its entries.
    const std::string folder = folder_of(path);
    if (folder.empty()) return Error("no script: " + Shown(path));
    const std::string archive = folder.substr(0, folder.size() - 1);
    const std::string name = path.substr(folder.size());
    for (const ScriptEntry& e : listed(archive)) {
      if (e.inArchive == 1 && e.entryName == name) found.push_back(e);
    }
    if (found.empty()) return Error("no script (or no script header): " + Shown(path));
  }
  *out = found.front();
  return true;
}

// The player record of the player argument: a built-in kind, or one player script read as the
// player select reads the tokens of a "#Player" header.
bool ChoosePlayer(const ScriptEntry& entry, const std::string& argument, PlayerInfoRecord* out) {
  const std::string& token = argument.empty() ? std::string("0") : argument;
  char* end = nullptr;
  const long kind = std::strtol(token.c_str(), &end, 10);
  if (*end == '\0') {
    for (const char* character : {"SORAN", "TELVIA"}) {
      for (const PlayerInfoRecord& r : BuiltInPlayers(character)) {
        if (r.playerKind == kind) {
          *out = r;
          return true;
        }
      }
    }
    return Error(token + " is no built-in player kind (0, 1, 10 or 11)");
  }
  bool missing = false;
  const std::vector<PlayerInfoRecord> records =
      ReadPlayerToken(entry, token, [&](const std::string& path) {
        missing = true;
        Error("no player script at " + plat::OsPath(path));
      });
  if (missing) return false;
  if (records.size() == 1) {
    *out = records.front();
    return true;
  }
  if (records.empty()) return Error(Shown(token) + " is no player script (no player header)");
  std::string names;
  for (const PlayerInfoRecord& r : records) {
    names += " " + (IsBuiltInPlayerKind(r.playerKind)
                        ? std::to_string(r.playerKind)
                        : Shown(r.archivePath + "-" + r.scriptPath + ";"));
  }
  return Error(Shown(token) + " names " + std::to_string(records.size()) +
               " players; name one:" + names);
}

int ListReplays(const std::string& script) {
  ScriptEntry entry;
  if (!FindScript(script, &entry)) return 1;
  for (const ReplayListEntry& r : FindScriptReplays(entry)) {
    std::printf("%s\t%s\n", Shown(ReplayListRowText(r.label, r.header, r.replayName)).c_str(),
                plat::OsPath(r.path).c_str());
  }
  return 0;
}

class DigestApp : public CBRAMBLEApp {
 public:
  explicit DigestApp(const Options& options) : m_options(options) {}

  int Initialize() override {
    if (CBRAMBLEApp::Initialize() == 0) return 0;
    if (!m_options.draw) g_pDirectGraphics->GetDevice()->SetDrawless(true);
    ScriptEntry entry;
    if (!FindScript(m_options.script, &entry)) return 0;
    // A play back takes its player from the replay.
    PlayerInfoRecord player;
    if (m_options.record && !ChoosePlayer(entry, m_options.player, &player)) return 0;
    g_pTaskManager->DeleteTask(TASK_TITLE);
    if (StartPlay(entry, player, m_options.record ? nullptr : &m_options.replayPath) == nullptr) {
      Error("the play did not start: " + Shown(m_options.script));
      return 0;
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
      m_saved = m_options.replayAbsolute
                    ? play->SaveReplayTo(m_options.replayPath, kSavedPlayerName)
                    : play->SaveReplay(m_options.replay, kSavedPlayerName);
      if (!m_saved) Error("the replay could not be saved: " + plat::OsPath(m_options.replayPath));
    }
    std::printf("end %ld %lld %d %s\n", m_frames, static_cast<long long>(m_score), m_graze,
                how != nullptr ? how : "stopped");
    m_done = true;
    return 0;
  }

  bool Succeeded() const { return m_done && (!m_options.record || m_saved); }

 private:
  Options m_options;
  long m_frames = 0;
  int64_t m_score = 0;
  int32_t m_graze = 0;
  bool m_saved = false;
  bool m_done = false;
};

int Usage() {
  std::fprintf(stderr,
               "usage: qv_replay_digest [--draw] play <script> <replay> [frames]\n"
               "       qv_replay_digest [--draw] record <script> <replay> [frames] [player]\n"
               "       qv_replay_digest list <script>\n");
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
  if (argc < 3) return Usage();
  const std::string mode = argv[1];
  if (mode == "list") {
    if (argc != 3 || options.draw) return Usage();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return EnginePath(argv[2], &options.script) ? ListReplays(options.script) : 1;
  }
  if (mode != "play" && mode != "record") return Usage();
  options.record = mode == "record";
  if (argc < 4 || argc > (options.record ? 6 : 5)) return Usage();
  if (!EnginePath(argv[2], &options.script) || !ReadReplayArgument(argv[3], &options)) return 1;
  if (argc > 4) {
    const std::string frames = argv[4];
    char* end = nullptr;
    options.frames = std::strtol(frames.c_str(), &end, 10);
    if (frames.empty() || *end != '\0' || options.frames < 1) {
      Error(frames + ": the frames are a whole number above 0");
      return 2;
    }
  }
  if (argc > 5 && !EnginePath(argv[5], &options.player)) return 1;
  if (options.record && options.replayAbsolute) {
    // Found out before the play rather than after it.
    std::string folder = GetFileDirectory(options.replayPath);
    if (!folder.empty()) folder.pop_back();
    if (!folder.empty() && !plat::IsDirectory(folder)) {
      Error("no folder for the replay: " + plat::OsPath(options.replayPath));
      return 1;
    }
  }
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
