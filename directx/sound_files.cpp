// The sound layer's file access over the engine's files: the whole-file loader (disk, then
// archives), the archive list and its readers, and the plain file handle for streams.
#include "directx/sound_files.h"

#include <algorithm>
#include <cstring>

#include "base/archive_list.h"
#include "base/file.h"
#include "base/file_loader.h"
#include "base/file_name.h"
#include "base/pack_file.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"

// The position is counted here, by the bytes each read really returned, so Position and Size
// answer without asking the file. The size is the one found at Open.
struct SoundStreamFile::Impl {
  CFile file;
  uint64_t pos = 0;
  uint64_t size = 0;
};

SoundStreamFile::SoundStreamFile() : impl_(std::make_unique<Impl>()) {}

SoundStreamFile::~SoundStreamFile() = default;

bool SoundStreamFile::Open(const std::string& full_path) {
  // Cleared before the attempt, so a failed Open does not leave the position and size of an
  // earlier file.
  impl_->pos = 0;
  impl_->size = 0;
  if (!impl_->file.Open(full_path)) return false;
  impl_->size = impl_->file.GetSize();
  return true;
}

bool SoundStreamFile::IsOpen() const { return impl_->file.IsOpen(); }

uint32_t SoundStreamFile::Read(void* buffer, uint32_t n) {
  if (!impl_->file.IsOpen() || n == 0) return 0;
  uint32_t got = impl_->file.Read(buffer, n);
  impl_->pos += got;
  return got;
}

bool SoundStreamFile::Seek(uint64_t offset) {
  // An offset equal to the size is accepted and puts the position at the end. A refused or failed
  // seek leaves the counted position alone.
  if (!impl_->file.IsOpen() || offset > impl_->size) return false;
  if (!impl_->file.Seek(static_cast<int64_t>(offset), CFile::kSeekBegin)) return false;
  impl_->pos = offset;
  return true;
}

uint64_t SoundStreamFile::Position() const { return impl_->pos; }

uint64_t SoundStreamFile::Size() const { return impl_->size; }

bool LoadSoundFileWhole(const std::string& full_path, SoundFileData* out) {
  FileLoader loader;
  if (!loader.Load(full_path)) return false;
  // The loader ends with this call, so the bytes are copied out. On failure the function returns
  // earlier and the output stays untouched.
  out->bytes.assign(loader.GetReadPointer(), loader.GetEndPointer());
  out->fromArchive = loader.IsFromArchive() != 0;
  return true;
}

bool ProbeSoundFileHead(const std::string& full_path, std::vector<uint8_t>* head, uint32_t* size) {
  CFile file;
  if (file.Open(full_path)) {
    head->resize(kSoundProbeBytes);
    // Cut to the bytes read: a 12-byte file leaves a head of 12, so SoundKindOfHead gets the true
    // length.
    head->resize(file.Read(head->data(), kSoundProbeBytes));
    *size = file.GetSize();
    return true;
  }
  // Archives are searched by file name alone, without the folder part of the path.
  const std::string entry = GetFileNameWithExtension(full_path);
  for (const std::string& name : GetArchiveList().Names()) {
    CPackFile archive;
    if (!archive.Open(plat::AppDirectory() + name)) continue;
    // An entry of 39 bytes is passed over and the search goes on in the next archive; from 40
    // bytes on, the copy below stays inside the entry.
    if (!archive.LoadEntry(entry) || archive.GetEntrySize() < kSoundProbeBytes) continue;
    head->assign(archive.GetEntryData(), archive.GetEntryData() + kSoundProbeBytes);
    *size = archive.GetEntrySize();
    return true;
  }
  return false;
}

std::string RemoveExtension(const std::string& path) {
  size_t name_start = 0;
  size_t dot = std::string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (cp932::IsLeadByte(c) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    // A separator forgets the dots before it. In "a.b\c.ogg" the dot at 1 is dropped at the
    // backslash, the name starts at 4 and the dot at 5 counts, which gives "a.b\c".
    if (c == '\\' || c == '/' || c == ':') {
      name_start = i + 1;
      dot = std::string::npos;
    } else if (c == '.') {
      dot = i;
    }
  }
  if (dot == std::string::npos || dot < name_start) return path;
  return path.substr(0, dot);
}

SoundFileKind SoundKindOfHead(const uint8_t* head, size_t n) {
  // The length is tested first, so a head shorter than 4 bytes is not read and ends up as raw MP3.
  auto starts = [&](const char* tag) { return n >= 4 && std::memcmp(head, tag, 4) == 0; };
  if (starts("MThd")) return kSoundKindMidi;
  if (starts("OggS")) return kSoundKindOgg;
  if (starts("RIFF")) {
    // A RIFF file too short to hold the tag is no MPEG wave: it goes to the WAVE reader, which
    // refuses it.
    bool mpeg = n >= kWaveFormatTagOffset + 2 &&
                (head[kWaveFormatTagOffset] | head[kWaveFormatTagOffset + 1] << 8) ==
                    kWaveFormatMpegLayer3;
    return mpeg ? kSoundKindMp3Wave : kSoundKindWave;
  }
  return kSoundKindMp3;
}
