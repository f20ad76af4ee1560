#include "platform/message_box.h"

#include <gtest/gtest.h>
// After gtest: the X11 headers define None, a name gtest uses.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gtk_host.h"
#include "platform/window.h"

namespace {

TEST(MessageBox, RecordedBoxesReturnAtOnceWithTheirAnswer) {
  ASSERT_TRUE(plat::DialogsAreRecorded());  // the test entry sets QVLAR_DIALOGS=log
  plat::ClearRecordedDialogs();
  EXPECT_EQ(plat::ShowMessageBox(nullptr, "text", "error"), plat::kIdOk);
  EXPECT_EQ(plat::ShowMessageBox(nullptr, "q", "c", plat::kMbYesNo), plat::kIdYes);
  plat::SetRecordedDialogAnswer(plat::kIdNo);
  EXPECT_EQ(plat::ShowMessageBox(nullptr, "q", "c", plat::kMbYesNo), plat::kIdNo);
  plat::SetRecordedDialogAnswer(0);
  auto records = plat::RecordedDialogs();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].caption, "error");
  EXPECT_EQ(records[0].text, "text");
  EXPECT_EQ(records[1].style, plat::kMbYesNo);
}

}  // namespace

namespace {

// The window that holds a dialog's WM_TRANSIENT_FOR, as the X server has it; 0 for none.
unsigned long TransientForOf(unsigned long xid) {
  const std::string command = "xprop -id " + std::to_string(xid) + " WM_TRANSIENT_FOR 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return 0;
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, p) != nullptr;
  pclose(p);
  const char* hash = read ? std::strchr(line, '#') : nullptr;
  return hash != nullptr ? std::strtoul(hash + 1, nullptr, 16) : 0;
}

struct Seen {
  bool shown = false;
  bool answered = false;
  unsigned long parent = 0;
  int looks = 0;
};

// Looks every 20 ms; a box still unmapped after a minute is answered unread, so the test fails
// instead of hanging.
constexpr int kMaxLooks = 3000;

// Runs inside the box's own loop: reads the open box's owner and answers it.
gboolean AnswerTheBox(gpointer data) {
  auto* seen = static_cast<Seen*>(data);
  GList* all = gtk_window_list_toplevels();
  const bool last_look = ++seen->looks >= kMaxLooks;
  for (GList* l = all; l != nullptr; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (!GTK_IS_MESSAGE_DIALOG(w)) continue;
    if (gtk_widget_get_mapped(w)) {
      gdk_display_flush(gtk_widget_get_display(w));
      seen->shown = true;
      seen->parent = TransientForOf(gdk_x11_window_get_xid(gtk_widget_get_window(w)));
    } else if (!last_look) {
      continue;
    }
    seen->answered = true;
    gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_OK);
  }
  g_list_free(all);
  return seen->answered ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

// A box shown without an owner of its own belongs to the game window: the window system keeps
// it above the game, so a box in full screen is never hidden behind it.
TEST(MessageBox, AShownBoxIsTransientForTheGameWindow) {
  if (!plat::EnsureGtk() || !GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    GTEST_SKIP() << "no X11 display for the toolkit";
  }
  std::string error;
  auto window = plat::GameWindow::Create("owner", 64, 48, false, &error);
  ASSERT_NE(window, nullptr) << error;
  ASSERT_NE(window->NativeWindowId(), 0u);
  plat::SetGameWindowOwner(window.get());
  plat::SetDialogsRecorded(false);
  Seen seen;
  const guint source = g_timeout_add(20, AnswerTheBox, &seen);
  const int answer = plat::ShowMessageBox(nullptr, "text", "caption");
  if (!seen.answered) g_source_remove(source);
  plat::SetDialogsRecorded(true);
  plat::SetGameWindowOwner(nullptr);
  EXPECT_EQ(answer, plat::kIdOk);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.parent, window->NativeWindowId());

  // Recorded boxes note their owner too.
  plat::ClearRecordedDialogs();
  plat::SetGameWindowOwner(window.get());
  plat::ShowMessageBox(nullptr, "text", "caption");
  plat::SetGameWindowOwner(nullptr);
  plat::ShowMessageBox(nullptr, "text", "caption");
  auto records = plat::RecordedDialogs();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].owner, window.get());
  EXPECT_EQ(records[1].owner, nullptr);
}

}  // namespace
