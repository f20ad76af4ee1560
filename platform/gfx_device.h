// The graphics device: the subset of a Direct3D 8 device the engine draws with (render and
// texture-stage states, transforms, one directional light, textures, render targets, clears,
// pre-transformed and world vertices, read-back), one OpenGL 3.3 core implementation on the
// game window and a recording double (platform/gfx_recording_device.h).
//
// Rules every implementation keeps: the back buffer is the engine's own persistent 640x480
// target, copied to the window at Present; every target is stored top-down (row 0 is the top,
// v = 0 is the top of every texture); pre-transformed vertices have pixel centres at integer
// coordinates and are clipped to the viewport; colour and alpha blend with the same factors;
// textures wrap and have no mip levels; with no texture set, stage 0 passes the vertex colour;
// setting a render target resets the viewport to the whole target.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dxm.h"
#include "platform/gfx_types.h"
#include "platform/window.h"

namespace gfx {

// The back buffer keeps the engine's screen size whatever the window's size is.
constexpr int kBackBufferWidth = 640;
constexpr int kBackBufferHeight = 480;

// The largest 4:3 rectangle centred in a surface of that size (the letterbox of Present).
Rect LetterboxRect(int surface_width, int surface_height);

// A colour or depth surface: the back buffer, its depth buffer, level 0 of a render-target
// texture or a depth surface of its own.
class Surface {
 public:
  virtual ~Surface() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual Format GetFormat() const = 0;
};

class Texture {
 public:
  virtual ~Texture() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual Format GetFormat() const = 0;
  // Level 0 as a colour surface: render targets only, else null.
  virtual Surface* GetSurface() = 0;
  // Replaces all texels of level 0, rows top first, in the texture's own format (32-bit
  // 0xAARRGGBB or the 16-bit layouts), tightly packed.
  virtual void Upload(const void* texels) = 0;
};

enum DeviceType : int { kDeviceHal = 1, kDeviceRef = 2, kDeviceSw = 3 };

struct DeviceParams {
  int width = kBackBufferWidth;
  int height = kBackBufferHeight;
  bool full_screen = false;
  bool auto_depth = true;           // a depth buffer with the back buffer
  int back_buffer_count = 2;
  bool refresh_60 = false;          // full screen at 60 Hz asked for
  DeviceType type = kDeviceHal;
  bool hardware_vertex_processing = true;
};

// What a device does of the old fixed-function capabilities that still mean something on GL,
// one bit each (Caps::features).
enum CapFeature : uint64_t {
  kCapHardwareRasterization = 1ull << 0,  // the renderer is no software one
  kCapClipTransformed = 1ull << 1,        // pre-transformed vertices clipped
  kCapColorWriteEnable = 1ull << 2,
  kCapCullCcw = 1ull << 3,
  kCapCullCw = 1ull << 4,
  kCapMaskZ = 1ull << 5,
  kCapAnisotropy = 1ull << 6,
  kCapAntialiasEdges = 1ull << 7,
  kCapColorPerspective = 1ull << 8,
  kCapDither = 1ull << 9,
  kCapFogRange = 1ull << 10,
  kCapFogTable = 1ull << 11,
  kCapFogVertex = 1ull << 12,
  kCapZBias = 1ull << 13,
  kCapAlphaGouraudBlend = 1ull << 14,
  kCapColorGouraudRgb = 1ull << 15,
  kCapFogGouraud = 1ull << 16,
  kCapSpecularGouraudRgb = 1ull << 17,
  kCapTextureAlpha = 1ull << 18,
  kCapAlphaPalette = 1ull << 19,
  kCapCubeMap = 1ull << 20,
  kCapMipCubeMap = 1ull << 21,
  kCapMipMap = 1ull << 22,
  kCapMipVolumeMap = 1ull << 23,
  kCapMagFlatCubic = 1ull << 24,
  kCapMagAnisotropic = 1ull << 25,
  kCapMagLinear = 1ull << 26,
  kCapMagPoint = 1ull << 27,
  kCapMinAnisotropic = 1ull << 28,
  kCapMinLinear = 1ull << 29,
  kCapMinPoint = 1ull << 30,
  kCapLineAlphaCompare = 1ull << 31,
  kCapLineBlend = 1ull << 32,
  kCapLineFog = 1ull << 33,
  kCapLineTexture = 1ull << 34,
  kCapLineZTest = 1ull << 35,
  kCapDirectionalLights = 1ull << 36,
  kCapLocalViewer = 1ull << 37,
  kCapMaterialSource = 1ull << 38,  // the vertex colour as a material source
  kCapPositionalLights = 1ull << 39,
  kCapTexGen = 1ull << 40,
  kCapTweening = 1ull << 41,
};

struct Caps {
  DeviceType type = kDeviceHal;
  bool render_windowed = true;
  int max_texture_width = 0;
  int max_texture_height = 0;
  uint64_t features = 0;  // CapFeature bits
  int max_texture_blend_stages = 0;
  int max_simultaneous_textures = 0;
  int max_streams = 0;
  int max_active_lights = 0;
  int max_user_clip_planes = 0;
  int max_vertex_blend_matrices = 0;
  std::string vendor, renderer, version;
};

enum CooperativeLevel : int { kCoopOk = 0, kCoopLost = 1, kCoopNotReset = 2 };

class Device {
 public:
  virtual ~Device() = default;

  // An OpenGL 3.3 core device on the window, its context current on a render thread of its
  // own (platform/gfx_gl_thread.h), with the back buffer cleared to opaque black and the
  // default states. Null, with the reason in *error, when the display offers no such
  // context.
  static std::unique_ptr<Device> Create(plat::GameWindow& window, const DeviceParams& params,
                                        std::string* error);
  static std::unique_ptr<Device> Create(plat::GameWindow& window, std::string* error) {
    return Create(window, DeviceParams{}, error);
  }

  virtual Caps GetCaps() = 0;
  virtual CooperativeLevel TestCooperativeLevel() = 0;
  // Back to the default states and the back buffer, with the new parameters. Render targets
  // and depth surfaces must be released before and made again after, as for Direct3D.
  virtual bool Reset(const DeviceParams& params) = 0;

  virtual void BeginScene() = 0;
  virtual void EndScene() = 0;
  // Copies the back buffer to the window (letterboxed) and shows it; false when the device
  // was lost.
  virtual bool Present() = 0;

  virtual void SetRenderState(RenderState state, uint32_t value) = 0;
  virtual uint32_t GetRenderState(RenderState state) const = 0;
  virtual void SetTextureStageState(int stage, TextureStageState state, uint32_t value) = 0;
  virtual uint32_t GetTextureStageState(int stage, TextureStageState state) const = 0;
  virtual void SetTransform(TransformKind kind, const dxm::Matrix& m) = 0;
  virtual dxm::Matrix GetTransform(TransformKind kind) const = 0;
  virtual void SetViewport(const Viewport& viewport) = 0;
  virtual Viewport GetViewport() const = 0;
  virtual void SetMaterial(const Material& material) = 0;
  virtual Material GetMaterial() const = 0;
  virtual void SetLight(int index, const Light& light) = 0;
  virtual void LightEnable(int index, bool on) = 0;

  // Null when the device refuses (a size of 0 or above its maximum).
  virtual std::unique_ptr<Texture> CreateTexture(int width, int height, Format format,
                                                 bool render_target) = 0;
  virtual std::unique_ptr<Surface> CreateDepthStencilSurface(int width, int height) = 0;
  virtual Surface* BackBuffer() = 0;
  // Null when the device has no depth buffer.
  virtual Surface* BackDepth() = 0;
  // A null colour keeps the current colour target (the depth changes all the same).
  virtual void SetRenderTarget(Surface* color, Surface* depth) = 0;
  virtual Surface* GetRenderTarget() const = 0;
  virtual Surface* GetDepthStencilSurface() const = 0;
  // Without rectangles the whole viewport; with them, their parts inside the viewport.
  virtual void Clear(int rect_count, const Rect* rects, unsigned flags, uint32_t argb,
                     float z) = 0;
  void Clear(unsigned flags, uint32_t argb, float z) { Clear(0, nullptr, flags, argb, z); }

  virtual void SetTexture(int stage, Texture* texture) = 0;
  virtual void DrawPrimitiveUP(PrimitiveType type, int primitives, const ScreenVertex* v) = 0;
  virtual void DrawPrimitiveUP(PrimitiveType type, int primitives, const WorldVertex* v) = 0;
  virtual void DrawIndexedPrimitiveUP(PrimitiveType type, int primitives,
                                      const uint32_t* indices, const MeshVertex* v,
                                      int vertex_count) = 0;
  // Quads of four vertices each (corners left top, right top, left bottom, right bottom): the
  // triangle list of corners 0 1 2 and 3 2 1 of every quad in order, drawn as that list is.
  // This form expands the list and draws it with DrawPrimitiveUP; a device may send the
  // corners alone.
  virtual void DrawQuadsUP(int quads, const ScreenVertex* corners);

  // Pixels of a colour surface as 0xAARRGGBB, rows top first.
  virtual std::vector<uint32_t> ReadPixels(Surface* surface, const Rect& rect) = 0;
  // Level 0 of a texture as 0xAARRGGBB, rows top first.
  virtual std::vector<uint32_t> ReadTexture(Texture* texture) = 0;
  std::vector<uint32_t> ReadBackBuffer(const Rect& rect) { return ReadPixels(BackBuffer(), rect); }

  // The halves of Present (tests read the window between them), the display's pacing and the
  // window's own pixels as the last CopyToWindow left them.
  virtual void CopyToWindow() {}
  virtual void SwapWindow() {}
  // 0: Present returns at once; 1: it waits for the display's refresh. False when refused.
  virtual bool SetSwapInterval(int interval) { return interval == 0; }
  virtual std::vector<uint32_t> ReadWindow(const Rect& rect) { return {}; }
  // The window's drawable size the next window copy and read use, for a device whose calls
  // run on a thread other than the window's (the window is only read where it is resized).
  // A device that was never given one reads the window itself.
  virtual void SetWindowDrawableSize(int width, int height) {}
  virtual void MakeCurrent() {}
  // For measurements only: draws still run the whole submission (state, upload, vertex
  // processing) but the driver rasterizes nothing, so the engine's own cost shows apart.
  virtual void SetRasterizerDiscard(bool on) {}
  // For a run no one watches (a replay played headless at full speed): clears, draws and
  // presents reach no driver at all, while states, targets, textures and read-backs keep
  // working, so everything the engine computes while it draws is computed the same.
  virtual void SetDrawless(bool on) {}

 private:
  // The expanded triangle list of DrawQuadsUP, kept for the next frame.
  std::vector<ScreenVertex> quad_list_;
};

}  // namespace gfx
