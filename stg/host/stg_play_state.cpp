#include "stg/host/stg_play_state.h"

#include "base/system_task.h"

CSTGPlayState* g_pSTGSystem = nullptr;

bool CSTGPlayState::EndPlay() {
  if (g_pSystem == nullptr) return false;
  m_endAsked = 1;
  return true;
}

void EndAskedPlay() {
  if (g_pSTGSystem == nullptr || g_pSTGSystem->m_endAsked == 0) return;
  g_pSTGSystem->m_endAsked = 0;
  if (g_pSystem != nullptr) g_pSystem->EndScene(1);
}
