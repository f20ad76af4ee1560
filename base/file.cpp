/*
 * Wraps the platform file handle in the engine's 32-bit sizes and 1-or-0 results. Open and Create
 * first close whatever the object holds, so one object can serve several files in turn.
 */
#include "base/file.h"

namespace {

// Sizes are 32-bit throughout the engine's files (archive offsets, record sizes); a larger file
// would be read wrongly, so it is not opened.
constexpr int64_t kMaxFileSize = 0xFFFFFFFFLL;

}  // namespace

CFile::CFile() = default;

CFile::~CFile() { Close(); }

int CFile::Open(const std::string& path) {
  Close();
  if (!handle_.OpenRead(path)) return 0;
  int64_t size = handle_.Size();
  // A negative size means it could not be determined. The handle is closed again so that IsOpen
  // agrees with the returned 0.
  if (size < 0 || size > kMaxFileSize) {
    handle_.Close();
    return 0;
  }
  size_ = static_cast<uint32_t>(size);
  return 1;
}

int CFile::Create(const std::string& path) {
  Close();
  if (!handle_.Create(path)) return 0;
  size_ = 0;
  return 1;
}

void CFile::Close() {
  handle_.Close();
  size_ = 0;
}

uint32_t CFile::Read(void* buffer, uint32_t n) {
  return static_cast<uint32_t>(handle_.Read(buffer, n));
}

uint32_t CFile::Write(const void* buffer, uint32_t n) {
  return static_cast<uint32_t>(handle_.Write(buffer, n));
}

int CFile::Seek(int64_t offset, int origin) {
  // Any origin other than current or end counts from the beginning.
  plat::File::Origin o = origin == kSeekCurrent ? plat::File::kCurrent
                         : origin == kSeekEnd   ? plat::File::kEnd
                                                : plat::File::kBegin;
  return handle_.Seek(offset, o) >= 0 ? 1 : 0;
}

uint32_t CFile::GetSize() {
  // Asked of the handle again because writes can change the size after size_ was taken; growth
  // beyond 32 bits is reported as 0xFFFFFFFF.
  int64_t size = handle_.Size();
  if (size < 0) return 0;
  return size > kMaxFileSize ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
}
