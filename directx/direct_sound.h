// The sound layer: the sound device, the list of loaded sounds (one per file, in load order)
// and the music layer; sounds are loaded by relative path and played, stopped, faded and
// deleted by name. A name is found again by its path without extension, byte for byte.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "directx/sound_data.h"
#include "directx/sound_music_layer.h"
#include "platform/snd_device.h"

class CDirectSound {
 public:
  // A loop count of -1 asks for an endless loop: it becomes this many loops.
  static constexpr int kEndlessLoop = 0x1000000;
  // WAVE files of this size or more are streamed from the disk.
  static constexpr uint32_t kStreamWaveBytes = 2000000;

  struct ProbeResult {
    bool found = false;
    int kind = 0;  // SoundFileKind
    uint32_t size = 0;
  };

  CDirectSound();
  virtual ~CDirectSound();
  CDirectSound(const CDirectSound&) = delete;
  CDirectSound& operator=(const CDirectSound&) = delete;

  // Opens the sound device (the given one, for tests; else the audio output, or a silent
  // device where there is none), the music layer when `musicLayer` is 1, and the looping
  // "SilentData". `window` is kept for the owner's sake only.
  int Initialize(void* window, int musicLayer, std::unique_ptr<snd::Device> device = nullptr);
  int LoadSound(const std::string& path);
  int PlaySound(const std::string& name, int loopCount, double loopStart, double loopEnd);
  int PlaySoundDeferred(const std::string& name, int musicFlag, int loopCount, int loopStart,
                        int loopEnd);
  void StopSound(const std::string& name);
  void FadeOutSound(const std::string& name, int step);
  int DeleteSound(const std::string& name);
  // Once per drawn frame: every sound's update (fades, deferred plays), then the music layer's
  // deferred plays. Deletes nothing.
  void Update();
  void DeleteAllSounds();
  void DeleteMp3Streams();
  void Shutdown();

  static ProbeResult ProbeSoundFile(const std::string& fullPath);

  // The device other layers render into (the music layer's synthesizer); null before
  // Initialize and after Shutdown.
  snd::Device* GetDevice() { return device_.get(); }
  CSoundMusicLayer* GetMusicLayer() { return music_.get(); }
  // The first sound whose name matches (by the path without extension), or null.
  SoundDataBase* FindSound(const std::string& name);
  const std::list<std::unique_ptr<SoundDataBase>>& GetSounds() const { return sounds_; }

 private:
  static bool NameMatches(const std::string& a, const std::string& b);
  void StopOtherLoops(const std::string& name);

  void* window_ = nullptr;
  std::unique_ptr<snd::Device> device_;
  std::unique_ptr<CSoundMusicLayer> music_;
  std::list<std::unique_ptr<SoundDataBase>> sounds_;
};

// The live sound object: set by Initialize, cleared by Shutdown.
extern CDirectSound* g_pDirectSound;
