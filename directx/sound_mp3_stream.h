// The MP3 sound: a raw MP3 or a WAVE holding MP3, decoded whole into a static buffer when small,
// else streamed through the streaming machinery, chunk by chunk, with loop points measured by
// the time decoded so far.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "directx/acm_mp3.h"
#include "directx/sound_stream.h"

class SoundDataMp3Stream : public SoundDataStreamBase {
 public:
  // Decoded sizes up to this are decoded whole at load; larger sounds are streamed.
  static constexpr uint32_t kMaxWholeDecodeBytes = 0x1FFFF;
  // Source bytes per conversion, and the PCM room each conversion gets.
  static constexpr uint32_t kChunkBytes = 44100;
  // One part of the work area (conversion output, carried-over output, conversion input).
  static constexpr uint32_t kWorkPartBytes = 65536;

  SoundDataMp3Stream();
  ~SoundDataMp3Stream() override;
  int Load(const std::string& name) override;
  void Play(int loopCount, double loopStart, double loopEnd) override;
  void Stop() override;
  bool IsPlaying() override;

  bool IsStreamed() const { return streamed_; }
  int32_t GetDecodedSize() const { return decodedSize_; }
  // For tests: the decoder to use instead of the one Load would make.
  void SetDecoderForTest(std::unique_ptr<CAcmBase> decoder) { testDecoder_ = std::move(decoder); }

 protected:
  uint32_t FillData(uint8_t* dst, uint32_t n) override;
  void Rewind() override;

 private:
  // Delivers up to n bytes of PCM (carried-over output first); fewer only at the end of a
  // single play, or when the decoder fails.
  uint32_t Decode(uint8_t* dst, uint32_t n);
  int LoadWhole();

  std::unique_ptr<CAcmBase> decoder_;
  std::unique_ptr<CAcmBase> testDecoder_;
  int32_t decodedSize_ = 0;
  std::vector<uint8_t> data_;
  size_t readPos_ = 0;
  int32_t carried_ = 0;
  std::vector<uint8_t> work_;
  double elapsed_ = 0.0;
  int64_t loopStartPos_ = -1;  // none remembered yet
  bool streamed_ = false;
};
