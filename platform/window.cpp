#include "platform/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <algorithm>
#include <vector>

#include "platform/cp932.h"

namespace plat {
namespace {

// Every live window in creation order; the first is the main window.
std::vector<GameWindow*>& Windows() {
  static std::vector<GameWindow*> windows;
  return windows;
}

SDL_Window* Sdl(void* w) { return static_cast<SDL_Window*>(w); }

}  // namespace

std::unique_ptr<GameWindow> GameWindow::Create(const std::string& title_cp932, int width,
                                               int height, bool visible, std::string* error) {
  // Without this SDL ends each batch of polls with an empty one, so a message posted while
  // another is handled would wait behind a frame; messages must always come first.
  SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error != nullptr) *error = SDL_GetError();
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // Resizable, so that the window system offers to maximise it; the limits below keep it
  // between its own size and the maximised size its owner sets.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE |
                 (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  SDL_Window* w = SDL_CreateWindow(cp932::ToUtf8(title_cp932).c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (w == nullptr) {
    if (error != nullptr) *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_SetWindowMinimumSize(w, width, height);
  // SDL starts text input for every new window; the game reads keys, never composed text.
  SDL_StopTextInput();
  std::unique_ptr<GameWindow> gw(new GameWindow);
  gw->window_ = w;
  gw->id_ = SDL_GetWindowID(w);
  Windows().push_back(gw.get());
  return gw;
}

GameWindow::~GameWindow() {
  auto& all = Windows();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  if (window_ != nullptr) {
    SDL_DestroyWindow(Sdl(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

void GameWindow::SetTitle(const std::string& title_cp932) {
  SDL_SetWindowTitle(Sdl(window_), cp932::ToUtf8(title_cp932).c_str());
}

unsigned long GameWindow::NativeWindowId() const {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(Sdl(window_), &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<unsigned long>(info.info.x11.window);
}

std::string GameWindow::TitleUtf8() const { return SDL_GetWindowTitle(Sdl(window_)); }

void GameWindow::SetMaximizedSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  max_width_ = width;
  max_height_ = height;
  if (!IsFullScreen()) SDL_SetWindowMaximumSize(Sdl(window_), width, height);
}

void GameWindow::GetMaximizedSize(int* width, int* height) const {
  SDL_GetWindowMaximumSize(Sdl(window_), width, height);
}

void GameWindow::SetIcon(const uint32_t* argb, int width, int height) {
  if (argb == nullptr || width <= 0 || height <= 0) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(argb), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(Sdl(window_), icon);
  SDL_FreeSurface(icon);
}

void GameWindow::SetFullScreen(bool on) {
  // Full screen takes the whole display, which a maximised-size limit would cut to 4:3; the
  // limit comes back with the window.
  int dw = 0, dh = 0;
  GetDesktopSize(&dw, &dh);
  if (on && dw > 0 && dh > 0) SDL_SetWindowMaximumSize(Sdl(window_), dw, dh);
  SDL_SetWindowFullscreen(Sdl(window_), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (!on && max_width_ > 0) SDL_SetWindowMaximumSize(Sdl(window_), max_width_, max_height_);
}

bool GameWindow::IsFullScreen() const {
  return (SDL_GetWindowFlags(Sdl(window_)) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void GameWindow::Center() {
  SDL_SetWindowPosition(Sdl(window_), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void GameWindow::SetClientSize(int width, int height) {
  if (width > 0 && height > 0) SDL_SetWindowSize(Sdl(window_), width, height);
}

void GameWindow::Show() {
  if (!destroyed_) SDL_ShowWindow(Sdl(window_));
}

void GameWindow::Hide() { SDL_HideWindow(Sdl(window_)); }

void GameWindow::Raise() {
  SDL_RaiseWindow(Sdl(window_));
  SDL_SetWindowInputFocus(Sdl(window_));  // refused by some window systems; nothing depends on it
}

void GameWindow::ShowCursor(bool on) { SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE); }

void GameWindow::GetClientSize(int* width, int* height) const {
  SDL_GetWindowSize(Sdl(window_), width, height);
}

void GameWindow::GetDrawableSize(int* width, int* height) const {
  SDL_GL_GetDrawableSize(Sdl(window_), width, height);
}

void GameWindow::GetDesktopSize(int* width, int* height) const {
  SDL_DisplayMode mode{};
  int display = SDL_GetWindowDisplayIndex(Sdl(window_));
  if (display < 0 || SDL_GetDesktopDisplayMode(display, &mode) != 0) {
    *width = *height = 0;
    return;
  }
  *width = mode.w;
  *height = mode.h;
}

void GameWindow::GetWorkAreaSize(int* width, int* height) const {
  SDL_Rect area{};
  int display = SDL_GetWindowDisplayIndex(Sdl(window_));
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &area) != 0) {
    GetDesktopSize(width, height);
    return;
  }
  *width = area.w;
  *height = area.h;
}

int GameWindow::DisplayRefreshRate() const {
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(Sdl(window_), &mode) != 0) return 0;
  return mode.refresh_rate;
}

GameWindow* FindWindow(WindowId id) {
  for (GameWindow* w : Windows()) {
    if (w->Id() == id) return w;
  }
  return nullptr;
}

GameWindow* MainWindow() { return Windows().empty() ? nullptr : Windows().front(); }

bool DestroyWindow(WindowId id) {
  GameWindow* w = FindWindow(id);
  if (w == nullptr || w->destroyed_) return false;
  w->destroyed_ = true;
  SDL_HideWindow(Sdl(w->window_));
  return true;
}

}  // namespace plat
