// The pause menu: task 1014 (work and draw priority 7), opened by the stage-play object when the
// pause key is released during a play. It stops the play, freezes its picture and dims it under
// four items: resume, back to the title, back to the script list, and start over.
#pragma once

#include <cstdint>

#include "stg/host/menu_base.h"
#include "frontend/stg_screen_common.h"

class CSTGPause : public CMenuBase {
 public:
  static constexpr int kRows = 4;

  CSTGPause();
  // Gives the play back: the input recording or playback goes on, and every task the pause
  // stopped or hid works and shows again.
  ~CSTGPause() override;

  void Work() override;
  void Render() override;

  // 1.0, down by 0.05 a frame to 0.4: the grey of the frozen picture.
  float m_dim = 1.0f;

 protected:
  void LeavePlay() override;

 private:
  FrozenPicture m_picture;
  TaskEnableSteps m_steps;
  bool m_pausedRecording = false;
  bool m_pausedPlayback = false;
};
