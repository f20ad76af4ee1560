// The stage-play object: one play, task 1001. So far what the frame sequence and the task
// manager read of it (its play area, its stage-running flag and its viewport) and the face the
// game reads it through, with simple forms of the face's operations.
#pragma once

#include <cstdint>
#include <string>

#include "stg/host/stg_play_state.h"

class CSTGSystem : public CSTGPlayState {
 public:
  CSTGSystem();
  ~CSTGSystem() override;

  void AddScoreByRate(int32_t n) override;
  void AddRate(float delta) override;
  void AddGrazeCount(int32_t n) override;
  void SetPlayRules(int32_t debug_keys_allowed, int32_t allowed_continues,
                    int32_t initial_lives) override;
  void RegisterResource(int32_t kind, const std::string& path) override;
  void RemoveDebugResource(int32_t kind, const std::string& path) override;
  int WriteDebugLog(const std::string& text) override;
  void SetDebugInfoText(int32_t row, const std::string& label, const std::string& text) override;
  void SetDebugInfoValue(int32_t row, const std::string& label, double value) override;
  void CreateDebugWindow() override;
  void RaiseFatalError(const std::string& text, const std::string& caption) override;
  void SetViewport(int mode) override;
  std::string GetMainScriptPath() const override { return m_mainScriptPath; }
  PlayerInfoRecord GetPlayerInfo() const override { return m_playerInfo; }
  std::string GetScriptArchivePath() const override { return m_scriptArchivePath; }
  void AddArchivePath(const std::string& path) override { m_archiveList.push_back(path); }

  void SetMainScriptPath(const std::string& path) { m_mainScriptPath = path; }
  void SetPlayerInfo(const PlayerInfoRecord& info) { m_playerInfo = info; }

  std::string m_mainScriptPath;
  std::string m_scriptArchivePath;
  // Set by RaiseFatalError: the next frame ends the play.
  int32_t m_fatalError = 0;
};
