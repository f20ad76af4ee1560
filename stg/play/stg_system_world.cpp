// Where the stage-play object meets the classes of the game world it creates and reads: the
// stage backgrounds, the players, the boss and the shot count. A class not in this build
// leaves its slot empty (no player task) and reads as absent.
#include "stg/play/stg_system.h"

#include "stg/player/stg_task_shot.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "stg/world/background_stage.h"
#include "stg/world/enemy_base.h"
#include "stg/world/enemy_script_kw.h"
#include "stg/world/stg_task_enemy.h"

CTaskWorkSpace* CSTGSystem::MakeStageBackground(int32_t script_draws_background) {
  if (script_draws_background != 0) return new CSTGBackGround_Script;
  switch (m_background.kind) {
    case StageBackgroundSetting::kDefault:
      m_defaultSpellBackground = 1;
      return new CSTGBackGround_Default;
    case StageBackgroundSetting::kIceMountain:
      return new CSTGBackGround_IceMountain;
    case StageBackgroundSetting::kUser:
      return new CSTGBackGround_User(m_background.imagePath, m_background.firstValue,
                                     m_background.secondValue);
    default:
      return nullptr;
  }
}

void CSTGSystem::AddStageLayers(bool bottom, bool top) {
  if (g_pTaskManager == nullptr) return;
  if (bottom) g_pTaskManager->AddTask(new CSTGBackGround_StageBottom, TASK_STAGE_BOTTOM, 3, 1);
  if (top) g_pTaskManager->AddTask(new CSTGBackGround_StageTop, TASK_STAGE_TOP, 3, 6);
}

CTaskWorkSpace* CSTGSystem::MakeBuiltInPlayer(int32_t kind) { return nullptr; }

CTaskWorkSpace* CSTGSystem::MakeScriptPlayer(const std::string& path) { return nullptr; }

CSTGPlayerBase* CSTGSystem::PlayerOf(CTaskWorkSpace* task) const { return nullptr; }

void CSTGSystem::ResetPlayerForStage() {}

bool CSTGSystem::ReadPlayerStock(int32_t& lives, double& bombs) const { return false; }

void CSTGSystem::WritePlayerStock(int32_t lives, double bombs) {}

std::optional<HudPlayer> CSTGSystem::ReadHudPlayer() const { return std::nullopt; }

std::optional<HudBoss> CSTGSystem::ReadHudBoss() const {
  const CSTGEnemyBase* boss = g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetBoss() : nullptr;
  if (boss == nullptr) return std::nullopt;
  HudBoss b;
  b.x = boss->m_x;
  b.life = boss->m_life;
  if (const auto* kw = dynamic_cast<const CSTGEnemyScriptKW*>(boss)) b.lastSpell = kw->m_lastSpell;
  return b;
}

int32_t CSTGSystem::LiveShotCount() const {
  return g_pSTGTaskShot != nullptr ? static_cast<int32_t>(g_pSTGTaskShot->CountShots()) : 0;
}

