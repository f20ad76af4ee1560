/*
 * Packs a stage's key changes into a flat byte block and unpacks them again. Reading checks both
 * counts against the record's size before it copies an element, while writing checks nothing and
 * relies on its caller for the room.
 */
#include "directx/replay_input_block.h"

#include <cstring>

#include "platform/byte_order.h"

namespace {

int32_t ReadInt32(const uint8_t* p) {
  return static_cast<int32_t>(plat::ReadLe32(p));
}

uint8_t* WriteInt32(uint8_t* p, int32_t value) {
  plat::WriteLe32(p, static_cast<uint32_t>(value));
  return p + 4;
}

}  // namespace

bool ParseReplayInputBlock(const uint8_t* data, size_t size, ReplayInputBlockContents& out) {
  if (data == nullptr || size < kReplayTagSize + 4) return false;
  if (std::memcmp(data, kReplayTag, kReplayTagSize) != 0) return false;
  const int32_t n = ReadInt32(data + kReplayTagSize);
  if (n < 0) return false;
  // 64-bit sizes: n and m up to 2^31 cannot wrap.
  const uint64_t events_at = kReplayTagSize + 4 + 4 * static_cast<uint64_t>(n);
  // The second count sits behind the ids, so its own four bytes must fit first: with n = 2 it
  // starts at offset 23 and size must be at least 27.
  if (events_at + 4 > size) return false;
  const int32_t m = ReadInt32(data + events_at);
  if (m < 0 || ReplayInputBlockSize(static_cast<uint64_t>(n), static_cast<uint64_t>(m)) > size)
    return false;

  ReplayInputBlockContents read;
  read.key_ids.reserve(static_cast<size_t>(n));
  const uint8_t* p = data + kReplayTagSize + 4;
  for (int32_t i = 0; i < n; ++i, p += 4) read.key_ids.push_back(ReadInt32(p));
  // Steps over the event count, already read as m.
  p += 4;
  read.events.reserve(static_cast<size_t>(m));
  for (int32_t i = 0; i < m; ++i, p += 12)
    read.events.push_back({ReadInt32(p), ReadInt32(p + 4), ReadInt32(p + 8)});
  out = std::move(read);
  return true;
}

// The field order must match ParseReplayInputBlock. One key and two events take 19 + 4 + 24 = 47
// bytes.
uint8_t* WriteReplayInputBlock(uint8_t* out, const std::vector<int32_t>& key_ids,
                               const std::vector<ReplayInputEvent>& events) {
  std::memcpy(out, kReplayTag, kReplayTagSize);
  uint8_t* p = WriteInt32(out + kReplayTagSize, static_cast<int32_t>(key_ids.size()));
  for (int32_t id : key_ids) p = WriteInt32(p, id);
  p = WriteInt32(p, static_cast<int32_t>(events.size()));
  for (const ReplayInputEvent& e : events) {
    p = WriteInt32(p, e.frame);
    p = WriteInt32(p, e.id);
    p = WriteInt32(p, e.state);
  }
  return p;
}
