// The enemy driven by a KW script: its creation record, how its file is found, read, expanded,
// split into named blocks and compiled once per path into the play's compiled-script cache,
// its life from the enemy manager's add to its destruction (initialisation, the per-frame
// Work with the timer, death, the boss's death sequence with the spell-card bonus and the hand
// over to the next boss step, damage passed on to the master), and its drawing event.
//
// Ownership: the file text, the block texts and the engines are shared (the cache, the enemies
// of a file and the blocks' children all hold them), so an enemy leaving, or the cache losing a
// file after an error, never frees code or text another object still runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/kw_engine.h"
#include "script/kw_value.h"
#include "stg/host/compiled_script_cache.h"
#include "stg/host/script_kw_base.h"
#include "stg/player/shot_pending.h"
#include "stg/world/boss_overlay.h"
#include "stg/world/enemy_base.h"

// What an enemy is made from: a file (path only), or a block of a file already loaded (its file
// text, block text, engine and line offset).
struct EnemyCreateInfo {
  std::string scriptPath;
  std::shared_ptr<const std::string> fileText;
  std::shared_ptr<const std::string> blockText;
  std::shared_ptr<kw::script_engine> engine;
  int32_t lineOffset = 0;
  float x = 0, y = 0, speed = 0, angle = 0;
  // GetArgument's value; one without data is none.
  kw::value argument;
};

class CSTGEnemyScriptKW : public CSTGEnemyBase, public CSTGScriptKWBase {
 public:
  // The script's file text (the character text of the enemy base is never used by enemies).
  using CSTGScriptKWBase::m_text;

  // Frames of a boss's death sequence when SetEffectForZeroLife does not set them.
  static constexpr int32_t kZeroLifeFrames = 95;
  // The death sequence ends, and a hand-over starts the next step, at this counter value.
  static constexpr int32_t kZeroLifeEnd = -25;

  // Not yet in the enemy manager; a file enemy's cache key is its path as given.
  explicit CSTGEnemyScriptKW(const EnemyCreateInfo& info);
  ~CSTGEnemyScriptKW() override;

  // Makes sure the enemy has an engine: from its block, from the cache, or by reading and
  // compiling its file (which enters the file's blocks in the cache). False after a load or
  // structure error (shown in its box; the error flag is set).
  bool Compile();
  // The file's script_shot, script_enemy and script_event blocks into the map; false after an
  // error box (the error flag is set).
  bool RegisterBlocks(ScriptBlockMap& blocks);

  // Called by the enemy manager's add: compiles, starts the script, runs "Initialize". 1, or
  // 0 after an error (the enemy then leaves in its next Work).
  int Initialize();
  void Work() override;
  // "DrawLoop" with alpha blending; nothing once the script has ended.
  void Render() override;

  // Damage passes on to the master, by the master rates, for an enemy made from a block.
  void AddShotDamage(double damage) override;
  void AddBombDamage(double damage) override;
  int32_t GetSpellCardBonus() override { return m_spellCardBonus; }

  bool IsBoss() const { return m_taskId == 0; }
  bool HasError() const { return m_ended != 0; }
  ScriptHost ErrorHost() const override {
    return IsBoss() ? ScriptHost::kKwBoss : ScriptHost::kKwEnemy;
  }
  // The point as the KW built-ins receive it, turned absolute by the coordinate type; false
  // for the parent type without a master (the point then stays as it is).
  bool ConvertPoint(float* x, float* y) const;
  // The blocks of this enemy's file in the cache (under its cache key), or null.
  const ScriptBlockMap* CachedBlocks() const;

  // --- state the built-ins read and write ---
  int32_t m_masterId = -1;
  std::vector<int32_t> m_childIds;
  kw::value m_argument;
  int32_t m_durableSpellCard = 0;
  int32_t m_zeroLifeStarted = 0;
  int32_t m_zeroLifeEffect = 0;
  int32_t m_zeroLifeCounter = kZeroLifeFrames;
  int32_t m_slowType = 0;
  float m_blurAlpha = 0.0f;
  // Bullets and lasers made by CreateShotA and CreateLaserA/B/C and not yet fired.
  PendingShotList m_heldShots;
  int32_t m_graphicRect[4] = {0, 0, 0, 0};
  // The boss's magic circle by its effect id (-1: none), looked up at every use.
  int32_t m_magicCircleId = -1;
  int32_t m_magicCircleFlag = 1;
  std::vector<BossDecoration> m_decorations;
  int32_t m_spellCardBonus = 0;
  int32_t m_fromBlock = 0;

 private:
  // Reads the file (a loose file, else an entry of the played script's archive) and expands
  // its "#include_script" directives into the file text.
  bool ReadFile();
  void Fail() { m_ended = 1; }

  // Steps of Work.
  void DeathSequenceFrame();
  void StartDeath();
  void AliveFrame();
  // DeleteFlaggedEffects, every enemy bullet to an item, every child's life to 0.
  void BossCleanUp();
  void AwardSpellCardBonus();
  // Removes this enemy from the manager (its destructor runs): touch nothing afterwards.
  void RemoveSelf();

  kw::event_handle m_mainLoop;
  kw::event_handle m_drawLoop;
  // Set while damage is being passed on to the master.
  bool m_passingDamage = false;

 protected:
  // "Finalize" (unless the script failed or a retry clears the play), the pending shots, a
  // boss's children and decorations, and a broken file's family and cache entry.
  void LeavePlay() override;
};
