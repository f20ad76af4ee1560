/*
 * Offers to continue or end over a stopped play. The constructor captures the picture and stops
 * the play's tasks; Work hides them at frame 3, dims the picture and then acts on the choice.
 * m_steps holds what was stopped and hidden, so Continue can undo it, while EndPlay removes much
 * of the play and makes m_steps forget the rest.
 */
#include "frontend/stg_continue.h"

#include <algorithm>

#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "frontend/screen_common.h"
#include "platform/cp932.h"
#include "stg/host/play_field.h"
#include "stg/play/stg_system.h"
#include "stg/player/player_base.h"

namespace {

namespace texts {
const char* const kContinue = "Continueする";
const char* const kEnd = "終了する";
}  // namespace texts

const char* const kPicture = "STGContinue";
constexpr int kItemSize = 32;
constexpr float kContinueOffset = 96.0f, kContinueY = 200.0f;
constexpr float kEndOffset = 64.0f, kEndY = 244.0f;
constexpr int32_t kPictureFrame = 3;
constexpr float kDimStep = 0.05f, kDimFloor = 0.4f;

}  // namespace

CSTGContinue::CSTGContinue() {
  m_dim = 1.0f;
  m_frames = 0;
  Reset();
  SetGridSize(1, 2);
  // The middle of the field measured from the screen's left edge, halved as integers: a field 384
  // wide starting at 32 would give (384 + 64) / 2 = 224.
  const float centre = static_cast<float>((kPlayField.width + 2 * kPlayField.left) / 2);
  AddItem(cp932::Lit(texts::kContinue), kItemSize, 0, 0, centre - kContinueOffset, kContinueY,
          kItemSlideSideways, 0);
  AddItem(cp932::Lit(texts::kEnd), kItemSize, 0, 1, centre - kEndOffset, kEndY,
          kItemSlideSideways, 0);
  m_picture.Capture(kPicture);
  RedrawFrameSoon();
  m_steps.Stop({TASK_STG_SYSTEM, TASK_STAGE_BACKGROUND, TASK_SPELL_BACKGROUND, TASK_STAGE_TOP,
                TASK_STAGE_BOTTOM, TASK_PLAYER, TASK_ENEMY, TASK_SHOT, TASK_ITEM, TASK_EFFECT,
                TASK_STAGE_SCRIPT, TASK_EVENT, TASK_HIT, TASK_SCREEN_EFFECT});
  // The screen effect goes at once; the other tasks stay visible until Work hides them at frame 3.
  m_steps.Hide({TASK_SCREEN_EFFECT});
  // Kept: the player is stopped and hidden once more than the rest.
  m_steps.Stop({TASK_PLAYER});
  m_steps.Hide({TASK_PLAYER});
}

CSTGContinue::~CSTGContinue() { Leave(); }

// Unlike the pause, this does not set the tasks going again; Continue has done so before it
// deletes the menu.
void CSTGContinue::LeavePlay() {
  m_picture.Release();
  CMenuBase::LeavePlay();
}

void CSTGContinue::Work() {
  ResetPacing();
  if (m_frames == kPictureFrame) {
    m_steps.Hide({TASK_STAGE_BACKGROUND, TASK_SPELL_BACKGROUND, TASK_STAGE_TOP, TASK_STAGE_BOTTOM,
                  TASK_PLAYER, TASK_ENEMY, TASK_SHOT, TASK_EFFECT, TASK_ITEM, TASK_STAGE_SCRIPT,
                  TASK_EVENT, TASK_STG_SYSTEM});
  }
  CSTGSystem* play = STGSystem();
  const int32_t continues = play != nullptr ? play->m_allowedContinues : 0;
  // Keys count from frame 4. With no continue left, or no play object, the same frame goes to
  // EndPlay without a key. The callees may delete this menu, so Work returns straight after them.
  if (m_frames > kPictureFrame && (MenuKeyState(VK_DECIDE) == KEY_PUSH || continues <= 0)) {
    if (m_cursorRow == 0 && continues > 0) {
      Continue();
    } else {
      EndPlay();
    }
    return;
  }
  m_dim = std::max(m_dim - kDimStep, kDimFloor);
  UpdateCursor();
  Animate();
  ++m_frames;
}

void CSTGContinue::Continue() {
  // Not null here, as Work calls this only after reading a positive continue count from the play.
  CSTGSystem* play = STGSystem();
  play->ContinuePlay();
  m_steps.RestartAll();
  m_steps.ShowAll();
  // Once the player works and shows again: its lives, bombs and state start over.
  if (CSTGPlayerBase* player = FindPlayer()) player->ContinueReset();
  RedrawFrameSoon();
  g_pTaskManager->DeleteTask(TASK_CONTINUE);
}

void CSTGContinue::EndPlay() {
  CSTGSystem* play = STGSystem();
  // Read before EndStage, so that nothing done there can change the branch below. After a replay
  // the scene ends at once; otherwise the player is asked about saving one.
  const bool replaying = play != nullptr && play->m_replaying == 1;
  if (play != nullptr) play->EndStage(0);
  RemovePlayWorld({TASK_PLAYER, TASK_STAGE_BACKGROUND, TASK_SPELL_BACKGROUND, TASK_SHOT,
                   TASK_ENEMY, TASK_STAGE_SCRIPT, TASK_HIT, TASK_EFFECT});
  // The tasks that remain stay stopped until the scene ends.
  m_steps.Forget();
  if (replaying) {
    if (g_pSystem != nullptr) g_pSystem->EndScene(1);
    return;
  }
  AskToSaveReplay();
  g_pTaskManager->DeleteTask(TASK_CONTINUE);
}

void CSTGContinue::Render() {
  if (g_pDirectGraphics != nullptr) {
    g_pDirectGraphics->SetBlendMode(kBlendAlpha);
    g_pDirectGraphics->SetTextureFilter(kFilterLinear);
  }
  // Three Works have run by the first draw, so the picture appears at 1.0 - 3 x 0.05 = 0.85 and
  // darkens to 0.4. The items are drawn from the start.
  if (m_frames >= kPictureFrame) m_picture.Draw(m_dim);
  DrawItems();
  DrawCursor();
}
