// The user's request to end the program, seen also while script code runs for a long time
// without returning to the message loop (a script looping without yielding).
//
// The request is one process-wide flag. SIGTERM and SIGINT raise it from their handler; the
// message loop looks at it on every turn; the script machines look at it every few thousand
// steps through PollQuitRequest, which now and then also runs the probe the application
// registered (a look at the window's waiting events for a close request or F12, leaving the
// events where they are). Nothing of a play depends on it until the user asks to quit.
#pragma once

namespace plat {

// Installs the handler of SIGTERM and SIGINT that raises the flag. Called before the window
// system starts, so that it leaves these signals to us.
void InstallQuitSignalHandlers();

// Raises the flag (async-signal-safe).
void RequestQuit();
bool QuitRequested();
// Lowers it again (tests).
void ClearQuitRequest();

// A look for a quit request the window system holds; true when there is one. Runs on the main
// thread, from inside script code: it must not take game input away.
using QuitProbe = bool (*)();
// Null forgets the probe.
void SetQuitProbe(QuitProbe probe);

// For long runs of script code on the main thread: the flag, after running the probe when at
// least a few hundredths of a second went by since it last ran (a probe finding a request
// raises the flag). True once a quit is requested.
bool PollQuitRequest();

// The probe of the game window: pumps the window system's events and looks, without taking
// any, for the end of the program (a signal's or the window manager's), a close request of a
// window or F12 pressed.
bool PeekWindowQuitRequest();

}  // namespace plat
