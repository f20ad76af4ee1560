/*
 * Turns a map of keyed entries into a byte stream and back, with the same code for any Writer or
 * Reader. Each entry writes and reads its own fields, while the buffer adds the count in front.
 * The file functions put the caller's header before that stream. Write results are not looked at
 * along the way; for files, Commit gives the verdict at the end.
 */
#include "tools/nexo/record_buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/whole_file.h"
#include "tools/nexo/file.h"

namespace nexo {
namespace {

// Low byte first: 258 is written as 02 01 00 00.
void WriteInt(Writer& w, int32_t v) {
  uint8_t b[4];
  plat::WriteLe32(b, static_cast<uint32_t>(v));
  w.Write(b, 4);
}

bool ReadInt(Reader& r, int32_t& v) {
  uint8_t b[4];
  if (r.Read(b, 4) != 4) return false;
  v = static_cast<int32_t>(plat::ReadLe32(b));
  return true;
}

// Reads n bytes in pieces, so that memory grows only with bytes that exist.
constexpr int32_t kReadPiece = 64 * 1024;

// A length of 150000 is read as 65536, 65536 and 18928 bytes. On failure out holds an unfinished
// piece, so the caller must drop it.
bool ReadBytes(Reader& r, int32_t n, std::string& out) {
  out.clear();
  while (static_cast<int32_t>(out.size()) < n) {
    int32_t want = std::min(kReadPiece, n - static_cast<int32_t>(out.size()));
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(want));
    if (r.Read(out.data() + at, want) != want) return false;
  }
  return true;
}

// The records streamed into the file; a write that fails keeps the file from being committed.
class WholeFileOutput : public Writer {
 public:
  explicit WholeFileOutput(plat::WholeFileWriter& to) : to_(to) {}
  int32_t Write(const void* data, int32_t length) override {
    return length > 0 && to_.Write(data, static_cast<size_t>(length)) ? length : 0;
  }

 private:
  plat::WholeFileWriter& to_;
};

}  // namespace

void RecordEntry::Write(Writer& writer) const {
  writer.Write(&type, 1);
  WriteInt(writer, static_cast<int32_t>(key.size()));
  writer.Write(key.data(), static_cast<int32_t>(key.size()));
  WriteInt(writer, data.GetSize());
  // Empty data has no first byte to point at, so only its length of 0 is written.
  if (data.GetSize() > 0) writer.Write(data.GetPointer(0), data.GetSize());
}

bool RecordEntry::Read(Reader& reader) {
  if (reader.Read(&type, 1) != 1) return false;
  int32_t k = 0;
  if (!ReadInt(reader, k) || k < 0 || !ReadBytes(reader, k, key)) return false;
  data.SetSize(0);
  int32_t d = 0;
  // The bytes are gathered here first, so data is sized to d only after that many bytes have
  // really arrived.
  std::string bytes;
  if (!ReadInt(reader, d) || d < 0 || !ReadBytes(reader, d, bytes)) return false;
  data.SetSize(d);
  if (d > 0) std::memcpy(data.GetPointer(0), bytes.data(), static_cast<size_t>(d));
  return true;
}

void RecordBuffer::SetEntry(const RefCountPtr<RecordEntry>& entry) {
  // The entry is shared and not copied. Its key must not change afterwards: the map would still
  // find it under the old key, but Write would store the new one.
  if (entry) entries_[entry->key] = entry;
}

RefCountPtr<RecordEntry> RecordBuffer::GetEntry(const std::string& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? RefCountPtr<RecordEntry>() : it->second;
}

std::vector<std::string> RecordBuffer::GetKeys() const {
  std::vector<std::string> out;
  for (const auto& e : entries_) out.push_back(e.first);
  return out;
}

void RecordBuffer::Write(Writer& writer) const {
  WriteInt(writer, static_cast<int32_t>(entries_.size()));
  for (const auto& e : entries_) e.second->Write(writer);
}

bool RecordBuffer::Read(Reader& reader) {
  int32_t n = 0;
  if (!ReadInt(reader, n)) return false;
  // Records are collected apart and swapped in at the end, so an early return leaves entries_ as
  // it was.
  std::map<std::string, RefCountPtr<RecordEntry>> read;
  for (int32_t i = 0; i < n; ++i) {
    RefCountPtr<RecordEntry> entry(new RecordEntry);
    if (!entry->Read(reader)) return false;
    read[entry->key] = entry;
  }
  entries_.swap(read);
  return true;
}

bool RecordBuffer::WriteToFile(const std::string& path, const std::string& header) const {
  plat::WholeFileWriter file;
  if (!file.Open(path)) return false;
  WholeFileOutput out(file);
  out.Write(header.data(), static_cast<int32_t>(header.size()));
  Write(out);
  return file.Commit();
}

bool RecordBuffer::ReadFromFile(const std::string& path, const std::string& header) {
  File file(path);
  if (!file.Open()) return false;
  std::string head(header.size(), '\0');
  // An empty header passes, since reading 0 bytes returns 0.
  if (file.Read(head.data(), static_cast<int32_t>(head.size())) !=
          static_cast<int32_t>(head.size()) ||
      head != header) {
    return false;
  }
  // The file now stands just behind the header, where the record count begins.
  return Read(file);
}

}  // namespace nexo
