#include "app/system.h"

CSystem* g_pSystem = nullptr;

CSystem::CSystem() { g_pSystem = this; }

CSystem::~CSystem() {
  if (g_pSystem == this) g_pSystem = nullptr;
}

bool CSystem::IsSlowSkipFrame() { return false; }

void CSystem::QueueKeySnapShots() {}

void CSystem::SaveQueuedSnapShots() {}

void CSystem::ClearSnapShots() { m_snapShots.clear(); }
