// The stage-play object's replay file: saving the recorded stages, and loading a replay only
// after every part of it was checked.
#include <cstring>
#include <optional>

#include "base/archive_list.h"
#include "base/confined_path.h"
#include "base/error_log.h"
#include "base/file_name.h"
#include "base/file.h"
#include "base/record_file.h"
#include "base/text_util.h"
#include "platform/app_dir.h"
#include "platform/fs.h"
#include "stg/play/replay_file.h"
#include "stg/play/stg_system.h"
#include "stg/player/player_characters.h"

namespace {

// A regular file that begins as an archive does.
bool IsPackFile(const std::string& path) {
  static const char kTag[10] = {'P', 'A', 'C', 'K', '_', 'F', 'I', 'L', 'E', 0};
  CFile file;
  char tag[sizeof kTag] = {};
  return plat::IsRegularFile(path) && file.Open(path) == 1 && file.Read(tag, sizeof tag) == sizeof tag &&
         std::memcmp(tag, kTag, sizeof tag) == 0;
}

bool Refuse(std::string* reason, const std::string& text) {
  if (reason != nullptr) *reason = text;
  return false;
}

}  // namespace

bool CSTGSystem::SaveReplay(const std::string& path, const std::string& player_name) {
  const std::string full = plat::AppDirectory() + path;
  // The replay folder is made on the first save.
  std::string folder = GetFileDirectory(full);
  if (!folder.empty()) folder.pop_back();
  if (!folder.empty() && !plat::IsDirectory(folder)) plat::MakeDirectory(folder);
  return SaveReplayTo(full, player_name);
}

bool CSTGSystem::SaveReplayTo(const std::string& full_path, const std::string& player_name) {
  ReplaySaveData data;
  data.identity = m_replayIdentity;
  data.playerName = player_name.substr(0, std::min(player_name.size(), kReplayNameField));
  data.playerKind = m_playerInfo.playerKind;
  data.score = m_score;
  data.playerFileName = m_playerInfo.scriptPath;
  data.playerPackFileName = m_playerInfo.archivePath;
  data.replayName = m_playerInfo.replayName;
  data.stages = m_stageRecords;
  data.commonData = &m_commonData;
  data.time = ReplayLocalTime();
  return BuildReplayFile(data).Save(full_path);
}

bool CSTGSystem::LoadReplay(const std::string& path, std::string* reason) {
  RecordFile file;
  if (!plat::IsRegularFile(path) || !file.Load(path)) {
    return Refuse(reason, "not a readable record file");
  }
  ReplayContents contents;
  std::string why;
  if (!DecodeReplayFile(file, m_replayIdentity, contents, why)) return Refuse(reason, why);

  PlayerInfoRecord player = m_playerInfo;
  player.playerKind = contents.header.playerKind;
  player.scriptPath = contents.playerFileName;
  if (contents.hasPackRecord) player.archivePath = contents.playerPackFileName;

  // The player script and archive a replay names run code: both stay inside the application
  // folder and exist; the engine's own archive is no player's.
  const std::string app = plat::AppDirectory();
  if (!player.archivePath.empty()) {
    const std::optional<std::string> archive = ConfineToAppFolder(app, player.archivePath);
    if (!archive.has_value()) return Refuse(reason, "the player archive lies outside the folder");
    if (AsciiEqualIgnoringCase(*archive, kEngineArchiveName)) {
      return Refuse(reason, "the player archive is the engine's own");
    }
    if (!IsPackFile(app + *archive)) return Refuse(reason, "no player archive");
  }
  if (!IsBuiltInPlayerKind(player.playerKind)) {
    const PlayerInfoRecord kept = m_playerInfo;
    m_playerInfo = player;
    const std::optional<std::string> script = PlayerScriptPath();
    m_playerInfo = kept;
    if (!script.has_value()) return Refuse(reason, "the player script lies outside the folder");
    // A script inside the player's archive is found there at the stage start.
    if (player.archivePath.empty() && !plat::IsRegularFile(*script)) {
      return Refuse(reason, "no player script");
    }
  }
  // The last step that can fail; from here on the play takes the replay. The play holds the
  // replay's player archive in place of the one it was given.
  if (!HoldPlayerArchive(player.archivePath)) {
    return Refuse(reason, "the player archive cannot be registered");
  }

  m_playerInfo = player;
  m_replayFilePath = path;
  for (int i = 0; i < kStageCount; ++i) {
    m_stageRecords[i].ReleaseBuffers();
    m_stageRecords[i] = std::move(contents.stages[i]);
  }
  return true;
}
