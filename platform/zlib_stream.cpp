/*
 * Wraps zlib for whole buffers in both directions and for compression piece by piece. The
 * whole-buffer functions fill the caller's container and empty it on failure. The deflater keeps
 * its z_stream across calls: Feed sets the input, Finish ends the stream, and both leave the
 * output loop to Run. Feed any number of pieces first, then call Finish once.
 */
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
    // Refill only when zlib has used up the previous piece, since next_in still points into it
    // until then.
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
    // With limit 100 and chunk 64, the first 64 bytes are kept; another 64 would make 128, so the
    // loop ends and the output is emptied.
    if (out->size() + have > limit) break;
    out->insert(out->end(), window.data(), window.data() + have);
    if (ret == Z_STREAM_END) {
      ok = true;
      break;
    }
    // Nothing came out and nothing is left to put in: the stream was cut short.
    if (have == 0 && zs.avail_in == 0 && in_left == 0) break;
    // No progress was possible although input remains, so another round would repeat without end.
    if (ret == Z_BUF_ERROR && zs.avail_in != 0) break;
  }
  inflateEnd(&zs);
  if (!ok) out->clear();
  return ok;
}

bool DeflateZlib(const uint8_t* data, size_t size, int level, std::string* out) {
  // packed goes into compress2 as the buffer's capacity and comes back as the bytes written, hence
  // the resize at the end.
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

ZlibDeflater::ZlibDeflater(int level) {
  auto* s = new z_stream{};
  // On failure state_ stays null, which Feed, Finish and the destructor test for.
  if (deflateInit(s, level) != Z_OK) {
    delete s;
    return;
  }
  state_ = s;
}

ZlibDeflater::~ZlibDeflater() {
  if (state_ == nullptr) return;
  auto* s = static_cast<z_stream*>(state_);
  deflateEnd(s);
  delete s;
}

bool ZlibDeflater::Run(bool finish, const Sink& sink, std::string* error) {
  auto* s = static_cast<z_stream*>(state_);
  uint8_t out[16384];
  for (;;) {
    s->next_out = out;
    s->avail_out = sizeof out;
    const int r = deflate(s, finish ? Z_FINISH : Z_NO_FLUSH);
    if (r != Z_OK && r != Z_STREAM_END) {
      // zlib leaves no message for some codes (a buffer error among them).
      if (error != nullptr) *error = s->msg != nullptr ? s->msg : zError(r);
      return false;
    }
    const size_t produced = sizeof out - s->avail_out;
    if (produced > 0) sink(out, produced);
    if (r == Z_STREAM_END) return true;
    // A full buffer may mean zlib holds more output, so only spare room with all input used ends a
    // Feed.
    if (!finish && s->avail_in == 0 && s->avail_out != 0) return true;
  }
}

bool ZlibDeflater::Feed(const uint8_t* data, size_t size, const Sink& sink, std::string* error) {
  if (state_ == nullptr) {
    if (error != nullptr) *error = zError(Z_STREAM_ERROR);
    return false;
  }
  auto* s = static_cast<z_stream*>(state_);
  // zlib counts its input in 32 bits: a larger piece goes in parts.
  while (size > 0) {
    // 3 GiB goes in as three pieces of 1 GiB.
    const size_t piece = std::min<size_t>(size, 1u << 30);
    s->next_in = const_cast<Bytef*>(data);
    s->avail_in = static_cast<uInt>(piece);
    if (!Run(false, sink, error)) return false;
    data += piece;
    size -= piece;
  }
  return true;
}

bool ZlibDeflater::Finish(const Sink& sink, std::string* error) {
  if (state_ == nullptr) {
    if (error != nullptr) *error = zError(Z_STREAM_ERROR);
    return false;
  }
  auto* s = static_cast<z_stream*>(state_);
  s->next_in = nullptr;
  s->avail_in = 0;
  return Run(true, sink, error);
}

}  // namespace plat
