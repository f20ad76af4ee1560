// The enemy driven by an older-language (W-script) text: the main block "script_enemy_main"
// of its file (or a "script_enemy" block of its master's text), its commands and value names,
// its frame (timer, death, the boss's death sequence and the start of the next boss of a
// plural file), its drawing and its end. The older twin of CSTGEnemyScriptKW.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/wscript_base.h"
#include "stg/host/script_kw_base.h"
#include "stg/player/shot_pending.h"
#include "stg/player/shot_script_w.h"
#include "stg/player/shot_script_w_commands.h"
#include "stg/world/boss_overlay.h"
#include "stg/world/enemy_base.h"

struct WScriptEnemyCreateInfo {
  // The file (loose, else an entry of the played script's archive); empty with a source text.
  std::string scriptPath;
  // A text in memory (a block child gets its master's whole text), or none.
  std::shared_ptr<const std::string> sourceText;
  // The main block's offsets in the text; 0 and 0: searched.
  size_t mainStart = 0;
  size_t mainEnd = 0;
  float x = 0, y = 0, speed = 0, angle = 0;
  double argument = 0.0;
};

class CSTGEnemyScript : public CWScriptBase, public CSTGEnemyBase {
 public:
  // The death counter of a boss whose death starts the next boss, and of the last one.
  static constexpr int32_t kDeathWithNext = 120;
  static constexpr int32_t kDeathLast = 1;
  // Kept: a child's death raises the rate by 0.2, ten times a KW child's 0.02; the scores and
  // replays of this language's plays rest on it.
  static constexpr float kChildRateGain = 0.2f;

  explicit CSTGEnemyScript(const WScriptEnemyCreateInfo& info);
  ~CSTGEnemyScript() override;

  // The load step, run right after the enemy got its slot and id: commands, constants and
  // values registered, the text read and prepared, the blocks scanned, "@Initialize" run,
  // "@DrawLoop" located. 0 after a failure (the enemy then leaves in its next Work; a boss
  // whose script never started ends the play there).
  int Compile();

  void Work() override;
  void Render() override;
  int32_t GetSpellCardBonus() override;

  int ExecuteCommand(const std::string& name, const std::vector<std::string>& arguments) override;
  double CallFunction(const std::string& name, const std::vector<std::string>& arguments) override;
  int SelectMainBlock() override;

  bool IsBoss() const { return m_taskId == 0; }
  ScriptHost ErrorHost() const { return IsBoss() ? ScriptHost::kWBoss : ScriptHost::kWEnemy; }
  // The row of a body that stopped: an error's (the error flag is set), or, for an "End"
  // statement, the plain enemy's, whose rule a boss then follows too (it only leaves, and its
  // stage goes on without it).
  ScriptHost StopHost() const { return GetErrorFlag() != 0 ? ErrorHost() : ScriptHost::kWEnemy; }

  double m_argument = 0.0;
  std::shared_ptr<const std::string> m_sourceText;
  int32_t m_durable = 0;
  int32_t m_deathCounter = 0;
  size_t m_mainStart = 0;
  size_t m_mainEnd = 0;
  NamedPendingShotList m_pendingShots;
  WScriptBlockMap m_shotBlocks;
  WScriptBlockMap m_enemyBlocks;
  WScriptBlockMap m_eventBlocks;
  WScriptGraphicState m_graphic;
  size_t m_drawStart = 0;
  size_t m_drawEnd = 0;
  // The boss's six particles (none for a child).
  std::vector<BossDecoration> m_decorations;
  // The text as this enemy's shot scripts share it (made at the first one).
  std::shared_ptr<WScriptShotSource> m_shotSource;

 private:
  // The spell card's circle under the boss while it has a score and lives.
  void DrawSpellCircle() const;
  // Concentration01, CutIn, SetText, TimeStop, Event: the boss's presentation; true when the
  // name was one of them. `result` is the command's result.
  bool ExecutePresentationCommand(const std::string& name, const std::vector<std::string>& a,
                                  int* result);
  // The steps of Compile; its result.
  int Load();
  void DeathSequenceFrame();
  void Die();
  void RemoveSelf();
  std::string m_path;
  // Its text could not be read or prepared, had no main block, or its "@Initialize" failed
  // (an error later leaves it false).
  bool m_startFailed = false;

 protected:
  // "@Finalize", and a boss's decorations.
  void LeavePlay() override;
};

// CSTGTaskEnemy::AddWScriptBoss and CSTGTaskEnemy::AddWScriptEnemy, kept beside the enemy they
// load so that the enemy manager knows one kind of enemy: the enemy takes a slot (the boss: id
// 0; a child: the next child id) and loads. 1, or 0 when every slot is full (the enemy is then
// deleted).
int AddWScriptBoss(CSTGEnemyScript* enemy);
int AddWScriptEnemy(CSTGEnemyScript* enemy);
// The boss of the play's current boss step (the older language), where the stage's built-in
// starts it.
void StartWScriptBoss(const std::string& path, float x, float y, float angle);
