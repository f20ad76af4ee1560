/*
 * Builds an MP3 source format from a raw file's first frame header or from a WAVE's header fields,
 * then opens a decoder that turns source bytes into 16-bit PCM. Both ways of opening end in
 * OpenStream, which checks the format, opens the decoder and estimates the decoded size.
 * Conversion is refused until an open has succeeded. Restarting resets the decoder and leaves the
 * stream open, while closing also clears the prepared mark.
 */
#include "directx/acm_mp3.h"

#include <algorithm>

#include "base/error_log.h"
#include "directx/sound_texts.h"
#include "platform/cp932.h"
#include "platform/mp3_header.h"
#include "platform/riff.h"

namespace {

constexpr uint16_t kMpegLayer3Tag = 0x55;
constexpr uint16_t kMpegLayer3IdMpeg = 1;
constexpr uint32_t kMpegLayer3FlagPaddingOff = 2;
constexpr uint16_t kMpegLayer3CodecDelay = 1393;
constexpr uint16_t kMpegLayer3ExtraSize = 12;
// Bytes of a frame header: the stream is handed over from just after the first one.
constexpr uint32_t kFrameHeaderBytes = 4;

}  // namespace

CAcmBase::CAcmBase() = default;

CAcmBase::~CAcmBase() { Close(); }

int CAcmBase::Open(const uint8_t* data, uint32_t size) {
  headerPrepared_ = 0;
  mp3::StreamInfo info = mp3::ReadStreamInfo({data, size});
  if (info.result == mp3::HeaderResult::kInvalidLayer) {
    LogLine(cp932::Lit(SoundText::kAcmInvalidLayer));
    return kOpenFailed;
  }
  // Too short, no MPEG-1 sync, and (unlike the layer) a reserved rate or bit-rate index are
  // refused without a line: a rate of 0 would divide by zero below.
  if (info.result != mp3::HeaderResult::kOk) return kOpenFailed;
  const mp3::FrameHeader& h = info.header;
  Mp3SourceFormat f;
  f.formatTag = kMpegLayer3Tag;
  f.channels = static_cast<uint16_t>(h.channels);
  f.samplesPerSec = static_cast<uint32_t>(h.sample_rate);
  // Kilobits to bytes per second: 128 kbps gives 128 * 1000 / 8 = 16000.
  f.avgBytesPerSec = static_cast<uint32_t>(h.bitrate_kbps * 1000 / 8);
  f.blockAlign = 1;
  f.bitsPerSample = 0;
  f.extraSize = kMpegLayer3ExtraSize;
  f.id = kMpegLayer3IdMpeg;
  f.flags = kMpegLayer3FlagPaddingOff;
  // Bytes of one frame without padding, rounded down: 128 kbps at 44100 Hz gives 18432000 / 44100
  // = 417.
  f.blockSize = static_cast<uint32_t>(h.bitrate_kbps * 144000 / h.sample_rate);
  f.framesPerBlock = 1;
  f.codecDelay = kMpegLayer3CodecDelay;
  sourceFormat_ = f;
  size_t begin = info.first_frame + kFrameHeaderBytes;
  // Keeps end from falling before begin when the audio stops inside the first header; the unsigned
  // difference would otherwise wrap to a huge size.
  size_t end = std::max(info.audio_end, begin);
  return OpenStream(sourceFormat_, data + begin, static_cast<uint32_t>(end - begin));
}

int CAcmMp3Wave::Open(const uint8_t* data, uint32_t size) {
  headerPrepared_ = 0;
  // The fields are read at fixed offsets: a file too short to hold them is refused.
  if (size < kMinHeaderBytes) return kOpenFailed;
  Mp3SourceFormat f;
  // The format fields start at byte 20: 12 bytes of RIFF header, then 8 of chunk id and size. This
  // holds only when the format chunk comes first.
  const riff::WaveFormat w = riff::ReadWaveFormat(data + 20, size - 20);
  f.formatTag = w.format_tag;
  f.channels = w.channels;
  f.samplesPerSec = w.samples_per_sec;
  f.avgBytesPerSec = w.avg_bytes_per_sec;
  f.blockAlign = w.block_align;
  f.bitsPerSample = w.bits_per_sample;
  f.extraSize = w.extra_size;
  f.id = kMpegLayer3IdMpeg;
  f.flags = kMpegLayer3FlagPaddingOff;
  f.framesPerBlock = 1;
  f.codecDelay = kMpegLayer3CodecDelay;
  if (f.samplesPerSec == 0) return kOpenFailed;  // would divide by zero
  // In 64 bits because the first product can outgrow 32: 40000 bytes/s * 144000 is 5760000000.
  // With 16000 bytes/s at 44100 Hz the result is 417, as for a raw file of 128 kbps.
  uint64_t block = static_cast<uint64_t>(f.avgBytesPerSec) * 144000 / 1000 * 8 / f.samplesPerSec;
  f.blockSize = static_cast<uint32_t>(std::min<uint64_t>(block, UINT32_MAX));
  sourceFormat_ = f;
  return OpenStream(sourceFormat_, data, size);
}

int CAcmBase::OpenStream(const Mp3SourceFormat& source, const uint8_t* data, uint32_t size) {
  if (open_ != 0) Close();
  // The address is kept, not a copy, so the format must outlive its use here. Both Open methods
  // pass the member sourceFormat_ rather than their local.
  srcFormatArg_ = &source;
  srcData_ = data;
  srcSize_ = size;
  destFormat_ = snd::PcmFormat();
  decodedSize_ = 0;
  // The only conversion there is: MPEG Layer 3 to 16-bit PCM of the same rate and channels.
  if (source.formatTag != kMpegLayer3Tag || (source.channels != 1 && source.channels != 2) ||
      source.samplesPerSec == 0 || source.samplesPerSec > INT32_MAX) {
    return kOpenFailed;
  }
  destFormat_ = snd::PcmFormat::Pcm(source.channels, static_cast<int>(source.samplesPerSec), 16);
  if (!stream_.Open(static_cast<int>(source.samplesPerSec), source.channels)) return kOpenFailed;
  uint64_t decoded = mp3::EstimateDecodedBytes(size, source.blockSize, source.channels);
  decodedSize_ = static_cast<uint32_t>(std::min<uint64_t>(decoded, UINT32_MAX));
  // An estimate of 0 closes the decoder again, so open_ stays 0 and Convert refuses to run.
  if (decodedSize_ == 0) {
    stream_.Close();
    return kOpenEmpty;
  }
  data_ = data;
  dataSize_ = size;
  open_ = 1;
  return kOpened;
}

int CAcmBase::PrepareHeader(uint8_t* dst, const uint8_t* src, uint32_t dstLength,
                            uint32_t srcLength) {
  // Only the mark changes; the buffers and lengths are not looked at. Opening or closing clears
  // the mark, so the next call returns 0 again.
  if (headerPrepared_ != 0) return 1;
  headerPrepared_ = 1;
  return 0;
}

int CAcmBase::Convert(uint8_t* dst, const uint8_t* src, uint32_t* dstLength,
                      uint32_t* srcLength) {
  if (open_ == 0) return kConvertNotOpen;
  size_t produced = 0;
  size_t consumed = 0;
  bool ok = stream_.Convert(src, *srcLength, dst, *dstLength, &produced, &consumed);
  // On failure both lengths keep the values the caller passed in.
  if (!ok) return kConvertFailed;
  *dstLength = static_cast<uint32_t>(produced);
  *srcLength = static_cast<uint32_t>(consumed);
  return kConvertOk;
}

void CAcmBase::Restart() {
  if (open_ != 0) stream_.Reset();
}

void CAcmBase::Close() {
  headerPrepared_ = 0;
  stream_.Close();
  open_ = 0;
}
