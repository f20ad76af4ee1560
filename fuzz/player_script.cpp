// fuzz-libs: qv_stg qv_script qv_directx qv_base qv_platform
// The player script's loader on arbitrary file text: the word scans for the main block and the
// spell blocks, the braces, the include directives, the registration into the play's
// compiled-script cache, then a few frames of the player, also after the cache was emptied and
// the file loaded again as a retry does (the first player keeps running on the engine it
// shares). Inputs with loops or routines are passed over: the machine of a player has no step
// limit, and running scripts is the script engine's own target; the work limit bounds what the
// statements do.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/fuzz_folder.h"
#include "fuzz/loop_words.h"
#include "fuzz/script_limits.h"
#include "platform/app_dir.h"
#include "platform/message_box.h"
#include "stg/play/stg_system.h"
#include "stg/player/player_script_kw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string& folder = FuzzAppFolder("player_script");
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (HasLoopOrRoutine(text)) return 0;
  StartScriptInput();
  plat::SetDialogsRecorded(true);
  {
    std::ofstream out(folder + "/p.txt", std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  {
    CSTGSystem play;
    CSTGPlayerScriptKW player(plat::AppDirectory() + "p.txt");
    for (int i = 0; i < 3 && !player.HasError(); ++i) {
      player.Work();
      player.Render();
    }
    play.ClearCompiledScripts();
    {
      CSTGPlayerScriptKW again(plat::AppDirectory() + "p.txt");
      again.Work();
    }
    player.Hit();
    player.Work();
    player.Render();
  }
  plat::ClearRecordedDialogs();
  return 0;
}
