/*
 * Clears a dying effect's id table entry while the effect manager exists.
 */
#include "stg/world/stg_effect_base.h"

#include "stg/world/stg_task_effect.h"

CSTGEffectBase::~CSTGEffectBase() {
  if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->ForgetId(this);
}
