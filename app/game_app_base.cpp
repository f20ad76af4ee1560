#include "app/game_app_base.h"

#include <cstring>

#include "base/app_running.h"
#include "base/archive_list.h"
#include "base/config.h"
#include "base/error_log.h"
#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/window_base.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/events.h"
#include "platform/gtk_host.h"
#include "platform/quit_request.h"

CGameAppBase* g_pApp = nullptr;

namespace {

// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
namespace texts {
constexpr const char* kStarting = "アプリケーションを起動します。";
constexpr const char* kShowingStartWindow = "ゲーム起動ウィンドウを表示します。";
constexpr const char* kEnding = "アプリケーションを終了します。";
}  // namespace texts

constexpr char kConfigTag[] = "CONFIG_v004";
constexpr int kDefaultColorDepth = 16;
// The loop's pause between looks at the messages while the window is inactive.
constexpr uint32_t kInactiveSleepMs = 10;

}  // namespace

CGameAppBase::CGameAppBase() : m_clock(&plat::ProcessClock()), m_pRandom(new MersenneTwister(0)) {
  g_pApp = this;
  SetGameRandom(m_pRandom);
  SetApplicationRunningFlag(&m_running);
}

void CGameAppBase::EnableStepping() {
  if (m_stepping) return;
  m_steppingClock = std::make_unique<plat::SteppingClock>();
  m_stepping = true;
  m_clock = m_steppingClock.get();
  plat::SetProcessClock(m_steppingClock.get());
}

CGameAppBase::~CGameAppBase() {
  if (m_stepping) plat::SetProcessClock(nullptr);
  if (IsGameRandom(m_pRandom)) SetGameRandom(nullptr);
  if (g_pApp == this) SetApplicationRunningFlag(nullptr);
  delete m_pRandom;
  LogLine(cp932::Lit(texts::kEnding));
  delete m_pError;
  GetArchiveList().Clear();
  if (g_pApp == this) g_pApp = nullptr;
}

void CGameAppBase::Start() {
  m_running = 1;
  m_active = 1;
  ConfigBlock& config = AppConfig();
  config = ConfigBlock{};
  std::memcpy(config.tag, kConfigTag, sizeof kConfigTag);
  config.drawInterval = 0;
  config.colorDepth = kDefaultColorDepth;
  config.windowMode = 0;
  m_appDirectory = plat::AppDirectory();
  if (m_pError == nullptr) m_pError = new CError;
  LogLine(cp932::Lit(texts::kStarting));
  LogLine(cp932::Lit(texts::kShowingStartWindow));
  // The start dialog of old is never shown; what it did at its creation is reading the
  // "Device" record and choosing the MIDI port.
  ReadDeviceConfig();
}

int CGameAppBase::Run() {
  if (m_running == 0) return 0;
  if (Initialize() == 0) {
    Finalize();
    return 0;
  }
  // Messages always come before frames, one per turn; no frame runs while inactive.
  while (m_running == 1) {
    // A quit asked for by a signal, or seen by a long-running script (which then stopped),
    // ends the loop as a closed window does.
    if (plat::QuitRequested()) break;
    if (plat::PumpOneGtkEvent()) continue;
    plat::Event event;
    if (plat::PollEvent(&event)) {
      if (event.kind == plat::Event::kQuit) break;
      if (event.kind == plat::Event::kMessage) CWindowBase::DispatchMessage(event.message);
      continue;
    }
    if (m_active == 0 && !m_stepping) {
      m_clock->SleepMs(kInactiveSleepMs);
      continue;
    }
    if (Frame() == 0) break;
  }
  m_running = 0;
  Finalize();
  return 1;
}

int CGameAppBase::AddArchiveFile(const std::string& name) {
  return GetArchiveList().Add(name) ? 1 : 0;
}

void CGameAppBase::RemoveArchiveFile(const std::string& name) { GetArchiveList().Remove(name); }

double CGameAppBase::GetRandom(double low, double high) { return m_pRandom->GetReal(low, high); }

int32_t CGameAppBase::GetRandomInt(int32_t low, int32_t high) {
  return m_pRandom->GetInt(low, high);
}

void CGameAppBase::SetRandomSeed(uint32_t seed) { m_pRandom->Initialize(seed); }
