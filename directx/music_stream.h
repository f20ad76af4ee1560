// Stream objects that present a decoded MP3 or Ogg Vorbis piece as a WAVE file: the header is
// synthesized and answered by the number of the read call (in the order a wave loader reads a
// WAVE file), then PCM is decoded on demand. A file is opened only as a position counter.
// Also the wave loader that reads such a stream in that order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/snd_device.h"

class AudioDataMp3;
class AudioDataOgg;

// Results of the stream calls: success, and the general failure value the stream interface
// has always answered.
constexpr int32_t kStreamOk = 0;
constexpr int32_t kStreamFail = static_cast<int32_t>(0x80004005);

// The synthesized header of a stream.
struct StreamWaveHeader {
  uint32_t riffSize = 0;
  uint8_t format[18] = {};  // PCM wave format with a zero extra size
  uint32_t dataSize = 0;
};
// The 18-byte PCM wave format of `f`.
void FillWaveFormat18(const snd::PcmFormat& f, uint8_t out[18]);

class SIStreamBase {
 public:
  // Read calls that answer the header; from this call on, reads give PCM.
  static constexpr int32_t kFirstPcmCall = 9;
  // Room of the object's file name, as the object's fixed layout has always had it.
  static constexpr size_t kMaxFileName = 1024;

  SIStreamBase();
  virtual ~SIStreamBase();
  SIStreamBase(const SIStreamBase&) = delete;
  SIStreamBase& operator=(const SIStreamBase&) = delete;

  // Opens the file `name` (an internal path) as the position counter; kStreamFail when it is
  // no regular file or its name does not fit.
  int32_t OpenFile(const std::string& name);
  void CloseFile();
  bool HasFile() const { return open_; }

  int32_t Read(void* buffer, uint32_t count, uint32_t* bytesRead);
  // Origins 0 (begin), 1 (current), 2 (end); a position before the start fails.
  int32_t Seek(int64_t distance, int origin, uint64_t* newPosition);
  // A new stream of the same class for the same piece: call 0, the same file at this stream's
  // position. Null when the file does not open again.
  std::unique_ptr<SIStreamBase> Clone();

  int32_t GetReadCount() const { return readCount_; }
  uint64_t GetPosition() const { return position_; }
  const std::string& GetFileName() const { return name_; }

 protected:
  virtual const StreamWaveHeader& Header() const = 0;
  virtual bool Ready() const { return true; }
  // PCM for calls from kFirstPcmCall on: the bytes written at dst. The file position moves on
  // by them, unless the piece sets `newPosition` (it starts at -1) where a wrap or a loop put
  // it.
  virtual uint32_t ReadPcm(uint8_t* dst, uint32_t count, int64_t* newPosition) = 0;
  virtual std::unique_ptr<SIStreamBase> NewOfSameClass() const = 0;

 private:
  int32_t readCount_ = 0;
  bool open_ = false;
  uint64_t fileSize_ = 0;
  uint64_t position_ = 0;
  std::string name_;
};

class Mp3IStream : public SIStreamBase {
 public:
  explicit Mp3IStream(AudioDataMp3* owner) : owner_(owner) {}

 protected:
  const StreamWaveHeader& Header() const override;
  uint32_t ReadPcm(uint8_t* dst, uint32_t count, int64_t* newPosition) override;
  std::unique_ptr<SIStreamBase> NewOfSameClass() const override;

 private:
  friend class AudioDataMp3;
  AudioDataMp3* owner_;
};

class OggIStream : public SIStreamBase {
 public:
  explicit OggIStream(AudioDataOgg* owner) : owner_(owner) {}

 protected:
  const StreamWaveHeader& Header() const override;
  bool Ready() const override;
  uint32_t ReadPcm(uint8_t* dst, uint32_t count, int64_t* newPosition) override;
  std::unique_ptr<SIStreamBase> NewOfSameClass() const override;

 private:
  friend class AudioDataOgg;
  AudioDataOgg* owner_;
};

// What the wave loader takes from a stream's header.
struct StreamWaveSegment {
  snd::PcmFormat format;
  uint32_t dataSize = 0;
};
// Reads the header through calls 0 to 8 exactly as a wave loader reads a WAVE file; nothing
// when the stream fails or the header is no PCM WAVE with data.
std::optional<StreamWaveSegment> LoadStreamWaveSegment(SIStreamBase& stream);
