// MP3 decoding for the sound layer, shaped as a conversion stream: the source format is built
// from the file itself (a raw MP3 or a WAVE holding MP3), then one decoding stream converts
// source bytes to 16-bit PCM of the same rate and channels.
#pragma once

#include <cstdint>

#include "platform/mp3.h"
#include "platform/snd_device.h"

// The MPEG Layer-3 wave format: the wave format header and the MP3 fields.
struct Mp3SourceFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;
  uint16_t id = 0;
  uint32_t flags = 0;
  uint32_t blockSize = 0;
  uint16_t framesPerBlock = 0;
  uint16_t codecDelay = 0;
};

class CAcmBase {
 public:
  // Results of Open and OpenStream.
  enum { kOpenFailed = 0, kOpened = 1, kOpenEmpty = 4 };
  // Results of Convert.
  enum { kConvertOk = 0, kConvertNotOpen = 1, kConvertFailed = 3 };

  CAcmBase();
  virtual ~CAcmBase();
  CAcmBase(const CAcmBase&) = delete;
  CAcmBase& operator=(const CAcmBase&) = delete;

  // A raw MP3 file (ID3 tags allowed, MPEG-1 only): 1 open, 0 refused or failed, 4 when the
  // estimated decoded size is 0.
  virtual int Open(const uint8_t* data, uint32_t size);
  int OpenStream(const Mp3SourceFormat& source, const uint8_t* data, uint32_t size);
  // 1 when already prepared, else 0 (prepared now).
  int PrepareHeader(uint8_t* dst, const uint8_t* src, uint32_t dstLength, uint32_t srcLength);
  // Lengths in: the room and the source bytes; out: the bytes produced and consumed. Virtual
  // so that tests can put a decoder of known output in its place.
  virtual int Convert(uint8_t* dst, const uint8_t* src, uint32_t* dstLength, uint32_t* srcLength);
  // Starts the decoding afresh (the source jumps: a loop or a wrap to the data start).
  void Restart();
  void Close();

  bool IsOpen() const { return open_ != 0; }
  const snd::PcmFormat& GetDestinationFormat() const { return destFormat_; }
  const Mp3SourceFormat& GetSourceFormat() const { return sourceFormat_; }
  uint32_t GetDecodedSize() const { return decodedSize_; }
  const uint8_t* GetData() const { return data_; }
  uint32_t GetDataSize() const { return dataSize_; }

 protected:
  const Mp3SourceFormat* srcFormatArg_ = nullptr;
  const uint8_t* srcData_ = nullptr;
  uint32_t srcSize_ = 0;
  snd::PcmFormat destFormat_;
  mp3::Decoder stream_;
  uint32_t decodedSize_ = 0;
  Mp3SourceFormat sourceFormat_;
  uint8_t open_ = 0;
  uint8_t headerPrepared_ = 0;
  const uint8_t* data_ = nullptr;
  uint32_t dataSize_ = 0;
};

// A raw MP3 stream (the base's Open).
class CAcmMp3 : public CAcmBase {};

// A RIFF WAVE whose format is MPEG Layer 3.
class CAcmMp3Wave : public CAcmBase {
 public:
  // The wave header's fields up to the extra size, at their fixed offsets.
  static constexpr uint32_t kMinHeaderBytes = 38;
  int Open(const uint8_t* data, uint32_t size) override;
};
