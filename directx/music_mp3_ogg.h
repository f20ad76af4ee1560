// The music layer's MP3 and Ogg Vorbis pieces: each decodes its file itself (with the sound
// layer's decoders) and hands the wave performance a stream object that presents the decoded
// sound as a WAVE file, with loop points in seconds applied as the PCM is read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "directx/acm_mp3.h"
#include "directx/music_audio_data.h"
#include "directx/music_stream.h"
#include "directx/sound_data.h"
#include "platform/ogg.h"

class AudioDataMp3 : public AudioDataBase, private midi::WaveSource {
 public:
  // Source bytes per conversion, and one part of the work area (conversion output,
  // carried-over output, conversion input).
  static constexpr uint32_t kChunkBytes = 44100;
  static constexpr uint32_t kWorkPartBytes = 65536;
  // Bytes of the synthesized WAVE header, which the decoded size is taken to include.
  static constexpr uint32_t kWaveHeaderBytes = 46;

  AudioDataMp3();
  ~AudioDataMp3() override;
  int Load(const std::string& name) override;
  // Loop points in seconds. 0 (and nothing else done) while the segment plays.
  int Play(int primary, int repeats, double loopStart, double loopEnd) override;
  void Stop() override;
  bool IsPlaying() override;

  SIStreamBase* GetStream() { return stream_.get(); }
  const StreamWaveHeader& GetHeader() const { return header_; }
  const snd::PcmFormat& GetFormat() const { return format_; }
  double GetLoopStart() const { return loopStart_; }
  double GetLoopEnd() const { return loopEnd_; }

 private:
  friend class Mp3IStream;
  uint32_t Read(uint8_t* dst, uint32_t n) override;
  uint32_t ReadPcm(uint8_t* dst, uint32_t n, int64_t* newPosition);
  void Rewind();

  std::unique_ptr<CAcmMp3> decoder_;
  int32_t streamLength_ = 0;
  std::unique_ptr<Mp3IStream> stream_;
  uint32_t dataSize_ = 0;      // the MP3 data the decoder reads (after the first frame header)
  std::vector<uint8_t> copy_;
  uint32_t readPos_ = 0;       // into the MP3 data
  const uint8_t* dataStart_ = nullptr;
  StreamWaveHeader header_;
  snd::PcmFormat format_;
  uint32_t carried_ = 0;
  std::vector<uint8_t> work_;
  double loopStart_ = kSoundLoopUnset;
  double loopEnd_ = kSoundLoopUnset;
  double elapsed_ = 0.0;
  int64_t loopStartPos_ = -1;  // none remembered yet
};

class AudioDataOgg : public AudioDataBase, private midi::WaveSource {
 public:
  AudioDataOgg();
  ~AudioDataOgg() override;
  int Load(const std::string& name) override;
  int Play(int primary, int repeats, double loopStart, double loopEnd) override;
  void Stop() override;
  bool IsPlaying() override;

  SIStreamBase* GetStream() { return stream_.get(); }
  const StreamWaveHeader& GetHeader() const { return header_; }
  const snd::PcmFormat& GetFormat() const { return format_; }
  uint32_t GetPcmLength() const { return pcmLength_; }
  double GetLoopStart() const { return loopStart_; }
  double GetLoopEnd() const { return loopEnd_; }

  // The libvorbisfile callbacks over the in-memory copy.
  static size_t OggMemoryRead(void* dst, size_t size, size_t count, void* self);
  static int OggMemorySeek(void* self, int64_t offset, int origin);
  static int OggMemoryClose(void* self);
  static long OggMemoryTell(void* self);

 private:
  friend class OggIStream;
  uint32_t Read(uint8_t* dst, uint32_t n) override;
  uint32_t ReadPcm(uint8_t* dst, uint32_t n, int64_t* newPosition);
  int OpenVorbis();

  std::vector<uint8_t> copy_;
  size_t readPos_ = 0;
  uint32_t pcmLength_ = 0;
  std::unique_ptr<ogg::VorbisFile> vorbis_;
  StreamWaveHeader header_;
  snd::PcmFormat format_;
  std::unique_ptr<OggIStream> stream_;
  double loopStart_ = 0.0;
  double loopEnd_ = kSoundLoopUnset;
};
