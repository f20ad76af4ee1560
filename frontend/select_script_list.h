// The script lists: task 6 (work and draw priority 3). `CSelectScriptA_All` is a flat sorted list
// of the scripts of one type (all 256, single 0, plural 1, stage 2) or the pool of a random pick
// (3); `CSelectScriptA_Dir` shows one folder under script\ with its sub-folders (type 4). The
// entry under the cursor is shown by the detail screen (task 7), made afresh on every cursor
// move with its Work off; decide hands it the keys. Skip with left or right steps round the ring
// all, single, plural, stage, random, folder view. Every list remembers its cursor in the
// system task's saved selection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/script_entry.h"
#include "stg/host/menu_base.h"

class CSelectScriptA_Base : public CMenuBase {
 public:
  static constexpr int32_t kListAll = 256;
  static constexpr int32_t kListRandom = 3;
  static constexpr int32_t kListFolder = 4;
  static constexpr int32_t kItemsPerPage = 10;

  // Before a play starts: frame counter 0, every slide restarted, the item textures released.
  void Suspend() override;
  // When the play has ended: the item textures rendered again.
  void Resume() override;

  // The folder view's cursor from the saved stacks of parent cursors (row 0, page 0 when they
  // are empty), clamped to the list.
  void RestoreFolderCursor();

  // The entry under the cursor (for the random list, the pick), or null when there is none.
  const ScriptEntry* CursorEntry() const;

  int32_t m_listType = kListAll;
  std::vector<ScriptEntry> m_entries;
  int32_t m_itemsPerPage = kItemsPerPage;

 protected:
  // Entries sorted by path without regard to ASCII letter case (folders, whose paths begin
  // with a space, come first), one item each.
  void AddEntryItems();
  // The saved (row, page) of a list, with a row or page beyond the list taken as 0; the rows are
  // then those of that page and the row at most its last.
  void PlaceCursor(int32_t row, int32_t page);
  // Makes the detail screen for the entry under the cursor (a random pick in the random list),
  // Work off; none when the cursor is on no script.
  void RefreshDetail();
  // Decide on a script: the detail gets the keys and reads its replays. False when there is no
  // detail to hand them to.
  bool HandOverToDetail();
  // The list the ring reaches from this one (`step` -1 left, +1 right) replaces this one.
  void SwitchRing(int step);
  void BackToTitle();
  // The background, the heading (and the folder shown, when given), the items and the hints.
  void RenderList(const std::string* folder);
  // The index the cursor names (10 x page + row), or the random pick; -1 for none.
  int32_t m_detailIndex = -1;
};

class CSelectScriptA_All : public CSelectScriptA_Base {
 public:
  // Scans script\ with the system task's index and builds the list of the type.
  explicit CSelectScriptA_All(int32_t list_type);
  // Remembers the cursor of list types 256, 0, 1 and 2.
  ~CSelectScriptA_All() override;
  void Work() override;
  void Render() override;

 protected:
  void LeavePlay() override;
};

class CSelectScriptA_Dir : public CSelectScriptA_Base {
 public:
  // The folder view of a folder relative to the application folder ("script" or below it).
  explicit CSelectScriptA_Dir(const std::string& folder);
  // Remembers the folder shown.
  ~CSelectScriptA_Dir() override;
  void Work() override;
  void Render() override;

  std::string m_folder;

 protected:
  void LeavePlay() override;
};

// The saved folder of the folder view ("script" without a system task).
std::string SavedFolder();
// The folder view of a folder as task 6 with the saved cursor, as the title and the ring open it.
void OpenFolderViewAsList(const std::string& folder);
// The entry a random draw in the closed range 0 to the pool size names: its top end (which has
// no entry of its own) falls to the last entry; -1 for an empty pool. One draw per pick, in the
// range the pick has always drawn from, keeps the order of the game's random draws.
int32_t RandomPickIndex(double draw, int32_t pool_size);
// The sort of the lists: the paths' caseless collation keys (platform/collate.h, where Win32
// sorted with CompareStringA), ties broken by their bytes.
bool ScriptPathLess(const std::string& a, const std::string& b);
