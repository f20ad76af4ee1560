// The script detail screen: task 7 (work priority 7, draw priority 3). The lists make it for the
// entry under their cursor with its Work off, so it only shows the script (preview, name, type,
// description); decide in the list gives it the keys and it lists "通常Play" and the script's
// replays. Deciding starts the play, through the player select unless the choice of the last
// play is taken again (the Skip key and the option's skip mode decide which).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/script_entry.h"
#include "stg/host/menu_base.h"

// The name the detail shows: the path without "script\", or for an archive entry the archive's
// path without it in brackets followed by the entry's name.
std::string ScriptDisplayName(const ScriptEntry& entry);

class CSelectScriptB : public CMenuBase {
 public:
  static constexpr int32_t kItemsPerPage = 10;

  CSelectScriptB(const ScriptEntry& entry, int32_t list_type);
  ~CSelectScriptB() override;

  void Work() override;
  void Render() override;

  // The items: "通常Play", then the script's replays (none for the random pick).
  void LoadReplayList();

  // What the play start hands over, after the frames of the decide.
  void StartPlay(int32_t index);

  int32_t m_listType;
  ScriptEntry m_entry;
  std::vector<std::string> m_replayPaths;  // of items 1, 2, ...
  int32_t m_itemsPerPage = kItemsPerPage;
  // 0 while choosing; 1 at decide, then counted up every frame.
  int32_t m_startState = 0;
  // 1 when the decided item goes through the player select.
  int32_t m_playerSelect = 0;
  // Set to 1 by the player select once a player is chosen.
  int32_t m_startFlag = 0;

 protected:
  void LeavePlay() override;

 private:
  // Undoes a start that could not be made: the list gets the keys back, this screen shows.
  void UndoStart();
  void AddOwnTexture(const char* name, class CTextureData* texture);

  std::string m_previewName;
  bool m_ownsPreview = false;
  std::vector<std::string> m_ownTextures;
};
