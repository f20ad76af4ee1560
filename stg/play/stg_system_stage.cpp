// Stage start and end: the game world of a stage built in its fixed order and taken down again.
#include "base/confined_path.h"
#include "base/error_log.h"
#include "base/game_random.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "base/text_util.h"
#include "directx/camera.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "stg/play/play_task_manager.h"
#include "stg/play/stage_script_kw.h"
#include "stg/play/step_list_reader.h"
#include "stg/play/stg_play_texts.h"
#include "stg/play/stg_system.h"
#include "stg/player/player_characters.h"

namespace texts = stg_play_texts;

namespace {

// The tasks of the previous attempt, deleted in this order (in rounds: what their leaving
// scripts start goes with them, whatever its id).
constexpr int32_t kPreviousAttempt[] = {TASK_EVENT,          TASK_STAGE_SCRIPT, TASK_STAGE_BACKGROUND,
                                        TASK_SPELL_BACKGROUND, TASK_ENEMY,      TASK_EFFECT,
                                        TASK_HIT,            TASK_ITEM,         TASK_SHOT};
// The game-world managers, made by the task factory in this order.
constexpr int32_t kManagers[] = {TASK_ENEMY, TASK_SHOT, TASK_HIT, TASK_ITEM, TASK_EFFECT};

// A path with ".\" is taken relative to the folder of `base` (the part after the first ".\"
// appended to it); any other path is returned as it is.
std::string RelativeTo(const std::string& base, const std::string& path) {
  const size_t dot = path.find(".\\");
  if (dot == std::string::npos) return path;
  return FolderOf(base) + path.substr(dot + 2);
}

}  // namespace

std::optional<std::string> CSTGSystem::PlayerScriptPath() const {
  const std::string relative = RelativeTo(m_mainScriptPath, m_playerInfo.scriptPath);
  // The record may come from a replay file: its script runs only from inside the folder.
  std::optional<std::string> confined = ConfineToAppFolder(plat::AppDirectory(), relative);
  if (!confined.has_value()) return std::nullopt;
  return plat::AppDirectory() + *confined;
}

void CSTGSystem::StartStage(CTaskManager::ListingWatch* cleaning_up) {
  m_stageStartTime = TimerMs();
  m_stageFrameCount = 0;
  m_fpsSamples.clear();

  for (int i = m_stageIndex; i < kStageCount; ++i) {
    if (i >= 0 && m_stagePresent[i] == 1) {
      m_stageIndex = i;
      break;
    }
  }

  CGameTaskManager* tasks = g_pTaskManager;
  if (tasks != nullptr) {
    std::optional<CTaskManager::ListingWatch> own;
    if (cleaning_up == nullptr) cleaning_up = &own.emplace(*tasks);
    DeletePlayWorldTasks(*tasks, kPreviousAttempt, *cleaning_up);
  }
  if (g_pSystem != nullptr) {
    g_pSystem->SetSlow(0, 0);
    g_pSystem->SetSlow(1, 0);
  }

  if (m_retryRequested == 1) {
    ResetScoring();
    m_debugKeysAllowed = 1;
    m_continued = 0;
    m_missCount = 0;
    m_bombCount = 0;
    RestartSpellCounts();
    DeleteResources();
    m_resources.clear();
    m_commonData.Reset();
  }
  m_retryInProgress = 0;

  // Kept: the stage script's top level and "Initialize" run here, before the managers exist
  // and before the generators are reseeded for the stage.
  const std::string stage_path =
      m_stagePlay == 1 ? plat::AppDirectory() + m_mainScriptPath : std::string();
  auto* script = new CSTGStageScriptKW(stage_path);
  const int32_t draws_background = script->HasBackgroundEvent() ? 1 : 0;
  if (tasks != nullptr) {
    tasks->AddTask(script, TASK_STAGE_SCRIPT, 4, 8);
  } else {
    delete script;
  }

  if (g_pCamera3D != nullptr) {
    g_pCamera3D->SetFocusPoint(0.0f, 0.0f, 0.0f);
    g_pCamera3D->SetEyeAngles(500.0f, 90.0f, 45.0f);
  }
  CreateStageBackground(draws_background);
  if (tasks != nullptr) {
    for (int32_t id : kManagers) tasks->AddTaskByType(id, 0);
  }

  if (tasks != nullptr && tasks->GetTask(TASK_PLAYER) != nullptr) {
    tasks->SetWorkEnable(TASK_PLAYER, 1);
  } else if (CTaskWorkSpace* player = CreatePlayer()) {
    if (tasks != nullptr) {
      tasks->AddTask(player, TASK_PLAYER, 1, 3);
    } else {
      delete player;
    }
  }
  m_playerTask = PlayerOf(tasks != nullptr ? tasks->GetTask(TASK_PLAYER) : nullptr);

  if (m_recording == 1) {
    m_randomSeed = TimerMs();
    if (g_pDirectInput != nullptr) g_pDirectInput->ClearRecording();
    RecordStageStart();
    StartRecording();
  }
  if (m_replaying == 1) {
    if (g_pDirectInput != nullptr) g_pDirectInput->ClearPlayback();
    RestoreStageStart();
    if (g_pDirectInput != nullptr) g_pDirectInput->StartPlayback();
  }
  ResetPlayerForStage();

  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetFrameRedrawCount(1);
  m_stageRunning = 1;
  GameRandom().Initialize(m_randomSeed);
  m_playRandom.Initialize(0);
  LogLine(FormatString(cp932::Lit(texts::kStageStarted).c_str(), m_stageIndex));
}

int CSTGSystem::EndStage(int32_t result) {
  m_stageResult = result;
  m_stageRunning = 0;
  if (m_recording == 1) CloseStageRecord();
  LogLine(FormatString(cp932::Lit(texts::kStageEnded).c_str(), m_stageIndex, result));
  ++m_stageIndex;
  for (int i = m_stageIndex; i < kStageCount; ++i) {
    if (i >= 0 && m_stagePresent[i] == 1) return 0;
  }
  return 1;
}

void CSTGSystem::CreateStageBackground(int32_t script_draws_background) {
  CTaskWorkSpace* background = MakeStageBackground(script_draws_background);
  if (background == nullptr) return;
  if (g_pTaskManager != nullptr) {
    g_pTaskManager->AddTask(background, TASK_STAGE_BACKGROUND, 3, 0);
  } else {
    delete background;
  }
}

CTaskWorkSpace* CSTGSystem::CreatePlayer() {
  if (IsBuiltInPlayerKind(m_playerInfo.playerKind)) return MakeBuiltInPlayer(m_playerInfo.playerKind);
  const std::optional<std::string> path = PlayerScriptPath();
  if (!path.has_value()) {
    // Refused like a missing player script: the play ends at its next frame.
    RaiseFatalError(FormatString(cp932::Lit(texts::kFileNotFound).c_str(),
                                 m_playerInfo.scriptPath.c_str()),
                    cp932::Lit(texts::kCaptionScriptError));
    return nullptr;
  }
  return MakeScriptPlayer(*path);
}
