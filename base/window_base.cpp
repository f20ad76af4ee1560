/*
 * Routes window messages to objects through one map from window to object, shared by the whole
 * program. StaticWindowProc looks the object up, or binds the one carried by the creation message,
 * and calls its WindowProc, which picks the virtual handler and falls back to DefWindowProc. An
 * unhandled close leads to DestroyWindow, which sends the destroy message through the same path,
 * and the binding is dropped after that.
 */
#include "base/window_base.h"

#include <unordered_map>

namespace {

// The binding of windows to objects (the window property of the original platform).
std::unordered_map<plat::WindowId, CWindowBase*>& Bindings() {
  static std::unordered_map<plat::WindowId, CWindowBase*> bindings;
  return bindings;
}

}  // namespace

CWindowBase::~CWindowBase() {
  auto& b = Bindings();
  auto it = b.find(m_hWnd);
  // The entry goes only while it still names this object, since a later Attach of another object
  // may have taken the window over.
  if (m_hWnd != 0 && it != b.end() && it->second == this) b.erase(it);
}

int CWindowBase::Attach(plat::WindowId window) {
  if (window == 0) return 0;
  m_hWnd = window;
  // Our windows all come with our own procedure: there is never a previous one to keep.
  Bindings()[window] = this;
  return 1;
}

int CWindowBase::Detach() {
  if (m_hWnd == 0) return 0;
  auto& b = Bindings();
  auto it = b.find(m_hWnd);
  // m_hWnd keeps its value after the entry is gone, so GetWindowHandle still gives the window.
  if (it != b.end() && it->second == this) b.erase(it);
  return 1;
}

CWindowBase* CWindowBase::FromWindow(plat::WindowId window) {
  auto& b = Bindings();
  auto it = b.find(window);
  return it == b.end() ? nullptr : it->second;
}

intptr_t CWindowBase::WindowProc(plat::WindowId window, unsigned message, uintptr_t wparam,
                                 intptr_t lparam) {
  int handled = 0;
  switch (message) {
    case plat::kWmCreate: handled = OnCreate(wparam, lparam); break;
    case plat::kWmCommand: handled = OnCommand(wparam, lparam); break;
    case plat::kWmNotify: handled = OnNotify(wparam, lparam); break;
    case plat::kWmActivateApp: handled = OnActivateApp(wparam, lparam); break;
    case plat::kWmEnterMenuLoop: handled = OnEnterMenuLoop(wparam, lparam); break;
    case plat::kWmExitMenuLoop: handled = OnExitMenuLoop(wparam, lparam); break;
    case plat::kWmKeyDown: handled = OnKeyDown(wparam, lparam); break;
    case plat::kWmSysChar: handled = OnSysChar(wparam, lparam); break;
    case plat::kWmLButtonDown: handled = OnLButtonDown(wparam, lparam); break;
    case plat::kWmLButtonUp: handled = OnLButtonUp(wparam, lparam); break;
    case plat::kWmRButtonDown: handled = OnRButtonDown(wparam, lparam); break;
    case plat::kWmRButtonUp: handled = OnRButtonUp(wparam, lparam); break;
    case plat::kWmMButtonDown: handled = OnMButtonDown(wparam, lparam); break;
    case plat::kWmMButtonUp: handled = OnMButtonUp(wparam, lparam); break;
    case plat::kWmMouseMove: handled = OnMouseMove(wparam, lparam); break;
    case plat::kWmMove: handled = OnMove(wparam, lparam); break;
    case plat::kWmSize: handled = OnSize(wparam, lparam); break;
    case plat::kWmPaint: handled = OnPaint(wparam, lparam); break;
    case plat::kWmClose: handled = OnClose(wparam, lparam); break;
    case plat::kWmDestroy: handled = OnDestroy(wparam, lparam); break;
    case plat::kWmGetMinMaxInfo: handled = OnGetMinMaxInfo(wparam, lparam); break;
    default: break;
  }
  // Only exactly 1 counts as handled. This test comes before m_bDialog is read, so a handler that
  // deletes its object must return 1, or the next line reads a deleted object.
  if (handled == 1) return 0;
  if (m_bDialog != 0) return 0;
  return DefWindowProc(window, message, wparam, lparam);
}

intptr_t CWindowBase::StaticWindowProc(plat::WindowId window, unsigned message,
                                       uintptr_t wparam, intptr_t lparam) {
  CWindowBase* object = FromWindow(window);
  if (object == nullptr) {
    if (message == plat::kWmCreate && lparam != 0) {
      object = reinterpret_cast<const CreateStruct*>(lparam)->object;
    }
    if (object == nullptr) return DefWindowProc(window, message, wparam, lparam);
    // Binding comes before the dispatch, so OnCreate already finds the window in m_hWnd.
    object->Attach(window);
  }
  intptr_t result = object->WindowProc(window, message, wparam, lparam);
  // The handler may have deleted its object; look it up again before unbinding.
  if (message == plat::kWmDestroy) {
    CWindowBase* still = FromWindow(window);
    if (still != nullptr) still->Detach();
  }
  return result;
}

intptr_t CWindowBase::DefWindowProc(plat::WindowId window, unsigned message, uintptr_t wparam,
                                    intptr_t lparam) {
  // The destroy message runs to its end inside this call, so the object may be unbound or deleted
  // on return. An OnClose that returns 1 keeps the window, as does an unhandled close of a dialog,
  // because neither gets here.
  if (message == plat::kWmClose) DestroyWindow(window);
  return 0;
}

void CWindowBase::DestroyWindow(plat::WindowId window) {
  if (!plat::DestroyWindow(window)) return;
  // Sent directly, not queued, and only after the platform call succeeded. The map entry still
  // stands at this point, so the object's OnDestroy is reached.
  StaticWindowProc(window, plat::kWmDestroy, 0, 0);
}
