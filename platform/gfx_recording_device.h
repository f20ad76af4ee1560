// The graphics device's test double: keeps every state as a device would, draws nothing,
// writes each call to a log and keeps the vertices of every draw, and lets a test refuse
// textures, lose the device or fail a Present.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx_device.h"

namespace gfx {

class RecordingDevice : public Device {
 public:
  struct DrawRecord {
    std::string kind;  // "screen", "world" or "mesh"
    PrimitiveType type = kPtTriangleList;
    int primitives = 0;
    Texture* texture = nullptr;
    Surface* target = nullptr;
    std::vector<ScreenVertex> screen;
    std::vector<WorldVertex> world;
  };

  explicit RecordingDevice(const DeviceParams& params = {});
  ~RecordingDevice() override;

  Caps GetCaps() override { return caps; }
  CooperativeLevel TestCooperativeLevel() override;
  bool Reset(const DeviceParams& params) override;
  void BeginScene() override { Note("BeginScene"); }
  void EndScene() override { Note("EndScene"); }
  bool Present() override;

  void SetRenderState(RenderState state, uint32_t value) override;
  uint32_t GetRenderState(RenderState state) const override {
    return InRange(state) ? states_.rs[state] : 0;
  }
  void SetTextureStageState(int stage, TextureStageState state, uint32_t value) override;
  uint32_t GetTextureStageState(int stage, TextureStageState state) const override {
    return InRange(stage, state) ? states_.tss[stage][state] : 0;
  }
  void SetTransform(TransformKind kind, const dxm::Matrix& m) override;
  dxm::Matrix GetTransform(TransformKind kind) const override;
  void SetViewport(const Viewport& viewport) override;
  Viewport GetViewport() const override { return viewport_; }
  void SetMaterial(const Material& material) override;
  Material GetMaterial() const override { return material_; }
  void SetLight(int index, const Light& light) override;
  void LightEnable(int index, bool on) override;
  const Light& GetLight() const { return light_; }
  bool LightEnabled() const { return light_on_; }

  std::unique_ptr<Texture> CreateTexture(int width, int height, Format format,
                                         bool render_target) override;
  std::unique_ptr<Surface> CreateDepthStencilSurface(int width, int height) override;
  Surface* BackBuffer() override { return back_color_.get(); }
  Surface* BackDepth() override { return back_depth_.get(); }
  void SetRenderTarget(Surface* color, Surface* depth) override;
  Surface* GetRenderTarget() const override { return target_color_; }
  Surface* GetDepthStencilSurface() const override { return target_depth_; }
  using Device::Clear;
  void Clear(int rect_count, const Rect* rects, unsigned flags, uint32_t argb, float z) override;

  void SetTexture(int stage, Texture* texture) override;
  Texture* GetTexture() const { return texture_; }
  void DrawPrimitiveUP(PrimitiveType type, int primitives, const ScreenVertex* v) override;
  void DrawPrimitiveUP(PrimitiveType type, int primitives, const WorldVertex* v) override;
  void DrawIndexedPrimitiveUP(PrimitiveType type, int primitives, const uint32_t* indices,
                              const MeshVertex* v, int vertex_count) override;

  std::vector<uint32_t> ReadPixels(Surface* surface, const Rect& rect) override;
  std::vector<uint32_t> ReadTexture(Texture* texture) override;

  // A surface or texture going away.
  void Forget(const void* object);

  // What the test sets.
  Caps caps;
  // Asked for every texture and depth surface (width, height, render target or depth); false
  // refuses it. Null accepts every size from 1 to the caps' maximum.
  std::function<bool(int, int, bool)> accept;
  // Answers of the coming TestCooperativeLevel and Present calls (then kCoopOk and true).
  std::deque<CooperativeLevel> cooperative_levels;
  std::deque<bool> present_results;
  // Whether draws keep their vertices.
  bool keep_vertices = true;

  // What the test reads.
  std::vector<std::string> calls;
  std::vector<DrawRecord> draws;
  int resets = 0;
  int presents = 0;
  void ClearLog() {
    calls.clear();
    draws.clear();
  }

 private:
  void Note(std::string line) { calls.push_back(std::move(line)); }
  static bool InRange(RenderState state);
  static bool InRange(int stage, TextureStageState state);
  bool Accepts(int w, int h, bool depth);
  DrawRecord& NewDraw(const char* kind, PrimitiveType type, int primitives);

  StateBlock states_{};
  dxm::Matrix world_ = dxm::Identity(), view_ = dxm::Identity(), proj_ = dxm::Identity();
  Viewport viewport_{0, 0, kBackBufferWidth, kBackBufferHeight, 0.0f, 1.0f};
  Material material_;
  Light light_;
  bool light_on_ = false;
  std::unique_ptr<Surface> back_color_, back_depth_;
  Surface* target_color_ = nullptr;
  Surface* target_depth_ = nullptr;
  Texture* texture_ = nullptr;
};

}  // namespace gfx
