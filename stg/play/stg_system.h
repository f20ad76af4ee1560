// The stage-play object: one play of a single, plural or stage script, live or from a replay.
// Task 1001 (work 0, draw 7). The game world and the built-ins read and change the play state
// through its face CSTGPlayState (g_pSTGSystem, set exactly while a play runs); the stage play's
// own code and the screens reach the rest through STGSystem().
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/task_manager.h"
#include "stg/host/stg_play_state.h"
#include "stg/play/hud.h"
#include "stg/play/replay_stage_record.h"
#include "stg/play/stage_background_setting.h"

class CSTGDebugWindow;

// A resource a script or the game loaded during the play.
struct STGResource {
  static constexpr int32_t kTexture = CSTGPlayState::kResourceTexture;
  static constexpr int32_t kSound = CSTGPlayState::kResourceSound;
  static constexpr int32_t kScript = CSTGPlayState::kResourceScript;
  int32_t kind = kTexture;
  std::string path;
  bool operator==(const STGResource&) const = default;
};

class CSTGSystem : public CSTGPlayState {
 public:
  static constexpr int kStageCount = 7;
  // Above these many AfterFrame calls (the task manager makes several a frame) the pause key
  // opens the pause screen and BACKSPACE retries; the count restarts with each of them.
  static constexpr int32_t kPauseThreshold = 30;
  static constexpr int32_t kRetryThreshold = 10;
  // Work lowers a norm point above this to it.
  static constexpr int32_t kNormPointCap = 9999;
  // The replay identity is kept to this many bytes (its field in the replay header, with its
  // terminator).
  static constexpr size_t kReplayIdentityBytes = 511;

  CSTGSystem();
  ~CSTGSystem() override;

  void Work() override;
  // The heads-up display (stg_system_hud.cpp).
  void Render() override;
  // The pause and retry triggers.
  void AfterFrame() override;

  // Rate and graze rules.
  void AddRate(float delta) override;
  void AddGrazeCount(int32_t n) override;
  void SetPlayRules(int32_t debug_keys_allowed, int32_t allowed_continues,
                    int32_t initial_lives) override;
  void SetViewport(int mode) override;

  PlayerInfoRecord GetPlayerInfo() const override { return m_playerInfo; }
  // Also takes the play's own hold on the player's archive (when it names one), given back at
  // the play's end or when another player takes its place.
  void SetPlayerInfo(const PlayerInfoRecord& info);
  std::string GetMainScriptPath() const override { return m_mainScriptPath; }
  void SetMainScriptPath(const std::string& path) { m_mainScriptPath = path; }
  std::string GetScriptArchivePath() const override { return m_scriptArchivePath; }
  // Also registers the archive; the play holds it until its end.
  void SetScriptArchivePath(const std::string& path);
  std::string GetBgmPath() const { return m_bgmPath; }
  void SetBgmPath(const std::string& path) { m_bgmPath = path; }
  // Remembers an archive the built-in AddArchiveFile registered for this play: the play's end
  // gives back one hold on each. Only archives whose registration succeeded belong here.
  void AddArchivePath(const std::string& path) override { m_archiveList.push_back(path); }
  // A loaded resource joins the list (and the debug window's page of its kind).
  void RegisterResource(int32_t kind, const std::string& path) override;
  std::vector<STGResource> GetResourceList() const { return m_resources; }
  // Renders "PlayLevel" for the HUD.
  void SetPlayLevelText(const std::string& text);
  // "qv_lar010v" + the script's file name and extension + the title, cut to its field.
  void SetReplayIdentity(const std::string& script_path, const std::string& title);
  std::string GetReplayIdentity() const { return m_replayIdentity; }
  void SetStagesPresent(const int32_t present[kStageCount]);
  // The "#BackGround" choice of the play; the default spell-card background is off again
  // until a stage start makes the Default background.
  void SetStageBackground(const StageBackgroundSetting& setting);

  // Recording: the input object records the replayed virtual keys.
  void StartRecording();
  void StartPlayback();
  // Writes the play's replay to the application folder + `path` (whole or not at all); false
  // when it could not be written (an earlier file there stays as it was). replay_play.cpp.
  bool SaveReplay(const std::string& path, const std::string& player_name);
  // The same, to a full path, whose folder must exist.
  bool SaveReplayTo(const std::string& full_path, const std::string& player_name);
  // Reads a replay (a full path) into the stage records and the player, after checking all of
  // it; false, with the play unchanged and nothing registered, when the file is refused
  // (`reason` says why, for the log).
  bool LoadReplay(const std::string& path, std::string* reason = nullptr);
  // The player's position, when a player exists (stg_system_world.cpp).
  bool ReadPlayerPosition(float& x, float& y) const;

  // Stage start and end (stg_system_stage.cpp). The start first deletes the previous attempt's
  // tasks, and what their leaving steps list meanwhile; with `cleaning_up`, also what was
  // listed since that watch opened (a retry's clean-up begins before the start).
  void StartStage(CTaskManager::ListingWatch* cleaning_up = nullptr);
  int EndStage(int32_t result) override;
  void CreateStageBackground(int32_t script_draws_background);
  // The stage script's layers below and above the game objects (tasks 1005 and 1004), which
  // run its "DrawBottomObject" and "DrawTopObject".
  void AddStageLayers(bool bottom, bool top);

  // Empties the compiled-script cache; blocks still running stay alive with their objects.
  void ClearCompiledScripts();

  // The debug window and its forwarders (each 0 and nothing while there is no window).
  void CreateDebugWindow() override;
  int WriteDebugLog(const std::string& text) override;
  int SetDebugInfoText(int32_t row, const std::string& label, const std::string& text) override;
  int SetDebugInfoValue(int32_t row, const std::string& label, double value) override;
  int RemoveDebugResource(int32_t kind, const std::string& path) override;
  CSTGDebugWindow* GetDebugWindow() const { return m_pDebugWindow.get(); }

  // The millisecond timer of the stage start time and the stage's random seed.
  static uint32_t TimerMs();
  // The script player's file: the application folder + the record's path, taken relative to
  // the main script's folder when it holds ".\"; none when it would lead out of the folder.
  std::optional<std::string> PlayerScriptPath() const;

  // What the heads-up display shows this frame.
  HudState GatherHud() const;

  // --- The rest of the play state (the face holds what the game world reads) ---
  int32_t m_frameCount = 0;
  std::vector<STGResource> m_resources;
  ReplayStageRecord m_stageRecords[kStageCount];
  // Work calls of the stage made while no pause screen exists.
  int32_t m_stageFrameCount = 0;
  std::vector<double> m_fpsSamples;
  // AfterFrame calls since the last pause or retry, counted while no pause screen exists.
  int32_t m_afterFrameCount = 0;
  // The argument of the last EndStage (1: cleared).
  int32_t m_stageResult = 0;
  std::string m_mainScriptPath;
  std::string m_replayIdentity;
  // 1 when the played script is a stage script.
  int32_t m_stagePlay = 0;
  std::string m_scriptArchivePath;
  std::string m_bgmPath;
  // The current stage, 0 to 6 (7 after the last stage ended).
  int32_t m_stageIndex = 0;
  uint32_t m_randomSeed = 0;
  int32_t m_stagePresent[kStageCount] = {};
  StageBackgroundSetting m_background;

 protected:
  void LeavePlay() override;

 private:
  void Retry();
  // The score, the rate and its maximum and the graze count start over (a retry).
  void ResetScoring();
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
  // The player object of the player task, when the task is one.
  CSTGPlayerBase* PlayerOf(CTaskWorkSpace* task) const;
  // The player's own stage reset.
  void ResetPlayerForStage();
  // The player's lives and bombs; false without a player.
  bool ReadPlayerStock(int32_t& lives, double& bombs) const;
  void WritePlayerStock(int32_t lives, double bombs);
  // The player's and the boss's part of the display, when they exist.
  std::optional<HudPlayer> ReadHudPlayer() const;
  std::optional<HudBoss> ReadHudBoss() const;
  int32_t LiveShotCount() const;

  std::unique_ptr<CSTGDebugWindow> m_pDebugWindow;
  // Takes a hold on the archive (none for an empty name) and gives back the one held before;
  // false, with the earlier hold kept, when the archive cannot be registered.
  bool HoldPlayerArchive(const std::string& path);

  // Whether SetScriptArchivePath's registration took a hold, which the end gives back.
  bool m_holdsScriptArchive = false;
  // The player's archive this play holds (empty: none). The player select keeps a hold of its
  // own on its choice, so the play gives back only this one.
  std::string m_heldPlayerArchive;
};

// The play as its own code sees it, while it runs (null otherwise): CSTGSystem is the face's
// one implementation.
inline CSTGSystem* STGSystem() { return static_cast<CSTGSystem*>(g_pSTGSystem); }
