// Until the engine's file loader is in place, the sound layer reads loose files itself; the
// functions below are the only place that changes when it arrives.
#include "directx/sound_files.h"

#include <cstdio>
#include <cstring>

#include "platform/cp932.h"

namespace {

std::string OsPathOf(const std::string& internal) {
  std::string p = cp932::ToUtf8(internal);
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  return p;
}

}  // namespace

struct SoundStreamFile::Impl {
  std::FILE* f = nullptr;
  uint64_t size = 0;
};

SoundStreamFile::SoundStreamFile() : impl_(std::make_unique<Impl>()) {}

SoundStreamFile::~SoundStreamFile() {
  if (impl_->f != nullptr) std::fclose(impl_->f);
}

bool SoundStreamFile::Open(const std::string& full_path) {
  if (impl_->f != nullptr) std::fclose(impl_->f);
  impl_->f = std::fopen(OsPathOf(full_path).c_str(), "rb");
  if (impl_->f == nullptr) return false;
  if (std::fseek(impl_->f, 0, SEEK_END) != 0) return false;
  long end = std::ftell(impl_->f);
  std::fseek(impl_->f, 0, SEEK_SET);
  impl_->size = end > 0 ? static_cast<uint64_t>(end) : 0;
  return true;
}

bool SoundStreamFile::IsOpen() const { return impl_->f != nullptr; }

uint32_t SoundStreamFile::Read(void* buffer, uint32_t n) {
  if (impl_->f == nullptr) return 0;
  return static_cast<uint32_t>(std::fread(buffer, 1, n, impl_->f));
}

bool SoundStreamFile::Seek(uint64_t offset) {
  return impl_->f != nullptr && std::fseek(impl_->f, static_cast<long>(offset), SEEK_SET) == 0;
}

uint64_t SoundStreamFile::Position() const {
  if (impl_->f == nullptr) return 0;
  long p = std::ftell(impl_->f);
  return p > 0 ? static_cast<uint64_t>(p) : 0;
}

uint64_t SoundStreamFile::Size() const { return impl_->size; }

bool LoadSoundFileWhole(const std::string& full_path, SoundFileData* out) {
  SoundStreamFile f;
  if (!f.Open(full_path)) return false;
  out->bytes.resize(static_cast<size_t>(f.Size()));
  if (f.Read(out->bytes.data(), static_cast<uint32_t>(out->bytes.size())) != out->bytes.size()) {
    return false;
  }
  out->fromArchive = false;
  return true;
}

bool ProbeSoundFileHead(const std::string& full_path, std::vector<uint8_t>* head, uint32_t* size) {
  SoundStreamFile f;
  if (!f.Open(full_path)) return false;
  head->resize(kSoundProbeBytes);
  head->resize(f.Read(head->data(), kSoundProbeBytes));
  *size = static_cast<uint32_t>(f.Size());
  return true;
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
