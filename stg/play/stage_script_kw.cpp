/*
 * Carries one stage's script from its text to its teardown. The constructor reads the text, takes
 * out the main block, compiles the object blocks into the play's cache and then the main block,
 * and only after that starts the music and the events. Work then calls the loop until the script
 * clears or ends, and LeavePlay removes the stage's enemies, music and layers. The load steps hand
 * results on through members: ReadFile settles m_text and m_scriptPath, which is the cache key,
 * and Compile needs m_source. Once m_ended is set, Work does nothing but end the task.
 */
#include "stg/play/stage_script_kw.h"

#include <cstring>

#include "base/app_running.h"
#include "base/pack_file.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "base/text_util.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "directx/direct_sound.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/dik_codes.h"
#include "platform/message_box.h"
#include "stg/host/builtin_table.h"
#include "stg/host/script_blocks.h"
#include "stg/play/stg_play_texts.h"
#include "stg/play/stg_system.h"
#include "stg/world/enemy_base.h"
#include "stg/world/stg_task_enemy.h"

namespace texts = stg_play_texts;

namespace {

// What the debug key takes of every enemy's maximum life.
constexpr float kDebugKeyShare = 0.1f;

const std::string kEmpty;

void Box(const std::string& text, const char* caption) {
  plat::ShowMessageBox(plat::GameWindowOwner(), text, cp932::Lit(caption), plat::kMbOk);
}

// Shared by FindMainBlock and RegisterScriptBlocks, so a change here affects both scans of the
// text.
const BlockScanRules kBlockRules = {.mainWord = texts::kMainBlockWord,
                                    .noMainText = texts::kNoMainBlock,
                                    .mainUnmatchedText = texts::kMainBlockUnmatched,
                                    .blockWords = kObjectBlockWords,
                                    .passWholeCharacters = false,
                                    .passByteAfterOtherWords = true};

}  // namespace

CSTGStageScriptKW::CSTGStageScriptKW(const std::string& path)
    : m_resourcePath(path) {
  m_scriptPath = path;
  if (g_pDirectGraphics != nullptr) {
    g_pDirectGraphics->m_nearPlane = 10.0;
    g_pDirectGraphics->m_farPlane = 1500.0;
  }
  // Only this local name is filled in: an empty path opens "stage\stage0.txt" under the
  // application folder, while the cache key stays "" unless ReadFile turns to an archive.
  std::string file_name = path;
  if (file_name.empty()) {
    file_name = plat::AppDirectory() + texts::kDefaultStageFolder +
                FormatString(texts::kDefaultStageName, 0);
  }
  // The order matters: the cache key must be final before blocks are registered under it, and
  // Compile dereferences m_source without a test. The first false skips the remaining steps.
  if (!ReadFile(file_name) || !FindMainBlock() || !RegisterScriptBlocks() || !Compile()) return;

  if (STGSystem() != nullptr && g_pDirectSound != nullptr) {
    const std::string bgm = STGSystem()->GetBgmPath();
    g_pDirectSound->LoadSound(bgm);
    g_pDirectSound->PlaySound(bgm, -1, 0.0, 0.0);
  }
  // The machine's owner is this host: the stage built-ins reach it through the machine.
  if (!StartOrEndScript()) return;
  if (!CallEvent("Initialize")) {
    EndAfterError(ScriptPlace::kInitialize);
    return;
  }
  m_mainLoop = FindEvent("MainLoop");

  if (HasEvent("BackGround")) m_backgroundEvent = 1;
  if (HasEvent("DrawBottomObject") || HasEvent("DrawTopObject")) {
    if (STGSystem() != nullptr) STGSystem()->AddStageLayers(HasEvent("DrawBottomObject"), HasEvent("DrawTopObject"));
  }
  // This is the path as passed in, so an archive name that ReadFile puts into m_scriptPath does
  // not appear here.
  if (g_pSTGSystem != nullptr) {
    g_pSTGSystem->RegisterResource(CSTGPlayState::kResourceScript, m_resourcePath);
  }
}

// Called from this destructor because a virtual call made in a base destructor would no longer
// reach this class's LeavePlay.
CSTGStageScriptKW::~CSTGStageScriptKW() { Leave(); }

void CSTGStageScriptKW::LeavePlay() {
  // "Finalize" is script code, so it runs only while the script has not ended and the application
  // and play still live. It goes first, while the stage's enemies and music still exist.
  if (m_ended == 0 && ApplicationRunning() && PlayStillLives()) CallEvent("Finalize");
  if (m_mainCompiled && g_pSTGTaskEnemy != nullptr) g_pSTGTaskEnemy->DeleteAllEnemies();
  if (g_pSTGSystem != nullptr) {
    if (g_pDirectSound != nullptr && STGSystem() != nullptr) {
      g_pDirectSound->DeleteSound(STGSystem()->GetBgmPath());
    }
    if (g_pTaskManager != nullptr) {
      g_pTaskManager->DeleteTask(TASK_STAGE_BOTTOM);
      g_pTaskManager->DeleteTask(TASK_STAGE_TOP);
    }
  }
  // The bullets still waiting for their release go with the script, as an enemy's do.
  m_pendingShots = PendingShotList();
  DeleteOwnedEffects();
}

// Before a main block is found m_source is null; the file-level empty string keeps the returned
// reference valid.
const std::string& CSTGStageScriptKW::GetMainBlock() const {
  return m_source != nullptr ? *m_source : kEmpty;
}

bool CSTGStageScriptKW::ReadFile(const std::string& file_name) {
  std::string raw;
  CFile file;
  if (file.Open(file_name) == 1) {
    raw.assign(file.GetSize(), '\0');
    // A short read leaves the text empty, which fails the load below; the archive is tried only
    // when the loose file does not open.
    if (file.Read(raw.data(), static_cast<uint32_t>(raw.size())) != raw.size()) raw.clear();
  } else {
    const bool stage_play = STGSystem() != nullptr && STGSystem()->m_stagePlay == 1;
    const std::string archive_path =
        plat::AppDirectory() +
        (stage_play ? STGSystem()->GetScriptArchivePath() : std::string(texts::kDefaultArchive));
    CPackFile archive;
    if (archive.Open(archive_path) != 1 || archive.LoadEntry(file_name) != 1) {
      Box(FillText(texts::kFileNotFound, {m_scriptPath}), texts::kCaptionScriptError);
      Fail();
      return false;
    }
    // Errors and the cache name the archive.
    m_scriptPath = archive_path;
    raw.assign(reinterpret_cast<const char*>(archive.GetEntryData()), archive.GetEntrySize());
  }
  // The text ends at its first NUL, as a C string would.
  raw.resize(std::strlen(raw.c_str()));
  std::string expanded = ExpandIncludeFunction(raw, "#include_script");
  if (expanded.empty()) {
    // The expansion showed its own box (an empty file has nothing to play either).
    Fail();
    return false;
  }
  m_text = std::make_shared<const std::string>(std::move(expanded));
  return true;
}

bool CSTGStageScriptKW::FindMainBlock() { return TakeMainBlock(*this, kBlockRules); }

bool CSTGStageScriptKW::RegisterScriptBlocks() {
  if (g_pSTGSystem == nullptr) return true;
  CompiledScriptCache& cache = g_pSTGSystem->m_compiledScripts;
  // Registered earlier in the play: those blocks stay in use.
  if (cache.count(m_scriptPath) != 0) return true;

  // Filled locally and moved into the cache only after the whole scan succeeds, so an error
  // halfway leaves no partial entry that a later stage would take as registered.
  ScriptBlockMap blocks;
  kw::script_type_manager* types = &g_pSTGSystem->m_scriptTypeManager;
  auto compile = [types](ScriptBlock& block) { CompileObjectBlock(types, block); };
  if (!ScanNamedBlocks(*this, kBlockRules, blocks, compile)) return false;
  cache[m_scriptPath] = std::move(blocks);
  return true;
}

bool CSTGStageScriptKW::Compile() {
  kw::script_type_manager types_of_no_play;
  kw::script_type_manager* types =
      g_pSTGSystem != nullptr ? &g_pSTGSystem->m_scriptTypeManager : &types_of_no_play;
  m_engine = CompileForKind(STGScriptKind::kStage, types, *m_source);
  // Set before the error test, so it records that compiling was reached, not that it succeeded;
  // LeavePlay deletes the enemies in both cases.
  m_mainCompiled = true;
  if (m_engine->get_error()) {
    ShowCompileError();
    Fail();
    return false;
  }
  return true;
}

void CSTGStageScriptKW::Work() {
  if (m_ended != 0) {
    // The play ends, and this task with it.
    EndInNextWork();
    return;
  }
  if (m_clear == 0 && !CallEvent(m_mainLoop)) {
    EndAfterError(ScriptPlace::kLoop);
    return;
  }
  // Tested after the loop call, so a clear set by this frame's "MainLoop" is handled in the same
  // Work. The return must follow at once, since this object may be gone after the call.
  if (m_clear == 1) {
    // May end the play, and this task with it.
    StartStageClear();
    return;
  }
  CSTGSystem* play = STGSystem();
  if (play != nullptr && play->m_debugKeysAllowed == 1 && play->m_replaying == 0 &&
      g_pDirectInput != nullptr && g_pDirectInput->GetKeyboardKeyState(inp::dik::kH) == KEY_PULL) {
    play->StopRecording();
    play->m_usedDebugKey = 1;
    UseDebugKey();
  }
}

void CSTGStageScriptKW::UseDebugKey() {
  if (g_pSTGTaskEnemy == nullptr) return;
  for (int i = 0; i < CSTGTaskEnemy::kSlotCount; ++i) {
    CSTGEnemyBase* enemy = g_pSTGTaskEnemy->GetSlot(i);
    if (enemy == nullptr) continue;
    // The share is of the maximum, not of the life left: with a maximum of 1000, a life of 450
    // drops to about 350, and a life of 50 would go negative and is set to 0.
    enemy->m_life -= enemy->m_maxLife * static_cast<double>(kDebugKeyShare);
    if (enemy->m_life < 0.0) enemy->m_life = 0.0;
  }
}
