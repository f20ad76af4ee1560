// fuzz-libs: qv_frontend qv_stg qv_base qv_platform
// The front end's header readers on arbitrary file text: the script and player headers read
// from a block of exactly the text's size (no terminator in reach), and the path helpers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "frontend/script_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> raw(new char[size > 0 ? size : 1]);
  std::memcpy(raw.get(), data, size);
  const std::string_view text(raw.get(), size);
  ScriptEntry entry;
  entry.path = "script\\a\\b.txt";
  ReadScriptHeader(text, entry);
  PlayerInfoRecord record;
  record.scriptPath = ".\\p.txt";
  ReadPlayerHeader(text, "script\\a\\s.txt", record);
  const std::string s(text);
  GetParentFolder(s);
  ResolveRelativePath(s, s);
  return 0;
}
