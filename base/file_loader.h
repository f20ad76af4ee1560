// Whole-file loading for the resource loaders: the file as the caller names it on disk first,
// else the entry of that file name in the registered PACK_FILE archives, in registration order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CFile;
class FileLoader {
 public:
  FileLoader();
  ~FileLoader();
  FileLoader(const FileLoader&) = delete;
  FileLoader& operator=(const FileLoader&) = delete;

  // `path` is the application folder + a relative path. 1 when the file was found and read;
  // 0 when it is nowhere, or when the first place that has it cannot deliver it (an unreadable
  // file, a damaged archive entry: a later archive is then not tried, so what loads never
  // depends on damage). Failures other than "not found" are logged.
  int Load(const std::string& path);
  // Load's two places alone: the file on disk, and the archives (by the path's file name).
  int LoadFile(const std::string& path);
  int LoadFromArchives(const std::string& path);

  // The bytes, from the read pointer to the end pointer. One NUL byte follows the end pointer
  // (not counted in the size), so text readers may treat the data as a C string.
  const uint8_t* GetReadPointer() const { return readPointer_; }
  const uint8_t* GetEndPointer() const { return endPointer_; }
  uint32_t GetSize() const { return size_; }
  // 1 when the bytes came from an archive.
  int IsFromArchive() const { return fromArchive_; }
  // Application folder + the archive's registered name when the bytes came from an archive;
  // "" otherwise.
  std::string GetArchivePath() const { return archivePath_; }

 private:
  void Reset();
  int ReadWhole(CFile& file, const std::string& path);
  void Take(const uint8_t* data, uint32_t size);

  std::vector<uint8_t> buffer_;
  const uint8_t* readPointer_ = nullptr;
  const uint8_t* endPointer_ = nullptr;
  uint32_t size_ = 0;
  int32_t fromArchive_ = 0;
  std::string archivePath_;
};
