/*
 * Loads a whole file into one owned buffer, from disk or from the registered archives. Each public
 * load starts with Reset, so a failed load leaves empty data rather than the previous file's.
 * ReadWhole and LoadFromArchives hand their bytes to Take, which sets the buffer, size and both
 * pointers together. Pointers obtained by a caller are invalid after the next load.
 */
#include "base/file_loader.h"

#include <cstring>

#include "base/archive_list.h"
#include "base/error_log.h"
#include "base/file.h"
#include "base/pack_file.h"
#include "base/text_util.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"

namespace {

// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
namespace texts {
constexpr const char* kFileUnreadable = "ファイル[%s]を読み込めません。";
constexpr const char* kEntryDamaged = "アーカイブ[%s]の%sは壊れているため読み込めません。";
}  // namespace texts

}  // namespace

FileLoader::FileLoader() { Reset(); }

FileLoader::~FileLoader() = default;

void FileLoader::Reset() {
  // One zero byte keeps the pointers non-null and makes the empty state readable as an empty C
  // string.
  buffer_.assign(1, 0);
  readPointer_ = buffer_.data();
  endPointer_ = buffer_.data();
  size_ = 0;
  fromArchive_ = 0;
  archivePath_.clear();
}

void FileLoader::Take(const uint8_t* data, uint32_t size) {
  // Widened before adding 1, so a size of 0xFFFFFFFF does not wrap to 0. The assignment may move
  // the storage, hence the pointers are set afterwards.
  buffer_.assign(static_cast<size_t>(size) + 1, 0);
  if (size > 0) std::memcpy(buffer_.data(), data, size);
  size_ = size;
  readPointer_ = buffer_.data();
  endPointer_ = buffer_.data() + size;
}

int FileLoader::Load(const std::string& path) {
  Reset();
  CFile file;
  // Once the disk file opens, its result is final: a failed read does not fall through to the
  // archives.
  if (file.Open(path)) return ReadWhole(file, path);
  return LoadFromArchives(path);
}

int FileLoader::LoadFile(const std::string& path) {
  Reset();
  CFile file;
  return file.Open(path) ? ReadWhole(file, path) : 0;
}

int FileLoader::ReadWhole(CFile& file, const std::string& path) {
  uint32_t size = file.GetSize();
  std::vector<uint8_t> bytes(size);
  // A short read counts as failure; the bytes go to a local vector first, so no partial data
  // reaches the loader.
  if (file.Read(bytes.data(), size) != size) {
    LogLine(FormatString(cp932::Lit(texts::kFileUnreadable).c_str(), path.c_str()));
    return 0;
  }
  Take(bytes.data(), size);
  return 1;
}

int FileLoader::LoadFromArchives(const std::string& path) {
  Reset();
  for (const std::string& name : GetArchiveList().Names()) {
    std::string archive_path = plat::AppDirectory() + name;
    CPackFile archive;
    // An archive that cannot be opened is passed over, unlike a damaged entry, which ends the
    // search below.
    if (!archive.Open(archive_path)) continue;
    if (archive.LoadEntry(path)) {
      // Copied here because the archive object is destroyed at the end of this iteration.
      Take(archive.GetEntryData(), archive.GetEntrySize());
      fromArchive_ = 1;
      archivePath_ = archive_path;
      return 1;
    }
    if (archive.IsEntryDamaged()) {
      LogLine(FormatString(cp932::Lit(texts::kEntryDamaged).c_str(), archive_path.c_str(), path.c_str()));
      return 0;
    }
  }
  return 0;
}
