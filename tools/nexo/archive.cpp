/*
 * Writes an archive in one run over the sources and a return to the table. CreateArchiveFile puts
 * down a header and a table whose numbers are zero, streams each source behind it, stored or
 * deflated, while noting sizes and offsets in the shared entries, then seeks back and rewrites the
 * table, compressed if that is shorter. Bytes pass through a buffering Output into a
 * WholeFileWriter, which is committed last. Failures on the way are thrown, so an early exit does
 * not reach the commit.
 */
#include "tools/nexo/archive.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/byte_order.h"
#include "platform/cp932.h"
#include "platform/whole_file.h"
#include "tools/nexo/logger.h"
#include "tools/nexo/text.h"
#include "tools/nexo/texts.h"

namespace nexo {
namespace {

// 11 header bytes, 4 for the count, 1 for the flag and 4 for the table length.
constexpr int32_t kTableStart = 20;
constexpr int64_t kLimit = INT32_MAX;  // every size and offset of the format is an int32

void PutInt(ByteBuffer& b, int32_t v) {
  uint8_t bytes[4];
  plat::WriteLe32(bytes, static_cast<uint32_t>(v));
  b.Write(bytes, 4);
}

[[noreturn]] void Fail(const char* format_utf8, const std::string& shown_path) {
  throw std::runtime_error(Format(cp932::Lit(format_utf8).c_str(), shown_path.c_str()));
}

void Table(const std::vector<RefCountPtr<ArchiveFileEntry>>& entries, ByteBuffer& out) {
  for (const auto& e : entries) {
    PutInt(out, e->RecordLength());
    e->WriteRecord(out);
  }
}

}  // namespace

std::string DisplayPath(const std::string& os_path) { return cp932::FromUtf8(os_path); }

std::string ArchiveFileEntry::StoredName() const {
  return name.empty() ? GetFileName(DisplayPath(path)) : name;
}

int32_t ArchiveFileEntry::RecordLength() const {
  // 24 is six int32 fields: two text lengths and four numbers. The length prefix before the record
  // is not counted: directory "sub/" and name "a.txt" give 24 + 4 + 5 = 33, which takes 37 bytes
  // in the table.
  return static_cast<int32_t>(24 + directory.size() + StoredName().size());
}

void ArchiveFileEntry::WriteRecord(Writer& writer) const {
  ByteBuffer b;
  PutInt(b, static_cast<int32_t>(directory.size()));
  b.Write(directory.data(), static_cast<int32_t>(directory.size()));
  std::string stored = StoredName();
  PutInt(b, static_cast<int32_t>(stored.size()));
  b.Write(stored.data(), static_cast<int32_t>(stored.size()));
  PutInt(b, compression_type);
  PutInt(b, data_size);
  PutInt(b, compressed_size);
  PutInt(b, data_offset);
  writer.Write(b.GetPointer(0), b.GetSize());
}

ZipCompressor::ZipCompressor() : deflater_(plat::kDefaultCompression) {}

ZipCompressor::~ZipCompressor() = default;

void ZipCompressor::Feed(const void* data, size_t length, const Sink& sink) {
  std::string error;
  if (!deflater_.Feed(static_cast<const uint8_t*>(data), length, sink, &error)) {
    throw std::runtime_error(error);
  }
}

void ZipCompressor::Finish(const Sink& sink) {
  std::string error;
  if (!deflater_.Finish(sink, &error)) throw std::runtime_error(error);
}

bool ZipCompressor::Compress(ByteBuffer& input, ByteBuffer& output) {
  Sink append = [&output](const uint8_t* data, size_t n) {
    // The buffer has one position for reading and writing, so each piece is put at the current
    // end, wherever the position was.
    output.Seek(output.GetSize());
    output.Write(data, static_cast<int32_t>(n));
  };
  std::string error;
  if (!deflater_.Feed(input.GetPointer(0), static_cast<size_t>(input.GetSize()), append, &error) ||
      !deflater_.Finish(append, &error)) {
    Logger::WriteTop(error);
    return false;
  }
  return true;
}

namespace {

// Writes to the archive through one buffer, so that many small entries do not each cost a
// system call; a failed write reports the archive's path.
class Output {
 public:
  Output(plat::WholeFileWriter& file, const std::string& shown) : file_(file), shown_(shown) {
    buffer_.reserve(kBufferSize);
  }
  void Put(const void* data, size_t n) {
    // Flushing first keeps the order, since a piece of kBufferSize or more skips the buffer below
    // and must not overtake bytes still waiting in it. Full chunks of a stored source, 1 MiB each,
    // take that direct way.
    if (buffer_.size() + n > kBufferSize) Flush();
    if (n >= kBufferSize) {
      if (!file_.Write(data, n)) Fail(text::kWriteFailed, shown_);
      return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), p, p + n);
  }
  void Put(const ByteBuffer& b) {
    if (b.GetSize() > 0) Put(b.GetPointer(0), static_cast<size_t>(b.GetSize()));
  }
  void Zeros(size_t n) {
    static const uint8_t kZeros[4096] = {};
    while (n > 0) {
      size_t k = std::min(n, sizeof kZeros);
      Put(kZeros, k);
      n -= k;
    }
  }
  void SeekTo(int64_t position) {
    // Waiting bytes belong to the old position and must reach the file before it moves.
    Flush();
    if (!file_.Seek(position)) Fail(text::kWriteFailed, shown_);
  }
  void Flush() {
    if (buffer_.empty()) return;
    if (!file_.Write(buffer_.data(), buffer_.size())) Fail(text::kWriteFailed, shown_);
    buffer_.clear();
  }

 private:
  static constexpr size_t kBufferSize = 1 << 20;
  plat::WholeFileWriter& file_;
  // A reference, so the caller's string must outlive this object.
  const std::string& shown_;
  std::vector<uint8_t> buffer_;
};

void PutHead(Output& out, int32_t count, uint8_t flag, int32_t table_length) {
  ByteBuffer b;
  b.Write(kArchiveHeader, 11);
  PutInt(b, count);
  b.Write(&flag, 1);
  PutInt(b, table_length);
  out.Put(b);
}

}  // namespace

bool Stowbox::CreateArchiveFile(const std::string& path) {
  const std::string shown = DisplayPath(path);
  plat::WholeFileWriter file;
  if (!file.Open(path)) Fail(text::kCreateFailed, shown);
  Output out(file, shown);

  int64_t table_size = 0;
  // Summed in 64 bits, with 4 bytes of length prefix per record, so that the limit test sees the
  // true total before it is narrowed to int32.
  for (const auto& e : entries_) table_size += 4 + static_cast<int64_t>(e->RecordLength());
  if (kTableStart + table_size > kLimit) Fail(text::kTooLarge, shown);
  const int32_t t = static_cast<int32_t>(table_size);

  // The header, flag 0 and length 0, and the provisional table with its numbers still 0.
  PutHead(out, static_cast<int32_t>(entries_.size()), 0, 0);
  for (auto& e : entries_) {
    // Record lengths depend on the texts alone, so these zeros can be replaced later without
    // changing the table's size or moving the data. For a stored entry compressed_size keeps this
    // 0.
    e->data_size = e->compressed_size = e->data_offset = 0;
    ByteBuffer record;
    PutInt(record, e->RecordLength());
    e->WriteRecord(record);
    out.Put(record);
  }

  std::unique_ptr<uint8_t[]> chunk(new uint8_t[kChunk]);
  int64_t position = kTableStart + t;
  for (auto& e : entries_) {
    // The source's name for a message, made only when one is needed.
    auto fail_source = [&e](const char* format) { Fail(format, DisplayPath(e->path)); };
    File source(e->path);
    if (!source.Open()) fail_source(text::kOpenFailed);
    int64_t size = _SourceSize(source);
    if (size < 0) fail_source(text::kReadFailed);
    if (size > kLimit) fail_source(text::kTooLarge);
    if (position > kLimit) Fail(text::kTooLarge, shown);
    e->data_size = static_cast<int32_t>(size);
    e->data_offset = static_cast<int32_t>(position);

    // Exactly the size taken above: a file that grows is cut there, one that shrinks fails.
    auto read_all = [&](const std::function<void(const uint8_t*, size_t)>& use) {
      int64_t left = size;
      while (left > 0) {
        int32_t want = static_cast<int32_t>(std::min<int64_t>(left, kChunk));
        // A short read is a failure because data_size is already fixed. A 2.5 MiB source is asked
        // for in pieces of 1, 1 and 0.5 MiB; an empty one is not read at all.
        if (_ReadSource(source, chunk.get(), want) != want) fail_source(text::kReadFailed);
        use(chunk.get(), static_cast<size_t>(want));
        left -= want;
      }
    };
    if (e->compression_type == 0) {
      read_all([&](const uint8_t* data, size_t n) { out.Put(data, n); });
      position += size;
    } else if (e->compression_type == 1) {
      // A new compressor per entry, since each entry's data must be a complete stream of its own.
      ZipCompressor zip;
      int64_t produced = 0;
      ZipCompressor::Sink sink = [&](const uint8_t* data, size_t n) {
        produced += static_cast<int64_t>(n);
        // Tested before the piece is written, so an oversized result stops at once and the cast of
        // produced below cannot overflow.
        if (position + produced > kLimit) Fail(text::kTooLarge, shown);
        out.Put(data, n);
      };
      read_all([&](const uint8_t* data, size_t n) { zip.Feed(data, n, sink); });
      // Finish can still push bytes through the sink, so produced is the final count only after
      // it.
      zip.Finish(sink);
      e->compressed_size = static_cast<int32_t>(produced);
      position += produced;
    }
    if (position > kLimit) Fail(text::kTooLarge, shown);
    source.Close();
  }

  // The final table, with sizes and offsets, over the provisional one; sized once, exactly.
  ByteBuffer table;
  // With a reserve of exactly t, the records fill the buffer without making it grow.
  table.SetSize(t);
  table.Seek(0);
  Table(entries_, table);
  // 15 is the flag's offset, behind 11 header bytes and the 4-byte count, which stays as written.
  out.SeekTo(15);
  uint8_t flag = 0;
  out.Put(&flag, 1);
  out.Put("\0\0\0\0", 4);
  out.Put(table);
  // Kept only when strictly shorter; a compression that fails leaves the raw table, which is
  // just as valid.
  ZipCompressor zip;
  ByteBuffer packed;
  // With no entries t is 0, no stream can be shorter, and the flag stays 0.
  if (zip.Compress(table, packed) && packed.GetSize() < t) {
    out.SeekTo(15);
    flag = 1;
    out.Put(&flag, 1);
    ByteBuffer length;
    PutInt(length, packed.GetSize());
    out.Put(length);
    out.Put(packed);
    // Zeros cover what is left of the raw table, so the data offsets stay right. With t = 200 and
    // 120 packed bytes, 80 zeros fill up to offset 220, where the data begins.
    out.Zeros(static_cast<size_t>(t - packed.GetSize()));
  }
  // Commit cannot see bytes still held in Output's buffer, so they go out first.
  out.Flush();
  if (!file.Commit()) Fail(text::kWriteFailed, shown);
  return true;
}

}  // namespace nexo
