// The shot manager: task 1008. So far its mass deletion and its global.
#pragma once

#include "base/task.h"

class CSTGTaskShot : public CTaskWorkSpace {
 public:
  CSTGTaskShot();
  ~CSTGTaskShot() override;

  // Every shot, the player's and the enemies', deleted at once (no fade, no items); 1.
  virtual int DeleteAllShots();
};

// The shot manager while it exists (set by its constructor), else null.
extern CSTGTaskShot* g_pSTGTaskShot;
