// The library's window objects: nexo::WindowBase binds an object to a window of the widget
// layer (platform/ui.h) by the window property "__THIS__" and routes the window's messages to
// the object's WindowProcedure, keeping the procedure it replaced for what the object does not
// handle. Every wrapper gets the lowest numeric id not in use. WStatusBar, WListView and WButton
// wrap the controls the tool's window uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace nexo {

class WindowBase {
 public:
  WindowBase();
  // Detaches and gives the id back.
  virtual ~WindowBase();
  WindowBase(const WindowBase&) = delete;
  WindowBase& operator=(const WindowBase&) = delete;

  // The default: the replaced procedure when there is one, else 0 for a dialog and the
  // default processing for any other window.
  virtual intptr_t WindowProcedure(ui::Widget* window, unsigned message, uintptr_t wparam,
                                   intptr_t lparam);
  // Moves and sizes the window.
  virtual void SetBounds(int x, int y, int width, int height);
  // Nothing calls it.
  virtual void Refresh() {}

  // False for a null window. Otherwise binds it and, unless the library's procedure is in the
  // window's slot (its dialog procedure for a dialog, else its window procedure) already,
  // installs it there and keeps the one it replaced.
  bool Attach(ui::Widget* window);
  // False when nothing is attached; otherwise puts a kept procedure back and unbinds. The
  // handle stays, so a second Detach only unbinds again.
  bool Detach();
  // Detaches and forgets the window, for an owner about to delete it.
  void Release() {
    Detach();
    handle_ = nullptr;
  }

  ui::Widget* GetHandle() const { return handle_; }
  ui::Procedure GetPreviousProcedure() const { return previous_; }
  int32_t GetId() const { return id_; }

  // The procedure attaching installs, and that dialogs are made with: finds the object (binding
  // it from the creation or dialog-initialisation message), calls its WindowProcedure, and
  // unbinds it after the destroy message.
  static intptr_t LibraryProcedure(ui::Widget* window, unsigned message, uintptr_t wparam,
                                   intptr_t lparam);
  static WindowBase* FromWindow(ui::Widget* window);
  // The ids in use, for tests.
  static std::vector<int32_t> IdsInUse();

 private:
  ui::Widget* handle_ = nullptr;
  ui::Procedure previous_ = nullptr;
  bool previous_in_dialog_slot_ = false;
  int32_t id_;
};

class WStatusBar : public WindowBase {
 public:
  // A visible status bar along the parent's bottom, with no text; attached.
  bool Create(ui::Container& parent);
  void SetParts(const std::vector<int>& right_edges);
  // Hands the parent's size message on; the bar places itself.
  void Resize(uintptr_t wparam, intptr_t lparam);
};

class WListView : public WindowBase {
 public:
  void AddColumn(int width, int index, const std::string& text);
  // The cell's whole text; "" for a row that does not exist.
  std::string GetText(int row, int column) const;
  // Nothing when the cell already holds text; otherwise appends empty rows until the row
  // exists, then sets the cell.
  void SetText(int row, int column, const std::string& text);
  int GetRowCount() const;
  void DeleteRow(int row);
  // The first selected row from the start, or -1.
  int GetFirstSelected() const;

 private:
  ui::ListView* List() const;
};

class WButton : public WindowBase {};

}  // namespace nexo
