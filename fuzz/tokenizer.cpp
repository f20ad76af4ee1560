// fuzz-libs: qv_base qv_platform
// The data-file scanner on arbitrary text: every token or a located error, never a crash, an
// overread or a hang.
#include <cstddef>
#include <cstdint>

#include "base/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    tokenizer t(reinterpret_cast<const char*>(data), size);
    // Every token takes at least one byte, so the scan ends within size + 1 steps.
    for (size_t i = 0; i <= size + 1; ++i) {
      if (t.GetCurrentToken().kind == TK_END) break;
      Token token = t.GetToken();
      try {
        if (token.kind == TK_STRING) token.GetString();
        token.GetReal();
      } catch (const error_string&) {
      }
    }
  } catch (const error_string&) {
  }
  return 0;
}
