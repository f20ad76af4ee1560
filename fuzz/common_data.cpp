// fuzz-libs: qv_stg qv_script qv_directx qv_base qv_platform
// "COMMON_DATA" images (save files and replay records, which players swap) on arbitrary bytes:
// reading stays inside the input and never nests without bound, a refused image leaves the area
// empty, and what reads writes back to the same bytes once its own writing is read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "script/kw_value.h"
#include "stg/host/common_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kw::script_type_manager types;
  for (bool from_file : {true, false}) {
    CommonDataArea area("");
    if (!area.LoadFromBytes(data, size, &types, from_file)) {
      if (!area.GetEntries().empty()) std::abort();
      continue;
    }
    std::vector<uint8_t> image = area.Serialize();
    CommonDataArea again("");
    if (!again.LoadFromBytes(image.data(), image.size(), &types, from_file)) std::abort();
    if (again.Serialize() != image) std::abort();
  }
  return 0;
}
