#include "platform/m3d_check.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "platform/byte_order.h"
#include "platform/m3d.h"

namespace m3d {

namespace {

enum class Kind { kText, kBinary, kCompressedText, kCompressedBinary };

bool ReadHeader(const uint8_t* data, size_t size, Kind* kind, int* float_bits,
                std::string* error) {
  if (size < kHeaderBytes || std::memcmp(data, "xof ", 4) != 0) {
    *error = "no .x file header";
    return false;
  }
  const char* format = reinterpret_cast<const char*>(data + 8);
  if (std::memcmp(format, "txt ", 4) == 0) {
    *kind = Kind::kText;
  } else if (std::memcmp(format, "bin ", 4) == 0) {
    *kind = Kind::kBinary;
  } else if (std::memcmp(format, "tzip", 4) == 0) {
    *kind = Kind::kCompressedText;
  } else if (std::memcmp(format, "bzip", 4) == 0) {
    *kind = Kind::kCompressedBinary;
  } else {
    *error = "unknown .x format";
    return false;
  }
  const char* bits = reinterpret_cast<const char*>(data + 12);
  if (std::memcmp(bits, "0032", 4) == 0) {
    *float_bits = 32;
  } else if (std::memcmp(bits, "0064", 4) == 0) {
    *float_bits = 64;
  } else {
    *error = "unknown float size";
    return false;
  }
  return true;
}

// The MSZIP body of a compressed file: a 32-bit total size, then blocks of a 16-bit inflated
// size, a 16-bit stored size, "CK" and a raw deflate stream that may refer to the block before.
// Read as the importer has always read it (the inflated sizes are not trusted).
bool Inflate(const uint8_t* data, size_t size, std::vector<uint8_t>* out, std::string* error,
             size_t* inflated) {
  // The total size and the first block's inflated size.
  constexpr size_t kSkipped = 6;
  if (size < kHeaderBytes + kSkipped) {
    *error = "compressed file too short";
    return false;
  }
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
    *error = "inflater unavailable";
    return false;
  }
  bool ok = true;
  std::vector<uint8_t> block(kCompressedBlockBytes);
  size_t pos = kHeaderBytes + kSkipped;
  while (pos < size && size - pos > 3) {
    size_t stored = plat::ReadLe16(data + pos);
    if (data[pos + 2] != 'C' || data[pos + 3] != 'K') {
      *error = "compressed block without its signature";
      ok = false;
      break;
    }
    pos += 4;
    // The stored size counts the signature, so a block's data ends 2 bytes before it says;
    // those 2 bytes are the next block's inflated size, which is skipped with it.
    if (stored > size - pos + 2) {
      *error = "compressed block cut short";
      ok = false;
      break;
    }
    size_t in = stored < size - pos ? stored : size - pos;
    stream.next_in = const_cast<Bytef*>(data + pos);
    stream.avail_in = static_cast<uInt>(in);
    stream.next_out = block.data();
    stream.avail_out = static_cast<uInt>(block.size());
    int ret = inflate(&stream, Z_SYNC_FLUSH);
    if (ret != Z_OK && ret != Z_STREAM_END) {
      *error = "damaged compressed block";
      ok = false;
      break;
    }
    size_t produced = block.size() - stream.avail_out;
    *inflated += produced;
    if (out->size() + produced > kMaxInflatedBytes) {
      *error = "compressed file inflates beyond the limit";
      ok = false;
      break;
    }
    out->insert(out->end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(produced));
    inflateReset(&stream);
    if (produced > 0) inflateSetDictionary(&stream, block.data(), static_cast<uInt>(produced));
    pos += stored;
  }
  inflateEnd(&stream);
  return ok;
}

// Where a text body starts: after the rest of the header's line.
size_t TextBodyStart(const uint8_t* data, size_t size) {
  size_t i = kHeaderBytes;
  while (i < size) {
    uint8_t c = data[i++];
    if (c == '\n' || c == '\r') break;
  }
  return i;
}

}  // namespace

bool PrepareX(const uint8_t* data, size_t size, std::string* text, std::string* error,
              PrepareWork* work) {
  PrepareWork unused;
  if (work == nullptr) work = &unused;
  *work = PrepareWork{};
  if (size > kMaxFileBytes) {
    *error = "mesh file larger than the limit";
    return false;
  }
  Kind kind;
  int float_bits = 32;
  if (!ReadHeader(data, size, &kind, &float_bits, error)) return false;
  std::vector<uint8_t> inflated;
  const uint8_t* body = data + kHeaderBytes;
  size_t body_size = size - kHeaderBytes;
  bool binary = kind == Kind::kBinary || kind == Kind::kCompressedBinary;
  if (kind == Kind::kCompressedText || kind == Kind::kCompressedBinary) {
    if (!Inflate(data, size, &inflated, error, &work->inflated_bytes)) return false;
    body = inflated.data();
    body_size = inflated.size();
  } else if (kind == Kind::kText) {
    size_t start = TextBodyStart(data, size);
    body = data + start;
    body_size = size - start;
  }
  if (!binary) {
    // Editors of old ended files with NULs or a DOS end-of-file mark.
    while (body_size > 0 && (body[body_size - 1] == '\0' || body[body_size - 1] == 0x1A)) {
      --body_size;
    }
  }
  return TranslateX(body, body_size, binary, float_bits, text, error, &work->looks);
}

}  // namespace m3d
