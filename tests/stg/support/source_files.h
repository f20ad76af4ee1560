// What the game tests take from outside a play: the files of the source tree they play (the
// bundled scripts, the default stage file), and the numbers a play's scripts left in a save file,
// which outlives the play that wrote it (with the script lines that count them there).
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/cp932.h"
#include "script/kw_value.h"
#include "stg/host/common_data.h"

namespace stg_test {

// The bytes of a file of the source tree, by its path from the tree's root; "" when it is missing.
inline std::string ReadSourceFile(const std::string& relative) {
  std::ifstream in(std::string(QV_TEST_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The number saved under `key` (UTF-8) in the bytes of a common data save file: 0 when there are
// no bytes or no such entry, -1 for bytes that do not read as a save file.
inline int SavedNumber(const std::string& save_file, const std::string& key) {
  if (save_file.empty()) return 0;
  kw::script_type_manager types;
  CommonDataArea area("");
  if (!area.LoadFromBytes(reinterpret_cast<const uint8_t*>(save_file.data()), save_file.size(),
                          &types, true)) {
    return -1;
  }
  const kw::value* v = area.FindValue(cp932::FromUtf8(key));
  return v == nullptr ? 0 : static_cast<int>(v->as_real());
}

// A KW statement that counts one more under `key` in the play's common data and saves it: the
// count reaches the save file only while the play lives, and SavedNumber reads it back.
inline std::string CountUp(const char* key) {
  return std::string("SetCommonData(\"") + key + "\", GetCommonDataDefault(\"" + key +
         "\", 0) + 1); SaveCommonData();";
}
// A KW "Finalize" that counts itself.
inline std::string CountingFinalize(const char* key) {
  return std::string("@Finalize { ") + CountUp(key) + " }";
}

}  // namespace stg_test
