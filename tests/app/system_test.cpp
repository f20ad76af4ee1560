/*
 * Exercises CSystem at three depths: alone on a recording graphics device, as a task among fakes
 * in a task manager, and inside the whole frame sequence. The device tests build the system, clear
 * the device log, call a draw method and read the logged draws back as integer rectangles. The
 * scene tests call EndScene and look at which tasks are left and what they logged. The frame test
 * sets a slow level and notes which frames ran input, Work and drawing. Several objects are
 * reached through globals, so the order of setup and teardown matters.
 */
#include "app/system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/bramble_app.h"
#include "app/w_task_manager.h"
#include "base/archive_list.h"
#include "base/config_writer.h"
#include "base/frame_rate.h"
#include "base/task_id.h"
#include "directx/graphics_fixture.h"
#include "directx/texture_data.h"
#include "fakes.h"
#include "frame_services.h"
#include "platform/app_dir.h"
#include "platform/img_encode.h"
#include "platform/temp_folder.h"
#include "stg/play/stg_system.h"

namespace {

using fakes::Log;
using fakes::Only;
using Lines = std::vector<std::string>;

// The real system task on the recording device, in an application folder of its own.
class SystemTest : public GraphicsFixture {
 protected:
  // The application folder has to be set before a test builds CSystem, whose constructor reads its
  // images, the option record and the player list from there.
  void SetUp() override {
    GraphicsFixture::SetUp();
    plat::SetAppDirectory(app.Os());
    ASSERT_EQ(StartRecording(), 1);
    MakeList();
  }
  // The system goes first, while the texture list still exists, because its destructor deletes its
  // images from that list. Left to the member destructors, this would happen only after the base
  // TearDown.
  void TearDown() override {
    system.reset();
    stage.reset();
    GraphicsFixture::TearDown();
  }
  // A texture of that size under the name, for the draws to find.
  CTextureData* AddTexture(const std::string& name, int w, int h) {
    // The texture is handed to the list under its name; the returned pointer is for looking only,
    // and no test deletes it.
    auto* t = new CTextureData(graphics.get());
    EXPECT_EQ(t->CreateTexture(w, h, gfx::kFmtA8R8G8B8), 1);
    EXPECT_EQ(list->AddTexture(name, t), 1);
    return t;
  }
  // The draws of one texture as (left, top, right, bottom) of the screen and of its texels.
  struct Quad {
    int l, t, r, b;
    int sl, st, sr, sb;
    uint32_t diffuse;
    // Lets whole vectors of quads be compared in one expectation.
    bool operator==(const Quad&) const = default;
  };
  std::vector<Quad> QuadsOf(CTextureData* texture) {
    std::vector<Quad> out;
    for (const auto& d : device->draws) {
      // Draws with another texture, or with other than four vertices, are passed over, so an empty
      // result means no quad used this texture.
      if (d.texture != texture->GetTexture() || d.screen.size() != 4) continue;
      // Vertices 0 and 3 are opposite corners, the top left and the bottom right, which is enough
      // to describe an upright rectangle.
      const auto& a = d.screen[0];
      const auto& z = d.screen[3];
      // Adding a half and truncating rounds to the nearest integer for coordinates from zero up;
      // negative ones would not round correctly.
      auto px = [](float v) { return static_cast<int>(v + 0.5f); };
      auto tx = [](float u, int size) {
        return static_cast<int>(u * static_cast<float>(size) + 0.5f);
      };
      // The colour is taken from the first corner alone, so a quad shaded differently at its other
      // corners would not be noticed.
      out.push_back({px(a.x), px(a.y), px(z.x), px(z.y), tx(a.u, texture->GetWidth()),
                     tx(a.v, texture->GetHeight()), tx(z.u, texture->GetWidth()),
                     tx(z.v, texture->GetHeight()), a.diffuse});
    }
    return out;
  }

  TempFolder app;
  std::unique_ptr<CSystem> system;
  std::unique_ptr<CSTGSystem> stage;
};

TEST_F(SystemTest, SlowMotionRunsOneFrameInLevelPlusOneOfTheHigherSource) {
  system = std::make_unique<CSystem>();
  struct Case {
    int level0, level1;
    const char* pattern;  // s: skipped, r: runs
  } cases[] = {
      {0, 0, "rrrrrr"}, {2, 1, "ssrssr"},  {1, 2, "ssrssr"},
      {1, 0, "srsrsr"}, {-5, 0, "rrrrrr"}, {0, 3, "sssrss"},
  };
  // The larger level n gives n skipped frames and then one that runs: 2 and 1 give "ssr" repeated.
  // A negative level acts as no slow motion. The last row stops in mid-cycle, after two skips.
  for (const Case& c : cases) {
    EXPECT_EQ(system->SetSlow(0, c.level0), 1);
    EXPECT_EQ(system->SetSlow(1, c.level1), 1);
    std::string seen;
    // Each call also advances the count, so it has to be asked exactly once per frame.
    for (int i = 0; i < 6; ++i) seen += system->IsSlowSkipFrame() ? 's' : 'r';
    EXPECT_EQ(seen, c.pattern) << c.level0 << "," << c.level1;
  }
  // Setting a level restarts the count, even mid-cycle.
  system->SetSlow(0, 2);
  // Uses up one of the two skips. Setting the other source to 0 leaves the higher level at 2 but
  // restarts the count, so two full skips follow instead of one.
  system->IsSlowSkipFrame();
  system->SetSlow(1, 0);
  EXPECT_TRUE(system->IsSlowSkipFrame());
  EXPECT_TRUE(system->IsSlowSkipFrame());
  EXPECT_FALSE(system->IsSlowSkipFrame());
  // Only the two sources exist.
  EXPECT_EQ(system->SetSlow(2, 5), 0);
  EXPECT_EQ(system->SetSlow(-1, 5), 0);
  system->SetSlow(0, 0);
  EXPECT_FALSE(system->IsSlowSkipFrame());
}

TEST_F(SystemTest, DigitsAreHalfTheSizeWideFromThirtySixPixelCellsZeroPadded) {
  system = std::make_unique<CSystem>();
  CTextureData* font = AddTexture("img\\Font.png", 512, 32);
  device->ClearLog();
  // The value 5 with a minimum of three digits draws as 005. At size 32 each digit is 16 wide and
  // 32 high. The cell of digit d starts at 36 * d, so 5 reads texels 180 to 215.
  system->DrawNumber(100.0f, 50.0f, 5, 32, 3, 1, 0x80FF0000u);
  EXPECT_EQ(QuadsOf(font), (std::vector<Quad>{{100, 50, 116, 82, 0, 0, 35, 31, 0x80FF0000u},
                                              {116, 50, 132, 82, 0, 0, 35, 31, 0x80FF0000u},
                                              {132, 50, 148, 82, 180, 0, 215, 31, 0x80FF0000u}}));

  // Odd sizes: each cell edge is x plus the integer half of k times the size.
  device->ClearLog();
  // The position is cut to 10 and 20. With size 25 the edges lie at 10 + 0, 10 + 12, 10 + 25 and
  // 10 + 37, so the digit widths are 12, 13 and 12 and no gap builds up. A minimum of 0 digits
  // still draws all three.
  system->DrawNumber(10.75f, 20.5f, 907, 25, 0, 0, 0xFFFFFFFFu);
  auto quads = QuadsOf(font);
  ASSERT_EQ(quads.size(), 3u);
  EXPECT_EQ((std::vector<int>{quads[0].l, quads[0].r, quads[1].r, quads[2].r}),
            (std::vector<int>{10, 22, 35, 47}));
  EXPECT_EQ(quads[0].t, 20);
  EXPECT_EQ(quads[0].b, 45);
  EXPECT_EQ((std::vector<int>{quads[0].sl, quads[1].sl, quads[2].sl}),
            (std::vector<int>{324, 0, 252}));

  // Big values and a negative one (a score driven below zero draws as 0, never a cell before
  // the first).
  device->ClearLog();
  // The value does not fit in 32 bits, and its thirteen digits exceed the minimum of ten: the
  // minimum pads but never cuts.
  system->DrawNumber(0, 0, 1234567890123LL, 24, 10, 0, 0xFFFFFFFFu);
  EXPECT_EQ(QuadsOf(font).size(), 13u);
  device->ClearLog();
  system->DrawNumber(0, 0, -42, 24, 1, 0, 0xFFFFFFFFu);
  quads = QuadsOf(font);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].sl, 0);
}

TEST_F(SystemTest, DuringAPlayTheFrameImageIsRedrawnUnderEachDigitWhenAsked) {
  system = std::make_unique<CSystem>();
  CTextureData* font = AddTexture("img\\Font.png", 512, 32);
  CTextureData* frame = AddTexture("img\\STG_Frame.png", 640, 480);
  // No play: the flag draws no frame.
  device->ClearLog();
  system->DrawNumber(506, 58, 12, 24, 2, 1, 0xFFFFFFFFu);
  EXPECT_TRUE(QuadsOf(frame).empty());

  // The existence of a CSTGSystem is what counts as a play here; no stage has to be started.
  stage = std::make_unique<CSTGSystem>();
  device->ClearLog();
  system->DrawNumber(506, 58, 12, 24, 2, 1, 0xFFFFFFFFu);
  // Each patch has the same coordinates on the screen and in the image, because the frame image is
  // as large as the screen. Size 24 makes the digits 12 wide, hence 506, 518 and 530. A patch has
  // to come before its own digit, or it would cover it.
  EXPECT_EQ(QuadsOf(frame), (std::vector<Quad>{{506, 58, 518, 82, 506, 58, 518, 82, 0xFFFFFFFFu},
                                               {518, 58, 530, 82, 518, 58, 530, 82, 0xFFFFFFFFu}}));
  // Frame, digit, frame, digit.
  ASSERT_EQ(device->draws.size(), 4u);
  EXPECT_EQ(device->draws[0].texture, frame->GetTexture());
  EXPECT_EQ(device->draws[1].texture, font->GetTexture());
  EXPECT_EQ(device->draws[2].texture, frame->GetTexture());

  device->ClearLog();
  system->DrawNumber(506, 58, 12, 24, 2, 0, 0xFFFFFFFFu);
  EXPECT_TRUE(QuadsOf(frame).empty());
}

TEST_F(SystemTest, RenderDrawsInTheWholeScreenOpaqueAndPointFilteredAndReportsTheRates) {
  g_pFrameRate = new CFrameRate;
  system = std::make_unique<CSystem>();
  CTextureData* frame = AddTexture("img\\STG_Frame.png", 640, 480);
  // A play field viewport and another blend mode are left set on purpose, to show that Render puts
  // its own state in place rather than relying on the caller's.
  graphics->SetViewport(32, 16, 384, 448);
  graphics->SetBlendMode(2);
  system->Render();
  EXPECT_EQ(graphics->GetViewport().width, 640);
  EXPECT_EQ(graphics->GetViewport().height, 480);
  EXPECT_EQ(device->GetTextureStageState(0, gfx::kTssMinFilter), gfx::kTexfNone);
  EXPECT_EQ(device->GetRenderState(gfx::kRsDestBlend), gfx::kBlendZero);
  EXPECT_TRUE(QuadsOf(frame).empty());
  // No frame has been timed yet, so these are the starting values: the maximum begins at 0 and the
  // minimum at 1024, ready to be replaced by the first measurements.
  EXPECT_EQ(log_->GetInfo("fps(now,avr,max,min)"), "(60.00, 0.00, 0, 1024)");
  EXPECT_EQ(log_->GetInfo(cp932::Lit("プレイ回数")), "0");

  // During a play the bottom-right corner is restored from the frame image first.
  stage = std::make_unique<CSTGSystem>();
  device->ClearLog();
  system->Render();
  EXPECT_EQ(QuadsOf(frame),
            (std::vector<Quad>{{560, 460, 640, 480, 560, 460, 640, 480, 0xFFFFFFFFu}}));
  // The global is cleared along with the object, so that neither the TearDown nor a later test
  // finds a dangling pointer.
  delete g_pFrameRate;
  g_pFrameRate = nullptr;
}

// The system images are loaded at start and deleted at the end; the option record comes from
// config.dat.
TEST_F(SystemTest, TheConstructorLoadsTheSystemImagesAndTheOptionRecord) {
  // A 4 by 4 white bitmap serves for all four images; the files hold BMP data in spite of their
  // .png names.
  const std::vector<uint32_t> pixels(4 * 4, 0xFFFFFFFFu);
  const std::vector<uint8_t> bmp = img::EncodeBmp(4, 4, pixels);
  const std::string image(bmp.begin(), bmp.end());
  for (const char* name :
       {"img/System.png", "img/Font.png", "img/SystemText.png", "img/Menu01.png"}) {
    app.Write(name, image);
  }
  // The record is stored as the raw bytes of the struct, so the entry in config.dat has the same
  // layout as OptionRecord in memory. Fields not set here are zero.
  OptionRecord option{};
  std::snprintf(option.tag, sizeof option.tag, "OPTION001");
  option.playerSelectSkipMode = 1;
  option.defaultPlayerListMode = 2;
  app.Write("config.dat",
            configtest::Build(
                {{"Option", std::string(reinterpret_cast<const char*>(&option), sizeof option)}}));

  system = std::make_unique<CSystem>();
  EXPECT_EQ(g_pSystem, system.get());
  for (const char* name :
       {"img\\System.png", "img\\Font.png", "img\\SystemText.png", "img\\Menu01.png"}) {
    EXPECT_NE(list->LookupTexture(name), nullptr) << name;
  }
  EXPECT_EQ(system->GetOptionRecord().playerSelectSkipMode, 1);
  EXPECT_EQ(system->GetOptionRecord().defaultPlayerListMode, 2);
  EXPECT_EQ(system->GetPlayerList(), "SORAN,TELVIA,");

  const SavedSelection& saved = system->GetSavedSelection();
  EXPECT_EQ(saved.folder, "script");
  // The default is the four-letter text NULL, not a null pointer.
  EXPECT_EQ(saved.chosenPlayerList, "NULL");
  EXPECT_EQ(saved.replayName, "");

  // An empty texture is enough, since only its name is looked up after the system is gone.
  list->AddTexture("B7", new CTextureData(graphics.get()));
  system.reset();
  EXPECT_EQ(g_pSystem, nullptr);
  for (const char* name :
       {"img\\System.png", "img\\Font.png", "img\\SystemText.png", "img\\Menu01.png"}) {
    EXPECT_EQ(list->LookupTexture(name), nullptr) << name;
  }
  EXPECT_NE(list->LookupTexture("B7"), nullptr);  // the digit textures stay
}

// The engine's own system images come packed in the game folder's qv_lar.dat.
TEST_F(SystemTest, TheSystemImagesShipInTheDefaultArchive) {
  // Replaces the temporary folder chosen in SetUp, so the archive is found in the real game
  // folder.
  plat::SetAppDirectory(QV_TEST_GAME_DIR);
  GetArchiveList().Add("qv_lar.dat");
  system = std::make_unique<CSystem>();
  // The archive list is shared by the whole process, so the entry is taken out again at once; the
  // textures are already loaded by then.
  GetArchiveList().Remove("qv_lar.dat");
  struct Image {
    const char* name;
    int w, h;
  } images[] = {{"img\\Font.png", 512, 32},
                {"img\\System.png", 256, 512},
                {"img\\Menu01.png", 640, 480},
                {"img\\SystemText.png", 128, 32}};
  for (const Image& i : images) {
    CTextureData* t = list->LookupTexture(i.name);
    ASSERT_NE(t, nullptr) << i.name;
    EXPECT_EQ(t->GetWidth(), i.w) << i.name;
    EXPECT_EQ(t->GetHeight(), i.h) << i.name;
  }
}

TEST(SavedSelectionTest, TheFourFlatListsEachKeepACursor) {
  SavedSelection s;
  // The types map to slots 0 to 3 in this order, so 256 comes first and 2 last. Each row value
  // differs, which would expose two types sharing a slot.
  for (int32_t type : {256, 0, 1, 2}) {
    ASSERT_NE(s.ListCursor(type), nullptr) << type;
    s.ListCursor(type)->row = type + 1;
  }
  EXPECT_EQ(s.lists[0].row, 257);
  EXPECT_EQ(s.lists[3].row, 3);
  EXPECT_EQ(s.ListCursor(3), nullptr);  // the random pick keeps none
  EXPECT_EQ(s.ListCursor(4), nullptr);
}

// Scene changes on the game task manager.
class EndSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    // The global is set before the system is built and added. Tasks are handed to the manager, and
    // the tests keep plain pointers just to inspect them.
    g_pTaskManager = tm = new CWTaskManager;
    system = new CSystem;
    tm->AddTask(system, TASK_SYSTEM, 3, 7);
  }
  void TearDown() override {
    delete tm;
    g_pTaskManager = nullptr;
  }
  class List : public fakes::Task {
   public:
    List() : fakes::Task("list") {}
    // Logged so that a test can see both that the list was resumed and when, relative to other
    // tasks being destroyed.
    void Resume() override { fakes::Note("list.resume"); }
  };
  CWTaskManager* tm = nullptr;
  CSystem* system = nullptr;
};

TEST_F(EndSceneTest, ModeZeroLeavesTheSystemTaskAndANewTitle) {
  tm->AddTask(new List, TASK_SELECT_SCRIPT_LIST, 3, 3);
  tm->AddTask(new fakes::Task("play"), TASK_STG_SYSTEM, 0, 7);
  system->EndScene(0);
  EXPECT_EQ(tm->TaskCount(), 2u);
  EXPECT_EQ(tm->GetTask(TASK_SYSTEM), system);
  EXPECT_NE(tm->GetTask(TASK_TITLE), nullptr);
  // The list is destroyed without being resumed first.
  EXPECT_EQ(Only(Log(), "list."), (Lines{"list.dtor"}));
}

TEST_F(EndSceneTest, ModeOneShowsAndResumesTheKeptLists) {
  auto* list = new List;
  tm->AddTask(list, TASK_SELECT_SCRIPT_LIST, 3, 3);
  auto* detail = new fakes::Task("detail");
  tm->AddTask(detail, TASK_SELECT_SCRIPT_DETAIL, 7, 3);
  tm->AddTask(new fakes::Task("play"), TASK_STG_SYSTEM, 0, 7);
  // The play start hid them.
  tm->SetWorkEnable(TASK_SELECT_SCRIPT_LIST, 0);
  tm->SetDrawEnable(TASK_SELECT_SCRIPT_LIST, 0);
  tm->SetWorkEnable(TASK_SELECT_SCRIPT_DETAIL, 0);
  tm->SetDrawEnable(TASK_SELECT_SCRIPT_DETAIL, 0);
  // Drops the lines logged during setup, so the comparison below covers EndScene alone.
  Log().clear();
  system->EndScene(1);
  EXPECT_EQ(tm->GetTask(TASK_STG_SYSTEM), nullptr);
  EXPECT_EQ(list->m_workEnable, 1);
  EXPECT_EQ(list->m_drawEnable, 1);
  EXPECT_EQ(detail->m_drawEnable, 1);
  EXPECT_EQ(detail->m_workEnable, 0);  // kept: the detail screen gets its Work back itself
  // The play is destroyed before the list resumes, so the list never wakes up beside a running
  // play.
  EXPECT_EQ(Log(), (Lines{"play.dtor", "list.resume"}));
}

TEST_F(EndSceneTest, ModeOneWithoutTheListsGoesBackToTheTitle) {
  tm->AddTask(new fakes::Task("play"), TASK_STG_SYSTEM, 0, 7);
  system->EndScene(1);
  EXPECT_EQ(tm->GetTask(TASK_STG_SYSTEM), nullptr);
  EXPECT_EQ(tm->TaskCount(), 2u);
  EXPECT_NE(tm->GetTask(TASK_TITLE), nullptr);
  // This also removes the title added by the call before, which leaves the system task alone.
  system->EndScene(5);  // any other mode clears as 0 and adds nothing
  EXPECT_EQ(tm->TaskCount(), 1u);
}

// Slow motion in the frame sequence: input and Work run on every third frame at level 2,
// drawing and waiting on every frame.
TEST(SystemFrameTest, AtLevelTwoWorkRunsOnEveryThirdFrameAndDrawingOnEvery) {
  Log().clear();
  fakes::Clock clock;
  fakes::Keyboard keys;
  fakes::Graphics graphics;
  FrameServices services(clock, keys);
  auto* system = new CSystem;
  g_pTaskManager->AddTask(system, TASK_SYSTEM, 3, 7);
  g_pTaskManager->AddTask(new fakes::Task("enemy"), TASK_ENEMY, 2, 2);
  system->SetSlow(1, 2);
  std::string seen;
  for (int i = 0; i < 9; ++i) {
    // Cleared per frame, so that each search below speaks for this frame only.
    Log().clear();
    ASSERT_EQ(services.app.Frame(), 1);
    const bool worked = !Only(Log(), "enemy.work").empty();
    const bool drawn = !Only(Log(), "enemy.render").empty();
    const bool input = !Only(Log(), "input").empty();
    // Input and Work are skipped together, so keys are not read on a frame where no task could act
    // on them.
    EXPECT_EQ(worked, input);
    EXPECT_TRUE(drawn);
    seen += worked ? 'w' : '-';
  }
  EXPECT_EQ(seen, "--w--w--w");
}

}  // namespace
