/*
 * Runs the screen between a cleared stage and what follows it on one frame counter. The
 * constructor stops the play's work, ends the stage and notes the replay flag and the effect
 * setting for later. Work counts frames, moves the picture and finally hands over to the next
 * stage, the replay question or the end of the scene; Render only reads the values Work left.
 */
#include "frontend/stg_stage_clear.h"

#include <algorithm>

#include "base/real_to_int.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "directx/text_texture.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "stg/host/menu_base.h"
#include "frontend/screen_common.h"
#include "stg/host/play_field.h"
#include "stg/play/stage_script_kw.h"
#include "stg/play/stg_system.h"

namespace {

namespace texts {
const char* const kClear = "Clear";
}  // namespace texts

const char* const kPicture = "STGStageClear";
const char* const kFrameImage = "img\\STG_Frame.png";
// Without the clear effect the screen starts here, past the frames of the picture.
constexpr int32_t kNoEffectStart = 2;
// With the effect on, frames 0 and 1 pass first, so the picture can take in the play's objects
// before they go. kNoEffectStart has the same value, so the removal still runs without the effect.
constexpr int32_t kRemoveFrame = 2;
constexpr int32_t kWaitFrames = 60;
// Over frames 3 to 59 the picture moves 1.3333334 a frame towards x 120 and shrinks and fades
// by 1/120 a frame down to half.
constexpr float kSlide = 1.3333334f, kSlideStop = 120.0f;
// The 57 moving frames take off 57 / 120 = 0.475, so scale and alpha end near 0.525; the stop is a
// lower bound.
constexpr float kShrink = 0.008333334f, kShrinkStop = 0.5f;
constexpr int kClearX = 256, kClearY = 210, kClearSize = 32;

}  // namespace

CSTGStageClear::CSTGStageClear() {
  m_frameCounter = 0;
  m_lastStage = 0;
  CSTGSystem* play = STGSystem();
  m_centreX = static_cast<float>((kPlayField.width + 2 * kPlayField.left) / 2);
  m_scale = 1.0f;
  m_alpha = 1.0f;
  if (g_pTaskManager != nullptr) g_pTaskManager->SetWorkEnable(TASK_STG_SYSTEM, 0);
  RedrawFrameSoon();
  if (play != nullptr) m_lastStage = play->EndStage(1);
  ResetPacing();
  // Kept because the play's flag is cleared below and Work still needs the answer at the end. It
  // is 1 only with a play, so the pointer needs no further check.
  m_replayingAtStart = play != nullptr ? play->m_replaying : 0;
  if (m_replayingAtStart == 1) {
    play->m_replaying = 0;
    if (g_pDirectInput != nullptr) g_pDirectInput->PausePlayback();
  }
  // Read now, as the script's task is removed at frame 2 after the last stage. A missing script,
  // or one of another type, counts as effect off.
  auto* stage = g_pTaskManager != nullptr
                    ? dynamic_cast<CSTGStageScriptKW*>(g_pTaskManager->GetTask(TASK_STAGE_SCRIPT))
                    : nullptr;
  m_clearEffect = stage != nullptr ? stage->m_clearFrameEffect : 0;
  if (m_clearEffect == 0) {
    m_frameCounter = kNoEffectStart;
  } else {
    m_picture.Capture(kPicture);
  }
}

CSTGStageClear::~CSTGStageClear() { Leave(); }

void CSTGStageClear::LeavePlay() { m_picture.Release(); }

void CSTGStageClear::Work() {
  ResetPacing();
  if (m_frameCounter == kRemoveFrame && m_lastStage == 1) {
    RemovePlayWorld({TASK_STAGE_BACKGROUND, TASK_PLAYER, TASK_ENEMY, TASK_SHOT, TASK_ITEM,
                     TASK_EVENT, TASK_STAGE_SCRIPT, TASK_HIT, TASK_EFFECT});
  }
  // Frame 61 is the first that can end the screen. Without the effect the count began at 2, so the
  // 60th call ends it with no key.
  if (m_frameCounter > kWaitFrames && (MenuKeyState(VK_DECIDE) == KEY_PUSH || m_clearEffect == 0)) {
    if (m_lastStage == 1) {
      if (m_replayingAtStart == 1) {
        if (g_pSystem != nullptr) g_pSystem->EndScene(1);
        return;
      }
      AskToSaveReplay();
      g_pTaskManager->DeleteTask(TASK_STAGE_CLEAR);
      return;
    }
    // A later stage follows: the play is given back and starts it.
    g_pTaskManager->DeleteTask(TASK_STAGE_CLEAR);
    // Takes back the constructor's step down. After the delete no member of this screen is
    // touched.
    g_pTaskManager->SetWorkEnable(TASK_STG_SYSTEM, 1);
    if (CSTGSystem* play = STGSystem()) play->StartStage();
    return;
  }
  if (m_frameCounter > kRemoveFrame && m_frameCounter < kWaitFrames) {
    m_centreX = std::max(m_centreX - kSlide, kSlideStop);
    m_alpha = std::max(m_alpha - kShrink, kShrinkStop);
    m_scale = std::max(m_scale - kShrink, kShrinkStop);
  }
  ++m_frameCounter;
}

void CSTGStageClear::Render() {
  CDirectGraphics* graphics = g_pDirectGraphics;
  if (graphics != nullptr) {
    graphics->SetBlendMode(kBlendAlpha);
    graphics->SetTextureFilter(kFilterPoint);
  }
  if (m_frameCounter > kRemoveFrame && g_pTextureList != nullptr) {
    if (graphics != nullptr) {
      graphics->SetViewport(0, 0, gfx::kBackBufferWidth, gfx::kBackBufferHeight);
    }
    if (CTextureData* frame = g_pTextureList->LookupTexture(kFrameImage)) {
      frame->DrawSprite(0, 0, 640, 480, 320.0f, 240.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                        kOpaqueWhite, kNoSecondColour);
    }
    const CSTGPlayState* play = g_pSTGSystem;
    if (m_picture.Exists() && play != nullptr) {
      CTextureData* picture = g_pTextureList->LookupTexture(m_picture.Name());
      // The alpha becomes the top byte over white: 0.8 gives 204, so the colour is 0xCCFFFFFF.
      const uint32_t alpha =
          static_cast<uint32_t>(RealToInt(static_cast<double>(m_alpha * 255.0f))) & 0xFFu;
      picture->DrawSprite(kPlayField.left, kPlayField.top, kPlayField.Right(), kPlayField.Bottom(),
                          m_centreX, 240.0f, 0.5f, m_scale,
                          m_scale, 0.0f, 0.0f, 0.0f, alpha << 24 | 0x00FFFFFFu, kNoSecondColour);
    }
  }
  if (m_frameCounter > kWaitFrames && g_pTextTexture != nullptr) {
    g_pTextTexture->DrawText(texts::kClear, kClearX, kClearY, kClearSize, kOpaqueWhite, kGothic,
                             kNormalWeight, 0, 0);
  }
}
