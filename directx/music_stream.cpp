/*
 * Presents decoded music as if it were a WAVE file being read from disk. Read answers by call
 * number: the first nine calls serve the synthesized header, and later ones go to the owning
 * piece's ReadPcm. LoadStreamWaveSegment makes exactly those nine calls and checks the answers,
 * leaving the stream at its first PCM call. The opened file supplies only a size and a name, so
 * Seek moves a counter and not the decoder.
 */
#include "directx/music_stream.h"

#include <algorithm>
#include <cstring>

#include "base/file.h"
#include "directx/music_mp3_ogg.h"
#include "platform/byte_order.h"
#include "platform/riff.h"

namespace {


}  // namespace

// Little-endian fields, as WAVE files store them: 16-bit stereo at 44100 gives a block align of 4
// and 176400 bytes a second. The closing zero is the extra size that makes it 18 bytes rather than
// 16.
void FillWaveFormat18(const snd::PcmFormat& f, uint8_t out[18]) {
  plat::WriteLe16(out, 1);  // PCM
  plat::WriteLe16(out + 2, f.channels);
  plat::WriteLe32(out + 4, f.samples_per_sec);
  plat::WriteLe32(out + 8, f.avg_bytes_per_sec);
  plat::WriteLe16(out + 12, f.block_align);
  plat::WriteLe16(out + 14, f.bits_per_sample);
  plat::WriteLe16(out + 16, 0);
}

SIStreamBase::SIStreamBase() = default;
SIStreamBase::~SIStreamBase() = default;

int32_t SIStreamBase::OpenFile(const std::string& name) {
  // Closing first means a failed open leaves the stream closed at position 0. The read count is
  // kept, so opening again does not bring the header back.
  CloseFile();
  // The longest name accepted has 1023 characters.
  if (name.size() >= kMaxFileName) return kStreamFail;
  CFile file;
  if (!file.Open(name)) return kStreamFail;
  fileSize_ = file.GetSize();
  open_ = true;
  name_ = name;
  return kStreamOk;
}

void SIStreamBase::CloseFile() {
  open_ = false;
  fileSize_ = 0;
  position_ = 0;
  name_.clear();
}

int32_t SIStreamBase::Read(void* buffer, uint32_t count, uint32_t* bytesRead) {
  if (bytesRead != nullptr) *bytesRead = 0;
  // A failed call is not counted, so the header sequence does not advance.
  if (!open_ || !Ready()) return kStreamFail;
  auto* dst = static_cast<uint8_t*>(buffer);
  const StreamWaveHeader& h = Header();
  uint8_t answer[8];
  uint32_t answerLen = 0;
  uint32_t reported = 0;
  int64_t newPosition = -1;
  // Only the call number picks the answer; count and position_ play no part in the choice.
  switch (readCount_) {
    case 0:
    case 2:
    case 4:
      std::memcpy(answer, readCount_ == 0 ? "RIFF" : "WAVE", 4);
      answerLen = 4;
      break;
    case 1:
      plat::WriteLe32(answer, h.riffSize);
      answerLen = 4;
      break;
    case 3:
      std::memcpy(answer, "RIFF", 4);
      plat::WriteLe32(answer + 4, h.riffSize);
      answerLen = 8;
      break;
    case 5:
      std::memcpy(answer, "fmt ", 4);
      plat::WriteLe32(answer + 4, sizeof h.format);
      answerLen = 8;
      break;
    case 6:
      // The format goes whole into whatever room was asked for; room beyond it is zeroed.
      std::memcpy(dst, h.format, std::min<uint32_t>(count, sizeof h.format));
      if (count > sizeof h.format) std::memset(dst + sizeof h.format, 0, count - sizeof h.format);
      reported = count;
      break;
    case 7:
      std::memcpy(answer, "data", 4);
      plat::WriteLe32(answer + 4, h.dataSize);
      answerLen = 8;
      break;
    // The loader's empty read: nothing is written and 0 bytes are reported.
    case 8:
      break;
    default:
      reported = ReadPcm(dst, count, &newPosition);
      break;
  }
  if (answerLen > 0) {
    // Never more than the room the caller gave.
    reported = std::min(answerLen, count);
    std::memcpy(dst, answer, reported);
  }
  // Stops at kFirstPcmCall, so the count cannot overflow however long the music plays.
  if (readCount_ < kFirstPcmCall) ++readCount_;
  // From position 100000, 4096 bytes lead to 104096; if the piece set 34100 after a wrap, the
  // position becomes 34100 instead.
  position_ = newPosition >= 0 ? static_cast<uint64_t>(newPosition) : position_ + reported;
  if (bytesRead != nullptr) *bytesRead = reported;
  return kStreamOk;
}

int32_t SIStreamBase::Seek(int64_t distance, int origin, uint64_t* newPosition) {
  if (!open_) return kStreamFail;
  int64_t base = 0;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = static_cast<int64_t>(position_); break;
    case 2: base = static_cast<int64_t>(fileSize_); break;
    default: return kStreamFail;
  }
  // Tested before adding, so the sum cannot overflow. From 500, a distance of -500 gives 0 and
  // -501 fails; a position past the end is accepted.
  if (distance < -base || distance > INT64_MAX - base) return kStreamFail;
  position_ = static_cast<uint64_t>(base + distance);
  if (newPosition != nullptr) *newPosition = position_;
  return kStreamOk;
}

// The clone starts with the header calls again but shares the owner, so both streams draw PCM from
// the same decoder and play position. A closed stream gives a closed clone.
std::unique_ptr<SIStreamBase> SIStreamBase::Clone() {
  std::unique_ptr<SIStreamBase> c = NewOfSameClass();
  if (!open_) return c;
  if (c->OpenFile(name_) != kStreamOk) return nullptr;
  // Has to follow OpenFile, which sets the position back to 0.
  c->position_ = position_;
  return c;
}

// ---- the two stream classes ----

const StreamWaveHeader& Mp3IStream::Header() const { return owner_->header_; }
uint32_t Mp3IStream::ReadPcm(uint8_t* dst, uint32_t count, int64_t* newPosition) {
  return owner_->ReadPcm(dst, count, newPosition);
}
std::unique_ptr<SIStreamBase> Mp3IStream::NewOfSameClass() const {
  return std::make_unique<Mp3IStream>(owner_);
}

const StreamWaveHeader& OggIStream::Header() const { return owner_->header_; }
// Without an open decoder, Read fails before it touches the header or the PCM.
bool OggIStream::Ready() const { return owner_->vorbis_ != nullptr && owner_->vorbis_->IsOpen(); }
uint32_t OggIStream::ReadPcm(uint8_t* dst, uint32_t count, int64_t* newPosition) {
  return owner_->ReadPcm(dst, count, newPosition);
}
std::unique_ptr<SIStreamBase> OggIStream::NewOfSameClass() const {
  return std::make_unique<OggIStream>(owner_);
}

// ---- the wave loader ----

std::optional<StreamWaveSegment> LoadStreamWaveSegment(SIStreamBase& s) {
  uint8_t b[18];
  // A short answer counts as failure. Each read overwrites b, so its contents must be checked or
  // taken before the next one.
  auto read = [&](uint32_t n) {
    uint32_t got = 0;
    return s.Read(b, n, &got) == kStreamOk && got == n;
  };
  auto tag = [&](size_t at, const char* t) { return std::memcmp(b + at, t, 4) == 0; };
  // The loader's calls: the form's tag and size, the form type, the form again as one chunk
  // header, its type, the format chunk's header and body, the data chunk's header, and a read
  // of nothing before the data itself.
  if (!read(4) || !tag(0, "RIFF") || !read(4) || !read(4) || !tag(0, "WAVE")) return std::nullopt;
  if (!read(8) || !tag(0, "RIFF") || !read(4) || !tag(0, "WAVE")) return std::nullopt;
  // 16 bytes is the size of the plain PCM format; the streams here announce 18.
  if (!read(8) || !tag(0, "fmt ") || plat::ReadLe32(b + 4) < 16) return std::nullopt;
  if (!read(18)) return std::nullopt;
  StreamWaveSegment seg;
  const riff::WaveFormat w = riff::ReadWaveFormat(b, 18);
  seg.format.format_tag = w.format_tag;
  seg.format.channels = w.channels;
  seg.format.samples_per_sec = w.samples_per_sec;
  seg.format.avg_bytes_per_sec = w.avg_bytes_per_sec;
  seg.format.block_align = w.block_align;
  seg.format.bits_per_sample = w.bits_per_sample;
  if (seg.format.format_tag != 1) return std::nullopt;
  if (!read(8) || !tag(0, "data")) return std::nullopt;
  seg.dataSize = plat::ReadLe32(b + 4);
  uint32_t none = 0;
  // This read uses up call 8. Without it the first request for PCM would get 0 bytes.
  if (s.Read(b, 0, &none) != kStreamOk || seg.dataSize == 0) return std::nullopt;
  return seg;
}
