// The title screen: task 4, the first screen and the one every scene change returns to. It
// shows nothing yet.
#pragma once

#include "base/task.h"

class CTitle : public CTaskWorkSpace {
 public:
  CTitle();
  ~CTitle() override;
};
