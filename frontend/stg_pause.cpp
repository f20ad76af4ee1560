/*
 * Halts the play under a four-item menu and gives it back on leaving. The constructor pauses input
 * recording or playback, stops the play's tasks and captures the picture; Work hides the tasks at
 * frame 3 and then reads the keys. LeavePlay undoes all of this, so resuming needs no more than
 * deleting the task, and a retry just sets a flag before that.
 */
#include "frontend/stg_pause.h"

#include <algorithm>

#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "frontend/screen_common.h"
#include "platform/cp932.h"
#include "stg/host/play_field.h"
#include "stg/host/stg_play_state.h"

namespace {

namespace texts {
const char* const kItems[CSTGPause::kRows] = {"再開", "タイトルに戻る", "ファイル選択に戻る",
                                              "最初からやり直す"};
}  // namespace texts

const char* const kPicture = "STGPause";
constexpr int kItemSize = 24;
constexpr float kItemInset = 8.0f, kItemStep = 28.0f;
// The play shows as it was for the first frames (the capture is the first); from this frame
// on the play tasks are hidden, and keys count after it.
constexpr int32_t kPictureFrame = 3;
constexpr float kDimStep = 0.05f, kDimFloor = 0.4f;
// The values are the cursor rows, so their order must match kItems and kRows.
enum Row { kResume = 0, kTitle = 1, kLists = 2, kRetry = 3 };

}  // namespace

CSTGPause::CSTGPause() {
  MenuColouring();
  Reset();
  SetGridSize(1, kRows);
  const CSTGPlayState* play = g_pSTGSystem;
  const float left = static_cast<float>(kPlayField.left);
  const float top = static_cast<float>(kPlayField.top);
  for (int row = 0; row < kRows; ++row) {
    AddItem(cp932::Lit(texts::kItems[row]), kItemSize, 0, row, left + kItemInset,
            top + kItemInset + kItemStep * static_cast<float>(row), kItemSlideSideways, 0);
  }
  // Paused so that the menu's key presses do not enter the recording or use up the playback. The
  // flags let LeavePlay resume just what was paused here.
  if (play != nullptr && g_pDirectInput != nullptr) {
    if (play->m_recording == 1) {
      g_pDirectInput->PauseRecording();
      m_pausedRecording = true;
    }
    if (play->m_replaying == 1) {
      g_pDirectInput->PausePlayback();
      m_pausedPlayback = true;
    }
  }
  m_steps.Stop({TASK_STAGE_BACKGROUND, TASK_SPELL_BACKGROUND, TASK_PLAYER, TASK_ENEMY, TASK_SHOT,
                TASK_ITEM, TASK_EFFECT, TASK_STAGE_SCRIPT, TASK_EVENT, TASK_HIT, TASK_STG_SYSTEM,
                TASK_SCREEN_EFFECT});
  m_dim = 1.0f;
  m_frameCounter = 0;
  m_picture.Capture(kPicture);
  RedrawFrameSoon();
}

CSTGPause::~CSTGPause() { Leave(); }

// Runs however the menu goes, so the play never depends on which item was chosen. Input is resumed
// only while the play object still exists.
void CSTGPause::LeavePlay() {
  if (g_pSTGSystem != nullptr && g_pDirectInput != nullptr) {
    if (m_pausedRecording) g_pDirectInput->ResumeRecording();
    if (m_pausedPlayback) g_pDirectInput->ResumePlayback();
  }
  m_picture.Release();
  m_steps.RestartAll();
  m_steps.ShowAll();
  RedrawFrameSoon();
  CMenuBase::LeavePlay();
}

void CSTGPause::Work() {
  ResetPacing();
  if (m_frameCounter == kPictureFrame) {
    m_steps.Hide({TASK_STAGE_BACKGROUND, TASK_SPELL_BACKGROUND, TASK_STAGE_TOP, TASK_STAGE_BOTTOM,
                  TASK_PLAYER, TASK_ENEMY, TASK_SHOT, TASK_ITEM, TASK_EFFECT, TASK_STAGE_SCRIPT,
                  TASK_EVENT, TASK_SCREEN_EFFECT});
  }
  // Keys act on release, from frame 4 on, so the release of the pause key that opened the menu is
  // not taken as one that closes it.
  if (m_frameCounter > kPictureFrame && MenuKeyState(VK_DECIDE) == KEY_PULL) {
    switch (m_cursorRow) {
      case kResume:
        g_pTaskManager->DeleteTask(TASK_PAUSE);
        break;
      case kTitle:
        // The pause task is not deleted here, so the play stays stopped until the scene ends.
        if (g_pSystem != nullptr) g_pSystem->EndScene(0);
        break;
      case kLists:
        if (g_pSystem != nullptr) g_pSystem->EndScene(1);
        break;
      case kRetry:
        // The play starts over in its next after-frame pass, once this pause has given it back.
        if (g_pSTGSystem != nullptr) g_pSTGSystem->m_retryRequested = 1;
        g_pTaskManager->DeleteTask(TASK_PAUSE);
        break;
      default:
        break;
    }
    return;
  }
  if (m_frameCounter > kPictureFrame &&
      (MenuKeyState(VK_CANCEL) == KEY_PULL || MenuKeyState(VK_PAUSE) == KEY_PULL)) {
    g_pTaskManager->DeleteTask(TASK_PAUSE);
    return;
  }
  UpdateCursor();
  // Falls from 1.0 to 0.4 in about twelve frames; std::max holds it there.
  m_dim = std::max(m_dim - kDimStep, kDimFloor);
  Animate();
  ++m_frameCounter;
}

void CSTGPause::Render() {
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBlendMode(kBlendAlpha);
  // Neither picture nor items are drawn for the first frames, so the play shows alone until the
  // picture takes over at 0.85 brightness.
  if (m_frameCounter < kPictureFrame) return;
  m_picture.Draw(m_dim);
  DrawItems();
  DrawCursor();
}
