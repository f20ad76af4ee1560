/*
 * Puts up modal message boxes through GTK, or records them and returns an answer without any
 * window. Both public calls end in Show, which chooses between recording and ShowGtk. ShowGtk
 * builds the dialog, ties it to its parent, runs it until a response arrives and maps that to a
 * button number. The recording state, the preset answer and the two record lists are shared by all
 * callers under g_mutex, which is never held while a dialog runs.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <mutex>

#include "platform/cp932.h"
#include "platform/gtk_host.h"
#include "platform/window.h"

namespace plat {
namespace {

std::mutex g_mutex;
std::vector<DialogRecord> g_records;
int g_answer = 0;
int g_recorded = -1;  // -1: read QVLAR_DIALOGS on first use
DialogOwner* g_game_owner = nullptr;
bool g_answer_shown = false;
std::vector<DialogRecord> g_shown;

// The low four bits of a style choose the buttons and the icon bits are masked off: 0x24
// (question, Yes/No) gives 4 and so kIdYes, while 0x31 gives 1 and so kIdOk.
int FirstButton(unsigned style) {
  switch (style & 0xF) {
    case kMbYesNo:
    case kMbYesNoCancel:
      return kIdYes;
    default:
      return kIdOk;
  }
}

// A shown box as the test hook reads it back, answered once it is on screen.
gboolean OnMapped(GtkWidget* dialog, GdkEvent*, gpointer style) {
  gchar* text = nullptr;
  // Reading the property hands back a newly allocated string, which is why it is freed below; the
  // title belongs to the window and must not be freed.
  g_object_get(dialog, "text", &text, nullptr);
  const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
  {
    // The dialog holds UTF-8, so both strings go back to code page 932 to be comparable with what
    // the caller passed in. The record's owner stays null here.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_shown.push_back({cp932::FromUtf8(title != nullptr ? title : ""),
                       cp932::FromUtf8(text != nullptr ? text : ""),
                       static_cast<unsigned>(GPOINTER_TO_UINT(style))});
  }
  g_free(text);
  int first = FirstButton(static_cast<unsigned>(GPOINTER_TO_UINT(style)));
  // The response ends the gtk_dialog_run loop in ShowGtk, which then returns the matching button
  // as if it had been pressed.
  gtk_dialog_response(GTK_DIALOG(dialog), first == kIdYes ? GTK_RESPONSE_YES : GTK_RESPONSE_OK);
  // FALSE lets the event go on to GTK's other handlers.
  return FALSE;
}

// Makes the dialog transient for the owner's window, so the window manager stacks it above
// that window (in full screen too). The owner is another toolkit's window, known to GDK only as
// a foreign X11 window. Returns the foreign window, to be released after the dialog.
GdkWindow* MakeTransientFor(GtkWidget* dialog, const DialogOwner* owner) {
#ifdef GDK_WINDOWING_X11
  if (owner == nullptr) return nullptr;
  const unsigned long id = owner->NativeWindowId();
  GdkDisplay* display = gtk_widget_get_display(dialog);
  // An id of 0 means the owner has no native window, and a foreign window can be made only on an
  // X11 display. In either case the box is shown without an owner.
  if (id == 0 || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  GdkWindow* parent = gdk_x11_window_foreign_new_for_display(display, id);
  if (parent == nullptr) return nullptr;
  // Before it is realized the dialog has no GdkWindow, so there would be nothing to set the hint
  // on.
  gtk_widget_realize(dialog);
  gdk_window_set_transient_for(gtk_widget_get_window(dialog), parent);
  return parent;
#else
  (void)dialog;
  (void)owner;
  return nullptr;
#endif
}

// A box on screen: above the GTK window `gtk_parent` of the widget layer when there is one, else
// above the owner's window.
int ShowGtk(void* gtk_parent, const DialogOwner* owner, const std::string& text,
            const std::string& caption, unsigned style) {
  GtkButtonsType buttons = GTK_BUTTONS_OK;
  // Buttons and icon are separate fields of the style: 0x34 gives 4 for Yes/No and 0x30 for the
  // warning icon.
  switch (style & 0xF) {
    case kMbOkCancel: buttons = GTK_BUTTONS_OK_CANCEL; break;
    case kMbYesNo: buttons = GTK_BUTTONS_YES_NO; break;
    case kMbYesNoCancel: buttons = GTK_BUTTONS_NONE; break;
    default: break;
  }
  GtkMessageType type = GTK_MESSAGE_OTHER;
  switch (style & 0xF0) {
    case kMbIconError: type = GTK_MESSAGE_ERROR; break;
    case kMbIconQuestion: type = GTK_MESSAGE_QUESTION; break;
    case kMbIconWarning: type = GTK_MESSAGE_WARNING; break;
    case kMbIconInformation: type = GTK_MESSAGE_INFO; break;
    default: break;
  }
  std::string utf8_text = cp932::ToUtf8(text);
  // The text goes in as an argument of "%s", so a percent sign in it is not taken as a format.
  GtkWidget* dialog = gtk_message_dialog_new(static_cast<GtkWindow*>(gtk_parent), GTK_DIALOG_MODAL,
                                             type, buttons, "%s", utf8_text.c_str());
  // GTK has no ready-made set with these three buttons, so the dialog starts with none and they
  // are added by hand.
  if ((style & 0xF) == kMbYesNoCancel) {
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Yes", GTK_RESPONSE_YES, "_No", GTK_RESPONSE_NO,
                           "_Cancel", GTK_RESPONSE_CANCEL, nullptr);
  }
  gtk_window_set_title(GTK_WINDOW(dialog), cp932::ToUtf8(caption).c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), gtk_parent != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT
                                                                     : GTK_WIN_POS_CENTER);
  GdkWindow* parent = gtk_parent == nullptr ? MakeTransientFor(dialog, owner) : nullptr;
  // The flag is copied and the lock released before the dialog runs, because OnMapped takes
  // g_mutex from inside gtk_dialog_run and would deadlock otherwise.
  bool answer_shown;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    answer_shown = g_answer_shown;
  }
  if (answer_shown) {
    g_signal_connect(dialog, "map-event", G_CALLBACK(OnMapped), GUINT_TO_POINTER(style));
  }
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  if (parent != nullptr) g_object_unref(parent);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  switch (response) {
    case GTK_RESPONSE_OK: return kIdOk;
    case GTK_RESPONSE_YES: return kIdYes;
    case GTK_RESPONSE_NO: return kIdNo;
    case GTK_RESPONSE_CANCEL: return kIdCancel;
    default:  // closed by the window manager
      // Closing the window counts as the mildest answer the box offers: OK for a plain box, No for
      // Yes/No, Cancel for the other two.
      return (style & 0xF) == kMbOk ? kIdOk : (style & 0xF) == kMbYesNo ? kIdNo : kIdCancel;
  }
}

}  // namespace

bool DialogsAreRecorded() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // The environment is read once. A call to SetDialogsRecorded before that settles the mode, and
  // the variable is then never looked at.
  if (g_recorded < 0) {
    const char* mode = std::getenv("QVLAR_DIALOGS");
    g_recorded = (mode != nullptr && std::strcmp(mode, "log") == 0) ? 1 : 0;
  }
  return g_recorded == 1;
}

void SetDialogsRecorded(bool on) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_recorded = on ? 1 : 0;
}

std::vector<DialogRecord> RecordedDialogs() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_records;
}

void ClearRecordedDialogs() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_records.clear();
}

void SetRecordedDialogAnswer(int answer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_answer = answer;
}

void SetGameWindowOwner(DialogOwner* owner) { g_game_owner = owner; }
DialogOwner* GameWindowOwner() { return g_game_owner; }

void SetShownDialogsAnswered(bool on) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_answer_shown = on;
}

std::vector<DialogRecord> ShownDialogs() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_shown;
}

void ClearShownDialogs() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_shown.clear();
}

namespace {

int Show(void* gtk_parent, const DialogOwner* owner, const std::string& text,
         const std::string& caption, unsigned style, bool record) {
  // The order matters: a recorded box never gets as far as EnsureGtk, so recording needs no
  // display. When GTK cannot start, the box is recorded too and the caller still gets an answer.
  if (record || DialogsAreRecorded() || !EnsureGtk()) {
    std::fprintf(stderr, "[dialog] %s: %s\n", cp932::ToUtf8(caption).c_str(),
                 cp932::ToUtf8(text).c_str());
    // Taken only now, since DialogsAreRecorded locks the same non-recursive mutex itself.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_records.push_back({caption, text, style, owner});
    // A preset answer is returned whatever buttons the box has: with 7 set, even a plain OK box
    // returns kIdNo.
    return g_answer != 0 ? g_answer : FirstButton(style);
  }
  return ShowGtk(gtk_parent, owner, text, caption, style);
}

}  // namespace

int ShowMessageBox(DialogOwner* owner, const std::string& text, const std::string& caption,
                   unsigned style) {
  if (owner == nullptr) owner = g_game_owner;
  return Show(nullptr, owner, text, caption, style, false);
}

int ShowMessageBoxAbove(void* gtk_parent, const std::string& text, const std::string& caption,
                        unsigned style, bool record) {
  // No owner is passed and the game window is not filled in, so with a null gtk_parent the box is
  // simply centred on the screen.
  return Show(gtk_parent, nullptr, text, caption, style, record);
}

}  // namespace plat
