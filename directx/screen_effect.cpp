#include "directx/screen_effect.h"

#include "base/real_to_int.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"

namespace {

const char* const kDefault = "DEFAULT";
const char* const kBack2 = "BACK2";
const char* const kTargetA = "MotionBlurA";
const char* const kTargetB = "MotionBlurB";

// The frozen picture's depth.
constexpr float kFadeDepth = 0.5f;
// The frame image around the play field is redrawn while the blur's targets start.
constexpr int32_t kBlurFrameRedraws = 5;
constexpr int32_t kBlurBWorkPriority = 3;

gfx::Device* DeviceOf(CDirectGraphics* graphics) {
  return graphics != nullptr ? graphics->GetDevice() : nullptr;
}

// Texture times vertex colour, the texture's own alpha, added to what lies below.
void SetAdditiveStates(gfx::Device* device) {
  device->SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopModulate);
  device->SetTextureStageState(0, gfx::kTssAlphaArg2, gfx::kTaCurrent);
  device->SetTextureStageState(0, gfx::kTssAlphaOp, gfx::kTopSelectArg1);
  device->SetRenderState(gfx::kRsAlphaBlendEnable, 1);
  device->SetRenderState(gfx::kRsSrcBlend, gfx::kBlendOne);
  device->SetRenderState(gfx::kRsDestBlend, gfx::kBlendOne);
}

// The smallest power of two strictly greater than v (2 for v <= 0).
int32_t PowerAbove(int32_t v) {
  int64_t p = 2;
  while (p <= v) p *= 2;
  return static_cast<int32_t>(p);
}

}  // namespace

CScreenEffect_FadeOut::CScreenEffect_FadeOut(CDirectGraphics* graphics,
                                             CTaskManager* task_manager, CTextureData* picture,
                                             int32_t frames)
    : m_pGraphics(graphics),
      m_pTaskManager(task_manager),
      m_pPicture(picture),
      m_frames(frames),
      // A fade of no frames is gone at once rather than dividing by zero.
      m_alphaStep(frames > 0 ? 255.0f / static_cast<float>(frames) : 255.0f) {}

void CScreenEffect_FadeOut::Work() {
  if (m_frameCounter > m_frames) {
    // Deletes this object: nothing may follow.
    if (m_pTaskManager != nullptr) m_pTaskManager->DeleteTask(m_taskId);
    return;
  }
  ++m_frameCounter;
  m_alpha -= m_alphaStep;
  if (m_alpha < 0.0f) m_alpha = 0.0f;
}

void CScreenEffect_FadeOut::Render() {
  gfx::Device* device = DeviceOf(m_pGraphics);
  if (device == nullptr) return;
  std::string remembered = m_pGraphics->GetRenderTargetName();
  m_pGraphics->SetRenderTarget(kDefault);
  device->SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopModulate);
  device->SetTextureStageState(0, gfx::kTssAlphaArg2, gfx::kTaDiffuse);
  device->SetTextureStageState(0, gfx::kTssAlphaOp, gfx::kTopModulate);
  device->SetRenderState(gfx::kRsAlphaBlendEnable, 1);
  device->SetRenderState(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
  device->SetRenderState(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
  CTextureData* picture = m_pPicture;
  if (picture == nullptr && m_pGraphics->m_pTextureList != nullptr) {
    picture = m_pGraphics->m_pTextureList->LookupTexture(kBack2);
  }
  if (picture != nullptr) {
    uint32_t alpha = static_cast<uint32_t>(RealToInt(m_alpha));
    picture->DrawSprite(0, 0, gfx::kBackBufferWidth, gfx::kBackBufferHeight, gfx::kBackBufferWidth / 2.0f,
                        gfx::kBackBufferHeight / 2.0f, kFadeDepth, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                        (alpha << 24) | 0x00FFFFFFu, 0x00FFFFFFu);
  }
  m_pGraphics->SetRenderTarget(remembered);
}

int32_t CScreenEffect_MotionBlurA::TargetSide(int32_t width, int32_t height) {
  int32_t w = PowerAbove(width), h = PowerAbove(height);
  return w > h ? w : h;
}

CScreenEffect_MotionBlurA::CScreenEffect_MotionBlurA(
    CDirectGraphics* graphics, CTaskManager* task_manager, CTextureList* texture_list,
    int32_t lifetime, int32_t left, int32_t top, int32_t right, int32_t bottom, float alpha,
    int32_t draw_priority_b, int32_t blend_mode_b)
    : m_pGraphics(graphics),
      m_pTaskManager(task_manager),
      m_lifetime(lifetime),
      m_alpha(alpha),
      m_left(left),
      m_top(top),
      m_right(right),
      m_bottom(bottom),
      m_pTextureList(texture_list) {
  // Kept: whatever runs as 0x10000 ends here, a fade-out included; a blur's leaving step takes
  // its textures with it, so the new ones are made afresh.
  if (m_pTaskManager->GetTask(TASK_SCREEN_EFFECT) != nullptr) {
    m_pTaskManager->DeleteTask(TASK_SCREEN_EFFECT);
    m_pTaskManager->DeleteTask(TASK_SCREEN_EFFECT_2);
  }
  m_pBlurB = new CScreenEffect_MotionBlurB(this, blend_mode_b);
  // A refused second task is deleted by the manager, and its leaving step unlinks it.
  m_pTaskManager->AddTask(m_pBlurB, TASK_SCREEN_EFFECT_2, kBlurBWorkPriority, draw_priority_b);
  if (m_pTextureList == nullptr) return;
  int32_t side = TargetSide(right - left, bottom - top);
  if (m_pTextureList->CreateRenderTarget(kTargetA, side, side) == 1 &&
      m_pTextureList->CreateRenderTarget(kTargetB, side, side) == 1 && m_pGraphics != nullptr) {
    m_pGraphics->ClearRenderTarget(kTargetA);
    m_pGraphics->ClearRenderTarget(kTargetB);
    m_pGraphics->SetFrameRedrawCount(kBlurFrameRedraws);
  }
}

CScreenEffect_MotionBlurA::~CScreenEffect_MotionBlurA() { Leave(); }

void CScreenEffect_MotionBlurA::LeavePlay() {
  EndSecondTask();
  if (m_pTextureList != nullptr) {
    m_pTextureList->DeleteTexture(kTargetA);
    m_pTextureList->DeleteTexture(kTargetB);
  }
}

void CScreenEffect_MotionBlurA::EndSecondTask() {
  // The second task's id is this task's id + 1; it is deleted only while it is this blur's,
  // so a blur that was never added deletes no other task.
  if (m_pBlurB == nullptr) return;
  CScreenEffect_MotionBlurB* b = m_pBlurB;
  if (m_pTaskManager->GetTask(b->m_taskId) == b) m_pTaskManager->DeleteTask(b->m_taskId);
  if (m_pBlurB != nullptr) {
    m_pBlurB->m_pBlurA = nullptr;
    m_pBlurB = nullptr;
  }
}

void CScreenEffect_MotionBlurA::Work() {
  if (m_frameCounter > m_lifetime) {
    EndSecondTask();
    // Deletes this object: nothing may follow.
    m_pTaskManager->DeleteTask(m_taskId);
    return;
  }
  ++m_frameCounter;
}

bool CScreenEffect_MotionBlurA::HasTargets() const {
  return m_pTextureList != nullptr && m_pTextureList->LookupTexture(kTargetA) != nullptr &&
         m_pTextureList->LookupTexture(kTargetB) != nullptr;
}

void CScreenEffect_MotionBlurA::Render() {
  if (!HasTargets() || m_pGraphics == nullptr) return;
  m_savedTarget = m_pGraphics->GetRenderTargetName();
  // The counter starts at -1, so the first frame goes into "MotionBlurB".
  const char* target = (m_alternation & 1) == 0 ? kTargetA : kTargetB;
  m_pGraphics->SetRenderTarget(target);
  m_pGraphics->ClearRenderTarget(target);
  m_pGraphics->SetViewport(m_left, m_top, m_right - m_left, m_bottom - m_top);
  ++m_alternation;
}

CScreenEffect_MotionBlurB::CScreenEffect_MotionBlurB(CScreenEffect_MotionBlurA* blur_a,
                                                     int32_t blend_mode)
    : m_pBlurA(blur_a), m_blendMode(blend_mode) {}

CScreenEffect_MotionBlurB::~CScreenEffect_MotionBlurB() { Leave(); }

void CScreenEffect_MotionBlurB::LeavePlay() {
  if (m_pBlurA != nullptr) m_pBlurA->m_pBlurB = nullptr;
}

void CScreenEffect_MotionBlurB::Work() { ++m_frameCounter; }

void CScreenEffect_MotionBlurB::Render() {
  CScreenEffect_MotionBlurA* a = m_pBlurA;
  if (a == nullptr || !a->HasTargets()) return;
  CDirectGraphics* graphics = a->m_pGraphics;
  gfx::Device* device = DeviceOf(graphics);
  if (device == nullptr) return;
  int32_t l = a->m_left, t = a->m_top, r = a->m_right, b = a->m_bottom;
  SetAdditiveStates(device);
  int32_t c = a->m_alternation;
  bool even = (c & 1) == 0;
  const char* scene_name = even ? kTargetB : kTargetA;
  CTextureData* scene = a->m_pTextureList->LookupTexture(scene_name);
  CTextureData* previous = a->m_pTextureList->LookupTexture(even ? kTargetA : kTargetB);
  // On the very first frame there is no previous picture: no trail.
  if (c != 0) {
    graphics->SetRenderTarget(scene_name);
    int32_t level = RealToInt(static_cast<double>(a->m_alpha * 255.0f));
    // The makers keep the alpha within 0..244 / 255; a level outside a byte would spill into
    // the other channels.
    uint32_t g = static_cast<uint32_t>(level < 0 ? 0 : level > 255 ? 255 : level);
    if (m_blendMode == 2) {
      // scene + g / 255 x previous: the trail decays by the alpha each frame.
      previous->DrawRect(l, t, r, b, l, t, r, b, 0xFF000000u | (g * 0x010101u), 0x00FFFFFFu);
    } else if (m_blendMode == 1) {
      graphics->SetBlendMode(1);
      previous->DrawRect(l, t, r, b, l, t, r, b, (g << 24) | 0x00FFFFFFu, 0x00FFFFFFu);
    }
  }
  graphics->SetRenderTarget(a->m_savedTarget);
  SetAdditiveStates(device);
  scene->DrawRect(l, t, r, b, l, t, r, b, 0xFFFFFFFFu, 0x00FFFFFFu);
  graphics->SetViewport(l, t, r - l, b - t);
}
