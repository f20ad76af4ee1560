/*
 * Stands in for a graphics device using plain memory only: state setters store their values and
 * append a line of text to the call log, and draws add a record of the texture and target bound at
 * that moment. Surfaces and textures keep a raw pointer to the device and call Forget from their
 * destructors, which clears the current bindings to them, so they must be destroyed before the
 * device. Back buffers follow the same path, which shapes the order of steps in the destructor.
 */
#include "platform/gfx_recording_device.h"

#include <cstring>

namespace gfx {
namespace {

class FakeSurface final : public Surface {
 public:
  FakeSurface(RecordingDevice* device, int w, int h, Format f)
      : device_(device), width_(w), height_(h), format_(f) {}
  ~FakeSurface() override {
    if (device_ != nullptr) device_->Forget(this);
  }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  Format GetFormat() const override { return format_; }

 private:
  RecordingDevice* device_;
  int width_, height_;
  Format format_;
};

class FakeTexture final : public Texture {
 public:
  // The texel store starts zeroed and has no row padding: 4x2 texels of kFmtA8R8G8B8 take 4 * 2 *
  // 4 = 32 bytes. A render target also owns a surface; for other textures GetSurface returns null.
  FakeTexture(RecordingDevice* device, int w, int h, Format f, bool rt)
      : device_(device), width_(w), height_(h), format_(f),
        texels_(static_cast<size_t>(w) * h * BytesPerTexel(f)) {
    if (rt) surface_ = std::make_unique<FakeSurface>(device, w, h, f);
  }
  ~FakeTexture() override {
    // Destroying the surface runs its own Forget, which moves a colour target bound to it back to
    // the back buffer.
    surface_.reset();
    device_->Forget(this);
  }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  Format GetFormat() const override { return format_; }
  Surface* GetSurface() override { return surface_.get(); }
  void Upload(const void* texels) override {
    // Reads exactly the store's size, so the caller must pass the whole picture, tightly packed.
    std::memcpy(texels_.data(), texels, texels_.size());
  }
  const std::vector<uint8_t>& Texels() const { return texels_; }

 private:
  RecordingDevice* device_;
  int width_, height_;
  Format format_;
  std::vector<uint8_t> texels_;
  std::unique_ptr<FakeSurface> surface_;
};

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

}  // namespace

RecordingDevice::RecordingDevice(const DeviceParams& params) {
  caps.max_texture_width = caps.max_texture_height = 4096;
  caps.type = params.type;
  back_color_ = std::make_unique<FakeSurface>(this, kBackBufferWidth, kBackBufferHeight,
                                              kFmtA8R8G8B8);
  if (params.auto_depth) {
    back_depth_ = std::make_unique<FakeSurface>(this, kBackBufferWidth, kBackBufferHeight,
                                                kFmtD16);
  }
  // Must follow the creation of the depth buffer, whose presence decides the default depth test.
  states_.SetDefaults(back_depth_ != nullptr);
  target_color_ = back_color_.get();
  target_depth_ = back_depth_.get();
}

RecordingDevice::~RecordingDevice() {
  // Released here rather than with the members: each surface calls Forget, which reads and writes
  // the target pointers, and those are declared later and so would be gone first.
  back_color_.reset();
  back_depth_.reset();
}

// Compares addresses only, since the object is already being destroyed. When the back buffer
// itself goes, unique_ptr::reset has cleared back_color_ before the delete, so the colour target
// becomes null and not a dangling pointer.
void RecordingDevice::Forget(const void* object) {
  if (target_color_ == object) target_color_ = back_color_.get();
  if (target_depth_ == object) target_depth_ = nullptr;
  if (texture_ == object) texture_ = nullptr;
}

CooperativeLevel RecordingDevice::TestCooperativeLevel() {
  CooperativeLevel level = kCoopOk;
  if (!cooperative_levels.empty()) {
    level = cooperative_levels.front();
    cooperative_levels.pop_front();
  }
  Note("TestCooperativeLevel " + std::to_string(level));
  return level;
}

// Does not report failure. Render states, targets, viewport and the texture binding return to
// their starting values; the colour back buffer, transforms, material, light and existing textures
// carry over.
bool RecordingDevice::Reset(const DeviceParams& params) {
  ++resets;
  Note(std::string("Reset ") + (params.full_screen ? "full" : "window"));
  target_depth_ = nullptr;
  back_depth_.reset();
  if (params.auto_depth) {
    back_depth_ = std::make_unique<FakeSurface>(this, kBackBufferWidth, kBackBufferHeight,
                                                kFmtD16);
  }
  states_.SetDefaults(back_depth_ != nullptr);
  target_color_ = back_color_.get();
  target_depth_ = back_depth_.get();
  viewport_ = {0, 0, kBackBufferWidth, kBackBufferHeight, 0.0f, 1.0f};
  texture_ = nullptr;
  return true;
}

bool RecordingDevice::Present() {
  ++presents;
  bool ok = true;
  if (!present_results.empty()) {
    ok = present_results.front();
    present_results.pop_front();
  }
  Note(std::string("Present ") + (ok ? "ok" : "failed"));
  return ok;
}

// Out-of-range indexes are ignored as the GL device ignores them, so code that passes one
// fails the same way under both (and never writes outside the state block).
bool RecordingDevice::InRange(RenderState state) {
  return state >= 0 && state < kRenderStateCount;
}

bool RecordingDevice::InRange(int stage, TextureStageState state) {
  return stage >= 0 && stage < kTextureStages && state >= 0 && state < kTextureStageStateCount;
}

void RecordingDevice::SetRenderState(RenderState state, uint32_t value) {
  if (!InRange(state)) return;
  states_.rs[state] = value;
  Note("RS " + std::to_string(state) + " " + std::to_string(value));
}

void RecordingDevice::SetTextureStageState(int stage, TextureStageState state, uint32_t value) {
  if (!InRange(stage, state)) return;
  states_.tss[stage][state] = value;
  Note("TSS " + std::to_string(stage) + " " + std::to_string(state) + " " +
       std::to_string(value));
}

// Any kind but view and projection lands in the world matrix, and GetTransform reads by the same
// rule. The log gives the kind without the matrix.
void RecordingDevice::SetTransform(TransformKind kind, const dxm::Matrix& m) {
  if (kind == kTsView) view_ = m;
  else if (kind == kTsProjection) proj_ = m;
  else world_ = m;
  Note("SetTransform " + std::to_string(kind));
}

dxm::Matrix RecordingDevice::GetTransform(TransformKind kind) const {
  if (kind == kTsView) return view_;
  if (kind == kTsProjection) return proj_;
  return world_;
}

void RecordingDevice::SetViewport(const Viewport& viewport) {
  viewport_ = viewport;
  Note("SetViewport " + std::to_string(viewport.x) + "," + std::to_string(viewport.y) + "," +
       std::to_string(viewport.width) + "," + std::to_string(viewport.height));
}

void RecordingDevice::SetMaterial(const Material& material) {
  material_ = material;
  Note("SetMaterial");
}

void RecordingDevice::SetLight(int index, const Light& light) {
  // Only light 0 is remembered; other indexes reach the log alone.
  if (index == 0) light_ = light;
  Note("SetLight " + std::to_string(index));
}

void RecordingDevice::LightEnable(int index, bool on) {
  if (index == 0) light_on_ = on;
  Note("LightEnable " + std::to_string(index) + " " + std::to_string(on ? 1 : 0));
}

// The size limits come first, so accept is asked only about sizes that fit the caps: a width of
// 4097 is refused under the starting 4096 without a call.
bool RecordingDevice::Accepts(int w, int h, bool depth) {
  if (w <= 0 || h <= 0 || w > caps.max_texture_width || h > caps.max_texture_height) {
    return false;
  }
  return accept == nullptr || accept(w, h, depth);
}

std::unique_ptr<Texture> RecordingDevice::CreateTexture(int width, int height, Format format,
                                                        bool render_target) {
  bool ok = Accepts(width, height, false);
  // Logged before the refusal returns, so failed attempts show up too, as in "CreateTexture 64x32
  // 21 rt refused".
  Note("CreateTexture " + std::to_string(width) + "x" + std::to_string(height) + " " +
       std::to_string(format) + (render_target ? " rt" : "") + (ok ? "" : " refused"));
  if (!ok) return nullptr;
  return std::make_unique<FakeTexture>(this, width, height, format, render_target);
}

std::unique_ptr<Surface> RecordingDevice::CreateDepthStencilSurface(int width, int height) {
  bool ok = Accepts(width, height, true);
  Note("CreateDepthStencilSurface " + std::to_string(width) + "x" + std::to_string(height) +
       (ok ? "" : " refused"));
  if (!ok) return nullptr;
  return std::make_unique<FakeSurface>(this, width, height, kFmtD16);
}

// A null colour keeps the current target, while a null depth unbinds the depth buffer. The
// viewport is set to the whole colour target each time, even when that was kept, so a smaller one
// must be set afterwards.
void RecordingDevice::SetRenderTarget(Surface* color, Surface* depth) {
  if (color != nullptr) target_color_ = color;
  target_depth_ = depth;
  viewport_ = {0, 0, target_color_->Width(), target_color_->Height(), 0.0f, 1.0f};
  Note(std::string("SetRenderTarget ") + (color == back_color_.get() ? "back" : color ? "texture" : "keep") +
       (depth == nullptr ? " nodepth" : ""));
}

void RecordingDevice::Clear(int rect_count, const Rect* rects, unsigned flags, uint32_t argb,
                            float z) {
  std::string line = "Clear " + std::to_string(flags) + " " + Hex(argb);
  // A count given with null rects adds nothing to the line. The depth value z is not logged.
  for (int i = 0; i < rect_count && rects != nullptr; ++i) {
    line += " [" + std::to_string(rects[i].x) + "," + std::to_string(rects[i].y) + "," +
            std::to_string(rects[i].width) + "," + std::to_string(rects[i].height) + "]";
  }
  Note(line);
}

void RecordingDevice::SetTexture(int stage, Texture* texture) {
  if (stage == 0) texture_ = texture;
  Note(std::string("SetTexture ") + (texture != nullptr ? "texture" : "none"));
}

RecordingDevice::DrawRecord& RecordingDevice::NewDraw(const char* kind, PrimitiveType type,
                                                       int primitives) {
  Note(std::string("Draw ") + kind + " " + std::to_string(type) + " " +
       std::to_string(primitives));
  // The reference lasts only until the next draw, since the vector may move its records as it
  // grows.
  DrawRecord& d = draws.emplace_back();
  d.kind = kind;
  d.type = type;
  d.primitives = primitives;
  d.texture = texture_;
  d.target = target_color_;
  return d;
}

void RecordingDevice::DrawPrimitiveUP(PrimitiveType type, int primitives, const ScreenVertex* v) {
  DrawRecord& d = NewDraw("screen", type, primitives);
  // The count follows from the type: two triangles take 6 vertices as a list and 4 as a strip.
  if (keep_vertices) d.screen.assign(v, v + VertexCount(type, primitives));
}

void RecordingDevice::DrawPrimitiveUP(PrimitiveType type, int primitives, const WorldVertex* v) {
  DrawRecord& d = NewDraw("world", type, primitives);
  if (keep_vertices) d.world.assign(v, v + VertexCount(type, primitives));
}

void RecordingDevice::DrawIndexedPrimitiveUP(PrimitiveType type, int primitives,
                                             const uint32_t*, const MeshVertex*, int) {
  NewDraw("mesh", type, primitives);
}

std::vector<uint32_t> RecordingDevice::ReadPixels(Surface*, const Rect& rect) {
  return std::vector<uint32_t>(static_cast<size_t>(rect.width) * rect.height, 0);
}

std::vector<uint32_t> RecordingDevice::ReadTexture(Texture* texture) {
  // The cast needs a texture made by this class's CreateTexture.
  auto* t = static_cast<FakeTexture*>(texture);
  if (t == nullptr) return {};
  std::vector<uint32_t> out(static_cast<size_t>(t->Width()) * t->Height());
  // Two-byte formats are not converted: their result has the right length but stays zero.
  if (BytesPerTexel(t->GetFormat()) == 4) std::memcpy(out.data(), t->Texels().data(), out.size() * 4);
  return out;
}

}  // namespace gfx
