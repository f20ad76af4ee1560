// Full-screen effects as tasks: the fade-out's frames, alpha values and picture, the motion
// blur's tasks, render targets and per-frame target switching on the recording device, and its
// trail on the GL device.
#include "directx/screen_effect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "base/real_to_int.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/texture_data.h"
#include "graphics_fixture.h"

namespace {

// A task made of two functions set by the test. Both are checked before the call because calling
// an empty std::function throws, and a test that just draws leaves work unset.
class FnTask : public CTaskWorkSpace {
 public:
  std::function<void()> work, render;
  void Work() override {
    if (work) work();
  }
  void Render() override {
    if (render) render();
  }
};

class ScreenEffects : public GraphicsFixture {
 protected:
  int CountNamed(const std::string& name) const {
    int n = 0;
    for (size_t i = 0; i < list->GetCount(); ++i) n += list->GetTexture(i)->GetName() == name;
    return n;
  }
  // The blur covers the play field from (32, 16) to (416, 464), that is 384 x 448. Its constructor
  // already adds the second task, here with draw priority 4, so the AddTask call adds just the
  // first. What a test draws at a priority between draw_priority and 4 ends up in the blur's
  // target.
  CScreenEffect_MotionBlurA* AddBlur(int32_t lifetime, float alpha, int32_t mode,
                                     int32_t draw_priority = 1) {
    auto* a = new CScreenEffect_MotionBlurA(graphics.get(), &manager, list.get(), lifetime, 32,
                                            16, 416, 464, alpha, 4, mode);
    EXPECT_EQ(manager.AddTask(a, TASK_SCREEN_EFFECT, 0, draw_priority), 1);
    return a;
  }
  void TearDown() override {
    // The tasks go before the texture list and the graphics object they use.
    while (manager.TaskCount() > 0) {
      // Deleting the first blur task takes the second along, so some of these ids may already be
      // gone. The loop ends when the manager is empty: a test that adds a task under an id other
      // than these two and 100 to 109 would hang here.
      manager.DeleteTask(TASK_SCREEN_EFFECT);
      manager.DeleteTask(TASK_SCREEN_EFFECT_2);
      for (int id = 100; id < 110; ++id) manager.DeleteTask(id);
    }
    GraphicsFixture::TearDown();
  }
  CTaskManager manager;
};

uint32_t Alpha(uint32_t argb) { return argb >> 24; }

TEST_F(ScreenEffects, TheFadeOfTwentyFramesStepsItsAlphaAndDeletesItselfAtWork22) {
  ASSERT_EQ(StartRecording(), 1);
  MakeList();
  auto* fade = new CScreenEffect_FadeOut(graphics.get(), &manager, nullptr, 20);
  ASSERT_EQ(manager.AddTask(fade, TASK_SCREEN_EFFECT, 0, 7), 1);
  for (int work = 1; work <= 21; ++work) {
    SCOPED_TRACE(work);
    manager.Work();
    ASSERT_EQ(manager.GetTask(TASK_SCREEN_EFFECT), fade);
    // 255 / 20 = 12.75 is taken off per work. The 20th work reaches 0, and on the 21st the value
    // would be -12.75 but is held at 0. A draw is still expected on both, so an invisible fade is
    // not skipped.
    float want = 255.0f - 12.75f * static_cast<float>(work);
    EXPECT_EQ(fade->GetAlpha(), want < 0.0f ? 0.0f : want);
    device->ClearLog();
    manager.Render();
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_EQ(Alpha(device->draws[0].screen[0].diffuse),
              static_cast<uint32_t>(RealToInt(want < 0.0f ? 0.0f : want)));
  }
  EXPECT_EQ(fade->GetAlpha(), 0.0f);
  manager.Work();  // the 22nd
  EXPECT_EQ(manager.GetTask(TASK_SCREEN_EFFECT), nullptr);
  EXPECT_EQ(manager.TaskCount(), 0u);
}

TEST_F(ScreenEffects, TheFadeDrawsBack2OverTheBackBufferAndSelectsTheTargetItFound) {
  ASSERT_EQ(StartRecording(), 1);
  MakeList();
  ASSERT_EQ(list->CreateRenderTarget("rt", 64, 64), 1);
  graphics->SetRenderTarget("rt");
  // This fade stays on the stack and is rendered directly. It must not be given to the manager,
  // which would delete it. With no Work done, its alpha is still 255, hence the white diffuse
  // below.
  CScreenEffect_FadeOut fade(graphics.get(), &manager, nullptr, 20);
  device->ClearLog();
  fade.Render();
  ASSERT_EQ(device->draws.size(), 1u);
  const auto& d = device->draws[0];
  EXPECT_EQ(d.target, device->BackBuffer());
  EXPECT_EQ(d.texture, list->LookupTexture("BACK2")->GetTexture());
  // 640 x 480 of the 1024 x 512 picture over the whole screen, at depth 0.5.
  EXPECT_EQ(d.screen[0].x, -0.5f);
  // The corners are shifted by half a pixel, the way Direct3D 9 and earlier put texel centres on
  // pixel centres: 640 - 0.5 = 639.5 and 480 - 0.5 = 479.5.
  EXPECT_EQ(d.screen[3].x, 639.5f);
  EXPECT_EQ(d.screen[3].y, 479.5f);
  EXPECT_EQ(d.screen[0].z, 0.5f);
  EXPECT_FLOAT_EQ(d.screen[3].u, 0.625f);
  EXPECT_FLOAT_EQ(d.screen[3].v, 0.9375f);
  EXPECT_EQ(d.screen[0].diffuse, 0xFFFFFFFFu);
  EXPECT_EQ(d.screen[0].specular, 0x00FFFFFFu);
  EXPECT_EQ(device->GetRenderState(gfx::kRsSrcBlend), gfx::kBlendSrcAlpha);
  EXPECT_EQ(device->GetRenderState(gfx::kRsDestBlend), gfx::kBlendInvSrcAlpha);
  EXPECT_EQ(device->GetTextureStageState(0, gfx::kTssAlphaOp), gfx::kTopModulate);
  EXPECT_EQ(device->GetTextureStageState(0, gfx::kTssAlphaArg2), gfx::kTaDiffuse);
  EXPECT_EQ(graphics->GetRenderTargetName(), "rt");
  EXPECT_EQ(device->GetRenderTarget(), list->LookupTexture("rt")->GetSurface());

  // A picture of its own is drawn in place of "BACK2".
  CTextureData* own = Solid("own", 640, 480, 0xFFFFFFFFu);
  CScreenEffect_FadeOut with_picture(graphics.get(), &manager, own, 60);
  device->ClearLog();
  with_picture.Render();
  ASSERT_EQ(device->draws.size(), 1u);
  EXPECT_EQ(device->draws[0].texture, own->GetTexture());
}

TEST_F(ScreenEffects, AFadeWithoutAnyPictureDrawsNothingAndStillEnds) {
  ASSERT_EQ(StartRecording(), 1);
  MakeList(0);
  manager.AddTask(new CScreenEffect_FadeOut(graphics.get(), &manager, nullptr, 20),
                  TASK_SCREEN_EFFECT, 0, 7);
  int works = 0;
  // The limit of 100 keeps a fade that fails to delete itself from hanging the test. The 22 works
  // expected are the same as for a fade with a picture, so its life does not depend on drawing.
  while (manager.GetTask(TASK_SCREEN_EFFECT) != nullptr && works < 100) {
    manager.Work();
    ++works;
    device->ClearLog();
    manager.Render();
    EXPECT_TRUE(device->draws.empty());
  }
  EXPECT_EQ(works, 22);
}

TEST_F(ScreenEffects, OnTheGlDeviceTheFrozenPictureFadesOverWhatIsDrawnBelow) {
  StartGl();
  MakeList();
  gfx::Device* dev = graphics->GetDevice();
  dev->SetRenderState(gfx::kRsLighting, 0);
  graphics->SetTextureFilter(5);
  // BACK2 is filled with green and the screen with red, so in the result green measures the fade's
  // alpha and red what shows through from below.
  ASSERT_EQ(graphics->SetRenderTarget("BACK2"), 1);
  dev->Clear(gfx::kClearTarget, 0xFF00FF00u, 1.0f);
  graphics->SetRenderTarget("DEFAULT");
  auto* fade = new CScreenEffect_FadeOut(graphics.get(), &manager, nullptr, 20);
  manager.AddTask(fade, TASK_SCREEN_EFFECT, 0, 7);
  auto frame = [&] {
    dev->SetRenderTarget(dev->BackBuffer(), dev->BackDepth());
    dev->Clear(gfx::kClearTarget, 0xFFFF0000u, 1.0f);
    manager.Work();
    manager.Render();
    return dev->ReadBackBuffer({320, 240, 1, 1})[0];
  };
  uint32_t first = frame();  // alpha 242
  // 255 - 12.75 = 242.25 is drawn as 242, which leaves 255 - 242 = 13 of the red.
  EXPECT_NEAR(static_cast<int>((first >> 8) & 0xFF), 242, 2);
  EXPECT_NEAR(static_cast<int>((first >> 16) & 0xFF), 13, 2);
  for (int i = 2; i < 10; ++i) frame();
  uint32_t tenth = frame();  // alpha 127.5, drawn as 127
  EXPECT_NEAR(static_cast<int>((tenth >> 8) & 0xFF), 127, 2);
  EXPECT_NEAR(static_cast<int>((tenth >> 16) & 0xFF), 128, 2);
  for (int i = 11; i < 20; ++i) frame();
  EXPECT_EQ(frame(), 0xFFFF0000u);  // the 20th: alpha 0
  // The corners of the screen are covered as its centre is.
  EXPECT_EQ(dev->ReadBackBuffer({639, 479, 1, 1})[0], 0xFFFF0000u);
}

// The side is the smallest power of two strictly greater than the larger side, and at least 2. A
// side of 512 therefore gives 1024, 0 x 0 gives 2, and of -5 and 3 the 3 counts and gives 4.
TEST_F(ScreenEffects, TheTargetSideIsThePowerOfTwoAboveTheLargerSide) {
  struct Row {
    int32_t w, h, side;
  } rows[] = {{384, 448, 512}, {512, 100, 1024}, {100, 30, 128}, {0, 0, 2}, {640, 480, 1024},
              {-5, 3, 4}};
  for (const Row& r : rows) {
    EXPECT_EQ(CScreenEffect_MotionBlurA::TargetSide(r.w, r.h), r.side) << r.w << "x" << r.h;
  }
}

TEST_F(ScreenEffects, ABlurAddsItsSecondTaskAndTwoClearedTargets) {
  ASSERT_EQ(StartRecording(), 1);
  MakeList();
  graphics->SetFrameRedrawCount(0);
  device->ClearLog();
  AddBlur(120, 224.0f / 255.0f, 2);
  CTaskWorkSpace* b = manager.GetTask(TASK_SCREEN_EFFECT_2);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->m_workPriority, 3);
  EXPECT_EQ(b->m_drawPriority, 4);
  for (const char* name : {"MotionBlurA", "MotionBlurB"}) {
    CTextureData* t = list->LookupTexture(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(t->GetKind(), CTextureData::kKindRenderTarget);
    EXPECT_EQ(t->GetWidth(), 512);
    EXPECT_EQ(t->GetHeight(), 512);
  }
  EXPECT_EQ(graphics->GetFrameRedrawCount(), 5);
  // Each target is cleared as it is made, and once more by the blur.
  EXPECT_EQ(CountCalls("Clear 3 0x00000000"), 4);
  EXPECT_EQ(graphics->GetRenderTargetName(), "DEFAULT");
}

TEST_F(ScreenEffects, ASecondBlurEndsTheFirstAndItsTargetsBeforeMakingItsOwn) {
  ASSERT_EQ(StartRecording(), 1);
  MakeList();
  // A running fade-out ends too.
  manager.AddTask(new CScreenEffect_FadeOut(graphics.get(), &manager, nullptr, 20),
                  TASK_SCREEN_EFFECT, 0, 7);
  AddBlur(120, 0.5f, 2);
  EXPECT_EQ(manager.TaskCount(), 2u);
  manager.Work();
  // The constructor does the replacing, before AddTask is called. Both blurs use the same texture
  // names and deleting a blur removes its targets, so the first pair has to end before the new
  // targets are made. The second task found below already belongs to the new blur.
  auto* second = new CScreenEffect_MotionBlurA(graphics.get(), &manager, list.get(), 60, 32, 16,
                                               416, 464, 0.25f, 4, 1);
  // Before the second is added: the first pair is gone and each target exists once.
  EXPECT_EQ(manager.GetTask(TASK_SCREEN_EFFECT), nullptr);
  ASSERT_NE(manager.GetTask(TASK_SCREEN_EFFECT_2), nullptr);
  EXPECT_EQ(manager.TaskCount(), 1u);
  EXPECT_EQ(CountNamed("MotionBlurA"), 1);
  EXPECT_EQ(CountNamed("MotionBlurB"), 1);
  ASSERT_EQ(manager.AddTask(second, TASK_SCREEN_EFFECT, 0, 3), 1);
  // Deleting the blur takes its second task and both targets with it.
  manager.DeleteTask(TASK_SCREEN_EFFECT);
  EXPECT_EQ(manager.TaskCount(), 0u);
  EXPECT_EQ(list->LookupTexture("MotionBlurA"), nullptr);
  EXPECT_EQ(list->LookupTexture("MotionBlurB"), nullptr);
}

TEST_F(ScreenEffects, TheBlurLivesItsLifetimeAndOneFrameMore) {
  ASSERT_EQ(StartRecording(), 1);
  MakeList();
  AddBlur(3, 0.5f, 2);
  // With a lifetime of 3 the pair survives four works and is gone after the fifth. The fade
  // follows the same count: a length of 20 ends at work 22.
  for (int work = 1; work <= 4; ++work) {
    manager.Work();
    EXPECT_EQ(manager.TaskCount(), 2u) << work;
  }
  manager.Work();
  EXPECT_EQ(manager.TaskCount(), 0u);
  EXPECT_EQ(list->LookupTexture("MotionBlurA"), nullptr);
  EXPECT_EQ(list->LookupTexture("MotionBlurB"), nullptr);
}

TEST_F(ScreenEffects, WithoutItsTargetsTheBlurRunsButDrawsNothing) {
  ASSERT_EQ(StartRecording(0, nullptr, [](gfx::RecordingDevice& d) {
    d.accept = [](int w, int h, bool) { return !(w == 512 && h == 512); };
  }), 1);
  MakeList();
  graphics->SetFrameRedrawCount(0);
  AddBlur(2, 0.5f, 2);
  EXPECT_EQ(list->LookupTexture("MotionBlurA"), nullptr);
  EXPECT_EQ(graphics->GetFrameRedrawCount(), 0);
  for (int frame = 0; frame < 3; ++frame) {
    manager.Work();
    device->ClearLog();
    manager.Render();
    // The empty log means more than no drawing: a target that does not exist must not be selected
    // or cleared either.
    EXPECT_TRUE(device->calls.empty());
  }
  manager.Work();
  EXPECT_EQ(manager.TaskCount(), 0u);
}

// The scene of a frame: one sprite drawn by a task between the blur's two tasks.
class BlurFrames : public ScreenEffects {
 protected:
  // The scene has draw priority 2, between the blur's 1 and 4: the target is switched before the
  // dot is drawn, and the trail and the copy to the screen follow it.
  void Start(int32_t mode, float alpha) {
    ASSERT_EQ(StartRecording(), 1);
    MakeList();
    dot_ = Solid("dot", 8, 8, 0xFFFFFFFFu);
    auto* scene = new FnTask;
    scene->render = [this] {
      dot_->DrawRect(0, 0, 8, 8, 100, 100, 108, 108, 0xFFFFFFFFu, 0x00FFFFFFu);
    };
    manager.AddTask(scene, 100, 0, 2);
    AddBlur(100, alpha, mode);
  }
  // The draws of one frame as (texture name, target name, diffuse).
  struct Draw {
    std::string texture, target;
    uint32_t diffuse;
    bool operator==(const Draw&) const = default;
  };
  std::vector<Draw> Frame() {
    manager.Work();
    device->ClearLog();
    manager.Render();
    std::vector<Draw> out;
    for (const auto& d : device->draws) {
      out.push_back({NameOf(d.texture), TargetOf(d.target), d.screen[0].diffuse});
    }
    return out;
  }
  std::string NameOf(gfx::Texture* t) const {
    for (size_t i = 0; i < list->GetCount(); ++i) {
      if (list->GetTexture(i)->GetTexture() == t) return list->GetTexture(i)->GetName();
    }
    return "?";
  }
  std::string TargetOf(gfx::Surface* s) const {
    if (s == device->BackBuffer()) return "back";
    for (size_t i = 0; i < list->GetCount(); ++i) {
      if (list->GetTexture(i)->GetSurface() == s) return list->GetTexture(i)->GetName();
    }
    return "?";
  }
  CTextureData* dot_ = nullptr;
};

TEST_F(BlurFrames, TheTargetsAlternateAndThePreviousPictureIsAddedFromTheSecondFrame) {
  Start(2, 0.5f);
  // In mode 2 the blend factors are one and one, so the weight has to be in the colour: 127 is
  // 0x7F, giving 0xFF7F7F7F.
  uint32_t grey = 0xFF000000u | 127u * 0x010101u;  // 0.5 x 255 truncated
  // The first frame is caught in MotionBlurB and has no predecessor to add. The next one goes to
  // MotionBlurA, takes B's picture at half strength and is then copied to the screen, after which
  // the roles swap.
  EXPECT_EQ(Frame(), (std::vector<Draw>{{"dot", "MotionBlurB", 0xFFFFFFFFu},
                                        {"MotionBlurB", "back", 0xFFFFFFFFu}}));
  EXPECT_EQ(device->GetViewport(), (gfx::Viewport{32, 16, 384, 448, 0.0f, 1.0f}));
  EXPECT_EQ(device->GetRenderState(gfx::kRsSrcBlend), gfx::kBlendOne);
  EXPECT_EQ(device->GetRenderState(gfx::kRsDestBlend), gfx::kBlendOne);
  EXPECT_EQ(device->GetTextureStageState(0, gfx::kTssAlphaOp), gfx::kTopSelectArg1);
  EXPECT_EQ(Frame(), (std::vector<Draw>{{"dot", "MotionBlurA", 0xFFFFFFFFu},
                                        {"MotionBlurB", "MotionBlurA", grey},
                                        {"MotionBlurA", "back", 0xFFFFFFFFu}}));
  EXPECT_EQ(Frame(), (std::vector<Draw>{{"dot", "MotionBlurB", 0xFFFFFFFFu},
                                        {"MotionBlurA", "MotionBlurB", grey},
                                        {"MotionBlurB", "back", 0xFFFFFFFFu}}));
  EXPECT_EQ(graphics->GetRenderTargetName(), "DEFAULT");
}

TEST_F(BlurFrames, ModeOneLaysThePreviousPictureOverWithTheAlphaAndOtherModesAddNoTrail) {
  Start(1, 0.5f);
  Frame();
  // Here the weight sits in the alpha, 127 = 0x7F over a white colour, because this mode lays the
  // picture over by its alpha.
  EXPECT_EQ(Frame(), (std::vector<Draw>{{"dot", "MotionBlurA", 0xFFFFFFFFu},
                                        {"MotionBlurB", "MotionBlurA", 0x7FFFFFFFu},
                                        {"MotionBlurA", "back", 0xFFFFFFFFu}}));
  manager.DeleteTask(TASK_SCREEN_EFFECT);
  AddBlur(100, 0.5f, 3);
  Frame();
  EXPECT_EQ(Frame(), (std::vector<Draw>{{"dot", "MotionBlurA", 0xFFFFFFFFu},
                                        {"MotionBlurA", "back", 0xFFFFFFFFu}}));
}

// The blur on the GL device, frame by frame: the play area is cleared to black, the layer below
// the blur (draw priority 0) fills it with a colour, the scene (2) draws a white square on the
// first frame only.
class BlurPixels : public ScreenEffects {
 protected:
  void Start(uint32_t below_color) {
    StartGl();
    MakeList();
    dev_ = graphics->GetDevice();
    graphics->SetTextureFilter(5);
    dev_->SetRenderState(gfx::kRsLighting, 0);
    CTextureData* below = Solid("below", 4, 4, below_color);
    CTextureData* white = Solid("white", 8, 8, 0xFFFFFFFFu);
    auto* under = new FnTask;
    under->render = [this, below] {
      // The blend mode is set in the draw itself, since the blur leaves its own mode behind from
      // the frame before.
      graphics->SetBlendMode(0);
      below->DrawRect(0, 0, 4, 4, 32, 16, 416, 464, 0xFFFFFFFFu, 0x00FFFFFFu);
    };
    manager.AddTask(under, 100, 0, 0);
    auto* scene = new FnTask;
    scene->render = [this, white] {
      // The square is drawn in frame 1 alone, so whatever remains at its place later comes from
      // the trail.
      if (frame_ != 1) return;
      graphics->SetBlendMode(0);
      white->DrawRect(0, 0, 8, 8, 100, 100, 108, 108, 0xFFFFFFFFu, 0x00FFFFFFu);
    };
    manager.AddTask(scene, 101, 0, 2);
  }
  void NextFrame() {
    ++frame_;
    // As a frame of play: the scene goes to "DEFAULT", which is "BACK2" while its flag is on.
    graphics->SetRenderTarget("DEFAULT");
    dev_->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
    manager.Work();
    manager.Render();
  }
  uint32_t Pixel(int x, int y) { return dev_->ReadBackBuffer({x, y, 1, 1})[0]; }
  gfx::Device* dev_ = nullptr;
  int frame_ = 0;
};

int Red(uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }

TEST_F(BlurPixels, TheTrailDecaysByTheAlphaInEachMode) {
  struct Case {
    int32_t mode;
    std::vector<int> reds;  // at the square, frames 1, 2, 3, 4
  } cases[] = {
      {2, {255, 127, 63, 31}},
      // The blend writes the alpha with the colour's factors, so it falls faster from the third.
      {1, {255, 127, 16, 1}},
  };
  // Mode 2 halves the colour: 255, 127, 63, 31. In mode 1 the second frame stores colour 0.5 but
  // alpha 0.5 x 0.5 = 0.25. In the third that alpha times 0.5 is the weight 0.125, and 0.5 x 0.125
  // x 255 is about 16. The alpha left is 0.125 x 0.125, so the fourth frame is almost black.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Start(0xFF000000u);
    AddBlur(100, 0.5f, c.mode);
    for (int want : c.reds) {
      NextFrame();
      EXPECT_NEAR(Red(Pixel(104, 104)), want, 3) << "frame " << frame_;
      EXPECT_EQ(Pixel(120, 104), 0xFF000000u) << "frame " << frame_;
    }
    // Each case builds its own device, so what the first leaves has to go in this order: the
    // tasks, which hold pointers to the textures, then the list, then the graphics object. frame_
    // returns to 0, or the next case would draw no square.
    manager.DeleteTask(TASK_SCREEN_EFFECT);
    for (int id = 100; id < 110; ++id) manager.DeleteTask(id);
    frame_ = 0;
    list.reset();
    graphics.reset();
  }
}

TEST_F(BlurPixels, DuringPlayTheTrailIsLeftInBack2) {
  Start(0xFF000000u);
  ASSERT_EQ(graphics->SetBack2Enable(1), 1);
  CTextureData* back2 = list->LookupTexture("BACK2");
  ASSERT_NE(back2, nullptr);
  AddBlur(100, 0.5f, 2);
  // The values are read from BACK2 and not from the screen, because with its flag on the blur's
  // copy to "DEFAULT" lands there. The trail decays as it does on the back buffer.
  auto red_at = [&](int x, int y) {
    return Red(dev_->ReadPixels(back2->GetSurface(), {x, y, 1, 1})[0]);
  };
  for (int want : {255, 127, 63}) {
    NextFrame();
    EXPECT_NEAR(red_at(104, 104), want, 3) << "frame " << frame_;
    EXPECT_EQ(red_at(120, 104), 0) << "frame " << frame_;
  }
  EXPECT_EQ(graphics->GetRenderTargetName(), "DEFAULT");
  graphics->SetBack2Enable(0);
}

TEST_F(BlurPixels, WithAlphaZeroOnlyThisFramesLayersAreAddedOntoTheLayersBelow) {
  Start(0xFFFF0000u);
  AddBlur(100, 0.0f, 2);
  NextFrame();
  // The first frame shows exactly what was caught, added onto the layer below.
  EXPECT_EQ(Pixel(104, 104), 0xFFFFFFFFu);
  // White added to red saturates to white inside the square. Here nothing was caught, so adding
  // leaves the red as it is, and (10, 10) lies outside the field and keeps the clear colour.
  EXPECT_EQ(Pixel(200, 200), 0xFFFF0000u);
  EXPECT_EQ(Pixel(10, 10), 0xFF000000u);
  NextFrame();
  EXPECT_EQ(Pixel(104, 104), 0xFFFF0000u);
  EXPECT_EQ(Pixel(200, 200), 0xFFFF0000u);
}

}  // namespace
