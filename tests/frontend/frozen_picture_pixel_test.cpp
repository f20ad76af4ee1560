// The frozen pictures of the pause, the continue and the stage-clear screens on the real GL
// device: each screen, once settled over the play it froze, shows the same pixels after the
// screen mode was switched back and forth under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "frontend/stg_continue.h"
#include "frontend/stg_pause.h"
#include "frontend/stg_stage_clear.h"
#include "play_screens_fixture.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr int kFieldX = 32, kFieldY = 16, kFieldW = 384, kFieldH = 448;
constexpr uint32_t kFrameColour = 0xFF203050u;

// The play's field: a picture with no two rows or columns alike, drawn by the stage background
// (so that the screens hide it as they hide the play).
class FieldPattern : public CTaskWorkSpace {
 public:
  void Render() override {
    g_pDirectGraphics->SetBlendMode(0);
    g_pDirectGraphics->SetTextureFilter(5);
    g_pTextureList->FindTexture("field")->DrawSprite(
        0, 0, kFieldW, kFieldH, kFieldX + kFieldW / 2.0f, kFieldY + kFieldH / 2.0f, 0.5f, 1.0f,
        1.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 0x00FFFFFFu);
  }
};

class FrozenPictures;
struct Case {
  const char* picture;
  void (*open)(FrozenPictures&);
  // Pixels of the field that the settled screen shows lit (its picture is there).
  int least_lit;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.picture; }

class FrozenPictures : public PlayScreensFixture, public ::testing::WithParamInterface<Case> {
 public:
  void OpenPause() { tasks->AddTask(new CSTGPause, TASK_PAUSE, 7, 7); }
  void OpenContinue() {
    play->m_allowedContinues = 1;
    tasks->AddTask(new CSTGContinue, TASK_CONTINUE, 3, 5);
  }
  void OpenStageClear() {
    AddStageScript(1);
    tasks->SetWorkEnable(TASK_STG_SYSTEM, 0);
    tasks->AddTask(new CSTGStageClear, TASK_STAGE_CLEAR, 7, 6);
  }

 protected:
  bool RealDevice() const override { return true; }
  CTaskWorkSpace* MakePlayTask(int32_t id) override {
    if (id == TASK_STAGE_BACKGROUND) return new FieldPattern;
    return new PlayTask;
  }
  void SetUp() override {
    PlayScreensFixture::SetUp();
    if (HasFatalFailure()) return;
    auto* field = new CTextureData(graphics.get());
    ASSERT_EQ(field->CreateTexture(kFieldW, kFieldH, gfx::kFmtA8R8G8B8), 1);
    std::vector<uint32_t> texels(static_cast<size_t>(kFieldW) * kFieldH);
    for (int y = 0; y < kFieldH; ++y) {
      for (int x = 0; x < kFieldW; ++x) {
        texels[static_cast<size_t>(y) * kFieldW + x] =
            0xFF000000u | (x * 255 / kFieldW) << 16 | (y * 255 / kFieldH) << 8 | ((x + y) & 0xFF);
      }
    }
    field->GetTexture()->Upload(texels.data());
    ASSERT_EQ(list->AddTexture("field", field), 1);
    // The frame image around the field, drawn some frames ago.
    gfx::Device* dev = graphics->GetDevice();
    dev->SetRenderTarget(dev->BackBuffer(), dev->BackDepth());
    dev->Clear(gfx::kClearTarget, kFrameColour, 1.0f);
  }
  // One drawn frame as the play makes it: the field's viewport, the scene bracket and the
  // tasks' Render pass, after their Work pass unless `work` is false.
  void DrawnFrame(bool work = true) {
    graphics->SetViewport(kFieldX, kFieldY, kFieldW, kFieldH);
    graphics->BeginScene();
    graphics->SetViewport(kFieldX, kFieldY, kFieldW, kFieldH);
    Keys({});
    if (work) tasks->Work();
    tasks->Render();
    graphics->EndScene();
  }
  std::vector<uint32_t> Screen() { return graphics->GetDevice()->ReadBackBuffer({0, 0, kW, kH}); }
  // Pixels of the field whose brightest channel reaches 16.
  static int LitInField(const std::vector<uint32_t>& screen) {
    int n = 0;
    for (int y = kFieldY; y < kFieldY + kFieldH; ++y) {
      for (int x = kFieldX; x < kFieldX + kFieldW; ++x) {
        const uint32_t p = screen[static_cast<size_t>(y) * kW + x];
        n += ((p >> 16 & 0xFF) >= 16 || (p >> 8 & 0xFF) >= 16 || (p & 0xFF) >= 16) ? 1 : 0;
      }
    }
    return n;
  }
};

TEST_P(FrozenPictures, TheSettledScreenShowsTheSameAfterEverySwitchOfTheScreenMode) {
  const Case& c = GetParam();
  DrawnFrame();
  c.open(*this);
  ASSERT_NE(list->LookupTexture(c.picture), nullptr);
  for (int i = 0; i < 70; ++i) DrawnFrame();  // caught in the first, settled by the last
  DrawnFrame(false);
  const std::vector<uint32_t> settled = Screen();
  ASSERT_GT(LitInField(settled), c.least_lit);
  // The menu's cursor pulses from one Render to the next: what it covers is left out.
  std::vector<bool> still(settled.size(), true);
  for (int frame = 0; frame < 4; ++frame) {
    DrawnFrame(false);
    const std::vector<uint32_t> next = Screen();
    for (size_t i = 0; i < settled.size(); ++i) {
      still[i] = still[i] && (settled[i] & 0xFFFFFF) == (next[i] & 0xFFFFFF);
    }
  }
  const int moving = static_cast<int>(std::count(still.begin(), still.end(), false));
  ASSERT_LT(moving, kW * kH / 25);

  for (int mode : {1, 0, 1, 0}) {
    ASSERT_EQ(graphics->ToggleScreenMode(), 1);
    ASSERT_EQ(graphics->m_screenMode, mode);
    DrawnFrame(false);
    const std::vector<uint32_t> now = Screen();
    int differing = 0;
    for (size_t i = 0; i < settled.size(); ++i) {
      differing += still[i] && (now[i] & 0xFFFFFF) != (settled[i] & 0xFFFFFF) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << "in mode " << mode;
  }
}

const Case kCases[] = {
    {"STGPause", [](FrozenPictures& t) { t.OpenPause(); }, kFieldW * kFieldH * 9 / 10},
    {"STGContinue", [](FrozenPictures& t) { t.OpenContinue(); }, kFieldW * kFieldH * 9 / 10},
    // The field shrunk to about half its size.
    {"STGStageClear", [](FrozenPictures& t) { t.OpenStageClear(); }, kFieldW * kFieldH / 5},
};
INSTANTIATE_TEST_SUITE_P(Screens, FrozenPictures, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.picture); });

}  // namespace
