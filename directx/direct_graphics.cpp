#include "directx/direct_graphics.h"

#include "base/config.h"
#include "base/error_log.h"
#include "base/frame_rate.h"
#include "platform/cp932.h"
#include "platform/events.h"
#include "platform/message_box.h"

CDirectGraphics* g_pDirectGraphics = nullptr;

namespace {

namespace texts {
const char* const kInitializing = "CDirectGraphicsを初期化します。";
const char* const kInitFailed = "CDirectGraphics初期化失敗。\r\n";
const char* const kInitialized = "CDirectGraphicsを初期化成功。";
const char* const kToFullScreen = "FullScreenModeに変更します。";
const char* const kToWindow = "WindowModeに変更します。";
const char* const kFinishing = "CDirectGraphicsを終了します。";
const char* const kFinished = "CDirectGraphicsを終了しました。";
}  // namespace texts

void Log(const char* utf8) { LogLine(cp932::Lit(utf8)); }

// The refresh rate at which the display may pace the loop.
constexpr int kPacingRefreshRate = 60;
// Frames the frame image is redrawn after the window was uncovered or switched.
constexpr int kRedrawAfterPaint = 30;
constexpr int kRedrawAfterToggle = 5;

}  // namespace

CDirectGraphics::CDirectGraphics() = default;

CDirectGraphics::~CDirectGraphics() {
  Log(texts::kFinishing);
  if (m_window != nullptr && plat::GameWindowOwner() == m_window.get()) {
    plat::SetGameWindowOwner(nullptr);
  }
  m_device.reset();
  Detach();
  m_window.reset();
  Log(texts::kFinished);
  if (g_pDirectGraphics == this) g_pDirectGraphics = nullptr;
}

int CDirectGraphics::Initialize(const std::string& title, int screen_mode, int width,
                                int height) {
  m_screenMode = screen_mode;
  m_width = width;
  m_height = height;
  m_title = title;
  std::string error;
  m_window = plat::GameWindow::Create(title, width, height, true, &error);
  if (m_window == nullptr) {
    Log(texts::kInitFailed);
    LogLine(error);
    return 0;
  }
  CreateStruct create{this};
  StaticWindowProc(m_window->Id(), plat::kWmCreate, 0, reinterpret_cast<intptr_t>(&create));
  plat::SetGameWindowOwner(m_window.get());

  Log(texts::kInitializing);
  m_device = gfx::Device::Create(*m_window, &error);
  if (m_device == nullptr) {
    Log(texts::kInitFailed);
    LogLine(error);
    return 0;
  }
  if (m_screenMode == 1) {
    m_window->SetFullScreen(true);
    m_window->ShowCursor(false);
  }
  ApplyPresentMode();
  Log(texts::kInitialized);
  // Stored only: the first frame's SetViewport sends it.
  m_viewport = {0, 0, width, height, 0.0f, 1.0f};
  return 1;
}

void CDirectGraphics::ApplyPresentMode() {
  bool display_paces = m_screenMode == 1 && AppConfig().flag7 == 0 &&
                       m_window->DisplayRefreshRate() == kPacingRefreshRate;
  display_paces = display_paces && m_device->SetSwapInterval(1);
  if (!display_paces) m_device->SetSwapInterval(0);
  SetDisplayPacing(display_paces);
}

void CDirectGraphics::SetViewport(int x, int y, int width, int height) {
  m_viewport = {x, y, width, height, 0.0f, 1.0f};
  if (m_device != nullptr) m_device->SetViewport(m_viewport);
}

void CDirectGraphics::BeginScene() {
  if (m_device == nullptr) return;
  // A frame that ended in an exception may have left another target bound.
  m_device->BindBackBuffer();
  m_device->SetViewport(m_viewport);
  unsigned flags = gfx::kClearTarget | (AppConfig().flag10 == 1 ? 0u : gfx::kClearZBuffer);
  m_device->Clear(flags, 0xFF000000u, 1.0f);
  if (AppConfig().flag14 == 1) m_frameRedrawCount = 1;
}

void CDirectGraphics::EndScene() {
  if (m_device != nullptr) m_device->Present();
  if (m_frameRedrawCount > 0) --m_frameRedrawCount;
}

int CDirectGraphics::ToggleScreenMode() {
  if (m_activeFlag != nullptr) *m_activeFlag = 1;
  if (m_window == nullptr) return 0;
  if (m_screenMode == 0) {
    m_window->SetFullScreen(true);
    Log(texts::kToFullScreen);
    m_screenMode = 1;
    AppConfig().windowMode = 1;
    m_window->ShowCursor(false);
  } else {
    m_window->SetFullScreen(false);
    m_window->Center();
    Log(texts::kToWindow);
    m_screenMode = 0;
    AppConfig().windowMode = 0;
    m_window->ShowCursor(true);
  }
  if (m_device != nullptr) ApplyPresentMode();
  m_frameRedrawCount = kRedrawAfterToggle;
  return 1;
}

void CDirectGraphics::SetWindowTitle(const std::string& title_cp932) {
  m_title = title_cp932;
  if (m_window != nullptr) m_window->SetTitle(title_cp932);
}

void CDirectGraphics::Activate() {
  if (m_window != nullptr) m_window->Raise();
}

int CDirectGraphics::OnActivateApp(uintptr_t wparam, intptr_t) {
  if (m_activeFlag != nullptr) *m_activeFlag = wparam != 0 ? 1 : 0;
  return 0;
}

int CDirectGraphics::OnEnterMenuLoop(uintptr_t, intptr_t) {
  if (m_activeFlag != nullptr) *m_activeFlag = 0;
  return 0;
}

int CDirectGraphics::OnExitMenuLoop(uintptr_t, intptr_t) {
  if (m_activeFlag != nullptr) *m_activeFlag = 1;
  return 0;
}

int CDirectGraphics::OnKeyDown(uintptr_t wparam, intptr_t) {
  if (wparam == 'P') {
    if (m_activeFlag != nullptr) *m_activeFlag = *m_activeFlag == 1 ? 0 : 1;
  } else if (wparam == plat::kVkF12) {
    plat::PostMessage(m_hWnd, plat::kWmClose, 0, 0);
  }
  return 0;
}

int CDirectGraphics::OnSysChar(uintptr_t wparam, intptr_t) {
  if (wparam == '\r') ToggleScreenMode();
  return 0;
}

int CDirectGraphics::OnPaint(uintptr_t, intptr_t) {
  m_frameRedrawCount = kRedrawAfterPaint;
  return 0;
}

int CDirectGraphics::OnClose(uintptr_t, intptr_t) {
  DestroyWindow(m_hWnd);
  return 1;
}

int CDirectGraphics::OnDestroy(uintptr_t, intptr_t) {
  plat::PostQuitMessage();
  return 0;
}
