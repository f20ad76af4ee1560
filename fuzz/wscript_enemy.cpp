// fuzz-libs: qv_stg qv_script qv_directx qv_base qv_platform
// An older-language enemy text on arbitrary bytes: played as the boss for a few frames with the
// shot and enemy managers, so that its loading, block scans, commands (children, shot scripts,
// named pending shots), value names, death and drawing-free frame all run, then cleared.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/message_box.h"
#include "stg/play/stg_system.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/enemy_wscript.h"
#include "stg/world/stg_task_enemy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CSTGSystem* play = new CSTGSystem;
  static CSTGTaskShot* shots = new CSTGTaskShot;
  static CSTGTaskEnemy* enemies = new CSTGTaskEnemy;
  (void)play;
  plat::SetDialogsRecorded(true);
  WScriptEnemyCreateInfo info;
  info.sourceText = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
  info.x = 224;
  info.y = 100;
  AddWScriptBoss(new CSTGEnemyScript(info));
  // A handful of frames: enough for deaths, children and shot scripts to act.
  for (int frame = 0; frame < 4; ++frame) {
    enemies->Work();
    shots->Work();
  }
  enemies->DeleteAllEnemies();
  shots->DeleteAllShots();
  shots->Work();
  plat::ClearRecordedDialogs();
  return 0;
}
