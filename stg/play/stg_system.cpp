/*
 * Runs one stage play from creation to teardown. The constructor publishes the object through
 * g_pSTGSystem and loads the frame and label textures; LeavePlay releases them together with the
 * archive holds, the listed resources and the changed frame-rate settings. In between, Work
 * samples the frame rate and advances the frame counters, and AfterFrame turns the pause and retry
 * keys into a pause screen or a call of Retry, which clears the attempt and runs StartStage again.
 * Engine services reached through global pointers may be absent, so the pointers are checked
 * before use.
 */
#include "stg/play/stg_system.h"

#include <cmath>
#include <cstring>

#include "base/archive_list.h"
#include "base/config.h"
#include "base/frame_rate.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/camera.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "directx/direct_sound.h"
#include "directx/text_texture.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/dik_codes.h"
#include "stg/host/play_field.h"
#include "stg/play/debug_window.h"
#include "stg/play/play_task_manager.h"
#include "stg/play/replay_file.h"
#include "stg/play/stg_play_texts.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace texts = stg_play_texts;

namespace {

constexpr uint32_t kColorKey = 0xFF000000;
constexpr int32_t kLabelSize = 24;
constexpr int32_t kPlayLevelSize = 20;
constexpr int kGothicFace = 1;
constexpr int32_t kDefaultTargetFps = 60;

// The virtual keys a replay records, in the order they are marked.
constexpr int32_t kRecordedKeys[] = {VK_LEFT, VK_RIGHT, VK_UP,      VK_DOWN, VK_DECIDE,
                                     VK_SHOT, VK_BOMB,  VK_SLOWMOVE, VK_SKIP, VK_USER};

// The labels' own colours, then the text service's default for everything drawn after them.
void SetLabelColours() {
  if (g_pTextTexture != nullptr) g_pTextTexture->SetColors(1, 64, 64, 64, 255, 255, 255);
}
void SetDefaultTextColours() {
  if (g_pTextTexture != nullptr) g_pTextTexture->SetColors(1, 64, 64, 255, 255, 255, 255);
}

// A text rendered into a texture of the list under `name` (a name already taken keeps its
// texture).
void AddTextTexture(const std::string& name, const std::string& text, int32_t size, int weight) {
  if (g_pTextTexture == nullptr || g_pTextureList == nullptr) return;
  CTextureData* texture = g_pTextTexture->CreateTexture(text, size, kGothicFace, weight, 0, 0);
  // A result of 0 means the list did not take the texture, so it is still owned here and must be
  // deleted; otherwise it belongs to the list.
  if (g_pTextureList->AddTexture(name, texture) == 0) delete texture;
}

bool PauseScreenExists() {
  return g_pTaskManager != nullptr && g_pTaskManager->GetTask(TASK_PAUSE) != nullptr;
}

// Without an input object the key reads as KEY_FREE, so the tests for KEY_PULL in AfterFrame do
// not fire.
KeyState VirtualKeyState(int32_t id) {
  return g_pDirectInput != nullptr ? g_pDirectInput->GetVirtualKeyState(id) : KEY_FREE;
}
KeyState KeyboardKey(int32_t code) {
  return g_pDirectInput != nullptr ? g_pDirectInput->GetKeyboardKeyState(code) : KEY_FREE;
}

}  // namespace

uint32_t CSTGSystem::TimerMs() { return plat::ProcessClock().NowMs(); }

CSTGSystem::CSTGSystem() {
  g_pSTGSystem = this;
  if (g_pCamera3D != nullptr) {
    g_pCamera3D->SetFocusPoint(0.0f, 0.0f, 0.0f);
    g_pCamera3D->SetEyeAngles(800.0f, 90.0f, 45.0f);
  }
  if (g_pTextureList != nullptr) {
    g_pTextureList->LoadTexture(texts::kFrameImage, kColorKey, gfx::kFmtA8R8G8B8);
    g_pTextureList->LoadTexture(texts::kMagicCircleImage, kColorKey, gfx::kFmtA8R8G8B8);
  }
  SetLabelColours();
  // The label text doubles as the texture name, which lets LeavePlay delete the textures by
  // walking the same table.
  for (const char* label : texts::kLabels) AddTextTexture(label, label, kLabelSize, 0);
  SetDefaultTextColours();
}

// A virtual call made from the base destructor would no longer reach this class's overrides, so
// leaving starts here, while the members still exist.
CSTGSystem::~CSTGSystem() { Leave(); }

void CSTGSystem::LeavePlay() {
  // Shots and enemies go while g_pSTGSystem is still set, so code that runs during their deletion
  // can still find the play.
  if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->DeleteAllShots();
  if (g_pSTGTaskEnemy != nullptr) g_pSTGTaskEnemy->DeleteAllEnemies();
  // If another play has published itself meanwhile, its pointer is left alone.
  if (g_pSTGSystem == this) g_pSTGSystem = nullptr;
  if (g_pDirectInput != nullptr) {
    g_pDirectInput->ClearPlayback();
    g_pDirectInput->ClearRecording();
  }
  ClearCompiledScripts();
  for (ReplayStageRecord& record : m_stageRecords) {
    if (record.present != 0) record.ReleaseBuffers();
  }
  if (g_pTextureList != nullptr) {
    g_pTextureList->DeleteTexture(texts::kFrameImage);
    g_pTextureList->DeleteTexture(texts::kMagicCircleImage);
    for (const char* label : texts::kLabels) g_pTextureList->DeleteTexture(label);
    g_pTextureList->DeleteTexture(texts::kPlayLevelTexture);
  }
  m_pDebugWindow.reset();
  // Only the holds this play took are given back: the engine's own qv_lar.dat stays
  // registered whatever a script or player named.
  if (m_holdsScriptArchive) GetArchiveList().Remove(m_scriptArchivePath);
  // A path listed twice is removed twice, one removal for each hold taken.
  for (const std::string& path : m_archiveList) GetArchiveList().Remove(path);
  DeleteResources();
  if (g_pDirectSound != nullptr) g_pDirectSound->DeleteSound(m_bgmPath);
  // An empty path releases the held archive without taking a new one.
  HoldPlayerArchive(std::string());
  if (g_pFrameRate != nullptr && g_pFrameRate->GetWorkSkip() != 0) g_pFrameRate->SetWorkSkip(0);
  if (g_pFrameRateAuto != nullptr && g_pFrameRateAuto->GetTargetFps() != kDefaultTargetFps) {
    g_pFrameRateAuto->SetTargetFps(kDefaultTargetFps);
  }
}

void CSTGSystem::Work() {
  // With the rate system off, a rate written from elsewhere lasts only until the next Work call.
  if (m_rateSystemOn == 0) m_rate = 1.0f;
  if (!PauseScreenExists()) {
    if (AppConfig().drawInterval >= 0) {
      // The count is raised after this test, so a target of 60 samples at frames 0, 60 and 120.
      // Testing the target first avoids a modulo by zero.
      if (g_pFrameRate != nullptr && g_pFrameRate->GetTargetFps() > 0 &&
          m_stageFrameCount % g_pFrameRate->GetTargetFps() == 0) {
        m_fpsSamples.push_back(g_pFrameRate->GetFps());
      }
    } else if (g_pFrameRateAuto != nullptr && g_pFrameRateAuto->GetTargetFps() > 0 &&
               m_stageFrameCount % g_pFrameRateAuto->GetTargetFps() == 0) {
      m_fpsSamples.push_back(g_pFrameRateAuto->GetWorkFps());
    }
    ++m_stageFrameCount;
  }
  if (m_normPoint > kNormPointCap) m_normPoint = kNormPointCap;
  // Unlike m_stageFrameCount, this count also advances while a pause screen exists.
  ++m_frameCount;
}

void CSTGSystem::AfterFrame() {
  const bool paused = PauseScreenExists();
  if (!paused) ++m_afterFrameCount;
  // The comparison is strict: with a threshold of 30, the 31st counted call is the first that can
  // open the screen.
  if (m_afterFrameCount > kPauseThreshold && VirtualKeyState(VK_PAUSE) == KEY_PULL && !paused &&
      g_pTaskManager != nullptr) {
    AddPlayScreen(TASK_PAUSE);
    // Zero also blocks the BACKSPACE test further down in this same call, and the count stays
    // there while the pause screen exists.
    m_afterFrameCount = 0;
  }
  // A replay can be paused but not retried.
  if (m_replaying == 1) return;
  const bool key = KeyboardKey(inp::dik::kBack) == KEY_PULL && m_afterFrameCount > kRetryThreshold;
  if (key || m_retryRequested == 1) Retry();
}

void CSTGSystem::Retry() {
  // What the previous attempt's leaving scripts list from here on goes with that attempt.
  std::optional<CTaskManager::ListingWatch> cleaning_up;
  if (g_pTaskManager != nullptr) cleaning_up.emplace(*g_pTaskManager);
  // StartStage reads this flag to decide whether to reset the counters, resources and common data.
  // A retry by key arrives here with it still unset.
  m_retryRequested = 1;
  m_retryInProgress = 1;
  for (ReplayStageRecord& record : m_stageRecords) {
    if (record.present == 0) continue;
    record.ReleaseBuffers();
    // The sizes must not go on describing buffers that were just released.
    record.keyDataSize = 0;
    record.fpsSampleCount = 0;
  }
  if (m_pDebugWindow != nullptr) m_pDebugWindow->ClearResources();
  EmptyPlayObjectLists();
  ClearCompiledScripts();
  // StartStage keeps a player task it finds and merely enables it, so the old player has to go
  // first for a new one to be created.
  if (g_pTaskManager != nullptr) g_pTaskManager->DeleteTask(TASK_PLAYER);
  m_playerTask = nullptr;
  StartRecording();
  m_normPoint = -1;
  // StartStage searches upward from this index for a stage marked 1; with marks 0, 0, 1 it settles
  // on index 2.
  m_stageIndex = 0;
  ResetScoring();
  m_pointCount = 0;
  StartStage(cleaning_up.has_value() ? &*cleaning_up : nullptr);
  // StartStage zeroes both counts before it runs the stage script's top level; doing it again
  // drops whatever was counted during the start.
  m_missCount = 0;
  m_bombCount = 0;
  // Lowered only after StartStage has read it; left at 1, it would make the next AfterFrame retry
  // again.
  m_retryRequested = 0;
  m_bossSteps.m_currentIndex = 0;
  m_bossSteps.m_highestGroup = 0;
  m_afterFrameCount = 0;
  m_usedDebugKey = 0;
  if (g_pFrameRate != nullptr) g_pFrameRate->ResetSkip();
  if (g_pFrameRateAuto != nullptr) g_pFrameRateAuto->ResetSkip();
}

void CSTGSystem::ResetScoring() {
  m_score = 0;
  m_rate = 1.0f;
  m_maxRate = 10.0f;
  m_grazeCount = 0;
}

void CSTGSystem::AddRate(float delta) {
  if (m_rateSystemOn == 0) return;
  m_rate += delta;
  // With a maximum of 10, 9.8 + 0.5 becomes 10, and 1.2 - 0.5 becomes 1. The floor is applied
  // last, so it wins over a maximum below 1.
  if (m_rate > m_maxRate) m_rate = m_maxRate;
  if (m_rate < 1.0f) m_rate = 1.0f;
}

void CSTGSystem::AddGrazeCount(int32_t n) {
  // Adding as unsigned makes an overflow wrap around instead of being undefined; a negative n
  // still subtracts.
  m_grazeCount = static_cast<int32_t>(static_cast<uint32_t>(m_grazeCount) + static_cast<uint32_t>(n));
}

void CSTGSystem::SetPlayRules(int32_t debug_keys_allowed, int32_t allowed_continues,
                              int32_t initial_lives) {
  m_debugKeysAllowed = debug_keys_allowed;
  m_allowedContinues = allowed_continues;
  m_initialLives = initial_lives;
}

// Mode 0 selects the play field and mode 1 the whole back buffer; other values leave the viewport
// as it is.
void CSTGSystem::SetViewport(int mode) {
  if (g_pDirectGraphics == nullptr) return;
  if (mode == 0) {
    g_pDirectGraphics->SetViewport(kPlayField.left, kPlayField.top, kPlayField.width, kPlayField.height);
  } else if (mode == 1) {
    g_pDirectGraphics->SetViewport(0, 0, gfx::kBackBufferWidth, gfx::kBackBufferHeight);
  }
}

void CSTGSystem::SetScriptArchivePath(const std::string& path) {
  if (m_holdsScriptArchive) GetArchiveList().Remove(m_scriptArchivePath);
  m_scriptArchivePath = path;
  // The path is stored even when registration fails; the flag then keeps later code from removing
  // a hold that was never taken.
  m_holdsScriptArchive = GetArchiveList().Add(path);
}

void CSTGSystem::SetPlayerInfo(const PlayerInfoRecord& info) {
  m_playerInfo = info;
  // A player whose archive cannot be registered fails where its script is loaded.
  if (!HoldPlayerArchive(info.archivePath)) HoldPlayerArchive(std::string());
}

bool CSTGSystem::HoldPlayerArchive(const std::string& path) {
  // The new hold is taken before the old one is released, so naming the same archive again does
  // not let go of it in between.
  if (!path.empty() && !GetArchiveList().Add(path)) return false;
  if (!m_heldPlayerArchive.empty()) GetArchiveList().Remove(m_heldPlayerArchive);
  m_heldPlayerArchive = path;
  return true;
}

void CSTGSystem::RegisterResource(int32_t kind, const std::string& path) {
  m_resources.push_back(STGResource{kind, path});
  if (m_pDebugWindow != nullptr) m_pDebugWindow->AddResource(kind, path);
}

// Script entries have nothing to delete here. The list itself keeps its entries; on a retry
// StartStage clears it afterwards.
void CSTGSystem::DeleteResources() {
  for (const STGResource& r : m_resources) {
    if (r.kind == STGResource::kTexture && g_pTextureList != nullptr) {
      g_pTextureList->DeleteTexture(r.path);
    } else if (r.kind == STGResource::kSound && g_pDirectSound != nullptr) {
      g_pDirectSound->DeleteSound(r.path);
    }
  }
}

void CSTGSystem::SetPlayLevelText(const std::string& text) {
  SetLabelColours();
  // The old texture must go first: AddTexture refuses a name already in use, and the new text
  // would be thrown away.
  if (g_pTextureList != nullptr) g_pTextureList->DeleteTexture(texts::kPlayLevelTexture);
  AddTextTexture(texts::kPlayLevelTexture, text, kPlayLevelSize, 1);
  SetDefaultTextColours();
}

void CSTGSystem::SetReplayIdentity(const std::string& script_path, const std::string& title) {
  // Cut where the header's field ends; the replay lists build their text the same way.
  m_replayIdentity = ReplayIdentityOf(script_path, title);
}

void CSTGSystem::SetStageBackground(const StageBackgroundSetting& setting) {
  m_background = setting;
  m_defaultSpellBackground = 0;
}

void CSTGSystem::SetStagesPresent(const int32_t present[kStageCount]) {
  // Values are copied unchanged, and the stage searches accept only 1 as present.
  for (int i = 0; i < kStageCount; ++i) m_stagePresent[i] = present[i];
}

void CSTGSystem::StartRecording() {
  // Set even without an input object, so StartStage and EndStage still fill the stage records.
  m_recording = 1;
  if (g_pDirectInput == nullptr) return;
  g_pDirectInput->StartRecording();
  for (int32_t id : kRecordedKeys) g_pDirectInput->SetRecordKey(id);
}

void CSTGSystem::StartPlayback() {
  m_replaying = 1;
  if (g_pDirectInput != nullptr) g_pDirectInput->StartPlayback();
}

void CSTGSystem::ClearCompiledScripts() { m_compiledScripts.clear(); }

void CSTGSystem::CreateDebugWindow() {
  if (m_pDebugWindow != nullptr) {
    m_pDebugWindow->Show();
    return;
  }
  // The new window is handed the resources registered so far; later ones reach it through
  // RegisterResource.
  m_pDebugWindow = std::make_unique<CSTGDebugWindow>(m_resources);
}

int CSTGSystem::WriteDebugLog(const std::string& text) {
  return m_pDebugWindow != nullptr ? m_pDebugWindow->WriteLog(text) : 0;
}

int CSTGSystem::SetDebugInfoText(int32_t row, const std::string& label, const std::string& text) {
  return m_pDebugWindow != nullptr ? m_pDebugWindow->SetInfoText(row, label, text) : 0;
}

int CSTGSystem::SetDebugInfoValue(int32_t row, const std::string& label, double value) {
  return m_pDebugWindow != nullptr ? m_pDebugWindow->SetInfoValue(row, label, value) : 0;
}

int CSTGSystem::RemoveDebugResource(int32_t kind, const std::string& path) {
  return m_pDebugWindow != nullptr ? m_pDebugWindow->RemoveResource(kind, path) : 0;
}
