// fuzz-libs: qv_stg qv_script qv_directx qv_base qv_platform
// The play start's readers of a script's text on arbitrary bytes: the "#BackGround" header and a
// plural script's step list (whose step files do not exist, so each step read ends in its box).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/message_box.h"
#include "stg/play/play_start.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::SetDialogsRecorded(true);
  const std::string text(reinterpret_cast<const char*>(data), size);
  ScriptEntry entry;
  entry.path = "script\\a\\plural.txt";
  ReadBackgroundSetting(entry, text);
  BossStepList steps;
  ReadPluralSteps(entry, text, steps);
  ParseLeadingInt(text);
  ParseLeadingReal(text);
  plat::ClearRecordedDialogs();
  return 0;
}
