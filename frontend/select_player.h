// The player select: task 5 (work and draw priority 3), opened by the detail screen. It lists
// the players the chosen script allows by its "#Player" header: the two built-in characters
// with two shot types each, player script files and player scripts inside PACK_FILE archives;
// six to a page, with a preview sliding in, a description and the player's path. Decide stores
// the choice in the saved selection and lets the detail screen start the play; cancel gives the
// keys back to the detail screen.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/player_info.h"
#include "base/script_entry.h"
#include "stg/host/menu_base.h"

class CTextureData;

class CSelectPlayer : public CMenuBase {
 public:
  static constexpr int32_t kItemsPerPage = 6;

  CSelectPlayer(int32_t list_type, const ScriptEntry& entry);
  // Deletes the preview images it loaded and remembers the cursor.
  ~CSelectPlayer() override;

  void Work() override;
  void Render() override;

  // Reads a player script's text into the record (script path, archive and kind set) and
  // appends it; false for a text without the player marker.
  bool ParsePlayerHeader(const std::string& text, PlayerInfoRecord record);

  // The record under the cursor, or null.
  const PlayerInfoRecord* CursorRecord() const;
  int32_t CursorIndex() const { return kItemsPerPage * m_page + m_cursorRow; }

  std::vector<PlayerInfoRecord> m_records;
  int32_t m_itemsPerPage = kItemsPerPage;
  ScriptEntry m_entry;
  int32_t m_listType;
  // 0 while choosing; counted up every frame after decide.
  int32_t m_choiceState = 0;
  CTextureData* m_preview = nullptr;
  float m_previewX = -128.0f;
  int32_t m_previewAlpha = 0;
  int32_t m_lastIndex = 0;

 protected:
  void LeavePlay() override;

 private:
  void AddToken(const std::string& token);
  void LoadPreview(int32_t index);

  // The images this screen loaded (and so deletes).
  std::set<std::string> m_ownImages;
};

// The player list a script offers: its "#Player" text, or by the default list mode for an empty
// one (0: the built-in players; 1: every player for single scripts; 2: every player but for
// stage scripts), with "FREE" standing for every player the system task found.
std::string PlayerListOf(const ScriptEntry& entry, int32_t default_mode,
                         const std::string& all_players);

// The built-in player records of a token ("SORAN" or "TELVIA"), in shot-type order.
std::vector<PlayerInfoRecord> BuiltInPlayers(const std::string& token);

// The records one token of a player list adds, read as the player select reads it: a built-in
// token's records, the player scripts an archive token names, or a player script file resolved
// against the chosen script's path. `not_found` gets the full path of each player script that
// cannot be read (the token goes on with its next entry); a text without the player marker adds
// nothing.
std::vector<PlayerInfoRecord> ReadPlayerToken(
    const ScriptEntry& entry, const std::string& token,
    const std::function<void(const std::string& path)>& not_found);
