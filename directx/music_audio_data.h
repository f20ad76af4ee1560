// The music layer's pieces: one loaded file each, played as a segment on one of the layer's two
// performances (MIDI files on the synthesizer's, WAVE, MP3 and Ogg Vorbis files on the wave
// performance). This file holds the base, the MIDI piece and the WAVE piece.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi_engine.h"
#include "platform/midi_wave_player.h"

class AudioDataBase {
 public:
  AudioDataBase();
  virtual ~AudioDataBase();
  AudioDataBase(const AudioDataBase&) = delete;
  AudioDataBase& operator=(const AudioDataBase&) = delete;

  // 1 loaded, 0 not (the base loads nothing).
  virtual int Load(const std::string& name);
  // 1 when the segment was started. Loop points: music time for MIDI and WAVE pieces (as
  // whole numbers), seconds for the MP3 and Ogg pieces.
  virtual int Play(int primary, int repeats, double loopStart, double loopEnd);
  virtual void Stop();
  virtual bool IsPlaying();

  // Set by the music layer before Load (not owned).
  void SetPerformances(midi::Engine* port, midi::WavePlayer* waves) {
    port_ = port;
    waves_ = waves;
  }
  void SetArchivePath(const std::string& path) { archivePath_ = path; }
  const std::string& GetArchivePath() const { return archivePath_; }
  const std::string& GetPath() const { return path_; }

  // The deferred play: stored by the layer, played by its next PlayPending.
  void SetPending(int primary, int repeats, int loopStart, int loopEnd);
  bool IsPending() const { return pending_ != 0; }
  void PlayPending();
  int GetRepeats() const { return repeats_; }
  int GetPendingLoopStart() const { return loopStart_; }
  int GetPendingLoopEnd() const { return loopEnd_; }
  bool IsPrimary() const { return primary_ != 0; }

 protected:
  // The file's bytes: from the archive when the piece has an archive path, else from the disk
  // (application folder + name).
  bool LoadBytes(const std::string& name, std::vector<uint8_t>& out) const;

  std::string archivePath_;
  std::string path_;
  midi::Engine* port_ = nullptr;
  midi::WavePlayer* waves_ = nullptr;
  int32_t repeats_ = 1;
  int32_t loopStart_ = 0;
  int32_t loopEnd_ = 0;
  uint8_t primary_ = 0;
  uint8_t pending_ = 0;
};

class AudioDataMidi : public AudioDataBase {
 public:
  ~AudioDataMidi() override;
  int Load(const std::string& name) override;
  int Play(int primary, int repeats, double loopStart, double loopEnd) override;
  void Stop() override;
  bool IsPlaying() override;
  const midi::Segment* GetSegment() const { return segment_.get(); }

 private:
  std::vector<uint8_t> copy_;
  std::unique_ptr<midi::Segment> segment_;
};

// A WAVE file as a wave segment. Its music time runs at the default tempo (120 quarter notes
// a minute): 1536 ticks a second.
class AudioDataWave : public AudioDataBase, private midi::WaveSource {
 public:
  static constexpr int64_t kMusicTimePerSecond = 2 * 768;

  ~AudioDataWave() override;
  int Load(const std::string& name) override;
  int Play(int primary, int repeats, double loopStart, double loopEnd) override;
  void Stop() override;
  bool IsPlaying() override;

 private:
  uint32_t Read(uint8_t* dst, uint32_t n) override;

  std::vector<uint8_t> copy_;
  std::vector<uint8_t> pcm_;
  snd::PcmFormat format_;
  // The play under way (read on the mixer's thread).
  uint64_t readPos_ = 0;
  uint64_t loopStartByte_ = 0;
  uint64_t loopEndByte_ = 0;
  uint32_t repeatsLeft_ = 0;
};

// The total of bytes a segment of `length` bytes plays with `repeats` repeats of the region
// [loopStart, loopEnd) (saturated).
uint64_t WaveSegmentBytes(uint64_t length, uint64_t loopStart, uint64_t loopEnd, uint32_t repeats);
