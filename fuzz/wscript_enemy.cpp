// fuzz-libs: qv_stg qv_script qv_directx qv_base qv_platform
// An older-language enemy text on arbitrary bytes: played as the boss for a few frames with the
// shot, enemy and effect managers and a task manager, so that its loading, block scans,
// commands (children, shot scripts, named pending shots, the boss's effects and its dialogue
// scene), value names, death and its drawing (a failing "@DrawLoop" clears the field from
// inside the enemy manager's walk) all run without a display, then cleared. Every script runs
// under a low step limit, so that loops end soon.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/task_manager.h"
#include "fuzz/fuzz_tasks.h"
#include "fuzz/script_limits.h"
#include "platform/message_box.h"
#include "stg/play/stg_system.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/enemy_script_w.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every script made here: the boss, its children and its shots.
  CScriptBase::SetDefaultStepLimit(kFuzzWScriptSteps);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CSTGSystem* play = new CSTGSystem;
  static CSTGTaskShot* shots = new CSTGTaskShot;
  static CSTGTaskEnemy* enemies = new CSTGTaskEnemy;
  static CSTGTaskEffect* effects = new CSTGTaskEffect;
  static FuzzTasks* tasks = new FuzzTasks;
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
    for (int l = 0; l < CSTGTaskEffect::kWorkLayers; ++l) effects->WorkLayer(l);
    enemies->Render();
  }
  enemies->DeleteAllEnemies();
  shots->DeleteAllShots();
  shots->Work();
  effects->DeleteAllEffects();
  tasks->Clear();
  plat::ClearRecordedDialogs();
  return 0;
}
