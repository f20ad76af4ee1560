// The effect manager: task 1011, whose effects the game task manager works and draws layer by
// layer between the task priorities. So far its layer calls, its mass deletion and its global.
#pragma once

#include "base/task.h"

class CSTGTaskEffect : public CTaskWorkSpace {
 public:
  CSTGTaskEffect();
  ~CSTGTaskEffect() override;

  // Works the effects of work layer n (0 to 7) / draws those of draw layer n (0 to 8).
  virtual void WorkLayer(int layer);
  virtual void RenderLayer(int layer);
  // Every effect deleted at once; 1.
  virtual int DeleteAllEffects();
};

// The effect manager while it exists (set by its constructor), else null.
extern CSTGTaskEffect* g_pSTGTaskEffect;
