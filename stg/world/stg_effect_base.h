// The effect base: every effect object the effect manager owns and runs (explosions, cut-ins,
// bombs, the script-made effect objects). The effect id lives in the task id, -1 until the
// manager hands one out.
#pragma once

#include <cstdint>

#include "stg/world/stg_object_base.h"

class CSTGEffectBase : public CSTGObjectBase {
 public:
  CSTGEffectBase() {
    m_taskId = -1;
    m_objectKind = OBJ_EFFECT;
  }
  // Takes the effect out of the manager's id table.
  ~CSTGEffectBase() override;

  // The effect manager runs the leaving step the moment the effect leaves its list; an
  // effect's LeavePlay holds its holds, counters, "Finalize", the textures it loaded and the
  // effects it takes along.

  // True for an effect that draws only through the manager's layer batch (effect_draw's
  // Sprite and DrawParticles); every other effect draws by itself, so the quads waiting in the
  // batch are drawn before it.
  virtual bool DrawsInBatch() const { return false; }

  // Advanced by each built-in effect in its own Work; the base leaves it.
  int32_t m_frameCounter = 0;
  // 1: deleted with the boss's attack (CSTGTaskEffect::DeleteFlaggedEffects).
  int32_t m_deleteWithBoss = 0;
  // The layer the effect works in (0 to 7) and the one it draws in (0 to 8); outside those it
  // never works or never draws. Draw layer 8 draws over the frame around the play field.
  int32_t m_workLayer = 3;
  int32_t m_drawLayer = 3;
};
