#include "stg/player/spell_script_kw.h"

#include <utility>

#include "base/task_id.h"
#include "stg/host/builtin_table.h"
#include "stg/host/stg_play_state.h"
#include "stg/world/background_stage.h"
#include "stg/world/stg_task_effect.h"

namespace {

// The value types of a block compiled while no play runs.
kw::script_type_manager& LoneTypes() {
  static kw::script_type_manager types;
  return types;
}

// The stage background and the spell-card background dim while a card lives.
void FadeBackgrounds(int32_t dir) {
  FadeBackground(TASK_STAGE_BACKGROUND, dir);
  FadeBackground(TASK_SPELL_BACKGROUND, dir);
}

}  // namespace

std::shared_ptr<kw::script_engine> CSTGSpellScriptKW::Compile(const std::string& text,
                                                           kw::script_type_manager* types) {
  if (types == nullptr) types = g_pSTGSystem != nullptr ? &g_pSTGSystem->m_scriptTypeManager : &LoneTypes();
  return CompileForKind(STGScriptKind::kSpell, types, text);
}

CSTGSpellScriptKW::CSTGSpellScriptKW(const std::string& path, std::shared_ptr<const std::string> text,
                                     std::shared_ptr<const std::string> source,
                                     std::shared_ptr<kw::script_engine> engine, int32_t line_offset,
                                     const kw::value& argument)
    : m_argument(argument) {
  // The game-object fields of every effect: alpha 255, both collisions and the auto delete on,
  // no motion, object kind OBJ_EFFECT, layers 3 (the bases' own values, restated where they
  // are the spell card's).
  CSTGObjectBase::m_alpha = 255.0f;
  m_collisionToPlayer = 1;
  m_collisionToObject = 1;
  m_autoDelete = 1;
  m_speed = 0.0f;
  m_angle = 0.0f;
  m_objectKind = OBJ_EFFECT;
  m_frameCounter = 0;
  m_workLayer = 3;
  m_drawLayer = 3;

  m_text = std::move(text);
  m_source = std::move(source);
  m_engine = std::move(engine);
  m_lineOffset = line_offset;
  m_scriptPath = path;
  m_ended = 0;

  // A compile error or an error of the top level has shown its box and ended the script.
  if (!StartOrEndScript()) return;
  m_mainLoop = FindEvent("MainLoop");
  FadeBackgrounds(1);
}

CSTGSpellScriptKW::~CSTGSpellScriptKW() {
  Leave();
  // The machine runs the engine's code and may hold the argument: both go before the engine.
  // Freed only here: a spell card may leave while its own script runs.
  m_machine.reset();
  m_argument = kw::value();
}

void CSTGSpellScriptKW::LeavePlay() {
  FadeBackgrounds(0);
  if (m_ended == 0 && PlayStillLives()) CallEvent("Finalize");
  DeleteOwnedEffects();
  CSTGBombBase::LeavePlay();
}

void CSTGSpellScriptKW::Work() {
  if (m_ended != 0 || m_endFlag != 0) {
    // A stopped script leaves as its End does.
    if (m_ended != 0) EndInNextWork();
    // The first live effect of the id goes: this one, unless an older spell card still
    // carries it (that one goes first, this one at its next frame).
    if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteEffect(m_taskId);
    return;
  }
  if (!PlayStillLives()) return;
  // Kept: no spell card starts below 0, but a delay before its script would count up here.
  if (m_frameCounter < 0) {
    ++m_frameCounter;
    return;
  }
  if (m_frameCounter == 0) {
    m_frameCounter = 1;
    if (!CallEvent("Initialize")) {
      EndAfterError(ScriptPlace::kInitialize);
      return;
    }
  }
  if (!CallEvent(m_mainLoop)) EndAfterError(ScriptPlace::kLoop);
}

void CSTGSpellScriptKW::End() {
  m_endFlag = 1;
  if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteEffect(EFFECT_ID_PLAYER_CUTIN);
}
