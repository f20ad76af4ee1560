// fuzz-libs: qv_base qv_platform
// PACK_FILE archives of arbitrary bytes, read through the archive reader, the archive
// registration and the file loader: never crash, never read or write outside a buffer, never
// reserve memory a forged size asks for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "base/archive_list.h"
#include "base/file_loader.h"
#include "base/pack_file.h"
#include "fuzz/fuzz_folder.h"
#include "platform/app_dir.h"

namespace {

const std::string& Folder() { return FuzzAppFolder("pack"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = Folder();
  {
    std::ofstream out(folder + "/f.dat", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  CPackFile archive;
  if (!archive.Open(plat::AppDirectory() + "f.dat")) return 0;
  std::vector<std::string> names = archive.GetEntryNames();
  for (uint32_t i = 0; i < 3; ++i) archive.GetEntryName(i);
  for (size_t i = 0; i < names.size() && i < 4; ++i) {
    if (archive.LoadEntry("dir\\" + names[i])) {
      const uint8_t* p = archive.GetEntryData();
      volatile uint8_t sink = 0;
      for (uint32_t k = 0; k < archive.GetEntrySize(); k += 4096) sink = sink + p[k];
    }
  }
  archive.LoadEntry("a.png");

  GetArchiveList().Clear();
  GetArchiveList().Add("f.dat");
  FileLoader loader;
  if (!names.empty()) loader.Load(plat::AppDirectory() + "img\\" + names[0]);
  GetArchiveList().Clear();
  return 0;
}
