// What every kind's Obj_Create and Obj_Delete do with effect objects: a script's effect or spell
// object is made in the effect manager under a fresh id and owned by its host (deleted with it);
// deleting it by id takes it off the host's list first.
#pragma once

#include <cstdint>

class CSTGScriptKWBase;

// Object kind OBJ_EFFECT (5) makes a CSTGObjEffect, OBJ_SPELL (6) a CSTGObjSpell; the new id, or
// -1 for another kind or without an effect manager.
int32_t CreateOwnedEffectObject(CSTGScriptKWBase& host, int32_t object_kind);
// When the id names a script effect object (a CSTGObjEffect or derived): off the host's list
// (its first entry of the id) and deleted; true. Anything else: nothing, false.
bool DeleteOwnedEffectObject(CSTGScriptKWBase& host, int32_t id);
