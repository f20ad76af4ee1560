#include "stg/world/enemy_script_kw.h"

#include <cstring>

#include "base/file.h"
#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/pack_file.h"
#include "base/real_to_int.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "base/text_util.h"
#include "directx/direct_graphics.h"
#include "directx/screen_effect.h"
#include "directx/system_sound.h"
#include "directx/texture_list.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "stg/host/builtin_table.h"
#include "stg/host/play_field.h"
#include "stg/host/script_blocks.h"
#include "stg/host/script_path.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/boss_overlay.h"
#include "stg/world/enemy_effects.h"
#include "stg/world/enemy_texts.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace texts = enemy_texts;

namespace {

// System sounds of the enemies.
constexpr int kEnemyExplodeSound = 8;   // "seEnemyExplode01.wav"
constexpr int kSpellBonusSound = 14;    // "seGetSpellCardBonus.wav"
// A child's death raises the rate by this; a captured spell card by kBonusRate (and the
// maximum rate with it).
constexpr float kChildRate = 0.02f;
constexpr float kBonusRate = 2.0f;

const BlockScanRules kBlockRules = {.mainWord = texts::kMainBlockWord,
                                    .noMainText = texts::kNoMainBlock,
                                    .mainUnmatchedText = texts::kMainBlockUnmatched,
                                    .blockWords = kObjectBlockWords};

void Box(const std::string& text, const char* caption) {
  plat::ShowMessageBox(plat::GameWindowOwner(), text, cp932::Lit(caption), plat::kMbOk);
}

double Random(double low, double high) { return GameRandom().GetReal(low, high); }

// The next step's boss of the hand-over.
void StartNextBoss(const std::string& path, float x, float y) {
  EnemyCreateInfo next;
  next.scriptPath = path;
  next.x = x;
  next.y = y;
  auto* boss = new CSTGEnemyScriptKW(next);
  if (g_pSTGTaskEnemy == nullptr || g_pSTGTaskEnemy->AddBoss(boss) == 0) delete boss;
}

void DeleteTask(int32_t id) {
  if (g_pTaskManager != nullptr) g_pTaskManager->DeleteTask(id);
}

void ForfeitSpellBonus() {
  if (g_pSTGSystem != nullptr) g_pSTGSystem->ForfeitSpellBonus();
}

int32_t SpellBonusPending() {
  return g_pSTGSystem != nullptr ? g_pSTGSystem->m_spellBonusPending : 0;
}

}  // namespace

CSTGEnemyScriptKW::CSTGEnemyScriptKW(const EnemyCreateInfo& info) {
  // No id until the enemy manager gives one: an enemy never added is no boss.
  m_taskId = -1;
  m_scriptPath = info.scriptPath;
  m_text = info.fileText;
  m_source = info.blockText;
  m_engine = info.engine;
  m_lineOffset = info.lineOffset;
  m_fromBlock = info.blockText != nullptr ? 1 : 0;
  // A file enemy's cache key is its path as given (loading it from the archive later changes
  // only its script path); a block enemy gets its creator's key after its initialisation.
  if (m_fromBlock == 0) m_sharedPath = info.scriptPath;
  m_x = info.x;
  m_y = info.y;
  m_moveSpeed = info.speed;
  m_moveAngle = info.angle;
  m_argument = info.argument;
  m_remainingMoveFrames = -1.0f;
}

CSTGEnemyScriptKW::~CSTGEnemyScriptKW() { Leave(); }

void CSTGEnemyScriptKW::LeavePlay() {
  if (m_ended != 0 && g_pSTGTaskShot != nullptr) g_pSTGTaskShot->DeleteAllShots();
  if (m_machine != nullptr) {
    const bool retry = g_pSTGSystem != nullptr && g_pSTGSystem->m_retryInProgress != 0;
    if (m_ended == 0 && !retry) CallEvent("Finalize");
    m_heldShots = PendingShotList();
    if (IsBoss()) {
      if (g_pSTGTaskEnemy != nullptr) g_pSTGTaskEnemy->DeleteAllChildren();
      if (g_pSTGTaskEffect != nullptr) {
        g_pSTGTaskEffect->DeleteEffect(EFFECT_ID_ENEMY_CAPTION);
        g_pSTGTaskEffect->DeleteEffect(EFFECT_ID_ENEMY_CUTIN);
      }
      DeleteTask(TASK_SCREEN_EFFECT);
      DeleteTask(TASK_EVENT);
      if (g_pSystem != nullptr) g_pSystem->SetSlow(1, 0);
      if (g_pSTGSystem != nullptr) g_pSTGSystem->m_enemyMarker = 0;
    }
    m_machine.reset();
    if (m_fromBlock == 0 && m_ended != 0) {
      // A broken file goes with its family, and out of the cache: the next enemy of the file
      // reads and compiles it again. What others still run of it stays alive with them.
      const std::vector<int32_t> children = m_childIds;
      if (g_pSTGTaskEnemy != nullptr) {
        for (int32_t id : children) g_pSTGTaskEnemy->DeleteEnemyById(id);
      }
      if (g_pSTGSystem != nullptr) g_pSTGSystem->m_compiledScripts.erase(m_sharedPath);
    }
  }
}

// --- loading and compiling ---

bool CSTGEnemyScriptKW::ReadFile() {
  const std::string& app = plat::AppDirectory();
  const std::string given = m_scriptPath;
  std::string bytes;
  bool found = false;
  // A path that leads out of the application folder is not opened (nor looked for in the
  // archive): it fails as a missing file.
  const bool inside = IsScriptFileReadAllowed(given);
  CFile file;
  if (inside && file.Open(given) == 1) {
    bytes.assign(file.GetSize(), '\0');
    if (!bytes.empty() && file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) {
      bytes.clear();
    }
    found = true;
  } else if (inside && g_pSTGSystem != nullptr && !g_pSTGSystem->GetScriptArchivePath().empty()) {
    // Only the archive that holds the played script, and no other.
    const std::string archive_path = app + g_pSTGSystem->GetScriptArchivePath();
    CPackFile archive;
    if (archive.Open(archive_path) == 1 && archive.LoadEntry(given) == 1) {
      m_scriptPath = archive_path;
      bytes.assign(reinterpret_cast<const char*>(archive.GetEntryData()), archive.GetEntrySize());
      found = true;
    }
  }
  if (!found) {
    Box(FillText(texts::kFileNotFound, {given}), texts::kCaptionScriptError);
    Fail();
    return false;
  }
  // The text ends at its first zero byte, as the engine's zero-terminated copy did.
  bytes.resize(std::strlen(bytes.c_str()));
  if (bytes.empty()) {
    // An empty file has no main block (and would fail without a word otherwise).
    Box(cp932::Lit(texts::kNoMainBlock), texts::kCaptionScriptError);
    Fail();
    return false;
  }
  std::string text = ExpandIncludeFunction(bytes, "#include_script");
  if (text.empty()) {
    Fail();  // the include's own box was shown
    return false;
  }
  m_text = std::make_shared<const std::string>(std::move(text));
  return true;
}

bool CSTGEnemyScriptKW::Compile() {
  if (m_engine != nullptr) return true;
  if (g_pSTGSystem == nullptr) {
    Fail();
    return false;
  }
  CompiledScriptCache& cache = g_pSTGSystem->m_compiledScripts;
  auto file = cache.find(m_sharedPath);
  if (file != cache.end()) {
    auto main = file->second.find("");
    if (main != file->second.end() && main->second.engine != nullptr) {
      // A cached enemy takes the main block, its line offset, its engine and the file text
      // (a file read from an archive is not read again).
      m_engine = main->second.engine;
      m_lineOffset = main->second.lineOffset;
      m_source = main->second.text;
      if (main->second.fileText != nullptr) m_text = main->second.fileText;
      return true;
    }
  }
  if (!ReadFile()) return false;

  if (!TakeMainBlock(*this, kBlockRules)) return false;
  // Compile errors are shown by the initialisation, for every enemy that starts from it.
  m_engine = CompileForKind(STGScriptKind::kEnemy, &g_pSTGSystem->m_scriptTypeManager, *m_source);

  if (cache.count(m_sharedPath) == 0) {
    ScriptBlockMap blocks = MainBlockMap(*this, "");
    blocks[""].fileText = m_text;  // a later enemy from the cache starts this file's scenes
    if (!RegisterBlocks(blocks)) {
      Fail();
      return false;
    }
    cache[m_sharedPath] = std::move(blocks);
  }
  return true;
}

bool CSTGEnemyScriptKW::RegisterBlocks(ScriptBlockMap& blocks) {
  if (m_text == nullptr || g_pSTGSystem == nullptr) return true;
  kw::script_type_manager* types = &g_pSTGSystem->m_scriptTypeManager;
  return ScanNamedBlocks(*this, kBlockRules, blocks,
                         [types](ScriptBlock& block) { CompileObjectBlock(types, block); });
}

const ScriptBlockMap* CSTGEnemyScriptKW::CachedBlocks() const {
  if (g_pSTGSystem == nullptr) return nullptr;
  auto it = g_pSTGSystem->m_compiledScripts.find(m_sharedPath);
  return it == g_pSTGSystem->m_compiledScripts.end() ? nullptr : &it->second;
}

// --- the life of the enemy ---

int CSTGEnemyScriptKW::Initialize() {
  if (IsBoss() && g_pSTGTaskShot != nullptr) g_pSTGTaskShot->m_directionType = SHOT_DIRECTION_ABSOLUTE;
  if (m_masterId == -1) m_masterId = m_taskId;
  // A load or compile error, or a run-time error of the top level or of "Initialize", has
  // shown its box; the script ends.
  if (!Compile()) {
    EndAfterError(ScriptPlace::kLoad);
    return 0;
  }
  if (!StartOrEndScript()) return 0;
  m_mainLoop = FindEvent("MainLoop");
  m_drawLoop = FindEvent("DrawLoop");
  if (!CallEvent("Initialize")) {
    EndAfterError(ScriptPlace::kInitialize);
    return 0;
  }
  if (IsBoss()) {
    if (g_pSTGSystem != nullptr) g_pSTGSystem->RestartSpellCounts();
    // Kept: the order of the draws (replays depend on it).
    m_decorations = MakeBossDecorations();
  }
  if (g_pSTGSystem != nullptr) {
    g_pSTGSystem->RegisterResource(CSTGPlayState::kResourceScript, m_sharedPath);
  }
  return 1;
}

void CSTGEnemyScriptKW::RemoveSelf() {
  if (g_pSTGTaskEnemy != nullptr) g_pSTGTaskEnemy->DeleteEnemy(this);
}

void CSTGEnemyScriptKW::Work() {
  if (m_ended != 0) {
    // A boss that could not start ends the play; any other broken enemy leaves.
    if (EndInNextWork() == ErrorEnd::kObjectNextWork) RemoveSelf();
    return;
  }
  if (m_vanished != 0) {
    if (IsBoss()) {
      BossCleanUp();
      DeleteTask(TASK_SPELL_BACKGROUND);
      ForfeitSpellBonus();
    }
    RemoveSelf();
    return;
  }
  if (m_timer < 0) {
    m_life = 0.0;
    if (m_durableSpellCard == 0) ForfeitSpellBonus();
  }
  if (m_life > 0.0 || m_zeroLifeEffect == 1) {
    if (!CallEvent(m_mainLoop)) {
      // The box was shown; the play ends, and this enemy with it.
      EndAfterError(ScriptPlace::kLoop);
      return;
    }
  }
  m_hitsThisFrame = 0;
  if (m_life <= 0.0) {
    if (m_zeroLifeStarted != 0) {
      DeathSequenceFrame();
    } else {
      StartDeath();
    }
    return;
  }
  AliveFrame();
}

void CSTGEnemyScriptKW::DeathSequenceFrame() {
  const int32_t v = --m_zeroLifeCounter;
  if (v > 0 && v % 6 == 0) {
    const float px = static_cast<float>(m_x + Random(-32.0, 32.0));
    const float py = static_cast<float>(m_y + Random(-32.0, 32.0));
    AddExplosion004(px, py, 8.0f, 0.3f, 30);
  }
  if (v >= -24 && v <= -1 && v % 2 == 0) {
    m_zeroLifeEffect = 0;
    const float px = static_cast<float>(m_x + Random(-16.0, 16.0));
    const float py = static_cast<float>(m_y + Random(-16.0, 16.0));
    AddExplosion004(px, py, 8.0f, 0.6f, 30);
  }
  if (v == 0 && IsBoss()) {
    BossCleanUp();
    AddExplosion003(m_x, m_y, 4.0f, 0.15f, 60);
    DeleteTask(TASK_SPELL_BACKGROUND);
    if (m_score > 0 && SpellBonusPending() == 1) {
      AwardSpellCardBonus();
    } else if (m_magicCircleId != -1) {
      DeleteMagicCircle(m_magicCircleId);
      m_magicCircleId = -1;
    }
    ForfeitSpellBonus();
  }
  if (v <= kZeroLifeEnd) {
    BossCleanUp();
    DeleteTask(TASK_SPELL_BACKGROUND);
    // What the next step needs is kept before this enemy goes.
    const float x = m_x;
    const float y = m_y;
    CSTGPlayState* play = g_pSTGSystem;
    const std::string path = play != nullptr ? play->m_bossSteps.GetCurrentPath() : std::string();
    RemoveSelf();
    HandOverBoss(path, x, y, &StartNextBoss);
  }
}

void CSTGEnemyScriptKW::StartDeath() {
  m_zeroLifeStarted = 1;
  if (!IsBoss()) {
    if (g_pSTGTaskEnemy != nullptr) {
      for (int32_t id : m_childIds) {
        if (CSTGEnemyBase* child = g_pSTGTaskEnemy->GetEnemy(id)) child->m_life = 0.0;
      }
    }
    PayChildDeath(kChildRate);
    if (g_pSystemSound != nullptr) g_pSystemSound->PlaySystemSE(kEnemyExplodeSound);
    RemoveSelf();
    return;
  }
  if (m_zeroLifeEffect != 1) BossCleanUp();
  m_velocityX = 0.0f;
  m_velocityY = 0.0f;
  CSTGPlayState* play = g_pSTGSystem;
  std::string path;
  if (play != nullptr) {
    play->m_bossSteps.NextStep();
    path = play->m_bossSteps.GetCurrentPath();
  }
  if (path.empty()) {
    // The last step: the death sequence runs over the next frames.
    if (m_slowType >= 1 && g_pSystem != nullptr) g_pSystem->SetSlow(1, m_slowType);
    if (m_blurAlpha > 0.0f && g_pTaskManager != nullptr && g_pSTGSystem != nullptr) {
      g_pTaskManager->AddTask(
          new CScreenEffect_MotionBlurA(g_pDirectGraphics, g_pTaskManager, g_pTextureList,
                                        m_zeroLifeCounter, kPlayField.left, kPlayField.top,
                                        kPlayField.Right(), kPlayField.Bottom(),
                                        m_blurAlpha, 4, 2),
          TASK_SCREEN_EFFECT, 0, 3);
    }
    return;
  }
  // Another step follows: the hand-over starts it in the next frame.
  m_zeroLifeCounter = kZeroLifeEnd;
  BossCleanUp();
  AddExplosion003(m_x, m_y, 4.0f, 0.15f, 60);
  DeleteTask(TASK_SPELL_BACKGROUND);
  if (m_score > 0 && m_spellCardBonus > 0 && SpellBonusPending() == 1) {
    AwardSpellCardBonus();
  } else if (m_magicCircleId != -1) {
    DeleteMagicCircle(m_magicCircleId);
    m_magicCircleId = -1;
  }
  ForfeitSpellBonus();
}

void CSTGEnemyScriptKW::AliveFrame() {
  UpdateMotion();
  if (m_invincibility > 0) --m_invincibility;
  ++m_frameCount;
  StepLifeBar();
  if (IsBoss()) {
    StepBossDecorations(m_decorations);
  }
  if (m_life > 0.0 && m_zeroLifeCounter >= 1) {
    const CSTGPlayState* s = g_pSTGSystem;
    if (m_score < 1 || s == nullptr || s->m_missCountInSpell != 0 || s->m_bombCountInSpell != 0) {
      m_spellCardBonus = 0;
    } else {
      double ratio = 1.0;
      if (m_durableSpellCard == 0 && m_timerMax < kNoTimeLimit) {
        ratio = static_cast<double>(m_timer) / static_cast<double>(m_timerMax);
      }
      // A time limit of 0 gives no finite ratio, which pays nothing.
      m_spellCardBonus = RealToInt((s->GetRateFactor() + 2.0) * m_score * ratio);
    }
  }
  if (m_timerMax < kNoTimeLimit) --m_timer;
}

void CSTGEnemyScriptKW::BossCleanUp() {
  if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteFlaggedEffects();
  if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->TurnAllEnemyShotsToItems();
  if (g_pSTGTaskEnemy != nullptr) g_pSTGTaskEnemy->SetLifeZeroToAllWithoutBoss();
}

void CSTGEnemyScriptKW::AwardSpellCardBonus() {
  m_gotBonus = 1;
  if (g_pSTGSystem != nullptr) {
    g_pSTGSystem->AwardSpellCardRate(kBonusRate);
    // Kept: the bonus goes straight into the score (it holds the rate already).
    g_pSTGSystem->AddScoreUnrated(m_spellCardBonus);
  }
  AddSpellBonusEffect(m_spellCardBonus);
  if (m_magicCircleId != -1 && m_magicCircleFlag == 1) {
    ReleaseMagicCircle(m_magicCircleId, RealToInt(m_x), RealToInt(m_y));
  }
  if (g_pSystemSound != nullptr) g_pSystemSound->PlaySystemSE(kSpellBonusSound);
}

void CSTGEnemyScriptKW::Render() {
  if (m_ended != 0) return;
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBlendMode(1);
  // An error shows its box once and ends the script: the enemy leaves in its next Work, a
  // boss's play ends.
  if (!CallEvent(m_drawLoop)) {
    EndAfterError(ScriptPlace::kDraw);
    return;
  }
  if (IsBoss()) DrawBossOverlay(*this);
}

// --- damage and coordinates ---

void CSTGEnemyScriptKW::AddShotDamage(double damage) {
  if (m_invincibility <= 0) {
    m_life -= damage * m_shotDamageRate;
    if (m_life < 0.0) m_life = 0.0;
  }
  if (m_fromBlock != 0 && !m_passingDamage) {
    CSTGEnemyBase* master = g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetEnemy(m_masterId) : nullptr;
    if (master != nullptr && master != this) {
      // Guarded: masters found by id never pass damage round in a ring.
      m_passingDamage = true;
      master->AddShotDamage(damage * m_masterShotRate);
      m_passingDamage = false;
    }
  }
  ++m_hitsThisFrame;
}

void CSTGEnemyScriptKW::AddBombDamage(double damage) {
  CSTGEnemyBase::AddBombDamage(damage);
  if (m_fromBlock != 0 && !m_passingDamage) {
    CSTGEnemyBase* master = g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetEnemy(m_masterId) : nullptr;
    if (master != nullptr && master != this) {
      m_passingDamage = true;
      master->AddBombDamage(damage * m_masterBombRate);
      m_passingDamage = false;
    }
  }
}

bool CSTGEnemyScriptKW::ConvertPoint(float* x, float* y) const {
  switch (m_coordinateType) {
    case kCoordinateRelative:
      *x += m_originX;
      *y += m_originY;
      return true;
    case kCoordinateParent: {
      const CSTGEnemyBase* master =
          g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetEnemy(m_masterId) : nullptr;
      if (master == nullptr) return false;
      *x += master->m_x;
      *y += master->m_y;
      return true;
    }
    default:
      return true;
  }
}
