// The MIDI performance: segments (standard MIDI files read into memory) played by our own
// sequencer into one FluidSynth synthesizer, which renders into the sound device's mix as a
// snd::Source. The synthesizer stands for the output port; its first channel group (channels
// 0-15) plays the primary segment, its second (16-31) the secondary segments, so a secondary
// piece never changes the instruments of the primary one. FluidSynth's own audio driver,
// timers and player are not used: every note is sent at its sample by the mixer's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/midi_file.h"
#include "platform/snd_device.h"

namespace midi {

// The soundfont the synthesizer loads: the environment variable QVLAR_SOUNDFONT (an OS path)
// when set, else the General MIDI soundfont the engine depends on.
constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
std::string SoundFontPath();

// FluidSynth's messages of error level and above, oldest first, taken out (they are kept until
// the caller logs them on its own thread; FluidSynth may speak on the mixer's thread). Lines
// of lower levels are dropped.
std::vector<std::string> TakeLogLines();

// A loaded piece: its song, and the repeats and loop points the next play uses.
class Segment {
 public:
  // Null (and the reason in `why`) when the bytes are no well-formed standard MIDI file.
  static std::unique_ptr<Segment> Load(const uint8_t* data, size_t size, std::string* why = nullptr);

  // Plays after the first: 0 plays once; the count is unsigned (a count of 0xFFFFFFFF is as
  // good as endless).
  void SetRepeats(uint32_t repeats) { repeats_ = repeats; }
  uint32_t GetRepeats() const { return repeats_; }
  // Loop points in music time; 0 and 0 repeat the whole segment. Refused (false, the points
  // kept) unless start < end <= the segment's length.
  bool SetLoopPoints(int64_t start, int64_t end);
  int64_t GetLoopStart() const { return loopStart_; }
  int64_t GetLoopEnd() const { return loopEnd_; }
  // The segment's length in music time and in output samples.
  int64_t LengthMusicTime() const;
  int64_t LengthSamples() const { return song_->lengthSamples; }

  const std::shared_ptr<const Song>& GetSong() const { return song_; }
  uint64_t Id() const { return id_; }

 private:
  explicit Segment(std::shared_ptr<const Song> song);

  std::shared_ptr<const Song> song_;
  uint64_t id_;
  uint32_t repeats_ = 0;
  int64_t loopStart_ = 0;
  int64_t loopEnd_ = 0;
};

class Engine : public snd::Source {
 public:
  // Channel groups of the synthesizer.
  enum Group { kPrimary = 0, kSecondary = 1 };
  // Plays at once at most; a play beyond them ends the oldest secondary play.
  static constexpr size_t kMaxPlays = 32;
  // Events (and loop jumps) one play may send in one mix: far more than music needs; a file
  // denser than that would stall the mixer, so such a play is ended.
  static constexpr int kMaxEventsPerMix = 20000;

  // The synthesizer with the soundfont at `soundFont` attached to `device` (which must outlive
  // the engine). Null only when FluidSynth cannot make a synthesizer. A soundfont that does not
  // load leaves the synthesizer silent: everything else works (HasSoundFont tells).
  static std::unique_ptr<Engine> Open(snd::Device* device, const std::string& soundFont);
  ~Engine() override;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  bool HasSoundFont() const { return soundFontId_ >= 0; }

  // Starts the segment with its present repeats and loop points. A primary play ends the
  // playing primary segment (its notes released) and starts from fresh controllers; a
  // secondary play overlays whatever plays.
  void Play(const Segment& segment, bool primary);
  // Ends every play of the segment (its sounding notes released).
  void Stop(const Segment& segment);
  void StopAll();
  bool IsPlaying(const Segment& segment);
  // Plays of a segment going on.
  size_t PlayCount(const Segment& segment);
  // The performance's master volume, in hundredths of a decibel (kVolumeMin .. kVolumeMax).
  void SetVolume(int hundredthsDb);

  void MixInto(float* mix, int frames) override;

 private:
  struct PlayState;
  struct Synth;
  Engine();

  // Under the lock.
  void EndPlayLocked(PlayState& p);
  void ReleaseNotesLocked(PlayState& p);
  void ResetGroupLocked(int group);
  // Sends what is due for one play at its position; false when the play has ended, else the
  // frames until its next event, loop end or end.
  bool StepLocked(PlayState& p, int64_t& untilNext);
  void SendLocked(PlayState& p, const Event& e);

  snd::Device* device_ = nullptr;
  std::unique_ptr<Synth> synth_;
  int soundFontId_ = -1;
  std::mutex mutex_;
  std::vector<std::unique_ptr<PlayState>> plays_;  // oldest first
  float gain_ = 1.0f;
  int64_t idleFrames_ = 0;
  std::vector<float> left_, right_;
};

}  // namespace midi
