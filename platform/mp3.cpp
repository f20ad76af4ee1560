/*
 * Wraps one mpg123 handle in feed mode. Open fixes the output format, Convert alternates between
 * draining decoded PCM and feeding small pieces of source, and Reset reopens the feed on the same
 * handle, keeping that format.
 */
#include "platform/mp3.h"

#include <mpg123.h>

#include <algorithm>
#include <mutex>

namespace mp3 {

namespace {

// Source bytes fed per step: a few frames, so that a call stops feeding soon after its output
// room is full and the surplus kept inside the decoder stays small.
constexpr size_t kFeedPiece = 1024;

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

}  // namespace

struct Decoder::Handle {
  mpg123_handle* mh = nullptr;
};

Decoder::Decoder() = default;

Decoder::~Decoder() { Close(); }

bool Decoder::Open(int sample_rate, int channels) {
  // Closing comes before the checks, so a failed Open leaves no stream; SampleRate and Channels
  // still give the last successful values.
  Close();
  if (sample_rate <= 0 || (channels != 1 && channels != 2)) return false;
  InitLibrary();
  int err = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (mh == nullptr) return false;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // Clearing the permitted formats first makes the one added next the sole output the decoder may
  // choose.
  if (mpg123_format_none(mh) != MPG123_OK ||
      mpg123_format(mh, sample_rate, channels == 1 ? MPG123_MONO : MPG123_STEREO,
                    MPG123_ENC_SIGNED_16) != MPG123_OK ||
      mpg123_open_feed(mh) != MPG123_OK) {
    mpg123_delete(mh);
    return false;
  }
  handle_ = new Handle{mh};
  rate_ = sample_rate;
  channels_ = channels;
  return true;
}

void Decoder::Close() {
  if (handle_ == nullptr) return;
  mpg123_delete(handle_->mh);
  delete handle_;
  handle_ = nullptr;
}

bool Decoder::Reset() {
  if (handle_ == nullptr) return false;
  return mpg123_open_feed(handle_->mh) == MPG123_OK;
}

bool Decoder::Convert(const uint8_t* src, size_t src_len, uint8_t* dst, size_t dst_capacity,
                      size_t* produced, size_t* consumed) {
  *produced = 0;
  *consumed = 0;
  if (handle_ == nullptr) return false;
  mpg123_handle* mh = handle_->mh;
  // Reading comes before feeding, so held output goes out first and a full dst takes no more
  // source. With room to spare, 2500 source bytes go in as 1024, 1024 and 452.
  while (*produced < dst_capacity) {
    size_t done = 0;
    int r = mpg123_read(mh, dst + *produced, dst_capacity - *produced, &done);
    *produced += done;
    if (r == MPG123_NEW_FORMAT || (r == MPG123_OK && done > 0)) continue;
    // No error but no bytes either: stopping here keeps the loop from spinning.
    if (r == MPG123_OK) break;
    if (r == MPG123_NEED_MORE || r == MPG123_DONE) {
      // Running out of source is a normal end, and the call still returns true.
      if (*consumed >= src_len) break;
      size_t piece = std::min(kFeedPiece, src_len - *consumed);
      if (mpg123_feed(mh, src + *consumed, piece) != MPG123_OK) return false;
      *consumed += piece;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace mp3
