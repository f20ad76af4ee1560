// Full-screen effects, tasks of the game's task manager under the reserved ids 0x10000 and
// 0x10001: the fade-out of the last menu picture between front-end screens, and the motion
// blur over the play area, a pair of tasks that catches the layers drawn between them in two
// alternating render targets and adds a decaying trail of them to the screen.
//
// A scene change: SetBack2Enable(0), then
//   AddTask(new CScreenEffect_FadeOut(graphics, manager, nullptr, 20), TASK_SCREEN_EFFECT, 0, 7).
// A blur (a boss's death, the MotionBlur built-ins):
//   AddTask(new CScreenEffect_MotionBlurA(graphics, manager, textures, frames, left, top, right,
//           bottom, alpha, 4, 2), TASK_SCREEN_EFFECT, 0, 1 or 3);
// the constructor ends a running blur and adds its second task itself.
#pragma once

#include <cstdint>
#include <string>

#include "base/task.h"

class CDirectGraphics;
class CTaskManager;
class CTextureData;
class CTextureList;

class CScreenEffectBase : public CTaskWorkSpace {};

// Lays a frozen picture over the whole screen and fades it out: alpha 255 falling by 255 / N
// per Work; the Work after the (N + 1)th deletes the task, so it lives N + 2 frames.
class CScreenEffect_FadeOut : public CScreenEffectBase {
 public:
  // A null picture means the texture "BACK2" (looked up at every draw).
  CScreenEffect_FadeOut(CDirectGraphics* graphics, CTaskManager* task_manager,
                        CTextureData* picture, int32_t frames);
  void Work() override;
  void Render() override;

  float GetAlpha() const { return m_alpha; }
  int32_t GetFrameCounter() const { return m_frameCounter; }

 private:
  CDirectGraphics* m_pGraphics;
  CTaskManager* m_pTaskManager;
  CTextureData* m_pPicture;
  float m_alpha = 255.0f;
  int32_t m_frames;
  float m_alphaStep;
  int32_t m_frameCounter = 0;
};

class CScreenEffect_MotionBlurB;

// The first task of the blur: from its draw priority on, the frame goes into "MotionBlurA" or
// "MotionBlurB" (alternating, cleared first) with the play area as viewport.
class CScreenEffect_MotionBlurA : public CScreenEffectBase {
 public:
  // Ends a running blur (tasks 0x10000 and 0x10001), adds its second task as 0x10001 (work
  // priority 3, the given draw priority and blend mode 1 or 2) and makes the two square render
  // targets; when both exist they are cleared and the frame image is redrawn for 5 frames. The
  // alpha is 0..1: the share of the previous picture each frame keeps.
  CScreenEffect_MotionBlurA(CDirectGraphics* graphics, CTaskManager* task_manager,
                            CTextureList* texture_list, int32_t lifetime, int32_t left,
                            int32_t top, int32_t right, int32_t bottom, float alpha,
                            int32_t draw_priority_b, int32_t blend_mode_b);
  ~CScreenEffect_MotionBlurA() override;
  // Lives its lifetime and one frame more, then deletes both tasks.
  void Work() override;
  void Render() override;

  // The side of the render targets for a play area: the larger of the smallest powers of two
  // above its width and its height.
  static int32_t TargetSide(int32_t width, int32_t height);

  int32_t GetAlternation() const { return m_alternation; }
  float GetBlurAlpha() const { return m_alpha; }
  const std::string& GetSavedTarget() const { return m_savedTarget; }

 protected:
  // Deletes the second task and both render targets: before a blur made in the same walk takes
  // the targets of the same names.
  void LeavePlay() override;

 private:
  friend class CScreenEffect_MotionBlurB;
  bool HasTargets() const;
  void EndSecondTask();

  CDirectGraphics* m_pGraphics;
  CTaskManager* m_pTaskManager;
  int32_t m_frameCounter = 0;
  int32_t m_lifetime;
  // Even: "MotionBlurA" takes the frame, odd: "MotionBlurB"; -1 at the start.
  int32_t m_alternation = -1;
  float m_alpha;
  int32_t m_left, m_top, m_right, m_bottom;
  std::string m_savedTarget;
  CTextureList* m_pTextureList;
  // The second task while it exists.
  CScreenEffect_MotionBlurB* m_pBlurB = nullptr;
};

// The second task of the blur (after A in the frame): blends the previous picture into the one
// just caught, puts that back where A found the frame going, and restores the play area.
class CScreenEffect_MotionBlurB : public CScreenEffectBase {
 public:
  CScreenEffect_MotionBlurB(CScreenEffect_MotionBlurA* blur_a, int32_t blend_mode);
  ~CScreenEffect_MotionBlurB() override;
  void Work() override;
  void Render() override;

 protected:
  void LeavePlay() override;

 private:
  friend class CScreenEffect_MotionBlurA;
  CScreenEffect_MotionBlurA* m_pBlurA;
  int32_t m_blendMode;
  int32_t m_frameCounter = 0;
  int32_t m_frameCounter2 = 0;
};
