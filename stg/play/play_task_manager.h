// The task rules of a play, which the game's task manager follows and the game folders' tests
// stand on: the rows the game-world managers are made with, the Work and Render passes that
// interleave the effect manager's layers with the task priorities, and the scene clear that
// empties the object lists first.
#pragma once

#include <cstdint>
#include <span>

#include "base/task_id.h"
#include "base/task_manager.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/collision_resolver.h"
#include "stg/world/items.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

// A row of a task factory: the id, the priorities it is added with, and its maker.
struct TaskFactoryRow {
  int32_t id;
  int32_t work_priority;
  int32_t draw_priority;
  CTaskWorkSpace* (*make)();
};

template <typename T>
CTaskWorkSpace* MakeTaskOf() {
  return new T;
}

// The game-world managers a stage start makes by id.
inline constexpr TaskFactoryRow kWorldTaskRows[] = {
    {TASK_ENEMY, 2, 2, &MakeTaskOf<CSTGTaskEnemy>}, {TASK_SHOT, 3, 4, &MakeTaskOf<CSTGTaskShot>},
    {TASK_HIT, 5, 5, &MakeTaskOf<CSTGTaskHit>},     {TASK_EFFECT, 3, 3, &MakeTaskOf<CSTGTaskEffect>},
    {TASK_ITEM, 4, 3, &MakeTaskOf<CSTGItemManager>},
};
// The row of a game-world manager; the id must be one of them.
constexpr const TaskFactoryRow& WorldTaskRow(int32_t id) {
  for (const TaskFactoryRow& row : kWorldTaskRows) {
    if (row.id == id) return row;
  }
  throw "no game-world manager of that id";  // a compile error in a constant expression
}

// The screens a play opens over itself, with the priorities they run at there. The
// application's factory makes them (CGameTaskManager::MakeTask); its rows take these
// priorities (PlayScreenRow), so the screens run alike whoever opens them.
inline constexpr TaskFactoryRow kPlayScreenRows[] = {
    {TASK_PAUSE, 7, 7, nullptr},
    {TASK_STAGE_CLEAR, 7, 6, nullptr},
};
// The row of an in-play screen with the maker `make`; the id must be one of them.
constexpr TaskFactoryRow PlayScreenRow(int32_t id, CTaskWorkSpace* (*make)()) {
  for (const TaskFactoryRow& row : kPlayScreenRows) {
    if (row.id == id) return {row.id, row.work_priority, row.draw_priority, make};
  }
  throw "no in-play screen of that id";  // a compile error in a constant expression
}
// Makes the in-play screen of the id through the game task manager and adds it with its row's
// priorities; false when none was made (no manager, a manager without a factory, or a screen
// of the id already there).
bool AddPlayScreen(int32_t id);

// How many rounds a removal of the play's tasks (a play's end, a retry's or a new stage's
// clean-up, the stage clear's and the continue's removal) takes. Each round takes the ids and
// what the leaving steps listed so far: an event that a leaving stage script or enemy started,
// a screen effect that a leaving enemy started. Two rounds end all that scripts can
// make (an event's "Finalize" and an effect's leaving make no task); the bound only keeps a
// chain of makers from holding the removal for ever: at a play's end what the last round leaves
// goes with the rest of the list, after the stage-play object, and so without the play its
// "Finalize" would need.
inline constexpr int kPlayEndRounds = 4;

// Every effect, shot and enemy of the play destroyed, for the managers that exist, in this
// order.
void EmptyPlayObjectLists();

// Deletes the tasks of the ids in their order, then every task listed since the watch opened
// that is still listed, whatever its id; and again, round after round, while a round's leaving
// steps listed a task (kPlayEndRounds rounds at most). The caller opens the watch before the
// first leaving step of its removal, the emptying of the object lists included: a task that was
// not there when the removal began goes with it, also under an id that the removal keeps (the
// continue keeps the event it stopped, not one that a leaving script starts).
void DeletePlayWorldTasks(CTaskManager& tasks, std::span<const int32_t> ids,
                          CTaskManager::ListingWatch& watch);

class CPlayTaskManager : public CGameTaskManager {
 public:
  // Becomes the game task manager (g_pTaskManager) until it is deleted.
  CPlayTaskManager();
  // Ends the play's world as a scene clear does (EndPlayWorld), then deletes every task in list
  // order.
  ~CPlayTaskManager() override;

  // Both passes end a play that asked for its end (a script error) as soon as the task, or
  // the effect layer, that asked has returned.
  void WorkTasks() override;
  void Render() override;
  // EndPlayWorld, then every task but the system task (mode 1 also keeps the script lists).
  void ClearTasks(int mode) override;
  // The game-world managers of kWorldTaskRows; 0 for any other id or one already present.
  int AddTaskByType(int32_t id, int32_t unused) override;

  // Draw priorities of the game's Render pass: one more than the plain manager's, for the
  // stage script's overlay.
  static constexpr int kDrawPriorities = 9;

 protected:
  // Adds a new task of the row; refused (0) before anything is built when the id is present:
  // a duplicate of a task with a global pointer would repoint that global in its constructor
  // and undo its predecessor's work in its destructor.
  int AddTaskOfRow(const TaskFactoryRow& row);
  // The object lists first, then the play's scripted tasks and game-world managers by id (the
  // event, the player, the stage script, ... the shots), in rounds (DeletePlayWorldTasks):
  // everything whose script runs a "Finalize", those that the leaving scripts make too, leaves
  // before the stage-play object, which stands earlier in the list.
  void EndPlayWorld();
};
