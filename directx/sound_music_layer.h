// The music layer as the sound layer sees it: where MIDI files go, and where by-name requests
// for names the sound list does not hold fall through. The music layer (its own class) derives
// from this and registers a factory; the sound layer creates it on its device at Initialize.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace snd {
class Device;
}

class CSoundMusicLayer {
 public:
  virtual ~CSoundMusicLayer() = default;
  // 1 loaded, 0 otherwise (the name as the sound layer was given it).
  virtual int LoadAudio(const std::string& name) = 0;
  // Loop points in seconds; 1 when a piece matched.
  virtual int PlayAudio(const std::string& name, int primary, int repeats, double loopStart,
                        double loopEnd) = 0;
  // Played at the next PlayPending; loop points as whole numbers; 1 when a piece matched.
  virtual int PlayAudioDeferred(const std::string& name, int primary, int repeats, int loopStart,
                                int loopEnd) = 0;
  virtual void StopAudio(const std::string& name) = 0;
  virtual int DeleteAudio(const std::string& name) = 0;
  virtual void DeleteAllAudio() = 0;
  // Every drawn frame, after the sounds' own updates.
  virtual void PlayPending() = 0;
};

// Makes the music layer on the sound layer's device (the layer renders into it as a
// snd::Source). Registered once by whoever builds the music layer; without one the sound layer
// has no music layer and MIDI files do not load.
using MusicLayerFactory = std::function<std::unique_ptr<CSoundMusicLayer>(snd::Device& device)>;
void SetMusicLayerFactory(MusicLayerFactory factory);
const MusicLayerFactory& GetMusicLayerFactory();
