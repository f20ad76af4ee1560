#include "base/task_manager.h"

#include "base/task_id.h"
#include "base/task_lookup.h"

CGameTaskManager* g_pTaskManager = nullptr;
// Starts above the zero of a lookup that never looked.
uint64_t g_taskListVersion = 1;

CTaskManager::~CTaskManager() {
  DeleteAllTasks();
  for (ListingWatch* w = m_watch; w != nullptr; w = w->m_outer) {
    w->m_tasks = nullptr;
    w->m_listed.clear();
  }
  ++g_taskListVersion;
}

void CTaskManager::DeleteAllTasks() {
  // A task's leaving step may delete or add tasks; the loop reaches what it appends.
  for (size_t i = 0; i < m_tasks.size(); ++i) {
    if (m_tasks[i] != nullptr) DeleteEntry(i);
  }
  UnlinkNullEntries();
}

void CTaskManager::DeleteEntry(size_t slot) {
  CTaskWorkSpace* task = m_tasks[slot];
  if (task == nullptr) return;
  // The entry empties first, so what the leaving step does never finds the leaving task; the
  // task itself stays until no walk of the list runs (it may be the one working now). A leaving
  // step may delete other tasks: the tasks are freed once the first of them has finished.
  m_tasks.Remove(slot);
  ++g_taskListVersion;
  ++m_leaving;
  task->Leave();
  if (--m_leaving == 0) m_tasks.FreeRemoved();
}

void CTaskManager::UnlinkNullEntries() { m_tasks.Compact(); }

void CTaskManager::Work() { WorkTasks(); }

void CTaskManager::WorkTasks() {
  for (int p = 0; p < kWorkPriorities; ++p) {
    const bool whole = Walk([p](CTaskWorkSpace* t) {
      if (t->m_workEnable > 0 && t->m_workPriority == p) t->Work();
    });
    if (!whole) return;
  }
  UnlinkNullEntries();
}

void CTaskManager::Render() {
  for (int p = 0; p < kPlainDrawPriorities; ++p) {
    const bool whole = Walk([p](CTaskWorkSpace* t) {
      if (t->m_drawEnable > 0 && t->m_drawPriority == p) t->Render();
    });
    if (!whole) return;
  }
}

void CTaskManager::AfterFrame() {
  for (int i = 0; i < kAfterFrameWalks; ++i) {
    const bool whole = Walk([](CTaskWorkSpace* t) {
      if (t->m_workEnable > 0) t->AfterFrame();
    });
    if (!whole) return;
  }
}

int CTaskManager::AddTask(CTaskWorkSpace* task, int32_t id, int32_t work_priority,
                          int32_t draw_priority) {
  if (task == nullptr) return 0;
  task->m_taskId = id;
  task->m_workPriority = work_priority;
  task->m_drawPriority = draw_priority;
  task->m_workEnable = 1;
  task->m_drawEnable = 1;
  if (GetTask(id) != nullptr) {
    delete task;
    return 0;
  }
  m_tasks.Add(std::unique_ptr<CTaskWorkSpace>(task));
  ++g_taskListVersion;
  for (ListingWatch* w = m_watch; w != nullptr; w = w->m_outer) w->m_listed.push_back(task);
  return 1;
}

CTaskWorkSpace* CTaskManager::GetTask(int32_t id) const {
  for (size_t i = 0; i < m_tasks.size(); ++i) {
    if (CTaskWorkSpace* t = m_tasks[i]; t != nullptr && t->m_taskId == id) return t;
  }
  return nullptr;
}

void CTaskManager::DeleteTask(int32_t id) {
  for (size_t i = 0; i < m_tasks.size(); ++i) {
    if (m_tasks[i] != nullptr && m_tasks[i]->m_taskId == id) DeleteEntry(i);
  }
}

int CTaskManager::SetWorkEnable(int32_t id, int on) {
  CTaskWorkSpace* t = GetTask(id);
  if (t == nullptr) return -1;
  t->m_workEnable += on != 0 ? 1 : -1;
  return 1;
}

int CTaskManager::SetDrawEnable(int32_t id, int on) {
  CTaskWorkSpace* t = GetTask(id);
  if (t == nullptr) return -1;
  t->m_drawEnable += on != 0 ? 1 : -1;
  return 1;
}

int CTaskManager::SetTaskValue(int32_t id, int32_t value) {
  CTaskWorkSpace* t = GetTask(id);
  if (t == nullptr) return -1;
  t->m_taskValue = value;
  return 1;
}

size_t CTaskManager::TaskCount() const { return m_tasks.Count(); }

CTaskManager::ListingWatch::ListingWatch(CTaskManager& tasks)
    : m_tasks(&tasks), m_outer(tasks.m_watch) {
  tasks.m_watch = this;
}

CTaskManager::ListingWatch::~ListingWatch() {
  if (m_tasks != nullptr) m_tasks->m_watch = m_outer;
}

// The addresses noted stay exact: tasks never move, so a task listed before the watch opened
// never stands at the address of one listed later while both live; a task found listed at a
// noted address is therefore one listed while the watch was open (the one noted, or a later
// one at its freed address, which was noted in its turn).
bool CTaskManager::ListingWatch::DeleteListed() {
  if (m_tasks == nullptr) return false;
  std::vector<CTaskWorkSpace*> listed;
  listed.swap(m_listed);
  bool deleted = false;
  for (CTaskWorkSpace* task : listed) {
    // A leaving step may have deleted the manager.
    if (m_tasks == nullptr) return deleted;
    const size_t slot = m_tasks->m_tasks.Find(task);
    if (slot == OwningWalkList<CTaskWorkSpace>::npos) continue;
    m_tasks->DeleteEntry(slot);
    deleted = true;
  }
  return deleted;
}

bool CTaskManager::ListingWatch::AnyListed() const {
  if (m_tasks == nullptr) return false;
  for (CTaskWorkSpace* task : m_listed) {
    if (m_tasks->m_tasks.Find(task) != OwningWalkList<CTaskWorkSpace>::npos) return true;
  }
  return false;
}

void CGameTaskManager::DeleteSceneTasks(int mode) {
  for (size_t i = 0; i < m_tasks.size(); ++i) {
    CTaskWorkSpace* t = m_tasks[i];
    if (t == nullptr || t->m_taskId == TASK_SYSTEM) continue;
    if (mode == 1 &&
        (t->m_taskId == TASK_SELECT_SCRIPT_LIST || t->m_taskId == TASK_SELECT_SCRIPT_DETAIL)) {
      continue;
    }
    DeleteEntry(i);
  }
}
