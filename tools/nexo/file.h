// The library's file object over the platform's file handles, bound to one path. The files the
// tool keeps (archives, env.dat) are written whole through plat::WholeFileWriter instead. Paths
// here are OS paths (bytes as the file system holds them); the library's texts stay code page
// 932 and are never turned back into paths.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/nexo/byte_buffer.h"

namespace nexo {

class File : public Writer, public Reader {
 public:
  enum Origin { kBegin = SEEK_SET, kCurrent = SEEK_CUR, kEnd = SEEK_END };

  explicit File(std::string path);
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens the existing file for reading (and writing when write is set). Only regular files
  // open: a pipe or device would block whoever reads it. follow_links false refuses a path that
  // is itself a link.
  virtual bool Open();
  bool Open(bool write, bool follow_links = true);
  // Creates the file or truncates an existing one, for reading and writing.
  bool Create();
  // False when the close reported an error (for a written file: its data may be lost).
  bool Close();
  bool IsOpen() const { return fd_ >= 0; }

  // The bytes moved; every write is carried on over partial writes until done or failed.
  int32_t Read(void* data, int32_t length) override;
  int32_t Write(const void* data, int32_t length) override;
  // The position after the move, or -1.
  int64_t Seek(int64_t offset, Origin origin);
  int64_t GetPosition() const;
  // Flushes the file's data to the disk.
  bool Sync();

  // Closes the file and removes it.
  void Delete();
  bool IsExists() const;
  bool IsDirectory() const;
  // Kept: the low 32 bits of the size, 0 for a missing file.
  int32_t GetSize() const;
  // The true size; -1 when unknown.
  int64_t GetSize64() const;
  // Makes every missing folder of the path's parent ("/a/b/" for "/a/b/x.log"), keeping the
  // root; failures are ignored.
  bool CreateDirectory() const;

  const std::string& GetPath() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace nexo
