#include "frontend/stg_screen_common.h"

#include <algorithm>

#include "base/real_to_int.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "frontend/screen_common.h"
#include "stg/host/stg_play_state.h"
#include "stg/play/play_task_manager.h"

namespace {

constexpr int kPictureWidth = 1024, kPictureHeight = 512;
constexpr int kScreenWidth = 640, kScreenHeight = 480;
// The frame image is redrawn in this many frames after a screen over the play changed it.
constexpr int32_t kFrameRedrawFrames = 5;

}  // namespace

void FrozenPicture::Capture(const char* name) {
  m_name = name;
  if (g_pTextureList == nullptr) return;
  // Opaque, as the screen it is a picture of: the frame's translucent draws leave no holes in it.
  m_made = g_pTextureList->CreateRenderTarget(m_name, kPictureWidth, kPictureHeight, true) == 1;
  if (m_made && g_pDirectGraphics != nullptr) g_pDirectGraphics->SetSceneRenderTarget(m_name);
}

bool FrozenPicture::Exists() const {
  return m_made && g_pTextureList != nullptr && g_pTextureList->LookupTexture(m_name) != nullptr;
}

void FrozenPicture::Draw(float dim) const {
  if (!m_made || g_pTextureList == nullptr) return;
  CTextureData* picture = g_pTextureList->LookupTexture(m_name);
  if (picture == nullptr) return;
  const uint32_t level =
      static_cast<uint32_t>(RealToInt(static_cast<double>(dim * 255.0f))) & 0xFFu;
  picture->DrawSprite(0, 0, kScreenWidth, kScreenHeight, kScreenWidth / 2.0f,
                      kScreenHeight / 2.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                      0xFF000000u | level * 0x010101u, kNoSecondColour);
}

void FrozenPicture::Release() {
  if (m_made && g_pTextureList != nullptr) g_pTextureList->DeleteTexture(m_name);
  m_made = false;
}

void TaskEnableSteps::Stop(std::initializer_list<int32_t> ids) {
  if (g_pTaskManager == nullptr) return;
  for (int32_t id : ids) {
    if (g_pTaskManager->SetWorkEnable(id, 0) == 1) m_stopped.push_back(id);
  }
}

void TaskEnableSteps::Hide(std::initializer_list<int32_t> ids) {
  if (g_pTaskManager == nullptr) return;
  for (int32_t id : ids) {
    if (g_pTaskManager->SetDrawEnable(id, 0) == 1) m_hidden.push_back(id);
  }
}

void TaskEnableSteps::RestartAll() {
  if (g_pTaskManager != nullptr) {
    for (int32_t id : m_stopped) g_pTaskManager->SetWorkEnable(id, 1);
  }
  m_stopped.clear();
}

void TaskEnableSteps::ShowAll() {
  if (g_pTaskManager != nullptr) {
    for (int32_t id : m_hidden) g_pTaskManager->SetDrawEnable(id, 1);
  }
  m_hidden.clear();
}

void TaskEnableSteps::Forget() {
  m_stopped.clear();
  m_hidden.clear();
}

void RedrawFrameSoon() {
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetFrameRedrawCount(kFrameRedrawFrames);
}

void RemovePlayWorld(std::initializer_list<int32_t> ids) {
  if (g_pTaskManager == nullptr) {
    EmptyPlayObjectLists();
    return;
  }
  // Opened before the first leaving step: an event that a leaving enemy or the stage script
  // starts, a screen effect that a leaving enemy starts, goes too, while the play lives, rather
  // than running on under the screens that follow (the tasks of the ids the list keeps stay
  // as they were stopped).
  CTaskManager::ListingWatch watch(*g_pTaskManager);
  EmptyPlayObjectLists();
  if (std::find(ids.begin(), ids.end(), TASK_PLAYER) != ids.end() && g_pSTGSystem != nullptr) {
    g_pSTGSystem->m_playerTask = nullptr;
  }
  DeletePlayWorldTasks(*g_pTaskManager, std::span<const int32_t>(ids.begin(), ids.size()), watch);
}

void AskToSaveReplay() {
  if (g_pTaskManager != nullptr && g_pTaskManager->AddTaskByType(TASK_REPLAY_SAVE, 0) == 1) return;
  // Without the question the play would stand stopped for good: back to the lists.
  if (g_pSystem != nullptr) g_pSystem->EndScene(1);
}
