// MP3 decoding to 16-bit PCM (libmpg123 in feed mode), shaped like a conversion stream: each
// Convert takes some source bytes and gives at most the room it is handed, and reports how much
// of the source it took; output that does not fit waits inside the decoder for the next call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mp3 {

class Decoder {
 public:
  Decoder();
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Opens a stream that decodes MPEG audio of this rate and channel count into signed 16-bit
  // little-endian PCM of the same rate and channels. Closes an open stream first.
  bool Open(int sample_rate, int channels);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  int SampleRate() const { return rate_; }
  int Channels() const { return channels_; }

  // Decodes into dst (room: dst_capacity bytes) from at most src_len source bytes. Output left
  // in the decoder from earlier calls comes first. False when the stream is not open or the
  // decoder failed; `produced` and `consumed` are set either way.
  bool Convert(const uint8_t* src, size_t src_len, uint8_t* dst, size_t dst_capacity,
               size_t* produced, size_t* consumed);

  // Forgets the source and output held inside (the next Convert starts a new stream): for
  // jumps in the source.
  bool Reset();

 private:
  struct Handle;
  Handle* handle_ = nullptr;
  int rate_ = 0;
  int channels_ = 0;
};

}  // namespace mp3
