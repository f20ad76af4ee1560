#include "stg/play/stg_system.h"

#include "directx/direct_graphics.h"

CSTGSystem* g_pSTGSystem = nullptr;

CSTGSystem::CSTGSystem() { g_pSTGSystem = this; }

CSTGSystem::~CSTGSystem() {
  if (g_pSTGSystem == this) g_pSTGSystem = nullptr;
}

void CSTGSystem::SetViewport(int mode) {
  if (g_pDirectGraphics == nullptr) return;
  if (mode == 0) {
    g_pDirectGraphics->SetViewport(m_playLeft, m_playTop, m_playWidth, m_playHeight);
  } else {
    g_pDirectGraphics->SetViewport(0, 0, gfx::kBackBufferWidth, gfx::kBackBufferHeight);
  }
}
