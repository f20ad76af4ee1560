// fuzz-libs: qv_base qv_platform
// The bracket and word readers on arbitrary script text: never read past the terminator or the
// end limit (the text sits in a block of exactly its size).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "base/text_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> text(new char[size + 1]);
  std::memcpy(text.get(), data, size);
  text[size] = '\0';
  std::string out;
  ExtractBracketText(out, text.get(), "[", "]", nullptr);
  ExtractBracketText(out, text.get(), "{", "}", nullptr);
  // Without a terminator in reach: the limit alone bounds the scan.
  std::unique_ptr<char[]> raw(new char[size > 0 ? size : 1]);
  std::memcpy(raw.get(), data, size);
  ExtractBracketText(out, raw.get(), "(", ")", raw.get() + size);
  ExtractBracketText(out, raw.get(), "#Path[", "]", raw.get() + size);
  const char* p = raw.get();
  const char* end = raw.get() + size;
  for (size_t guard = 0; p != nullptr && p < end && guard <= size; ++guard) {
    const char* next = ReadNextWord(out, p, end);
    if (next == p) ++next;  // no word here: step over one character as the callers do
    p = next;
  }
  return 0;
}
