// The window base: binds a window to an object so that each window message reaches one virtual
// handler of that object. The game window, the log object and the debug windows derive from it.
#pragma once

#include <cstdint>

#include "platform/events.h"
#include "platform/window.h"

class CWindowBase {
 public:
  // What a window's creation message carries: the object to bind (null binds none).
  struct CreateStruct {
    CWindowBase* object = nullptr;
  };

  CWindowBase() = default;
  // Unbinds the window; the window itself stays.
  virtual ~CWindowBase();
  CWindowBase(const CWindowBase&) = delete;
  CWindowBase& operator=(const CWindowBase&) = delete;

  // Message handlers: 1 means handled, anything else lets the default processing run.
  virtual int OnCreate(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnCommand(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnNotify(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnActivateApp(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnEnterMenuLoop(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnExitMenuLoop(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnKeyDown(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnSysChar(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnLButtonDown(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnLButtonUp(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnRButtonDown(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnRButtonUp(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnMButtonDown(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnMButtonUp(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnMouseMove(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnMove(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnSize(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnPaint(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnClose(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnDestroy(uintptr_t wparam, intptr_t lparam) { return 0; }
  virtual int OnGetMinMaxInfo(uintptr_t wparam, intptr_t lparam) { return 0; }

  // Dispatches a message to its handler; a handled message gives 0, else the default result.
  virtual intptr_t WindowProc(plat::WindowId window, unsigned message, uintptr_t wparam,
                              intptr_t lparam);

  // Binds the window to this object: 1, or 0 for no window.
  int Attach(plat::WindowId window);
  // 1, or 0 when no window is bound.
  int Detach();
  plat::WindowId GetWindowHandle() const { return m_hWnd; }

  // The procedure every window's messages go through: finds the bound object (binding it from
  // the creation message), calls its WindowProc and unbinds it after WM_DESTROY.
  static intptr_t StaticWindowProc(plat::WindowId window, unsigned message, uintptr_t wparam,
                                   intptr_t lparam);
  static intptr_t DispatchMessage(const plat::WindowMessage& m) {
    return StaticWindowProc(m.window, m.message, m.wparam, m.lparam);
  }
  // The processing of a message no handler took: WM_CLOSE destroys the window.
  static intptr_t DefWindowProc(plat::WindowId window, unsigned message, uintptr_t wparam,
                                intptr_t lparam);
  // Takes the window off the screen and sends it WM_DESTROY, as the window system does.
  static void DestroyWindow(plat::WindowId window);
  // The object bound to a window, or null.
  static CWindowBase* FromWindow(plat::WindowId window);

 protected:
  plat::WindowId m_hWnd = 0;
  // 1 when the bound window is a dialog (unhandled messages then get no default processing).
  int32_t m_bDialog = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
};
