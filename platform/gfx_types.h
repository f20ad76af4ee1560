// The vocabulary of the graphics device: render states, texture-stage states and their values,
// vertex layouts, materials, lights and formats. The numbers are the ones Direct3D 8 used, so
// that the drawing code reads as its descriptions do and logs compare with them.
#pragma once

#include <cstdint>

#include "platform/dxm.h"

namespace gfx {

enum RenderState : int {
  kRsZEnable = 7,
  kRsShadeMode = 9,
  kRsZWriteEnable = 14,
  kRsAlphaTestEnable = 15,
  kRsSrcBlend = 19,
  kRsDestBlend = 20,
  kRsCullMode = 22,
  kRsZFunc = 23,
  kRsAlphaRef = 24,
  kRsAlphaFunc = 25,
  kRsAlphaBlendEnable = 27,
  kRsFogEnable = 28,
  kRsSpecularEnable = 29,
  kRsFogColor = 34,
  kRsFogTableMode = 35,
  kRsFogStart = 36,  // a float's bits
  kRsFogEnd = 37,    // a float's bits
  kRsLighting = 137,
  kRsAmbient = 139,
  kRsFogVertexMode = 140,
  kRsColorVertex = 141,
};
// Render-state numbers stay below this.
constexpr int kRenderStateCount = 256;

enum TextureStageState : int {
  kTssColorOp = 1,
  kTssColorArg1 = 2,
  kTssColorArg2 = 3,
  kTssAlphaOp = 4,
  kTssAlphaArg1 = 5,
  kTssAlphaArg2 = 6,
  kTssAddressU = 13,
  kTssAddressV = 14,
  kTssMagFilter = 16,
  kTssMinFilter = 17,
  kTssMipFilter = 18,
};
constexpr int kTextureStageStateCount = 32;

enum Blend : uint32_t {
  kBlendZero = 1,
  kBlendOne = 2,
  kBlendSrcColor = 3,
  kBlendInvSrcColor = 4,
  kBlendSrcAlpha = 5,
  kBlendInvSrcAlpha = 6,
  kBlendDestAlpha = 7,
  kBlendInvDestAlpha = 8,
  kBlendDestColor = 9,
  kBlendInvDestColor = 10,
};

enum TextureOp : uint32_t {
  kTopDisable = 1,
  kTopSelectArg1 = 2,
  kTopSelectArg2 = 3,
  kTopModulate = 4,
  kTopAdd = 7,
};

enum TextureArg : uint32_t {
  kTaDiffuse = 0,
  kTaCurrent = 1,
  kTaTexture = 2,
};

enum TextureFilter : uint32_t { kTexfNone = 0, kTexfPoint = 1, kTexfLinear = 2 };

enum Cmp : uint32_t {
  kCmpNever = 1,
  kCmpLess = 2,
  kCmpEqual = 3,
  kCmpLessEqual = 4,
  kCmpGreater = 5,
  kCmpNotEqual = 6,
  kCmpGreaterEqual = 7,
  kCmpAlways = 8,
};

enum Cull : uint32_t { kCullNone = 1, kCullCw = 2, kCullCcw = 3 };
enum Shade : uint32_t { kShadeFlat = 1, kShadeGouraud = 2 };
enum FogMode : uint32_t { kFogNone = 0, kFogExp = 1, kFogExp2 = 2, kFogLinear = 3 };

enum Format : int {
  kFmtUnknown = 0,
  kFmtA8R8G8B8 = 21,
  kFmtX8R8G8B8 = 22,
  kFmtR5G6B5 = 23,
  kFmtA1R5G5B5 = 25,
  kFmtA4R4G4B4 = 26,
  kFmtD16 = 80,
};
// Bytes of one texel of a colour format (4 or 2).
int BytesPerTexel(Format format);

enum TransformKind : int { kTsView = 2, kTsProjection = 3, kTsWorld = 256 };
enum PrimitiveType : int { kPtTriangleList = 4, kPtTriangleStrip = 5, kPtTriangleFan = 6 };
// Vertices a primitive count takes.
int VertexCount(PrimitiveType type, int primitives);

// Clear flags.
enum ClearFlags : unsigned { kClearTarget = 0x1, kClearZBuffer = 0x2, kClearStencil = 0x4 };

// Pre-transformed: x, y in render-target pixels (pixel centres at integers), z 0..1, rhw.
struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t diffuse;   // 0xAARRGGBB
  uint32_t specular;  // alpha: the fog factor while fog is on
  float u, v;
};
static_assert(sizeof(ScreenVertex) == 32);

// Untransformed, with its own colour (lighting, when on, sees no normal).
struct WorldVertex {
  float x, y, z;
  uint32_t diffuse;
  uint32_t specular;
  float u, v;
};
static_assert(sizeof(WorldVertex) == 28);

// Untransformed with a normal: the vertices of meshes, lit with the material.
struct MeshVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
static_assert(sizeof(MeshVertex) == 32);

struct ColorValue {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
  bool operator==(const ColorValue&) const = default;
};

struct Material {
  ColorValue diffuse, ambient, specular, emissive;
  float power = 0.0f;
  bool operator==(const Material&) const = default;
};

enum LightType : int { kLightPoint = 1, kLightSpot = 2, kLightDirectional = 3 };

struct Light {
  int type = kLightDirectional;
  ColorValue diffuse, specular, ambient;
  dxm::Vec3 position, direction;
  float range = 0.0f, falloff = 0.0f;
  float attenuation0 = 0.0f, attenuation1 = 0.0f, attenuation2 = 0.0f;
  float theta = 0.0f, phi = 0.0f;
};

// A rectangle of pixels, top-left origin.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  float min_z = 0.0f, max_z = 1.0f;
  bool operator==(const Viewport&) const = default;
};

constexpr int kTextureStages = 8;

// Every render and texture-stage state of a device.
struct StateBlock {
  uint32_t rs[kRenderStateCount];
  uint32_t tss[kTextureStages][kTextureStageStateCount];
  // The values a new or reset device starts with; the depth test is on only with a depth
  // buffer.
  void SetDefaults(bool depth_buffer);
};

// A float render state travels as its bits.
uint32_t FloatBits(float f);
float BitsFloat(uint32_t bits);

}  // namespace gfx
