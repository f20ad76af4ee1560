// The stage-play object: one play of a single, plural or stage script, live or from a replay.
// Task 1001 (work 0, draw 7); the game world, the built-ins and the in-play screens read and
// change the play state through g_pSTGSystem, which is set exactly while a play runs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/mersenne_twister.h"
#include "base/player_info.h"
#include "base/task.h"
#include "script/kw_value.h"
#include "stg/play/boss_step_list.h"
#include "stg/play/compiled_script_cache.h"
#include "stg/play/hud.h"
#include "stg/play/replay_stage_record.h"
#include "stg/play/stage_background_setting.h"

class CSTGDebugWindow;

// A resource a script or the game loaded during the play.
struct STGResource {
  static constexpr int32_t kTexture = 0;
  static constexpr int32_t kSound = 1;
  static constexpr int32_t kScript = 2;
  int32_t kind = kTexture;
  std::string path;
  bool operator==(const STGResource&) const = default;
};

class CSTGSystem : public CTaskWorkSpace {
 public:
  static constexpr int kStageCount = 7;
  // Above these many AfterFrame calls (the task manager makes several a frame) the pause key
  // opens the pause screen and BACKSPACE retries; the count restarts with each of them.
  static constexpr int32_t kPauseThreshold = 30;
  static constexpr int32_t kRetryThreshold = 10;
  // AddScoreByRate never takes the score above this.
  static constexpr int64_t kScoreCap = 1999999999;
  // Work lowers a norm point above this to it.
  static constexpr int32_t kNormPointCap = 9999;
  // The replay identity is kept to this many bytes (its field in the replay header, with its
  // terminator).
  static constexpr size_t kReplayIdentityBytes = 511;

  CSTGSystem();
  ~CSTGSystem() override;
  CSTGSystem(const CSTGSystem&) = delete;
  CSTGSystem& operator=(const CSTGSystem&) = delete;

  void Work() override;
  // The heads-up display (stg_system_hud.cpp).
  void Render() override;
  // The pause and retry triggers.
  void AfterFrame() override;

  // Score, rate and graze rules.
  void AddScoreByRate(int32_t n);
  void AddRate(float delta);
  void AddGrazeCount(int32_t n);
  // The rate while the rate system is on, else 1.0.
  double GetRateFactor() const;
  void SetPlayRules(int32_t debug_keys_allowed, int32_t allowed_continues, int32_t initial_lives);
  // Mode 0: the viewport becomes the play area; mode 1: the whole back buffer; other modes
  // change nothing.
  void SetViewport(int mode);
  // The play ends at the next Work; the box is shown first (and returns when closed).
  void RaiseFatalError(const std::string& text, const std::string& caption);

  PlayerInfoRecord GetPlayerInfo() const { return m_playerInfo; }
  void SetPlayerInfo(const PlayerInfoRecord& info) { m_playerInfo = info; }
  std::string GetMainScriptPath() const { return m_mainScriptPath; }
  void SetMainScriptPath(const std::string& path) { m_mainScriptPath = path; }
  std::string GetScriptArchivePath() const { return m_scriptArchivePath; }
  // Also registers the archive; the play holds it until its end.
  void SetScriptArchivePath(const std::string& path);
  std::string GetBgmPath() const { return m_bgmPath; }
  void SetBgmPath(const std::string& path) { m_bgmPath = path; }
  // Remembers an archive the built-in AddArchiveFile registered (and holds) for this play; the
  // play's end gives each back. Only archives whose registration succeeded belong here.
  void AddArchivePath(const std::string& path) { m_archiveList.push_back(path); }
  // A loaded resource joins the list (and the debug window's page of its kind).
  void RegisterResource(int32_t kind, const std::string& path);
  std::vector<STGResource> GetResourceList() const { return m_resources; }
  // Renders "PlayLevel" for the HUD.
  void SetPlayLevelText(const std::string& text);
  // "qv_lar010v" + the script's file name and extension + the title, cut to its field.
  void SetReplayIdentity(const std::string& script_path, const std::string& title);
  std::string GetReplayIdentity() const { return m_replayIdentity; }
  void SetStagesPresent(const int32_t present[kStageCount]);

  // Recording: the input object records the replayed virtual keys.
  void StartRecording();
  void StartPlayback();

  // Stage start and end (stg_system_stage.cpp).
  void StartStage();
  // 1 when no stage at or after the next index is present (the play is over).
  int EndStage(int32_t result);
  void CreateStageBackground(int32_t script_draws_background);

  // The compiled-script cache is emptied (Finalize of nothing is run).
  void ClearCompiledScripts();

  // The debug window and its forwarders (each 0 and nothing while there is no window).
  void CreateDebugWindow();
  int WriteDebugLog(const std::string& text);
  int SetDebugInfoText(int32_t row, const std::string& label, const std::string& text);
  int SetDebugInfoValue(int32_t row, const std::string& label, double value);
  int RemoveDebugResource(int32_t kind, const std::string& path);
  CSTGDebugWindow* GetDebugWindow() const { return m_pDebugWindow.get(); }

  // The millisecond timer of the stage start time and the stage's random seed.
  static uint32_t TimerMs();
  // The script player's file: the application folder + the record's path, taken relative to
  // the main script's folder when it holds "."; none when it would lead out of the folder.
  std::optional<std::string> PlayerScriptPath() const;

  // What the heads-up display shows this frame.
  HudState GatherHud() const;

  // --- The play state (read and changed directly by the game world and the built-ins) ---
  kw::script_type_manager m_scriptTypeManager;
  int32_t m_frameCount = 0;
  std::vector<STGResource> m_resources;
  // The play field in screen pixels; never changed after construction.
  int32_t m_playLeft = 32;
  int32_t m_playTop = 16;
  int32_t m_playWidth = 384;
  int32_t m_playHeight = 448;
  int32_t m_recording = 0;
  int32_t m_replaying = 0;
  ReplayStageRecord m_stageRecords[kStageCount];
  // Work calls of the stage made while no pause screen exists.
  int32_t m_stageFrameCount = 0;
  std::vector<double> m_fpsSamples;
  PlayerInfoRecord m_playerInfo;
  // AfterFrame calls since the last pause or retry, counted while no pause screen exists.
  int32_t m_afterFrameCount = 0;
  // 1 from a stage's start to its end: the frame draws inside the play area meanwhile.
  int32_t m_stageRunning = 0;
  // 1 from a retry's clean-up to the next stage start: removed enemies and the player script
  // skip their "Finalize".
  int32_t m_retryInProgress = 0;
  int32_t m_fatalError = 0;
  // The argument of the last EndStage (1: cleared).
  int32_t m_stageResult = 0;
  std::string m_mainScriptPath;
  std::string m_replayIdentity;
  // "#ScriptVersion" of the played script: 1 the older interpreter, 2 the compiling engine.
  int32_t m_scriptVersion = 0;
  // 1 when the played script is a stage script.
  int32_t m_stagePlay = 0;
  std::string m_scriptArchivePath;
  std::vector<std::string> m_archiveList;
  std::string m_bgmPath;
  std::string m_replayFilePath;
  int32_t m_enemyMarker = 0;
  uint8_t m_rateSystemOn = 1;
  uint8_t m_statusVisible = 1;
  uint32_t m_stageStartTime = 0;
  int32_t m_usedDebugKey = 0;
  int32_t m_stageIndex = 0;
  int64_t m_score = 0;
  int32_t m_grazeCount = 0;
  int32_t m_pointCount = 0;
  int32_t m_normPoint = -1;
  float m_rate = 1.0f;
  float m_maxRate = 10.0f;
  uint32_t m_randomSeed = 0;
  int32_t m_retryRequested = 0;
  int32_t m_stagePresent[kStageCount] = {};
  BossStepList m_bossSteps;
  StageBackgroundSetting m_background;
  int32_t m_debugKeysAllowed = 1;
  int32_t m_continued = 0;
  int32_t m_initialLives = 5;
  int32_t m_allowedContinues = 256;
  int32_t m_spellBonusPending = 0;
  int32_t m_missCount = 0;
  int32_t m_missCountInSpell = 0;
  int32_t m_bombCount = 0;
  int32_t m_bombCountInSpell = 0;
  // The player task (1006) found at the last stage start.
  CTaskWorkSpace* m_pPlayerTask = nullptr;
  // prand, prand_int and psrand draw from it; seeded 0 at construction and every stage start.
  MersenneTwister m_playRandom{0};
  CompiledScriptCache m_compiledScripts;

 private:
  void Retry();
  // The textures and sounds of the resource list leave their managers.
  void DeleteResources();
  // The per-stage replay record (stg_system_replay.cpp).
  void RecordStageStart();
  void CloseStageRecord();
  void RestoreStageStart();

  // The game world's classes (stg_system_world.cpp).
  CTaskWorkSpace* MakeStageBackground(int32_t script_draws_background);
  CTaskWorkSpace* MakeBuiltInPlayer(int32_t kind);
  CTaskWorkSpace* MakeScriptPlayer(const std::string& path);
  // The player of a new play, or null (a refused script path raises the fatal error).
  CTaskWorkSpace* CreatePlayer();
  // The player's own stage reset.
  void ResetPlayerForStage();
  // The player's lives and bombs; false without a player.
  bool ReadPlayerStock(int32_t& lives, double& bombs) const;
  void WritePlayerStock(int32_t lives, double bombs);
  // The player's and the boss's part of the display, when they exist.
  std::optional<HudPlayer> ReadHudPlayer() const;
  std::optional<HudBoss> ReadHudBoss() const;
  int32_t LiveShotCount() const;
  void ResetCommonData();

  std::unique_ptr<CSTGDebugWindow> m_pDebugWindow;
  // Whether SetScriptArchivePath's registration took a hold, which the end gives back.
  bool m_holdsScriptArchive = false;
};

// The stage-play object while a play runs (set by its constructor), else null.
extern CSTGSystem* g_pSTGSystem;
inline bool STGSystemExists() { return g_pSTGSystem != nullptr; }
