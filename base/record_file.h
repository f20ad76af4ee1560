// Record files: small containers of named byte records. "DATA_FILE" (replays) is read and
// written; "CONFIG_FILEv000" (config.dat) is only read.
//
// "DATA_FILE" (little-endian, offsets from the start of the file):
//   0   "DATA_FILE" (9 bytes, no NUL)
//   9   record count (uint32)
//   13  table: name length L without NUL (uint32), L name bytes, data offset (uint32), data
//       size (uint32)
//   then the data blocks in table order, each directly after the previous one
// "CONFIG_FILEv000":
//   0   "CONFIG_FILEv000" and a NUL (16 bytes)
//   16  record count (uint32)
//   20  table: name length L counting the NUL (uint32), the name and its NUL (at most 256
//       bytes), data offset (uint32), data size (uint32)
//   the data blocks at their offsets
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RecordFileEntry {
  std::string name;
  std::vector<uint8_t> data;
  uint32_t offset = 0;  // set by Save; as read from the file by Load
};

class RecordFile {
 public:
  RecordFile();
  ~RecordFile();

  void Clear();
  // Appends a record; a name already present is not replaced (lookups find the first).
  void AddRecord(const std::string& name, const std::vector<uint8_t>& bytes);
  void AddRecordData(const std::string& name, const void* data, size_t size);
  // The string's bytes, without a terminator.
  void AddRecordString(const std::string& name, const std::string& text);

  bool HasRecord(const std::string& name) const;
  // A copy of the first record of that name (exact, case-sensitive); empty when there is none.
  std::vector<uint8_t> GetRecord(const std::string& name) const;
  // Copies the record into the caller's buffer of `size` bytes, which the caller sized from the
  // format it expects: a longer record is cut to `size`. Returns the buffer; null when the record
  // is missing or empty (the buffer untouched) or shorter than `size` (what exists is copied,
  // the rest zero-filled: the file is damaged and the caller treats it as unreadable).
  void* GetRecordToBuffer(const std::string& name, void* buffer, size_t size) const;
  // The record's bytes as a string; "NULL" when the record is missing or empty.
  std::string GetRecordAsString(const std::string& name) const;

  // Replaces the records by the file's; false when it cannot be read or is no "DATA_FILE" file.
  bool Load(const std::string& path);
  // Replaces the records by those of a "DATA_FILE" image. False when the header differs or an
  // entry or its data block lies outside the bytes; the records read before it stay.
  bool Parse(const uint8_t* data, size_t size);
  bool Parse(const std::vector<uint8_t>& bytes) { return Parse(bytes.data(), bytes.size()); }
  // The file image that Save writes (the records' offsets are set).
  std::vector<uint8_t> Serialize();
  // Writes the file whole or not at all (an earlier file at that path survives a failure);
  // false when it could not be written.
  bool Save(const std::string& path);

  const std::vector<RecordFileEntry>& GetRecords() const { return records_; }

 private:
  const RecordFileEntry* Find(const std::string& name) const;

  std::vector<RecordFileEntry> records_;
  std::string header_;
};

class ConfigRecordFile {
 public:
  // With its NUL: the name buffer config.dat was always read with; a longer name is damage.
  static constexpr uint32_t kMaxNameLength = 256;

  ConfigRecordFile();

  // 1 when the file was read whole; 0 when it cannot be opened, its header differs, or its
  // table is damaged (an entry or data block outside the file, a name length of 0 or above the
  // limit). Never throws.
  int Load(const std::string& path);
  int Parse(const uint8_t* data, size_t size);
  // A copy of the first record with exactly that name; empty when there is none.
  std::vector<uint8_t> GetRecord(const std::string& name) const;

 private:
  std::string header_;
  std::vector<RecordFileEntry> records_;
};
