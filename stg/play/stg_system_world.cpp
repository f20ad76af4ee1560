// Where the stage-play object meets the classes of the game world it creates and reads: the
// stage backgrounds, the players, the boss and the shot count. A class not in this build
// leaves its slot empty (no background task, no player task) and reads as absent.
#include "stg/play/stg_system.h"

CTaskWorkSpace* CSTGSystem::MakeStageBackground(int32_t script_draws_background) {
  if (script_draws_background == 0 && m_background.kind == StageBackgroundSetting::kDefault) {
    m_defaultSpellBackground = 1;
  }
  return nullptr;
}

CTaskWorkSpace* CSTGSystem::MakeBuiltInPlayer(int32_t kind) { return nullptr; }

CTaskWorkSpace* CSTGSystem::MakeScriptPlayer(const std::string& path) { return nullptr; }

CSTGPlayerBase* CSTGSystem::PlayerOf(CTaskWorkSpace* task) const { return nullptr; }

void CSTGSystem::ResetPlayerForStage() {}

bool CSTGSystem::ReadPlayerStock(int32_t& lives, double& bombs) const { return false; }

void CSTGSystem::WritePlayerStock(int32_t lives, double bombs) {}

std::optional<HudPlayer> CSTGSystem::ReadHudPlayer() const { return std::nullopt; }

std::optional<HudBoss> CSTGSystem::ReadHudBoss() const { return std::nullopt; }

int32_t CSTGSystem::LiveShotCount() const { return 0; }

