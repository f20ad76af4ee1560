// The application frame and the window objects: the loop's exception handling and order, the
// single instances, the id registry, and messages routed to bound objects.
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <thread>

#include "main_window_support.h"
#include "platform/cp932.h"
#include "platform/ui.h"
#include "tools/nexo/application.h"
#include "tools/nexo/window.h"

namespace {

using cp932::Lit;

// Messages from a script: 'm' is an ordinary message, 'q' the quit message.
class FakePump : public nexo::MessagePump {
 public:
  std::deque<char> queue;
  // Shared with the Hooks object of the same test, so pump calls and hook calls land in one list
  // and their order can be compared. It is not owned and must be set before the first dispatch or
  // sleep.
  std::vector<std::string>* trace = nullptr;
  bool HasMessage() override { return !queue.empty(); }
  bool GetAndDispatch() override {
    // Taking the front of an empty deque is undefined, so a caller must ask HasMessage first.
    char c = queue.front();
    queue.pop_front();
    // The quit message leaves the queue but makes no trace entry; false is what ends the frame's
    // loop.
    if (c == 'q') return false;
    trace->push_back("dispatch");
    return true;
  }
  void Sleep() override { trace->push_back("sleep"); }
};

class Hooks : public nexo::Application {
 public:
  // Each value but kNone makes one hook fail, by returning false or by throwing. kInitThrowsOther
  // throws an int, which a handler for std::exception does not catch.
  enum Fault { kNone, kInitFalse, kInitThrows, kInitThrowsOther, kLoopThrows, kFinalizeFalse, kFinalizeThrows };
  Hooks(Fault f, std::vector<std::string>* trace) : fault_(f), trace_(trace) {}
  bool _Initialize() override {
    trace_->push_back("init");
    if (fault_ == kInitThrows) throw std::runtime_error("i");
    if (fault_ == kInitThrowsOther) throw 5;
    return fault_ != kInitFalse;
  }
  bool _Loop() override {
    trace_->push_back("loop");
    if (fault_ == kLoopThrows) throw std::runtime_error("x");
    // True asks for another turn. The first call compares 1 < 2 and the second 2 < 2, so an
    // undisturbed run has exactly two loop entries.
    return ++loops_ < 2;
  }
  bool _Finalize() override {
    trace_->push_back("finalize");
    if (fault_ == kFinalizeThrows) throw std::runtime_error("f");
    return fault_ != kFinalizeFalse;
  }

 private:
  Fault fault_;
  std::vector<std::string>* trace_;
  int loops_ = 0;
};

TEST(Application, RunHandlesEachHookFailureByLoggingAndStillReturnsTrue) {
  struct Case {
    Hooks::Fault fault;
    std::vector<std::string> trace;
    std::vector<std::string> log;
  } cases[] = {
      {Hooks::kNone, {"init", "loop", "loop", "finalize"}, {}},
      {Hooks::kInitFalse, {"init", "finalize"}, {Lit("初期化中に例外が発生しました。"), Lit("初期化中に例外が発生しました。強制終了します。")}},
      {Hooks::kInitThrows, {"init", "finalize"}, {"i", Lit("初期化中に例外が発生しました。強制終了します。")}},
      {Hooks::kInitThrowsOther, {"init", "finalize"}, {Lit("初期化中に例外が発生しました。強制終了します。")}},
      {Hooks::kLoopThrows, {"init", "loop", "finalize"}, {"x", Lit("実行中に例外が発生しました。終了します。")}},
      {Hooks::kFinalizeFalse, {"init", "loop", "loop", "finalize"}, {Lit("終了中に例外が発生しました。"), Lit("正常に終了できませんでした。")}},
      {Hooks::kFinalizeThrows, {"init", "loop", "loop", "finalize"}, {"f", Lit("正常に終了できませんでした。")}},
  };
  // A hook that returns false is logged with a set text where a throw gives the exception's own,
  // and a closing line for the phase follows. The thrown int has no text, so only the closing line
  // is logged. Finalize runs in each case, even when init failed and no loop turn took place.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    CaptureLogger log;
    // Trace and pump are declared before the application that points to them, so they are
    // destroyed after it.
    std::vector<std::string> trace;
    FakePump pump;
    pump.trace = &trace;
    Hooks app(c.fault, &trace);
    app.SetPump(&pump);
    // The application of the case before is gone by now and must have given up the single-instance
    // place, or this would fail from the second case on.
    ASSERT_TRUE(app.Initialize());
    EXPECT_TRUE(app.Run());
    EXPECT_EQ(trace, c.trace);
    EXPECT_EQ(log.Lines(), c.log);
    EXPECT_FALSE(app.IsRunning());
  }
}

TEST(Application, OneInstanceAtATimeAndRunWithoutInitializeDoesNothing) {
  std::vector<std::string> trace;
  // Constructing claims nothing, so two objects may exist; the place goes to the first one that
  // calls Initialize.
  Hooks first(Hooks::kNone, &trace), second(Hooks::kNone, &trace);
  EXPECT_FALSE(second.Run());
  EXPECT_TRUE(trace.empty());
  ASSERT_TRUE(first.Initialize());
  EXPECT_FALSE(second.Initialize());
  EXPECT_EQ(nexo::Application::GetInstance(), &first);
  EXPECT_FALSE(second.IsRunning());
}

TEST(Application, WaitingMessagesComeBeforeIdleTurnsAndTheQuitMessageEndsTheLoop) {
  std::vector<std::string> trace;
  FakePump pump;
  pump.trace = &trace;
  // The last message stands behind the quit message to show that the loop stops at once and does
  // not drain the queue.
  pump.queue = {'m', 'm', 'q', 'm'};
  Hooks app(Hooks::kNone, &trace);
  app.SetPump(&pump);
  ASSERT_TRUE(app.Initialize());
  app.Run();
  // There is no loop entry because the hook gets a turn only when no message waits, and the quit
  // message comes before that. Three of the four messages are taken.
  EXPECT_EQ(trace, (std::vector<std::string>{"init", "dispatch", "dispatch", "finalize"}));
  EXPECT_EQ(pump.queue.size(), 1u);
}

// Ends the loop with a quit message after two idle sleeps.
class SleepyPump : public FakePump {
 public:
  void Sleep() override {
    // The base call makes the trace entry. The quit message goes in on the second sleep, so the
    // next turn finds it; without it the inactive application would go on sleeping.
    FakePump::Sleep();
    if (++sleeps == 2) queue.push_back('q');
  }
  int sleeps = 0;
};

TEST(Application, WithTheActiveFlagClearIdleTurnsSleepInsteadOfCallingTheHook) {
  std::vector<std::string> trace;
  SleepyPump pump;
  pump.trace = &trace;
  Hooks app(Hooks::kNone, &trace);
  app.SetPump(&pump);
  ASSERT_TRUE(app.Initialize());
  // Run must leave the flag as set here, or loop entries would appear in the trace.
  app.SetActive(false);
  app.Run();
  EXPECT_EQ(trace, (std::vector<std::string>{"init", "sleep", "sleep", "finalize"}));
}

struct Counted : nexo::Singleton<Counted> {
  // Counts constructor calls, so an extra object made and dropped inside CreateInstance would
  // show, which comparing pointers alone would miss.
  static inline int made = 0;
  Counted() { ++made; }
};

TEST(Singleton, CreateInstanceMakesOneAndDeleteClearsIt) {
  Counted* a = Counted::CreateInstance();
  EXPECT_EQ(Counted::CreateInstance(), a);
  EXPECT_EQ(Counted::made, 1);
  Counted::DeleteInstance();
  EXPECT_EQ(Counted::GetInstance(), nullptr);
  // With no instance left, a second delete has to do nothing.
  Counted::DeleteInstance();
}

// The headless setting is global to the process, so it is taken back after each test, even a
// failed one, before other tests in the same program run.
class Headless : public ::testing::Test {
 protected:
  void SetUp() override { ui::SetHeadless(true); }
  void TearDown() override { ui::SetHeadless(false); }
};

TEST_F(Headless, WrappersTakeTheLowestFreeIdAndGiveItBack) {
  std::vector<int32_t> before = nexo::WindowBase::IdsInUse();
  // The ids below are absolute, so the test needs an empty registry; a wrapper still alive from an
  // earlier test would shift them.
  ASSERT_TRUE(before.empty());
  auto a = std::make_unique<nexo::WButton>();
  auto b = std::make_unique<nexo::WButton>();
  auto c = std::make_unique<nexo::WButton>();
  EXPECT_EQ(a->GetId(), 0);
  EXPECT_EQ(b->GetId(), 1);
  EXPECT_EQ(c->GetId(), 2);
  // Leaves a gap at 1 between two used ids. The next wrapper fills it, and the one after gets 3
  // because 0, 1 and 2 are taken again.
  b.reset();
  auto d = std::make_unique<nexo::WButton>();
  auto e = std::make_unique<nexo::WButton>();
  EXPECT_EQ(d->GetId(), 1);
  EXPECT_EQ(e->GetId(), 3);
  a.reset(), c.reset(), d.reset(), e.reset();
  // Made from several threads at once, the ids stay distinct.
  std::vector<std::unique_ptr<nexo::WButton>> made(400);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Thread t fills slots t * 100 to t * 100 + 99, such as 200 to 299 for t = 2. No slot is
      // shared, so the vector needs no lock and the test bears on the id registry alone.
      for (int i = 0; i < 100; ++i) made[static_cast<size_t>(t * 100 + i)] = std::make_unique<nexo::WButton>();
    });
  }
  for (auto& th : threads) th.join();
  std::vector<int32_t> ids = nexo::WindowBase::IdsInUse();
  ASSERT_EQ(ids.size(), 400u);
  // Taking the lowest free id 400 times from an empty registry must give 0 to 399 without gaps,
  // listed in ascending order.
  for (int32_t i = 0; i < 400; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], i);
}

TEST_F(Headless, ListCellsAppendRowsUpToTheOneSetAndReadWhole) {
  auto w = ui::Window::Create({});
  nexo::WListView list;
  ASSERT_TRUE(list.Attach(ui::ListView::Create(*w, 1001, {0, 0, 10, 10}, true)));
  list.AddColumn(160, 0, "File");
  // Setting row 3 of an empty list makes rows 0 to 3, so the count is 4 and the rows before it
  // read as empty.
  list.SetText(3, 0, "x");
  EXPECT_EQ(list.GetRowCount(), 4);
  EXPECT_EQ(list.GetText(0, 0), "");
  list.SetText(3, 0, "x");  // the same text: nothing
  list.SetText(5, 0, "");   // an empty text on a missing row reads as equal: nothing
  EXPECT_EQ(list.GetRowCount(), 4);
  std::string long_cell(1000, 'c');
  // Only one column was added, yet a cell in column 2 keeps its text, and all 1000 characters of
  // it.
  list.SetText(1, 2, long_cell);
  EXPECT_EQ(list.GetText(1, 2), long_cell);
  EXPECT_EQ(list.GetText(9, 0), "");
  // The later rows move up, so the x set in row 3 is now found in row 2.
  list.DeleteRow(0);
  EXPECT_EQ(list.GetText(2, 0), "x");
  EXPECT_EQ(list.GetFirstSelected(), -1);
}

// A window object that notes the messages it gets and handles nothing.
class Noting : public nexo::WindowBase {
 public:
  std::vector<unsigned> seen;
  intptr_t WindowProcedure(ui::Widget* w, unsigned m, uintptr_t wp, intptr_t lp) override {
    // Noted before the base call, so a message sent while this one is being handled comes after it
    // in the list.
    seen.push_back(m);
    return nexo::WindowBase::WindowProcedure(w, m, wp, lp);
  }
};

// A procedure is a plain function pointer and cannot carry state, so the count is a global that
// the test sets to 0 before use.
intptr_t g_button_calls = 0;
intptr_t ButtonsOwn(ui::Widget* w, unsigned m, uintptr_t wp, intptr_t lp) {
  ++g_button_calls;
  return ui::DefaultProcedure(w, m, wp, lp);
}

TEST_F(Headless, TheLibrarysProcedureBindsADialogOnItsInitMessageAndUnbindsAfterDestroy) {
  Noting object;
  ui::Window::Params p;
  p.dialog_procedure = &nexo::WindowBase::LibraryProcedure;
  // The cast fixes which address is stored: code that reads it back as a WindowBase pointer needs
  // that base's address, which can differ from the derived object's.
  p.param = static_cast<nexo::WindowBase*>(&object);
  auto w = ui::Window::Create(p);
  // The init message arrives while Create is still running, so the object is already bound when it
  // returns.
  EXPECT_EQ(object.GetHandle(), w.get());
  EXPECT_EQ(nexo::WindowBase::FromWindow(w.get()), &object);
  EXPECT_EQ(object.GetPreviousProcedure(), nullptr);  // the library's was in place already
  EXPECT_EQ(object.seen, (std::vector<unsigned>{ui::kWmInitDialog}));
  w->Send(ui::kWmClose);  // not handled: the dialog's close box becomes the cancel command
  EXPECT_EQ(object.seen, (std::vector<unsigned>{ui::kWmInitDialog, ui::kWmClose, ui::kWmCommand}));
  w->Destroy();
  EXPECT_EQ(object.seen.back(), static_cast<unsigned>(ui::kWmDestroy));
  EXPECT_EQ(nexo::WindowBase::FromWindow(w.get()), nullptr);
  size_t count = object.seen.size();
  // w still holds the widget after Destroy, so it can be sent messages; they must no longer reach
  // the object.
  w->Send(ui::kWmCommand, 1, 0);
  EXPECT_EQ(object.seen.size(), count);  // no object gets messages any more
  EXPECT_TRUE(object.Detach());          // the handle stays: a second detach unbinds again
  // Release drops the kept handle, and with none left Detach returns false.
  object.Release();
  EXPECT_FALSE(object.Detach());
}

TEST_F(Headless, AnAttachedButtonKeepsItsOwnProcedureForWhatTheObjectLeaves) {
  auto w = ui::Window::Create({});
  ui::Button* b = ui::Button::Create(*w, 1004, "b", {0, 0, 10, 10});
  // Must come before Attach, which keeps the procedure it finds as the one to fall back on.
  b->SetProcedure(ButtonsOwn);
  Noting object;
  EXPECT_FALSE(object.Attach(nullptr));
  ASSERT_TRUE(object.Attach(b));
  EXPECT_EQ(b->GetProcedure(), &nexo::WindowBase::LibraryProcedure);
  EXPECT_EQ(object.GetPreviousProcedure(), ButtonsOwn);
  g_button_calls = 0;
  b->Send(ui::kWmSize, 0, 0);
  EXPECT_EQ(object.seen, (std::vector<unsigned>{ui::kWmSize}));
  EXPECT_EQ(g_button_calls, 1);  // the object handled nothing: the button's own got it
  // Keeping the current procedure a second time would store the library's own as the previous one,
  // and unhandled messages would be passed back to it without end.
  ASSERT_TRUE(object.Attach(b));  // already in place: nothing more kept
  EXPECT_EQ(object.GetPreviousProcedure(), ButtonsOwn);
  EXPECT_TRUE(object.Detach());
  EXPECT_EQ(b->GetProcedure(), ButtonsOwn);
  // Detach must clear the widget's link to the object as well, or it would dangle once the object
  // is destroyed.
  EXPECT_EQ(b->GetProperty("__THIS__"), nullptr);
  object.Release();
}

}  // namespace
