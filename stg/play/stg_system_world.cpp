// Where the stage-play object meets the classes of the game world it creates and reads: the
// stage backgrounds, the players, the boss and the shot count. A class not in this build
// leaves its slot empty (no background task, no player task) and reads as absent; the boss
// shows no last-spell mark until the enemies keep that flag.
#include "stg/play/stg_system.h"

#include "stg/player/stg_task_shot.h"
#include "stg/world/enemy_base.h"
#include "stg/world/stg_task_enemy.h"

CTaskWorkSpace* CSTGSystem::MakeStageBackground(int32_t script_draws_background) {
  if (script_draws_background == 0 && m_background.kind == StageBackgroundSetting::kDefault) {
    m_defaultSpellBackground = 1;
  }
  return nullptr;
}

void CSTGSystem::AddStageLayers(bool bottom, bool top) {}

CTaskWorkSpace* CSTGSystem::MakeBuiltInPlayer(int32_t kind) { return nullptr; }

CTaskWorkSpace* CSTGSystem::MakeScriptPlayer(const std::string& path) { return nullptr; }

CSTGPlayerBase* CSTGSystem::PlayerOf(CTaskWorkSpace* task) const { return nullptr; }

void CSTGSystem::ResetPlayerForStage() {}

bool CSTGSystem::ReadPlayerStock(int32_t& lives, double& bombs) const { return false; }

void CSTGSystem::WritePlayerStock(int32_t lives, double bombs) {}

bool CSTGSystem::ReadPlayerPosition(float& x, float& y) const { return false; }

std::optional<HudPlayer> CSTGSystem::ReadHudPlayer() const { return std::nullopt; }

std::optional<HudBoss> CSTGSystem::ReadHudBoss() const {
  const CSTGEnemyBase* boss = g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetBoss() : nullptr;
  if (boss == nullptr) return std::nullopt;
  HudBoss b;
  b.x = boss->m_x;
  b.life = boss->m_life;
  return b;
}

int32_t CSTGSystem::LiveShotCount() const {
  return g_pSTGTaskShot != nullptr ? static_cast<int32_t>(g_pSTGTaskShot->CountShots()) : 0;
}

