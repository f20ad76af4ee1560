// Where the stage-play object meets the classes of the game world it creates and reads: the
// stage backgrounds, the players, the boss and the shot count. A background kind without a
// class leaves its slot empty and reads as absent.
#include "stg/play/stg_system.h"

#include "stg/player/player_characters.h"
#include "stg/player/player_script_kw.h"
#include "stg/player/stg_task_shot.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "stg/world/background_stage.h"
#include "stg/world/enemy_base.h"
#include "stg/world/enemy_script_kw.h"
#include "stg/world/stg_task_enemy.h"

// The script flag is tested before the kind, so a stage drawn by its script never looks at
// m_background and leaves m_defaultSpellBackground as it was. Only the default kind sets that flag
// to 1.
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

// The manager is tested before either layer is created, so without one nothing is allocated that
// no task list would take. The two flags are independent: both, one or neither layer may be added.
void CSTGSystem::AddStageLayers(bool bottom, bool top) {
  if (g_pTaskManager == nullptr) return;
  if (bottom) g_pTaskManager->AddTask(new CSTGBackGround_StageBottom, TASK_STAGE_BOTTOM, 3, 1);
  if (top) g_pTaskManager->AddTask(new CSTGBackGround_StageTop, TASK_STAGE_TOP, 3, 6);
}

// The leading :: picks the free function; without it the member would call itself without end.
CTaskWorkSpace* CSTGSystem::MakeBuiltInPlayer(int32_t kind) { return ::MakeBuiltInPlayer(kind); }

CTaskWorkSpace* CSTGSystem::MakeScriptPlayer(const std::string& path) {
  return new CSTGPlayerScriptKW(path);
}

// Null for a null task and for a task of another class alike, so the result has to be tested.
CSTGPlayerBase* CSTGSystem::PlayerOf(CTaskWorkSpace* task) const {
  return dynamic_cast<CSTGPlayerBase*>(task);
}

void CSTGSystem::ResetPlayerForStage() {
  if (m_playerTask != nullptr) m_playerTask->StageReset();
}

// On false, lives and bombs keep what the caller put in them.
bool CSTGSystem::ReadPlayerStock(int32_t& lives, double& bombs) const {
  if (m_playerTask == nullptr) return false;
  lives = m_playerTask->m_lives;
  bombs = m_playerTask->m_bombs;
  return true;
}

// The stock is narrowed to float, the type of the player's field, so a fraction of a bomb survives
// the trip.
void CSTGSystem::WritePlayerStock(int32_t lives, double bombs) {
  if (m_playerTask == nullptr) return;
  m_playerTask->m_lives = lives;
  m_playerTask->m_bombs = static_cast<float>(bombs);
}

bool CSTGSystem::ReadPlayerPosition(float& x, float& y) const {
  if (m_playerTask == nullptr) return false;
  x = m_playerTask->m_x;
  y = m_playerTask->m_y;
  return true;
}

// An empty result means that there is no player, which is not the same as a player with 0 lives.
std::optional<HudPlayer> CSTGSystem::ReadHudPlayer() const {
  if (m_playerTask == nullptr) return std::nullopt;
  const CSTGPlayerBase& p = *m_playerTask;
  HudPlayer h;
  h.x = p.m_x;
  h.lives = p.m_lives;
  h.bombs = p.m_bombs;
  h.bombForbidden = p.m_bombForbidden;
  h.lifeImage = p.m_lifeImagePath;
  h.lifeRect[0] = p.m_lifeImageRect.left;
  h.lifeRect[1] = p.m_lifeImageRect.top;
  h.lifeRect[2] = p.m_lifeImageRect.right;
  h.lifeRect[3] = p.m_lifeImageRect.bottom;
  return h;
}

std::optional<HudBoss> CSTGSystem::ReadHudBoss() const {
  // The boss is asked for again at each call and no pointer to it is kept, so a boss that has gone
  // cannot be read later.
  const CSTGEnemyBase* boss = g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetBoss() : nullptr;
  if (boss == nullptr) return std::nullopt;
  HudBoss b;
  b.x = boss->m_x;
  b.life = boss->m_life;
  b.lastSpell = boss->m_lastSpell;
  return b;
}

int32_t CSTGSystem::LiveShotCount() const {
  return g_pSTGTaskShot != nullptr ? static_cast<int32_t>(g_pSTGTaskShot->CountShots()) : 0;
}
