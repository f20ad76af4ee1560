// The stage-play object: one play, task 1001. So far only what the frame sequence and the task
// manager read of it: its play area, its stage-running flag and its viewport.
#pragma once

#include <cstdint>

#include "base/task.h"

class CSTGSystem : public CTaskWorkSpace {
 public:
  CSTGSystem();
  ~CSTGSystem() override;

  // Mode 0: the viewport becomes the play area; mode 1: the whole back buffer.
  void SetViewport(int mode);

  // The play field in screen pixels.
  int32_t m_playLeft = 32;
  int32_t m_playTop = 16;
  int32_t m_playWidth = 384;
  int32_t m_playHeight = 448;
  // 1 from a stage's start to its end: the frame draws inside the play area meanwhile.
  int32_t m_stageRunning = 0;
};

// The stage-play object while a play runs (set by its constructor), else null.
extern CSTGSystem* g_pSTGSystem;
inline bool STGSystemExists() { return g_pSTGSystem != nullptr; }
