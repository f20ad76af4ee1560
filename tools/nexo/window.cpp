/*
 * Connects wrapper objects to widgets so that a window's messages reach a virtual method of its
 * object. Attach stores the object in a window property and installs LibraryProcedure, which looks
 * the object up for each message and calls its WindowProcedure; what that leaves alone goes to the
 * replaced procedure or to default handling. Detach undoes this, at the latest in the destructor.
 * The ids come from one registry shared by all wrappers and guarded by a lock. The control
 * wrappers check the type of the attached widget on each use and do nothing, or return an empty
 * value, when it does not fit.
 */
#include "tools/nexo/window.h"

#include <algorithm>

#include "tools/nexo/thread.h"

namespace nexo {
namespace {

constexpr const char* kThisProperty = "__THIS__";

// Made on first use and kept to the end: wrappers may be made and destroyed from static
// objects of other files.
struct IdRegistry {
  CriticalSection lock;
  // Holds no duplicates and is in no fixed order; readers that need order sort first.
  std::vector<int32_t> ids;
};
IdRegistry& Registry() {
  static IdRegistry* r = new IdRegistry;
  return *r;
}

// Walks the sorted ids until one differs from its position: 0, 1, 3 gives 2, and an empty list
// gives 0.
int32_t AllocateId() {
  IdRegistry& r = Registry();
  Lock hold(r.lock);
  std::sort(r.ids.begin(), r.ids.end());
  int32_t id = 0;
  for (int32_t used : r.ids) {
    if (used != id) break;
    ++id;
  }
  r.ids.push_back(id);
  return id;
}

void ReleaseId(int32_t id) {
  IdRegistry& r = Registry();
  Lock hold(r.lock);
  auto it = std::find(r.ids.begin(), r.ids.end(), id);
  if (it != r.ids.end()) r.ids.erase(it);
}

intptr_t DefaultResult(ui::Widget* window, unsigned message, uintptr_t wparam, intptr_t lparam) {
  if (window->GetDialogProcedure() != nullptr) return 0;
  return ui::DefaultProcedure(window, message, wparam, lparam);
}

}  // namespace

WindowBase::WindowBase() : id_(AllocateId()) {}

// A handle still set must point to a living widget, because Detach uses it. An owner that deletes
// the widget first has to call Release before that.
WindowBase::~WindowBase() {
  Detach();
  ReleaseId(id_);
}

std::vector<int32_t> WindowBase::IdsInUse() {
  IdRegistry& r = Registry();
  Lock hold(r.lock);
  std::vector<int32_t> ids = r.ids;
  std::sort(ids.begin(), ids.end());
  return ids;
}

intptr_t WindowBase::WindowProcedure(ui::Widget* window, unsigned message, uintptr_t wparam,
                                     intptr_t lparam) {
  if (previous_ != nullptr) return previous_(window, message, wparam, lparam);
  return DefaultResult(window, message, wparam, lparam);
}

void WindowBase::SetBounds(int x, int y, int width, int height) {
  if (handle_ != nullptr) handle_->SetBounds(ui::Rect{x, y, width, height});
}

bool WindowBase::Attach(ui::Widget* window) {
  if (window == nullptr) return false;
  handle_ = window;
  // Set before the procedure is installed, so that LibraryProcedure finds the object from its
  // first message on.
  window->SetProperty(kThisProperty, this);
  bool dialog = window->GetDialogProcedure() != nullptr;
  ui::Procedure current = dialog ? window->GetDialogProcedure() : window->GetProcedure();
  // Keeping LibraryProcedure as its own predecessor would make WindowProcedure call back into it
  // without end. In that case previous_ is left as it is.
  if (current != &LibraryProcedure) {
    previous_ = current;
    previous_in_dialog_slot_ = dialog;
    if (dialog) {
      window->SetDialogProcedure(&LibraryProcedure);
    } else {
      window->SetProcedure(&LibraryProcedure);
    }
  }
  return true;
}

bool WindowBase::Detach() {
  if (handle_ == nullptr) return false;
  if (previous_ != nullptr) {
    if (previous_in_dialog_slot_) {
      handle_->SetDialogProcedure(previous_);
    } else {
      handle_->SetProcedure(previous_);
    }
    // Cleared so that a second Detach does not put an old procedure back over a newer one.
    previous_ = nullptr;
  }
  handle_->RemoveProperty(kThisProperty);
  return true;
}

WindowBase* WindowBase::FromWindow(ui::Widget* window) {
  return window != nullptr ? static_cast<WindowBase*>(window->GetProperty(kThisProperty)) : nullptr;
}

intptr_t WindowBase::LibraryProcedure(ui::Widget* window, unsigned message, uintptr_t wparam,
                                      intptr_t lparam) {
  WindowBase* object = FromWindow(window);
  if (object == nullptr) {
    // Messages can arrive before the object is bound. A creation message carries it in the
    // creation parameter, a dialog's first message directly in lparam. Both are cast straight to
    // WindowBase*, so the creator must pass exactly that pointer type.
    if (message == ui::kWmCreate || message == ui::kWmNcCreate) {
      const auto* cs = reinterpret_cast<const ui::CreateStruct*>(lparam);
      object = cs != nullptr ? static_cast<WindowBase*>(cs->param) : nullptr;
    } else if (message == ui::kWmInitDialog) {
      object = reinterpret_cast<WindowBase*>(lparam);
    }
    if (object == nullptr) return DefaultResult(window, message, wparam, lparam);
    object->Attach(window);
  }
  intptr_t result = object->WindowProcedure(window, message, wparam, lparam);
  // Unbound only now, so the object still handles the destroy message with its previous procedure
  // in place. It is used after WindowProcedure returns, so that handler must not delete it.
  if (message == ui::kWmDestroy) object->Detach();
  return result;
}

bool WStatusBar::Create(ui::Container& parent) {
  ui::StatusBar* bar = ui::StatusBar::Create(parent);
  bar->SetText("");
  return Attach(bar);
}

void WStatusBar::SetParts(const std::vector<int>& right_edges) {
  if (auto* bar = dynamic_cast<ui::StatusBar*>(GetHandle())) bar->SetParts(right_edges);
}

void WStatusBar::Resize(uintptr_t wparam, intptr_t lparam) {
  if (GetHandle() != nullptr) GetHandle()->Send(ui::kWmSize, wparam, lparam);
}

// Null both when nothing is attached and when the widget is another kind of control, so callers
// test the result.
ui::ListView* WListView::List() const { return dynamic_cast<ui::ListView*>(GetHandle()); }

void WListView::AddColumn(int width, int index, const std::string& text) {
  if (ui::ListView* l = List()) l->AddColumn(width, index, text);
}

std::string WListView::GetText(int row, int column) const {
  ui::ListView* l = List();
  return l != nullptr ? l->GetText(row, column) : std::string();
}

void WListView::SetText(int row, int column, const std::string& text) {
  ui::ListView* l = List();
  if (l == nullptr || row < 0) return;
  // A missing row reads as "", so setting "" there adds no row. With two rows, setting other text
  // in row 4 appends three.
  if (GetText(row, column) == text) return;
  while (l->RowCount() <= row) l->AppendRow();
  l->SetText(row, column, text);
}

int WListView::GetRowCount() const {
  ui::ListView* l = List();
  return l != nullptr ? l->RowCount() : 0;
}

void WListView::DeleteRow(int row) {
  if (ui::ListView* l = List()) l->DeleteRow(row);
}

// -1 also stands for no attached list.
int WListView::GetFirstSelected() const {
  ui::ListView* l = List();
  return l != nullptr ? l->NextSelected(0) : -1;
}

}  // namespace nexo
