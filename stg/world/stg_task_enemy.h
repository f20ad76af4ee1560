// The enemy manager: task 1007. So far its mass deletion and its global.
#pragma once

#include "base/task.h"

class CSTGTaskEnemy : public CTaskWorkSpace {
 public:
  CSTGTaskEnemy();
  ~CSTGTaskEnemy() override;

  // Every enemy deleted at once (before any task is removed).
  virtual int DeleteAllEnemies();
};

// The enemy manager while it exists (set by its constructor), else null.
extern CSTGTaskEnemy* g_pSTGTaskEnemy;
