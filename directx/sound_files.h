// The sound layer's access to files by internal path (application folder + relative name): a
// whole file from the disk or the registered archives, the first bytes of one for the kind
// probe, and a loose file kept open for streaming; plus the name rule by-name operations use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Bytes the kind probe reads from the start of a file.
constexpr uint32_t kSoundProbeBytes = 40;

struct SoundFileData {
  std::vector<uint8_t> bytes;
  bool fromArchive = false;
};

// The whole file: on disk first, else the entry of its file name in the registered archives.
bool LoadSoundFileWhole(const std::string& full_path, SoundFileData* out);

// The first kSoundProbeBytes bytes (fewer for a shorter loose file) and the size: a loose file
// first, else the first archive entry of that file name longer than kSoundProbeBytes - 1.
bool ProbeSoundFileHead(const std::string& full_path, std::vector<uint8_t>* head, uint32_t* size);

// A loose file opened for streaming (never an archive entry).
class SoundStreamFile {
 public:
  SoundStreamFile();
  ~SoundStreamFile();
  SoundStreamFile(const SoundStreamFile&) = delete;
  SoundStreamFile& operator=(const SoundStreamFile&) = delete;

  bool Open(const std::string& full_path);
  bool IsOpen() const;
  uint32_t Read(void* buffer, uint32_t n);
  bool Seek(uint64_t offset);
  uint64_t Position() const;
  uint64_t Size() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// What the first bytes of a sound file say it is, and who plays it.
enum SoundFileKind {
  kSoundKindMidi = 0,     // "MThd": the music layer
  kSoundKindWave = 1,     // "RIFF", format tag at offset 20 not MPEG Layer 3
  kSoundKindMp3 = 2,      // anything else: raw MP3
  kSoundKindOgg = 3,      // "OggS"
  kSoundKindMp3Wave = 4,  // "RIFF" with the MPEG Layer 3 tag (0x55) at offset 20
};
// Offset of a WAVE file's format tag when its "fmt " chunk directly follows "WAVE".
constexpr size_t kWaveFormatTagOffset = 20;
constexpr uint16_t kWaveFormatMpegLayer3 = 0x55;

// The kind from a file's first bytes (only the bytes given are read).
SoundFileKind SoundKindOfHead(const uint8_t* head, size_t n);

// The path without its extension: everything from the last '.' of the file name part on is
// dropped ("bgm\a.ogg" gives "bgm\a"; "a.b\c" stays). Double-byte characters are stepped over
// whole, so a 0x5C trail byte never counts as a separator.
std::string RemoveExtension(const std::string& path);
