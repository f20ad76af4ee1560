// The GL device run on its render thread: calls keep their order across the thread, a caller's
// buffers may change the moment a call returns, the state getters answer as the device on the
// calling thread does, and a device goes with work still queued.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx_device.h"
#include "platform/gfx_gl_thread.h"
#include "platform/gl_screen.h"

namespace {

using gfx::ScreenVertex;

constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u,
                   kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

// The four corners of a quad covering pixels l..r-1, t..b-1, in strip order.
void Corners(ScreenVertex* v, int l, int t, int r, int b, uint32_t diffuse) {
  const float fl = static_cast<float>(l) - 0.5f, ft = static_cast<float>(t) - 0.5f;
  const float fr = static_cast<float>(r) - 0.5f, fb = static_cast<float>(b) - 0.5f;
  v[0] = {fl, ft, 0.5f, 1, diffuse, 0x00FFFFFF, 0, 0};
  v[1] = {fr, ft, 0.5f, 1, diffuse, 0x00FFFFFF, 1, 0};
  v[2] = {fl, fb, 0.5f, 1, diffuse, 0x00FFFFFF, 0, 1};
  v[3] = {fr, fb, 0.5f, 1, diffuse, 0x00FFFFFF, 1, 1};
}

// The engine's device (threaded) or the plain one, on a window of its own.
struct Screen : GlScreen {
  explicit Screen(bool threaded) { EXPECT_TRUE(Open(!threaded, "gfx thread")); }
};

TEST(GfxGlThread, DrawsUploadsAndReadBacksKeepTheirOrder) {
  Screen s(true);
  ASSERT_NE(s.device, nullptr);
  gfx::Device& d = *s.device;
  ScreenVertex v[4];
  Corners(v, 0, 0, 16, 16, kGreen);
  d.DrawPrimitiveUP(gfx::kPtTriangleStrip, 2, v);
  EXPECT_EQ(s.Pixel(8, 8), kGreen);

  // One texture uploaded twice, drawn after each upload, with no read between: each draw
  // shows the texels uploaded before it, not after.
  auto texture = d.CreateTexture(2, 2, gfx::kFmtA8R8G8B8, false);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Width(), 2);
  EXPECT_EQ(texture->Height(), 2);
  std::vector<uint32_t> blue(4, kBlue), red(4, kRed);
  d.SetTexture(0, texture.get());
  d.SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopSelectArg1);
  texture->Upload(blue.data());
  Corners(v, 0, 0, 16, 16, kWhite);
  d.DrawPrimitiveUP(gfx::kPtTriangleStrip, 2, v);
  texture->Upload(red.data());
  Corners(v, 32, 0, 48, 16, kWhite);
  d.DrawPrimitiveUP(gfx::kPtTriangleStrip, 2, v);
  EXPECT_EQ(s.Pixel(8, 8), kBlue);
  EXPECT_EQ(s.Pixel(40, 8), kRed);
  EXPECT_EQ(d.ReadTexture(texture.get()), red);

  // A clear queued after the draws covers them; the window shows the frame of the last copy.
  d.Clear(gfx::kClearTarget, kWhite, 1.0f);
  d.CopyToWindow();
  d.Clear(gfx::kClearTarget, kBlack, 1.0f);
  EXPECT_EQ(d.ReadWindow({8, 8, 1, 1})[0], kWhite);
  d.SwapWindow();
  EXPECT_EQ(s.Pixel(8, 8), kBlack);
}

TEST(GfxGlThread, ACallersBuffersMayChangeAsSoonAsTheCallReturns) {
  Screen s(true);
  ASSERT_NE(s.device, nullptr);
  gfx::Device& d = *s.device;
  d.SetRenderState(gfx::kRsZEnable, 0);
  // Each call draws green into its own cell from a buffer the caller scribbles red at once.
  struct Case {
    const char* name;
    std::function<void(gfx::Device&, int l, int t)> draw;
  };
  const Case cases[] = {
      {"screen list",
       [](gfx::Device& dev, int l, int t) {
         ScreenVertex q[4], list[6];
         Corners(q, l, t, l + 16, t + 16, kGreen);
         const int order[6] = {0, 1, 2, 3, 2, 1};
         for (int i = 0; i < 6; ++i) list[i] = q[order[i]];
         dev.DrawPrimitiveUP(gfx::kPtTriangleList, 2, list);
         for (ScreenVertex& x : list) x.diffuse = kRed;
       }},
      {"quads",
       [](gfx::Device& dev, int l, int t) {
         ScreenVertex q[8];
         Corners(q, l, t, l + 8, t + 16, kGreen);
         Corners(q + 4, l + 8, t, l + 16, t + 16, kGreen);
         dev.DrawQuadsUP(2, q);
         for (ScreenVertex& x : q) x.diffuse = kRed;
       }},
      {"world strip",
       [](gfx::Device& dev, int l, int t) {
         // Identity transforms: clip space, the top of the screen at y = +1.
         auto cx = [](int px) { return static_cast<float>(px) / 320.0f - 1.0f; };
         auto cy = [](int py) { return 1.0f - static_cast<float>(py) / 240.0f; };
         gfx::WorldVertex w[4] = {{cx(l), cy(t), 0.5f, kGreen, 0, 0, 0},
                                  {cx(l + 16), cy(t), 0.5f, kGreen, 0, 0, 0},
                                  {cx(l), cy(t + 16), 0.5f, kGreen, 0, 0, 0},
                                  {cx(l + 16), cy(t + 16), 0.5f, kGreen, 0, 0, 0}};
         dev.DrawPrimitiveUP(gfx::kPtTriangleStrip, 2, w);
         for (gfx::WorldVertex& x : w) x.diffuse = kRed;
       }},
      {"mesh",
       [](gfx::Device& dev, int l, int t) {
         // Unlit meshes are white; a scribbled index list would fold the quad away.
         auto cx = [](int px) { return static_cast<float>(px) / 320.0f - 1.0f; };
         auto cy = [](int py) { return 1.0f - static_cast<float>(py) / 240.0f; };
         gfx::MeshVertex m[4] = {{cx(l), cy(t), 0.5f, 0, 0, 1, 0, 0},
                                 {cx(l + 16), cy(t), 0.5f, 0, 0, 1, 0, 0},
                                 {cx(l), cy(t + 16), 0.5f, 0, 0, 1, 0, 0},
                                 {cx(l + 16), cy(t + 16), 0.5f, 0, 0, 1, 0, 0}};
         uint32_t indices[6] = {0, 1, 2, 3, 2, 1};
         dev.DrawIndexedPrimitiveUP(gfx::kPtTriangleList, 2, indices, m, 4);
         std::memset(indices, 0, sizeof indices);
         for (gfx::MeshVertex& x : m) x.x = x.y = -5.0f;
       }},
      {"clear rectangles",
       [](gfx::Device& dev, int l, int t) {
         gfx::Rect r[1] = {{l, t, 16, 16}};
         dev.Clear(1, r, gfx::kClearTarget, kGreen, 1.0f);
         r[0] = {0, 0, 640, 480};
       }},
  };
  const uint32_t want[] = {kGreen, kGreen, kGreen, kWhite, kGreen};
  int cell = 0;
  for (const Case& c : cases) c.draw(d, 32 * cell++, 100);
  // Texels change at once after an upload too.
  auto texture = d.CreateTexture(1, 1, gfx::kFmtA8R8G8B8, false);
  ASSERT_NE(texture, nullptr);
  uint32_t texel = kBlue;
  texture->Upload(&texel);
  texel = kRed;
  for (int i = 0; i < cell; ++i) {
    EXPECT_EQ(s.Pixel(32 * i + 8, 108), want[i]) << cases[i].name;
  }
  EXPECT_EQ(s.Pixel(300, 300), kBlack);  // no rectangle cleared the whole target
  EXPECT_EQ(d.ReadTexture(texture.get()), std::vector<uint32_t>{kBlue});
}

// Which of a device's own surfaces a target is, so two devices compare.
std::string Which(gfx::Device& d, gfx::Surface* s, gfx::Texture* texture) {
  if (s == nullptr) return "none";
  if (s == d.BackBuffer()) return "back";
  if (s == d.BackDepth()) return "back depth";
  if (texture != nullptr && s == texture->GetSurface()) return "texture";
  return "other";
}

void ExpectSameState(gfx::Device& plain, gfx::Texture* plain_tex, gfx::Device& threaded,
                     gfx::Texture* threaded_tex, const std::string& step) {
  SCOPED_TRACE(step);
  for (int i = 0; i < gfx::kRenderStateCount + 2; ++i) {
    auto state = static_cast<gfx::RenderState>(i);
    ASSERT_EQ(threaded.GetRenderState(state), plain.GetRenderState(state)) << "state " << i;
  }
  for (int stage = -1; stage <= gfx::kTextureStages; ++stage) {
    for (int i = 0; i <= gfx::kTextureStageStateCount; ++i) {
      auto state = static_cast<gfx::TextureStageState>(i);
      ASSERT_EQ(threaded.GetTextureStageState(stage, state), plain.GetTextureStageState(stage, state))
          << "stage " << stage << " state " << i;
    }
  }
  for (gfx::TransformKind kind : {gfx::kTsView, gfx::kTsProjection, gfx::kTsWorld}) {
    dxm::Matrix a = plain.GetTransform(kind), b = threaded.GetTransform(kind);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "transform " << kind;
  }
  EXPECT_EQ(threaded.GetViewport(), plain.GetViewport());
  EXPECT_EQ(threaded.GetMaterial(), plain.GetMaterial());
  EXPECT_EQ(Which(threaded, threaded.GetRenderTarget(), threaded_tex),
            Which(plain, plain.GetRenderTarget(), plain_tex));
  EXPECT_EQ(Which(threaded, threaded.GetDepthStencilSurface(), threaded_tex),
            Which(plain, plain.GetDepthStencilSurface(), plain_tex));
  EXPECT_EQ(threaded.BackDepth() == nullptr, plain.BackDepth() == nullptr);
}

// The same calls on the device working on this thread and on one with its render thread (two
// devices at once): after every step each getter gives the same answer.
TEST(GfxGlThread, StateGettersAnswerAsTheDeviceOnTheCallingThreadDoes) {
  Screen plain(false), threaded(true);
  ASSERT_NE(plain.device, nullptr);
  ASSERT_NE(threaded.device, nullptr);
  std::unique_ptr<gfx::Texture> plain_tex, threaded_tex;
  dxm::Matrix m = dxm::Identity();
  m.m[3][0] = 5.0f;
  gfx::Material material;
  material.diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
  material.power = 3.0f;
  struct Step {
    const char* name;
    std::function<void(gfx::Device&, std::unique_ptr<gfx::Texture>&)> run;
  };
  const Step steps[] = {
      {"states",
       [](gfx::Device& d, auto&) {
         d.SetRenderState(gfx::kRsAlphaBlendEnable, 1);
         d.SetRenderState(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
         d.SetRenderState(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);  // the same value again
         d.SetRenderState(static_cast<gfx::RenderState>(gfx::kRenderStateCount), 9);
         d.SetRenderState(static_cast<gfx::RenderState>(-1), 9);
         d.SetTextureStageState(0, gfx::kTssMagFilter, gfx::kTexfLinear);
         d.SetTextureStageState(3, gfx::kTssColorOp, gfx::kTopAdd);
         d.SetTextureStageState(gfx::kTextureStages, gfx::kTssColorOp, gfx::kTopAdd);
         d.SetTextureStageState(0, static_cast<gfx::TextureStageState>(40), 7);
       }},
      {"transforms, viewport, material",
       [&](gfx::Device& d, auto&) {
         d.SetTransform(gfx::kTsView, m);
         d.SetTransform(static_cast<gfx::TransformKind>(257), m);  // any other kind: world
         d.SetViewport({3, 4, 50, 60, 0.25f, 0.75f});
         d.SetMaterial(material);
         d.SetLight(0, gfx::Light{});
         d.LightEnable(0, true);
       }},
      {"a texture as the target",
       [](gfx::Device& d, std::unique_ptr<gfx::Texture>& t) {
         t = d.CreateTexture(64, 32, gfx::kFmtA8R8G8B8, true);
         ASSERT_NE(t, nullptr);
         d.SetRenderTarget(t->GetSurface(), nullptr);
       }},
      {"a null colour keeps the target",
       [](gfx::Device& d, auto&) {
         d.SetViewport({1, 1, 2, 2});
         d.SetRenderTarget(nullptr, d.BackDepth());
       }},
      {"the target texture destroyed", [](gfx::Device&, auto& t) { t.reset(); }},
      {"reset", [](gfx::Device& d, auto&) { EXPECT_TRUE(d.Reset(gfx::DeviceParams{})); }},
      {"reset without depth",
       [](gfx::Device& d, auto&) {
         gfx::DeviceParams p;
         p.auto_depth = false;
         d.SetRenderState(gfx::kRsFogEnable, 1);
         EXPECT_TRUE(d.Reset(p));
       }},
      {"a depth surface of its own",
       [](gfx::Device& d, auto&) {
         auto depth = d.CreateDepthStencilSurface(640, 480);
         ASSERT_NE(depth, nullptr);
         EXPECT_EQ(depth->Width(), 640);
         d.SetRenderTarget(d.BackBuffer(), depth.get());
         EXPECT_EQ(d.GetDepthStencilSurface(), depth.get());
       }},
  };
  ExpectSameState(*plain.device, nullptr, *threaded.device, nullptr, "created");
  for (const Step& step : steps) {
    step.run(*plain.device, plain_tex);
    step.run(*threaded.device, threaded_tex);
    ExpectSameState(*plain.device, plain_tex.get(), *threaded.device, threaded_tex.get(),
                    step.name);
  }
}

// While drawless the threaded device holds the states and the textures made meanwhile until
// the device may look at them. Each case's calls are made drawless on the plain device and on
// the threaded one; then drawing resumes with one half-transparent quad, and both targets must
// hold the very same pixels.
TEST(GfxGlThread, WhatIsSetWhileDrawlessReachesTheDeviceBeforeItDrawsAgain) {
  using Textures = std::vector<std::unique_ptr<gfx::Texture>>;
  auto texture = [](gfx::Device& d, Textures& keep, uint32_t texel) {
    keep.push_back(d.CreateTexture(2, 2, gfx::kFmtA8R8G8B8, false));
    std::vector<uint32_t> texels(4, texel);
    keep.back()->Upload(texels.data());
    return keep.back().get();
  };
  struct Case {
    const char* name;
    std::function<void(gfx::Device&, Textures&)> drawless;
    uint32_t centre;  // the quad's middle pixel; 0: not known here
  };
  const Case cases[] = {
      {"a texture made, filled and bound",
       [&](gfx::Device& d, Textures& keep) {
         d.SetTexture(0, texture(d, keep, kBlue));
         d.SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopSelectArg1);
       },
       0xFF0000FFu},
      {"a texture filled twice and read back",
       [&](gfx::Device& d, Textures& keep) {
         gfx::Texture* t = texture(d, keep, kBlue);
         std::vector<uint32_t> red(4, kRed);
         t->Upload(red.data());
         EXPECT_EQ(d.ReadTexture(t), red);
         d.SetTexture(0, t);
         d.SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopSelectArg1);
       },
       0xFFFF0000u},
      {"the bound texture dropped",
       [&](gfx::Device& d, Textures& keep) {
         d.SetTexture(0, texture(d, keep, kBlue));
         d.SetTexture(0, texture(d, keep, kRed));
         keep.pop_back();
         d.SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopSelectArg1);
       },
       0},
      {"a texture made and dropped, then another bound",
       [&](gfx::Device& d, Textures& keep) {
         texture(d, keep, kRed);
         keep.pop_back();
         d.SetTexture(0, texture(d, keep, kGreen));
         d.SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopSelectArg1);
       },
       0xFF00FF00u},
      {"blending and a viewport",
       [](gfx::Device& d, Textures&) {
         d.SetRenderState(gfx::kRsAlphaBlendEnable, 1);
         d.SetRenderState(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
         d.SetRenderState(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
         d.SetViewport({40, 40, 30, 30});
       },
       0},
      {"a state set and set back",
       [](gfx::Device& d, Textures&) {
         d.SetRenderState(gfx::kRsAlphaBlendEnable, 1);
         d.SetRenderState(gfx::kRsAlphaBlendEnable, 0);
       },
       0x80FFFFFFu},
      {"a texture target, then the back buffer again",
       [](gfx::Device& d, Textures& keep) {
         keep.push_back(d.CreateTexture(32, 32, gfx::kFmtA8R8G8B8, true));
         d.SetRenderTarget(keep.back()->GetSurface(), nullptr);
         d.SetRenderTarget(d.BackBuffer(), d.BackDepth());
       },
       0x80FFFFFFu},
      {"a texture target kept",
       [](gfx::Device& d, Textures& keep) {
         keep.push_back(d.CreateTexture(256, 256, gfx::kFmtA8R8G8B8, true));
         d.SetRenderTarget(keep.back()->GetSurface(), nullptr);
       },
       0},
      {"states set, then a reset",
       [](gfx::Device& d, Textures&) {
         d.SetRenderState(gfx::kRsAlphaBlendEnable, 1);
         d.SetRenderState(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
         d.SetTransform(gfx::kTsWorld, dxm::Identity());
         EXPECT_TRUE(d.Reset(gfx::DeviceParams{}));
         d.SetRenderState(gfx::kRsCullMode, gfx::kCullNone);
         d.SetRenderState(gfx::kRsLighting, 0);
         d.SetRenderState(gfx::kRsZEnable, 0);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen plain(false), threaded(true);
    ASSERT_NE(plain.device, nullptr);
    ASSERT_NE(threaded.device, nullptr);
    std::vector<uint32_t> got[2];
    Textures keep[2];
    int i = 0;
    for (gfx::Device* d : {plain.device.get(), threaded.device.get()}) {
      d->Clear(gfx::kClearTarget, 0xFF204060u, 1.0f);
      d->SetDrawless(true);
      c.drawless(*d, keep[i]);
      ScreenVertex v[4];
      Corners(v, 0, 0, 640, 480, kRed);
      d->DrawPrimitiveUP(gfx::kPtTriangleStrip, 2, v);  // drawless: no pixel
      EXPECT_TRUE(d->Present());
      d->SetDrawless(false);
      Corners(v, 16, 16, 112, 112, 0x80FFFFFFu);
      d->DrawPrimitiveUP(gfx::kPtTriangleStrip, 2, v);
      gfx::Surface* target = d->GetRenderTarget();
      got[i++] = d->ReadPixels(target, {0, 0, target->Width(), target->Height()});
    }
    ASSERT_EQ(got[0].size(), got[1].size());
    EXPECT_TRUE(got[0] == got[1]);
    gfx::Surface* target = threaded.device->GetRenderTarget();
    const int width = target->Width();
    if (c.centre != 0) EXPECT_EQ(got[1][64 * width + 64], c.centre);
    if (target == threaded.device->BackBuffer()) {
      EXPECT_EQ(got[1][200 * width + 200], 0xFF204060u) << "a drawless draw reached the target";
    }
  }
}

// Frames handed to the render thread at Present, each with a texture made, filled, drawn and
// dropped at once (as a text is), and no read in between: each frame's cell shows that frame.
TEST(GfxGlThread, FramesHandedOverAtPresentKeepTheirOrder) {
  Screen s(true);
  ASSERT_NE(s.device, nullptr);
  gfx::Device& d = *s.device;
  d.SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopSelectArg1);
  auto colour = [](int frame) { return 0xFF000000u | static_cast<uint32_t>(frame * 0x0A1B2C); };
  for (int frame = 0; frame < 40; ++frame) {
    auto texture = d.CreateTexture(1, 1, gfx::kFmtA8R8G8B8, false);
    ASSERT_NE(texture, nullptr);
    uint32_t texel = colour(frame);
    texture->Upload(&texel);
    texel = kRed;
    d.SetTexture(0, texture.get());
    ScreenVertex v[4];
    const int cell = frame % 8;
    Corners(v, 16 * cell, 0, 16 * cell + 16, 16, kWhite);
    d.DrawQuadsUP(1, v);
    d.SetTexture(0, nullptr);
    texture.reset();
    EXPECT_TRUE(d.Present());
  }
  for (int cell = 0; cell < 8; ++cell) {
    EXPECT_EQ(s.Pixel(16 * cell + 8, 8), colour(32 + cell)) << "cell " << cell;
  }
}

// Destroying the device runs what is queued (here: far more than one frame's drawing,
// textures made and dropped, a target texture destroyed while set) and returns.
TEST(GfxGlThread, ADeviceGoesWithWorkStillQueued) {
  for (int round = 0; round < 2; ++round) {
    Screen s(true);
    ASSERT_NE(s.device, nullptr);
    gfx::Device& d = *s.device;
    std::vector<ScreenVertex> quads(4 * 2048);
    for (int i = 0; i < 2048; ++i) {
      Corners(&quads[4 * i], i % 600, (i * 7) % 440, i % 600 + 40, (i * 7) % 440 + 40,
              0x80FFFFFFu);
    }
    std::vector<uint32_t> texels(256 * 256, kBlue);
    auto target = d.CreateTexture(128, 128, gfx::kFmtA8R8G8B8, true);
    ASSERT_NE(target, nullptr);
    d.SetRenderTarget(target->GetSurface(), nullptr);
    for (int batch = 0; batch < 20; ++batch) {
      auto texture = d.CreateTexture(256, 256, gfx::kFmtA8R8G8B8, false);
      ASSERT_NE(texture, nullptr);
      texture->Upload(texels.data());
      d.SetTexture(0, texture.get());
      d.DrawQuadsUP(2048, quads.data());
      if (batch == 10) target.reset();
    }
    d.CopyToWindow();
    d.SwapWindow();
    // The device goes here, with everything above still queued.
  }
}

}  // namespace
