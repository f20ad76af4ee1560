#include "base/pack_file.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "base/file_name.h"
#include "base/text_util.h"
#include "platform/byte_order.h"
#include "platform/zlib_stream.h"

namespace {

constexpr char kMagic[10] = {'P', 'A', 'C', 'K', '_', 'F', 'I', 'L', 'E', '\0'};
constexpr char kCompressMarker[13] = {'C', 'O', 'M', 'P', 'R', 'E', 'S', 'S', '_', 'Z', 'I', 'P', '\0'};
constexpr uint32_t kCompressHeaderSize = 17;  // marker and inflated size

struct TableEntry {
  std::string name;
  uint32_t offset = 0;
  uint32_t storedSize = 0;
};

// Reads the table front to back through one buffer, so a lookup costs a few reads rather than
// four per entry.
class SequentialReader {
 public:
  explicit SequentialReader(CFile& file) : file_(file), buffer_(CPackFile::kInflateChunk) {}
  bool Take(void* out, size_t n) {
    uint8_t* dst = static_cast<uint8_t*>(out);
    while (n > 0) {
      if (pos_ == length_) {
        length_ = file_.Read(buffer_.data(), static_cast<uint32_t>(buffer_.size()));
        pos_ = 0;
        if (length_ == 0) return false;
      }
      size_t k = std::min(n, length_ - pos_);
      std::memcpy(dst, buffer_.data() + pos_, k);
      dst += k;
      pos_ += k;
      n -= k;
    }
    return true;
  }
  bool TakeLe32(uint32_t& value) {
    uint8_t b[4];
    if (!Take(b, 4)) return false;
    value = plat::ReadLe32(b);
    return true;
  }

 private:
  CFile& file_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0;
  size_t length_ = 0;
};

// Walks the table in order until `visit` returns true or the table ends. A short read or a name
// length of 0 or above the limit ends the table: nothing after a damaged row can be trusted.
// False when the file is no PACK_FILE.
bool WalkTable(CFile& file, const std::function<bool(const TableEntry&)>& visit) {
  if (!file.Seek(0, CFile::kSeekBegin)) return false;
  SequentialReader reader(file);
  char magic[sizeof kMagic];
  if (!reader.Take(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0) return false;
  uint32_t count = 0;
  if (!reader.TakeLe32(count)) return true;
  char name[CPackFile::kMaxEntryNameLength];
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length = 0;
    if (!reader.TakeLe32(length) || length == 0 || length > CPackFile::kMaxEntryNameLength) break;
    if (!reader.Take(name, length)) break;
    TableEntry entry;
    entry.name.assign(name, strnlen(name, length));
    if (!reader.TakeLe32(entry.offset) || !reader.TakeLe32(entry.storedSize)) break;
    if (visit(entry)) break;
  }
  return true;
}

// Inflates a compressed entry. False when the stream is damaged, ends before its end mark, or
// yields more than the stated size.
bool Inflate(const uint8_t* data, size_t stored, std::vector<uint8_t>& out) {
  uint32_t stated = plat::ReadLe32(data + sizeof kCompressMarker);
  if (stated > CPackFile::kMaxInflatedSize) return false;
  // Grown as the stream yields, so a forged stated size costs no memory.
  out.clear();
  out.reserve(std::min<size_t>(static_cast<size_t>(stated) + 1, stored * 4 + CPackFile::kInflateChunk));
  return plat::InflateZlib(data + kCompressHeaderSize, stored - kCompressHeaderSize, stated, &out,
                           CPackFile::kInflateChunk);
}

}  // namespace

CPackFile::CPackFile() = default;

CPackFile::~CPackFile() {
  entry_.clear();
  Close();
}

int CPackFile::LoadEntry(const std::string& path) {
  entry_.clear();
  loaded_ = false;
  damaged_ = false;
  const std::string target = GetFileNameWithExtension(path);
  TableEntry found;
  bool match = false;
  WalkTable(*this, [&](const TableEntry& e) {
    if (!AsciiEqualIgnoringCase(e.name, target)) return false;
    found = e;
    match = true;
    return true;
  });
  if (!match) return 0;

  damaged_ = true;
  uint64_t file_size = GetSize();
  if (static_cast<uint64_t>(found.offset) + found.storedSize > file_size) return 0;
  std::vector<uint8_t> stored(found.storedSize);
  if (!Seek(found.offset, kSeekBegin) || Read(stored.data(), found.storedSize) != found.storedSize) {
    return 0;
  }
  if (found.storedSize >= kCompressHeaderSize &&
      std::memcmp(stored.data(), kCompressMarker, sizeof kCompressMarker) == 0) {
    if (!Inflate(stored.data(), stored.size(), entry_)) return 0;
  } else {
    entry_ = std::move(stored);
  }
  damaged_ = false;
  loaded_ = true;
  name_ = found.name;
  return 1;
}

const uint8_t* CPackFile::GetEntryData() const { return loaded_ ? entry_.data() : nullptr; }

uint32_t CPackFile::GetEntrySize() const { return loaded_ ? static_cast<uint32_t>(entry_.size()) : 0; }

std::string CPackFile::GetEntryName(uint32_t index) {
  std::string name;
  uint32_t i = 0;
  WalkTable(*this, [&](const TableEntry& e) {
    if (i++ != index) return false;
    name = e.name;
    return true;
  });
  return name;
}

std::vector<std::string> CPackFile::GetEntryNames() {
  std::vector<std::string> names;
  WalkTable(*this, [&](const TableEntry& e) {
    if (e.name.empty()) return true;
    names.push_back(e.name);
    return false;
  });
  return names;
}
