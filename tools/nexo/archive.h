// The archive writer: a list of source files into one "ArchiveFile" archive.
//
//   offset  size  field
//   0       11    "ArchiveFile" (no length, no terminator)
//   11      4     number of entries N
//   15      1     table flag: 1 when the table is stored compressed
//   16      4     length C of the compressed table (0 when raw)
//   20      T     the table: its T raw bytes, or C bytes of one zlib stream of them and T - C
//                 zero bytes (so the data never moves)
//   20 + T  ...   the entries' data, back to back in table order
//
//   table record: int32 R (= 24 + D + L) | int32 D | D directory bytes ("sub/", "" at the top)
//                 | int32 L | L file name bytes | int32 compression type (0 stored, 1 zlib)
//                 | int32 data size | int32 compressed size (0 for type 0) | int32 data offset
//
// Integers are little-endian, texts code page 932. T is not stored: a reader takes it from the
// first data offset. Type-1 data is one zlib stream (RFC 1950) of the whole file, even when it
// comes out longer; the table is compressed only when that makes it strictly shorter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/zlib_stream.h"
#include "tools/nexo/byte_buffer.h"
#include "tools/nexo/file.h"
#include "tools/nexo/ref_count_ptr.h"

namespace nexo {

constexpr const char* kArchiveHeader = "ArchiveFile";

class ArchiveFileEntry {
 public:
  virtual ~ArchiveFileEntry() = default;

  // Relative directory with "/" after each level, code page 932; stored as it is.
  std::string directory;
  // The source file's path, for opening it (an OS path).
  std::string path;
  // The name stored in the table, code page 932: the file name of the path as the list shows it
  // (the path itself need not be code page 932). Empty: the path's file name, converted.
  std::string name;
  int32_t compression_type = 0;
  int32_t data_size = 0;
  int32_t compressed_size = 0;
  int32_t data_offset = 0;

  // Writes the record from the directory length on (the record length comes before it).
  void WriteRecord(Writer& writer) const;
  // R = 24 + D + L.
  int32_t RecordLength() const;
  std::string StoredName() const;
};

// Deflate at the default level, one complete zlib stream per compression.
class ZipCompressor {
 public:
  using Sink = std::function<void(const uint8_t* data, size_t length)>;

  ZipCompressor();
  virtual ~ZipCompressor();
  ZipCompressor(const ZipCompressor&) = delete;
  ZipCompressor& operator=(const ZipCompressor&) = delete;

  bool IsValid() const { return deflater_.Ready(); }
  // Appends one zlib stream of all of input to output; false, with zlib's message logged, on
  // an error or when the stream could not be set up.
  bool Compress(ByteBuffer& input, ByteBuffer& output);
  // The same stream fed in pieces: bytes produced go to sink as they come. Throws
  // std::runtime_error with zlib's message on an error.
  void Feed(const void* data, size_t length, const Sink& sink);
  void Finish(const Sink& sink);

 private:
  plat::ZlibDeflater deflater_;
};

class Stowbox {
 public:
  // Sources are read and compressed in pieces of this size, so memory does not grow with them.
  static constexpr size_t kChunk = 1 << 20;

  virtual ~Stowbox() = default;
  void AddEntry(const RefCountPtr<ArchiveFileEntry>& entry) { entries_.push_back(entry); }
  size_t GetEntryCount() const { return entries_.size(); }

  // Writes the archive at path (an OS path) whole or not at all; true, or a std::exception
  // whose text names the failure and the file. A failure leaves no file of its own behind and
  // whatever was at path unchanged.
  bool CreateArchiveFile(const std::string& path);

 protected:
  // The size of an opened source; tests stand in sizes the disk cannot hold.
  virtual int64_t _SourceSize(File& source) { return source.GetSize64(); }
  // Reads the next piece of a source; tests slow it down.
  virtual int32_t _ReadSource(File& source, void* data, int32_t length) {
    return source.Read(data, length);
  }

 private:
  std::vector<RefCountPtr<ArchiveFileEntry>> entries_;
};

// An OS path as the messages show it (code page 932).
std::string DisplayPath(const std::string& os_path);

}  // namespace nexo
