// fuzz-libs: qv_platform
// Code page 932 and UTF-8 conversions of arbitrary bytes: never crash, never read past the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/cp932.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string utf8 = cp932::ToUtf8(text);
  cp932::FromUtf8(utf8);
  cp932::FromUtf8(text);
  return 0;
}
