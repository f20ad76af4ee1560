// Reader of "PACK_FILE" archives: a table of named entries, each stored plain or as a
// "COMPRESS_ZIP" zlib stream. Entries are found by file name and extension alone, ignoring
// ASCII letter case; the first entry of the table with the name wins.
//
// Layout (little-endian, offsets from the start of the file):
//   0   "PACK_FILE" and a NUL (10 bytes)
//   10  entry count (uint32)
//   14  entries: name length L counting the NUL (uint32), the name and its NUL (at most 256
//       bytes), data offset (uint32), stored size (uint32)
// A compressed entry's data: "COMPRESS_ZIP" and a NUL (13 bytes), the inflated size (uint32),
// then the zlib stream; an entry shorter than 17 bytes is always plain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/file.h"

class CPackFile : public CFile {
 public:
  // With its NUL: the size of the name buffer archives were always read with. A longer name
  // ends the table (the archive is damaged from there on).
  static constexpr uint32_t kMaxEntryNameLength = 256;
  // Far above any resource the engine loads; a header claiming more is damaged, not a reason to
  // reserve that much memory.
  static constexpr uint32_t kMaxInflatedSize = 1u << 30;
  // Input pieces and output window of the inflater.
  static constexpr uint32_t kInflateChunk = 65536;

  CPackFile();
  ~CPackFile() override;

  // Loads the entry whose name equals the path's file name and extension (the archive must be
  // open, CFile::Open). 1 when it loaded; 0 when there is no such entry, or when the entry was
  // found but its data cannot be read (its block lies outside the file, or its stream is
  // damaged or inflates beyond its stated size): then IsEntryDamaged() is true.
  int LoadEntry(const std::string& path);
  bool IsEntryDamaged() const { return damaged_; }
  // The entry loaded last (null and 0 when none is loaded).
  const uint8_t* GetEntryData() const;
  uint32_t GetEntrySize() const;
  // The name of the entry loaded last, as the table holds it.
  const std::string& GetLoadedEntryName() const { return name_; }

  // The name of the entry at that index of the table; "" past the last entry, in a damaged
  // part of the table, or when the file is no PACK_FILE.
  std::string GetEntryName(uint32_t index);
  // The names GetEntryName gives for 0, 1, 2 ... up to the first "", read in one pass.
  std::vector<std::string> GetEntryNames();

 private:
  std::vector<uint8_t> entry_;
  bool loaded_ = false;
  bool damaged_ = false;
};
