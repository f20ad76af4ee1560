// fuzz-libs: qv_base qv_platform
// "DATA_FILE" record files (replays are shared between players) and the byte buffer on
// arbitrary bytes: parsing stays inside the input, sized reads stay inside their buffers, and
// what parses writes back to an image that parses to the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/byte_buffer.h"
#include "base/record_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RecordFile file;
  bool ok = file.Parse(data, size);
  uint8_t header[16];
  for (const RecordFileEntry& e : file.GetRecords()) {
    file.GetRecordToBuffer(e.name, header, sizeof header);
    file.GetRecordAsString(e.name);
  }
  if (ok) {
    std::vector<uint8_t> image = file.Serialize();
    RecordFile again;
    if (!again.Parse(image)) std::abort();
    if (again.GetRecords().size() != file.GetRecords().size()) std::abort();
    for (size_t i = 0; i < file.GetRecords().size(); ++i) {
      if (again.GetRecords()[i].name != file.GetRecords()[i].name ||
          again.GetRecords()[i].data != file.GetRecords()[i].data) {
        std::abort();
      }
    }
  }

  DataBuffer buffer(data, size);
  uint8_t chunk[64];
  size_t step = size > 0 ? (data[0] % 64) + 1 : 1;
  for (int i = 0; i < 64 && buffer.Read(chunk, step); ++i) {
  }
  return 0;
}
