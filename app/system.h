// The system task: task 0, alive for the whole run. So far only what the frame sequence calls
// of it: slow motion's per-frame test and the capture queue's hooks.
#pragma once

#include <string>
#include <vector>

#include "base/task.h"

// One queued capture (rectangles as left, top, right, bottom).
struct SnapShotRequest {
  struct Box {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
  };
  Box destination;
  Box source;
  Box saved_area;
  std::string path;  // absolute, code page 932
};

class CSystem : public CTaskWorkSpace {
 public:
  CSystem();
  ~CSystem() override;

  // True on a frame that slow motion skips (no input update, no Work pass). The frame hooks are
  // virtual so that tests of the frame sequence can record them.
  virtual bool IsSlowSkipFrame();
  // The HOME key's captures (queued before the frame that saves them).
  virtual void QueueKeySnapShots();
  // Between the Render pass and the presentation of a drawn frame, while captures wait.
  virtual void SaveQueuedSnapShots();
  // After the AfterFrame pass, while captures wait.
  virtual void ClearSnapShots();
  bool HasQueuedSnapShots() const { return !m_snapShots.empty(); }

 protected:
  std::vector<SnapShotRequest> m_snapShots;
};

// The system task while it exists (set by its constructor), else null.
extern CSystem* g_pSystem;
