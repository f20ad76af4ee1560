/*
 * Reads and writes move one shared position, so a record just written is read back only after
 * SetPosition returns to its start.
 */
#include "base/byte_buffer.h"

#include <cstring>

DataBuffer::DataBuffer() = default;

DataBuffer::DataBuffer(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

DataBuffer::DataBuffer(const void* data, size_t size)
    : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

void DataBuffer::Write(const void* source, size_t n) {
  if (n == 0) return;
  // A position beyond the end leaves a zero-filled gap: 4 bytes, position 6 and n 2 give 8 bytes.
  if (bytes_.size() < position_ + n) bytes_.resize(position_ + n, 0);
  std::memcpy(bytes_.data() + position_, source, n);
  position_ += n;
}

bool DataBuffer::Read(void* destination, size_t n) {
  if (n == 0) return true;
  // Tested first because the unsigned subtraction would wrap for a position past the end.
  size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
  if (available >= n) {
    std::memcpy(destination, bytes_.data() + position_, n);
    position_ += n;
    return true;
  }
  if (available > 0) std::memcpy(destination, bytes_.data() + position_, available);
  std::memset(static_cast<uint8_t*>(destination) + available, 0, n - available);
  position_ = bytes_.size();
  return false;
}
