#include "stg/world/stg_task_effect.h"

CSTGTaskEffect* g_pSTGTaskEffect = nullptr;

CSTGTaskEffect::CSTGTaskEffect() { g_pSTGTaskEffect = this; }

CSTGTaskEffect::~CSTGTaskEffect() {
  if (g_pSTGTaskEffect == this) g_pSTGTaskEffect = nullptr;
}

void CSTGTaskEffect::WorkLayer(int) {}

void CSTGTaskEffect::RenderLayer(int) {}

int CSTGTaskEffect::DeleteAllEffects() { return 1; }
