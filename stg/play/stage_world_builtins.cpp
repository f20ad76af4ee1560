// The stage kind's built-ins for what a stage puts on the field: bullets and lasers of no enemy
// (owner id 0x10000), its pending shots, its script objects, enemies and bosses from the stage
// file's blocks, from other files and from plural boss files ("#ScriptPathData"), the boss of
// the current boss step, the play rules, and the clearing of the compiled-script cache.
#include <cstring>
#include <string>

#include "base/file.h"
#include "base/pack_file.h"
#include "base/real_to_int.h"
#include "base/text_util.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "script/kw_machine.h"
#include "stg/host/builtin_catalog.h"
#include "stg/host/builtin_table.h"
#include "stg/host/builtin_values.h"
#include "stg/host/object_ids.h"
#include "stg/host/play_field.h"
#include "stg/host/script_effects.h"
#include "stg/play/play_start.h"
#include "stg/play/stage_script_kw.h"
#include "stg/play/step_list_reader.h"
#include "stg/play/stg_play_texts.h"
#include "stg/play/stg_system.h"
#include "stg/player/shot_pending.h"
#include "stg/player/player_script_kw.h"
#include "stg/player/shot_builtin_calls.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/shot_lasers.h"
#include "stg/player/shot_sinuate.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/enemy_builtin_support.h"
#include "stg/world/enemy_script_kw.h"
#include "stg/world/enemy_script_w.h"
#include "stg/world/stg_task_enemy.h"
#include "stg/host/script_path.h"

namespace {

using namespace builtin_values;

namespace texts {
using namespace stg_play_texts;
const char* const kPathData = "#ScriptPathData";
}  // namespace texts

using shot_calls::kNoEnemy;
// The boss of the single script file starts at the top of the field's middle, moving down.
constexpr float kSingleBossAngle = 90.0f;

CSTGStageScriptKW* Host(kw::script_machine* m) {
  CSTGScriptKWBase* host = CSTGScriptKWBase::FromMachine(m);
  return host != nullptr ? static_cast<CSTGStageScriptKW*>(host) : nullptr;
}

// --- bullets and lasers of no enemy ---

// No enemy's; no result.
template <CSTGShotBase* (*Make)(const value*)>
value* Fire(value* r, kw::script_machine*, int, value* a) {
  shot_calls::Register(Make(a), kNoEnemy);
  return Void(r);
}

PendingShotList* Pending(kw::script_machine* m) {
  CSTGStageScriptKW* h = Host(m);
  return h != nullptr ? &h->m_pendingShots : nullptr;
}
using Pendings = shot_calls::PendingBuiltins<&Pending>;
// The same id twice stops the stage script.
value* AddShot(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGStageScriptKW* h = Host(m)) {
    shot_calls::StopOnSameIds(*h, m, h->m_pendingShots.AddShot(I(a[0]), I(a[1]), I(a[2]), F(a[3])));
  }
  return Void(r);
}
// Registers the pending shot of no enemy; no result.
value* FireShot(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGStageScriptKW* h = Host(m)) h->m_pendingShots.FireShot(I(a[0]), kNoEnemy);
  return Void(r);
}


value* ObjCreate(value* r, kw::script_machine* m, int, value* a) {
  CSTGStageScriptKW* h = Host(m);
  if (h == nullptr) return Real(r, m, -1);
  return Real(r, m, shot_calls::CreateScriptObject(*h, I(a[0]), kNoEnemy));
}
value* ObjDelete(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGStageScriptKW* h = Host(m)) shot_calls::DeleteScriptObject(*h, I(a[0]));
  return Void(r);
}

// --- enemies and bosses ---

// (name, x, y, speed, angle, argument) from the stage file's script_enemy blocks: the enemy's
// id; nothing once the cache lost the stage file.
value* CreateEnemyFromScript(value* r, kw::script_machine* m, int, value* a) {
  CSTGStageScriptKW* h = Host(m);
  if (h == nullptr || g_pSTGTaskEnemy == nullptr || g_pSTGSystem == nullptr) return Void(r);
  const CompiledScriptCache& cache = g_pSTGSystem->m_compiledScripts;
  auto file = cache.find(h->m_scriptPath);
  if (file == cache.end()) return Void(r);
  // The stage file's blocks are under its script path, "" for a loose default stage file.
  CSTGEnemyScriptKW* enemy = enemy_builtins::NewBlockEnemy(*h, m, file->second, h->m_scriptPath, a);
  if (enemy == nullptr) return Void(r);
  if (g_pSTGTaskEnemy->AddEnemy(enemy) == 0) {
    delete enemy;
    return Real(r, m, -1);
  }
  return Real(r, m, enemy->m_taskId);
}

value* CreateEnemyFromFile(value* r, kw::script_machine*, int, value* a) {
  if (g_pSTGTaskEnemy == nullptr) return Void(r);
  EnemyCreateInfo info = enemy_builtins::PlacedEnemy(a);
  info.scriptPath = plat::AppDirectory() + kw::to_mbcs(a[0].as_string());
  auto* enemy = new CSTGEnemyScriptKW(info);
  if (g_pSTGTaskEnemy->AddEnemy(enemy) == 0) delete enemy;
  return Void(r);
}

// Reads a file of the boss sequence: a loose file, or the entry of the played script's archive.
bool ReadBossFile(const std::string& path, bool from_archive, std::string* text) {
  std::string bytes;
  if (!IsScriptFileReadAllowed(path)) return false;
  if (!from_archive) {
    CFile file;
    if (file.Open(path) != 1) return false;
    bytes.assign(file.GetSize(), '\0');
    if (!bytes.empty() && file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) {
      return false;
    }
  } else {
    if (g_pSTGSystem == nullptr || g_pSTGSystem->GetScriptArchivePath().empty()) return false;
    CPackFile archive;
    if (archive.Open(plat::AppDirectory() + g_pSTGSystem->GetScriptArchivePath()) != 1 ||
        archive.LoadEntry(path) != 1) {
      return false;
    }
    bytes.assign(reinterpret_cast<const char*>(archive.GetEntryData()), archive.GetEntrySize());
  }
  bytes.resize(std::strlen(bytes.c_str()));
  *text = std::move(bytes);
  return true;
}

// Starts the boss of the current step.
void AddCurrentBoss(CSTGSystem* play, const EnemyCreateInfo& placed) {
  EnemyCreateInfo info = placed;
  info.scriptPath = play->m_bossSteps.GetCurrentPath();
  auto* boss = new CSTGEnemyScriptKW(info);
  if (g_pSTGTaskEnemy->AddBoss(boss) == 0) delete boss;
}

// (path, x, y, speed, angle, argument): a boss from a single boss file, or the first of the
// bosses a plural boss file lists; the enemies step on through the list themselves.
value* CreateEnemyBossFromFile(value* r, kw::script_machine* m, int, value* a) {
  CSTGSystem* play = STGSystem();
  if (play == nullptr || g_pSTGTaskEnemy == nullptr || g_pSTGTaskEnemy->GetBoss() != nullptr) {
    return Void(r);
  }
  BossStepList& steps = play->m_bossSteps;
  steps.Clear();
  steps.m_currentIndex = 0;
  steps.m_highestGroup = 0;
  const std::string file = plat::AppDirectory() + kw::to_mbcs(a[0].as_string());
  const EnemyCreateInfo placed = enemy_builtins::PlacedEnemy(a);
  std::string text;
  bool from_archive = false;
  if (!ReadBossFile(file, false, &text)) {
    from_archive = true;
    if (!ReadBossFile(file, true, &text)) {
      m->raise_error(FillText(texts::kStepNotFound, {file}));
      return Void(r);
    }
  }
  if (text.find(texts::kPathData) == std::string::npos) {
    steps.AddStep(0, 0, file);
    steps.m_currentIndex = 0;
    AddCurrentBoss(play, placed);
    return Void(r);
  }
  StepListReading how;
  how.folder = FolderOf(file);
  how.readStep = [from_archive](const std::string& path, std::string& step_text) {
    return ReadBossFile(path, from_archive, &step_text);
  };
  how.resumeAfterBracket = true;
  const StepListResult read = ReadStepList(text, how, steps);
  switch (read.status) {
    case StepListResult::kEnded:
      steps.m_currentIndex = 0;
      AddCurrentBoss(play, placed);
      break;
    case StepListResult::kUnended:
      break;  // Kept: a list that never ends makes no boss.
    case StepListResult::kStepNotFound:
      m->raise_error(FillText(texts::kStepNotFound, {read.stepPath}));
      break;
    case StepListResult::kNoSetLife:
      m->raise_error(FillText(texts::kNoSetLife, {read.stepPath}));
      break;
  }
  return Void(r);
}

// The boss of the current step of the played script, at the top of the field's middle.
value* CreateEnemyBossFromSingleScriptFile(value* r, kw::script_machine*, int, value*) {
  CSTGSystem* play = STGSystem();
  if (play == nullptr || g_pSTGTaskEnemy == nullptr) return Void(r);
  if (play->m_scriptVersion == 1) {
    StartWScriptBoss(play->m_bossSteps.GetCurrentPath(),
                     static_cast<float>(kPlayField.left + kPlayField.width / 2), 0.0f,
                     kSingleBossAngle);
    return Void(r);
  }
  if (play->m_scriptVersion != 2) return Void(r);
  EnemyCreateInfo info;
  info.x = static_cast<float>(kPlayField.left + kPlayField.width / 2);
  info.y = 0.0f;
  info.angle = kSingleBossAngle;
  AddCurrentBoss(play, info);
  return Void(r);
}

// Compiles the file into the cache only.
value* CompileEnemyFromFile(value* r, kw::script_machine*, int, value* a) {
  EnemyCreateInfo info;
  info.scriptPath = plat::AppDirectory() + kw::to_mbcs(a[0].as_string());
  CSTGEnemyScriptKW(info).Compile();
  return Void(r);
}

// Only while no enemy lives: every file of the cache but the player script's goes (the
// objects still running blocks of them keep those blocks alive).
value* ClearByteCodeCache(value* r, kw::script_machine* m, int, value*) {
  CSTGSystem* play = STGSystem();
  if (play == nullptr || g_pSTGTaskEnemy == nullptr || g_pSTGTaskEnemy->CountEnemies() != 0) {
    return Boolean(r, m, false);
  }
  // CSTGSystem::ClearCompiledScriptsExceptPlayer, which only this built-in asks for. The player
  // keeps its file under the path it was read from (beside its archive for one read from an
  // archive), not the path its record names.
  std::optional<std::string> player;
  if (auto* script = dynamic_cast<CSTGPlayerScriptKW*>(FindPlayer())) {
    player = script->GetScriptPath();
  }
  for (auto it = play->m_compiledScripts.begin(); it != play->m_compiledScripts.end();) {
    if (player && it->first == *player) {
      ++it;
      continue;
    }
    play->RemoveDebugResource(CSTGPlayState::kResourceScript, it->first);
    it = play->m_compiledScripts.erase(it);
  }
  return Boolean(r, m, true);
}

value* Expert(value* r, kw::script_machine*, int, value*) {
  if (g_pSTGSystem != nullptr) g_pSTGSystem->SetPlayRules(0, 0, 5);
  return Void(r);
}
value* ExpertEx(value* r, kw::script_machine*, int, value* a) {
  if (g_pSTGSystem != nullptr) {
    const int32_t lives = I(a[2]);
    g_pSTGSystem->SetPlayRules(a[0].as_boolean() ? 1 : 0, I(a[1]), lives < 1 ? 1 : lives);
  }
  return Void(r);
}

const BuiltinBinding kRows[] = {
    {"SetShotKillTime", 2, K("st"), &Pendings::SetShotKillTime},
    {"CreateShot01", 6, K("st"), &Fire<shot_calls::MakeShot01>},
    {"CreateShot02", 8, K("st"), &Fire<shot_calls::MakeShot02>},
    {"CreateShot11", 6, K("st"), &Fire<shot_calls::MakeShot11>},
    {"CreateShot12", 10, K("st"), &Fire<shot_calls::MakeShot12>},
    {"CreateShotA", 4, K("st"), &Pendings::CreateShotA},
    {"SetShotDataA", 8, K("st"), &Pendings::SetShotDataA},
    {"SetShotDataA_XY", 9, K("st"), &Pendings::SetShotDataA_XY},
    {"CreateLaser01", 8, K("st"), &Fire<shot_calls::MakeLaser01>},
    {"CreateLaserA", 7, K("st"), &Pendings::CreateLaserA},
    {"SetLaserDataA", 7, K("st"), &Pendings::SetLaserDataA},
    {"CreateLaserC", 7, K("st"), &Pendings::CreateLaserC},
    {"SetLaserDataC", 7, K("st"), &Pendings::SetLaserDataC},
    {"AddShot", 4, K("st"), &AddShot},
    {"FireShot", 1, K("st"), &FireShot},
    {"Obj_Create", 1, K("st"), &ObjCreate},
    {"Obj_Delete", 1, K("st"), &ObjDelete},
    {"CreateEnemyFromScript", 6, K("st"), &CreateEnemyFromScript},
    {"CreateEnemyFromFile", 6, K("st"), &CreateEnemyFromFile},
    {"CreateEnemyBossFromFile", 6, K("st"), &CreateEnemyBossFromFile},
    {"CreateEnemyBossFromSingleScriptFile", 0, K("st"), &CreateEnemyBossFromSingleScriptFile},
    {"CompileEnemyFromFile", 1, K("st"), &CompileEnemyFromFile},
    {"ClearByteCodeCash", 0, K("st"), &ClearByteCodeCache},
    {"ClearByteCodeCache", 0, K("st"), &ClearByteCodeCache},
    {"Expert", 0, K("st"), &Expert},
    {"ExpertEx", 3, K("st"), &ExpertEx},
};

}  // namespace

extern const BuiltinBindingList kStageWorldBuiltins = QV_BINDING_LIST(kRows);
