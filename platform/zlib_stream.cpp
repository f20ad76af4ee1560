#include "platform/zlib_stream.h"

#include <algorithm>
#include <zlib.h>

namespace plat {

bool InflateZlib(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>* out,
                 size_t chunk) {
  out->clear();
  if (chunk == 0) return false;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  const uint8_t* in = data;
  size_t in_left = size;
  std::vector<uint8_t> window(chunk);
  bool ok = false;
  for (;;) {
    if (zs.avail_in == 0 && in_left > 0) {
      const size_t piece = std::min(in_left, chunk);
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = static_cast<uInt>(piece);
      in += piece;
      in_left -= piece;
    }
    zs.next_out = window.data();
    zs.avail_out = static_cast<uInt>(window.size());
    const int ret = inflate(&zs, Z_NO_FLUSH);
    if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) break;
    const size_t have = window.size() - zs.avail_out;
    if (out->size() + have > limit) break;
    out->insert(out->end(), window.data(), window.data() + have);
    if (ret == Z_STREAM_END) {
      ok = true;
      break;
    }
    // Nothing came out and nothing is left to put in: the stream was cut short.
    if (have == 0 && zs.avail_in == 0 && in_left == 0) break;
    if (ret == Z_BUF_ERROR && zs.avail_in != 0) break;
  }
  inflateEnd(&zs);
  if (!ok) out->clear();
  return ok;
}

bool DeflateZlib(const uint8_t* data, size_t size, int level, std::string* out) {
  uLongf packed = compressBound(static_cast<uLong>(size));
  out->assign(packed, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out->data()), &packed, data, static_cast<uLong>(size),
                level) != Z_OK) {
    out->clear();
    return false;
  }
  out->resize(packed);
  return true;
}

}  // namespace plat
