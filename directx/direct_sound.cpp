/*
 * Loads sounds, keeps them in one list and drives them by name, passing to the music layer the
 * names that list does not hold. Loading picks the sound class from the kind found in the file's
 * head, not from the extension. Initialize has to come before loading, because each new sound is
 * handed the device it creates. Deferred plays and fades set up here are carried on by Update, and
 * Shutdown takes down sounds, music layer and device in that order.
 */
#include "directx/direct_sound.h"

#include <algorithm>
#include <vector>

#include "base/error_log.h"
#include "base/text_util.h"
#include "directx/sound_files.h"
#include "directx/sound_mp3_stream.h"
#include "directx/sound_stream.h"
#include "directx/sound_texts.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"

CDirectSound* g_pDirectSound = nullptr;

namespace {

// A function-local static is built on first use, so a factory can be registered during another
// file's static initialisation without relying on initialisation order.
MusicLayerFactory& Factory() {
  static MusicLayerFactory factory;
  return factory;
}

// Extensions tried, in order, after the path as given; the last try is the bare name.
constexpr const char* kTriedExtensions[] = {".wav", ".mp3", ".ogg", ".mid", ""};

bool IsMp3Kind(int kind) { return kind == kSoundKindMp3 || kind == kSoundKindMp3Wave; }

}  // namespace

// Read only by Initialize: a music layer that already exists is not rebuilt.
void SetMusicLayerFactory(MusicLayerFactory factory) { Factory() = std::move(factory); }
const MusicLayerFactory& GetMusicLayerFactory() { return Factory(); }

CDirectSound::CDirectSound() = default;

CDirectSound::~CDirectSound() {
  // The device doubles as the mark of being initialised; after an explicit Shutdown it is null and
  // the teardown is not repeated.
  if (device_) Shutdown();
  if (g_pDirectSound == this) g_pDirectSound = nullptr;
}

// Both sides lose their extension, so "bgm/a.wav" and "bgm/a.mp3" are the same name here.
bool CDirectSound::NameMatches(const std::string& a, const std::string& b) {
  return RemoveExtension(a) == RemoveExtension(b);
}

int CDirectSound::Initialize(void* window, int musicLayer, std::unique_ptr<snd::Device> device) {
  LogLine(cp932::Lit(SoundText::kInitStart));
  // On a repeated Initialize the old sounds and music layer have to go before device_ is assigned,
  // since that assignment destroys the old device they were given.
  sounds_.clear();
  g_pDirectSound = this;
  window_ = window;
  music_.reset();
  // Never fails: without an audio output the device is silent and every call still works.
  device_ = device ? std::move(device) : snd::Device::Open();
  // With no factory registered, music_ stays null and Initialize still returns 1; names outside
  // the list then give 0.
  if (musicLayer == 1 && GetMusicLayerFactory()) music_ = GetMusicLayerFactory()(*device_);
  auto silence = std::make_unique<SoundDataWave>();
  silence->SetDevice(device_.get());
  silence->CreateSilence();
  sounds_.push_back(std::move(silence));
  PlaySound("SilentData", kEndlessLoop, 0, 0);
  LogLine(cp932::Lit(SoundText::kInitDone));
  return 1;
}

CDirectSound::ProbeResult CDirectSound::ProbeSoundFile(const std::string& fullPath) {
  ProbeResult r;
  std::vector<uint8_t> head;
  if (!ProbeSoundFileHead(fullPath, &head, &r.size)) return r;
  r.found = true;
  r.kind = SoundKindOfHead(head.data(), head.size());
  return r;
}

// Returns 1 only for a newly loaded sound. A path equal to a listed name, extension included,
// gives 0 just as a failure does.
int CDirectSound::LoadSound(const std::string& path) {
  for (const auto& s : sounds_) {
    if (s->GetName() == path) return 0;
  }
  const std::string stem = RemoveExtension(path);
  std::string name = path;
  ProbeResult probe = ProbeSoundFile(plat::AppDirectory() + name);
  // For "bgm/a.wav" with only "bgm/a.ogg" on disk, the path itself, .wav and .mp3 miss and .ogg
  // hits; the next pass breaks out with name still holding the file that was found.
  for (const char* ext : kTriedExtensions) {
    if (probe.found) break;
    name = stem + ext;
    probe = ProbeSoundFile(plat::AppDirectory() + name);
  }
  if (!probe.found) {
    LogLine(FillText(SoundText::kNotFound, {name}));
    return 0;
  }
  std::unique_ptr<SoundDataBase> sound;
  switch (probe.kind) {
    case kSoundKindMidi:
      // MIDI never enters sounds_, so later calls reach it through their music layer fallback.
      return music_ ? music_->LoadAudio(name) : 0;
    case kSoundKindWave:
      if (probe.size < kStreamWaveBytes) {
        sound = std::make_unique<SoundDataWave>();
      } else {
        sound = std::make_unique<SoundDataWaveStream>();
      }
      break;
    case kSoundKindOgg:
      sound = std::make_unique<SoundDataOggStream>();
      break;
    // Takes both MP3 kinds and also a head of no known kind; Load then decides whether the data is
    // usable.
    default:
      sound = std::make_unique<SoundDataMp3Stream>();
      break;
  }
  sound->SetDevice(device_.get());
  if (sound->Load(name) == 0) {
    if (IsMp3Kind(probe.kind)) LogLine(FillText(SoundText::kUnsupported, {name}));
    return 0;
  }
  // Listed only after a successful Load, so a failed sound is destroyed on return and can't be
  // found by name.
  sounds_.push_back(std::move(sound));
  LogLine(FillText(SoundText::kLoaded, {name}));
  return 1;
}

SoundDataBase* CDirectSound::FindSound(const std::string& name) {
  for (const auto& s : sounds_) {
    if (NameMatches(s->GetName(), name)) return s.get();
  }
  return nullptr;
}

void CDirectSound::StopOtherLoops(const std::string& name) {
  // Starting a looping piece stops the other looping pieces; sounds whose stored count is 1
  // (effects played once, static sounds) play on.
  for (const auto& s : sounds_) {
    // Spares every entry that shares the name's stem, not just the one being started.
    if (!NameMatches(s->GetName(), name) && s->GetLoopCount() != 1) s->Stop();
  }
}

int CDirectSound::PlaySound(const std::string& name, int loopCount, double loopStart,
                            double loopEnd) {
  if (loopCount == -1) loopCount = kEndlessLoop;
  if (SoundDataBase* s = FindSound(name)) {
    s->Play(loopCount, loopStart, loopEnd);
    // An endless request has become 0x1000000 by now and passes this test; a count of 1 leaves
    // other music playing.
    if (loopCount >= 2) StopOtherLoops(name);
    return 1;
  }
  return music_ ? music_->PlayAudio(name, 1, loopCount, loopStart, loopEnd) : 0;
}

// Marks every matching sound, where PlaySound starts the first match only. The start waits for
// Update, but other loops are stopped at once.
int CDirectSound::PlaySoundDeferred(const std::string& name, int musicFlag, int loopCount,
                                    int loopStart, int loopEnd) {
  if (loopCount == -1) loopCount = kEndlessLoop;
  bool matched = false;
  for (const auto& s : sounds_) {
    if (!NameMatches(s->GetName(), name)) continue;
    s->SetPendingPlay(loopCount, loopStart, loopEnd);
    matched = true;
  }
  if (matched) {
    if (loopCount >= 2) StopOtherLoops(name);
    return 1;
  }
  return music_ ? music_->PlayAudioDeferred(name, musicFlag, loopCount, loopStart, loopEnd) : 0;
}

void CDirectSound::StopSound(const std::string& name) {
  if (SoundDataBase* s = FindSound(name)) {
    s->Stop();
  } else if (music_) {
    music_->StopAudio(name);
  }
}

// Takes the first fade step immediately and stores the step in the sound. Only listed sounds that
// have a buffer fade; the music layer is not asked.
void CDirectSound::FadeOutSound(const std::string& name, int step) {
  SoundDataBase* s = FindSound(name);
  if (s == nullptr || s->GetBuffer() == nullptr) return;
  int v = std::clamp(s->GetBuffer()->Volume(), snd::kVolumeMin + 1, snd::kVolumeMax);
  s->SetFadeStep(step);
  s->GetBuffer()->SetVolume(v + step);
}

// Removes the first match only, and returns straight after the erase because the iterator is no
// longer valid.
int CDirectSound::DeleteSound(const std::string& name) {
  for (auto it = sounds_.begin(); it != sounds_.end(); ++it) {
    if (!NameMatches((*it)->GetName(), name)) continue;
    LogLine(FillText(SoundText::kDeleted, {(*it)->GetName()}));
    sounds_.erase(it);  // a playing stream is stopped and its thread joined
    return 1;
  }
  return music_ ? music_->DeleteAudio(name) : 0;
}

void CDirectSound::Update() {
  for (const auto& s : sounds_) s->Update();
  if (music_) music_->PlayPending();
}

// The silent loop made by Initialize goes too. Names are logged before the clear, while the sounds
// still exist.
void CDirectSound::DeleteAllSounds() {
  for (const auto& s : sounds_) LogLine(FillText(SoundText::kDeleted, {s->GetName()}));
  sounds_.clear();
  if (music_) music_->DeleteAllAudio();
}

void CDirectSound::DeleteMp3Streams() {
  for (auto it = sounds_.begin(); it != sounds_.end();) {
    if (dynamic_cast<SoundDataMp3Stream*>(it->get()) == nullptr) {
      ++it;
      continue;
    }
    LogLine(FillText(SoundText::kDeleted, {(*it)->GetName()}));
    // The erase yields the next element, which is why the loop header has no increment.
    it = sounds_.erase(it);
  }
}

void CDirectSound::Shutdown() {
  if (g_pDirectSound == this) g_pDirectSound = nullptr;
  // Has to precede the reset of music_, through which the music layer's own pieces are deleted.
  DeleteAllSounds();
  music_.reset();
  // Last: every buffer and source rendering into the device is gone by now.
  device_.reset();
  LogLine(cp932::Lit(SoundText::kShutdown));
}
