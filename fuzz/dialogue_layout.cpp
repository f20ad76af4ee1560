// fuzz-libs: qv_stg qv_script qv_directx qv_base qv_platform
// The dialogue page layout on arbitrary bytes, in both colour sets: at least one line, no line
// longer than 40 bytes, no more bytes out than the 511 taken in, no double-byte character split
// between lines, and every colour a code of its set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "stg/world/dialogue_text_page.h"

namespace {

void Check(const std::string& text, EventColorCodes codes) {
  const std::vector<EventTextLine> lines = LayoutEventText(text, codes);
  if (lines.empty()) std::abort();
  const int32_t low = codes == EventColorCodes::kKW ? 2 : 4;
  size_t total = 0;
  for (const EventTextLine& line : lines) {
    if (line.text.size() > kEventLineBytes + 1) std::abort();
    if (line.color < low || line.color > low + 6) std::abort();
    total += line.text.size();
    // Walked by characters, a line never ends inside one unless its last byte is the text's
    // lone final lead byte.
    size_t p = 0;
    while (p < line.text.size()) {
      p += cp932::IsLeadByte(static_cast<unsigned char>(line.text[p])) ? 2 : 1;
    }
    if (p > line.text.size() && &line != &lines.back()) std::abort();
  }
  if (total > kEventTextLimit) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Check(text, EventColorCodes::kKW);
  Check(text, EventColorCodes::kWScript);
  return 0;
}
