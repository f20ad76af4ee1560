/*
 * Gives one set of widgets two ways to live: with GTK a widget owns a peer, headless it works on
 * its fields alone, and the procedures get the same messages. Window::Create picks the way for a
 * whole tree; children get a peer only when their parent has a client area, and later calls test
 * the object's own peer. Input enters through Peer's signal handlers, or through calls such as
 * Click and ChoosePage, and goes on through Send. Widget texts are CP932, converted at GTK's edge.
 * Posted work runs only while a caller pumps with DispatchOne or DispatchPending.
 */
#include "platform/ui.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <gtk/gtk.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>

#include "platform/cp932.h"
#include "platform/gtk_host.h"
#include "platform/message_box.h"

namespace ui {
namespace {

// Set once GTK has started and never cleared, so a failed start is tried again by the next
// StartGtk.
bool g_started = false;
bool g_headless = false;
// Whether widgets get GTK peers and the pump runs GTK (kept in step with the two above).
bool g_gtk = false;

// Posted closures and the quit request. One queue for both modes, so the order of what a worker
// posts is the same with and without GTK.
struct Queue {
  std::mutex mutex;
  std::deque<std::function<void()>> closures;
  // Kept apart from the closures, so that a quit is reported after the queued work and not in its
  // place.
  bool quit = false;
};
// A static local is made on first use, and only once even when threads race for it, so a worker
// may post before the pump has ever run.
Queue& TheQueue() {
  static Queue q;
  return q;
}

std::mutex g_hook_mutex;
FileDialogHook g_file_hook;

// The '&' mnemonics of menu texts become GTK's '_'; a literal '_' is doubled. Done on UTF-8,
// where no byte of a multibyte character is ASCII.
std::string MnemonicUtf8(const std::string& cp932_text) {
  std::string in = cp932::ToUtf8(cp932_text);
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '&') {
      // A doubled '&' is a literal one and both are consumed here: "A && &B_c" comes out as "A &
      // _B__c".
      if (i + 1 < in.size() && in[i + 1] == '&') {
        out += '&';
        ++i;
      } else {
        out += '_';
      }
    } else if (c == '_') {
      out += "__";
    } else {
      out += c;
    }
  }
  return out;
}

// "Alt+F4" / "Ctrl+Shift+S" as GTK's "<Alt>F4"; empty when it names no key.
std::string AcceleratorSpec(const std::string& text) {
  std::string spec, key;
  size_t start = 0;
  // Each turn cuts one part at a '+'; the part with no '+' after it is the key. "Ctrl+Shift+S"
  // adds <Control>, then <Shift>, and ends with S. A text ending in '+' leaves an empty last part
  // and so gives no key.
  while (start <= text.size()) {
    size_t plus = text.find('+', start);
    std::string part = text.substr(start, plus == std::string::npos ? std::string::npos
                                                                    : plus - start);
    if (plus == std::string::npos) {
      key = part;
      break;
    }
    if (part == "Alt") {
      spec += "<Alt>";
    } else if (part == "Ctrl") {
      spec += "<Control>";
    } else if (part == "Shift") {
      spec += "<Shift>";
    } else {
      // An unknown modifier drops the whole shortcut rather than binding the key without it.
      return {};
    }
    start = plus + 1;
  }
  if (key.empty()) return {};
  return spec + key;
}

// A dot counts only after the last slash: "/a.b/c" has no extension, "/a/c.txt" has one, and
// "/a/.c" counts as having one too.
bool HasExtension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// True for directories as well; a stat that fails for whatever cause counts as nothing there.
bool PathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The GTK side: signal handlers and peer construction, kept in one friend of the widgets.
struct Peer {
  // Turns a new widget's floating reference into one held by this object, so the pointer stays
  // valid even after GTK has destroyed the widget. ~Widget or PeerGone gives it back, whichever
  // comes first.
  static void Own(Widget* w, GtkWidget* g) {
    w->native_ = g_object_ref_sink(g);
    g_signal_connect(g, "destroy", G_CALLBACK(OnDestroy), w);
  }
  static void OnDestroy(GtkWidget*, gpointer self) { static_cast<Widget*>(self)->PeerGone(); }

  static void PutChild(Container& parent, Widget* child, const Rect& r) {
    if (child->native_ == nullptr || parent.client_native_ == nullptr) return;
    gtk_layout_put(GTK_LAYOUT(parent.client_native_), GTK_WIDGET(child->native_), r.x, r.y);
    // GTK reads a requested size of -1 as no request, so sizes are held to at least 1. The child
    // is then shown with all its contents, since a list or a log is a scrolled window around the
    // real view.
    gtk_widget_set_size_request(GTK_WIDGET(child->native_), std::max(r.width, 1),
                                std::max(r.height, 1));
    gtk_widget_show_all(GTK_WIDGET(child->native_));
  }

  static void OnClientAllocate(GtkWidget*, GdkRectangle* a, gpointer self) {
    static_cast<Container*>(self)->ClientSized(a->width, a->height);
  }
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<Window*>(self)->Send(kWmClose);
    return TRUE;  // the procedure decides whether the window goes
  }
  static void OnClicked(GtkButton*, gpointer self) {
    auto* b = static_cast<Button*>(self);
    if (b->parent_ != nullptr) {
      // The same message as Click sends headless: the control's id, and the button itself in
      // lparam. A menu command has 0 there, which tells the two apart.
      b->parent_->Send(kWmCommand, static_cast<uintptr_t>(b->id_), reinterpret_cast<intptr_t>(b));
    }
  }
  // The signal's data is the menu item itself, which carries its window and command id. Clicks,
  // shortcuts and ActivateMenuItem all arrive here.
  static void OnMenuItem(GtkMenuItem*, gpointer data) {
    auto* w = static_cast<Window*>(g_object_get_data(G_OBJECT(data), "ui-window"));
    int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(data), "ui-command"));
    if (w != nullptr) w->Send(kWmCommand, static_cast<uintptr_t>(id), 0);
  }
  static void OnSelectionChanged(GtkTreeSelection*, gpointer self) {
    auto* l = static_cast<ListView*>(self);
    // syncing_ is set while the list's own methods change rows or selection; reading back at that
    // moment would overwrite rows_ with a half-finished state.
    if (!l->syncing_) l->SyncSelectionFromPeer();
  }
  static void OnDragData(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint,
                         guint, gpointer self) {
    const guchar* bytes = gtk_selection_data_get_data(data);
    gint length = gtk_selection_data_get_length(data);
    // A failed transfer gives no bytes or a negative length and is dropped without a message.
    if (bytes == nullptr || length <= 0) return;
    static_cast<Window*>(self)->DeliverUriList(
        std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)));
  }
  static void OnSwitchPage(GtkNotebook*, GtkWidget*, guint index, gpointer self) {
    auto* t = static_cast<TabControl*>(self);
    // SetCurrentPage and AddPage set switching_, so page changes made by the program raise no
    // kWmNotify.
    if (t->switching_) return;
    // Taken from the signal's argument, since the notebook itself still has the old page as
    // current while this handler runs.
    t->current_ = static_cast<int>(index);
    // Lives in this stack frame, so the receiver may use the pointer only while it handles the
    // message.
    Notification n{t, kTabChanged, t->current_};
    if (t->parent_ != nullptr) {
      t->parent_->Send(kWmNotify, static_cast<uintptr_t>(t->id_), reinterpret_cast<intptr_t>(&n));
    }
  }

  static GtkWidget* ClientLayout(Container* c) {
    GtkWidget* layout = gtk_layout_new(nullptr, nullptr);
    // Kept without a reference of its own, so it is valid only as long as the peer;
    // Container::PeerGone clears it.
    c->client_native_ = layout;
    g_signal_connect(layout, "size-allocate", G_CALLBACK(OnClientAllocate), c);
    return layout;
  }
};

// ---------------------------------------------------------------------------------------------
// Start-up and the pump

bool StartGtk() {
  if (!g_started) g_started = plat::EnsureGtk();
  g_gtk = g_started && !g_headless;
  // Tells whether GTK is up, even when headless mode keeps it from being used; IsGtk gives the
  // combined answer.
  return g_started;
}

bool IsGtk() { return g_gtk; }

void SetHeadless(bool headless) {
  // Existing widgets keep the peers they have and new windows follow the switch, but the pump
  // starts or stops running GTK at once.
  g_headless = headless;
  g_gtk = g_started && !g_headless;
}

bool HasPending() {
  if (g_gtk && gtk_events_pending()) return true;
  Queue& q = TheQueue();
  std::lock_guard<std::mutex> lock(q.mutex);
  // A quit counts as pending, so a loop that waits on this goes on to DispatchOne and receives
  // kQuit.
  return !q.closures.empty() || q.quit;
}

Pumped DispatchOne() {
  // GTK's events and the posted closures take turns, so that neither can starve the other.
  static bool gtk_went_last = false;
  Queue& q = TheQueue();
  bool gtk_waiting = g_gtk && gtk_events_pending();
  std::function<void()> fn;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    // With both sides waiting, the one that did not go last runs: a closure after a GTK event, a
    // GTK event after a closure. A side that waits alone goes at once.
    if (!q.closures.empty() && (gtk_went_last || !gtk_waiting)) {
      fn = std::move(q.closures.front());
      q.closures.pop_front();
    } else if (!gtk_waiting) {
      // Reached only with no closure and no GTK event waiting, so a quit never overtakes queued
      // work. Reading it clears it, so one request ends one loop.
      if (!q.quit) return Pumped::kNothing;
      q.quit = false;
      return Pumped::kQuit;
    }
  }
  if (fn) {
    gtk_went_last = false;
    // The lock is released by now, so a closure may post, quit or pump again without blocking on
    // the queue.
    fn();
    return Pumped::kDispatched;
  }
  gtk_went_last = true;
  gtk_main_iteration_do(FALSE);
  return Pumped::kDispatched;
}

int DispatchPending() {
  // Bounded: GTK keeps producing events while it animates, and a closure may post another.
  constexpr int kMaxGtkIterations = 1000;
  int handled = 0;
  for (int i = 0; g_gtk && i < kMaxGtkIterations && gtk_events_pending(); ++i) {
    gtk_main_iteration_do(FALSE);
    ++handled;
  }
  Queue& q = TheQueue();
  size_t waiting;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    // Only the closures waiting at this point are run, so one that posts itself again runs once
    // per call. A quit request is left for DispatchOne.
    waiting = q.closures.size();
  }
  for (size_t i = 0; i < waiting; ++i) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      // A closure may pump too and take entries that were counted above.
      if (q.closures.empty()) break;
      fn = std::move(q.closures.front());
      q.closures.pop_front();
    }
    fn();
    ++handled;
  }
  return handled;
}

void PostQuit() {
  Queue& q = TheQueue();
  std::lock_guard<std::mutex> lock(q.mutex);
  q.quit = true;
}

void ClearQuit() {
  Queue& q = TheQueue();
  std::lock_guard<std::mutex> lock(q.mutex);
  q.quit = false;
}

// Only queues: the closure runs on the thread that pumps, in posting order.
void Post(std::function<void()> fn) {
  Queue& q = TheQueue();
  std::lock_guard<std::mutex> lock(q.mutex);
  q.closures.push_back(std::move(fn));
}

struct Mailbox::State {
  // Posted closures share this with the mailbox, so they can still read that it is closed after
  // the mailbox has gone.
  std::atomic<bool> open{true};
};

Mailbox::Mailbox() : state_(std::make_shared<State>()) {}
Mailbox::~Mailbox() { state_->open = false; }

void Mailbox::Post(std::function<void()> fn) const {
  // The flag is read when the closure runs, not when it is posted. For the check to hold while fn
  // runs, the mailbox has to be destroyed on the pumping thread.
  ui::Post([state = state_, fn = std::move(fn)] {
    if (state->open) fn();
  });
}

// ---------------------------------------------------------------------------------------------
// Procedures

intptr_t DefaultProcedure(Widget* widget, unsigned message, uintptr_t, intptr_t) {
  switch (message) {
    case kWmClose:
      // Only a window goes on a close; for another widget the message has no effect.
      if (auto* w = dynamic_cast<Window*>(widget)) w->Destroy();
      return 0;
    case kWmSize:
      // The bar has to be sent kWmSize itself, as a container does not pass its own on to its
      // children.
      if (auto* s = dynamic_cast<StatusBar*>(widget)) s->PlaceAtBottom();
      return 0;
    default:
      return 0;
  }
}

namespace {
// Each class has a procedure of its own, as window classes do; all of them do the default.
intptr_t ButtonProcedure(Widget* w, unsigned m, uintptr_t wp, intptr_t lp) {
  return DefaultProcedure(w, m, wp, lp);
}
intptr_t ListViewProcedure(Widget* w, unsigned m, uintptr_t wp, intptr_t lp) {
  return DefaultProcedure(w, m, wp, lp);
}
intptr_t StatusBarProcedure(Widget* w, unsigned m, uintptr_t wp, intptr_t lp) {
  return DefaultProcedure(w, m, wp, lp);
}
intptr_t TextLogProcedure(Widget* w, unsigned m, uintptr_t wp, intptr_t lp) {
  return DefaultProcedure(w, m, wp, lp);
}
intptr_t TabControlProcedure(Widget* w, unsigned m, uintptr_t wp, intptr_t lp) {
  return DefaultProcedure(w, m, wp, lp);
}
intptr_t PageProcedure(Widget* w, unsigned m, uintptr_t wp, intptr_t lp) {
  return DefaultProcedure(w, m, wp, lp);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Widget

Widget::Widget(Container* parent, int id, Procedure class_procedure)
    : parent_(parent), id_(id), class_procedure_(class_procedure), procedure_(class_procedure) {}

Widget::~Widget() {
  if (native_ == nullptr) return;
  // No handler may reach the object while its peer goes.
  GtkWidget* n = GTK_WIDGET(native_);
  // Cleared first so that nothing called from here takes the peer for usable. Disconnecting then
  // keeps PeerGone from giving the reference back a second time, and that reference keeps n valid
  // through gtk_widget_destroy.
  native_ = nullptr;
  g_signal_handlers_disconnect_by_data(n, this);
  gtk_widget_destroy(n);
  g_object_unref(n);
}

// The counterpart of the destructor for a peer that GTK destroys first, for example along with its
// window: the reference is given back and the object lives on, marked destroyed, with its fields
// alone.
void Widget::PeerGone() {
  void* n = native_;
  native_ = nullptr;
  destroyed_ = true;
  if (n != nullptr) {
    g_signal_handlers_disconnect_by_data(n, this);
    g_object_unref(n);
  }
}

// Stores the bare pointer; what it points to stays the caller's and must live as long as it is
// used. An earlier value of that name is replaced.
void Widget::SetProperty(const std::string& name, void* value) { properties_[name] = value; }

void* Widget::GetProperty(const std::string& name) const {
  auto it = properties_.find(name);
  return it == properties_.end() ? nullptr : it->second;
}

void Widget::RemoveProperty(const std::string& name) { properties_.erase(name); }

// The old procedure is returned so that the new one can hand on what it does not treat. With null,
// Send falls back to DefaultProcedure.
Procedure Widget::SetProcedure(Procedure p) {
  Procedure old = procedure_;
  procedure_ = p;
  return old;
}

// While a dialog procedure is set, Send does not ask procedure_ at all.
Procedure Widget::SetDialogProcedure(Procedure p) {
  Procedure old = dialog_procedure_;
  dialog_procedure_ = p;
  return old;
}

intptr_t Widget::Send(unsigned message, uintptr_t wparam, intptr_t lparam) {
  if (dialog_procedure_ != nullptr) {
    // A nonzero result means handled and goes back to the sender. After 0 only kWmClose has a
    // sequel, a kIdCancel command through the same procedure, unless the dialog was destroyed
    // meanwhile.
    intptr_t r = dialog_procedure_(this, message, wparam, lparam);
    if (r != 0) return r;
    // A dialog's own processing: its close box is the cancel command.
    if (message == kWmClose && !destroyed_) Send(kWmCommand, static_cast<uintptr_t>(kIdCancel), 0);
    return 0;
  }
  return procedure_ != nullptr ? procedure_(this, message, wparam, lparam)
                               : DefaultProcedure(this, message, wparam, lparam);
}

void Widget::SetEnabled(bool on) {
  // Recorded even with a peer, so the state is still known after the peer has gone.
  enabled_ = on;
  if (native_ != nullptr) gtk_widget_set_sensitive(GTK_WIDGET(native_), on);
}

bool Widget::IsEnabled() const {
  if (native_ != nullptr) return gtk_widget_get_sensitive(GTK_WIDGET(native_));
  return enabled_;
}

void Widget::Show() {
  visible_ = true;
  if (native_ != nullptr) gtk_widget_show(GTK_WIDGET(native_));
}

void Widget::Hide() {
  visible_ = false;
  if (native_ != nullptr) gtk_widget_hide(GTK_WIDGET(native_));
}

bool Widget::IsVisible() const {
  // The peer is asked because showing a parent's contents can show a widget without a call to
  // Show.
  if (native_ != nullptr) return gtk_widget_get_visible(GTK_WIDGET(native_));
  return visible_ && !destroyed_;
}

void Widget::SetBounds(const Rect& r) {
  bounds_ = r;
  // The bounds are relative to the parent's client area. Without a peer only the record changes.
  if (native_ == nullptr || parent_ == nullptr || parent_->client_native_ == nullptr) return;
  gtk_layout_move(GTK_LAYOUT(parent_->client_native_), GTK_WIDGET(native_), r.x, r.y);
  gtk_widget_set_size_request(GTK_WIDGET(native_), std::max(r.width, 1), std::max(r.height, 1));
}

void Widget::MinimumSize(int* width, int* height) const {
  *width = bounds_.width;
  *height = bounds_.height;
  if (native_ == nullptr) return;
  GtkRequisition minimum{};
  // The larger value wins in each direction: bounds of 80 by 20 with a GTK minimum of 60 by 34
  // give 80 by 34.
  gtk_widget_get_preferred_size(GTK_WIDGET(native_), &minimum, nullptr);
  *width = std::max(*width, minimum.width);
  *height = std::max(*height, minimum.height);
}

Rect Widget::Allocation() const {
  // Before GTK has realized the peer there is no window to measure, so the requested bounds are
  // the answer.
  if (native_ == nullptr || !gtk_widget_get_realized(GTK_WIDGET(native_))) return bounds_;
  GtkAllocation a;
  gtk_widget_get_allocation(GTK_WIDGET(native_), &a);
  return Rect{a.x, a.y, a.width, a.height};
}

// ---------------------------------------------------------------------------------------------
// Container

Container::Container(Container* parent, int id, Procedure class_procedure)
    : Widget(parent, id, class_procedure) {}

Container::~Container() {
  // This handler sits on the layout, while ~Widget disconnects only those on native_, so it has to
  // be removed here.
  if (client_native_ != nullptr) g_signal_handlers_disconnect_by_data(client_native_, this);
  // Children go before ~Widget destroys the peer around them, so they can take down their own
  // peers first.
  children_.clear();
}

void Container::PeerGone() {
  client_native_ = nullptr;
  Widget::PeerGone();
}

// From here on the container owns the child; the raw pointers that the Create functions return are
// valid only until it is destroyed.
void Container::Adopt(std::unique_ptr<Widget> child) { children_.push_back(std::move(child)); }

Widget* Container::FindChild(int id) const {
  // Direct children win over those on pages. A page is not in children_, so its controls are found
  // only through the tab control, whether or not the page is the current one.
  for (const auto& c : children_) {
    if (c->ControlId() == id) return c.get();
  }
  for (const auto& c : children_) {
    if (auto* tabs = dynamic_cast<TabControl*>(c.get())) {
      for (int i = 0; i < tabs->PageCount(); ++i) {
        if (Widget* w = tabs->GetPage(i)->FindChild(id)) return w;
      }
    }
  }
  return nullptr;
}

Window* Container::TopLevel() {
  Widget* w = this;
  while (w->Parent() != nullptr) w = w->Parent();
  // Null when the outermost parent is no Window. A page's parent is the container that holds its
  // tab control, so the walk works from inside pages too.
  return dynamic_cast<Window*>(w);
}

void Container::ClientSized(int w, int h) {
  // Allocations that change nothing stop here. The size is stored at once but read again when the
  // posted message is delivered, so two quick changes send two messages that both carry the last
  // size.
  if (w == client_w_ && h == client_h_) return;
  client_w_ = w;
  client_h_ = h;
  // Not from inside GTK's layout pass: moving children there would lay out again.
  mailbox_.Post([this] {
    // The mailbox drops this closure once the container is deleted; destroyed_ covers one that is
    // taken down but still exists.
    if (!destroyed_) Send(kWmSize, 0, MakeLParam(client_w_, client_h_));
  });
}

// ---------------------------------------------------------------------------------------------
// Window

Window::Window(const Params& params)
    : Container(nullptr, 0, DefaultProcedure), title_(params.title) {
  if (params.procedure != nullptr) procedure_ = params.procedure;
  // Hidden until Show or Present, so the creation messages arrive before the user can see the
  // window.
  visible_ = false;
  bounds_ = params.bounds;
}

std::unique_ptr<Window> Window::Create(const Params& params) {
  std::unique_ptr<Window> w(new Window(params));
  if (g_gtk) {
    // The peer is complete before the first message is sent, so a procedure can already add menus
    // and controls while it handles kWmCreate.
    GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    Peer::Own(w.get(), top);
    gtk_window_set_title(GTK_WINDOW(top), cp932::ToUtf8(params.title).c_str());
    gtk_window_set_resizable(GTK_WINDOW(top), params.resizable);
    gtk_window_set_default_size(GTK_WINDOW(top), std::max(params.bounds.width, 1),
                                std::max(params.bounds.height, 1));
    gtk_window_move(GTK_WINDOW(top), params.bounds.x, params.bounds.y);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(top), box);
    GtkWidget* layout = Peer::ClientLayout(w.get());
    // Packed from the end and set to expand, so a menu bar added later takes the top and the
    // layout fills the rest.
    gtk_box_pack_end(GTK_BOX(box), layout, TRUE, TRUE, 0);
    // Shows the contents only; the top-level window itself stays hidden.
    gtk_widget_show_all(box);
    g_signal_connect(top, "delete-event", G_CALLBACK(Peer::OnDelete), w.get());
    g_signal_connect(top, "drag-data-received", G_CALLBACK(Peer::OnDragData), w.get());
    w->accel_group_ = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(top), GTK_ACCEL_GROUP(w->accel_group_));
  } else {
    // No layout pass will report a size headless, so the client area is known from the start.
    w->client_w_ = params.bounds.width;
    w->client_h_ = params.bounds.height;
  }
  if (params.dialog_procedure != nullptr) {
    // A dialog is built before it is told, so kWmInitDialog finds its controls; an ordinary window
    // gets its creation messages first and is built afterwards. Either way the procedure runs
    // before Create returns, when the caller does not hold the pointer yet.
    w->dialog_procedure_ = params.dialog_procedure;
    if (params.build) params.build(*w);
    w->Send(kWmInitDialog, 0, reinterpret_cast<intptr_t>(params.param));
  } else {
    CreateStruct cs{params.param};
    w->Send(kWmNcCreate, 0, reinterpret_cast<intptr_t>(&cs));
    w->Send(kWmCreate, 0, reinterpret_cast<intptr_t>(&cs));
    if (params.build) params.build(*w);
  }
  return w;
}

Window::~Window() {
  // Deleting the object takes the window away without messages: its procedure's object may
  // already be gone.
  destroyed_ = true;
  children_.clear();
  // Gives back the reference from gtk_accel_group_new; the GTK window holds another of its own.
  if (accel_group_ != nullptr) g_object_unref(accel_group_);
}

void Window::SetTitle(const std::string& title) {
  title_ = title;
  if (native_ != nullptr) gtk_window_set_title(GTK_WINDOW(native_), cp932::ToUtf8(title).c_str());
}

std::string Window::Title() const {
  if (native_ != nullptr) {
    const char* t = gtk_window_get_title(GTK_WINDOW(native_));
    return t != nullptr ? cp932::FromUtf8(t) : std::string();
  }
  return title_;
}

void Window::SetBounds(const Rect& r) {
  bounds_ = r;
  if (native_ != nullptr) {
    // With GTK the new size comes back through OnClientAllocate and a posted kWmSize, so the
    // message arrives after this call and not within it.
    gtk_window_move(GTK_WINDOW(native_), r.x, r.y);
    gtk_window_resize(GTK_WINDOW(native_), std::max(r.width, 1), std::max(r.height, 1));
    return;
  }
  // Headless the client area is the whole window, and a resize reports at once.
  if (r.width != client_w_ || r.height != client_h_) {
    client_w_ = r.width;
    client_h_ = r.height;
    if (!destroyed_) Send(kWmSize, 0, MakeLParam(client_w_, client_h_));
  }
}

void Window::Destroy() {
  if (destroyed_) return;
  // Sent while the window is still whole, so the procedure can read its controls one last time.
  Send(kWmDestroy);
  destroyed_ = true;
  visible_ = false;
  // Headless no destroy signal reaches the children, so they are marked here.
  for (auto& c : children_) c->destroyed_ = true;
  // The destroy signal leads to PeerGone, which clears native_. The object stays until its owner
  // deletes it.
  if (native_ != nullptr) gtk_widget_destroy(GTK_WIDGET(native_));
}

void Window::Present() {
  visible_ = true;
  if (native_ != nullptr) gtk_window_present(GTK_WINDOW(native_));
}

int Window::AddMenu(const std::string& title) {
  int index = static_cast<int>(menus_.size());
  GtkWidget* menu = nullptr;
  if (native_ != nullptr) {
    // The bar is made with the first menu, so a window without menus has none. It goes to the
    // front of the box that Create put into the window, above the client area.
    if (menubar_ == nullptr) {
      GtkWidget* bar = gtk_menu_bar_new();
      menubar_ = bar;
      GtkWidget* box = gtk_bin_get_child(GTK_BIN(native_));
      gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
      gtk_box_reorder_child(GTK_BOX(box), bar, 0);
      gtk_widget_show(bar);
    }
    menu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(menu), GTK_ACCEL_GROUP(accel_group_));
    GtkWidget* top = gtk_menu_item_new_with_mnemonic(MnemonicUtf8(title).c_str());
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(menubar_), top);
    gtk_widget_show_all(top);
  }
  // Headless a null is stored, so menu numbers are the same in both modes and AddMenuItem can
  // still check them.
  menus_.push_back(menu);
  return index;
}

void Window::AddMenuItem(int menu, int command_id, const std::string& text) {
  if (menu < 0 || menu >= static_cast<int>(menus_.size())) return;
  MenuItem item{command_id, menu};
  if (menus_[static_cast<size_t>(menu)] != nullptr) {
    // The tab parts the label from the shortcut: "&Quit\tAlt+F4" gives the label "_Quit" and the
    // shortcut "<Alt>F4". Without a tab the whole text is the label.
    size_t tab = text.find('\t');
    std::string label = text.substr(0, tab);
    std::string accel = tab == std::string::npos ? std::string() : text.substr(tab + 1);
    GtkWidget* g = gtk_menu_item_new_with_mnemonic(MnemonicUtf8(label).c_str());
    g_object_set_data(G_OBJECT(g), "ui-window", this);
    g_object_set_data(G_OBJECT(g), "ui-command", GINT_TO_POINTER(command_id));
    g_signal_connect(g, "activate", G_CALLBACK(Peer::OnMenuItem), g);
    std::string spec = AcceleratorSpec(accel);
    guint key = 0;
    GdkModifierType mods = static_cast<GdkModifierType>(0);
    if (!spec.empty()) gtk_accelerator_parse(spec.c_str(), &key, &mods);
    // The parser leaves the key at 0 for a name it does not know; the item then works without a
    // shortcut.
    if (key != 0) {
      gtk_widget_add_accelerator(g, "activate", GTK_ACCEL_GROUP(accel_group_), key, mods,
                                 GTK_ACCEL_VISIBLE);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menus_[static_cast<size_t>(menu)]), g);
    gtk_widget_show(g);
    item.native = g;
  }
  // Recorded with or without a peer, since enabling and activating go through items_. A separator
  // has no command and is not entered.
  items_.push_back(item);
}

void Window::AddMenuSeparator(int menu) {
  if (menu < 0 || menu >= static_cast<int>(menus_.size())) return;
  if (menus_[static_cast<size_t>(menu)] != nullptr) {
    GtkWidget* sep = gtk_separator_menu_item_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(menus_[static_cast<size_t>(menu)]), sep);
    gtk_widget_show(sep);
  }
}

void Window::SetMenuItemEnabled(int command_id, bool on) {
  // Goes on after a match, so items that share a command change together; reading the state asks
  // the first of them.
  for (MenuItem& i : items_) {
    if (i.id != command_id) continue;
    i.enabled = on;
    // The item pointers are borrowed and go with the window's peer, so they are used only while
    // native_ is set.
    if (i.native != nullptr && native_ != nullptr) gtk_widget_set_sensitive(GTK_WIDGET(i.native), on);
  }
}

bool Window::IsMenuItemEnabled(int command_id) const {
  for (const MenuItem& i : items_) {
    if (i.id != command_id) continue;
    if (i.native != nullptr && native_ != nullptr) return gtk_widget_get_sensitive(GTK_WIDGET(i.native));
    return i.enabled;
  }
  return false;
}

bool Window::ActivateMenuItem(int command_id) {
  for (const MenuItem& i : items_) {
    if (i.id != command_id) continue;
    if (!IsMenuItemEnabled(command_id) || destroyed_) return false;
    if (i.native != nullptr && native_ != nullptr) {
      // Takes the same way as a user's choice, through OnMenuItem to kWmCommand. True means the
      // item was activated, not that a procedure handled the command.
      gtk_menu_item_activate(GTK_MENU_ITEM(i.native));
    } else {
      Send(kWmCommand, static_cast<uintptr_t>(command_id), 0);
    }
    return true;
  }
  return false;
}

void Window::AcceptDrops(bool on) {
  accept_drops_ = on;
  if (native_ == nullptr) return;
  if (on) {
    static GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
    // With all default handling GTK fetches the data and finishes the drag itself, which leaves
    // OnDragData only the bytes to read.
    gtk_drag_dest_set(GTK_WIDGET(native_), GTK_DEST_DEFAULT_ALL, targets, 1, GDK_ACTION_COPY);
  } else {
    gtk_drag_dest_unset(GTK_WIDGET(native_));
  }
}

void Window::DeliverUriList(const std::string& uri_list) { DeliverDrop(PathsFromUriList(uri_list)); }

void Window::DeliverDrop(const std::vector<std::string>& paths) {
  if (!accept_drops_ || destroyed_ || paths.empty()) return;
  // Lives only during the Send, so a procedure that needs the paths later has to copy them.
  DroppedFiles files{paths};
  Send(kWmDropFiles, reinterpret_cast<uintptr_t>(&files), 0);
}

// ---------------------------------------------------------------------------------------------
// Button

Button::Button(Container& parent, int id) : Widget(&parent, id, ButtonProcedure) {}

Button* Button::Create(Container& parent, int id, const std::string& text, const Rect& r) {
  auto* b = new Button(parent, id);
  // The parent owns the button from here on, so the pointer returned must not be deleted by the
  // caller.
  parent.Adopt(std::unique_ptr<Widget>(b));
  b->text_ = text;
  b->bounds_ = r;
  if (parent.client_native_ != nullptr) {
    GtkWidget* g = gtk_button_new_with_label(cp932::ToUtf8(text).c_str());
    Peer::Own(b, g);
    g_signal_connect(g, "clicked", G_CALLBACK(Peer::OnClicked), b);
    Peer::PutChild(parent, b, r);
  }
  return b;
}

void Button::SetText(const std::string& text) {
  text_ = text;
  if (native_ != nullptr) gtk_button_set_label(GTK_BUTTON(native_), cp932::ToUtf8(text).c_str());
}

bool Button::Click() {
  if (!IsEnabled() || destroyed_) return false;
  if (native_ != nullptr) {
    // GTK raises "clicked" and OnClicked sends the command; the headless branch sends the same one
    // directly.
    gtk_button_clicked(GTK_BUTTON(native_));
  } else if (parent_ != nullptr) {
    parent_->Send(kWmCommand, static_cast<uintptr_t>(id_), reinterpret_cast<intptr_t>(this));
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// ListView

ListView::ListView(Container& parent, int id, bool multiple)
    : Widget(&parent, id, ListViewProcedure), multiple_(multiple) {}

ListView* ListView::Create(Container& parent, int id, const Rect& r, bool multiple_selection) {
  auto* l = new ListView(parent, id, multiple_selection);
  parent.Adopt(std::unique_ptr<Widget>(l));
  l->bounds_ = r;
  if (parent.client_native_ != nullptr) {
    // A list store needs its column types before it holds rows, so kMaxColumns string columns are
    // set up at once and AddColumn only adds view columns that show them.
    GType types[kMaxColumns];
    for (GType& t : types) t = G_TYPE_STRING;
    l->store_ = gtk_list_store_newv(kMaxColumns, types);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
    GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(l->store_));
    // Borrowed from the scrolled window, which is the peer; store_ is a reference of the list's
    // own and is given back in the destructor.
    l->view_ = view;
    gtk_container_add(GTK_CONTAINER(scroll), view);
    GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(view));
    gtk_tree_selection_set_mode(sel, multiple_selection ? GTK_SELECTION_MULTIPLE
                                                        : GTK_SELECTION_SINGLE);
    g_signal_connect(sel, "changed", G_CALLBACK(Peer::OnSelectionChanged), l);
    Peer::Own(l, scroll);
    Peer::PutChild(parent, l, r);
  }
  return l;
}

ListView::~ListView() {
  if (view_ != nullptr) {
    // The selection is an object of its own, which the disconnect in ~Widget does not cover.
    // Without this a change during teardown would reach a half-destroyed list.
    g_signal_handlers_disconnect_by_data(gtk_tree_view_get_selection(GTK_TREE_VIEW(view_)), this);
  }
  if (store_ != nullptr) g_object_unref(store_);
}

void ListView::SetGridLines(bool on) {
  grid_lines_ = on;
  if (view_ != nullptr) {
    gtk_tree_view_set_grid_lines(GTK_TREE_VIEW(view_), on ? GTK_TREE_VIEW_GRID_LINES_BOTH
                                                          : GTK_TREE_VIEW_GRID_LINES_NONE);
  }
}

bool ListView::AddColumn(int width, int index, const std::string& title) {
  if (index < 0 || index >= kMaxColumns) return false;
  // The index names the data column and also the wished place, which is cut to the columns
  // present: index 5 with two columns is shown third but still takes its text from column 5.
  // SetText counts by that index, ColumnTitle and ColumnWidth by the place shown.
  size_t pos = std::min(static_cast<size_t>(index), columns_.size());
  Column c{index, width, title};
  if (view_ != nullptr) {
    GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
    GtkTreeViewColumn* col = gtk_tree_view_column_new_with_attributes(
        cp932::ToUtf8(title).c_str(), renderer, "text", index, nullptr);
    gtk_tree_view_column_set_sizing(col, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(col, std::max(width, 1));
    gtk_tree_view_column_set_resizable(col, TRUE);
    gtk_tree_view_insert_column(GTK_TREE_VIEW(view_), col, static_cast<int>(pos));
    c.native = col;
  }
  columns_.insert(columns_.begin() + static_cast<std::ptrdiff_t>(pos), c);
  return true;
}

std::string ListView::ColumnTitle(int position) const {
  if (position < 0 || position >= ColumnCount()) return {};
  if (view_ != nullptr) {
    GtkTreeViewColumn* col = gtk_tree_view_get_column(GTK_TREE_VIEW(view_), position);
    const char* t = col != nullptr ? gtk_tree_view_column_get_title(col) : nullptr;
    return t != nullptr ? cp932::FromUtf8(t) : std::string();
  }
  return columns_[static_cast<size_t>(position)].title;
}

int ListView::ColumnWidth(int position) const {
  if (position < 0 || position >= ColumnCount()) return 0;
  if (view_ != nullptr) {
    GtkTreeViewColumn* col = gtk_tree_view_get_column(GTK_TREE_VIEW(view_), position);
    return col != nullptr ? gtk_tree_view_column_get_fixed_width(col) : 0;
  }
  return columns_[static_cast<size_t>(position)].width;
}

int ListView::AppendRow() {
  // A row gets all kMaxColumns cells at once, so text may be set for a column that is added only
  // later.
  rows_.push_back(Row{std::vector<std::string>(kMaxColumns)});
  if (store_ != nullptr && view_ != nullptr) {
    GtkTreeIter iter;
    gtk_list_store_append(GTK_LIST_STORE(store_), &iter);
  }
  return RowCount() - 1;
}

void ListView::SetText(int row, int column, const std::string& text) {
  if (row < 0 || row >= RowCount() || column < 0 || column >= kMaxColumns) return;
  rows_[static_cast<size_t>(row)].cells[static_cast<size_t>(column)] = text;
  if (store_ != nullptr && view_ != nullptr) {
    GtkTreeIter iter;
    if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store_), &iter, nullptr, row)) {
      // The store holds UTF-8 while rows_ keeps the CP932 text as given; GetText reads the latter.
      gtk_list_store_set(GTK_LIST_STORE(store_), &iter, column, cp932::ToUtf8(text).c_str(), -1);
    }
  }
}

std::string ListView::GetText(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0 || column >= kMaxColumns) return {};
  return rows_[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
}

std::string ListView::DisplayedText(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0 || column >= kMaxColumns) return {};
  if (store_ != nullptr && view_ != nullptr) {
    GtkTreeIter iter;
    if (!gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store_), &iter, nullptr, row)) return {};
    gchar* s = nullptr;
    // GTK hands out a copy of the string, which has to be freed here; for an empty cell it may be
    // null.
    gtk_tree_model_get(GTK_TREE_MODEL(store_), &iter, column, &s, -1);
    std::string out = s != nullptr ? s : "";
    g_free(s);
    return out;
  }
  return cp932::ToUtf8(GetText(row, column));
}

void ListView::DeleteRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  // Removed here before the store, so that the sync below numbers the remaining rows as the store
  // does after its own removal. The selected flags move along with their rows.
  rows_.erase(rows_.begin() + row);
  if (store_ != nullptr && view_ != nullptr) {
    GtkTreeIter iter;
    syncing_ = true;
    if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store_), &iter, nullptr, row)) {
      gtk_list_store_remove(GTK_LIST_STORE(store_), &iter);
    }
    // GTK moves its cursor off a removed row and selects the row it lands on, which rows_ does
    // not hold as selected: what the list shows selected would then not be what its users
    // read (and delete). A removal selects nothing, so GTK is put back to rows_.
    SyncSelectionToPeer();
    syncing_ = false;
  }
}

void ListView::DeleteAllRows() {
  rows_.clear();
  if (store_ != nullptr && view_ != nullptr) {
    syncing_ = true;
    gtk_list_store_clear(GTK_LIST_STORE(store_));
    syncing_ = false;
  }
}

int ListView::FindRow(int column, const std::string& text) const {
  if (column < 0 || column >= kMaxColumns) return -1;
  for (int r = 0; r < RowCount(); ++r) {
    // Compares the CP932 bytes exactly, and the first match wins.
    if (rows_[static_cast<size_t>(r)].cells[static_cast<size_t>(column)] == text) return r;
  }
  return -1;
}

void ListView::SetSelected(int row, bool on) {
  if (row < 0 || row >= RowCount()) return;
  // A single-selection list drops the old choice itself, as OnSelectionChanged is held off by
  // syncing_ and would not do it.
  if (on && !multiple_) {
    for (Row& r : rows_) r.selected = false;
  }
  rows_[static_cast<size_t>(row)].selected = on;
  if (store_ != nullptr && view_ != nullptr) {
    syncing_ = true;
    GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(view_));
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    if (on) {
      gtk_tree_selection_select_path(sel, path);
    } else {
      gtk_tree_selection_unselect_path(sel, path);
    }
    gtk_tree_path_free(path);
    syncing_ = false;
  }
}

bool ListView::IsSelected(int row) const {
  return row >= 0 && row < RowCount() && rows_[static_cast<size_t>(row)].selected;
}

int ListView::NextSelected(int from) const {
  // Includes the starting row, so a walk over the selection goes on from the last result plus 1; a
  // negative start means the first row.
  for (int r = std::max(from, 0); r < RowCount(); ++r) {
    if (rows_[static_cast<size_t>(r)].selected) return r;
  }
  return -1;
}

std::vector<int> ListView::SelectedRows() const {
  std::vector<int> out;
  for (int r = 0; r < RowCount(); ++r) {
    if (rows_[static_cast<size_t>(r)].selected) out.push_back(r);
  }
  return out;
}

std::vector<int> ListView::ShownSelectedRows() const {
  // With a view this asks GTK and not rows_, so comparing it with SelectedRows shows whether the
  // two agree.
  if (view_ == nullptr) return SelectedRows();
  std::vector<int> out;
  GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(view_));
  GList* paths = gtk_tree_selection_get_selected_rows(sel, nullptr);
  for (GList* p = paths; p != nullptr; p = p->next) {
    // The list is flat, so the first index of a path is the row number.
    out.push_back(gtk_tree_path_get_indices(static_cast<GtkTreePath*>(p->data))[0]);
  }
  g_list_free_full(paths, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
  return out;
}

bool ListView::ClickRow(int row, bool toggle) {
  if (row < 0 || row >= RowCount() || view_ == nullptr) return false;
  // A pointer press and release on the row, handed to GTK as the window system's would be, so
  // that its own click handling moves the cursor and selects.
  GtkTreeView* view = GTK_TREE_VIEW(view_);
  GdkWindow* bin = gtk_tree_view_get_bin_window(view);
  // Only a mapped view has a window and row positions to click at.
  if (bin == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(view))) return false;
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  GdkRectangle cell{};
  // Given in the coordinates of the bin window, which is also the window the events name, so no
  // conversion is needed.
  gtk_tree_view_get_cell_area(view, path, nullptr, &cell);
  gtk_tree_path_free(path);
  if (cell.height <= 0) return false;
  // A click focuses its window (the window manager's part, and there may be none); GTK's list
  // takes a Ctrl-click only while it has the focus.
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(bin));
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (GTK_IS_WINDOW(top) && !gtk_window_is_active(GTK_WINDOW(top))) {
    GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
    // gdk_event_free releases the event's window, so the event needs a reference of its own; the
    // button events below do the same.
    focus->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top)));
    focus->focus_change.send_event = TRUE;
    focus->focus_change.in = TRUE;
    gdk_event_set_device(focus, gdk_seat_get_keyboard(seat));
    gtk_main_do_event(focus);
    gdk_event_free(focus);
  }
  GdkDevice* pointer = gdk_seat_get_pointer(seat);
  const guint modifiers = toggle ? GDK_CONTROL_MASK : 0;
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* e = gdk_event_new(type);
    e->button.window = GDK_WINDOW(g_object_ref(bin));
    e->button.send_event = TRUE;
    e->button.time = GDK_CURRENT_TIME;
    e->button.x = 2;
    e->button.y = cell.y + cell.height / 2.0;
    // An event's state describes the moment before it, so the release still has the first button
    // down and the press does not.
    e->button.state = type == GDK_BUTTON_PRESS ? modifiers : modifiers | GDK_BUTTON1_MASK;
    e->button.button = 1;
    gdk_event_set_device(e, pointer);
    gtk_main_do_event(e);
    gdk_event_free(e);
  }
  return true;
}

void ListView::PeerGone() {
  // The view goes with the peer, while store_ stays until the destructor; methods that touch the
  // store therefore test both.
  view_ = nullptr;
  Widget::PeerGone();
}

void ListView::SyncSelectionFromPeer() {
  if (view_ == nullptr) return;
  GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(view_));
  for (int r = 0; r < RowCount(); ++r) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(r, -1);
    rows_[static_cast<size_t>(r)].selected = gtk_tree_selection_path_is_selected(sel, path);
    gtk_tree_path_free(path);
  }
}

void ListView::SyncSelectionToPeer() {
  if (view_ == nullptr) return;
  GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(view_));
  // Each call here can raise "changed", so the caller sets syncing_ first; otherwise the emptied
  // selection would be read back into rows_.
  gtk_tree_selection_unselect_all(sel);
  for (int r : SelectedRows()) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(r, -1);
    gtk_tree_selection_select_path(sel, path);
    gtk_tree_path_free(path);
  }
}

// ---------------------------------------------------------------------------------------------
// StatusBar

StatusBar::StatusBar(Container& parent) : Widget(&parent, 0, StatusBarProcedure) {}

StatusBar* StatusBar::Create(Container& parent) {
  auto* s = new StatusBar(parent);
  parent.Adopt(std::unique_ptr<Widget>(s));
  if (parent.client_native_ != nullptr) {
    GtkWidget* g = gtk_statusbar_new();
    Peer::Own(s, g);
    // A placeholder size, as the real one depends on the height GTK prefers and is set by
    // PlaceAtBottom.
    Peer::PutChild(parent, s, Rect{0, 0, 1, 1});
  }
  s->PlaceAtBottom();
  return s;
}

void StatusBar::SetText(const std::string& text) {
  text_ = text;
  if (native_ == nullptr) return;
  GtkStatusbar* bar = GTK_STATUSBAR(native_);
  guint context = gtk_statusbar_get_context_id(bar, "text");
  // GTK stacks status messages, so the old one is removed to keep the stack from growing with each
  // text.
  gtk_statusbar_remove_all(bar, context);
  gtk_statusbar_push(bar, context, cp932::ToUtf8(text).c_str());
}

void StatusBar::PlaceAtBottom() {
  if (parent_ == nullptr) return;
  int height = kHeadlessHeight;
  if (native_ != nullptr) {
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(GTK_WIDGET(native_), &minimum, &natural);
    height = std::max(natural, 1);
  }
  // With a client area of 640 by 480 and a height of 20 the bar lies at y 460, 640 wide. In an
  // area lower than the bar it starts at 0.
  SetBounds(Rect{0, std::max(parent_->ClientHeight() - height, 0), parent_->ClientWidth(), height});
}

// ---------------------------------------------------------------------------------------------
// TextLog

TextLog::TextLog(Container& parent, int id) : Widget(&parent, id, TextLogProcedure) {}

TextLog* TextLog::Create(Container& parent, int id, const Rect& r) {
  auto* t = new TextLog(parent, id);
  parent.Adopt(std::unique_ptr<Widget>(t));
  t->bounds_ = r;
  if (parent.client_native_ != nullptr) {
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(view), FALSE);
    gtk_container_add(GTK_CONTAINER(scroll), view);
    t->view_ = view;
    // Belongs to the view and is not referenced here, so PeerGone clears both pointers together.
    t->buffer_ = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    Peer::Own(t, scroll);
    Peer::PutChild(parent, t, r);
  }
  return t;
}

void TextLog::PeerGone() {
  view_ = nullptr;
  buffer_ = nullptr;
  Widget::PeerGone();
}

void TextLog::Append(const std::string& text) {
  text_ += text;
  if (buffer_ == nullptr) return;
  std::string utf8;
  for (char c : cp932::ToUtf8(text)) {
    // Only the view loses the carriage returns; text_ keeps them. Dropping single bytes is right
    // in UTF-8, where no part of a longer character equals '\r'.
    if (c != '\r') utf8 += c;
  }
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(GTK_TEXT_BUFFER(buffer_), &end);
  gtk_text_buffer_insert(GTK_TEXT_BUFFER(buffer_), &end, utf8.c_str(), -1);
  GtkTextMark* mark = gtk_text_buffer_get_insert(GTK_TEXT_BUFFER(buffer_));
  gtk_text_buffer_get_end_iter(GTK_TEXT_BUFFER(buffer_), &end);
  // The cursor moves to the end and takes the insert mark with it, so scrolling to the mark brings
  // the newest line into view.
  gtk_text_buffer_place_cursor(GTK_TEXT_BUFFER(buffer_), &end);
  gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(view_), mark);
}

void TextLog::Clear() {
  text_.clear();
  if (buffer_ != nullptr) gtk_text_buffer_set_text(GTK_TEXT_BUFFER(buffer_), "", -1);
}

// ---------------------------------------------------------------------------------------------
// Tab pages

// Headless a page's client area is the control's less a tab strip of this height.
constexpr int kHeadlessTabStrip = 24;

// The parent is the container around the tab control, as a TabControl is no Container itself; the
// page's index serves as its id.
Page::Page(Container& control_parent, int index) : Container(&control_parent, index, PageProcedure) {}

Page::~Page() { children_.clear(); }

TabControl::TabControl(Container& parent, int id) : Widget(&parent, id, TabControlProcedure) {}

TabControl::~TabControl() {
  // Taking pages away makes a notebook switch to another one, and that signal must not reach a
  // control being destroyed.
  if (native_ != nullptr) g_signal_handlers_disconnect_by_data(native_, this);
  pages_.clear();
}

TabControl* TabControl::Create(Container& parent, int id, const Rect& r) {
  auto* t = new TabControl(parent, id);
  parent.Adopt(std::unique_ptr<Widget>(t));
  t->bounds_ = r;
  if (parent.client_native_ != nullptr) {
    GtkWidget* g = gtk_notebook_new();
    Peer::Own(t, g);
    g_signal_connect(g, "switch-page", G_CALLBACK(Peer::OnSwitchPage), t);
    Peer::PutChild(parent, t, r);
  }
  return t;
}

Page* TabControl::AddPage(const std::string& title) {
  int index = PageCount();
  std::unique_ptr<Page> page(new Page(*parent_, index));
  if (native_ != nullptr) {
    GtkWidget* layout = Peer::ClientLayout(page.get());
    Peer::Own(page.get(), layout);
    // The first page added becomes current and raises the switch signal, which must not look like
    // a choice by the user.
    switching_ = true;
    gtk_notebook_append_page(GTK_NOTEBOOK(native_), layout,
                             gtk_label_new(cp932::ToUtf8(title).c_str()));
    gtk_widget_show_all(layout);
    switching_ = false;
  } else {
    page->client_w_ = bounds_.width;
    // A control 300 high leaves 276 for the page; one lower than the strip leaves 0.
    page->client_h_ = std::max(bounds_.height - kHeadlessTabStrip, 0);
  }
  pages_.push_back(std::move(page));
  titles_.push_back(title);
  if (current_ < 0) current_ = 0;
  return pages_.back().get();
}

Page* TabControl::GetPage(int index) const {
  if (index < 0 || index >= PageCount()) return nullptr;
  return pages_[static_cast<size_t>(index)].get();
}

std::string TabControl::PageTitle(int index) const {
  if (index < 0 || index >= PageCount()) return {};
  if (native_ != nullptr) {
    const char* t = gtk_notebook_get_tab_label_text(
        GTK_NOTEBOOK(native_), GTK_WIDGET(pages_[static_cast<size_t>(index)]->native_));
    return t != nullptr ? cp932::FromUtf8(t) : std::string();
  }
  return titles_[static_cast<size_t>(index)];
}

void TabControl::SetCurrentPage(int index) {
  if (index < 0 || index >= PageCount()) return;
  current_ = index;
  if (native_ != nullptr) {
    // Silent, unlike ChoosePage, which plays the user's click and sends kWmNotify.
    switching_ = true;
    gtk_notebook_set_current_page(GTK_NOTEBOOK(native_), index);
    switching_ = false;
  }
}

void TabControl::ChoosePage(int index) {
  if (index < 0 || index >= PageCount()) return;
  if (native_ != nullptr) {
    gtk_notebook_set_current_page(GTK_NOTEBOOK(native_), index);  // the signal notifies
    return;
  }
  current_ = index;
  Notification n{this, kTabChanged, index};
  if (parent_ != nullptr) {
    parent_->Send(kWmNotify, static_cast<uintptr_t>(id_), reinterpret_cast<intptr_t>(&n));
  }
}

// ---------------------------------------------------------------------------------------------
// Dialogs

void SetFileDialogHook(FileDialogHook hook) {
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  g_file_hook = std::move(hook);
}

namespace {

const std::string& OverwriteQuestion() {
  return cp932::Lit("%sは既に存在します。\n上書きしますか?");
}

std::vector<std::string> RunGtkFileDialog(Window* owner, const FileDialog& d) {
  bool save = d.kind == FileDialog::kSaveFile;
  GtkWindow* parent = owner != nullptr && owner->Native() != nullptr ? GTK_WINDOW(owner->Native())
                                                                    : nullptr;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      cp932::ToUtf8(d.title).c_str(), parent,
      save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
      GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // Restricts the choice to local files, so that each one has a file name to return.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, !save);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, save && d.confirm_overwrite);
  for (size_t i = 0; i < d.filters.size(); ++i) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, cp932::ToUtf8(d.filters[i].name).c_str());
    // On this system a name need not have a dot: "*.*" would hide those without one.
    const std::string& p = d.filters[i].pattern;
    gtk_file_filter_add_pattern(f, p == "*.*" ? "*" : p.c_str());
    gtk_file_chooser_add_filter(chooser, f);
    if (static_cast<int>(i) == d.selected_filter) gtk_file_chooser_set_filter(chooser, f);
  }
  std::vector<std::string> out;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* n = names; n != nullptr; n = n->next) {
      out.emplace_back(static_cast<char*>(n->data));
      // Both the names and the list that holds them belong to the caller.
      g_free(n->data);
    }
    g_slist_free(names);
  }
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  return out;
}

}  // namespace

std::vector<std::string> RunFileDialog(Window* owner, const FileDialog& d) {
  for (;;) {
    FileDialogHook hook;
    {
      std::lock_guard<std::mutex> lock(g_hook_mutex);
      // Copied under the lock and called after it is released, so a hook may set another hook
      // without deadlock.
      hook = g_file_hook;
    }
    std::vector<std::string> chosen;
    if (hook) {
      chosen = hook(d);
    } else if (g_gtk) {
      // Headless and without a hook nothing is chosen, which the caller sees as a cancelled
      // dialog.
      chosen = RunGtkFileDialog(owner, d);
    }
    if (d.kind != FileDialog::kSaveFile || chosen.empty()) return chosen;
    chosen.resize(1);
    // A typed extension is kept even when it differs from the default. The default is appended as
    // it stands, so it has to bring its own dot: "save" with ".txt" becomes "save.txt".
    if (d.default_extension.empty() || HasExtension(chosen[0])) return chosen;
    // The dialog asked about the name as typed; the name it now becomes may hold a file too.
    chosen[0] += d.default_extension;
    if (!d.confirm_overwrite || !PathExists(chosen[0])) return chosen;
    size_t slash = chosen[0].rfind('/');
    std::string name = cp932::FromUtf8(slash == std::string::npos ? chosen[0]
                                                                   : chosen[0].substr(slash + 1));
    std::string question;
    const std::string& format = OverwriteQuestion();
    size_t at = format.find("%s");
    // Put together by hand and not with printf, so a '%' in the file name stays plain text.
    question = format.substr(0, at) + name + format.substr(at + 2);
    int answer = MessageBox(owner, question, d.title, plat::kMbYesNo | plat::kMbIconWarning);
    // Any other answer opens the dialog again with GTK, so the user can pick another name.
    if (answer == plat::kIdYes) return chosen;
    if (hook || !g_gtk) return {};  // a scripted answer would only repeat itself
  }
}

int MessageBox(Window* owner, const std::string& text, const std::string& caption,
               unsigned style) {
  void* parent = owner != nullptr ? owner->Native() : nullptr;
  // The last argument follows the mode, not the owner, so it is also right without an owner.
  return plat::ShowMessageBoxAbove(parent, text, caption, style, !g_gtk);
}

std::vector<std::string> PathsFromUriList(const std::string& uri_list) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < uri_list.size()) {
    size_t end = uri_list.find('\n', start);
    std::string line = uri_list.substr(start, end == std::string::npos ? std::string::npos
                                                                       : end - start);
    // Moved on before the line is examined, so that each continue below goes to the next line.
    start = end == std::string::npos ? uri_list.size() : end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line.compare(0, 7, "file://") != 0) continue;
    std::string rest = line.substr(7);
    size_t slash = rest.find('/');
    if (slash == std::string::npos) continue;
    std::string host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") continue;
    std::string path;
    bool bad = false;
    for (size_t i = slash; i < rest.size(); ++i) {
      if (rest[i] == '%') {
        // Both digits must lie within the text: "a%20" becomes "a" and a space, while "a%2" is
        // bad. A bad entry is dropped whole, and the other lines still count.
        int hi = i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1;
        int lo = i + 2 < rest.size() ? HexDigit(rest[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
          bad = true;
          break;
        }
        char c = static_cast<char>(hi * 16 + lo);
        // A zero byte would end the path early for functions that take C strings.
        if (c == '\0') {
          bad = true;
          break;
        }
        path += c;
        i += 2;
      } else {
        path += rest[i];
      }
    }
    if (!bad) out.push_back(path);
  }
  return out;
}

void DesktopSize(int* width, int* height) {
  *width = 1024;
  *height = 768;
  if (!g_gtk) return;
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr;
  // Some displays name no primary monitor, so the first one is used; with no monitor at all the
  // fixed size stays.
  if (monitor == nullptr && display != nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle area;
  // The work area leaves out panels and docks, so it can be smaller than the monitor.
  gdk_monitor_get_workarea(monitor, &area);
  *width = area.width;
  *height = area.height;
}

}  // namespace ui
