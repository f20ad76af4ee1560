/*
 * Starts a play from a listed script entry: StartPlay registers the stage-play object as a task,
 * hands it paths, steps, player and background, then chooses recording or playback before the
 * first stage starts. The script text is read once, from a loose file or an archive entry, and
 * feeds both the step list and the background header. When the steps or the replay are refused,
 * the task is deleted by its id and the caller gets null. The number and bracket parsers work on
 * bytes and accept short or missing values.
 */
#include "stg/play/play_start.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/error_log.h"
#include "base/file.h"
#include "base/pack_file.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "base/text_util.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "stg/play/replay_file.h"
#include "stg/play/step_list_reader.h"
#include "stg/play/stg_play_texts.h"
#include "stg/play/stg_system.h"

namespace {

namespace texts {
using stg_play_texts::kCaptionScriptError;
using stg_play_texts::kStepNotFound;
using stg_play_texts::kNoSetLife;
const char* const kBackGround = "#BackGround";
}  // namespace texts

// The bracket values of headers were always read into fixed buffers of this size.
constexpr size_t kMaxArgumentBytes = 255;

// The path goes in by plain replacement after the conversion, so a percent sign in it is not taken
// as a format. Only the first "%s" is filled.
void Box(const char* format, const std::string& path) {
  std::string text = cp932::Lit(format);
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, path);
  plat::ShowMessageBox(plat::GameWindowOwner(), text, cp932::Lit(texts::kCaptionScriptError), plat::kMbOk);
}

// A value with ".\" is relative to `folder` (the part after the first ".\" appended to it).
bool DotRelative(const std::string& value, const std::string& folder, std::string& out) {
  // The mark is looked for anywhere in the value, and what stands before it is dropped:
  // ".\img\a.png" in folder "script\" becomes "script\img\a.png". On false `out` keeps its old
  // value, which ReadBackgroundSetting relies on.
  const size_t dot = value.find(".\\");
  if (dot == std::string::npos) return false;
  out = folder + value.substr(dot + 2);
  return true;
}

// Steps one character on (two bytes for a double-byte one), never past the end.
const char* StepCharacter(const char* p, const char* end) {
  if (p >= end) return end;
  if (cp932::IsLeadByte(static_cast<unsigned char>(*p)) && p + 1 < end) return p + 2;
  return p + 1;
}

// The text up to its first NUL.
std::string CText(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // strlen stops at the string's own terminator at the latest, so data without a NUL is kept
  // whole.
  text.resize(std::strlen(text.c_str()));
  return text;
}

bool ReadLooseFile(const std::string& path, std::string& text) {
  CFile file;
  if (file.Open(path) != 1) return false;
  std::string bytes(file.GetSize(), '\0');
  // A short read fails before `text` is touched.
  if (file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) return false;
  text = CText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return true;
}

bool ReadArchiveEntry(const std::string& archive_path, const std::string& name, std::string& text) {
  CPackFile archive;
  if (archive.Open(archive_path) != 1 || archive.LoadEntry(name) != 1) return false;
  text = CText(archive.GetEntryData(), archive.GetEntrySize());
  return true;
}

}  // namespace

int32_t ParseLeadingInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    // The cap is 2^31 rather than INT32_MAX so that -2147483648 can still be formed; a positive
    // 2147483648 is brought down to 2147483647 below. Capping at each digit also keeps the next
    // multiplication far inside 64 bits.
    if (v > int64_t{1} << 31) v = int64_t{1} << 31;  // saturated: a C atoi would be undefined
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

double ParseLeadingReal(const std::string& text) {
  // The engine never sets a process locale, so strtod reads as the "C" locale does.
  return std::strtod(text.c_str(), nullptr);
}

bool ReadScriptText(const ScriptEntry& entry, std::string& text) {
  const std::string path = plat::AppDirectory() + entry.path;
  if (entry.inArchive == 1) return ReadArchiveEntry(path, entry.entryName, text);
  return ReadLooseFile(path, text);
}

bool ReadPluralSteps(const ScriptEntry& entry, const std::string& text, BossStepList& steps) {
  StepListReading how;
  how.folder = FolderOf(plat::AppDirectory() + entry.path);
  // In an archived script a step's path is an entry name in that same archive, opened anew for
  // each step; otherwise it is a file path used as it comes.
  how.readStep = [&entry](const std::string& path, std::string& step_text) {
    return entry.inArchive == 1 ? ReadArchiveEntry(plat::AppDirectory() + entry.path, path, step_text)
                                : ReadLooseFile(path, step_text);
  };
  // A plural script without steps plays none; one whose list never ends keeps its steps.
  const StepListResult read = ReadStepList(text, how, steps);
  if (read.status == StepListResult::kStepNotFound) Box(texts::kStepNotFound, read.stepPath);
  if (read.status == StepListResult::kNoSetLife) Box(texts::kNoSetLife, read.stepPath);
  return read.status == StepListResult::kEnded || read.status == StepListResult::kUnended;
}

StageBackgroundSetting ReadBackgroundSetting(const ScriptEntry& entry, const std::string& text) {
  StageBackgroundSetting setting;
  const size_t at = text.find(texts::kBackGround);
  if (at == std::string::npos) return setting;
  std::string value;
  if (ExtractBracketText(value, text.c_str() + at, "[", "]", text.c_str() + text.size()) == nullptr) {
    return setting;
  }
  if (value.size() > kMaxArgumentBytes) value.resize(kMaxArgumentBytes);
  const char* p = value.c_str();
  const char* end = p + value.size();
  std::string word;
  p = ReadNextWord(word, p, end);
  if (word == "Default") {
    setting.Set(StageBackgroundSetting::kDefault, "", 0.0f, 0.0f);
  } else if (word == "IceMountain") {
    setting.Set(StageBackgroundSetting::kIceMountain, "", 0.0f, 0.0f);
  } else if (word == "User") {
    std::string words[3];
    int found = 0;
    while (p != nullptr && p < end && found < 3) {
      p = ReadNextWord(word, p, end);
      // An empty word fills no slot. Stepping over one whole character keeps the loop advancing
      // without restarting it on the second byte of a double-byte character.
      if (word.empty()) {
        p = p != nullptr ? StepCharacter(p, end) : nullptr;
        continue;
      }
      words[found++] = word;
    }
    // The value is kept as written unless it holds ".\", in which case it becomes relative to the
    // folder of entry.path. Words that were not found are empty, so a missing real reads as 0.
    std::string image = words[0];
    DotRelative(words[0], FolderOf(entry.path), image);
    setting.Set(StageBackgroundSetting::kUser, image,
                static_cast<float>(ParseLeadingReal(words[1])),
                static_cast<float>(ParseLeadingReal(words[2])));
  }
  return setting;
}

CSTGSystem* StartPlay(const ScriptEntry& entry, const PlayerInfoRecord& player,
                      const std::string* replay_path) {
  CGameTaskManager* tasks = g_pTaskManager;
  if (tasks == nullptr) return nullptr;
  auto* play = new CSTGSystem;
  // Work priority 0 puts the play in the first round of a work pass. It is added before its
  // set-up, so the refusals below can undo the start by deleting the id.
  if (tasks->AddTask(play, TASK_STG_SYSTEM, 0, 7) == 0) return nullptr;
  const bool archived = entry.inArchive == 1;
  if (archived) play->SetScriptArchivePath(entry.path);
  const std::string& script = archived ? entry.entryName : entry.path;
  play->SetMainScriptPath(script);
  play->SetPlayLevelText(entry.playLevel);

  std::string text;
  // A failed read does not end the start here: the later readers then get an empty text.
  const bool has_text = ReadScriptText(entry, text);
  if (entry.type == 0) {
    play->m_bossSteps.AddStep(0, 0, plat::AppDirectory() + script);
  } else if (entry.type == 1) {
    if (!ReadPluralSteps(entry, has_text ? text : std::string(), play->m_bossSteps)) {
      tasks->DeleteTask(TASK_STG_SYSTEM);
      return nullptr;
    }
  } else if (entry.type == 2) {
    play->m_stagePlay = 1;
  }
  play->m_bossSteps.m_currentIndex = 0;

  play->SetReplayIdentity(script, entry.title);
  // Only stage 0 is marked, the stage DecodeReplayFile demands in every replay.
  const int32_t present[CSTGSystem::kStageCount] = {1, 0, 0, 0, 0, 0, 0};
  play->SetStagesPresent(present);
  play->SetPlayerInfo(player);
  play->SetStageBackground(ReadBackgroundSetting(entry, has_text ? text : std::string()));
  play->SetBgmPath(entry.bgm);
  if (replay_path == nullptr) {
    play->StartRecording();
  } else {
    std::string reason;
    if (!play->LoadReplay(*replay_path, &reason)) {
      LogLine(FormatString("replay refused: %s: %s", replay_path->c_str(), reason.c_str()));
      ShowReplayRefusal(*replay_path, reason);
      tasks->DeleteTask(TASK_STG_SYSTEM);
      return nullptr;
    }
    play->StartPlayback();
  }
  play->StartStage();
  play->m_scriptVersion = entry.scriptVersion;
  return play;
}
