#include "stg/play/stg_system.h"

#include "directx/direct_graphics.h"
#include "platform/message_box.h"

CSTGSystem::CSTGSystem() { g_pSTGSystem = this; }

CSTGSystem::~CSTGSystem() {
  if (g_pSTGSystem == this) g_pSTGSystem = nullptr;
}

void CSTGSystem::AddScoreByRate(int32_t n) {
  if (m_rateSystemOn != 0) {
    double sum = static_cast<double>(n) * m_rate + static_cast<double>(m_score);
    // Beyond the cap (or not a number) the result is the cap; far below it there is no bound
    // to keep, only a conversion to keep defined.
    if (!(sum < 1999999999.0)) sum = 1999999999.0;
    if (sum < -9.0e18) sum = -9.0e18;
    m_score = static_cast<int64_t>(sum);
  } else {
    m_score += n;
  }
  if (m_score > 1999999999) m_score = 1999999999;
}

void CSTGSystem::AddRate(float delta) {
  if (m_rateSystemOn == 0) return;
  m_rate += delta;
  if (m_rate < 1.0f) m_rate = 1.0f;
  if (m_rate > m_maxRate) m_rate = m_maxRate;
}

void CSTGSystem::AddGrazeCount(int32_t n) {
  m_grazeCount = static_cast<int32_t>(static_cast<uint32_t>(m_grazeCount) + static_cast<uint32_t>(n));
}

void CSTGSystem::SetPlayRules(int32_t debug_keys_allowed, int32_t allowed_continues,
                              int32_t initial_lives) {
  m_debugKeysAllowed = debug_keys_allowed;
  m_allowedContinues = allowed_continues;
  m_initialLives = initial_lives;
}

// The debug window does not exist yet: its forwarders do nothing.
void CSTGSystem::RegisterResource(int32_t, const std::string&) {}
void CSTGSystem::RemoveDebugResource(int32_t, const std::string&) {}
int CSTGSystem::WriteDebugLog(const std::string&) { return 0; }
void CSTGSystem::SetDebugInfoText(int32_t, const std::string&, const std::string&) {}
void CSTGSystem::SetDebugInfoValue(int32_t, const std::string&, double) {}
void CSTGSystem::CreateDebugWindow() {}

void CSTGSystem::RaiseFatalError(const std::string& text, const std::string& caption) {
  m_fatalError = 1;
  plat::ShowMessageBox(plat::GameWindowOwner(), text, caption);
}

void CSTGSystem::SetViewport(int mode) {
  if (g_pDirectGraphics == nullptr) return;
  if (mode == 0) {
    g_pDirectGraphics->SetViewport(m_playLeft, m_playTop, m_playWidth, m_playHeight);
  } else if (mode == 1) {
    g_pDirectGraphics->SetViewport(0, 0, gfx::kBackBufferWidth, gfx::kBackBufferHeight);
  }
}
