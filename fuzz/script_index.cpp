// fuzz-libs: qv_base qv_platform
// script_index.dat of arbitrary bytes, read through the cache: reading stays inside the file,
// no length from it decides an allocation, only whole entries are kept, and what was kept
// writes back to an image that reads to the same entries.
#include "base/script_index.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_folder.h"
#include "platform/app_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = FuzzAppFolder("script_index");
  {
    std::ofstream out(folder + "/script_index.dat", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  CScriptIndex index;
  const std::string file = plat::AppDirectory() + "script_index.dat";
  index.Load(file);

  ScriptIndexList direct;
  DecodeScriptIndex(data, size, direct);
  if (direct != index.Cached()) std::abort();

  std::vector<uint8_t> image = EncodeScriptIndex(index.Cached());
  ScriptIndexList again;
  if (!DecodeScriptIndex(image.data(), image.size(), again) || again != index.Cached())
    std::abort();

  // Lookups of every kept entry find an entry of that path and time.
  ScriptIndexList found;
  for (const ScriptIndexEntry& e : again) {
    const ScriptIndexEntry* hit = index.Find(e, found);
    if (hit == nullptr || hit->path != e.path || hit->lastWriteTime != e.lastWriteTime)
      std::abort();
  }
  if (index.Built() != found) std::abort();
  return 0;
}
