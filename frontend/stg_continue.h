// The continue menu: task 1015 (work priority 3, draw priority 5), made when the wait after the
// player's last life ends. Over the frozen, dimming play it offers to continue (the play goes
// on with score, rate, graze and point counts cleared and can no longer be saved as a replay)
// or to end; with no continue left it ends the play by itself.
#pragma once

#include <cstdint>

#include "stg/host/menu_base.h"
#include "frontend/stg_screen_common.h"

class CSTGContinue : public CMenuBase {
 public:
  CSTGContinue();
  ~CSTGContinue() override;

  void Work() override;
  void Render() override;

  // Its own frames (the menu's frame counter is not used).
  int32_t m_frames = 0;
  float m_dim = 1.0f;

 protected:
  void LeavePlay() override;

 private:
  void Continue();
  void EndPlay();

  FrozenPicture m_picture;
  TaskEnableSteps m_steps;
};
