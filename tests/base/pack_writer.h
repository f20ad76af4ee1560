// Test-only builders of PACK_FILE archives and their pieces, byte by byte from the layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/zlib_stream.h"

namespace packtest {

inline std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

inline std::string Zlib(const std::string& data) {
  std::string out;
  plat::DeflateZlib(reinterpret_cast<const uint8_t*>(data.data()), data.size(), 9, &out);
  return out;
}

// A "COMPRESS_ZIP" entry: marker, stated size (the real size unless given), zlib stream.
inline std::string Compressed(const std::string& data, int64_t stated = -1) {
  return std::string("COMPRESS_ZIP\0", 13) +
         Le32(stated < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(stated)) +
         Zlib(data);
}

struct Entry {
  std::string name;    // code page 932, without the NUL
  std::string stored;  // the bytes as the archive stores them
};

// Magic, count, table, then the data blocks in table order.
inline std::string Build(const std::vector<Entry>& entries) {
  std::string out("PACK_FILE\0", 10);
  out += Le32(static_cast<uint32_t>(entries.size()));
  size_t table = 0;
  for (const Entry& e : entries) table += 4 + e.name.size() + 1 + 8;
  uint32_t offset = static_cast<uint32_t>(14 + table);
  for (const Entry& e : entries) {
    out += Le32(static_cast<uint32_t>(e.name.size() + 1)) + e.name + std::string(1, '\0');
    out += Le32(offset) + Le32(static_cast<uint32_t>(e.stored.size()));
    offset += static_cast<uint32_t>(e.stored.size());
  }
  for (const Entry& e : entries) out += e.stored;
  return out;
}

}  // namespace packtest
