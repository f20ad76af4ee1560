// Modal message boxes. Texts and captions are code page 932. With QVLAR_DIALOGS=log a box is
// not shown: it is written to stderr and kept in a list that tests read, and the call returns
// the preset answer at once, so headless runs never wait on a dialog.
#pragma once

#include <string>
#include <vector>

namespace plat {

// Buttons of a box and the answers it returns (the values Win32 used, so callers compare the
// same numbers).
enum MessageBoxStyle : unsigned {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbYesNoCancel = 0x3,
  kMbYesNo = 0x4,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
};
enum MessageBoxAnswer : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// The window a box belongs to: it stays above it (also in full screen). Null for none.
class DialogOwner;

struct DialogRecord {
  std::string caption;  // code page 932
  std::string text;     // code page 932
  unsigned style = 0;
  const DialogOwner* owner = nullptr;  // the window the box belonged to
};

// Shows a box and returns the button pressed. The box belongs to `owner`, or, when that is null,
// to the game window while there is one: the window system keeps it above its owner, so a box
// is never hidden behind the game in full screen.
int ShowMessageBox(DialogOwner* owner, const std::string& text, const std::string& caption,
                   unsigned style = kMbOk);

// A box above a GTK window of the widget layer (platform/ui.h; a GtkWindow*, null for none).
// Recorded as ShowMessageBox says, and always when record is true (a headless widget layer).
int ShowMessageBoxAbove(void* gtk_parent, const std::string& text, const std::string& caption,
                        unsigned style, bool record);

// Tests of boxes shown for real: while on, a box on screen is answered with its first button as
// soon as it is mapped, and its caption and text, read back from the shown dialog, are kept for
// ShownDialogs.
void SetShownDialogsAnswered(bool on);
std::vector<DialogRecord> ShownDialogs();
void ClearShownDialogs();

// The owner used when a caller names "the game window"; set by the game window while it exists.
void SetGameWindowOwner(DialogOwner* owner);
DialogOwner* GameWindowOwner();

// Recording sink (QVLAR_DIALOGS=log, or forced on by tests).
bool DialogsAreRecorded();
void SetDialogsRecorded(bool on);
std::vector<DialogRecord> RecordedDialogs();
void ClearRecordedDialogs();
// The answer a recorded box returns; 0 (the default) means the box's first button.
void SetRecordedDialogAnswer(int answer);

}  // namespace plat
