/*
 * Ties effect objects in the global effect manager to the script host that made them, through the
 * host's list of owned ids.
 */
#include "stg/host/script_effects.h"

#include "stg/host/script_kw_base.h"
#include "stg/world/obj_effect.h"
#include "stg/world/stg_task_effect.h"

int32_t CreateOwnedEffectObject(CSTGScriptKWBase& host, int32_t object_kind) {
  if (g_pSTGTaskEffect == nullptr) return -1;
  CSTGObjEffect* object = nullptr;
  if (object_kind == OBJ_EFFECT) {
    object = new CSTGObjEffect;
  } else if (object_kind == OBJ_SPELL) {
    object = new CSTGObjSpell;
  } else {
    return -1;
  }
  int32_t id = g_pSTGTaskEffect->AddEffect(object, 0);
  if (id != -1) host.AddOwnedEffect(id);
  return id;
}

bool DeleteOwnedEffectObject(CSTGScriptKWBase& host, int32_t id) {
  if (g_pSTGTaskEffect == nullptr) return false;
  if (dynamic_cast<CSTGObjEffect*>(g_pSTGTaskEffect->GetEffect(id)) == nullptr) return false;
  // Off the list before the deletion, because a leaving effect's step may itself make or delete
  // effects of this script.
  host.RemoveOwnedEffect(id);
  g_pSTGTaskEffect->DeleteEffect(id);
  return true;
}
