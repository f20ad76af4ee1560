// fuzz-libs: qv_stg qv_script qv_directx qv_base qv_platform
// The shot-data reader on arbitrary text: a filled table or a located error, never a crash, an
// overread or a hang, and every entry stored at its own id.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "stg/player/shot_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  HasShotDataHeader(text, size);
  ShotDataTable table(kShotDataEntries);
  std::string image, error;
  bool ok = ReadShotData(text, size, &table, &image, &error);
  if (!ok && error.empty()) std::abort();
  if (table.size() != kShotDataEntries) std::abort();
  for (size_t i = 1; i < table.size(); ++i) {
    int32_t id = table[i].id;
    if (id != 1 && id != static_cast<int32_t>(i)) std::abort();
    if (table[i].alpha < 1 || table[i].alpha > 255) std::abort();
  }
  return 0;
}
