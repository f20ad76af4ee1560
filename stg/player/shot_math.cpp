#include "stg/player/shot_math.h"

#include <bit>
#include <cstddef>

namespace {

// One remembered angle: its bits with bit 32 set (a zero key is an empty slot), cos and sin.
struct DirectionSlot {
  uint64_t key = 0;
  ShotDirection d;
};

// Direct-mapped by a multiplicative hash of the bits; 96 KiB a thread, so the lookups stay in
// the second-level cache while a frame walks the bullets. Per thread, so that two plays on two
// threads never share a slot.
constexpr int kDirectionSlotBits = 12;
thread_local constinit DirectionSlot t_directionSlots[size_t{1} << kDirectionSlotBits];

}  // namespace

ShotDirection ShotDirectionOf(float degrees) {
  const uint32_t bits = std::bit_cast<uint32_t>(degrees);
  const uint64_t key = (uint64_t{1} << 32) | bits;
  DirectionSlot& slot = t_directionSlots[(bits * 0x9E3779B1u) >> (32 - kDirectionSlotBits)];
  if (slot.key != key) {
    slot.d = ComputeShotDirection(degrees);
    slot.key = key;
  }
  return slot.d;
}
