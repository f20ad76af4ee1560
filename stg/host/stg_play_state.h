// The stage-play object as the script host, the game world and the player see it, and the one
// way they reach the play: the state of one play they read, the boss sequence they walk, and the
// operations and rules they call on it (the spell card's bonus, the miss, bomb and continue
// counts change only through its verbs). CSTGSystem (stg/play) is its one implementation; while
// a play runs g_pSTGSystem points at it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/mersenne_twister.h"
#include "base/player_info.h"
#include "base/task.h"
#include "script/kw_value.h"
#include "stg/host/boss_step_list.h"
#include "stg/host/common_data.h"
#include "stg/host/compiled_script_cache.h"
#include "stg/host/play_field.h"
#include "stg/host/text_draw_cache.h"

class CSTGPlayerBase;

class CSTGPlayState : public CTaskWorkSpace {
 public:
  CSTGPlayState() = default;
  CSTGPlayState(const CSTGPlayState&) = delete;
  CSTGPlayState& operator=(const CSTGPlayState&) = delete;

  // --- The score: what the game and the scripts add to it goes through these four ---
  // (a continue, a retry and a replay's stage start set it). Each keeps its sum inside 64 bits,
  // held at their ends, never wrapping round.

  // The top of the score that the rated and unrated adds leave; nothing bounds it from below.
  static constexpr int64_t kScoreCap = 1999999999;
  // The bounds of a script's AddScore.
  static constexpr int64_t kScriptScoreCap = 2000000000;
  // With the rate system on, n times the rate is added (in double, then truncated toward
  // zero), else n; then the score is capped at kScoreCap from above only. The rate comes from
  // scripts and replays: a sum that is no finite number leaves the score as it was.
  void AddScoreByRate(int32_t n);
  // `n` as it is, not by the rate (a won spell card's bonus, which holds the rate already);
  // the cap of AddScoreByRate then holds.
  void AddScoreUnrated(int32_t n);
  // `n` as it is, with no rate and no cap (a player shot's hit pays a tenth of the graze, a
  // bonus item its value).
  void AddScoreUncapped(int64_t n);
  // A script's AddScore: `n` added, the result held to 0 .. kScriptScoreCap.
  void AddScoreClamped(int32_t n);

  // Only with the rate system on: rate + delta, clamped to 1.0 .. the maximum rate.
  virtual void AddRate(float delta) = 0;
  virtual void AddGrazeCount(int32_t n) = 0;
  virtual void SetPlayRules(int32_t debug_keys_allowed, int32_t allowed_continues,
                            int32_t initial_lives) = 0;

  // Resource kinds of RegisterResource and RemoveDebugResource.
  static constexpr int32_t kResourceTexture = 0;
  static constexpr int32_t kResourceSound = 1;
  static constexpr int32_t kResourceScript = 2;
  // Records a loaded resource of the play (freed with it) and lists it in the debug window.
  virtual void RegisterResource(int32_t kind, const std::string& path) = 0;
  // Takes that path's row off the debug window: the page's result (-1 when the path is not
  // listed), 0 for another kind and without a debug window.
  virtual int RemoveDebugResource(int32_t kind, const std::string& path) = 0;
  // A line on the debug window's log page; 0 and nothing without a debug window.
  virtual int WriteDebugLog(const std::string& text) = 0;
  // A row of the debug window's info page: a label and a text, or a real printed with "%f";
  // 1, or 0 and nothing without a debug window.
  virtual int SetDebugInfoText(int32_t row, const std::string& label, const std::string& text) = 0;
  virtual int SetDebugInfoValue(int32_t row, const std::string& label, double value) = 0;
  // Shows the debug window, creating it first when there is none.
  virtual void CreateDebugWindow() = 0;
  // The play's end is asked (EndPlay), then a message box shows the text and caption (it
  // returns when closed): the error the play, or a script's RaiseError, cannot go on from.
  void RaiseFatalError(const std::string& text, const std::string& caption);

  // Ends the stage with `result` (1: cleared): its replay record closes and the stage index
  // moves on. 1 when no stage at or after the next index is present (the play is over).
  virtual int EndStage(int32_t result) = 0;

  // --- the end of the play after a script error ---
  // Asks for the play's end, back to the script lists (the scene's end in mode 1). It comes as
  // soon as the task that runs the failing object has returned from its Work or Render (the
  // play's task manager calls EndAskedPlay after every task), so no walk over the play's
  // objects loses its list under it. Asking again changes nothing. False without a system
  // task: there is no scene to end and nothing is asked.
  bool EndPlay();
  bool IsEndAsked() const { return m_endAsked != 0; }

  // Mode 0: the viewport becomes the play area; mode 1: the whole back buffer; others: nothing.
  virtual void SetViewport(int mode) = 0;

  // The played script's path, relative to the application folder (its entry name when it lies
  // in the script archive).
  virtual std::string GetMainScriptPath() const = 0;
  virtual PlayerInfoRecord GetPlayerInfo() const = 0;
  // The archive holding the played script, relative to the application folder; empty for a
  // loose file.
  virtual std::string GetScriptArchivePath() const = 0;
  // An archive a script registered during the play; unregistered when the play ends.
  virtual void AddArchivePath(const std::string& path) = 0;

  // --- The rules of the spell card, the misses, the bombs and the continue ---
  // What the world changes of the counts below it changes through these.

  // A boss's spell card begins: its bonus can be won until something forfeits it.
  void BeginSpellCard() { m_spellBonusPending = 1; }
  // The misses and bombs of the spell card count from 0 again.
  void RestartSpellCounts();
  // The spell card's bonus can no longer be won.
  void ForfeitSpellBonus() { m_spellBonusPending = 0; }
  // A won spell card raises the maximum rate by `gain`, then the rate by as much (AddRate).
  void AwardSpellCardRate(float gain);
  // A miss counts in the play and in the spell card.
  void CountMiss();
  // What a miss costs: the rate falls to three quarters with the rate system on; either way it
  // is never left below 1.0.
  void ChargeMissRate();
  // A bomb, or the border that breaks in its place, forfeits the spell card's bonus and counts
  // in the play and in the spell card.
  void CountBomb();
  // What a bomb costs: with the rate system on the rate becomes 0.9 x (rate - 1), in double;
  // either way it is never left below 1.0.
  void ChargeBombRate();
  // The player continues: one continue fewer, the play is no longer recorded, the score, rate,
  // graze and point counts start over, and the play counts as continued.
  void ContinuePlay();
  // The play can no longer be kept as a replay (a continue, the debug key, an enemy's script
  // error): it is recorded no more until a retry starts a new recording.
  void StopRecording() { m_recording = 0; }

  // The rate while the rate system is on, else 1.0.
  double GetRateFactor() const { return m_rateSystemOn != 0 ? m_rate : 1.0; }
  int32_t GetPlayerKind() const { return m_playerInfo.playerKind; }

  // The replay copy of common data: kept while no replay plays back (the area must exist), and
  // read back from the replay file while one does (false outside playback, for a replay file
  // that cannot be read or has no common data, for a missing area or a damaged record).
  void KeepCommonDataForReplay(const std::string& area_name);
  bool LoadCommonDataFromReplay(const std::string& area_name);

  // 1 from a stage's start to its end: the frame draws inside the play area meanwhile.
  int32_t m_stageRunning = 0;

  // The value types of every script compiled during the play.
  kw::script_type_manager m_scriptTypeManager;
  // The shared compiled scripts of the play, by file path.
  CompiledScriptCache m_compiledScripts;
  // The play's common data.
  CommonDataAreaList m_commonData;
  // The play's own generator (prand, prand_int, psrand); seeded 0 at construction and at every
  // stage start. The game generator is another one (GameRandom).
  MersenneTwister m_playRandom{0};

  // The boss sequence of the play: set up by the play start (or a stage's plural boss), walked
  // by the bosses as each step dies and hands over to the next.
  BossStepList m_bossSteps;

  // The chosen player; its kind is 0, 1, 10 or 11 for a built-in player, else a player script.
  PlayerInfoRecord m_playerInfo;
  // The player task found at the last stage start, or null.
  CSTGPlayerBase* m_playerTask = nullptr;

  int64_t m_score = 0;
  int32_t m_grazeCount = 0;
  int32_t m_pointCount = 0;
  // Shown beside the point count when 0 or more; capped at 9999 every frame.
  int32_t m_normPoint = -1;
  float m_rate = 1.0f;
  float m_maxRate = 10.0f;
  // The rate-score system (SetRateScoreSystemEnable): off, the rate stays 1.0.
  uint8_t m_rateSystemOn = 1;
  // The heads-up display's status panel (SetDefaultStatusVisible).
  uint8_t m_statusVisible = 1;

  int32_t m_missCount = 0;
  int32_t m_missCountInSpell = 0;
  int32_t m_bombCount = 0;
  int32_t m_bombCountInSpell = 0;
  int32_t m_continued = 0;
  int32_t m_allowedContinues = 256;
  int32_t m_initialLives = 5;
  int32_t m_debugKeysAllowed = 1;
  int32_t m_usedDebugKey = 0;
  // 1 while a boss's spell card can still pay its bonus.
  int32_t m_spellBonusPending = 0;
  // 1 while the boss's position marker shows under the play field.
  int32_t m_enemyMarker = 0;
  // The running dialogue event's language: 1 the older one, 2 the compiling one; 0 none.
  int32_t m_eventKind = 0;
  // The played script's "#ScriptVersion": 1 the older language, 2 the compiling one.
  int32_t m_scriptVersion = 0;
  // Set when the stage start made the default stage background.
  int32_t m_defaultSpellBackground = 0;

  // 1 while the play's input is recorded for a replay.
  int32_t m_recording = 0;
  // 1 while the play is a replay playing back, from the file m_replayFilePath.
  int32_t m_replaying = 0;
  std::string m_replayFilePath;
  // A retry asked for (performed by the play's after-frame pass), and one under way (enemies
  // and the player script then skip "Finalize").
  int32_t m_retryRequested = 0;
  int32_t m_retryInProgress = 0;

  // The system millisecond clock when the stage started (GetTime measures from it).
  uint32_t m_stageStartTime = 0;

  // Archives added by scripts during the play.
  std::vector<std::string> m_archiveList;
  // The scripts' DrawText textures, kept for the frames of the play.
  TextDrawCache m_textDrawCache;

 private:
  int32_t m_endAsked = 0;
  friend void EndAskedPlay();
};

// The stage-play object while a play runs (set by its constructor, cleared by its leaving step),
// else null.
extern CSTGPlayState* g_pSTGSystem;
inline bool STGSystemExists() { return g_pSTGSystem != nullptr; }
// Ends the play when it asked for its end (CSTGPlayState::EndPlay): the request goes and the
// scene ends in mode 1, which deletes the play. Nothing otherwise.
void EndAskedPlay();
// The stage is cleared: the work of the stage's tasks stops (stage background, player,
// enemies, shots, items, stage script, in this order) and the stage-clear screen starts. A
// task manager that makes no stage-clear screen ends the stage as that screen does with its
// effect off: cleared, and the play goes back to the lists (which deletes the caller's task:
// nothing of it may be touched after the call). Nothing without a task manager.
void StartStageClear();
// A script asked for the play's end and it has not come yet: the objects still walked this
// frame run no more of their scripts.
inline bool PlayEndAsked() { return g_pSTGSystem != nullptr && g_pSTGSystem->IsEndAsked(); }
// The walk of every list of a play's objects (shots, effects, items, enemies), in Work and in
// Render: once a script has asked for the play's end, the objects the walk has not reached yet
// run no more, so no script of any kind runs between the request and the end. The list's own
// result: false when it was destroyed under the walk.
template <typename List, typename Fn>
bool WalkPlayObjects(List& list, Fn&& fn) {
  return list.Walk([&fn](auto* object) {
    if (!PlayEndAsked()) fn(object);
  });
}
