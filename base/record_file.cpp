/*
 * Reads two file layouts, and writes the first, in which a little-endian table of names, offsets
 * and sizes precedes the data blocks. RecordFile keeps its records in the order they were added,
 * and Serialize builds the table from them; ConfigRecordFile parses a similar table under another
 * header with stricter name rules. Load reads the whole file, then Parse copies each block out, so
 * no record points into the file bytes. Parsing starts by clearing records_, and a bad row stops
 * it with the earlier rows still held, so callers must go by the return value.
 */
#include "base/record_file.h"

#include <cstring>

#include "base/file.h"
#include "platform/byte_order.h"
#include "platform/fs.h"

namespace {

constexpr char kDataHeader[] = "DATA_FILE";          // stored without its NUL
constexpr size_t kDataHeaderSize = 9;
constexpr char kConfigHeader[] = "CONFIG_FILEv000";  // stored with its NUL
constexpr size_t kConfigHeaderSize = 16;
constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull;     // offsets and sizes are 32-bit

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  CFile file;
  if (!file.Open(path)) return false;
  uint32_t size = file.GetSize();
  bytes.resize(size);
  // A short read counts as failure, so Load never parses a partly filled buffer.
  return file.Read(bytes.data(), size) == size;
}

}  // namespace

RecordFile::RecordFile() : header_(kDataHeader) {}

RecordFile::~RecordFile() = default;

void RecordFile::Clear() { records_.clear(); }

void RecordFile::AddRecord(const std::string& name, const std::vector<uint8_t>& bytes) {
  records_.push_back(RecordFileEntry{name, bytes, 0});
}

void RecordFile::AddRecordData(const std::string& name, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  records_.push_back(RecordFileEntry{name, std::vector<uint8_t>(p, p + size), 0});
}

void RecordFile::AddRecordString(const std::string& name, const std::string& text) {
  AddRecordData(name, text.data(), text.size());
}

// The match is exact, case included, and the first of several records with one name wins, since
// adding never replaces. The pointer goes into records_, so it must not be kept across adding or
// clearing.
const RecordFileEntry* RecordFile::Find(const std::string& name) const {
  for (const RecordFileEntry& e : records_) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

bool RecordFile::HasRecord(const std::string& name) const { return Find(name) != nullptr; }

std::vector<uint8_t> RecordFile::GetRecord(const std::string& name) const {
  const RecordFileEntry* e = Find(name);
  return e != nullptr ? e->data : std::vector<uint8_t>();
}

// The buffer is returned only when the record can fill it. With size 4, a 6-byte record gives its
// first 4 bytes and returns buffer, while a 2-byte record is copied, padded with two zeros, and
// returns null. A missing or empty record also returns null but leaves the buffer untouched.
void* RecordFile::GetRecordToBuffer(const std::string& name, void* buffer, size_t size) const {
  const RecordFileEntry* e = Find(name);
  if (e == nullptr || e->data.empty()) return nullptr;
  if (e->data.size() >= size) {
    if (size > 0) std::memcpy(buffer, e->data.data(), size);
    return buffer;
  }
  std::memcpy(buffer, e->data.data(), e->data.size());
  std::memset(static_cast<uint8_t*>(buffer) + e->data.size(), 0, size - e->data.size());
  return nullptr;
}

std::string RecordFile::GetRecordAsString(const std::string& name) const {
  const RecordFileEntry* e = Find(name);
  if (e == nullptr || e->data.empty()) return "NULL";
  return std::string(e->data.begin(), e->data.end());
}

bool RecordFile::Load(const std::string& path) {
  records_.clear();
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  return Parse(bytes);
}

bool RecordFile::Parse(const uint8_t* data, size_t size) {
  records_.clear();
  if (size < kDataHeaderSize + 4 || std::memcmp(data, kDataHeader, kDataHeaderSize) != 0) return false;
  uint32_t count = plat::ReadLe32(data + kDataHeaderSize);
  uint64_t pos = kDataHeaderSize + 4;
  for (uint32_t i = 0; i < count; ++i) {
    if (pos + 4 > size) return false;
    uint32_t length = plat::ReadLe32(data + pos);
    // The sum is 64 bits wide, so a length near 4294967295 cannot wrap past the check. It covers
    // the name and the 8 bytes of offset and size read below.
    if (pos + 4 + length + 8 > size) return false;
    const uint8_t* name = data + pos + 4;
    uint32_t offset = plat::ReadLe32(name + length);
    uint32_t block = plat::ReadLe32(name + length + 4);
    if (static_cast<uint64_t>(offset) + block > size) return false;
    RecordFileEntry entry;
    entry.name.assign(reinterpret_cast<const char*>(name), length);
    entry.data.assign(data + offset, data + offset + block);
    entry.offset = offset;
    records_.push_back(std::move(entry));
    pos += 4 + static_cast<uint64_t>(length) + 8;
  }
  return true;
}

std::vector<uint8_t> RecordFile::Serialize() {
  // One record named "ab" with 5 bytes gives 13 + 4 + 2 + 8 = 27, so its block starts at 27 and
  // the total is 32. The blocks must later be appended in this same order.
  uint64_t data_start = kDataHeaderSize + 4;
  for (const RecordFileEntry& e : records_) data_start += 4 + e.name.size() + 8;
  uint64_t total = data_start;
  for (RecordFileEntry& e : records_) {
    e.offset = static_cast<uint32_t>(total);
    total += e.data.size();
  }
  std::vector<uint8_t> out;
  if (total > kMaxFileSize) return out;
  out.reserve(static_cast<size_t>(total));
  out.insert(out.end(), header_.begin(), header_.end());
  plat::AppendLe32(out, static_cast<uint32_t>(records_.size()));
  for (const RecordFileEntry& e : records_) {
    plat::AppendLe32(out, static_cast<uint32_t>(e.name.size()));
    out.insert(out.end(), e.name.begin(), e.name.end());
    plat::AppendLe32(out, e.offset);
    plat::AppendLe32(out, static_cast<uint32_t>(e.data.size()));
  }
  for (const RecordFileEntry& e : records_) out.insert(out.end(), e.data.begin(), e.data.end());
  return out;
}

bool RecordFile::Save(const std::string& path) {
  std::vector<uint8_t> image = Serialize();
  if (image.empty()) return false;  // too large for 32-bit offsets
  return plat::WriteFileAtomically(path, image.data(), image.size());
}

ConfigRecordFile::ConfigRecordFile() : header_(kConfigHeader) {}

int ConfigRecordFile::Load(const std::string& path) {
  records_.clear();
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) return 0;
  return Parse(bytes.data(), bytes.size());
}

int ConfigRecordFile::Parse(const uint8_t* data, size_t size) {
  records_.clear();
  // The 16 header bytes compared as a NUL-terminated string: the text, then its NUL.
  if (size < kConfigHeaderSize + 4 || std::memcmp(data, kConfigHeader, kConfigHeaderSize) != 0) return 0;
  uint32_t count = plat::ReadLe32(data + kConfigHeaderSize);
  uint64_t pos = kConfigHeaderSize + 4;
  for (uint32_t i = 0; i < count; ++i) {
    if (pos + 4 > size) return 0;
    uint32_t length = plat::ReadLe32(data + pos);
    // An empty or overlong name rejects the file here, whereas RecordFile::Parse bounds a name
    // only by the data size.
    if (length == 0 || length > kMaxNameLength || pos + 4 + length + 8 > size) return 0;
    const uint8_t* name = data + pos + 4;
    uint32_t offset = plat::ReadLe32(name + length);
    uint32_t block = plat::ReadLe32(name + length + 4);
    if (static_cast<uint64_t>(offset) + block > size) return 0;
    RecordFileEntry entry;
    // The name is cut at its first NUL, so one stored with its terminator still equals a plain
    // string in GetRecord; without a NUL the full length is kept.
    entry.name.assign(reinterpret_cast<const char*>(name),
                      strnlen(reinterpret_cast<const char*>(name), length));
    entry.data.assign(data + offset, data + offset + block);
    entry.offset = offset;
    records_.push_back(std::move(entry));
    pos += 4 + static_cast<uint64_t>(length) + 8;
  }
  return 1;
}

std::vector<uint8_t> ConfigRecordFile::GetRecord(const std::string& name) const {
  for (const RecordFileEntry& e : records_) {
    if (e.name == name) return e.data;
  }
  return {};
}
