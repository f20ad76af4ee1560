// The application on a real window (under Xvfb): start-up, shut-down and the message loop.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "app/bramble_app.h"
#include "app/system.h"
#include "base/archive_list.h"
#include "base/config.h"
#include "base/error_log.h"
#include "base/frame_rate.h"
#include "base/mersenne_twister.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "app/w_task_manager.h"
#include "app/wscript_directx_services.h"
#include "directx/camera.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "directx/light.h"
#include "directx/text_texture.h"
#include "directx/texture_list.h"
#include "fakes.h"
#include "frontend/title.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/events.h"
#include "platform/input_fake.h"
#include "platform/private_display.h"
#include "script/wscript_services.h"

namespace {

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = "/tmp/qv_app_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    plat::SetAppDirectory(dir);
    // The engine's own archive, as the game folder holds it.
    std::filesystem::copy_file(std::string(QV_TEST_GAME_DIR) + "/qv_lar.dat", dir + "/qv_lar.dat");
    fakes::Log().clear();
    ASSERT_FALSE(display.Name().empty()) << "no X server could be started";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
  PrivateDisplay display;
  PrivateDisplay::Use use{display};
};

// "width, height" of the window's icon as the X server holds it; "" for none.
std::string WindowIconSize(const plat::GameWindow& window) {
  const std::string command = "xprop -id " + std::to_string(window.NativeWindowId()) +
                              " -f _NET_WM_ICON 32c ' = $0, $1' _NET_WM_ICON 2>/dev/null";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, p) != nullptr) out += line;
    pclose(p);
  }
  const size_t at = out.find(" = ");
  if (at == std::string::npos) return "";
  out = out.substr(at + 3);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

bool HasLine(const std::vector<std::string>& lines, const char* utf8) {
  return std::find(lines.begin(), lines.end(), cp932::Lit(utf8)) != lines.end();
}

TEST_F(LifecycleTest, InitializeBuildsTheServicesAndFinalizeTakesThemDownInOrder) {
  plat::FakeClock clock;
  auto app = std::make_unique<CBRAMBLEApp>();
  app->SetClock(clock);
  app->Start();
  EXPECT_EQ(app->m_running, 1);
  EXPECT_EQ(app->m_active, 1);
  EXPECT_EQ(AppConfig().colorDepth, 16);  // no config.dat: the defaults
  EXPECT_EQ(AppConfig().windowMode, 0);
  EXPECT_EQ(app->GetAppDirectory(), plat::AppDirectory());
  ASSERT_NE(g_pError, nullptr);
  EXPECT_TRUE(HasLine(g_pError->GetLines(), "アプリケーションを起動します。"));
  EXPECT_TRUE(HasLine(g_pError->GetLines(),
                      "config.datが見つかりません。デフォルト設定で初期化します。"));

  ASSERT_EQ(app->Initialize(), 1);
  ASSERT_NE(g_pDirectGraphics, nullptr);
  plat::GameWindow* window = g_pDirectGraphics->GetWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->TitleUtf8(), "クイルベイン～v0.12m～");
  int w = 0, h = 0;
  window->GetClientSize(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(WindowIconSize(*window), "32, 32");  // the engine's own icon, from qv_lar.dat
  EXPECT_EQ(GetArchiveList().Names(), (std::vector<std::string>{"qv_lar.dat"}));
  EXPECT_NE(g_pDirectInput, nullptr);
  ASSERT_NE(g_pFrameRate, nullptr);
  EXPECT_EQ(g_pFrameRate->GetTargetFps(), 60);
  ASSERT_NE(g_pFrameRateAuto, nullptr);
  EXPECT_TRUE(g_pFrameRateAuto->GetForceDraw());
  ASSERT_NE(g_pTaskManager, nullptr);
  EXPECT_EQ(g_pTaskManager->GetTask(TASK_SYSTEM), g_pSystem);
  EXPECT_NE(g_pSystem, nullptr);
  EXPECT_NE(dynamic_cast<CTitle*>(g_pTaskManager->GetTask(TASK_TITLE)), nullptr);
  EXPECT_EQ(g_pTaskManager->TaskCount(), 2u);
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/replay"));
  EXPECT_EQ(clock.Sleeps(), (std::vector<uint32_t>{100}));
  // The older script language's commands reach the sound object and the texture manager.
  EXPECT_NE(dynamic_cast<WScriptDirectXServices*>(&GetWScriptServices()), nullptr);

  // What a task sees of the services while Finalize deletes it.
  auto* probe = new fakes::Task("probe");
  probe->on_dtor = [] {
    fakes::Note(std::string("graphics ") + (g_pDirectGraphics ? "alive" : "gone") + ", rates " +
                (g_pFrameRate && g_pFrameRateAuto ? "alive" : "gone"));
  };
  g_pTaskManager->AddTask(probe, 77, 0, 0);
  EXPECT_EQ(app->Frame(), 1);
  EXPECT_EQ(app->Finalize(), 1);
  EXPECT_EQ(fakes::Only(fakes::Log(), "graphics"),
            (std::vector<std::string>{"graphics alive, rates alive"}));
  EXPECT_EQ(g_pTaskManager, nullptr);
  EXPECT_EQ(g_pSystem, nullptr);
  EXPECT_EQ(g_pFrameRate, nullptr);
  EXPECT_EQ(g_pFrameRateAuto, nullptr);
  EXPECT_EQ(g_pDirectInput, nullptr);
  EXPECT_EQ(g_pDirectGraphics, nullptr);
  EXPECT_EQ(dynamic_cast<WScriptDirectXServices*>(&GetWScriptServices()), nullptr);
  EXPECT_TRUE(HasLine(g_pError->GetLines(), "CDirectGraphicsを終了しました。"));
  app.reset();
  EXPECT_EQ(g_pError, nullptr);
  EXPECT_TRUE(GetArchiveList().Names().empty());
}

// The loop's clock: time moves at once. Every 10 ms nap of an inactive loop is reported; a loop
// that stays inactive too long (the window system took the focus away for good) is closed, so
// that a test fails instead of hanging.
class NapClock : public plat::FakeClock {
 public:
  void SleepMs(uint32_t ms) override {
    plat::FakeClock::SleepMs(ms);
    if (ms != 10) return;
    if (on_nap) on_nap();
    if (++naps_ == kMaxNaps && g_pDirectGraphics != nullptr) {
      plat::PostMessage(g_pDirectGraphics->GetWindowHandle(), plat::kWmClose, 0, 0);
    }
  }
  std::function<void()> on_nap;

 private:
  static constexpr int kMaxNaps = 2000;
  int naps_ = 0;
};

// An application whose first task can post messages to the game window from its Work.
class ScriptedApp : public CBRAMBLEApp {
 public:
  int Initialize() override {
    if (CBRAMBLEApp::Initialize() == 0) return 0;
    auto* t = new fakes::Task("script");
    t->on_work = [this] {
      ++works;
      if (on_work) on_work(works);
    };
    g_pTaskManager->AddTask(t, 50, 0, 0);
    return 1;
  }
  plat::WindowId Window() const { return g_pDirectGraphics->GetWindowHandle(); }
  int works = 0;
  std::function<void(int)> on_work;
};

TEST_F(LifecycleTest, F12OrAClosedWindowEndsTheLoopAndFinalizeRuns) {
  for (unsigned message : {unsigned(plat::kWmKeyDown), unsigned(plat::kWmClose)}) {
    SCOPED_TRACE(message);
    NapClock clock;
    ScriptedApp app;
    app.SetClock(clock);
    app.Start();
    app.on_work = [&app, message](int n) {
      if (n == 3) plat::PostMessage(app.Window(), message, plat::kVkF12, 0);
    };
    EXPECT_EQ(app.Run(), 1);
    EXPECT_EQ(app.works, 3);  // the messages ran before any further frame
    EXPECT_EQ(app.m_running, 0);
    EXPECT_EQ(g_pDirectGraphics, nullptr);
    EXPECT_EQ(g_pTaskManager, nullptr);
  }
}

TEST_F(LifecycleTest, PPausesTheWholeEngineAndPAgainResumesIt) {
  NapClock clock;
  ScriptedApp app;
  app.SetClock(clock);
  app.Start();
  std::vector<int> works_at_nap;
  app.on_work = [&app](int n) {
    if (n == 2) plat::PostMessage(app.Window(), plat::kWmKeyDown, 'P', 0);
    if (n == 5) plat::PostMessage(app.Window(), plat::kWmKeyDown, plat::kVkF12, 0);
  };
  clock.on_nap = [&] {
    works_at_nap.push_back(app.works);
    if (works_at_nap.size() == 3) plat::PostMessage(app.Window(), plat::kWmKeyDown, 'P', 0);
  };
  EXPECT_EQ(app.Run(), 1);
  EXPECT_EQ(works_at_nap, (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(app.works, 5);
}

}  // namespace

namespace {

TEST(AppRandom, TheApplicationsGeneratorStartsFromSeedZeroAndCanBeReseeded) {
  CBRAMBLEApp app;
  MersenneTwister reference(0);
  EXPECT_EQ(app.GetRandomInt(0, 1000000), reference.GetInt(0, 1000000));
  EXPECT_EQ(app.GetRandom(1.0, 2.0), reference.GetReal(1.0, 2.0));
  app.SetRandomSeed(7);
  MersenneTwister seven(7);
  EXPECT_EQ(app.GetRandomInt(-5, 5), seven.GetInt(-5, 5));
}

}  // namespace

namespace {

// Each global service object names itself while it lives: its constructor sets its pointer and
// its destructor clears it only while the pointer still names it, so ending an older object
// never leaves a newer one unreachable, and no pointer outlives its object.
template <class T, class Make>
void ExpectOwnsItsPointer(const char* name, T* const& global, Make make) {
  SCOPED_TRACE(name);
  auto first = make();
  EXPECT_EQ(global, first.get());
  auto second = make();
  EXPECT_EQ(global, second.get());
  first.reset();
  EXPECT_EQ(global, second.get());
  second.reset();
  EXPECT_EQ(global, nullptr);
}

TEST(GlobalServices, EachConstructorSetsItsPointerAndItsDestructorClearsOnlyItsOwn) {
  ExpectOwnsItsPointer("graphics", g_pDirectGraphics, [] { return std::make_unique<CDirectGraphics>(); });
  ExpectOwnsItsPointer("camera", g_pCamera3D, [] { return std::make_unique<CCamera3D>(nullptr); });
  ExpectOwnsItsPointer("light", g_pLight3D, [] { return std::make_unique<CLight3D>(nullptr); });
  ExpectOwnsItsPointer("textures", g_pTextureList,
                       [] { return std::make_unique<CTextureList>(nullptr, 0); });
  ExpectOwnsItsPointer("input", g_pDirectInput, [] {
    return std::make_unique<CDirectInput>(nullptr, std::make_unique<inp::FakeInputSystem>());
  });
  ExpectOwnsItsPointer("text", g_pTextTexture, [] { return std::make_unique<CTextTexture>(nullptr); });
  ExpectOwnsItsPointer("fixed rate", g_pFrameRate, [] { return std::make_unique<CFrameRate>(); });
  ExpectOwnsItsPointer("automatic rate", g_pFrameRateAuto,
                       [] { return std::make_unique<CFrameRateAuto>(); });
  ExpectOwnsItsPointer("tasks", g_pTaskManager, [] { return std::make_unique<CWTaskManager>(); });
  ExpectOwnsItsPointer("system task", g_pSystem, [] { return std::make_unique<CSystem>(); });
  ExpectOwnsItsPointer("log", g_pError, [] { return std::make_unique<CError>(); });
  ExpectOwnsItsPointer("application", g_pApp, [] { return std::make_unique<CBRAMBLEApp>(); });
}

}  // namespace
