// The replay input block: the serialised key changes of one stage as replay files store them.
//
//   offset  size    field
//   0       11      "REPLAYDATA" and one zero byte
//   11      4       int32 n: number of recorded keys
//   15      4n      int32 virtual key ids, in the order of the input object's virtual-key list
//   15+4n   4       int32 m: number of events
//   19+4n   12m     events {int32 frame, int32 key id, int32 key state}, in list order
//
// Little-endian, no padding. Replay files come from other players: a block is outside input and
// is read only within the bytes its record holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One change of a virtual key: from `frame` on, the key reads `state`.
struct ReplayInputEvent {
  int32_t frame;
  int32_t id;
  int32_t state;
  bool operator==(const ReplayInputEvent&) const = default;
};

constexpr size_t kReplayTagSize = 11;
constexpr char kReplayTag[kReplayTagSize] = {'R', 'E', 'P', 'L', 'A', 'Y', 'D', 'A', 'T', 'A', 0};
// Size of a block with no keys and no events.
constexpr size_t kReplayBlockFixedSize = kReplayTagSize + 4 + 4;

struct ReplayInputBlockContents {
  std::vector<int32_t> key_ids;
  std::vector<ReplayInputEvent> events;
};

// Bytes of a block with that many keys and events.
constexpr uint64_t ReplayInputBlockSize(uint64_t keys, uint64_t events) {
  return kReplayBlockFixedSize + 4 * keys + 12 * events;
}

// Reads the block in the `size` bytes at `data`. False, with `out` untouched, when the tag is
// missing, a count is negative, or the keys or events would run past `size`. Bytes after the
// events are ignored.
bool ParseReplayInputBlock(const uint8_t* data, size_t size, ReplayInputBlockContents& out);

// Writes a block at `out` (ReplayInputBlockSize(ids, events) bytes) and returns the byte after it.
uint8_t* WriteReplayInputBlock(uint8_t* out, const std::vector<int32_t>& key_ids,
                               const std::vector<ReplayInputEvent>& events);
