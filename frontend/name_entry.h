// The name entry: a grid of 6 x 16 characters in full-width forms chosen with the arrow keys,
// the typed name (at most 8 bytes) and its typing rules (CNameEntryBase); the screen that
// saves the replay under the name (CReplayNameEntry, task 1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stg/host/menu_base.h"

class CNameEntryBase : public CMenuBase {
 public:
  static constexpr int kColumns = 16;
  static constexpr int kRows = 6;
  static constexpr size_t kMaxNameBytes = 8;
  // The end cell: it types nothing; with an empty name it gives "NONAME".
  static constexpr int kEndColumn = 15;
  static constexpr int kEndRow = 5;

  CNameEntryBase() = default;
  // The menu state, the grid and its 96 items.
  void Reset() override;
  // This frame's decide (types the cell's text) and cancel (removes the last byte), in that order.
  void InputCharacter();
  // The name and the cursor line after it.
  void DrawName();

  std::string m_name;
  std::vector<std::vector<std::string>> m_grid;
};

class CReplayNameEntry : public CNameEntryBase {
 public:
  // `path`: the replay file, relative to the application folder.
  explicit CReplayNameEntry(const std::string& path);
  void Work() override;
  void Render() override;

  std::string m_path;
};

// The text a cell types and the label it shows (code page 932).
const std::string& NameEntryTyped(int row, int column);
const std::string& NameEntryLabel(int row, int column);
