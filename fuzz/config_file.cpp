// fuzz-libs: qv_base qv_platform
// config.dat of arbitrary bytes (users edit it) through the record reader and the three
// settings readers: never crash, and no pad entry leaves the valid range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "base/config.h"
#include "base/record_file.h"
#include "fuzz/fuzz_folder.h"

namespace {

const std::string& Folder() { return FuzzAppFolder("config"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ConfigRecordFile parsed;
  parsed.Parse(data, size);
  parsed.GetRecord("Device");

  {
    std::ofstream out(Folder() + "/config.dat", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ReadDeviceConfig();
  KeyConfigRecord key = ReadKeyConfig();
  for (int i = 0; i < 9; ++i) {
    if (i == 6) continue;
    if (key.k[i] != kPadEntryNone && (key.k[i] < 0 || key.k[i] >= kKeyPadEntryLimit)) std::abort();
  }
  ReadOptionConfig();
  return 0;
}
