/*
 * Loads music files as pieces, choosing each piece's type from the first four bytes of the file,
 * and plays, stops and deletes them by name. A load probes the disk and then the registered
 * archives, hands the piece both performances and keeps it in the list only if its own load
 * succeeds. Later requests search that list by bare file name. If the synthesizer cannot be
 * opened, loading is refused and the list stays empty, so requests by name find nothing.
 */
#include "directx/direct_audio.h"

#include <cstring>

#include "base/archive_list.h"
#include "base/config_midi_port.h"
#include "base/error_log.h"
#include "base/file.h"
#include "base/file_name.h"
#include "base/pack_file.h"
#include "base/text_util.h"
#include "directx/direct_audio_texts.h"
#include "directx/music_mp3_ogg.h"
#include "directx/sound_files.h"
#include "directx/sound_texts.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"

namespace {

// Extensions tried, in order, after the name as given; the last try is the bare name.
constexpr const char* kTriedExtensions[] = {".wav", ".mp3", ".ogg", ".mid", ""};
// Bytes of a file's start that choose its piece.
constexpr uint32_t kKindBytes = 4;

// What a search found. With found false the head is all zeros and the other fields say nothing;
// otherwise archivePath tells a loose file from an archive entry.
struct Probe {
  bool found = false;
  uint8_t head[kKindBytes] = {};
  std::string archivePath;  // empty for a loose file
};

// The name on disk (application folder + name), else its file name in the registered
// archives, in order.
Probe ProbeAudioFile(const std::string& name) {
  Probe p;
  CFile file;
  if (file.Open(plat::AppDirectory() + name)) {
    file.Read(p.head, kKindBytes);  // a shorter file keeps zeros: it is taken for an MP3
    p.found = true;
    return p;
  }
  // Archives are searched without the folder part, so entries are matched by file name and
  // extension alone.
  const std::string entry = GetFileNameWithExtension(name);
  for (const std::string& archiveName : GetArchiveList().Names()) {
    CPackFile archive;
    const std::string path = plat::AppDirectory() + archiveName;
    if (!archive.Open(path)) continue;
    // An entry shorter than four bytes is passed over and the search goes on in the next archive,
    // whereas a loose file that short is accepted.
    if (!archive.LoadEntry(entry) || archive.GetEntrySize() < kKindBytes) continue;
    std::memcpy(p.head, archive.GetEntryData(), kKindBytes);
    p.archivePath = path;
    p.found = true;
    return p;
  }
  return p;
}

bool HeadIs(const Probe& p, const char* tag) { return std::memcmp(p.head, tag, kKindBytes) == 0; }

}  // namespace

std::string GetBaseFileName(const std::string& path) {
  return RemoveExtension(GetFileNameWithExtension(path));
}

CDirectAudio::CDirectAudio(snd::Device& device, const std::string& soundFont) {
  LogLine(cp932::Lit(AudioText::kInitStart));
  LogLine(cp932::Lit(AudioText::kLoaderOk));
  // A failure here leaves both performances null, and LoadAudio tests for that before it does
  // anything else.
  portPerformance_ = midi::Engine::Open(&device, soundFont);
  if (!portPerformance_) {
    LogSynthesizer();
    LogLine(cp932::Lit(AudioText::kPerformanceFailed));
    return;
  }
  audioPerformance_ = std::make_unique<midi::WavePlayer>(&device);
  LogLine(cp932::Lit(AudioText::kPerformanceOk));
  // The one port there is stands for whatever port the configuration chose.
  if (!portPerformance_->HasSoundFont()) {
    LogSynthesizer();
    LogLine(FillText(AudioText::kNoSoundFont, {cp932::FromUtf8(soundFont)}));
  }
  LogLine(cp932::Lit(AudioText::kInitDone));
}

CDirectAudio::~CDirectAudio() {
  DeleteAllAudio();
  // Detached from the device before anything they render from goes.
  audioPerformance_.reset();
  portPerformance_.reset();
  LogLine(cp932::Lit(AudioText::kShutdown));
}

void CDirectAudio::LogSynthesizer() {
  for (const std::string& line : midi::TakeLogLines()) {
    LogLine(FillText(AudioText::kSynthesizer, {cp932::FromUtf8(line)}));
  }
}

AudioDataBase* CDirectAudio::FindAudio(const std::string& name) {
  const std::string base = GetBaseFileName(name);
  // Load order decides between equal names: with "bgm\boss.mid" loaded before "se\boss.wav", a
  // request for "boss" gets the MIDI piece.
  for (const auto& p : pieces_) {
    if (GetBaseFileName(p->GetPath()) == base) return p.get();
  }
  return nullptr;
}

int CDirectAudio::LoadAudio(const std::string& name) {
  if (!portPerformance_ || !audioPerformance_) return 0;
  // Compares the full path, unlike FindAudio, so files of the same name in different folders can
  // both be loaded. A repeated path returns 0, just as a failed load does.
  for (const auto& p : pieces_) {
    if (p->GetPath() == name) return 0;
  }
  const std::string stem = RemoveExtension(name);
  std::string tried = name;
  Probe probe = ProbeAudioFile(tried);
  // If "bgm\boss.wav" exists only as an Ogg file, the tries are the given name, .wav, .mp3 and
  // then .ogg, where the loop stops. If nothing is found, tried ends as the bare stem, and the log
  // line names that.
  for (const char* ext : kTriedExtensions) {
    if (probe.found) break;
    tried = stem + ext;
    probe = ProbeAudioFile(tried);
  }
  if (!probe.found) {
    LogLine(FillText(AudioText::kUnsupported, {tried}));
    return 0;
  }
  std::unique_ptr<AudioDataBase> piece;
  // The content decides, not the extension: a RIFF file named .mp3 becomes a wave piece. Whatever
  // matches no tag is taken for an MP3.
  if (HeadIs(probe, "MThd")) {
    piece = std::make_unique<AudioDataMidi>();
  } else if (HeadIs(probe, "RIFF")) {
    piece = std::make_unique<AudioDataWave>();
  } else if (HeadIs(probe, "OggS")) {
    piece = std::make_unique<AudioDataOgg>();
  } else {
    piece = std::make_unique<AudioDataMp3>();
  }
  // The performances and the archive path are set before Load, so they are in place while the
  // piece reads its file.
  piece->SetPerformances(portPerformance_.get(), audioPerformance_.get());
  piece->SetArchivePath(probe.archivePath);
  const int loaded = piece->Load(tried);
  // Logged before the result is tested, so the synthesizer's messages appear ahead of the line
  // that reports success or refusal.
  LogSynthesizer();
  if (loaded == 0) {
    LogLine(FillText(AudioText::kUnsupported, {tried}));
    return 0;
  }
  pieces_.push_back(std::move(piece));
  LogLine(FillText(AudioText::kLoaded, {tried}));
  return 1;
}

int CDirectAudio::PlayAudio(const std::string& name, int primary, int repeats, double loopStart,
                            double loopEnd) {
  AudioDataBase* p = FindAudio(name);
  if (p == nullptr) return 0;
  p->Play(primary, repeats, loopStart, loopEnd);
  return 1;
}

int CDirectAudio::PlayAudioDeferred(const std::string& name, int primary, int repeats,
                                    int loopStart, int loopEnd) {
  AudioDataBase* p = FindAudio(name);
  if (p == nullptr) return 0;
  // Only stores the request; the piece starts when PlayPending next runs.
  p->SetPending(primary, repeats, loopStart, loopEnd);
  return 1;
}

void CDirectAudio::StopAudio(const std::string& name) {
  if (AudioDataBase* p = FindAudio(name)) p->Stop();
}

int CDirectAudio::DeleteAudio(const std::string& name) {
  const std::string base = GetBaseFileName(name);
  // Removes one piece per call, the first whose bare name matches. Returning right after the erase
  // also matters because the iterator is no longer valid.
  for (auto it = pieces_.begin(); it != pieces_.end(); ++it) {
    if (GetBaseFileName((*it)->GetPath()) != base) continue;
    LogLine(FillText(AudioText::kDeleted, {(*it)->GetPath()}));
    pieces_.erase(it);  // the piece stops its segment first
    return 1;
  }
  return 0;
}

void CDirectAudio::DeleteAllAudio() {
  // Playback stops before the pieces are destroyed. The null checks are needed because the
  // destructor comes here even when the constructor gave up early.
  if (portPerformance_) portPerformance_->StopAll();
  if (audioPerformance_) audioPerformance_->StopAll();
  for (const auto& p : pieces_) LogLine(FillText(AudioText::kDeleted, {p->GetPath()}));
  pieces_.clear();
}

void CDirectAudio::PlayPending() {
  for (const auto& p : pieces_) p->PlayPending();
  LogSynthesizer();
}

void RegisterMusicLayer() {
  // The device is supplied when the factory runs, and the sound font is the constructor's default
  // path.
  SetMusicLayerFactory([](snd::Device& device) -> std::unique_ptr<CSoundMusicLayer> {
    return std::make_unique<CDirectAudio>(device);
  });
  SetMidiPortLister([] {
    return std::vector<MidiPortDesc>{
        MidiPortDesc{DefaultMidiPortGuid(), AudioText::kPortDescription, true}};
  });
}
