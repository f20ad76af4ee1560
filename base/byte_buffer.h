// DataBuffer: a growable byte buffer with one read/write position, in which records (replay key
// data, the replay copy of common data) are built and taken apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class DataBuffer {
 public:
  DataBuffer();
  explicit DataBuffer(const std::vector<uint8_t>& bytes);
  DataBuffer(const void* data, size_t size);

  // Copies n bytes to the position, growing the buffer (new bytes 0) when it is too short;
  // the position moves past them.
  void Write(const void* source, size_t n);
  // Copies n bytes from the position, which moves past them. Reading past the end (damaged
  // input) copies the bytes that exist, zero-fills the rest of the destination, leaves the
  // position at the end and returns false.
  bool Read(void* destination, size_t n);

  size_t GetPosition() const { return position_; }
  void SetPosition(size_t position) { position_ = position; }
  const std::vector<uint8_t>& GetBytes() const { return bytes_; }
  const uint8_t* GetPointer() const { return bytes_.data(); }
  size_t GetSize() const { return bytes_.size(); }

 private:
  size_t position_ = 0;
  std::vector<uint8_t> bytes_;
};
