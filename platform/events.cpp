/*
 * Turns SDL's event queue into window messages, one event per PollEvent call. Translate sorts the
 * event by type and hands keys, mouse buttons and window changes to helpers that fill a
 * WindowMessage and return false when there is nothing to report. PostMessage and PostQuitMessage
 * feed the same SDL queue through a registered event type, so posted messages take their turn with
 * the user's input. A quit request ends as Event::kQuit, not as a message.
 */
#include "platform/events.h"

#include <SDL.h>

namespace plat {
namespace {

// One event type of our own carries posted messages and the quit request.
Uint32 OwnEventType() {
  // The static is set on the first call, so PostMessage and Translate agree on one registered
  // number.
  static Uint32 type = SDL_RegisterEvents(1);
  return type;
}

struct KeycodeVk {
  SDL_Keycode keycode;
  unsigned vk;
};
// Keys outside the runs that VkFromKeycode computes; left and right modifiers share a code, as do
// the two Enter keys.
constexpr KeycodeVk kKeycodeVk[] = {
    {SDLK_BACKSPACE, kVkBack},  {SDLK_TAB, kVkTab},         {SDLK_RETURN, kVkReturn},
    {SDLK_KP_ENTER, kVkReturn}, {SDLK_LSHIFT, kVkShift},    {SDLK_RSHIFT, kVkShift},
    {SDLK_LCTRL, kVkControl},   {SDLK_RCTRL, kVkControl},   {SDLK_LALT, kVkMenu},
    {SDLK_RALT, kVkMenu},       {SDLK_PAUSE, kVkPause},     {SDLK_ESCAPE, kVkEscape},
    {SDLK_SPACE, kVkSpace},     {SDLK_PAGEUP, kVkPrior},    {SDLK_PAGEDOWN, kVkNext},
    {SDLK_END, kVkEnd},         {SDLK_HOME, kVkHome},       {SDLK_LEFT, kVkLeft},
    {SDLK_UP, kVkUp},           {SDLK_RIGHT, kVkRight},     {SDLK_DOWN, kVkDown},
    {SDLK_INSERT, kVkInsert},   {SDLK_DELETE, kVkDelete},
};

// 0 for a key with no code.
unsigned VkFromKeycode(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<unsigned>(k - SDLK_a + 'A');
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<unsigned>(k);
  if (k >= SDLK_F1 && k <= SDLK_F12) return kVkF1 + static_cast<unsigned>(k - SDLK_F1);
  // SDL numbers keypad 1 to 9 in a row and puts 0 after 9, so 0 needs its own test. Keypad 3 gives
  // 0x60 + 1 + 2 = 0x63.
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return kVkNumpad0 + 1 + static_cast<unsigned>(k - SDLK_KP_1);
  if (k == SDLK_KP_0) return kVkNumpad0;
  for (const auto& row : kKeycodeVk) {
    if (row.keycode == k) return row.vk;
  }
  return 0;
}

// The character an Alt combination sends (WM_SYSCHAR); 0 for none.
unsigned SysCharFromKeycode(SDL_Keycode k) {
  if (k == SDLK_RETURN || k == SDLK_KP_ENTER) return '\r';
  // Printable ASCII keycodes equal their characters and letters stay lower-case: Alt+A sends 'a',
  // where VkFromKeycode would give 'A'.
  if (k >= 0x20 && k < 0x7F) return static_cast<unsigned>(k);
  return 0;
}

bool TranslateKeyDown(const SDL_KeyboardEvent& key, WindowMessage* out) {
  out->window = key.windowID;
  // With Alt held (and for F10) the window system sends the "system" key message, which no
  // handler takes; only its character arrives, as WM_SYSCHAR.
  if ((key.keysym.mod & KMOD_ALT) != 0) {
    unsigned c = SysCharFromKeycode(key.keysym.sym);
    if (c == 0) return false;
    out->message = kWmSysChar;
    out->wparam = c;
    return true;
  }
  unsigned vk = VkFromKeycode(key.keysym.sym);
  // Alt itself and F10 count as system keys even when the modifier test above let them through.
  if (vk == 0 || vk == kVkMenu || key.keysym.sym == SDLK_F10) return false;
  out->message = kWmKeyDown;
  out->wparam = vk;
  out->lparam = key.repeat ? static_cast<intptr_t>(0x40000000) : 1;  // bit 30: key was down
  return true;
}

bool TranslateWindowEvent(const SDL_WindowEvent& w, WindowMessage* out) {
  out->window = w.windowID;
  switch (w.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: out->message = kWmActivateApp; out->wparam = 1; return true;
    case SDL_WINDOWEVENT_FOCUS_LOST: out->message = kWmActivateApp; out->wparam = 0; return true;
    case SDL_WINDOWEVENT_MOVED: out->message = kWmMove; out->lparam = MakeLParam(w.data1, w.data2); return true;
    // A size of 640 by 480 packs to 0x01E00280.
    case SDL_WINDOWEVENT_SIZE_CHANGED: out->message = kWmSize; out->lparam = MakeLParam(w.data1, w.data2); return true;
    case SDL_WINDOWEVENT_EXPOSED: out->message = kWmPaint; return true;
    case SDL_WINDOWEVENT_CLOSE: out->message = kWmClose; return true;
    default: return false;
  }
}

bool TranslateMouseButton(const SDL_MouseButtonEvent& b, bool down, WindowMessage* out) {
  out->window = b.windowID;
  out->lparam = MakeLParam(b.x, b.y);
  switch (b.button) {
    case SDL_BUTTON_LEFT: out->message = down ? kWmLButtonDown : kWmLButtonUp; return true;
    case SDL_BUTTON_RIGHT: out->message = down ? kWmRButtonDown : kWmRButtonUp; return true;
    case SDL_BUTTON_MIDDLE: out->message = down ? kWmMButtonDown : kWmMButtonUp; return true;
    default: return false;
  }
}

void Translate(const SDL_Event& e, Event* ev) {
  WindowMessage m;
  bool has_message = false;
  if (e.type == OwnEventType()) {
    // Tested before a message is built, so the window number of a quit request does not matter.
    if (static_cast<unsigned>(e.user.code) == kWmQuit) {
      ev->kind = Event::kQuit;
      return;
    }
    m.window = e.user.windowID;
    m.message = static_cast<unsigned>(e.user.code);
    // The parameters travel as the bits of SDL's two data pointers and are not followed here;
    // PostMessage makes the reverse cast.
    m.wparam = reinterpret_cast<uintptr_t>(e.user.data1);
    m.lparam = reinterpret_cast<intptr_t>(e.user.data2);
    has_message = true;
  } else {
    switch (e.type) {
      case SDL_QUIT: {
        // The window system's or a signal's request to end: the main window is asked to close,
        // so that the usual shut-down runs. With no window left there is nothing to ask.
        GameWindow* main = MainWindow();
        if (main == nullptr) {
          ev->kind = Event::kQuit;
          return;
        }
        // The request is dropped here: the event stays kNothing and the window gets no close
        // message.
        if (main->Destroyed()) return;
        m.window = main->Id();
        m.message = kWmClose;
        has_message = true;
        break;
      }
      case SDL_KEYDOWN:
        has_message = TranslateKeyDown(e.key, &m);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        has_message = TranslateMouseButton(e.button, e.type == SDL_MOUSEBUTTONDOWN, &m);
        break;
      case SDL_MOUSEMOTION:
        m.window = e.motion.windowID;
        m.message = kWmMouseMove;
        m.lparam = MakeLParam(e.motion.x, e.motion.y);
        has_message = true;
        break;
      case SDL_WINDOWEVENT:
        has_message = TranslateWindowEvent(e.window, &m);
        break;
      default:
        break;
    }
  }
  if (has_message) {
    ev->kind = Event::kMessage;
    ev->message = m;
  }
}

}  // namespace

// True means an event was taken, even if it comes back as kNothing, so a loop that drains the
// queue must go on until false.
bool PollEvent(Event* event) {
  *event = Event{};
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
  SDL_Event e;
  if (SDL_PollEvent(&e) == 0) return false;
  Translate(e, event);
  return true;
}

void PostMessage(WindowId window, unsigned message, uintptr_t wparam, intptr_t lparam) {
  // SDL_PushEvent copies the event, so this local may go; whatever wparam or lparam points to must
  // live until the message is handled.
  SDL_Event e{};
  e.type = OwnEventType();
  e.user.windowID = window;
  e.user.code = static_cast<Sint32>(message);
  e.user.data1 = reinterpret_cast<void*>(wparam);
  e.user.data2 = reinterpret_cast<void*>(lparam);
  SDL_PushEvent(&e);
}

void PostQuitMessage() { PostMessage(0, kWmQuit, 0, 0); }

}  // namespace plat
