// The system task: task 0 (work priority 3, draw priority 7), alive for the whole run. It holds
// what the screens and the game share (the system textures, the frame-rate display, slow
// motion, the snapshot queue, the script index cache, the player list, the option record and
// the menus' saved selection); the layers below reach it as CSystemTask through g_pSystem.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/script_index.h"
#include "base/system_task.h"

// One queued capture (rectangles as left, top, right, bottom).
struct SnapShotRequest {
  struct Box {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
  };
  Box destination;   // in the capture target "PrintScreenMin"
  Box source;        // in the captured frame "PrintScreen"
  Box saved_area;    // of "PrintScreenMin", written to the file
  std::string path;  // absolute, code page 932
};

class CSystem : public CSystemTask {
 public:
  CSystem();
  ~CSystem() override;

  void Render() override;

  int SetSlow(int index, int level) override;
  bool IsSlowSkipFrame() override;
  void DrawNumber(float x, float y, int64_t value, int32_t size, int32_t minimum_digits,
                  int32_t redraw_frame, uint32_t colour) override;
  void EndScene(int mode) override;
  std::string GetPlayerList() const override { return m_playerList; }
  SavedSelection& GetSavedSelection() override { return m_savedSelection; }
  const OptionRecord& GetOptionRecord() const override { return m_option; }

  int LoadScriptIndex() override;
  const ScriptIndexEntry* FindScriptIndex(const ScriptIndexEntry& key,
                                          ScriptIndexList& output) override;
  int AddScriptIndex(const ScriptIndexEntry& entry) override;
  int SaveScriptIndex() override;

  // system_snapshot.cpp
  bool RequestSnapShot(const std::string& path, int32_t left, int32_t top, int32_t right,
                       int32_t bottom) override;
  void QueueKeySnapShots() override;
  void SaveQueuedSnapShots() override;
  void ClearSnapShots() override;
  bool HasQueuedSnapShots() const override { return !m_snapShots.empty(); }
  const std::vector<SnapShotRequest>& GetQueuedSnapShots() const { return m_snapShots; }
  int32_t GetSnapShotNumber() const { return m_snapShotNumber; }

  // system_players.cpp. The player list of an application folder: "SORAN,TELVIA," and what
  // ScanPlayerScripts finds under player\, sorted by bytes, each followed by ",".
  static std::string BuildPlayerList(const std::string& app_directory);
  // Appends to `list` one entry per player script of the folder and its subfolders (not those
  // named img, se, bgm or wav): a loose file by its path relative to the application folder,
  // the player scripts of an archive as the archive's relative path, "-" and each entry name
  // followed by ";". `folder` is internal and ends with '\'.
  static void ScanPlayerScripts(const std::string& app_directory, const std::string& folder,
                                std::vector<std::string>& list, int depth = 0);

  // Slow motion's independent sources (see SetSlow).
  static constexpr int kSlowSources = 2;

 protected:
  void LeavePlay() override;

  // The common preparation of both capture kinds; false when a capture target cannot be made.
  bool PrepareSnapShot(int32_t redraw_count);

  int32_t m_slowLevels[kSlowSources] = {0, 0};
  // 64 bits: only its remainder is used, and slow motion held for a year would wrap 32.
  int64_t m_slowCounter = 0;
  OptionRecord m_option{};
  CScriptIndex m_scriptIndex;
  int32_t m_snapShotNumber = 0;
  std::vector<SnapShotRequest> m_snapShots;
  std::string m_playerList;
  SavedSelection m_savedSelection;
};
