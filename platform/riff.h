// RIFF and WAVE reading, bounds-checked: the chunk search of a WAVE file held in memory, and
// the header walk of a WAVE file read piece by piece from an open file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace riff {

using Bytes = std::span<const uint8_t>;

constexpr uint32_t FourCC(const char (&s)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

// A chunk found in a buffer: its id, the size its header declares, and its data clamped to the
// bytes that are really there (a truncated file gives a shorter span, never a read past it).
struct Chunk {
  uint32_t id = 0;
  uint32_t declared_size = 0;
  Bytes data;
  size_t next = 0;  // offset, in the searched span, of the chunk after this one
};

// The top-level "RIFF" chunk whose form type is `form`; its data start after the form type.
std::optional<Chunk> FindForm(Bytes bytes, uint32_t form);
// The first chunk `id` at or after offset `from` of `parent` (chunks in sequence, each padded
// to an even size).
std::optional<Chunk> FindChunk(Bytes parent, uint32_t id, size_t from = 0);

// The wave format header (the 18 bytes of WAVEFORMATEX; a 16-byte "fmt " chunk has no extra
// size, which reads as 0).
struct WaveFormat {
  uint16_t format_tag = 0;
  uint16_t channels = 0;
  uint32_t samples_per_sec = 0;
  uint32_t avg_bytes_per_sec = 0;
  uint16_t block_align = 0;
  uint16_t bits_per_sample = 0;
  uint16_t extra_size = 0;
};
// The wave format header at p, of which n bytes are there (fields past them read as 0).
WaveFormat ReadWaveFormat(const uint8_t* p, size_t n);
// Shortest "fmt " chunk accepted: the 16 bytes every wave format has.
constexpr uint32_t kMinFormatBytes = 16;

struct WaveMemory {
  WaveFormat format;
  Bytes data;  // the "data" chunk's bytes (clamped to the buffer)
};

// A RIFF WAVE file in memory: the form "WAVE", then "fmt " (16 bytes or more), then "data"
// after it. Nothing when any of them is missing or the format chunk is too short.
std::optional<WaveMemory> ReadWaveMemory(Bytes bytes);

// Sequential reading of an open file, for the header walk.
class Reader {
 public:
  virtual ~Reader() = default;
  // Bytes read into `dst` (fewer at the end of the file).
  virtual size_t Read(void* dst, size_t n) = 0;
  // Moves forward by n bytes; false when that passes the end of the file.
  virtual bool Skip(uint32_t n) = 0;
};

struct WaveStreamHeader {
  WaveFormat format;
  uint32_t data_size = 0;  // as declared; the reader of the data clamps it to the file
  uint64_t data_offset = 0;  // offset of the first data byte in the file
};

// Reads "RIFF", the size, "WAVE", then walks the chunks by their sizes: "fmt " (16 bytes or
// more, its extra bytes skipped), any other chunks skipped, up to the header of "data". The
// reader is left at the first data byte. Nothing when the walk meets the end of the file.
std::optional<WaveStreamHeader> ReadWaveStreamHeader(Reader& reader);

}  // namespace riff
