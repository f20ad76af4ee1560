// Byte streams and the growable memory buffer of the library: nexo::Writer and nexo::Reader,
// and nexo::ByteBuffer, whose one position serves both writing and reading.
#pragma once

#include <cstdint>

namespace nexo {

class Writer {
 public:
  virtual ~Writer() = default;
  // The number of bytes written.
  virtual int32_t Write(const void* data, int32_t length) = 0;
};

class Reader {
 public:
  virtual ~Reader() = default;
  // The number of bytes read; fewer than asked at the end of the data.
  virtual int32_t Read(void* data, int32_t length) = 0;
};

class ByteBuffer : public Writer, public Reader {
 public:
  ByteBuffer() = default;
  ~ByteBuffer() override;
  ByteBuffer(const ByteBuffer& other);
  ByteBuffer& operator=(const ByteBuffer& other);

  // Reallocates to exactly n zero bytes, keeping the first min(n, size) bytes; reserve and size
  // become n, the position stays. A negative n throws std::length_error.
  void SetSize(int32_t n);
  // Grows to twice the needed size when position + length passes the reserve; a buffer that
  // would pass 2 GiB throws std::length_error instead of wrapping its size.
  int32_t Write(const void* data, int32_t length) override;
  // Copies at most the bytes between the position and the size, and returns how many: a reader
  // over outside data must not be able to read past the buffer.
  int32_t Read(void* data, int32_t length) override;
  // The byte at index; index may equal the size (the end). Beyond it throws
  // "ByteBuffer:インデックスエラー".
  uint8_t* GetPointer(int32_t index);
  const uint8_t* GetPointer(int32_t index) const;

  int32_t GetSize() const { return size_; }
  uint32_t GetReserve() const { return reserve_; }
  int32_t GetPosition() const { return position_; }
  // Moves the shared position (clamped to 0..size).
  void Seek(int32_t position);

 private:
  uint32_t reserve_ = 0;
  int32_t size_ = 0;
  int32_t position_ = 0;
  uint8_t* data_ = nullptr;
};

}  // namespace nexo
