/*
 * Runs a player whose behaviour is written in a script. The constructor loads the file, compiles
 * its main block, puts its spell blocks into the play's cache and calls "Initialize"; each state
 * method then calls its event and adds the engine's own part, such as movement, bombs or
 * countdowns. A failed step or event goes through EndAfterError, and once m_ended is set Work does
 * nothing but end the play. Spells are started from the cache under m_scriptPath, so that path
 * must not change after construction.
 */
#include "stg/player/player_script_kw.h"

#include <cstring>

#include "base/file_loader.h"
#include "base/file_name.h"
#include "base/system_task.h"
#include "base/text_util.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "script/kw_machine.h"
#include "stg/host/builtin_table.h"
#include "stg/host/script_blocks.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/player_texts.h"
#include "stg/player/player_world.h"
#include "stg/player/spell_script_kw.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/enemy_base.h"
#include "stg/world/stg_task_enemy.h"

namespace texts = player_texts;

namespace {

void Box(const std::string& text, const char* caption) {
  plat::ShowMessageBox(plat::GameWindowOwner(), text, cp932::Lit(caption), plat::kMbOk);
}

// The value types of a script compiled while no play runs.
kw::script_type_manager& LoneTypes() {
  static kw::script_type_manager types;
  return types;
}

// With a play running, the main block and the spells are compiled against the play's one type
// manager.
kw::script_type_manager* Types() {
  return g_pSTGSystem != nullptr ? &g_pSTGSystem->m_scriptTypeManager : &LoneTypes();
}

constexpr BlockWord kSpellWords[] = {{CSTGPlayerScriptKW::kSpellWord, ScriptBlock::kSpell}};
const BlockScanRules kBlockRules = {.mainWord = CSTGPlayerScriptKW::kMainBlockWord,
                                    .noMainText = texts::kNoMainBlock,
                                    .mainUnmatchedText = texts::kMainBlockUnmatched,
                                    .blockWords = kSpellWords,
                                    .resumeAfterWord = true,
                                    .nameAtEndEndsScan = true};

}  // namespace

CSTGPlayerScriptKW::CSTGPlayerScriptKW(const std::string& path) {
  // The defaults are set before the script runs, so that "Initialize" can replace them.
  m_scriptPath = path;
  m_bombs = 3.0f;
  m_initialBombs = 3;
  m_rebirthFrames = 15;
  m_initialRebirthFrames = 15;
  m_fastSpeed = 4.0f;
  m_slowSpeed = 1.6f;
  m_moveTurnsSprite = false;
  CSTGScriptKWBase::m_alpha = 255;

  // ReadFile may rewrite m_scriptPath for an archived file, so the cache below is keyed by the
  // member and not by `path`.
  if (!ReadFile(path) || !TakeMainBlock(*this, kBlockRules)) return;

  kw::script_type_manager* types = Types();
  m_engine = CompileForKind(STGScriptKind::kPlayer, types, *m_source);

  if (g_pSTGSystem != nullptr) {
    CompiledScriptCache& cache = g_pSTGSystem->m_compiledScripts;
    // A second player made from the same file reuses the spells already compiled.
    if (cache.count(m_scriptPath) == 0) {
      ScriptBlockMap blocks = MainBlockMap(*this, m_scriptPath);
      // A failed registration keeps nothing of the file.
      if (!RegisterSpells(blocks, types)) return;
      cache[m_scriptPath] = std::move(blocks);
    }
  }

  // Examined after the spells are registered, so a failed registration ends the constructor before
  // a compile error of the main block is shown.
  if (m_engine->get_error()) {
    ShowCompileError();
    Fail();
    return;
  }
  if (!StartOrEndScript()) return;
  // The events called every frame are looked up once and kept as handles; the rare ones are called
  // by name.
  m_mainLoop = FindEvent("MainLoop");
  m_missed = FindEvent("Missed");
  m_drawLoop = FindEvent("DrawLoop");
  if (!CallEvent("Initialize")) EndAfterError(ScriptPlace::kInitialize);
}

CSTGPlayerScriptKW::~CSTGPlayerScriptKW() {
  // Comes before the machine is freed, because LeavePlay may still have to run "Finalize" on it.
  Leave();
  // The machine goes before the engine it runs (the cache may hold the engine on). Freed only
  // here: the player may leave while its own script runs.
  m_machine.reset();
  CSTGScriptKWBase::m_text.reset();
}

void CSTGPlayerScriptKW::LeavePlay() {
  const bool retry = g_pSTGSystem != nullptr && g_pSTGSystem->m_retryInProgress == 1;
  if (m_ended == 0 && !retry && PlayStillLives()) CallEvent("Finalize");
  // Follows "Finalize", so effects the event still creates are removed as well.
  DeleteOwnedEffects();
  CSTGPlayerBase::LeavePlay();
}

bool CSTGPlayerScriptKW::ReadFile(const std::string& path) {
  FileLoader loader;
  if (loader.Load(path) == 0) {
    Box(FillText(texts::kFileNotFound, {path}), texts::kCaptionScriptError);
    Fail();
    return false;
  }
  if (loader.IsFromArchive() == 1) {
    // Relative names of the script resolve beside the archive.
    m_scriptPath = GetFileDirectory(loader.GetArchivePath()) + GetFileNameWithExtension(path);
  }
  // The bytes are copied into a string while the loader is alive. The search for the NUL is
  // bounded by the size, so a file without one is read whole.
  const char* bytes = reinterpret_cast<const char*>(loader.GetReadPointer());
  // The text ends at its first NUL, as a C string would.
  std::string file(bytes, strnlen(bytes, loader.GetSize()));
  // An empty file has nothing to expand (and no main block, which the next step says).
  std::string text = file.empty() ? file : ExpandIncludeFunction(file, "#include_script");
  // An empty result from a file that had text counts as a failed expansion; an empty file passes
  // on.
  if (text.empty() && !file.empty()) {
    Fail();
    return false;
  }
  // Shared and constant, so a running spell can hold the same text without a copy, even after this
  // player has let go of it.
  CSTGScriptKWBase::m_text = std::make_shared<const std::string>(std::move(text));
  return true;
}

bool CSTGPlayerScriptKW::RegisterSpells(ScriptBlockMap& blocks, kw::script_type_manager* types) {
  // Runs for a spell block found by the scan and leaves its engine and path in the map, where
  // UseSpellCard picks them up.
  return ScanNamedBlocks(*this, kBlockRules, blocks, [this, types](ScriptBlock& spell) {
    spell.engine = CSTGSpellScriptKW::Compile(*spell.text, types);
    spell.path = m_scriptPath;
  });
}

int32_t CSTGPlayerScriptKW::UseSpellCard(kw::script_machine* caller, const std::string& name,
                                         const kw::value& argument, bool* found_file) {
  *found_file = false;
  // Here and when the cache has no entry, the result is -1 with found_file false and no script
  // error, so the caller can tell this from a wrong name.
  if (g_pSTGSystem == nullptr) return -1;
  CompiledScriptCache& cache = g_pSTGSystem->m_compiledScripts;
  auto file = cache.find(m_scriptPath);
  if (file == cache.end()) return -1;
  *found_file = true;
  auto block = file->second.find(name);
  // Only a spell block is a spell: the main block was compiled with another table.
  if (block == file->second.end() || block->second.kind != ScriptBlock::kSpell) {
    // Two things stop: Fail marks this player as ended, and raise_error halts the machine that
    // asked for the spell.
    Fail();
    caller->raise_error(FillText(texts::kUnknownSpell, {name}));
    return -1;
  }
  PlayerSpellStart spell;
  spell.scriptPath = m_scriptPath;
  // The text and engine go along with the start data, so the spell need not look into the cache
  // again.
  spell.fileText = CSTGScriptKWBase::m_text;
  spell.blockText = block->second.text;
  spell.lineOffset = block->second.lineOffset;
  spell.engine = block->second.engine;
  spell.argument = argument;
  return PlayerWorld().StartScriptSpell(spell);
}

void CSTGPlayerScriptKW::Work() {
  if (m_ended != 0) {
    // The play ends, and this player with it.
    EndInNextWork();
    return;
  }
  CSTGPlayerBase::Work();
}

void CSTGPlayerScriptKW::StateNormal() {
  // The script runs before Move, so a speed or a spell request it sets takes effect in this same
  // frame. A request stands in for the bomb key but still needs a whole bomb.
  m_borderFlag = 0;
  if (!CallEvent(m_mainLoop)) {
    EndAfterError(ScriptPlace::kLoop);
    return;
  }
  Move();
  if (!BombRunning() && (PlayerKey(VK_BOMB) == KEY_PUSH || m_spellRequest == 1) &&
      m_bombs >= 1.0f) {
    Bomb();
  }
}

// Like the normal state but without the bomb check, so neither the key nor a request starts a
// spell here.
void CSTGPlayerScriptKW::StateEvent() {
  if (!CallEvent(m_mainLoop)) {
    EndAfterError(ScriptPlace::kLoop);
    return;
  }
  Move();
}

void CSTGPlayerScriptKW::StateNoLives() {
  if (!CallEvent(m_missed)) {
    EndAfterError(ScriptPlace::kOwnEvent);
    return;
  }
  CSTGPlayerBase::StateNoLives();
}

void CSTGPlayerScriptKW::StateRespawn() {
  if (!CallEvent(m_missed)) {
    EndAfterError(ScriptPlace::kOwnEvent);
    return;
  }
  // The test below is for exactly zero, so the countdown has to enter above it: entering as 15, it
  // ends on the fifteenth frame.
  --m_stateCountdown;
  if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->WeakenAllEnemyShots(4);
  if (g_pSTGSystem != nullptr) g_pSTGSystem->ForfeitSpellBonus();
  // The boss decides every frame whether the miss is forgiven.
  CSTGEnemyBase* boss = g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetBoss() : nullptr;
  // Without a boss the flag keeps its earlier value.
  if (boss != nullptr) m_borderFlag = boss->m_lastSpell == 1 ? 1 : 0;
  if (m_stateCountdown == 0) EndRespawn(m_borderFlag == 1);
}

void CSTGPlayerScriptKW::StateBorderOfLife() {
  if (!CallEvent(m_missed)) {
    EndAfterError(ScriptPlace::kOwnEvent);
    return;
  }
  BorderWindowWithLastBomb(true);
}

bool CSTGPlayerScriptKW::StartSpell() {
  if (!CallEvent("SpellCard")) {
    // The false return tells the caller that no spell began.
    EndAfterError(ScriptPlace::kOwnEvent);
    return false;
  }
  return true;
}

void CSTGPlayerScriptKW::Render() {
  const int32_t state = GetState();
  if (m_ended != 0 || state == PLAYER_NO_LIVES || state == PLAYER_RESPAWN ||
      state == PLAYER_BORDER) {
    return;
  }
  // Set anew each frame, so "DrawLoop" starts from the same blend mode whatever was drawn before.
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBlendMode(1);
  if (!CallEvent(m_drawLoop)) {
    EndAfterError(ScriptPlace::kDraw);
    return;
  }
  // Drawn after the script's own sprites, so the marker and ring lie on top of them.
  if (m_autoEffect == 1) {
    DrawHitMarker();
    DrawInvincibilityRing();
  }
}

void CSTGPlayerScriptKW::StageReset() {
  SetState(PLAYER_NORMAL);
  ReturnToStart();
  m_fireAgain = 0;
  // Refills to m_initialBombs, which is 3 unless it has been changed since construction.
  m_bombs = static_cast<float>(m_initialBombs);
}
