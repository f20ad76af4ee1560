/*
 * Pushes hand-made SDL events into the queue and checks which window messages plat::PollEvent
 * turns them into, along with messages and a quit posted through plat itself. The fixture opens a
 * real window for each test and builds events that carry its id. MessagesOf pushes one event,
 * empties the queue and returns the messages found. Since SDL has one queue for the whole process,
 * an event left in it by one step would be counted in the next.
 */
#include "platform/events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/window.h"

namespace {

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window = plat::GameWindow::Create("events", 64, 48, false, &error);
    ASSERT_NE(window, nullptr) << error;
    // Opening a window can queue events of its own; they are thrown away here so that the first
    // check sees only what it pushed.
    Drain();
  }
  // Polls until the queue is empty and keeps quits as well as messages, in the order they arrive.
  static std::vector<plat::Event> Drain() {
    std::vector<plat::Event> out;
    plat::Event e;
    while (plat::PollEvent(&e)) out.push_back(e);
    return out;
  }
  // The messages the pushed SDL event (and nothing the window system adds) turned into.
  std::vector<plat::WindowMessage> MessagesOf(SDL_Event e) {
    SDL_PushEvent(&e);
    std::vector<plat::WindowMessage> out;
    for (const plat::Event& ev : Drain()) {
      // A quit is dropped here, so a test that expects one has to call Drain itself.
      if (ev.kind == plat::Event::kMessage) out.push_back(ev.message);
    }
    return out;
  }
  SDL_Event Key(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = window->Id();
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    return e;
  }
  SDL_Event WindowEvent(Uint8 what, int d1 = 0, int d2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window->Id();
    e.window.event = what;
    e.window.data1 = d1;
    e.window.data2 = d2;
    return e;
  }
  std::unique_ptr<plat::GameWindow> window;
};

// The parts of a message that a table row compares; the window id is not among them.
struct Expect {
  unsigned message;
  uintptr_t wparam;
  intptr_t lparam;
};

TEST_F(EventsTest, KeysBecomeKeyDownOrSystemCharacterMessages) {
  struct Row {
    SDL_Keycode sym;
    Uint16 mod;
    unsigned message;
    uintptr_t wparam;
  };
  // A plain key carries its virtual-key code, so p arrives as 'P'. With either Alt held the
  // character is carried instead: x stays lower case and Return is 13.
  const Row rows[] = {
      {SDLK_p, 0, plat::kWmKeyDown, 'P'},
      {SDLK_F12, 0, plat::kWmKeyDown, plat::kVkF12},
      {SDLK_7, 0, plat::kWmKeyDown, '7'},
      {SDLK_RETURN, KMOD_LALT, plat::kWmSysChar, 13},
      {SDLK_x, KMOD_RALT, plat::kWmSysChar, 'x'},
  };
  for (const Row& row : rows) {
    // The scancode is left unknown, so the message has to come from the key symbol and the
    // modifiers alone.
    auto messages = MessagesOf(Key(SDL_KEYDOWN, row.sym, SDL_SCANCODE_UNKNOWN, row.mod));
    ASSERT_EQ(messages.size(), 1u) << row.sym;
    EXPECT_EQ(messages[0].window, window->Id());
    EXPECT_EQ(messages[0].message, row.message) << row.sym;
    EXPECT_EQ(messages[0].wparam, row.wparam) << row.sym;
  }
  // No handler takes a release, typed text, F10 or Alt alone.
  EXPECT_TRUE(MessagesOf(Key(SDL_KEYUP, SDLK_p, SDL_SCANCODE_P)).empty());
  EXPECT_TRUE(MessagesOf(Key(SDL_KEYDOWN, SDLK_F10, SDL_SCANCODE_F10)).empty());
  EXPECT_TRUE(MessagesOf(Key(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT)).empty());
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = window->Id();
  text.text.text[0] = 'p';
  EXPECT_TRUE(MessagesOf(text).empty());
}

TEST_F(EventsTest, MouseAndWindowEventsCarryTheirParameters) {
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.windowID = window->Id();
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = 10;
  click.button.y = 20;
  auto m = MessagesOf(click);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].message, plat::kWmLButtonDown);
  // y fills the high word and x the low one: 20 is 0x14 and 10 is 0x0A, which gives 0x0014000A.
  EXPECT_EQ(m[0].lparam, 0x0014000A);
  click.type = SDL_MOUSEBUTTONUP;
  click.button.button = SDL_BUTTON_RIGHT;
  m = MessagesOf(click);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].message, plat::kWmRButtonUp);

  // Gaining and losing the focus give the same message and differ only in wparam, 1 or 0.
  const struct {
    Uint8 event;
    int d1, d2;
    Expect expect;
  } rows[] = {
      {SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, {plat::kWmActivateApp, 1, 0}},
      {SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, {plat::kWmActivateApp, 0, 0}},
      {SDL_WINDOWEVENT_CLOSE, 0, 0, {plat::kWmClose, 0, 0}},
      {SDL_WINDOWEVENT_EXPOSED, 0, 0, {plat::kWmPaint, 0, 0}},
      {SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600, {plat::kWmSize, 0, plat::MakeLParam(800, 600)}},
      {SDL_WINDOWEVENT_MOVED, 3, 4, {plat::kWmMove, 0, plat::MakeLParam(3, 4)}},
  };
  for (const auto& row : rows) {
    auto got = MessagesOf(WindowEvent(row.event, row.d1, row.d2));
    ASSERT_EQ(got.size(), 1u) << int(row.event);
    EXPECT_EQ(got[0].message, row.expect.message);
    EXPECT_EQ(got[0].wparam, row.expect.wparam);
    EXPECT_EQ(got[0].lparam, row.expect.lparam);
  }
}

TEST_F(EventsTest, QuitRequestsClosePostedMessagesComeBackAndPostQuitEndsTheLoop) {
  // An SDL quit event names no window, yet the resulting close must be addressed to the main one.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  auto m = MessagesOf(quit);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].window, window->Id());
  EXPECT_EQ(m[0].message, plat::kWmClose);

  plat::PostMessage(window->Id(), plat::kWmKeyDown, plat::kVkF12, -5);
  plat::PostQuitMessage();
  auto events = Drain();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, plat::Event::kMessage);
  EXPECT_EQ(events[0].message.message, plat::kWmKeyDown);
  EXPECT_EQ(events[0].message.wparam, plat::kVkF12);
  // The negative value shows that lparam keeps its sign on the way through the queue.
  EXPECT_EQ(events[0].message.lparam, -5);
  EXPECT_EQ(events[1].kind, plat::Event::kQuit);

  // Once the main window is gone, its close is already under way: the request adds nothing.
  plat::DestroyWindow(window->Id());
  EXPECT_TRUE(MessagesOf(quit).empty());
}

}  // namespace
