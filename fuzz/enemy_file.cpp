// fuzz-libs: qv_stg qv_script qv_directx qv_base qv_platform
// An enemy file on arbitrary bytes: the file read (cut at its first zero byte), the includes,
// the search for the main block, the named blocks with their braces, names and kinds, every
// block compiled for its kind, and the cache entry dropped again.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/fuzz_folder.h"
#include "platform/app_dir.h"
#include "platform/message_box.h"
#include "stg/play/stg_system.h"
#include "stg/world/enemy_script_kw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = FuzzAppFolder("enemy");
  static CSTGSystem* play = new CSTGSystem;  // the play's type manager and cache
  plat::SetDialogsRecorded(true);
  {
    std::ofstream out(folder + "/e.txt", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  EnemyCreateInfo info;
  info.scriptPath = plat::AppDirectory() + "e.txt";
  {
    CSTGEnemyScriptKW enemy(info);
    enemy.Compile();
  }
  play->m_compiledScripts.clear();
  plat::ClearRecordedDialogs();
  return 0;
}
