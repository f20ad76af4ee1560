// The engine's file handle: a file opened by its internal path (through the path bridge), read,
// written and positioned by bytes. Only regular files open.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fs.h"

class CFile {
 public:
  enum SeekOrigin { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };

  CFile();
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Opens an existing file for reading; 1, or 0 when it cannot be opened. A file already open
  // is closed first.
  int Open(const std::string& path);
  // Creates or truncates a file for reading and writing; 1 or 0. Files the engine keeps are
  // written whole through plat::WriteFileAtomically instead.
  int Create(const std::string& path);
  void Close();
  bool IsOpen() const { return handle_.IsOpen(); }

  // Bytes read or written; 0 on failure.
  uint32_t Read(void* buffer, uint32_t n);
  uint32_t Write(const void* buffer, uint32_t n);
  // 1, or 0 when the position cannot be set.
  int Seek(int64_t offset, int origin = kSeekBegin);
  // The open file's present size (0 when closed; files of 4 GiB or more are never opened).
  uint32_t GetSize();

 protected:
  plat::File handle_;
  uint32_t size_ = 0;  // taken when the file is opened
  std::string name_;   // for an archive: the name of the entry loaded last
};
