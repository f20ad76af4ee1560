/*
 * Turns the script index into a byte image and back, and matches scripts on disk against the
 * entries read from the file. Load fills the cached list through DecodeScriptIndex, which pulls
 * fields off a Reader; Find copies hits from there into the new list, Add puts in freshly read
 * entries, and Save encodes only that new list. A cached entry that no Find picks up during a scan
 * therefore drops out of the file. Load must come first, since it clears both lists.
 */
#include "base/script_index.h"

#include <cstring>

#include "platform/byte_order.h"
#include "platform/fs.h"

namespace {

constexpr char kTag[] = "SCRIPT_INDEX_v005";
constexpr size_t kTagSize = sizeof kTag - 1;  // stored without its NUL

void PutString(std::vector<uint8_t>& out, const std::string& s) {
  plat::AppendLe32(out, static_cast<uint32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

// Reads fields off the image; every read checks what remains, so nothing past the end is
// touched and no length from the file decides an allocation larger than the file.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  bool U32(uint32_t& v) {
    if (Remaining() < 4) return false;
    // Each byte is widened to unsigned before its shift, because a byte of 0x80 or more shifted by
    // 24 as an int would reach the sign bit.
    v = static_cast<uint32_t>(p_[0]) | static_cast<uint32_t>(p_[1]) << 8 |
        static_cast<uint32_t>(p_[2]) << 16 | static_cast<uint32_t>(p_[3]) << 24;
    p_ += 4;
    return true;
  }
  bool I32(int32_t& v) {
    uint32_t u;
    if (!U32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  // A negative length, or one beyond the end, is damage.
  bool String(std::string& s) {
    int32_t length;
    if (!I32(length) || length < 0 || static_cast<size_t>(length) > Remaining()) return false;
    const uint8_t* nul =
        static_cast<const uint8_t*>(std::memchr(p_, 0, static_cast<size_t>(length)));
    size_t kept = nul != nullptr ? static_cast<size_t>(nul - p_) : static_cast<size_t>(length);
    s.assign(reinterpret_cast<const char*>(p_), kept);
    // Moves past the full stored length, not just the kept part, so the next field stays aligned:
    // five bytes "ab", NUL, "cd" yield "ab" and advance by 5.
    p_ += length;
    return true;
  }
  size_t Remaining() const { return static_cast<size_t>(end_ - p_); }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

bool ReadEntry(Reader& r, ScriptIndexEntry& e) {
  uint32_t low, high;
  if (!r.U32(low) || !r.U32(high)) return false;
  e.lastWriteTime = static_cast<uint64_t>(high) << 32 | low;
  // The && chain reads left to right and stops at the first failure; its order must match the
  // writes in EncodeScriptIndex.
  return r.I32(e.type) && r.I32(e.version) && r.I32(e.archive) && r.String(e.path) &&
         r.String(e.entryName) && r.String(e.title) && r.String(e.text) && r.String(e.image) &&
         r.String(e.bgm) && r.String(e.playLevel) && r.String(e.player);
}

}  // namespace

std::vector<uint8_t> EncodeScriptIndex(const ScriptIndexList& entries) {
  std::vector<uint8_t> out(kTag, kTag + kTagSize);
  plat::AppendLe32(out, static_cast<uint32_t>(entries.size()));
  for (const ScriptIndexEntry& e : entries) {
    plat::AppendLe32(out, static_cast<uint32_t>(e.lastWriteTime));
    plat::AppendLe32(out, static_cast<uint32_t>(e.lastWriteTime >> 32));
    plat::AppendLe32(out, static_cast<uint32_t>(e.type));
    plat::AppendLe32(out, static_cast<uint32_t>(e.version));
    plat::AppendLe32(out, static_cast<uint32_t>(e.archive));
    for (const std::string* s :
         {&e.path, &e.entryName, &e.title, &e.text, &e.image, &e.bgm, &e.playLevel, &e.player}) {
      PutString(out, *s);
    }
  }
  return out;
}

bool DecodeScriptIndex(const uint8_t* data, size_t size, ScriptIndexList& entries) {
  entries.clear();
  if (data == nullptr || size < kTagSize || std::memcmp(data, kTag, kTagSize) != 0) return false;
  Reader r(data + kTagSize, size - kTagSize);
  int32_t count;
  // A tag with no complete count after it passes as an empty index, as does a negative count, for
  // which the loop never runs.
  if (!r.I32(count)) return true;
  // The count reserves no memory, so an inflated one merely ends at the first entry that fails to
  // read.
  for (int32_t i = 0; i < count; ++i) {
    // Kept: a cut-off entry would otherwise be served as a hit with a cut-off title or text
    // until its script changes; only whole entries count.
    ScriptIndexEntry e;
    if (!ReadEntry(r, e)) break;
    entries.push_back(std::move(e));
  }
  return true;
}

int CScriptIndex::Load(const std::string& file_path) {
  m_cached.clear();
  m_built.clear();
  plat::File file;
  if (!file.OpenRead(file_path)) return 0;
  int64_t size = file.Size();
  if (size < 0 || size > kMaxFileSize) return 0;
  std::vector<uint8_t> data(static_cast<size_t>(size));
  // A short read shrinks the buffer, so decoding never takes the zero filler for file content.
  data.resize(file.Read(data.data(), data.size()));
  return DecodeScriptIndex(data.data(), data.size(), m_cached) ? 1 : 0;
}

const ScriptIndexEntry* CScriptIndex::Find(const ScriptIndexEntry& key, ScriptIndexList& output) {
  for (size_t i = 0; i < m_cached.size(); ++i) {
    const ScriptIndexEntry& found = m_cached[i];
    if (found.path != key.path || found.lastWriteTime != key.lastWriteTime) continue;
    m_built.push_back(found);
    output.push_back(found);
    if (found.archive == 1) {
      for (size_t j = i + 1; j < m_cached.size() && m_cached[j].path == key.path; ++j) {
        m_built.push_back(m_cached[j]);
        output.push_back(m_cached[j]);
      }
    }
    // Points into the cached list, so it goes stale at the next Load.
    return &found;
  }
  return nullptr;
}

int CScriptIndex::Add(const ScriptIndexEntry& entry) {
  m_built.push_back(entry);
  return 1;
}

int CScriptIndex::Save(const std::string& file_path) const {
  std::vector<uint8_t> image = EncodeScriptIndex(m_built);
  plat::WriteFileAtomically(file_path, image.data(), image.size());
  return 1;
}
