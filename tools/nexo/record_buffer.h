// The library's record file: named binary records behind a header text given by the caller.
//
//   header (H bytes, no length, no terminator) | int32 N | N records in ascending key order
//   record: uint8 type | int32 K | K key bytes | int32 D | D data bytes
//
// Integers are little-endian. The tool keeps its settings file env.dat in this form.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/nexo/byte_buffer.h"
#include "tools/nexo/ref_count_ptr.h"

namespace nexo {

constexpr const char* kRecordFileHeader = "RecordBufferFile";
// Declared with the record files; the tool stores neither.
constexpr const char* kRecordSystemKey = "__RECORD_SYSTEM__";
constexpr const char* kRecordSystemGlobalKey = "__RECORD_SYSTEM_GLOBAL__";

class RecordBuffer;

// Objects that load themselves from, and save themselves to, a record buffer.
class Recordable {
 public:
  virtual ~Recordable() = default;
  virtual void Load(RecordBuffer& buffer) = 0;
  virtual void Save(RecordBuffer& buffer) = 0;
};

class RecordEntry {
 public:
  // A record made by the reader before it reads.
  static constexpr uint8_t kUnread = 255;

  virtual ~RecordEntry() = default;
  void Write(Writer& writer) const;
  // False, with the entry unusable, when the data ends early or a length is negative; the
  // bytes are taken as they arrive, so a stated length larger than the data allocates nothing
  // near that size.
  bool Read(Reader& reader);

  uint8_t type = kUnread;
  std::string key;
  ByteBuffer data;
};

class RecordBuffer : public Recordable {
 public:
  void Load(RecordBuffer&) override {}
  void Save(RecordBuffer&) override {}

  // Stores the entry under its key, replacing an entry of that key.
  void SetEntry(const RefCountPtr<RecordEntry>& entry);
  RefCountPtr<RecordEntry> GetEntry(const std::string& key) const;
  std::vector<std::string> GetKeys() const;
  size_t GetEntryCount() const { return entries_.size(); }
  void Clear() { entries_.clear(); }

  void Write(Writer& writer) const;
  // Reads N records (a count of 0 or less reads none); a later record replaces an earlier one
  // of the same key. The buffer changes only when every record was read whole.
  bool Read(Reader& reader);

  // Writes the file whole or not at all; false when it could not be written.
  bool WriteToFile(const std::string& path, const std::string& header) const;
  // False, the buffer unchanged, when the file is missing, does not start with the header or
  // is damaged.
  bool ReadFromFile(const std::string& path, const std::string& header);

 private:
  std::map<std::string, RefCountPtr<RecordEntry>> entries_;
};

}  // namespace nexo
