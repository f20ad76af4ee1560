// Test-only builder of "CONFIG_FILEv000" files (config.dat), byte by byte from the layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack_writer.h"

namespace configtest {

struct Record {
  std::string name;  // without the NUL
  std::string data;
};

// Header, count, table, then the data blocks; the blocks are stored last record first, so
// offsets are not in table order.
inline std::string Build(const std::vector<Record>& records) {
  using packtest::Le32;
  std::string out("CONFIG_FILEv000\0", 16);
  out += Le32(static_cast<uint32_t>(records.size()));
  size_t table = 0;
  for (const Record& r : records) table += 4 + r.name.size() + 1 + 8;
  std::vector<uint32_t> offsets(records.size());
  uint32_t offset = static_cast<uint32_t>(20 + table);
  for (size_t i = records.size(); i-- > 0;) {
    offsets[i] = offset;
    offset += static_cast<uint32_t>(records[i].data.size());
  }
  for (size_t i = 0; i < records.size(); ++i) {
    out += Le32(static_cast<uint32_t>(records[i].name.size() + 1)) + records[i].name + std::string(1, '\0');
    out += Le32(offsets[i]) + Le32(static_cast<uint32_t>(records[i].data.size()));
  }
  for (size_t i = records.size(); i-- > 0;) out += records[i].data;
  return out;
}

}  // namespace configtest
