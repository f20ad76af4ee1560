/*
 * Finds the format and sample data of a WAVE file by two separate routes. For a buffer,
 * ReadWaveMemory narrows the bytes to the form's data, then searches it for the format and the
 * data after it; both searches step through ChunkAt, which keeps spans inside the buffer. For an
 * open file, ReadWaveStreamHeader walks forward once and must keep its own count of the position.
 * Both routes decode the format with ReadWaveFormat.
 */
#include "platform/riff.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
namespace riff {

namespace {

constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kWaveFormatBytes = 18;

// The chunk whose header starts at `at`, or nothing when its header does not fit.
std::optional<Chunk> ChunkAt(Bytes bytes, size_t at) {
  // Testing `at` first keeps the unsigned subtraction from wrapping.
  if (at > bytes.size() || bytes.size() - at < kChunkHeaderBytes) return std::nullopt;
  Chunk c;
  c.id = plat::ReadLe32(bytes.data() + at);
  c.declared_size = plat::ReadLe32(bytes.data() + at + 4);
  size_t start = at + kChunkHeaderBytes;
  size_t avail = bytes.size() - start;
  c.data = bytes.subspan(start, std::min<size_t>(c.declared_size, avail));
  // Summed in 64 bits, since a declared 0xFFFFFFFF plus its pad byte would wrap to 0. A size of 5
  // at offset 0 pads to 6, so the next header is at 14.
  uint64_t padded = static_cast<uint64_t>(c.declared_size) + (c.declared_size & 1);
  c.next = padded >= avail ? bytes.size() : start + static_cast<size_t>(padded);
  return c;
}

}  // namespace

WaveFormat ReadWaveFormat(const uint8_t* p, size_t n) {
  uint8_t raw[kWaveFormatBytes] = {};
  std::memcpy(raw, p, std::min(n, kWaveFormatBytes));
  WaveFormat f;
  f.format_tag = plat::ReadLe16(raw);
  f.channels = plat::ReadLe16(raw + 2);
  f.samples_per_sec = plat::ReadLe32(raw + 4);
  f.avg_bytes_per_sec = plat::ReadLe32(raw + 8);
  f.block_align = plat::ReadLe16(raw + 12);
  f.bits_per_sample = plat::ReadLe16(raw + 14);
  f.extra_size = plat::ReadLe16(raw + 16);
  return f;
}

std::optional<Chunk> FindForm(Bytes bytes, uint32_t form) {
  size_t at = 0;
  while (auto c = ChunkAt(bytes, at)) {
    if (c->id == FourCC("RIFF") && c->data.size() >= 4 && plat::ReadLe32(c->data.data()) == form) {
      // Only the data move past the form type; `next` still counts from the start of `bytes`.
      c->data = c->data.subspan(4);
      return c;
    }
    if (c->next <= at) break;
    at = c->next;
  }
  return std::nullopt;
}

std::optional<Chunk> FindChunk(Bytes parent, uint32_t id, size_t from) {
  size_t at = from;
  while (auto c = ChunkAt(parent, at)) {
    if (c->id == id) return c;
    if (c->next <= at) break;
    at = c->next;
  }
  return std::nullopt;
}

std::optional<WaveMemory> ReadWaveMemory(Bytes bytes) {
  auto form = FindForm(bytes, FourCC("WAVE"));
  if (!form) return std::nullopt;
  auto fmt = FindChunk(form->data, FourCC("fmt "));
  if (!fmt || fmt->data.size() < kMinFormatBytes) return std::nullopt;
  // `fmt->next` is an offset in the same span, so it can start this search; a "data" chunk before
  // the format is passed over.
  auto data = FindChunk(form->data, FourCC("data"), fmt->next);
  if (!data) return std::nullopt;
  WaveMemory w;
  // A 16-byte chunk has no extra-size field: only the chunk's own bytes are read.
  w.format = ReadWaveFormat(fmt->data.data(), fmt->data.size());
  w.data = data->data;
  return w;
}

std::optional<WaveStreamHeader> ReadWaveStreamHeader(Reader& reader) {
  uint8_t head[12];
  if (reader.Read(head, sizeof head) != sizeof head) return std::nullopt;
  if (plat::ReadLe32(head) != FourCC("RIFF") || plat::ReadLe32(head + 8) != FourCC("WAVE")) return std::nullopt;
  uint64_t pos = sizeof head;
  std::optional<WaveFormat> format;
  for (;;) {
    uint8_t ch[kChunkHeaderBytes];
    if (reader.Read(ch, sizeof ch) != sizeof ch) return std::nullopt;
    pos += sizeof ch;
    uint32_t id = plat::ReadLe32(ch);
    uint32_t size = plat::ReadLe32(ch + 4);
    if (id == FourCC("data")) {
      if (!format) return std::nullopt;
      WaveStreamHeader h;
      h.format = *format;
      h.data_size = size;
      // With a 16-byte format directly before the data, this is 12 + 8 + 16 + 8 = 44.
      h.data_offset = pos;
      return h;
    }
    uint64_t skip = static_cast<uint64_t>(size) + (size & 1);
    if (id == FourCC("fmt ")) {
      if (size < kMinFormatBytes) return std::nullopt;
      uint8_t raw[kWaveFormatBytes] = {};
      size_t want = std::min<size_t>(size, kWaveFormatBytes);
      if (reader.Read(raw, want) != want) return std::nullopt;
      format = ReadWaveFormat(raw, want);
      // What remains is the extra bytes and the pad: a size of 40 leaves 22, a size of 16 leaves
      // 0, so Skip must accept 0.
      skip -= want;
      pos += want;
    }
    // A size of 0xFFFFFFFF pads to 2^32, which the cast would turn into a skip of 0.
    if (skip > 0xFFFFFFFFu || !reader.Skip(static_cast<uint32_t>(skip))) return std::nullopt;
    pos += skip;
  }
}

}  // namespace riff
