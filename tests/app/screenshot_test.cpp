#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/bramble_app.h"
#include "app/screenshot_path.h"
#include "app/system.h"
#include "app/w_task_manager.h"
#include "base/frame_rate.h"
#include "base/task_id.h"
#include "directx/graphics_fixture.h"
#include "directx/texture_data.h"
#include "fakes.h"
#include "frame_services.h"
#include "platform/app_dir.h"
#include "platform/img_decode.h"
#include "platform/linked_target.h"
#include "platform/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(SnapShotPathTest, ScriptPathsAreResolvedAndConfinedToTheThreeFolders) {
  const std::string app = "\\game\\";
  struct Case {
    const char* path;
    const char* file;  // null: refused
  } cases[] = {
      {"snapshot\\x.bmp", "\\game\\snapshot\\x.bmp"},
      {"script\\a\\b\\x.bmp", "\\game\\script\\a\\b\\x.bmp"},
      {"player/me/x.bmp", "\\game\\player\\me\\x.bmp"},
      {"SnapShot\\x.bmp", "\\game\\SnapShot\\x.bmp"},  // the file system finds it in any case
      {".\\snapshot\\.\\a\\..\\x.bmp", "\\game\\snapshot\\x.bmp"},
      {"script\\..\\player\\x.bmp", "\\game\\player\\x.bmp"},
      {"snapshot\\\\x.bmp", "\\game\\snapshot\\x.bmp"},
      {"snapshot\\..\\x.bmp", nullptr},  // climbs out of the folder
      {"snapshot\\..\\..\\x.bmp", nullptr},
      {"..\\game\\snapshot\\x.bmp", nullptr},
      {"replay\\x.bmp", nullptr},
      {"config.dat", nullptr},
      {"snapshot2\\x.bmp", nullptr},
      {"snapshot", nullptr},
      {"snapshot\\", nullptr},  // no file
      {"snapshot\\sub\\..", nullptr},
      {"\\game\\snapshot\\x.bmp", nullptr},  // absolute
      {"/etc/x.bmp", nullptr},
      {"C:\\game\\snapshot\\x.bmp", nullptr},  // drive
      {"snapshot\\C:x.bmp", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SnapShotPath out;
    const bool ok = ResolveSnapShotPath(app, c.path, out);
    EXPECT_EQ(ok, c.file != nullptr) << c.path;
    if (ok && c.file != nullptr) EXPECT_EQ(out.file, c.file) << c.path;
  }
  // A 0x5C trail byte (表 is 0x95 0x5C) does not split its character.
  SnapShotPath out;
  const std::string name = cp932::FromUtf8("snapshot\\表\\x.bmp");
  ASSERT_TRUE(ResolveSnapShotPath(app, name, out));
  EXPECT_EQ(out.folder, app + cp932::FromUtf8("snapshot\\表\\"));
  EXPECT_EQ(out.root, app + "snapshot\\");
  EXPECT_FALSE(ResolveSnapShotPath(app, cp932::FromUtf8("表\\..\\snapshot\\..\\x.bmp"), out));
}

// The system task with its capture targets on a graphics object, in an application folder of
// its own.
class SnapShotTest : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    plat::SetAppDirectory(app.Os());
  }
  void Start(bool gl) {
    if (gl) {
      StartGl();
    } else {
      ASSERT_EQ(StartRecording(), 1);
    }
    MakeList();
    rate = std::make_unique<CFrameRate>();
    rate_auto = std::make_unique<CFrameRateAuto>();
    system = std::make_unique<CSystem>();
  }
  void TearDown() override {
    system.reset();
    rate_auto.reset();
    rate.reset();
    GraphicsFixture::TearDown();
  }
  // A frame whose pixels tell their own screen position: red x mod 256, green y mod 256, blue
  // the high bits of both.
  static uint32_t Coded(int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>(x & 0xFF) << 16 |
           static_cast<uint32_t>(y & 0xFF) << 8 | static_cast<uint32_t>((x >> 8) << 4 | (y >> 8));
  }
  void DrawCodedFrame() {
    if (list->LookupTexture("coded") == nullptr) {
      auto* t = new CTextureData(graphics.get());
      ASSERT_EQ(t->CreateTexture(640, 480, gfx::kFmtA8R8G8B8), 1);
      std::vector<uint32_t> texels(640 * 480);
      for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) texels[y * 640 + x] = Coded(x, y);
      }
      t->GetTexture()->Upload(texels.data());
      list->AddTexture("coded", t);
    }
    graphics->SetBlendMode(0);
    graphics->SetTextureFilter(5);
    list->LookupTexture("coded")->DrawRect(0, 0, 640, 480, 0, 0, 640, 480, 0xFFFFFFFFu,
                                           0x00FFFFFFu);
  }
  // One drawn frame as the frame sequence runs it around the Render pass.
  void RunDrawnFrame() {
    graphics->BeginScene();
    DrawCodedFrame();
    if (system->HasQueuedSnapShots()) system->SaveQueuedSnapShots();
    graphics->EndScene();
    if (system->HasQueuedSnapShots()) system->ClearSnapShots();
  }
  img::Image ReadBmp(const std::string& relative) {
    std::string bytes = app.Read(relative);
    img::Image image;
    std::string error;
    EXPECT_TRUE(
        img::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image, &error))
        << relative << ": " << error;
    return image;
  }
  uint32_t At(const img::Image& image, int x, int y) {
    return image.pixels[static_cast<size_t>(y) * image.width + x] & 0x00FFFFFFu;
  }
  std::vector<std::string> QueuedFiles() {
    std::vector<std::string> out;
    for (const auto& r : system->GetQueuedSnapShots()) out.push_back(r.path);
    return out;
  }

  TempFolder app;
  std::unique_ptr<CFrameRate> rate;
  std::unique_ptr<CFrameRateAuto> rate_auto;
  std::unique_ptr<CSystem> system;
};

TEST_F(SnapShotTest, HomeTakesTheFirstNumberWhoseThreeFilesAreAllAbsent) {
  Start(false);
  const std::string folder = app.Internal() + "snapshot\\";
  for (int n = 0; n < 3; ++n) {
    system->QueueKeySnapShots();
    EXPECT_EQ(system->GetSnapShotNumber(), n);
    char name[32];
    for (char letter : {'a', 'b', 'c'}) {
      std::snprintf(name, sizeof name, "snapshot%.3d%c.bmp", n, letter);
      EXPECT_EQ(QueuedFiles()[letter - 'a'], folder + name);
      app.Write(std::string("snapshot/") + name, "x");  // what the saved frame would leave
    }
    system->ClearSnapShots();
  }
  // Number 000 stays taken while its a and c files are there.
  fs::remove(app.OsPathOf("snapshot/snapshot000b.bmp"));
  system->QueueKeySnapShots();
  EXPECT_EQ(system->GetSnapShotNumber(), 3);
  EXPECT_TRUE(fs::is_directory(app.OsPathOf("snapshot")));

  // The preparation: the next frame is drawn, into the capture target, and the frame image
  // around the play field is redrawn for 20 frames.
  EXPECT_EQ(graphics->GetFrameRedrawCount(), 20);
  EXPECT_TRUE(g_pFrameRateAuto->GetForceDraw());
  EXPECT_NE(list->LookupTexture("PrintScreen"), nullptr);
  EXPECT_NE(list->LookupTexture("PrintScreenMin"), nullptr);
  system->ClearSnapShots();
  EXPECT_EQ(list->LookupTexture("PrintScreen"), nullptr);
  EXPECT_EQ(list->LookupTexture("PrintScreenMin"), nullptr);
}

TEST_F(SnapShotTest, HomeSavesTheScreenThePlayFieldAndTheHalfSizePlayFieldRightSideUp) {
  Start(true);
  system->QueueKeySnapShots();
  RunDrawnFrame();
  img::Image a = ReadBmp("snapshot/snapshot000a.bmp");
  img::Image b = ReadBmp("snapshot/snapshot000b.bmp");
  img::Image c = ReadBmp("snapshot/snapshot000c.bmp");
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(a.height, 480);
  ASSERT_EQ(b.width, 384);
  ASSERT_EQ(b.height, 448);
  ASSERT_EQ(c.width, 192);
  ASSERT_EQ(c.height, 224);
  for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {321, 200}}) {
    EXPECT_EQ(At(a, x, y), Coded(x, y) & 0xFFFFFF) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{0, 0}, {383, 0}, {0, 447}, {383, 447}}) {
    EXPECT_EQ(At(b, x, y), Coded(32 + x, 16 + y) & 0xFFFFFF) << x << "," << y;
  }
  // Half size: each pixel comes from one of the four screen pixels it covers.
  for (auto [x, y] : {std::pair{0, 0}, {191, 0}, {0, 223}, {191, 223}, {100, 50}}) {
    const uint32_t p = At(c, x, y);
    bool covered = false;
    for (int dy = 0; dy < 2; ++dy) {
      for (int dx = 0; dx < 2; ++dx) {
        covered = covered || p == (Coded((16 + x) * 2 + dx, (8 + y) * 2 + dy) & 0xFFFFFF);
      }
    }
    EXPECT_TRUE(covered) << x << "," << y << ": " << std::hex << p;
  }
  // The frame reached the screen through the capture target, and the targets are gone.
  std::vector<uint32_t> screen = graphics->GetDevice()->ReadBackBuffer({0, 0, 640, 480});
  EXPECT_EQ(screen[10 * 640 + 20] & 0xFFFFFF, Coded(20, 10) & 0xFFFFFF);
  EXPECT_EQ(list->LookupTexture("PrintScreen"), nullptr);

  system->QueueKeySnapShots();
  RunDrawnFrame();
  system->QueueKeySnapShots();
  RunDrawnFrame();
  for (const char* f : {"snapshot001a.bmp", "snapshot002b.bmp", "snapshot002c.bmp"}) {
    EXPECT_TRUE(fs::is_regular_file(app.OsPathOf(std::string("snapshot/") + f))) << f;
  }
}

TEST_F(SnapShotTest, AScriptRectangleIsClampedToTheScreenAndItsFoldersAreMade) {
  Start(true);
  ASSERT_TRUE(system->RequestSnapShot("snapshot\\new\\deeper\\whole.bmp", -10, -10, 700, 500));
  // A file that cannot be written (a folder holds its name) does not stop the others.
  fs::create_directories(app.OsPathOf("script/blocked.bmp/inside"));
  ASSERT_TRUE(system->RequestSnapShot("script\\blocked.bmp", 0, 0, 10, 10));
  ASSERT_TRUE(system->RequestSnapShot("script\\part.bmp", 100, 50, 300, 60));
  EXPECT_EQ(graphics->GetFrameRedrawCount(), 2);
  RunDrawnFrame();
  EXPECT_TRUE(fs::is_directory(app.OsPathOf("script/blocked.bmp/inside")));
  img::Image whole = ReadBmp("snapshot/new/deeper/whole.bmp");
  ASSERT_EQ(whole.width, 640);
  ASSERT_EQ(whole.height, 480);
  EXPECT_EQ(At(whole, 0, 0), Coded(0, 0) & 0xFFFFFF);
  EXPECT_EQ(At(whole, 639, 479), Coded(639, 479) & 0xFFFFFF);
  img::Image part = ReadBmp("script/part.bmp");
  ASSERT_EQ(part.width, 200);
  ASSERT_EQ(part.height, 10);
  EXPECT_EQ(At(part, 0, 0), Coded(100, 50) & 0xFFFFFF);
  EXPECT_EQ(At(part, 199, 9), Coded(299, 59) & 0xFFFFFF);
}

TEST_F(SnapShotTest, RefusedRequestsQueueNothingAndWriteNothing) {
  Start(false);
  fs::create_directories(app.OsPathOf("snapshot"));
  struct Case {
    const char* path;
    int l, t, r, b;
  } cases[] = {
      {"snapshot\\..\\x.bmp", 0, 0, 10, 10},   {"replay\\x.bmp", 0, 0, 10, 10},
      {"snapshot\\empty.bmp", 10, 10, 10, 20}, {"snapshot\\inverted.bmp", 50, 50, 20, 60},
      {"snapshot\\off.bmp", 700, 0, 800, 10},  // empty once clamped
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(system->RequestSnapShot(c.path, c.l, c.t, c.r, c.b)) << c.path;
  }
  EXPECT_FALSE(system->HasQueuedSnapShots());
  // Kept: the preparation ran all the same.
  EXPECT_NE(list->LookupTexture("PrintScreen"), nullptr);
}

// A link inside an allowed folder cannot lead a script's write out of it, not even into a
// folder the request would create.
TEST_F(SnapShotTest, ALinkOutOfTheAllowedFoldersIsRefused) {
  Start(false);
  TempFolder outside;
  fs::create_directories(app.OsPathOf("script/pack"));
  fs::create_directory_symlink(outside.Os(), app.OsPathOf("script/pack/out"));
  fs::create_directory_symlink(app.Os() + "/replay", app.OsPathOf("snapshot"));
  fs::create_directories(app.OsPathOf("replay"));
  EXPECT_FALSE(system->RequestSnapShot("script\\pack\\out\\x.bmp", 0, 0, 10, 10));
  EXPECT_FALSE(system->RequestSnapShot("script\\pack\\out\\new\\x.bmp", 0, 0, 10, 10));
  EXPECT_FALSE(fs::exists(outside.OsPathOf("new")));
  EXPECT_FALSE(system->HasQueuedSnapShots());

  // A link that stays inside its folder is followed; the allowed folder itself may be a link
  // (the user's choice of where snapshots go).
  fs::create_directories(app.OsPathOf("script/real"));
  fs::create_directory_symlink(app.Os() + "/script/real", app.OsPathOf("script/pack/in"));
  EXPECT_TRUE(system->RequestSnapShot("script\\pack\\in\\x.bmp", 0, 0, 10, 10));
  EXPECT_TRUE(system->RequestSnapShot("snapshot\\x.bmp", 0, 0, 10, 10));
}

// A snapshot goes through the platform's one writer: a script's file that is a link to a file
// of mode 600 in its folder gets the picture in that file, its mode kept, nothing left beside;
// a link at the file's own name that leads out of the folder is refused, even one naming no
// file yet (the writer creates what it names).
TEST_F(SnapShotTest, AScriptsSnapShotWritesThroughALinkThatStaysInsideAndRefusesOneThatLeadsOut) {
  Start(false);
  LinkedTarget target(app.OsPathOf("script/shot.bmp"), app.OsPathOf("script/kept/real.bmp"));
  ASSERT_TRUE(system->RequestSnapShot("script\\shot.bmp", 0, 0, 10, 10));
  RunDrawnFrame();
  EXPECT_EQ(target.Content().compare(0, 2, "BM"), 0);
  target.ExpectWrittenThrough();

  TempFolder outside;
  outside.Write("victim.bmp", "not to be written");
  fs::create_directories(app.OsPathOf("snapshot"));
  fs::create_symlink(outside.OsPathOf("victim.bmp"), app.OsPathOf("snapshot/out.bmp"));
  fs::create_symlink(outside.OsPathOf("new.bmp"), app.OsPathOf("snapshot/dangling.bmp"));
  EXPECT_FALSE(system->RequestSnapShot("snapshot\\out.bmp", 0, 0, 10, 10));
  EXPECT_FALSE(system->RequestSnapShot("snapshot\\dangling.bmp", 0, 0, 10, 10));
  EXPECT_FALSE(system->HasQueuedSnapShots());
  EXPECT_EQ(outside.Read("victim.bmp"), "not to be written");
  EXPECT_FALSE(fs::exists(outside.OsPathOf("new.bmp")));
}

// In the frame sequence: a request made in Work is saved in the same frame, before the frame
// is shown; the targets are gone after it. A request on a frame that is not drawn is lost.
TEST_F(SnapShotTest, ARequestFromWorkIsSavedInItsFrameAndLostOnAnUndrawnOne) {
  Start(true);
  fakes::Keyboard keys;
  plat::FakeClock clock;
  rate_auto.reset();  // the frames pace on the fake clock
  rate.reset();
  FrameServices services(clock, keys);
  CBRAMBLEApp& frame_app = services.app;
  auto* task = new fakes::Task("script");
  std::string next;
  task->on_work = [&] {
    if (!next.empty()) EXPECT_TRUE(system->RequestSnapShot(next, 0, 0, 640, 480));
    next.clear();
  };
  task->on_render = [&] { DrawCodedFrame(); };
  g_pTaskManager->AddTask(task, 50, 3, 3);

  next = "snapshot\\drawn.bmp";
  ASSERT_EQ(frame_app.Frame(), 1);
  EXPECT_EQ(ReadBmp("snapshot/drawn.bmp").width, 640);
  EXPECT_EQ(list->LookupTexture("PrintScreen"), nullptr);
  EXPECT_EQ(list->LookupTexture("PrintScreenMin"), nullptr);
  EXPECT_FALSE(system->HasQueuedSnapShots());

  // Fast forward: the frame after the request is worked but not drawn.
  g_pFrameRate->SetWorkSkip(20);
  ASSERT_EQ(frame_app.Frame(), 1);  // drawn (the work-skip counter starts at its multiple)
  next = "snapshot\\lost.bmp";
  ASSERT_EQ(frame_app.Frame(), 1);
  EXPECT_FALSE(fs::exists(app.OsPathOf("snapshot/lost.bmp")));
  EXPECT_FALSE(system->HasQueuedSnapShots());
  EXPECT_EQ(list->LookupTexture("PrintScreen"), nullptr);
}

}  // namespace
