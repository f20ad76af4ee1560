#include "stg/player/stg_task_shot.h"

CSTGTaskShot* g_pSTGTaskShot = nullptr;

CSTGTaskShot::CSTGTaskShot() { g_pSTGTaskShot = this; }

CSTGTaskShot::~CSTGTaskShot() {
  if (g_pSTGTaskShot == this) g_pSTGTaskShot = nullptr;
}

int CSTGTaskShot::DeleteAllShots() { return 1; }
