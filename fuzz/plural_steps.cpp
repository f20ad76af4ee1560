// fuzz-libs: qv_stg qv_script qv_directx qv_base qv_platform
// A plural path list and the step files it names, on arbitrary bytes: the input's parts
// between zero bytes are the list "l.txt" and the step files "s0.txt" to "s2.txt" beside it.
// The list is read as the play start reads a plural script (each step's life from its text,
// the life-bar groups), and as a stage's boss file through the stage built-in that makes the
// boss of its first step, which then plays a few frames and is defeated so the next steps
// come; the boss-step queries run over whatever was read. Inputs with loops or routines are
// passed over: the machines of a stage and an enemy have no step limit, and running scripts
// is the script engine's own target; the work limit bounds what the statements do.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "base/task_manager.h"
#include "fuzz/fuzz_tasks.h"
#include "fuzz/fuzz_folder.h"
#include "fuzz/loop_words.h"
#include "fuzz/script_limits.h"
#include "platform/app_dir.h"
#include "platform/message_box.h"
#include "stg/play/play_start.h"
#include "stg/play/stage_script_kw.h"
#include "stg/play/stg_system.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/enemy_base.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace {

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

const char kStage[] =
    "script_stage_main { @Initialize { CreateEnemyBossFromFile(\"l.txt\", 224, 100, 0, 0, 0); }"
    " @MainLoop { } }";

void Queries(BossStepList& steps) {
  (void)steps.GetCurrentPath();
  (void)steps.GetGroupLife();
  (void)steps.CountLaterGroups();
  (void)steps.GetLifeAfterCurrent();
  (void)steps.GetRemainingLifeRatio();
  (void)steps.IsFirstOfGroup();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = FuzzAppFolder("plural_steps");
  static CSTGSystem* play = new CSTGSystem;
  static CSTGTaskShot* shots = new CSTGTaskShot;
  static CSTGTaskEnemy* enemies = new CSTGTaskEnemy;
  static CSTGTaskEffect* effects = new CSTGTaskEffect;
  static FuzzTasks* tasks = new FuzzTasks;
  static const bool stage_written = [] {
    WriteFile(folder + "/stage.txt", kStage);
    return true;
  }();
  (void)stage_written;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (HasLoopOrRoutine(text)) return 0;
  StartScriptInput();
  plat::SetDialogsRecorded(true);
  std::vector<std::string> parts;
  size_t from = 0;
  while (parts.size() < 3) {
    const size_t zero = text.find('\0', from);
    if (zero == std::string::npos) break;
    parts.push_back(text.substr(from, zero - from));
    from = zero + 1;
  }
  parts.push_back(text.substr(from));
  WriteFile(folder + "/l.txt", parts[0]);
  for (size_t i = 0; i < 3; ++i) {
    WriteFile(folder + "/s" + std::to_string(i) + ".txt", i + 1 < parts.size() ? parts[i + 1] : "");
  }

  ScriptEntry entry;
  entry.path = "l.txt";
  BossStepList steps;
  ReadPluralSteps(entry, parts[0], steps);
  Queries(steps);
  for (int i = 0; i < 4 && steps.NextStep() != 0; ++i) Queries(steps);

  {
    CSTGStageScriptKW stage(plat::AppDirectory() + "stage.txt");
    if (!stage.HasError() && stage.RegisterScriptBlocks()) {
      for (int frame = 0; frame < 6 && !stage.HasError(); ++frame) {
        stage.Work();
        enemies->Work();
        shots->Work();
        for (int l = 0; l < CSTGTaskEffect::kWorkLayers; ++l) effects->WorkLayer(l);
        // The boss is defeated every other frame, so the later steps are made too.
        if (frame % 2 == 1) {
          if (CSTGEnemyBase* boss = enemies->GetBoss()) boss->m_life = 0;
        }
      }
    }
    Queries(play->m_bossSteps);
  }
  enemies->DeleteAllEnemies();
  shots->DeleteAllShots();
  shots->Work();
  effects->DeleteAllEffects();
  tasks->Clear();
  play->m_bossSteps.Clear();
  play->m_compiledScripts.clear();
  plat::ClearRecordedDialogs();
  return 0;
}
