#include "base/task_manager.h"

#include "base/task_id.h"
#include "base/task_lookup.h"

CGameTaskManager* g_pTaskManager = nullptr;
// Starts above the zero of a lookup that never looked.
uint64_t g_taskListVersion = 1;

CTaskManager::~CTaskManager() {
  DeleteAllTasks();
  ++g_taskListVersion;
}

void CTaskManager::DeleteAllTasks() {
  // A task's destructor may delete or add tasks; the walk reaches what it appends.
  for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
    if (*it != nullptr) DeleteEntry(it);
  }
  m_tasks.clear();
}

void CTaskManager::DeleteEntry(std::list<CTaskWorkSpace*>::iterator it) {
  CTaskWorkSpace* task = *it;
  *it = nullptr;
  ++g_taskListVersion;
  delete task;
}

void CTaskManager::UnlinkNullEntries() { m_tasks.remove(nullptr); }

void CTaskManager::Work() { WorkTasks(); }

void CTaskManager::WorkTasks() {
  for (int p = 0; p < kWorkPriorities; ++p) {
    Walk([p](CTaskWorkSpace* t) {
      if (t->m_workEnable > 0 && t->m_workPriority == p) t->Work();
    });
  }
  UnlinkNullEntries();
}

void CTaskManager::Render() {
  for (int p = 0; p < kPlainDrawPriorities; ++p) {
    Walk([p](CTaskWorkSpace* t) {
      if (t->m_drawEnable > 0 && t->m_drawPriority == p) t->Render();
    });
  }
}

void CTaskManager::AfterFrame() {
  for (int i = 0; i < kAfterFrameWalks; ++i) {
    Walk([](CTaskWorkSpace* t) {
      if (t->m_workEnable > 0) t->AfterFrame();
    });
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
  m_tasks.push_back(task);
  ++g_taskListVersion;
  return 1;
}

CTaskWorkSpace* CTaskManager::GetTask(int32_t id) const {
  for (CTaskWorkSpace* t : m_tasks) {
    if (t != nullptr && t->m_taskId == id) return t;
  }
  return nullptr;
}

void CTaskManager::DeleteTask(int32_t id) {
  for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
    if (*it != nullptr && (*it)->m_taskId == id) DeleteEntry(it);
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

size_t CTaskManager::TaskCount() const {
  size_t n = 0;
  for (CTaskWorkSpace* t : m_tasks) n += t != nullptr ? 1 : 0;
  return n;
}

void CGameTaskManager::DeleteSceneTasks(int mode) {
  for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
    CTaskWorkSpace* t = *it;
    if (t == nullptr || t->m_taskId == TASK_SYSTEM) continue;
    if (mode == 1 &&
        (t->m_taskId == TASK_SELECT_SCRIPT_LIST || t->m_taskId == TASK_SELECT_SCRIPT_DETAIL)) {
      continue;
    }
    DeleteEntry(it);
  }
}
