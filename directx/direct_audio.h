// The music layer: the pieces the sound layer cannot play itself (every MIDI file, and by-name
// requests for names its sound list does not hold), one segment per loaded file, played on the
// synthesizer (MIDI) or on the wave performance (WAVE, MP3, Ogg Vorbis). By-name operations
// compare the file name alone: no folder, no extension.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "directx/music_audio_data.h"
#include "directx/sound_music_layer.h"
#include "platform/midi_engine.h"
#include "platform/midi_wave_player.h"

// The file name without folder and extension: "bgm\boss.mid" gives "boss".
std::string GetBaseFileName(const std::string& path);

class CDirectAudio : public CSoundMusicLayer {
 public:
  // Renders into the sound layer's device (which must outlive the layer). The synthesizer
  // loads `soundFont`; without it MIDI pieces load and play as nothing.
  explicit CDirectAudio(snd::Device& device, const std::string& soundFont = midi::SoundFontPath());
  ~CDirectAudio() override;
  CDirectAudio(const CDirectAudio&) = delete;
  CDirectAudio& operator=(const CDirectAudio&) = delete;

  int LoadAudio(const std::string& name) override;
  int PlayAudio(const std::string& name, int primary, int repeats, double loopStart,
                double loopEnd) override;
  int PlayAudioDeferred(const std::string& name, int primary, int repeats, int loopStart,
                        int loopEnd) override;
  void StopAudio(const std::string& name) override;
  int DeleteAudio(const std::string& name) override;
  void DeleteAllAudio() override;
  void PlayPending() override;

  // The first piece whose file name matches, or null.
  AudioDataBase* FindAudio(const std::string& name);
  const std::list<std::unique_ptr<AudioDataBase>>& GetPieces() const { return pieces_; }
  midi::Engine* GetPortPerformance() { return portPerformance_.get(); }
  midi::WavePlayer* GetAudioPerformance() { return audioPerformance_.get(); }

 private:
  // The synthesizer's messages, into the log (on the main thread).
  void LogSynthesizer();

  std::unique_ptr<midi::WavePlayer> audioPerformance_;
  std::unique_ptr<midi::Engine> portPerformance_;
  std::list<std::unique_ptr<AudioDataBase>> pieces_;
};

// Registers the music layer with the sound layer (its factory) and the synthesizer as the one
// MIDI output port of the configuration: call before the sound object is created.
void RegisterMusicLayer();
