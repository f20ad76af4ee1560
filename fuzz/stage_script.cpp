// fuzz-libs: qv_stg qv_script qv_directx qv_base qv_platform
// A stage script file on arbitrary bytes: the file read (cut at its first zero byte, and the
// bytes after that byte are the file "inc.txt" beside it, which "#include_script" directives
// can name), the includes expanded, the main block found and compiled, the named shot, enemy
// and event blocks registered in the play's cache, then a few frames of the stage with the
// enemy, shot and effect managers, and the cache emptied. Inputs with loops or routines are
// passed over: the machine of a stage has no step limit, and running scripts is the script
// engine's own target; the work limit bounds what the statements do.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "base/task_manager.h"
#include "fuzz/fuzz_tasks.h"
#include "fuzz/fuzz_folder.h"
#include "fuzz/loop_words.h"
#include "fuzz/script_limits.h"
#include "platform/app_dir.h"
#include "platform/message_box.h"
#include "stg/play/stage_script_kw.h"
#include "stg/play/stg_system.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace {

void WriteFile(const std::string& path, const char* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = FuzzAppFolder("stage_script");
  static CSTGSystem* play = new CSTGSystem;  // the play's type manager and cache
  static CSTGTaskShot* shots = new CSTGTaskShot;
  static CSTGTaskEnemy* enemies = new CSTGTaskEnemy;
  static CSTGTaskEffect* effects = new CSTGTaskEffect;
  static FuzzTasks* tasks = new FuzzTasks;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (HasLoopOrRoutine(text)) return 0;
  StartScriptInput();
  plat::SetDialogsRecorded(true);
  const size_t zero = text.find('\0');
  WriteFile(folder + "/s.txt", text.data(), text.size());
  const std::string included = zero == std::string::npos ? std::string() : text.substr(zero + 1);
  WriteFile(folder + "/inc.txt", included.data(), included.size());
  {
    CSTGStageScriptKW stage(plat::AppDirectory() + "s.txt");
    if (!stage.HasError() && stage.RegisterScriptBlocks()) {
      for (int frame = 0; frame < 3 && !stage.HasError(); ++frame) {
        stage.Work();
        enemies->Work();
        shots->Work();
        for (int l = 0; l < CSTGTaskEffect::kWorkLayers; ++l) effects->WorkLayer(l);
      }
    }
  }
  enemies->DeleteAllEnemies();
  shots->DeleteAllShots();
  shots->Work();
  effects->DeleteAllEffects();
  tasks->Clear();
  play->m_compiledScripts.clear();
  plat::ClearRecordedDialogs();
  return 0;
}
