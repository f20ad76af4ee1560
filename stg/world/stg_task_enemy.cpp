#include "stg/world/stg_task_enemy.h"

CSTGTaskEnemy* g_pSTGTaskEnemy = nullptr;

CSTGTaskEnemy::CSTGTaskEnemy() { g_pSTGTaskEnemy = this; }

CSTGTaskEnemy::~CSTGTaskEnemy() {
  if (g_pSTGTaskEnemy == this) g_pSTGTaskEnemy = nullptr;
}

int CSTGTaskEnemy::DeleteAllEnemies() { return 1; }
