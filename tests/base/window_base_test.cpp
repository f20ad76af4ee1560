/*
 * Sends message numbers through CWindowBase::StaticWindowProc and checks which handler of the
 * bound object receives them. Recorder overrides the handlers and notes each call with its slot
 * number and both parameters. A window id is tied to an object either by Attach or by the creation
 * message, and the tie ends with the object or with the window's destruction. Most tests use
 * made-up ids; the one about closing needs a real window, since it watches the default processing
 * destroy it.
 */
#include "base/window_base.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "base/error_log.h"
#include "platform/events.h"
#include "platform/window.h"

namespace {

// Equality is defaulted so that whole call lists, order included, can be compared in one
// expectation.
struct Call {
  int slot;
  uintptr_t wparam;
  intptr_t lparam;
  bool operator==(const Call&) const = default;
};

// Records which handler slot each message reached.
class Recorder : public CWindowBase {
 public:
// Each use overrides one handler and forwards to Note with a fixed number.
#define SLOT(n, name) \
  int name(uintptr_t w, intptr_t l) override { return Note(n, w, l); }
  // The numbers must follow the order of the messages array in the first test, which uses its
  // index as the expected slot.
  SLOT(0, OnCreate)
  SLOT(1, OnCommand)
  SLOT(2, OnNotify)
  SLOT(3, OnActivateApp)
  SLOT(4, OnEnterMenuLoop)
  SLOT(5, OnExitMenuLoop)
  SLOT(6, OnKeyDown)
  SLOT(7, OnSysChar)
  SLOT(8, OnLButtonDown)
  SLOT(9, OnLButtonUp)
  SLOT(10, OnRButtonDown)
  SLOT(11, OnRButtonUp)
  SLOT(12, OnMButtonDown)
  SLOT(13, OnMButtonUp)
  SLOT(14, OnMouseMove)
  SLOT(15, OnMove)
  SLOT(16, OnSize)
  SLOT(17, OnPaint)
  SLOT(18, OnClose)
  SLOT(19, OnDestroy)
  SLOT(20, OnGetMinMaxInfo)
#undef SLOT
  int Note(int slot, uintptr_t w, intptr_t l) {
    calls.push_back({slot, w, l});
    return handled;
  }
  std::vector<Call> calls;
  // The result of every handler: 0 lets the default processing run, 1 reports the message as
  // handled.
  int handled = 0;
};

static_assert(std::is_base_of_v<CWindowBase, CError>);

TEST(WindowBase, EachMessageReachesItsOwnSlotAndNoOtherMessageReachesAny) {
  constexpr plat::WindowId kWindow = 0x7001;  // bound directly; no real window behind it
  const unsigned messages[] = {
      plat::kWmCreate,      plat::kWmCommand,        plat::kWmNotify,       plat::kWmActivateApp,
      plat::kWmEnterMenuLoop, plat::kWmExitMenuLoop, plat::kWmKeyDown,      plat::kWmSysChar,
      plat::kWmLButtonDown, plat::kWmLButtonUp,      plat::kWmRButtonDown,  plat::kWmRButtonUp,
      plat::kWmMButtonDown, plat::kWmMButtonUp,      plat::kWmMouseMove,    plat::kWmMove,
      plat::kWmSize,        plat::kWmPaint,          plat::kWmClose,        plat::kWmDestroy,
      plat::kWmGetMinMaxInfo};
  // Each round has its own Recorder, whose destruction frees the id for the next. The bound of 21
  // must match both the array and the SLOT list.
  for (int slot = 0; slot < 21; ++slot) {
    Recorder r;
    r.handled = 1;
    // Attached before the message is sent: in round 0 the creation message carries a plain 7, not
    // the address of a CreateStruct to bind from.
    ASSERT_EQ(r.Attach(kWindow), 1);
    EXPECT_EQ(CWindowBase::StaticWindowProc(kWindow, messages[slot], 100 + slot, 7), 0);
    EXPECT_EQ(r.calls, (std::vector<Call>{{slot, uintptr_t(100 + slot), 7}})) << slot;
  }
  Recorder r;
  r.Attach(kWindow);
  const unsigned others[] = {0x0102 /* WM_CHAR */, 0x0104 /* WM_SYSKEYDOWN */, 0x0101, 0x0081};
  for (unsigned m : others) CWindowBase::StaticWindowProc(kWindow, m, 0, 0);
  EXPECT_TRUE(r.calls.empty());
  // Window id 0 cannot be attached, and the call says so with 0.
  EXPECT_EQ(r.Attach(0), 0);
}

TEST(WindowBase, TheCreationMessageBindsItsObjectAndANullOneBindsNothing) {
  constexpr plat::WindowId kWindow = 0x7002;
  // A creation message without an object must leave the id unbound, and later messages to it get
  // the default result.
  CWindowBase::CreateStruct none{nullptr};
  CWindowBase::StaticWindowProc(kWindow, plat::kWmCreate, 0, reinterpret_cast<intptr_t>(&none));
  EXPECT_EQ(CWindowBase::FromWindow(kWindow), nullptr);
  EXPECT_EQ(CWindowBase::StaticWindowProc(kWindow, plat::kWmKeyDown, 'P', 0), 0);  // default

  Recorder r;
  CWindowBase::CreateStruct create{&r};
  CWindowBase::StaticWindowProc(kWindow, plat::kWmCreate, 0, reinterpret_cast<intptr_t>(&create));
  EXPECT_EQ(CWindowBase::FromWindow(kWindow), &r);
  CWindowBase::StaticWindowProc(kWindow, plat::kWmKeyDown, 'P', 0);
  // The binding happens before the dispatch, so the object receives its own creation message as
  // the first call.
  EXPECT_EQ(r.calls, (std::vector<Call>{{0, 0, reinterpret_cast<intptr_t>(&create)}, {6, 'P', 0}}));
}

TEST(WindowBase, DestroyingAnObjectUnbindsItsWindow) {
  constexpr plat::WindowId kWindow = 0x7003;
  {
    Recorder r;
    r.Attach(kWindow);
    ASSERT_EQ(CWindowBase::FromWindow(kWindow), &r);
  }
  EXPECT_EQ(CWindowBase::FromWindow(kWindow), nullptr);
  Recorder r;
  // Detaching an object that was not attached does nothing and returns 0.
  EXPECT_EQ(r.Detach(), 0);
}

// The default processing of WM_CLOSE destroys the window: WM_DESTROY follows and unbinds it.
TEST(WindowBase, AnUnhandledCloseDestroysTheWindowAndAHandledOneKeepsIt) {
  std::string error;
  auto window = plat::GameWindow::Create("test", 64, 48, false, &error);
  ASSERT_NE(window, nullptr) << error;
  Recorder r;
  r.Attach(window->Id());
  // With the close reported as handled, the default processing is skipped, so both the window and
  // its binding survive.
  r.handled = 1;
  CWindowBase::StaticWindowProc(window->Id(), plat::kWmClose, 0, 0);
  EXPECT_FALSE(window->Destroyed());
  EXPECT_EQ(CWindowBase::FromWindow(window->Id()), &r);

  r.handled = 0;
  // The handled close was recorded too; without this the list below would start with an extra
  // entry.
  r.calls.clear();
  CWindowBase::StaticWindowProc(window->Id(), plat::kWmClose, 0, 0);
  EXPECT_TRUE(window->Destroyed());
  // The object is still bound while the destroy message arrives, so slot 19 follows slot 18; the
  // binding is gone only afterwards.
  EXPECT_EQ(r.calls, (std::vector<Call>{{18, 0, 0}, {19, 0, 0}}));
  EXPECT_EQ(CWindowBase::FromWindow(window->Id()), nullptr);
}

}  // namespace
