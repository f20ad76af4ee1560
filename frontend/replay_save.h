// The screens after a play that was recorded: the question whether to save the replay (task 2)
// and the ten numbered slots to save it in (task 3), which opens the name entry (task 1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stg/host/menu_base.h"
#include "stg/play/replay_file.h"

class CBReplaySave : public CMenuBase {
 public:
  CBReplaySave();
  void Work() override;
  void Render() override;

  // The play's recording flag when the question was made (0 after a continue: nothing to save).
  int32_t m_recorded = 0;
};

class CReplaySaveSelect : public CMenuBase {
 public:
  static constexpr int kSlots = 10;

  CReplaySaveSelect();
  void Work() override;
  void Render() override;

  std::vector<std::string> m_rowTexts;
  // Each slot's header; zero (empty) for a slot without a replay of this script.
  std::vector<ReplayHeader> m_slotHeaders;

 private:
  std::string m_scriptFile;  // the main script's path (its file name names the slots)
};

// Back to the script lists: the scene of the play ends.
void ReturnToScriptLists();
