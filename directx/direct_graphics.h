// The graphics object: the game window and the device behind it, the per-frame scene bracket
// and the window messages the game window answers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/window_base.h"
#include "platform/gfx_device.h"
#include "platform/window.h"

class CDirectGraphics : public CWindowBase {
 public:
  CDirectGraphics();
  ~CDirectGraphics() override;

  // Opens the window (title in code page 932; screen mode 1 full screen, 0 window) with a
  // client area of width x height and creates the device. 1, or 0 with the log lines when the
  // display offers no device.
  int Initialize(const std::string& title, int screen_mode, int width, int height);

  // The viewport of the following draws, in back-buffer pixels. Virtual so that tests of the
  // frame sequence can record the calls.
  virtual void SetViewport(int x, int y, int width, int height);
  const gfx::Viewport& GetViewport() const { return m_viewport; }
  // Per drawn frame, around the Render pass: the back buffer's current viewport is cleared to
  // opaque black first; EndScene presents.
  virtual void BeginScene();
  virtual void EndScene();
  // Alt+Enter: full screen <-> window; the configuration's window mode follows (in memory).
  int ToggleScreenMode();

  void SetWindowTitle(const std::string& title_cp932);
  const std::string& GetWindowTitle() const { return m_title; }
  // Makes the game window the active one with the keyboard focus.
  void Activate();

  gfx::Device* GetDevice() const { return m_device.get(); }
  plat::GameWindow* GetWindow() const { return m_window.get(); }

  // The application's active flag, which the handlers clear and set (the application lies
  // above this layer and registers it).
  void BindActiveFlag(int32_t* flag) { m_activeFlag = flag; }

  int OnActivateApp(uintptr_t wparam, intptr_t lparam) override;
  int OnEnterMenuLoop(uintptr_t wparam, intptr_t lparam) override;
  int OnExitMenuLoop(uintptr_t wparam, intptr_t lparam) override;
  int OnKeyDown(uintptr_t wparam, intptr_t lparam) override;
  int OnSysChar(uintptr_t wparam, intptr_t lparam) override;
  int OnPaint(uintptr_t wparam, intptr_t lparam) override;
  int OnClose(uintptr_t wparam, intptr_t lparam) override;
  int OnDestroy(uintptr_t wparam, intptr_t lparam) override;

  // 1 full screen, 0 window.
  int32_t m_screenMode = 0;
  // Coming frames in which the backgrounds redraw the frame image around the play field;
  // written directly by whatever may have spoilt that area.
  int32_t m_frameRedrawCount = 1;

 private:
  // The display paces the loop only in full screen at 60 Hz (and only when the settings ask
  // for it); everywhere else Present returns at once and the controllers sleep.
  void ApplyPresentMode();

  std::unique_ptr<plat::GameWindow> m_window;
  std::unique_ptr<gfx::Device> m_device;
  gfx::Viewport m_viewport;
  std::string m_title;
  int32_t* m_activeFlag = nullptr;
};

// The graphics object while it exists (the application creates and deletes it).
extern CDirectGraphics* g_pDirectGraphics;
