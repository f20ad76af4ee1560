// The widget layer over GTK 3: top-level windows with a menu bar and a client area where child
// widgets sit at pixel positions, list views, buttons, a status bar, a read-only text log, tab
// pages, file dialogs, message boxes, dropped files, and a queue of closures that any thread may
// post for the main thread. Widgets report what happens to them as window messages (with the
// numbers Win32 used) to one procedure per widget, so the window objects above this layer route
// them the way their descriptions read. Texts are code page 932; paths from dialogs and drops
// are OS paths (bytes as the file system holds them).
//
// The layer has two modes. After StartGtk succeeds every widget made gets a GTK peer, and the
// pump runs GTK's events. Without it (no display, or a test that never starts GTK) every widget
// is a model only: it keeps its state, sends the same messages, and the pump drains the posted
// closures, so the logic above can run headless and under ThreadSanitizer. Widgets are used on
// the main thread only; Post, Mailbox::Post and PostQuit may be called from any thread.
//
// No GTK main loop is needed: a program's own loop calls HasPending and DispatchOne (a window
// program) or DispatchPending once per frame (a game loop).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// ---------------------------------------------------------------------------------------------
// Start-up and the main thread

// Starts GTK on the calling thread, which becomes the main thread. False without a display; the
// layer then stays headless. Never changes the process locale.
bool StartGtk();
// True when widgets made now get GTK peers.
bool IsGtk();
// Widgets made from now on are models only (true), or get GTK peers again while GTK runs
// (false); the pump then leaves GTK's events alone too. Lets one test program run both modes.
void SetHeadless(bool headless);

// ---------------------------------------------------------------------------------------------
// The pump

// True when a GTK event, a posted closure or the quit request waits ("peek").
bool HasPending();
enum class Pumped { kNothing, kDispatched, kQuit };
// Handles one waiting event or closure; kQuit (consumed) once the quit request is the only
// thing left, as a window system hands out its quit message after the messages before it.
Pumped DispatchOne();
// Handles everything waiting now except the quit request; the number handled. For loops that
// run frames and only need the windows kept alive between them.
int DispatchPending();
// Asks the loop to end (seen by DispatchOne after the events waiting before it).
void PostQuit();
// Drops a quit request that no loop took (tests, and a program that runs a second loop).
void ClearQuit();

// Runs fn on the main thread, in posting order, from a later DispatchOne/DispatchPending.
void Post(std::function<void()> fn);

// A posting address that can be closed: closures posted through it run only while it lives, so
// an object that posts to itself from a worker can die without a closure reaching it afterwards.
class Mailbox {
 public:
  Mailbox();
  ~Mailbox();
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;
  void Post(std::function<void()> fn) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// ---------------------------------------------------------------------------------------------
// Messages

enum Message : unsigned {
  kWmCreate = 0x0001,      // lparam: const CreateStruct*
  kWmDestroy = 0x0002,
  kWmSize = 0x0005,        // lparam: client width (low word) and height (high word)
  kWmClose = 0x0010,       // the close box
  kWmNotify = 0x004E,      // wparam: the control's id; lparam: const Notification*
  kWmNcCreate = 0x0081,    // lparam: const CreateStruct*
  kWmInitDialog = 0x0110,  // lparam: the dialog's parameter
  kWmCommand = 0x0111,     // wparam: command or control id (low word); lparam: the Widget*, or 0
  kWmDropFiles = 0x0233,   // wparam: const DroppedFiles*
};

// The dialog cancel command, which the close box of a dialog sends when the dialog does not
// handle the close message itself.
constexpr int kIdCancel = 2;
// Notification codes.
constexpr int kTabChanged = -551;

class Widget;
class Window;

struct CreateStruct {
  void* param = nullptr;
};
struct Notification {
  Widget* from = nullptr;
  int code = 0;
  int index = 0;  // kTabChanged: the page now shown
};
struct DroppedFiles {
  std::vector<std::string> paths;  // OS paths, in drop order
};

constexpr intptr_t MakeLParam(int low, int high) {
  return static_cast<intptr_t>(static_cast<uint32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
constexpr int LowWord(intptr_t v) { return static_cast<int>(v & 0xFFFF); }
constexpr int HighWord(intptr_t v) { return static_cast<int>((v >> 16) & 0xFFFF); }

// Where a widget's messages go. Every widget class has its own procedure; a window object
// above may put its own in the slot and keep the one it replaced.
using Procedure = intptr_t (*)(Widget* widget, unsigned message, uintptr_t wparam,
                               intptr_t lparam);
// The processing of a message no procedure took: the close message destroys a window, a size
// message places a status bar along its parent's bottom; anything else gives 0.
intptr_t DefaultProcedure(Widget* widget, unsigned message, uintptr_t wparam, intptr_t lparam);

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// ---------------------------------------------------------------------------------------------
// Widgets

class Container;

class Widget {
 public:
  virtual ~Widget();
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;

  int ControlId() const { return id_; }
  Container* Parent() const { return parent_; }

  // Named pointers kept on the widget (the binding of window objects).
  void SetProperty(const std::string& name, void* value);
  void* GetProperty(const std::string& name) const;
  void RemoveProperty(const std::string& name);

  // The window procedure, and for a window made as a dialog the dialog procedure (null for
  // everything else). A dialog's messages go to its dialog procedure; when that returns 0 the
  // dialog's own processing runs (its close box then becomes the cancel command).
  Procedure GetProcedure() const { return procedure_; }
  Procedure SetProcedure(Procedure p);
  Procedure GetDialogProcedure() const { return dialog_procedure_; }
  Procedure SetDialogProcedure(Procedure p);
  // The class's own procedure (what the slot held when the widget was made).
  Procedure ClassProcedure() const { return class_procedure_; }
  intptr_t Send(unsigned message, uintptr_t wparam = 0, intptr_t lparam = 0);

  void SetEnabled(bool on);
  bool IsEnabled() const;
  void Show();
  void Hide();
  bool IsVisible() const;
  // Children: position and size in the parent's client area. Windows: on the desktop.
  virtual void SetBounds(const Rect& r);
  Rect Bounds() const { return bounds_; }
  // The size the widget takes at least with its bounds' size asked for: the larger of that and
  // the smallest size the theme draws it at (a GTK button is taller than a dialog's 14 units).
  // Headless: the bounds' size.
  void MinimumSize(int* width, int* height) const;
  // Where the window system placed the widget in its parent's client area (GTK's allocation);
  // headless, or before GTK placed it: the bounds.
  Rect Allocation() const;
  // True after the widget's window was destroyed; the object stays until its owner deletes it.
  bool IsDestroyed() const { return destroyed_; }

  // The GTK widget (GtkWidget*), null when headless; for platform code only.
  void* Native() const { return native_; }

 protected:
  Widget(Container* parent, int id, Procedure class_procedure);
  // Called by the GTK peer's destruction: forgets every GTK pointer of the widget.
  virtual void PeerGone();

  Container* parent_;
  int id_;
  Procedure class_procedure_;
  Procedure procedure_;
  Procedure dialog_procedure_ = nullptr;
  std::map<std::string, void*> properties_;
  Rect bounds_;
  bool enabled_ = true;
  bool visible_ = true;
  bool destroyed_ = false;
  void* native_ = nullptr;  // GtkWidget*, one reference held

  friend struct Peer;
  friend class Window;
};

// A widget that holds children at pixel positions: a window's client area or a tab page. It owns
// the child objects it is given.
class Container : public Widget {
 public:
  ~Container() override;
  // The client area's size (in GTK mode as last laid out).
  int ClientWidth() const { return client_w_; }
  int ClientHeight() const { return client_h_; }
  // A child by control id, searching nested pages too; null when none.
  Widget* FindChild(int id) const;
  Window* TopLevel();

 protected:
  Container(Container* parent, int id, Procedure class_procedure);
  // The GTK layout children are put in.
  void* ClientNative() const { return client_native_; }
  void Adopt(std::unique_ptr<Widget> child);
  void ClientSized(int w, int h);  // from GTK's layout; sends kWmSize when it changed
  void PeerGone() override;

  std::vector<std::unique_ptr<Widget>> children_;
  void* client_native_ = nullptr;  // GtkLayout*
  int client_w_ = 0, client_h_ = 0;
  Mailbox mailbox_;

  friend class Widget;
  friend class Button;
  friend class ListView;
  friend class StatusBar;
  friend class TextLog;
  friend class TabControl;
  friend struct Peer;
};

class Window : public Container {
 public:
  struct Params {
    std::string title;  // code page 932
    Rect bounds{0, 0, 640, 480};
    // Made as a dialog when set: build runs first (adding the controls, as a dialog template
    // would), then the dialog procedure gets kWmInitDialog with param. Otherwise the window
    // procedure gets kWmNcCreate and kWmCreate with param before build runs.
    Procedure dialog_procedure = nullptr;
    Procedure procedure = nullptr;  // null: DefaultProcedure
    void* param = nullptr;
    std::function<void(Window&)> build;
    bool resizable = true;
  };
  // Made hidden.
  static std::unique_ptr<Window> Create(const Params& params);
  ~Window() override;

  void SetTitle(const std::string& title);
  std::string Title() const;  // read back from the window system in GTK mode
  void SetBounds(const Rect& r) override;
  // Takes the window away: kWmDestroy goes to its procedure first. Once only.
  void Destroy();
  // Brings a shown window to the front.
  void Present();

  // Menus: a bar of menus, each with items that send kWmCommand(id) when chosen. Texts mark
  // their mnemonic with '&' ("ファイル(&F)"); an item's text may end in a tab and its shortcut
  // ("終了(&X)\tAlt+F4"), which then also chooses the item.
  int AddMenu(const std::string& title);
  void AddMenuItem(int menu, int command_id, const std::string& text);
  void AddMenuSeparator(int menu);
  void SetMenuItemEnabled(int command_id, bool on);
  bool IsMenuItemEnabled(int command_id) const;
  // Chooses an item as the user would; false when it is missing or disabled.
  bool ActivateMenuItem(int command_id);

  // Files dropped on the window arrive as kWmDropFiles while drops are accepted.
  void AcceptDrops(bool on);
  bool AcceptsDrops() const { return accept_drops_; }
  // What a drop delivers: a text/uri-list (the file: URIs in it) or the paths themselves.
  void DeliverUriList(const std::string& uri_list);
  void DeliverDrop(const std::vector<std::string>& paths);

 private:
  explicit Window(const Params& params);
  struct MenuItem {
    int id;
    int menu;
    bool enabled = true;
    void* native = nullptr;  // GtkMenuItem*
  };
  std::vector<void*> menus_;  // GtkMenu* (null entries headless)
  std::vector<MenuItem> items_;
  std::string title_;
  bool accept_drops_ = false;
  void* menubar_ = nullptr;
  void* accel_group_ = nullptr;
  friend struct Peer;
};

class Button : public Widget {
 public:
  // Owned by parent. A click sends kWmCommand(id) to the parent.
  static Button* Create(Container& parent, int id, const std::string& text, const Rect& r);
  void SetText(const std::string& text);
  std::string Text() const { return text_; }
  // Clicks as the user would; false (and nothing sent) when disabled.
  bool Click();

 private:
  Button(Container& parent, int id);
  std::string text_;
  friend struct Peer;
};

class ListView : public Widget {
 public:
  static constexpr int kMaxColumns = 16;
  // Owned by parent. Rows are chosen whole; multiple picks several rows at once.
  static ListView* Create(Container& parent, int id, const Rect& r, bool multiple_selection);
  ~ListView() override;
  void SetGridLines(bool on);
  // Inserts a left-aligned column showing cell column `index` at display position index
  // (appended when index is past the last); false beyond kMaxColumns.
  bool AddColumn(int width, int index, const std::string& title);
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  std::string ColumnTitle(int position) const;  // read back from GTK in GTK mode
  int ColumnWidth(int position) const;

  int RowCount() const { return static_cast<int>(rows_.size()); }
  // Appends an empty row; its index.
  int AppendRow();
  // Sets a cell of an existing row (nothing for a missing row or a column past the last).
  void SetText(int row, int column, const std::string& text);
  // The cell's text as it was set, whole; "" for a missing cell.
  std::string GetText(int row, int column) const;
  // The cell as the GTK list shows it (UTF-8); the model's text converted when headless.
  std::string DisplayedText(int row, int column) const;
  void DeleteRow(int row);
  void DeleteAllRows();
  // The first row whose cell equals text byte for byte, or -1.
  int FindRow(int column, const std::string& text) const;

  void SetSelected(int row, bool on);
  bool IsSelected(int row) const;
  // The first selected row at or after from, or -1.
  int NextSelected(int from) const;
  std::vector<int> SelectedRows() const;
  // The rows GTK shows selected; the model's when headless.
  std::vector<int> ShownSelectedRows() const;
  // Clicks a row as the user would: it takes the cursor and becomes the only selected row, or,
  // with toggle (a Ctrl-click), flips while the others keep theirs. False for a missing row,
  // headless, and before the list is on screen.
  bool ClickRow(int row, bool toggle);

 private:
  ListView(Container& parent, int id, bool multiple);
  struct Column {
    int cell;
    int width;
    std::string title;
    void* native = nullptr;  // GtkTreeViewColumn*
  };
  struct Row {
    std::vector<std::string> cells;
    bool selected = false;
  };
  void SyncSelectionFromPeer();
  void SyncSelectionToPeer();
  void PeerGone() override;
  std::vector<Column> columns_;
  std::vector<Row> rows_;
  bool multiple_;
  bool grid_lines_ = false;
  bool syncing_ = false;
  void* view_ = nullptr;   // GtkTreeView*
  void* store_ = nullptr;  // GtkListStore*
  friend struct Peer;
};

class StatusBar : public Widget {
 public:
  static constexpr int kHeadlessHeight = 20;
  // Owned by parent; placed along the parent's bottom whenever it gets kWmSize.
  static StatusBar* Create(Container& parent);
  void SetText(const std::string& text);
  std::string Text() const { return text_; }
  // Right edges of the parts, in pixels (one text is shown; kept for the callers' layout).
  void SetParts(const std::vector<int>& right_edges) { parts_ = right_edges; }
  const std::vector<int>& Parts() const { return parts_; }
  void PlaceAtBottom();

 private:
  explicit StatusBar(Container& parent);
  std::string text_;
  std::vector<int> parts_;
  friend struct Peer;
};

// A multi-line read-only text (a log page).
class TextLog : public Widget {
 public:
  static TextLog* Create(Container& parent, int id, const Rect& r);
  // Appends text at the end ("\r\n" ends a line) and shows the end.
  void Append(const std::string& text);
  const std::string& Text() const { return text_; }
  void Clear();

 private:
  TextLog(Container& parent, int id);
  void PeerGone() override;
  std::string text_;
  void* buffer_ = nullptr;  // GtkTextBuffer*
  void* view_ = nullptr;    // GtkTextView*
  friend struct Peer;
};

// A page of a tab control: a container of its own, sized by the control.
class Page : public Container {
 public:
  ~Page() override;

 private:
  Page(Container& control_parent, int index);
  friend class TabControl;
  friend struct Peer;
};

class TabControl : public Widget {
 public:
  static TabControl* Create(Container& parent, int id, const Rect& r);
  ~TabControl() override;
  // Adds a page with its tab text; owned by the control.
  Page* AddPage(const std::string& title);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  Page* GetPage(int index) const;
  std::string PageTitle(int index) const;
  int CurrentPage() const { return current_; }
  // Shows a page; a user's switch also sends kWmNotify(kTabChanged) to the parent.
  void SetCurrentPage(int index);
  // Switches as the user would: the page is shown and the parent gets the notification.
  void ChoosePage(int index);

 private:
  TabControl(Container& parent, int id);
  std::vector<std::unique_ptr<Page>> pages_;
  std::vector<std::string> titles_;
  int current_ = -1;
  bool switching_ = false;
  friend struct Peer;
};

// ---------------------------------------------------------------------------------------------
// Dialogs

struct FileFilter {
  std::string name;     // code page 932, shown in the list
  std::string pattern;  // "*.dat"; "*.*" means every file, with or without a dot
};

struct FileDialog {
  enum Kind { kOpenFiles, kSaveFile };
  Kind kind = kOpenFiles;
  std::string title;  // code page 932
  std::vector<FileFilter> filters;
  int selected_filter = 0;
  // Save: added to a chosen name that has no extension (".dat"). When that makes the name of a
  // file that exists and confirm_overwrite is set, the user is asked again about that name.
  std::string default_extension;
  bool confirm_overwrite = false;
};

// The chosen OS paths (one for a save), empty when cancelled. Headless without a hook: cancelled.
std::vector<std::string> RunFileDialog(Window* owner, const FileDialog& dialog);

// Tests: answers file dialogs instead of showing them. The answer passes the same rules (the
// default extension and the second overwrite question) as a user's choice. Null: show them.
using FileDialogHook = std::function<std::vector<std::string>(const FileDialog&)>;
void SetFileDialogHook(FileDialogHook hook);

// A modal message box above owner (null: none), with the styles and answers of
// platform/message_box.h; recorded instead of shown as that module says, and always when
// headless.
int MessageBox(Window* owner, const std::string& text, const std::string& caption,
               unsigned style = 0);

// The OS paths of the file: URIs in a text/uri-list (lines of URIs, '#' lines are comments);
// other schemes and other hosts than "" and "localhost" are left out.
std::vector<std::string> PathsFromUriList(const std::string& uri_list);

// The size of the desktop's work area; 1024 x 768 when headless.
void DesktopSize(int* width, int* height);

}  // namespace ui
