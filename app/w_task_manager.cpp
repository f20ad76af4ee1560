/*
 * Turns fixed task ids into task objects by searching two constant tables from front to back.
 * MakeTask looks through both and only constructs the object, while AddTaskByType looks through
 * the first alone and hands the matching row, priorities included, to AddTaskOfRow. An id that
 * AddTaskByType cannot match ends in a message box and a result of 0.
 */
#include "app/w_task_manager.h"

#include <cstdio>

#include "app/system.h"
#include "base/task_id.h"
#include "frontend/replay_save.h"
#include "frontend/stg_continue.h"
#include "frontend/stg_pause.h"
#include "frontend/stg_stage_clear.h"
#include "frontend/title.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "stg/play/stg_system.h"

namespace {

// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
namespace texts {
constexpr const char* kCaption = "ERROR(STGTaskManager)";
constexpr const char* kUnknownTask = "不明なタスク%d";
}  // namespace texts

// Kept in the table's order.
constexpr TaskFactoryRow kFactory[] = {
    {TASK_SYSTEM, 3, 7, &MakeTaskOf<CSystem>},
    {TASK_REPLAY_SAVE, 3, 3, &MakeTaskOf<CBReplaySave>},
    {TASK_REPLAY_SAVE_SELECT, 3, 5, &MakeTaskOf<CReplaySaveSelect>},
    {TASK_TITLE, 3, 3, &MakeTaskOf<CTitle>},
    {TASK_STG_SYSTEM, 0, 7, &MakeTaskOf<CSTGSystem>},
    WorldTaskRow(TASK_ENEMY),
    WorldTaskRow(TASK_SHOT),
    WorldTaskRow(TASK_HIT),
    WorldTaskRow(TASK_EFFECT),
    WorldTaskRow(TASK_ITEM),
    {TASK_CONTINUE, 3, 5, &MakeTaskOf<CSTGContinue>},
    {TASK_STAGE_CLEAR, 3, 6, &MakeTaskOf<CSTGStageClear>},
};

// The pause opens from the stage-play object, the stage clear from the stage and event
// scripts, each with the priorities the play gives it.
constexpr TaskFactoryRow kPlayScreens[] = {
    PlayScreenRow(TASK_PAUSE, &MakeTaskOf<CSTGPause>),
    PlayScreenRow(TASK_STAGE_CLEAR, &MakeTaskOf<CSTGStageClear>),
};

}  // namespace

std::span<const TaskFactoryRow> TaskFactoryTable() { return kFactory; }
std::span<const TaskFactoryRow> PlayScreenTable() { return kPlayScreens; }

// The factory table is searched first, so TASK_STAGE_CLEAR, which stands in both, is made from its
// factory row; both rows build the same class. The first row with the id ends the search, even
// when its make function is null.
CTaskWorkSpace* CWTaskManager::MakeTask(int32_t id) {
  for (std::span<const TaskFactoryRow> table : {TaskFactoryTable(), PlayScreenTable()}) {
    for (const TaskFactoryRow& row : table) {
      if (row.id == id) return row.make != nullptr ? row.make() : nullptr;
    }
  }
  return nullptr;
}

int CWTaskManager::AddTaskByType(int32_t id, int32_t) {
  for (const TaskFactoryRow& row : kFactory) {
    if (row.id == id) return AddTaskOfRow(row);
  }
  std::string text;
  // These two ids bring up the box with an empty text; other unmatched ids are put into the
  // message as a number.
  if (id != TASK_SELECT_SCRIPT_LIST && id != TASK_PLAYER) {
    char buf[64];
    std::snprintf(buf, sizeof buf, cp932::Lit(texts::kUnknownTask).c_str(), static_cast<int>(id));
    text = buf;
  }
  plat::ShowMessageBox(plat::GameWindowOwner(), text, cp932::Lit(texts::kCaption), plat::kMbOk);
  return 0;
}
