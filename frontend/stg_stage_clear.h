// The stage-clear screen: task 1016, made when the stage script or an event clears the stage
// (after the play tasks were stopped). It closes the stage at once; after the last stage it
// removes the play's objects, shrinks the frozen picture of the play field to half its size
// towards the left while it half fades, shows "Clear" after frame 60 and waits for the decide
// key (or ends at once when the stage script turned the clear effect off), then asks whether to
// save the replay, or returns to the script list when a replay was playing.
#pragma once

#include <cstdint>

#include "base/task.h"
#include "frontend/stg_screen_common.h"

class CSTGStageClear : public CTaskWorkSpace {
 public:
  CSTGStageClear();
  ~CSTGStageClear() override;

  void Work() override;
  void Render() override;

  // 1 when no later stage follows (what closing the stage gave).
  int32_t m_lastStage = 0;
  int32_t m_frameCounter = 0;
  float m_scale = 1.0f;
  float m_centreX = 0.0f;
  float m_alpha = 1.0f;
  // 1 when a replay was playing as the stage was cleared: the screen then reads the real keys.
  int32_t m_replayingAtStart = 0;
  uint8_t m_clearEffect = 0;

 protected:
  void LeavePlay() override;

 private:
  FrozenPicture m_picture;
};
