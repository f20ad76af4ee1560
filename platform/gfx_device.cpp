/*
 * Supplies the parts of the device that need no graphics API: the letterbox rectangle, texel sizes
 * and vertex counts, the default state block and a general way to draw quads. States are kept as
 * raw 32-bit words, so float values pass through a pair of bit-copying helpers. Device creation is
 * handed on to the threaded OpenGL device, while the quad path builds a triangle list and ends in
 * the virtual DrawPrimitiveUP.
 */
#include "platform/gfx_device.h"

#include <cstring>

#include "platform/gfx_gl_thread.h"

namespace gfx {

Rect LetterboxRect(int surface_width, int surface_height) {
  if (surface_width <= 0 || surface_height <= 0) return {};
  // Integer products in 64 bits: surfaces of any size give exact, overflow-free halves.
  int64_t w = surface_width, h = surface_height;
  // The test w/h > 4/3, cross-multiplied to stay in integers. 1920x1080 gives 5760 > 4320, so fit
  // is 1440 with bars of 240 at the sides; 800x800 takes the other branch with fit 600 and bars of
  // 100.
  if (w * 3 > h * 4) {
    int64_t fit = h * 4 / 3;
    return {static_cast<int>((w - fit) / 2), 0, static_cast<int>(fit), surface_height};
  }
  int64_t fit = w * 3 / 4;
  return {0, static_cast<int>((h - fit) / 2), surface_width, static_cast<int>(fit)};
}

int BytesPerTexel(Format format) {
  switch (format) {
    case kFmtR5G6B5:
    case kFmtA1R5G5B5:
    case kFmtA4R4G4B4:
    case kFmtD16:
      return 2;
    default:
      return 4;
  }
}

int VertexCount(PrimitiveType type, int primitives) {
  if (primitives <= 0) return 0;
  // Strips and fans share edges: two triangles take 4 vertices there, but 6 in a list.
  return type == kPtTriangleList ? primitives * 3 : primitives + 2;
}

void StateBlock::SetDefaults(bool depth_buffer) {
  for (uint32_t& v : rs) v = 0;
  rs[kRsZEnable] = depth_buffer ? 1 : 0;
  rs[kRsShadeMode] = kShadeGouraud;
  rs[kRsZWriteEnable] = 1;
  rs[kRsSrcBlend] = kBlendOne;
  rs[kRsDestBlend] = kBlendZero;
  rs[kRsCullMode] = kCullCcw;
  rs[kRsZFunc] = kCmpLessEqual;
  rs[kRsAlphaFunc] = kCmpAlways;
  // Float states are stored as their bit pattern and must be read back with BitsFloat.
  rs[kRsFogEnd] = FloatBits(1.0f);
  rs[kRsLighting] = 1;
  rs[kRsColorVertex] = 1;
  for (int stage = 0; stage < kTextureStages; ++stage) {
    uint32_t* t = tss[stage];
    for (int i = 0; i < kTextureStageStateCount; ++i) t[i] = 0;
    t[kTssColorOp] = stage == 0 ? kTopModulate : kTopDisable;
    t[kTssColorArg1] = kTaTexture;
    t[kTssColorArg2] = kTaCurrent;
    t[kTssAlphaOp] = stage == 0 ? kTopSelectArg1 : kTopDisable;
    t[kTssAlphaArg1] = kTaTexture;
    t[kTssAlphaArg2] = kTaCurrent;
    t[kTssAddressU] = 1;  // wrap
    t[kTssAddressV] = 1;
    t[kTssMagFilter] = kTexfPoint;
    t[kTssMinFilter] = kTexfPoint;
    t[kTssMipFilter] = kTexfNone;
  }
}

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

float BitsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::unique_ptr<Device> Device::Create(plat::GameWindow& window, const DeviceParams& params,
                                       std::string* error) {
  return CreateThreadedGlDevice(window, params, error);
}

void Device::DrawQuadsUP(int quads, const ScreenVertex* corners) {
  if (quads <= 0 || corners == nullptr) return;
  static constexpr int kOrder[6] = {0, 1, 2, 3, 2, 1};
  const size_t count = static_cast<size_t>(quads);
  // Grows but never shrinks, so the draw below counts from quads and not from the vector's size.
  if (quad_list_.size() < count * 6) quad_list_.resize(count * 6);
  ScreenVertex* out = quad_list_.data();
  for (size_t q = 0; q < count; ++q) {
    for (int i = 0; i < 6; ++i) out[q * 6 + i] = corners[q * 4 + kOrder[i]];
  }
  DrawPrimitiveUP(kPtTriangleList, 2 * quads, out);
}

}  // namespace gfx
