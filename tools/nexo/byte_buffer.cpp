/*
 * Keeps a heap array with a reserve, a size and one position shared by Read and Write. Growth goes
 * through SetSize, which replaces the array, so a pointer taken with GetPointer is dead after
 * SetSize or after a Write that has to grow.
 */
#include "tools/nexo/byte_buffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/cp932.h"
#include "tools/nexo/texts.h"

namespace nexo {

ByteBuffer::~ByteBuffer() { delete[] data_; }

ByteBuffer::ByteBuffer(const ByteBuffer& other) { *this = other; }

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
  if (this == &other) return *this;
  // Allocated before the old array is freed, so a failed allocation leaves this buffer as it was.
  uint8_t* copy = other.reserve_ > 0 ? new uint8_t[other.reserve_]() : nullptr;
  if (other.size_ > 0) std::memcpy(copy, other.data_, static_cast<size_t>(other.size_));
  delete[] data_;
  data_ = copy;
  reserve_ = other.reserve_;
  size_ = other.size_;
  position_ = other.position_;
  return *this;
}

void ByteBuffer::SetSize(int32_t n) {
  if (n < 0) throw std::length_error(cp932::Lit(text::kByteBufferTooLarge));
  uint8_t* fresh = n > 0 ? new uint8_t[static_cast<size_t>(n)]() : nullptr;
  int32_t keep = std::min(n, size_);
  if (keep > 0) std::memcpy(fresh, data_, static_cast<size_t>(keep));
  delete[] data_;
  data_ = fresh;
  reserve_ = static_cast<uint32_t>(n);
  size_ = n;
}

int32_t ByteBuffer::Write(const void* data, int32_t length) {
  if (length <= 0) return 0;
  int64_t end = static_cast<int64_t>(position_) + length;
  int32_t old_size = size_;
  if (end > static_cast<int64_t>(reserve_)) {
    // A first write of 4 bytes gives a reserve of 8 and a size of 4; the next 4 bytes fit, and one
    // more makes the reserve 18.
    int64_t grown = 2 * end;
    // Near the 2 GiB limit the doubling is given up for the exact need.
    if (grown > INT32_MAX) grown = end;
    if (grown > INT32_MAX) throw std::length_error(cp932::Lit(text::kByteBufferTooLarge));
    SetSize(static_cast<int32_t>(grown));
  }
  std::memcpy(data_ + position_, data, static_cast<size_t>(length));
  position_ = static_cast<int32_t>(end);
  // Not the doubled reserve that SetSize left: only bytes written count.
  size_ = std::max(old_size, position_);
  return length;
}

int32_t ByteBuffer::Read(void* data, int32_t length) {
  // SetSize can leave the position beyond a reduced size; such a read gets 0 bytes.
  if (length <= 0 || position_ >= size_) return 0;
  int32_t n = std::min(length, size_ - position_);
  std::memcpy(data, data_ + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

uint8_t* ByteBuffer::GetPointer(int32_t index) {
  // An empty buffer accepts index 0 and returns its null pointer, which lets
  // ZipCompressor::Compress take an empty table.
  if (index < 0 || index > size_) throw std::out_of_range(cp932::Lit(text::kByteBufferIndex));
  return data_ + index;
}

const uint8_t* ByteBuffer::GetPointer(int32_t index) const {
  if (index < 0 || index > size_) throw std::out_of_range(cp932::Lit(text::kByteBufferIndex));
  return data_ + index;
}

void ByteBuffer::Seek(int32_t position) { position_ = std::clamp(position, 0, size_); }

}  // namespace nexo
