// The game window: one SDL window with an OpenGL drawing surface, its title, full-screen switch,
// cursor and focus. Its events reach the engine's window objects through platform/events.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace plat {

// Names a window in messages and in the window objects' bindings; 0 is no window.
using WindowId = uint32_t;

// A window that message boxes can belong to (they stay above it, also in full screen).
class DialogOwner {
 public:
  // The window system's id of the window (an X11 window); 0 when it has none.
  virtual unsigned long NativeWindowId() const = 0;

 protected:
  ~DialogOwner() = default;
};

class GameWindow final : public DialogOwner {
 public:
  // Creates the window with a client area of width x height pixels, centred on the desktop,
  // titled with a code page 932 text. Tests create it hidden. Null, with the reason in *error,
  // when the display refuses. The window can be maximised (SetMaximizedSize) but never made
  // smaller than this size, and takes no text input: with an input method active, keys would
  // otherwise go to the input method instead of reaching the game.
  static std::unique_ptr<GameWindow> Create(const std::string& title_cp932, int width, int height,
                                            bool visible, std::string* error);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  WindowId Id() const { return id_; }
  // The SDL window, for the other platform modules (the GL device); never used above platform/.
  void* NativeHandle() const { return window_; }
  unsigned long NativeWindowId() const override;

  void SetTitle(const std::string& title_cp932);
  std::string TitleUtf8() const;

  // The largest client size the window takes (maximised); the device letterboxes to 4:3.
  void SetMaximizedSize(int width, int height);
  void GetMaximizedSize(int* width, int* height) const;
  // The window's icon, from 32-bit ARGB pixels, row by row from the top.
  void SetIcon(const uint32_t* argb, int width, int height);
  // Full screen takes the whole desktop at its own resolution; the device letterboxes to 4:3.
  void SetFullScreen(bool on);
  bool IsFullScreen() const;
  void Center();
  // A client area of width x height pixels (outside full screen).
  void SetClientSize(int width, int height);
  void Show();
  void Hide();
  // Makes the window the active one and gives it the keyboard focus, when the window system
  // lets it.
  void Raise();
  void ShowCursor(bool on);
  void GetClientSize(int* width, int* height) const;
  // The drawing surface in pixels (larger than the client size on scaled displays).
  void GetDrawableSize(int* width, int* height) const;
  // The size of the display the window is on (the area full screen takes).
  void GetDesktopSize(int* width, int* height) const;
  // The part of that display a window may fill (without the panels of the desktop).
  void GetWorkAreaSize(int* width, int* height) const;
  // The refresh rate of the display the window is on; 0 when unknown.
  int DisplayRefreshRate() const;

  // True after DestroyWindow: gone for the window system, alive for the program (its GL
  // context stays valid until the object is deleted).
  bool Destroyed() const { return destroyed_; }

 private:
  friend bool DestroyWindow(WindowId id);
  GameWindow() = default;

  void* window_ = nullptr;  // SDL_Window
  WindowId id_ = 0;
  bool destroyed_ = false;
  int max_width_ = 0, max_height_ = 0;  // the maximised size outside full screen
};

// The window of an id while its object exists, else null.
GameWindow* FindWindow(WindowId id);
// The first game window created and not yet deleted (the one the window system's quit request
// goes to); null when none.
GameWindow* MainWindow();
// Takes the window off the screen for good. False when no live window has that id.
bool DestroyWindow(WindowId id);

}  // namespace plat
