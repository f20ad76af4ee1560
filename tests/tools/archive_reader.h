// A strict reader of "ArchiveFile" archives for the tests, written from the format's layout
// table alone (it shares no code with the writer), so that a fault in the writer's idea of the
// layout shows up here. It never writes extracted files anywhere.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

namespace archive_test {

struct Entry {
  std::string directory;
  std::string name;
  int32_t type = 0;
  int32_t data_size = 0;
  int32_t compressed_size = 0;
  int32_t offset = 0;
  std::string data;  // the file's bytes, inflated for type 1
};

struct Archive {
  bool table_compressed = false;
  int32_t compressed_table_size = 0;
  int32_t table_size = 0;  // T
  std::vector<Entry> entries;
};

namespace detail {

inline bool Int(const std::string& b, size_t at, int32_t& v) {
  if (at > b.size() || b.size() - at < 4) return false;
  uint32_t u = static_cast<uint8_t>(b[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8) |
               (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
  v = static_cast<int32_t>(u);
  return true;
}

// Inflates one zlib stream that must take exactly `in` (no bytes before its end, none after)
// and give exactly `expected` bytes. Checks the header, the Adler-32 trailer and the end.
inline bool InflateExact(const char* in, size_t in_size, size_t expected, std::string& out,
                         std::string* why) {
  // Deflate cannot expand more than about 1032 to 1: a larger claim is refused before anything
  // that size is allocated.
  if (expected > in_size * 1100 + 64) {
    if (why) *why = "data size beyond what the stream can hold";
    return false;
  }
  z_stream s;
  std::memset(&s, 0, sizeof s);
  if (inflateInit(&s) != Z_OK) return false;
  out.assign(expected, '\0');
  std::string spare(1, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
  s.avail_in = static_cast<uInt>(in_size);
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(expected);
  int r = inflate(&s, Z_FINISH);
  if (r == Z_BUF_ERROR && s.avail_out == 0) {
    // Output full: the stream may still hold more, which would be a wrong size.
    s.next_out = reinterpret_cast<Bytef*>(spare.data());
    s.avail_out = 1;
    r = inflate(&s, Z_FINISH);
    if (s.avail_out == 0) {
      inflateEnd(&s);
      if (why) *why = "stream longer than the data size";
      return false;
    }
  }
  bool ok = r == Z_STREAM_END && s.total_out == expected && s.avail_in == 0;
  if (!ok && why) {
    *why = r != Z_STREAM_END ? "stream does not end (" + std::to_string(r) + ")"
                             : s.avail_in != 0 ? "bytes after the stream's end" : "wrong size";
  }
  inflateEnd(&s);
  return ok;
}

}  // namespace detail

// Reads the whole archive; false with the reason in *why for anything the layout does not
// allow.
inline bool Read(const std::string& b, Archive& a, std::string* why) {
  auto fail = [&](const std::string& w) {
    if (why) *why = w;
    return false;
  };
  if (b.size() < 20 || b.compare(0, 11, "ArchiveFile") != 0) return fail("header");
  int32_t n = 0;
  detail::Int(b, 11, n);
  if (n < 0) return fail("negative entry count");
  uint8_t flag = static_cast<uint8_t>(b[15]);
  int32_t c = 0;
  detail::Int(b, 16, c);
  if (flag > 1) return fail("table flag");
  if (flag == 0 && c != 0) return fail("length of a raw table");
  if (flag == 1 && (c <= 0 || static_cast<size_t>(c) > b.size() - 20)) return fail("table length");

  // The table's size T is the first data offset - 20. For a compressed table it is only known
  // after inflating, so inflate with a bound first and take T from the first record.
  std::string table;
  if (flag == 0) {
    table = b.substr(20);
  } else {
    z_stream s;
    std::memset(&s, 0, sizeof s);
    inflateInit(&s);
    table.assign(b.size(), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(b.data() + 20));
    s.avail_in = static_cast<uInt>(c);
    s.next_out = reinterpret_cast<Bytef*>(table.data());
    s.avail_out = static_cast<uInt>(table.size());
    int r = inflate(&s, Z_FINISH);
    size_t got = s.total_out;
    bool used_all = s.avail_in == 0;
    inflateEnd(&s);
    if (r != Z_STREAM_END || !used_all) return fail("compressed table");
    table.resize(got);
  }
  std::vector<Entry> entries;
  size_t at = 0;
  for (int32_t i = 0; i < n; ++i) {
    int32_t r = 0, d = 0, l = 0;
    if (!detail::Int(table, at, r) || !detail::Int(table, at + 4, d) || d < 0) return fail("record");
    size_t p = at + 8;
    if (table.size() - p < static_cast<size_t>(d)) return fail("directory");
    Entry e;
    e.directory = table.substr(p, static_cast<size_t>(d));
    p += static_cast<size_t>(d);
    if (!detail::Int(table, p, l) || l < 0) return fail("name length");
    p += 4;
    if (table.size() - p < static_cast<size_t>(l) + 16) return fail("name");
    e.name = table.substr(p, static_cast<size_t>(l));
    p += static_cast<size_t>(l);
    detail::Int(table, p, e.type);
    detail::Int(table, p + 4, e.data_size);
    detail::Int(table, p + 8, e.compressed_size);
    detail::Int(table, p + 12, e.offset);
    if (r != 24 + d + l) return fail("record length");
    if (e.type != 0 && e.type != 1) return fail("compression type");
    if (e.type == 0 && e.compressed_size != 0) return fail("compressed size of a stored entry");
    if (e.data_size < 0 || e.compressed_size < 0) return fail("negative size");
    at = p + 16;
    entries.push_back(e);
  }
  int32_t t = static_cast<int32_t>(at);
  if (n > 0 && entries[0].offset != 20 + t) return fail("first data offset is not 20 + T");
  if (flag == 0) {
    // A raw table ends where the data begins; nothing was read past the records.
  } else {
    if (static_cast<size_t>(t) != table.size()) return fail("compressed table size");
    if (c >= t) return fail("a compressed table that is not shorter");
    if (b.size() < static_cast<size_t>(20 + t)) return fail("padding");
    for (int32_t i = 20 + c; i < 20 + t; ++i) {
      if (b[static_cast<size_t>(i)] != 0) return fail("padding not zero");
    }
  }
  size_t next = static_cast<size_t>(20 + t);
  for (Entry& e : entries) {
    if (static_cast<size_t>(e.offset) != next) return fail("data not back to back");
    size_t stored = static_cast<size_t>(e.type == 0 ? e.data_size : e.compressed_size);
    if (b.size() < next || b.size() - next < stored) return fail("data past the end");
    if (e.type == 0) {
      e.data = b.substr(next, stored);
    } else {
      std::string reason;
      if (!detail::InflateExact(b.data() + next, stored, static_cast<size_t>(e.data_size), e.data,
                                &reason)) {
        return fail(e.name + ": " + reason);
      }
    }
    next += stored;
  }
  if (next != b.size()) return fail("bytes after the last entry");
  a.table_compressed = flag == 1;
  a.compressed_table_size = c;
  a.table_size = t;
  a.entries = std::move(entries);
  return true;
}

}  // namespace archive_test
