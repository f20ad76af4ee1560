// fuzz-libs: qv_platform
// The tests' reader of "ArchiveFile" archives on arbitrary bytes: it stays inside the input and
// allocates nothing far beyond it, whatever the table and the streams claim.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/tools/archive_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  archive_test::Archive a;
  std::string why;
  archive_test::Read(std::string(reinterpret_cast<const char*>(data), size), a, &why);
  return 0;
}
