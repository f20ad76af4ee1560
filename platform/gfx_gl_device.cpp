// The OpenGL 3.3 core implementation of the graphics device. One shader program stands for the
// fixed-function pipeline states the engine uses; states reach GL lazily, at the next draw.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gfx_device.h"
#include "platform/gfx_gl_thread.h"
#include "platform/gfx_spares.h"

namespace gfx {
namespace {

// Mesa's and the other software rasterizers name themselves in GL_RENDERER.
bool IsSoftwareRenderer(const std::string& renderer) {
  // A case-sensitive substring search, since the renderer string usually carries more than the
  // bare name. GetCaps uses the answer for the hardware rasterization bit.
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SWR"}) {
    if (renderer.find(name) != std::string::npos) return true;
  }
  return false;
}

// Vertex kinds as the shader knows them.
enum VertexKind : int { kScreenKind = 0, kWorldKind = 1, kMeshKind = 2 };
// Sizes the program numbering below: a slot under kKinds is the full program, with fog, of the
// vertex kind with the same number.
constexpr int kKinds = 3;
// The spare textures and depth buffers the device keeps (see platform/gfx_spares.h): room for a
// play's pictures, targets and texts.
constexpr size_t kSpareBytes = size_t{32} << 20;
constexpr size_t kSpareObjects = 512;

// The programs: every vertex kind with the fog stage and without it, and the screen kind once
// more with one colour a triangle (for quads whose four corners share it). The software
// rasterizer sets up and interpolates every input a fragment program reads, so a program
// reads no fog factor while fog is off and no colour gradient a quad does not have.
constexpr int kFlatFog = 2 * kKinds;
// Eight slots: 0 to 2 are the three kinds with fog, 3 to 5 the same without, 6 and 7 the flat
// screen programs with and without fog. The initializer lists of program_dirty_ and
// applied_has_tex_ spell out eight values and must grow with this number.
constexpr int kPrograms = 2 * kKinds + 2;
// What a program slot stands for; BuildProgram turns it into the three defines at the head of the
// shaders.
struct ProgramKind {
  int kind;
  bool fog, flat;
};
// The inverse of ProgramOf. Slot 4 gives 4 % 3 = 1, the world kind, without fog because 4 is not
// below 3; slot 7 gives the flat screen program without fog.
constexpr ProgramKind ProgramKindOf(int program) {
  if (program >= kFlatFog) return {kScreenKind, program == kFlatFog, true};
  return {program % kKinds, program < kKinds, false};
}
// A flat program exists for the screen kind alone, so kind is ignored when flat is set. The world
// kind without fog is 1 + 3 = slot 4.
constexpr int ProgramOf(int kind, bool fog, bool flat) {
  return flat ? kFlatFog + (fog ? 0 : 1) : kind + (fog ? 0 : kKinds);
}

// Whether every quad's four corners carry one diffuse colour and the plain rhw of 1: then the
// colour interpolated across either triangle is that colour exactly, bit for bit what one
// colour a triangle gives.
bool CornersShareColour(const ScreenVertex* corners, size_t quads) {
  // Stops at the first quad that differs, so a mixed batch costs little. Specular is not compared:
  // its alpha feeds the fog factor, which stays interpolated in the flat programs too.
  for (size_t q = 0; q < quads; ++q) {
    const ScreenVertex* c = corners + q * 4;
    const uint32_t d = c[0].diffuse;
    if (c[1].diffuse != d || c[2].diffuse != d || c[3].diffuse != d) return false;
    if (c[0].rhw != 1.0f || c[1].rhw != 1.0f || c[2].rhw != 1.0f || c[3].rhw != 1.0f) {
      return false;
    }
  }
  return true;
}

// Compiled per program (KIND 0 screen, 1 world, 2 mesh; FOG 1 with the fog factor; COLOUR
// smooth or flat): the software rasterizer runs both sides of a branch, so no kind pays for
// another's transform and lighting.
const char* const kVertexShader = R"(
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec4 a_diffuse;
layout(location = 2) in vec4 a_specular;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec3 a_normal;
uniform vec4 u_viewport;
uniform mat4 u_world;
uniform mat4 u_view;
uniform mat4 u_proj;
uniform bool u_lighting;
uniform bool u_color_vertex;
uniform vec3 u_ambient;
uniform vec4 u_mat_diffuse;
uniform vec3 u_mat_ambient;
uniform vec3 u_mat_emissive;
uniform bool u_light_on;
uniform vec3 u_light_dir;
uniform vec3 u_light_diffuse;
uniform vec3 u_light_ambient;
uniform bool u_fog;
uniform float u_fog_start;
uniform float u_fog_end;
COLOUR out vec4 v_color;
out vec2 v_uv;
#if FOG
out float v_fog;
#endif
void main() {
  v_uv = a_uv;
#if KIND == 0
  // Pixel centres at integers: +0.5 to GL's; the viewport is the clip rectangle.
  float w = a_pos.w > 0.0 ? 1.0 / a_pos.w : 1.0;
  vec2 ndc = (a_pos.xy + 0.5 - u_viewport.xy) / u_viewport.zw * 2.0 - 1.0;
  gl_Position = vec4(ndc * w, (2.0 * a_pos.z - 1.0) * w, w);
  v_color = a_diffuse;
#if FOG
  v_fog = a_specular.a;
#endif
#else
  vec4 eye = u_view * (u_world * vec4(a_pos.xyz, 1.0));
  vec4 clip = u_proj * eye;
  // Top-down storage: the screen's top is GL's row 0.
  gl_Position = vec4(clip.x, -clip.y, 2.0 * clip.z - clip.w, clip.w);
#if KIND == 1
  vec4 vertex_color = a_diffuse;
#else
  vec4 vertex_color = vec4(1.0);
#endif
  if (u_lighting) {
#if KIND == 1
    vec4 md = u_color_vertex ? vertex_color : u_mat_diffuse;
#else
    vec4 md = u_mat_diffuse;
#endif
    vec3 lit = u_mat_emissive + u_mat_ambient * u_ambient;
    if (u_light_on) {
      lit += u_mat_ambient * u_light_ambient;
#if KIND == 2
      mat3 wv = mat3(u_view) * mat3(u_world);
      vec3 n = transpose(inverse(wv)) * a_normal;
      vec3 l = normalize(mat3(u_view) * u_light_dir);
      lit += md.rgb * u_light_diffuse * max(0.0, dot(n, -l));
#endif
    }
    v_color = vec4(clamp(lit, 0.0, 1.0), md.a);
  } else {
    v_color = vertex_color;
  }
#if FOG
  v_fog = u_fog ? clamp((u_fog_end - abs(eye.z)) / (u_fog_end - u_fog_start), 0.0, 1.0) : 1.0;
#endif
#endif
}
)";

const char* const kFragmentShader = R"(
COLOUR in vec4 v_color;
in vec2 v_uv;
#if FOG
in float v_fog;
#endif
uniform sampler2D u_tex;
uniform bool u_has_tex;
uniform ivec3 u_color_stage;
uniform ivec3 u_alpha_stage;
uniform bool u_alpha_test;
uniform int u_alpha_func;
uniform int u_alpha_ref;
uniform bool u_fog_on;
uniform vec3 u_fog_color;
out vec4 o_color;
vec4 Arg(int a, vec4 tex) { return a == 2 ? tex : v_color; }
vec4 Op(int op, vec4 a1, vec4 a2) {
  if (op == 2) return a1;
  if (op == 3) return a2;
  if (op == 4) return a1 * a2;
  if (op == 7) return min(a1 + a2, vec4(1.0));
  return v_color;
}
bool Passes(int func, int a, int ref) {
  if (func == 1) return false;
  if (func == 2) return a < ref;
  if (func == 3) return a == ref;
  if (func == 4) return a <= ref;
  if (func == 5) return a > ref;
  if (func == 6) return a != ref;
  if (func == 7) return a >= ref;
  return true;
}
void main() {
  vec3 rgb = v_color.rgb;
  float a = v_color.a;
  if (u_has_tex && u_color_stage.x != 1) {
    vec4 tex = texture(u_tex, v_uv);
    rgb = Op(u_color_stage.x, Arg(u_color_stage.y, tex), Arg(u_color_stage.z, tex)).rgb;
    if (u_alpha_stage.x != 1)
      a = Op(u_alpha_stage.x, Arg(u_alpha_stage.y, tex), Arg(u_alpha_stage.z, tex)).a;
  }
  if (u_alpha_test && !Passes(u_alpha_func, int(a * 255.0 + 0.5), u_alpha_ref)) discard;
#if FOG
  if (u_fog_on) rgb = mix(u_fog_color, rgb, v_fog);
#endif
  o_color = vec4(rgb, a);
}
)";

// Maps a blend state to GL's factor. A value with no case blends as GL_ONE, so an unknown state
// still gives GL a valid enum.
GLenum GlBlend(uint32_t b) {
  switch (b) {
    case kBlendZero: return GL_ZERO;
    case kBlendOne: return GL_ONE;
    case kBlendSrcColor: return GL_SRC_COLOR;
    case kBlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha: return GL_DST_ALPHA;
    case kBlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor: return GL_DST_COLOR;
    case kBlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

// Always shares the default with unknown values, which therefore let everything pass.
GLenum GlCompare(uint32_t c) {
  switch (c) {
    case kCmpNever: return GL_NEVER;
    case kCmpLess: return GL_LESS;
    case kCmpEqual: return GL_EQUAL;
    case kCmpLessEqual: return GL_LEQUAL;
    case kCmpGreater: return GL_GREATER;
    case kCmpNotEqual: return GL_NOTEQUAL;
    case kCmpGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum GlPrimitive(PrimitiveType t) {
  switch (t) {
    case kPtTriangleStrip: return GL_TRIANGLE_STRIP;
    case kPtTriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// The three format arguments of glTexImage2D; Upload uses the last two again to describe the
// caller's texels.
struct GlFormat {
  GLenum internal, format, type;
};

// GL_BGRA with a _REV type reads a native word from its low bits up as B, G, R, A, which is the
// 0xAARRGGBB layout, so no texel is shuffled on the CPU. The X8 format is stored as GL_RGB8 and so
// samples with alpha 1 whatever its top byte holds.
GlFormat GlFormatOf(Format f) {
  switch (f) {
    case kFmtX8R8G8B8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    case kFmtR5G6B5: return {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case kFmtA1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case kFmtA4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    default: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
  }
}

// Drops the top byte; a caller that needs the alpha takes it from argb itself. 0x00FF8000 gives
// 1.0, 128/255 = about 0.502 and 0.0.
void Rgb(uint32_t argb, float out[3]) {
  out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
}

// Surfaces and textures call back into the device when they die, so their destructors are defined
// after the whole GlDevice class.
class GlDevice;

// A drawable image handed to callers as a Surface. The depth_ flag decides both what kind of GL
// object name_ is and whether this object gives it back.
class GlSurface final : public Surface {
 public:
  // A colour surface names a GL texture (owned by its texture); a depth surface owns its
  // renderbuffer.
  GlSurface(GlDevice* device, bool depth, GLuint name, int w, int h, Format f)
      : device_(device), depth_(depth), name_(name), width_(w), height_(h), format_(f) {}
  ~GlSurface() override;
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  Format GetFormat() const override { return format_; }
  bool IsDepth() const { return depth_; }
  GLuint Name() const { return name_; }
  // A render target's colour or a depth buffer as handed out, spare or new: what it holds is
  // not yet what it starts with (transparent black, depth 1.0). The device fills it before it
  // is first drawn into, drawn from or read, unless a clear or an upload covers it whole first.
  bool Unfilled() const { return unfilled_; }
  void SetUnfilled(bool on) { unfilled_ = on; }

 private:
  // Not owned, and used by the destructor, so the device must outlive its surfaces.
  GlDevice* device_;
  bool depth_;
  // A texture name for colour, a renderbuffer name for depth. The two are separate name spaces in
  // GL, so it means nothing without depth_.
  GLuint name_;
  int width_, height_;
  Format format_;
  bool unfilled_ = false;
};

// Owns one GL texture. A render target also carries a surface that borrows the same name, and the
// presence of that surface is what marks the texture as a target later on.
class GlTexture final : public Texture {
 public:
  // Takes over name, which may be freshly made or come from the spares.
  GlTexture(GlDevice* device, GLuint name, int w, int h, Format f, bool render_target);
  ~GlTexture() override;
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  Format GetFormat() const override { return format_; }
  Surface* GetSurface() override { return surface_.get(); }
  void Upload(const void* texels) override;
  GLuint Name() const { return name_; }

 private:
  GlDevice* device_;
  GLuint name_;
  int width_, height_;
  Format format_;
  // Null for a plain texture, so GetSurface gives null there.
  std::unique_ptr<GlSurface> surface_;
};

// Setters record their values on the CPU and mark what is out of date; ApplyStates brings GL up to
// date just before a draw. Several fields therefore mirror what GL holds, and code that touches GL
// directly must correct the mirror or set the matching dirty flag, or a later draw will skip a
// call it needs. Targets and the texture are borrowed pointers, which the Forget overloads clear.
class GlDevice final : public Device {
 public:
  // Takes over the context, which the destructor deletes. No GL call happens here; Build must
  // succeed before the device is used.
  GlDevice(plat::GameWindow& window, void* context, DeviceType type)
      : window_(window), context_(context), type_(type) {}
  ~GlDevice() override;
  bool Build(const DeviceParams& params, std::string* error);

  Caps GetCaps() override;
  CooperativeLevel TestCooperativeLevel() override { return kCoopOk; }
  bool Reset(const DeviceParams& params) override;
  void BeginScene() override {}
  void EndScene() override {}
  // While drawless, neither half runs, so the frame count in swaps_ stands still too.
  bool Present() override {
    if (drawless_) return true;
    CopyToWindow();
    SwapWindow();
    return true;
  }

  void SetRenderState(RenderState state, uint32_t value) override {
    // Setting a value again leaves nothing dirty, so repeated state calls cost no GL work.
    if (state < 0 || state >= kRenderStateCount || states_.rs[state] == value) return;
    states_.rs[state] = value;
    // One state can feed both a program uniform and GL's fixed state, so both sides are marked and
    // ApplyStates compares to find what really changed.
    MarkDirty(kDirtyStates);
    gl_states_dirty_ = true;
  }
  uint32_t GetRenderState(RenderState state) const override {
    return state >= 0 && state < kRenderStateCount ? states_.rs[state] : 0;
  }
  void SetTextureStageState(int stage, TextureStageState state, uint32_t value) override {
    if (stage < 0 || stage >= kTextureStages || state < 0 || state >= kTextureStageStateCount) {
      return;
    }
    if (states_.tss[stage][state] == value) return;
    states_.tss[stage][state] = value;
    // The shaders have a single texture stage. Values for later stages are kept so that they read
    // back, but they change no draw.
    if (stage == 0) {
      MarkDirty(kDirtyStates);
      gl_states_dirty_ = true;
    }
  }
  uint32_t GetTextureStageState(int stage, TextureStageState state) const override {
    if (stage < 0 || stage >= kTextureStages || state < 0 || state >= kTextureStageStateCount) {
      return 0;
    }
    return states_.tss[stage][state];
  }
  void SetTransform(TransformKind kind, const dxm::Matrix& m) override {
    // No comparison here: setting an equal matrix still sends all three again at the next draw.
    Slot(kind) = m;
    MarkDirty(kDirtyTransforms);
  }
  dxm::Matrix GetTransform(TransformKind kind) const override {
    // Slot has no const form; the matrix is only copied out, so constness holds in effect.
    return const_cast<GlDevice*>(this)->Slot(kind);
  }
  void SetViewport(const Viewport& viewport) override;
  Viewport GetViewport() const override { return viewport_; }
  void SetMaterial(const Material& material) override {
    material_ = material;
    MarkDirty(kDirtyLights);
  }
  Material GetMaterial() const override { return material_; }
  void SetLight(int index, const Light& light) override {
    // The shaders know one light. Another index leaves the stored light as it is.
    if (index == 0) light_ = light;
    MarkDirty(kDirtyLights);
  }
  void LightEnable(int index, bool on) override {
    if (index == 0) light_on_ = on;
    MarkDirty(kDirtyLights);
  }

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

  void SetTexture(int stage, Texture* texture) override {
    if (stage != 0) return;
    // Nothing is bound yet: ApplyStates compares the name with bound_texture_ at the next draw.
    // The pointer is borrowed, and the cast needs a texture made by this kind of device.
    texture_ = static_cast<GlTexture*>(texture);
  }
  void DrawPrimitiveUP(PrimitiveType type, int primitives, const ScreenVertex* v) override {
    // The vertex size must match the stride given for this kind in Build, 32 bytes here and 28 for
    // the world kind below.
    Draw(kScreenKind, type, primitives, v, sizeof(ScreenVertex));
  }
  void DrawPrimitiveUP(PrimitiveType type, int primitives, const WorldVertex* v) override {
    Draw(kWorldKind, type, primitives, v, sizeof(WorldVertex));
  }
  void DrawIndexedPrimitiveUP(PrimitiveType type, int primitives, const uint32_t* indices,
                              const MeshVertex* v, int vertex_count) override;
  // Only the four corners of each quad are sent; a fixed index list makes the triangles.
  void DrawQuadsUP(int quads, const ScreenVertex* corners) override;

  std::vector<uint32_t> ReadPixels(Surface* surface, const Rect& rect) override;
  std::vector<uint32_t> ReadTexture(Texture* texture) override;

  void CopyToWindow() override;
  void SwapWindow() override {
    // Counts frames for the spare shelf, which is handed this number whenever an object is given
    // or taken.
    ++swaps_;
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_.NativeHandle()));
  }
  void SetRasterizerDiscard(bool on) override { discard_ = on; }
  void SetDrawless(bool on) override { drawless_ = on; }
  // SDL returns 0 on success, so a refused interval gives false.
  bool SetSwapInterval(int interval) override { return SDL_GL_SetSwapInterval(interval) == 0; }
  std::vector<uint32_t> ReadWindow(const Rect& rect) override;
  void SetWindowDrawableSize(int width, int height) override {
    // From now on the window itself is no longer asked for its size; nothing sets this back.
    drawable_given_ = true;
    drawable_width_ = width;
    drawable_height_ = height;
  }
  void MakeCurrent() override {
    // Draws, texture creation and uploads do not call this, so the context must already be current
    // on the thread that calls them.
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_.NativeHandle()),
                       static_cast<SDL_GLContext>(context_));
  }

  // A surface or texture going away: nothing may stay bound to it.
  void Forget(GlSurface* s) {
    // The colour target falls back to the back buffer, since SetRenderTarget reads its size
    // without a null test. When the back buffer itself is being destroyed, reset() has already
    // emptied the pointer and the target becomes null.
    if (target_color_ == s) {
      target_color_ = back_color_.get();
      targets_dirty_ = true;
    }
    // Depth has no such fallback: drawing goes on without a depth buffer.
    if (target_depth_ == s) {
      target_depth_ = nullptr;
      targets_dirty_ = true;
    }
  }
  // Zero matches no real texture, so the next textured draw binds again. A draw without a texture
  // skips the bind, which does no harm because the shader then samples nothing.
  void TextureUnitChanged() { bound_texture_ = 0; }
  // A texture's or depth buffer's GL object given back by its owner: kept as a spare, or
  // deleted when the spares are full. While drawless no frame goes to the window that would
  // free a spare for use, so none is kept.
  void GiveBack(GLuint name, const SpareKey& key) {
    if (drawless_) {
      DeleteSpare(name, key);
      return;
    }
    spares_.Give(name, key, swaps_, &DeleteSpare);
  }
  void Forget(GlTexture* t) {
    if (texture_ == t) texture_ = nullptr;
    // GL may hand a deleted name out again. If the old number stayed here, a new texture with that
    // name would look bound already and its bind would be skipped.
    if (bound_texture_ == t->Name()) bound_texture_ = 0;
  }

 private:
  // A kind that is neither view nor projection lands on the world matrix.
  dxm::Matrix& Slot(TransformKind kind) {
    if (kind == kTsView) return view_;
    if (kind == kTsProjection) return proj_;
    return world_;
  }
  bool BuildBackDepth(bool on);
  // A surface's first fill (see GlSurface::Unfilled), when it is still to come.
  void FillIfUnfilled(GlSurface* surface);
  bool BuildProgram(int slot, std::string* error);
  // The program slot if it is built or builds now, else the full program of the vertex kind.
  int UsableProgram(int slot, int vertex_kind);
  void ApplyTargets();
  // The states for a draw of this vertex kind; flat: the colour is one a triangle.
  void ApplyStates(int kind, bool flat = false);
  void Draw(int kind, PrimitiveType type, int primitives, const void* v, size_t stride);
  std::vector<uint32_t> ReadAttached(const Rect& rect);
  // Uniform groups a program has yet to receive.
  enum DirtyBits : uint32_t {
    // The bits follow who changes what: render and stage states, matrices, material with light,
    // and the viewport rectangle.
    kDirtyStates = 1,
    kDirtyTransforms = 2,
    kDirtyLights = 4,
    kDirtyViewport = 8,
    kDirtyAll = 15
  };
  void MarkDirty(uint32_t bits) {
    // Uniform values belong to a program object, so a change is noted for all the slots. A program
    // not used for a while catches up when it is next chosen.
    for (uint32_t& d : program_dirty_) d |= bits;
  }

  // The window's drawable size: as last given, or read from the window when never given.
  void DrawableSize(int* width, int* height) const;

  // A reference: the window must outlive the device, whose destructor still asks it for its
  // handle.
  plat::GameWindow& window_;
  bool drawable_given_ = false;
  int drawable_width_ = 0, drawable_height_ = 0;
  void* context_;
  DeviceType type_;
  StateBlock states_{};
  dxm::Matrix world_ = dxm::Identity(), view_ = dxm::Identity(), proj_ = dxm::Identity();
  // Kept as the caller gave it, in target pixels with row 0 at the top. Clear is limited by it
  // too.
  Viewport viewport_{0, 0, kBackBufferWidth, kBackBufferHeight, 0.0f, 1.0f};
  Material material_;
  Light light_;
  bool light_on_ = false;

  // Owned by the device directly. back_color_ only names it, and a colour surface never gives its
  // name back, so the destructor deletes it.
  GLuint back_texture_ = 0;
  std::unique_ptr<GlSurface> back_color_;
  std::unique_ptr<GlSurface> back_depth_;
  // Borrowed, like the depth target below. Both can point at surfaces that callers own, and Forget
  // replaces them when such a surface dies.
  Surface* target_color_ = nullptr;
  Surface* target_depth_ = nullptr;
  // Separate framebuffers for drawing and reading, so a read-back can attach its source without
  // disturbing the attachments of the current target.
  GLuint draw_fbo_ = 0, read_fbo_ = 0;
  GlTexture* texture_ = nullptr;
  // The name taken to be bound on texture unit 0, with 0 for none or unknown.
  GLuint bound_texture_ = 0;

  // Filled by position in BuildProgram, so the order here must stay the order there. A uniform the
  // linker dropped has location -1, which GL ignores when set; that is why ApplyStates can send
  // the same list to all programs.
  struct Locations {
    GLint viewport, world, view, proj, lighting, color_vertex, ambient, mat_diffuse, mat_ambient,
        mat_emissive, light_on, light_dir, light_diffuse, light_ambient, fog, fog_start, fog_end,
        has_tex, color_stage, alpha_stage, alpha_test, alpha_func, alpha_ref, fog_on, fog_color;
  };
  // Zero means not built yet.
  GLuint programs_[kPrograms] = {};
  Locations locs_[kPrograms] = {};
  uint32_t program_dirty_[kPrograms] = {kDirtyAll, kDirtyAll, kDirtyAll, kDirtyAll,
                                        kDirtyAll, kDirtyAll, kDirtyAll, kDirtyAll};
  // -1 is neither yes nor no and forces the first send.
  int applied_has_tex_[kPrograms] = {-1, -1, -1, -1, -1, -1, -1, -1};
  // Remembers a failed build, so a program that cannot be made is not compiled again at each draw.
  bool program_failed_[kPrograms] = {};
  // The slot last passed to glUseProgram; -1 makes the next draw select its program again.
  int current_program_ = -1;
  // Indexed by VertexKind. ibo_ serves mesh draws alone; quads have their own index buffer.
  GLuint vaos_[3] = {}, vbos_[3] = {}, ibo_ = 0;
  // Corners 0 1 2 and 3 2 1 of every quad, for this many quads; bound to the screen vertices.
  GLuint quad_ibo_ = 0;
  // Counted in quads, not indices: the buffer holds six times as many entries.
  size_t quad_indices_ = 0;
  GLuint samplers_[2][2] = {};  // [min linear][mag linear]
  SpareShelf spares_{kSpareBytes, kSpareObjects};
  uint64_t swaps_ = 0;  // frames gone to the window
  static void DeleteSpare(GLuint name, const SpareKey& key);

  // What GL holds now; a draw sends only what changed.
  bool gl_states_dirty_ = true, gl_viewport_dirty_ = true, targets_dirty_ = true;
  // Draws run up to the rasterizer and stop there, unlike drawless_, which returns before GL is
  // reached.
  bool discard_ = false;
  bool drawless_ = false;
  // What GL's fixed state and each program's state uniforms hold.
  struct FixedState {
    // The initial values here are never relied on: while fixed_valid_ is false, every field is
    // sent.
    bool blend = false;
    GLenum src = GL_ONE, dst = GL_ZERO;
    bool depth_test = false;
    GLenum depth_func = GL_LEQUAL;
    bool depth_write = true;
    // 0 for no culling, else the GL face to cull.
    int cull = 0;
    // Two bits, minification in the upper and magnification in the lower, which split into the
    // indices of samplers_.
    int sampler = 0;
  };
  FixedState fixed_;
  // Cleared when GL may differ from fixed_; the next state update then sends the whole set without
  // comparing.
  bool fixed_valid_ = false;
  struct StageUniforms {
    GLint lighting = 0, color_vertex = 0;
    uint32_t ambient = 0;
    GLint fog = 0, fog_on = 0;
    // The fog distances stay as float bits, so the comparison is exact and the conversion happens
    // only when one is sent.
    uint32_t fog_start = 0, fog_end = 0, fog_color = 0;
    GLint alpha_test = 0, alpha_func = 0, alpha_ref = 0;
    GLint color_stage[3] = {}, alpha_stage[3] = {};
  };
  // One copy a program, since each program object keeps its own uniform values.
  StageUniforms stage_uniforms_[kPrograms];
  bool stage_valid_[kPrograms] = {};
};

GlSurface::~GlSurface() {
  // Unhooking comes first, so the device holds no pointer to this surface by the time its
  // renderbuffer can be reused or deleted. A colour surface stops there: its name belongs to the
  // texture.
  device_->Forget(this);
  if (depth_ && name_ != 0) device_->GiveBack(name_, {SpareKey::kDepth, width_, height_, format_});
}

GlTexture::GlTexture(GlDevice* device, GLuint name, int w, int h, Format f, bool render_target)
    : device_(device), name_(name), width_(w), height_(h), format_(f) {
  // A plain texture has no fill pending: its owner is expected to upload at once.
  if (!render_target) return;
  surface_ = std::make_unique<GlSurface>(device, false, name, w, h, f);
  surface_->SetUnfilled(true);
}

GlTexture::~GlTexture() {
  // The key is built first because it depends on surface_, which the next step destroys. It must
  // equal the key CreateTexture looks for, or the spare would never be found again.
  const SpareKey key{surface_ != nullptr ? SpareKey::kTarget : SpareKey::kTexture, width_,
                     height_, format_};
  surface_.reset();
  // The surface has already dropped out of the targets; this drops the texture as a draw source.
  // Only then may the name be given away.
  device_->Forget(this);
  device_->GiveBack(name_, key);
}

void GlTexture::Upload(const void* texels) {
  GlFormat gf = GlFormatOf(format_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, name_);
  // Rows are tightly packed. A 16-bit texture 3 texels wide has rows of 6 bytes, and with GL's
  // default alignment of 4 it would be read as if they were 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Fills the storage made in CreateTexture, with no new allocation. Exactly width times height
  // texels are read, so the caller's buffer must hold that many.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, gf.format, gf.type, texels);
  if (surface_ != nullptr) surface_->SetUnfilled(false);  // covered whole
  device_->TextureUnitChanged();  // the next draw binds again what it needs
}

GlDevice::~GlDevice() {
  // Deleting GL objects needs the context current, so this comes first and the context itself goes
  // last. Textures and surfaces handed out must be gone by now, since their destructors call the
  // device.
  MakeCurrent();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  back_color_.reset();
  back_depth_.reset();
  // After the surfaces, because releasing the depth buffer may put it on the shelf.
  spares_.Clear(&DeleteSpare);
  if (back_texture_ != 0) glDeleteTextures(1, &back_texture_);
  if (draw_fbo_ != 0) glDeleteFramebuffers(1, &draw_fbo_);
  if (read_fbo_ != 0) glDeleteFramebuffers(1, &read_fbo_);
  // GL ignores zero names, so this also works for a device whose Build stopped before these were
  // made.
  glDeleteVertexArrays(3, vaos_);
  glDeleteBuffers(3, vbos_);
  if (ibo_ != 0) glDeleteBuffers(1, &ibo_);
  if (quad_ibo_ != 0) glDeleteBuffers(1, &quad_ibo_);
  // The 2x2 array is contiguous and goes to GL as four names, just as Build generates them.
  glDeleteSamplers(4, &samplers_[0][0]);
  for (GLuint p : programs_) {
    if (p != 0) glDeleteProgram(p);
  }
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_.NativeHandle()), nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
}

// Returns 0 on failure with the compiler's log in *error, cut to 1023 characters. A null error is
// allowed, which UsableProgram makes use of.
GLuint CompileShader(GLenum kind, const char* source, std::string* error) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == 0) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    if (error != nullptr) *error = log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

bool GlDevice::BuildBackDepth(bool on) {
  // Done by hand before the old buffer goes, so the target is cleared even if it was the back
  // depth. Reset sets it again once the new one stands.
  if (target_depth_ == back_depth_.get()) target_depth_ = nullptr;
  back_depth_.reset();
  if (!on) return true;
  GLuint rb = 0;
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  // No GL error is looked at here, and the result is true on either path; a bad depth buffer shows
  // in the completeness test at the end of Reset.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kBackBufferWidth,
                        kBackBufferHeight);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  back_depth_ = std::make_unique<GlSurface>(this, true, rb, kBackBufferWidth, kBackBufferHeight,
                                            kFmtD16);
  back_depth_->SetUnfilled(true);
  return true;
}

// Runs the fill put off when the surface was handed out. It borrows the draw framebuffer, so
// callers must do it before they attach the target they mean to draw into.
void GlDevice::FillIfUnfilled(GlSurface* surface) {
  if (surface == nullptr || !surface->Unfilled()) return;
  surface->SetUnfilled(false);
  const GLuint name = surface->Name();
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_fbo_);
  // The surface is attached alone, and the other attachment point is emptied, so the clear cannot
  // reach a buffer of the previous target.
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                         surface->IsDepth() ? 0 : name, 0);
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                            surface->IsDepth() ? name : 0);
  // glClear obeys the scissor rectangle, and the fill has to cover the whole surface.
  glDisable(GL_SCISSOR_TEST);
  if (surface->IsDepth()) {
    // A depth buffer alone has no colour to draw into.
    glDrawBuffer(GL_NONE);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    // Keeps the mirror true after the direct glDepthMask above. If the states ask for no depth
    // writes, the next draw now sees a difference and turns them off again.
    fixed_.depth_write = true;
    glClear(GL_DEPTH_BUFFER_BIT);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
  } else {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // glClear obeys the colour mask as well.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The current target, its scissor and its depth writes come back at the next draw or clear.
  targets_dirty_ = gl_viewport_dirty_ = gl_states_dirty_ = true;
}

bool GlDevice::BuildProgram(int slot, std::string* error) {
  const ProgramKind pk = ProgramKindOf(slot);
  // The version directive has to come before the rest of the source, so the defines go in this
  // head. Slot 4 gives KIND 1, FOG 0 and COLOUR smooth.
  const std::string head = "#version 330 core\n#define KIND " + std::to_string(pk.kind) +
                           "\n#define FOG " + (pk.fog ? "1" : "0") + "\n#define COLOUR " +
                           (pk.flat ? "flat" : "smooth") + "\n";
  // The same head serves both stages, which keeps the inputs and outputs declared under FOG and
  // COLOUR in agreement.
  GLuint fs = CompileShader(GL_FRAGMENT_SHADER, (head + kFragmentShader).c_str(), error);
  if (fs == 0) return false;
  GLuint vs = CompileShader(GL_VERTEX_SHADER, (head + kVertexShader).c_str(), error);
  if (vs == 0) {
    glDeleteShader(fs);
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only flagged here; GL frees them together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked == 0) {
    if (error != nullptr) *error = "the drawing program does not link";
    glDeleteProgram(program);
    return false;
  }
  // Stored only after a good link, so a nonzero entry is always usable.
  programs_[slot] = program;
  auto u = [program](const char* name) { return glGetUniformLocation(program, name); };
  glUseProgram(program);
  // Set once and kept by the program: the texture is always on unit 0.
  glUniform1i(u("u_tex"), 0);
  // In the order of the fields of Locations; swapping two entries would send values to the wrong
  // uniform without an error.
  locs_[slot] = {u("u_viewport"), u("u_world"), u("u_view"), u("u_proj"), u("u_lighting"),
                 u("u_color_vertex"), u("u_ambient"), u("u_mat_diffuse"), u("u_mat_ambient"),
                 u("u_mat_emissive"), u("u_light_on"), u("u_light_dir"), u("u_light_diffuse"),
                 u("u_light_ambient"), u("u_fog"), u("u_fog_start"), u("u_fog_end"),
                 u("u_has_tex"), u("u_color_stage"), u("u_alpha_stage"), u("u_alpha_test"),
                 u("u_alpha_func"), u("u_alpha_ref"), u("u_fog_on"), u("u_fog_color")};
  current_program_ = -1;  // the program in use is the one just built
  return true;
}

// Builds a leaner program on first use. The fallback works because ProgramOf(kind, true, false) is
// the kind's own number and Build has already made those three, failing if one does not link.
int GlDevice::UsableProgram(int slot, int vertex_kind) {
  if (programs_[slot] != 0) return slot;
  if (!program_failed_[slot] && BuildProgram(slot, nullptr)) return slot;
  program_failed_[slot] = true;
  return vertex_kind;  // the full program of the kind draws every state the same
}

// On false the object is half built and good only for destruction, which the destructor copes
// with. The order matters: the programs and GL objects come first, then Reset attaches the
// targets, then the first clear uses them.
bool GlDevice::Build(const DeviceParams& params, std::string* error) {
  MakeCurrent();
  // The full program of each kind now; the others when a draw first wants them.
  for (int kind = 0; kind < kKinds; ++kind) {
    if (!BuildProgram(ProgramOf(kind, true, false), error)) return false;
  }

  glGenVertexArrays(3, vaos_);
  glGenBuffers(3, vbos_);
  glGenBuffers(1, &ibo_);
  glGenBuffers(1, &quad_ibo_);
  // The pointer call records the buffer bound to GL_ARRAY_BUFFER at that moment in the bound
  // vertex array, so both binds must come before it.
  auto attrib = [](GLuint loc, GLint size, GLenum type, GLboolean norm, GLsizei stride,
                   size_t offset) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, size, type, norm, stride, reinterpret_cast<const void*>(offset));
  };
  glBindVertexArray(vaos_[kScreenKind]);
  glBindBuffer(GL_ARRAY_BUFFER, vbos_[kScreenKind]);
  // Screen vertices are 32 bytes: four floats of position, diffuse at 16, specular at 20 and two
  // texture floats at 24. These offsets must follow the struct.
  attrib(0, 4, GL_FLOAT, GL_FALSE, 32, 0);
  // GL_BGRA in place of a size makes the shader see r, g, b, a although the bytes of a
  // little-endian 0xAARRGGBB word lie as B, G, R, A; normalizing gives 0 to 1.
  attrib(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 32, 16);
  attrib(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 32, 20);
  attrib(3, 2, GL_FLOAT, GL_FALSE, 32, 24);
  // The element buffer binding is part of the vertex array, so it is made once here and the quad
  // draw need not repeat it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad_ibo_);
  glBindVertexArray(vaos_[kWorldKind]);
  glBindBuffer(GL_ARRAY_BUFFER, vbos_[kWorldKind]);
  // World vertices have three position floats and no rhw, so what follows lies 4 bytes earlier and
  // the stride is 28.
  attrib(0, 3, GL_FLOAT, GL_FALSE, 28, 0);
  attrib(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 28, 12);
  attrib(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 28, 16);
  attrib(3, 2, GL_FLOAT, GL_FALSE, 28, 20);
  glBindVertexArray(vaos_[kMeshKind]);
  glBindBuffer(GL_ARRAY_BUFFER, vbos_[kMeshKind]);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  attrib(0, 3, GL_FLOAT, GL_FALSE, 32, 0);
  // Mesh vertices carry a normal at location 4 and no colours; the shader takes white as their
  // vertex colour.
  attrib(4, 3, GL_FLOAT, GL_FALSE, 32, 12);
  attrib(3, 2, GL_FLOAT, GL_FALSE, 32, 24);
  // With no vertex array bound, a later element buffer bind cannot alter one of the three by
  // accident.
  glBindVertexArray(0);

  glGenSamplers(4, &samplers_[0][0]);
  for (int min = 0; min < 2; ++min) {
    for (int mag = 0; mag < 2; ++mag) {
      GLuint s = samplers_[min][mag];
      // A bound sampler object overrides the texture's own filter and wrap settings, so one
      // texture can be drawn with different filters without changing it.
      glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, min != 0 ? GL_LINEAR : GL_NEAREST);
      glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, mag != 0 ? GL_LINEAR : GL_NEAREST);
      glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GL_REPEAT);
      glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
  }

  glGenTextures(1, &back_texture_);
  glBindTexture(GL_TEXTURE_2D, back_texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kBackBufferWidth, kBackBufferHeight, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, nullptr);
  // GL expects a full mip chain by default; a top level of 0 makes the texture complete with its
  // single image.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Not marked unfilled, though the storage above has no defined contents: the clear at the end of
  // Build covers it.
  back_color_ = std::make_unique<GlSurface>(this, false, back_texture_, kBackBufferWidth,
                                            kBackBufferHeight, kFmtA8R8G8B8);
  glGenFramebuffers(1, &draw_fbo_);
  glGenFramebuffers(1, &read_fbo_);
  if (!Reset(params)) {
    if (error != nullptr) *error = "the back buffer cannot be built";
    return false;
  }
  // Needs the targets and the full viewport set by Reset, since a clear reaches no further than
  // the viewport.
  Device::Clear(kClearTarget | (back_depth_ != nullptr ? kClearZBuffer : 0u), 0xFF000000u, 1.0f);
  SetSwapInterval(0);
  return true;
}

bool GlDevice::Reset(const DeviceParams& params) {
  MakeCurrent();
  // Before the default states, because whether the depth test starts on depends on there being a
  // depth buffer.
  BuildBackDepth(params.auto_depth);
  states_.SetDefaults(back_depth_ != nullptr);
  world_ = view_ = proj_ = dxm::Identity();
  material_ = {};
  light_ = {};
  light_on_ = false;
  texture_ = nullptr;
  target_color_ = back_color_.get();
  target_depth_ = back_depth_.get();
  targets_dirty_ = gl_states_dirty_ = gl_viewport_dirty_ = true;
  MarkDirty(kDirtyAll);
  // The caches are thrown away and not trusted across a reset, so the next draw sends everything.
  // Built programs and quad indices are kept.
  for (int& h : applied_has_tex_) h = -1;
  fixed_valid_ = false;
  for (bool& v : stage_valid_) v = false;
  // Attaches now and not at the next draw, so the check below looks at the real framebuffer.
  ApplyTargets();
  SetViewport({0, 0, kBackBufferWidth, kBackBufferHeight, 0.0f, 1.0f});
  return glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

Caps GlDevice::GetCaps() {
  Caps caps;
  caps.type = type_;
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  caps.max_texture_width = caps.max_texture_height = max;
  auto str = [](GLenum e) {
    const GLubyte* s = glGetString(e);
    return s != nullptr ? std::string(reinterpret_cast<const char*>(s)) : std::string();
  };
  caps.vendor = str(GL_VENDOR);
  caps.renderer = str(GL_RENDERER);
  caps.version = str(GL_VERSION);
  // What the shaders here implement: one texture stage, one directional light, linear fog per
  // vertex from the eye depth, alpha test, culling, depth writes, point and linear filters; no
  // mip levels, cube maps, palettes, anisotropy or clip planes.
  caps.features = kCapClipTransformed | kCapCullCcw | kCapCullCw | kCapMaskZ |
                  kCapColorPerspective | kCapFogVertex | kCapAlphaGouraudBlend |
                  kCapColorGouraudRgb | kCapFogGouraud | kCapTextureAlpha | kCapMagLinear |
                  kCapMagPoint | kCapMinLinear | kCapMinPoint | kCapLineAlphaCompare |
                  kCapLineBlend | kCapLineFog | kCapLineTexture | kCapLineZTest |
                  kCapDirectionalLights | kCapMaterialSource;
  // Added last because it is the one feature that depends on the renderer's name.
  if (!IsSoftwareRenderer(caps.renderer)) caps.features |= kCapHardwareRasterization;
  caps.max_texture_blend_stages = 1;
  caps.max_simultaneous_textures = 1;
  caps.max_streams = 1;
  // Counts not assigned here keep their 0: no user clip planes and no vertex blending.
  caps.max_active_lights = 1;
  return caps;
}

void GlDevice::SetViewport(const Viewport& viewport) {
  viewport_ = viewport;
  // Two readers need the new rectangle: GL's own viewport and scissor, and the shader uniform that
  // turns screen positions into clip space. Each has its own flag.
  gl_viewport_dirty_ = true;
  MarkDirty(kDirtyViewport);
}

std::unique_ptr<Texture> GlDevice::CreateTexture(int width, int height, Format format,
                                                 bool render_target) {
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  if (width <= 0 || height <= 0 || width > max || height > max) return nullptr;
  // A target asked for in another format is made as A8R8G8B8. The change comes before the key and
  // the object are built, so GetFormat and the spare shelf both see the real format.
  if (render_target && format != kFmtA8R8G8B8 && format != kFmtX8R8G8B8) format = kFmtA8R8G8B8;
  // A plain texture's texels are those of the texture it stood in for until its owner uploads
  // (every owner does at once); a render target is filled before it can be seen.
  const SpareKey key{render_target ? SpareKey::kTarget : SpareKey::kTexture, width, height,
                     format};
  // Zero means no matching spare. A spare skips the allocation and its error check, having passed
  // them when it was first made.
  if (GLuint spare = spares_.Take(key, swaps_)) {
    return std::make_unique<GlTexture>(this, spare, width, height, format, render_target);
  }
  GlFormat gf = GlFormatOf(format);
  GLuint name = 0;
  glGenTextures(1, &name);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, name);
  // Empties GL's error queue of older entries, so the test after the allocation can only report
  // this texture.
  while (glGetError() != GL_NO_ERROR) {
  }
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(gf.internal), width, height, 0, gf.format,
               gf.type, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // The new texture took unit 0, so the cached binding no longer holds.
  bound_texture_ = 0;
  // The size can be within the limit and the memory still not be there; the caller gets null.
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &name);
    return nullptr;
  }
  return std::make_unique<GlTexture>(this, name, width, height, format, render_target);
}

std::unique_ptr<Surface> GlDevice::CreateDepthStencilSurface(int width, int height) {
  GLint max = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max);
  // Renderbuffers have a limit of their own, which need not equal the texture limit.
  if (width <= 0 || height <= 0 || width > max || height > max) return nullptr;
  // Filled with 1.0 before it can be seen, spare or new.
  GLuint rb = spares_.Take({SpareKey::kDepth, width, height, kFmtD16}, swaps_);
  if (rb == 0) {
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
  }
  auto surface = std::make_unique<GlSurface>(this, true, rb, width, height, kFmtD16);
  surface->SetUnfilled(true);
  return surface;
}

void GlDevice::DeleteSpare(GLuint name, const SpareKey& key) {
  // Decides which name space the number belongs to; the wrong call would delete an unrelated
  // object with the same number. Target and plain textures are deleted alike.
  if (key.kind == SpareKey::kDepth) {
    glDeleteRenderbuffers(1, &name);
  } else {
    glDeleteTextures(1, &name);
  }
}

void GlDevice::SetRenderTarget(Surface* color, Surface* depth) {
  // A null colour keeps the current target, but a null depth does mean no depth buffer.
  if (color != nullptr) target_color_ = color;
  target_depth_ = depth;
  targets_dirty_ = true;
  // Sized from the colour target actually in force, which may be the one kept. Whoever wants a
  // smaller viewport must set it after the target.
  SetViewport({0, 0, target_color_->Width(), target_color_->Height(), 0.0f, 1.0f});
}

void GlDevice::ApplyTargets() {
  if (!targets_dirty_) return;
  auto* color = static_cast<GlSurface*>(target_color_);
  auto* depth = static_cast<GlSurface*>(target_depth_);
  // Before the flag is cleared and the attachments are made, because a fill uses the same
  // framebuffer and sets the flag itself.
  FillIfUnfilled(color);
  FillIfUnfilled(depth);
  targets_dirty_ = false;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_fbo_);
  // Name 0 detaches, so a target without depth does not keep the previous one's buffer.
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                         color != nullptr ? color->Name() : 0, 0);
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                            depth != nullptr ? depth->Name() : 0);
}

void GlDevice::Clear(int rect_count, const Rect* rects, unsigned flags, uint32_t argb, float z) {
  if (drawless_) return;
  MakeCurrent();
  // A clear over the whole of a surface not yet filled leaves nothing of that fill to see.
  const Viewport& area = viewport_;
  auto covered = [&](Surface* s, unsigned flag) {
    auto* g = static_cast<GlSurface*>(s);
    // With nothing pending, or when this clear leaves the surface's buffer alone, the flag stays
    // as it is.
    if (g == nullptr || !g->Unfilled() || (flags & flag) == 0) return;
    // A clear with rectangles never counts, even if one of them covers everything. On a 640x480
    // surface a viewport of 0, 0, 640, 480 counts, and one 320 wide does not, so the fill still
    // runs there.
    if ((rect_count <= 0 || rects == nullptr) && area.x <= 0 && area.y <= 0 &&
        area.x + area.width >= g->Width() && area.y + area.height >= g->Height()) {
      g->SetUnfilled(false);
    }
  };
  // Must come before ApplyTargets, which would otherwise do the fill this clear makes needless.
  covered(target_color_, kClearTarget);
  covered(target_depth_, kClearZBuffer);
  ApplyTargets();
  GLbitfield mask = 0;
  if ((flags & kClearTarget) != 0) {
    float rgb[3];
    Rgb(argb, rgb);
    glClearColor(rgb[0], rgb[1], rgb[2], static_cast<float>(argb >> 24) / 255.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  // Asking for a depth clear without a depth buffer is harmless: the flag is left out and the
  // colour is still cleared.
  if ((flags & kClearZBuffer) != 0 && target_depth_ != nullptr) {
    glClearDepth(z);
    glDepthMask(GL_TRUE);
    gl_states_dirty_ = true;  // the depth write mask goes back to its state at the next draw
    // The mask was changed behind the cache, so the fixed states are all sent again.
    fixed_valid_ = false;
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (mask == 0) return;
  const Viewport& vp = viewport_;
  Rect whole{vp.x, vp.y, vp.width, vp.height};
  int count = rect_count > 0 && rects != nullptr ? rect_count : 1;
  // glClear ignores GL's viewport, so the scissor has to do the limiting.
  glEnable(GL_SCISSOR_TEST);
  for (int i = 0; i < count; ++i) {
    Rect r = rect_count > 0 && rects != nullptr ? rects[i] : whole;
    // Cuts the rectangle to the viewport. In a full 640x480 viewport, a rectangle at 600, 400 of
    // 100x100 ends at 640 and 480, leaving 40x80.
    int x0 = std::max(r.x, whole.x), y0 = std::max(r.y, whole.y);
    int x1 = std::min(r.x + r.width, whole.x + whole.width);
    int y1 = std::min(r.y + r.height, whole.y + whole.height);
    // Nothing is left inside the viewport; a negative width or height would be a GL error in
    // glScissor.
    if (x1 <= x0 || y1 <= y0) continue;
    // Rows count from the top in the targets, so y needs no turning over here.
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glClear(mask);
  }
  gl_viewport_dirty_ = true;  // the scissor is the viewport again at the next draw
}

// Brings GL in line with the recorded states before a draw. The order holds it together: fills and
// targets first, since a fill dirties states that are sent further down; then the program, since
// uniforms go to the program in use.
void GlDevice::ApplyStates(int vertex_kind, bool flat) {
  // A render target drawn from is filled before the draw's own target is attached.
  if (texture_ != nullptr) FillIfUnfilled(static_cast<GlSurface*>(texture_->GetSurface()));
  ApplyTargets();
  // The program's uniforms below are the chosen program's own.
  const int kind =
      UsableProgram(ProgramOf(vertex_kind, states_.rs[kRsFogEnable] != 0, flat), vertex_kind);
  // A slot belongs to one vertex kind, fallback included, so the depth clamp can only need
  // changing when the program does.
  if (kind != current_program_) {
    current_program_ = kind;
    glUseProgram(programs_[kind]);
    // Depth outside 0..1 does not clip pre-transformed vertices.
    if (vertex_kind == kScreenKind) {
      glEnable(GL_DEPTH_CLAMP);
    } else {
      glDisable(GL_DEPTH_CLAMP);
    }
  }
  const Locations& loc = locs_[kind];
  uint32_t& dirty = program_dirty_[kind];
  const uint32_t* rs = states_.rs;
  const uint32_t* t = states_.tss[0];
  if (gl_viewport_dirty_) {
    gl_viewport_dirty_ = false;
    glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
    glDepthRange(viewport_.min_z, viewport_.max_z);
    // Turned on here and not once at the start, because fills and window copies turn it off.
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
  }
  if ((dirty & kDirtyViewport) != 0) {
    glUniform4f(loc.viewport, static_cast<float>(viewport_.x), static_cast<float>(viewport_.y),
                static_cast<float>(viewport_.width), static_cast<float>(viewport_.height));
  }
  if ((dirty & kDirtyTransforms) != 0) {
    // Sent without transposing: a row in memory becomes a column in GLSL, so a row-vector product
    // v * M is written M * v in the shader and world, view and projection still apply in that
    // order.
    glUniformMatrix4fv(loc.world, 1, GL_FALSE, &world_.m[0][0]);
    glUniformMatrix4fv(loc.view, 1, GL_FALSE, &view_.m[0][0]);
    glUniformMatrix4fv(loc.proj, 1, GL_FALSE, &proj_.m[0][0]);
  }
  if (gl_states_dirty_) {
    gl_states_dirty_ = false;
    // Only what differs from what GL holds: a changed blend makes the software rasterizer
    // choose another shader variant, so nothing is sent twice.
    FixedState want;
    want.blend = rs[kRsAlphaBlendEnable] != 0;
    want.src = GlBlend(rs[kRsSrcBlend]);
    want.dst = GlBlend(rs[kRsDestBlend]);
    want.depth_test = rs[kRsZEnable] != 0;
    want.depth_func = GlCompare(rs[kRsZFunc]);
    // GL writes no depth while the depth test is off, and the mirror says the same.
    want.depth_write = rs[kRsZWriteEnable] != 0 && rs[kRsZEnable] != 0;
    want.cull = rs[kRsCullMode] == kCullNone ? 0 : (rs[kRsCullMode] == kCullCcw ? GL_BACK : GL_FRONT);
    // Linear minification with point magnification gives 2, which splits into samplers_[1][0]
    // below. A filter other than linear counts as point.
    want.sampler = (t[kTssMinFilter] == kTexfLinear ? 2 : 0) + (t[kTssMagFilter] == kTexfLinear ? 1 : 0);
    FixedState& have = fixed_;
    // With a cache that cannot be trusted, every comparison below is overruled.
    bool all = !fixed_valid_;
    if (all || want.blend != have.blend) want.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    if (all || want.src != have.src || want.dst != have.dst) glBlendFunc(want.src, want.dst);
    if (all || want.depth_test != have.depth_test) {
      want.depth_test ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    }
    if (all || want.depth_func != have.depth_func) glDepthFunc(want.depth_func);
    if (all || want.depth_write != have.depth_write) glDepthMask(want.depth_write ? GL_TRUE : GL_FALSE);
    if (all || want.cull != have.cull) {
      // Targets are top-down with GL's rows as the screen's, so a triangle turns the same way
      // for both; what the screen shows clockwise is GL's counter-clockwise.
      if (want.cull == 0) {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(static_cast<GLenum>(want.cull));
      }
    }
    if (all || want.sampler != have.sampler) {
      glBindSampler(0, samplers_[want.sampler >> 1][want.sampler & 1]);
    }
    have = want;
    fixed_valid_ = true;
  }
  if ((dirty & kDirtyStates) != 0) {
    StageUniforms want;
    want.lighting = rs[kRsLighting] != 0 ? 1 : 0;
    want.color_vertex = rs[kRsColorVertex] != 0 ? 1 : 0;
    want.ambient = rs[kRsAmbient] & 0x00FFFFFFu;
    bool fog = rs[kRsFogEnable] != 0;
    // World and mesh vertices fade only in linear vertex mode; in another mode the shader gives a
    // factor of 1, which leaves the colour alone. Screen vertices ignore this uniform and take
    // their factor from the specular alpha.
    want.fog = fog && rs[kRsFogVertexMode] == kFogLinear ? 1 : 0;
    want.fog_on = fog ? 1 : 0;
    want.fog_start = rs[kRsFogStart];
    want.fog_end = rs[kRsFogEnd];
    want.fog_color = rs[kRsFogColor] & 0x00FFFFFFu;
    want.alpha_test = rs[kRsAlphaTestEnable] != 0 ? 1 : 0;
    want.alpha_func = static_cast<GLint>(rs[kRsAlphaFunc]);
    // Cut to 8 bits to match the 0 to 255 scale the shader tests on.
    want.alpha_ref = static_cast<GLint>(rs[kRsAlphaRef] & 0xFF);
    want.color_stage[0] = static_cast<GLint>(t[kTssColorOp]);
    // The low four bits select the argument, and those are all the shader compares.
    want.color_stage[1] = static_cast<GLint>(t[kTssColorArg1] & 0xF);
    want.color_stage[2] = static_cast<GLint>(t[kTssColorArg2] & 0xF);
    want.alpha_stage[0] = static_cast<GLint>(t[kTssAlphaOp]);
    want.alpha_stage[1] = static_cast<GLint>(t[kTssAlphaArg1] & 0xF);
    want.alpha_stage[2] = static_cast<GLint>(t[kTssAlphaArg2] & 0xF);
    StageUniforms& have = stage_uniforms_[kind];
    // True at a program's first use and after a reset, when its uniforms are not known to match
    // the copy.
    bool all = !stage_valid_[kind];
    if (all || want.lighting != have.lighting) glUniform1i(loc.lighting, want.lighting);
    if (all || want.color_vertex != have.color_vertex) glUniform1i(loc.color_vertex, want.color_vertex);
    if (all || want.ambient != have.ambient) {
      float ambient[3];
      Rgb(want.ambient, ambient);
      glUniform3fv(loc.ambient, 1, ambient);
    }
    if (all || want.fog != have.fog) glUniform1i(loc.fog, want.fog);
    if (all || want.fog_on != have.fog_on) glUniform1i(loc.fog_on, want.fog_on);
    if (all || want.fog_start != have.fog_start) glUniform1f(loc.fog_start, BitsFloat(want.fog_start));
    if (all || want.fog_end != have.fog_end) glUniform1f(loc.fog_end, BitsFloat(want.fog_end));
    if (all || want.fog_color != have.fog_color) {
      float fog_color[3];
      Rgb(want.fog_color, fog_color);
      glUniform3fv(loc.fog_color, 1, fog_color);
    }
    if (all || want.alpha_test != have.alpha_test) glUniform1i(loc.alpha_test, want.alpha_test);
    if (all || want.alpha_func != have.alpha_func) glUniform1i(loc.alpha_func, want.alpha_func);
    if (all || want.alpha_ref != have.alpha_ref) glUniform1i(loc.alpha_ref, want.alpha_ref);
    if (all || std::memcmp(want.color_stage, have.color_stage, sizeof want.color_stage) != 0) {
      glUniform3iv(loc.color_stage, 1, want.color_stage);
    }
    if (all || std::memcmp(want.alpha_stage, have.alpha_stage, sizeof want.alpha_stage) != 0) {
      glUniform3iv(loc.alpha_stage, 1, want.alpha_stage);
    }
    have = want;
    stage_valid_[kind] = true;
  }
  // Material and light are sent whole when one of them changed, without comparing fields.
  if ((dirty & kDirtyLights) != 0) {
    const Material& m = material_;
    glUniform4f(loc.mat_diffuse, m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a);
    glUniform3f(loc.mat_ambient, m.ambient.r, m.ambient.g, m.ambient.b);
    glUniform3f(loc.mat_emissive, m.emissive.r, m.emissive.g, m.emissive.b);
    // An enabled light of another type counts as off, since the shader can only light from a
    // direction.
    bool on = light_on_ && light_.type == kLightDirectional;
    glUniform1i(loc.light_on, on ? 1 : 0);
    glUniform3f(loc.light_dir, light_.direction.x, light_.direction.y, light_.direction.z);
    glUniform3f(loc.light_diffuse, light_.diffuse.r, light_.diffuse.g, light_.diffuse.b);
    glUniform3f(loc.light_ambient, light_.ambient.r, light_.ambient.g, light_.ambient.b);
  }
  // The groups that were marked have now been sent to this program; other programs keep their own
  // marks.
  dirty = 0;
  GLuint tex = texture_ != nullptr ? texture_->Name() : 0;
  // Compared by GL name, which is why uploads and new textures set the cached name to 0 when they
  // bind something else.
  if (tex != bound_texture_) {
    bound_texture_ = tex;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
  }
  int has_tex = tex != 0 ? 1 : 0;
  // Kept apart from the dirty bits, as SetTexture marks none.
  if (has_tex != applied_has_tex_[kind]) {
    applied_has_tex_[kind] = has_tex;
    glUniform1i(loc.has_tex, has_tex);
  }
}

void GlDevice::Draw(int kind, PrimitiveType type, int primitives, const void* v, size_t stride) {
  int count = VertexCount(type, primitives);
  // Leaves before any state is applied, so pending changes stay pending for the next real draw.
  if (count <= 0 || v == nullptr || drawless_) return;
  ApplyStates(kind);
  glBindVertexArray(vaos_[kind]);
  glBindBuffer(GL_ARRAY_BUFFER, vbos_[kind]);
  // A fresh store each time: the driver never waits for the previous draw's data.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stride * static_cast<size_t>(count)), v,
               GL_STREAM_DRAW);
  // On for this draw alone. GL also drops clears while it is set, and the fills inside ApplyStates
  // must work.
  if (discard_) glEnable(GL_RASTERIZER_DISCARD);
  glDrawArrays(GlPrimitive(type), 0, count);
  if (discard_) glDisable(GL_RASTERIZER_DISCARD);
}

void GlDevice::DrawQuadsUP(int quads, const ScreenVertex* corners) {
  if (quads <= 0 || corners == nullptr || drawless_) return;
  const size_t count = static_cast<size_t>(quads);
  // One colour in every quad allows the flat program; a single quad with a gradient sends the
  // whole batch to the smooth one.
  ApplyStates(kScreenKind, CornersShareColour(corners, count));
  glBindVertexArray(vaos_[kScreenKind]);
  // Must follow the vertex array bind above: the element buffer filled here is the one that array
  // holds.
  if (count > quad_indices_) {
    // Grows by doubling, so a steady frame builds nothing.
    size_t room = std::max<size_t>(quad_indices_ * 2, 16384);
    while (room < count) room *= 2;
    // Starts with room for 16384 quads; a batch of 20000 doubles that to 32768. The indices do not
    // depend on the vertices, so the list stays good for later frames.
    std::vector<uint32_t> indices(room * 6);
    for (size_t q = 0; q < room; ++q) {
      // Quad 2 starts at corner 8 and becomes 8 9 10 and 11 10 9.
      const uint32_t base = static_cast<uint32_t>(q * 4);
      uint32_t* out = &indices[q * 6];
      out[0] = base;
      out[1] = base + 1;
      out[2] = base + 2;
      out[3] = base + 3;
      out[4] = base + 2;
      out[5] = base + 1;
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    quad_indices_ = room;
  }
  glBindBuffer(GL_ARRAY_BUFFER, vbos_[kScreenKind]);
  // A fresh store each time: the driver never waits for the previous draw's data.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(ScreenVertex) * 4 * count),
               corners, GL_STREAM_DRAW);
  if (discard_) glEnable(GL_RASTERIZER_DISCARD);
  // With an element buffer bound, the null pointer is a byte offset: start at the first index.
  // Just the first 6 * count entries are used, however long the list is.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(6 * count), GL_UNSIGNED_INT, nullptr);
  if (discard_) glDisable(GL_RASTERIZER_DISCARD);
}

void GlDevice::DrawIndexedPrimitiveUP(PrimitiveType type, int primitives,
                                      const uint32_t* indices, const MeshVertex* v,
                                      int vertex_count) {
  // Here this is the number of indices read, not of vertices; the indices themselves must stay
  // below vertex_count, which is not tested.
  int count = VertexCount(type, primitives);
  if (count <= 0 || v == nullptr || indices == nullptr || vertex_count <= 0 || drawless_) return;
  ApplyStates(kMeshKind);
  glBindVertexArray(vaos_[kMeshKind]);
  glBindBuffer(GL_ARRAY_BUFFER, vbos_[kMeshKind]);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(MeshVertex) * vertex_count), v,
               GL_STREAM_DRAW);
  // Goes to ibo_, which the mesh vertex array holds as its element buffer.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(uint32_t) * count),
               indices, GL_STREAM_DRAW);
  glDrawElements(GlPrimitive(type), count, GL_UNSIGNED_INT, nullptr);
}

std::vector<uint32_t> GlDevice::ReadAttached(const Rect& rect) {
  // A negative width or height counts as 0 and gives an empty result before GL is asked.
  std::vector<uint32_t> out(static_cast<size_t>(std::max(0, rect.width)) *
                            static_cast<size_t>(std::max(0, rect.height)));
  if (out.empty()) return out;
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // Reads from whatever framebuffer the caller bound for reading, starting at GL's row rect.y and
  // going up. For the top-down targets this is already top first; the window needs turning over.
  glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
               out.data());
  return out;
}

std::vector<uint32_t> GlDevice::ReadPixels(Surface* surface, const Rect& rect) {
  auto* s = static_cast<GlSurface*>(surface);
  // Depth surfaces name a renderbuffer and cannot be attached as a texture, so they give an empty
  // result, as null does.
  if (s == nullptr || s->IsDepth()) return {};
  MakeCurrent();
  // A target nobody has drawn into reads as transparent black and not as leftovers of the spare it
  // came from.
  FillIfUnfilled(s);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_fbo_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->Name(), 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  return ReadAttached(rect);
}

std::vector<uint32_t> GlDevice::ReadTexture(Texture* texture) {
  auto* t = static_cast<GlTexture*>(texture);
  if (t == nullptr) return {};
  MakeCurrent();
  FillIfUnfilled(static_cast<GlSurface*>(t->GetSurface()));
  std::vector<uint32_t> out(static_cast<size_t>(t->Width()) * static_cast<size_t>(t->Height()));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, t->Name());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // Converts from the texture's stored format, so 16-bit textures come back as 32-bit pixels too.
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out.data());
  // The bind above is real, so the cache records it and a following draw with this texture need
  // not bind again.
  bound_texture_ = t->Name();
  return out;
}

void GlDevice::DrawableSize(int* width, int* height) const {
  if (drawable_given_) {
    *width = drawable_width_;
    *height = drawable_height_;
  } else {
    window_.GetDrawableSize(width, height);
  }
}

void GlDevice::CopyToWindow() {
  MakeCurrent();
  int w = 0, h = 0;
  DrawableSize(&w, &h);
  // A window without area gives an empty box.
  Rect box = LetterboxRect(w, h);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The clear has to reach the bars outside the 4:3 box, and the scissor of the last draw could
  // cut it short.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, w, h);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_fbo_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, back_texture_,
                         0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // At the back buffer's own size pixels are copied one to one; any other size is smoothed.
  bool exact = box.width == kBackBufferWidth && box.height == kBackBufferHeight;
  // The window's origin is its bottom row; the back buffer's is the top one.
  int top = h - box.y;
  // The target's y runs from high to low, which turns the picture over. In an 800x800 window the
  // box is 0, 100, 800, 600, so top is 700 and the picture ends at 100.
  glBlitFramebuffer(0, 0, kBackBufferWidth, kBackBufferHeight, box.x, top, box.x + box.width,
                    top - box.height, GL_COLOR_BUFFER_BIT, exact ? GL_NEAREST : GL_LINEAR);
  // The framebuffer, viewport and scissor now belong to the window; the next draw restores the
  // engine's own.
  targets_dirty_ = gl_viewport_dirty_ = true;
}

std::vector<uint32_t> GlDevice::ReadWindow(const Rect& rect) {
  MakeCurrent();
  int w = 0, h = 0;
  DrawableSize(&w, &h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // The back buffer of the window holds what CopyToWindow wrote. After a swap its contents are
  // undefined, so the read belongs between the two.
  glReadBuffer(GL_BACK);
  // The window's rows run bottom up.
  std::vector<uint32_t> flipped = ReadAttached({rect.x, h - rect.y - rect.height, rect.width,
                                                rect.height});
  std::vector<uint32_t> out(flipped.size());
  // Turns the rows over: with a height of 480, row 0 of the result is row 479 as read.
  for (int row = 0; row < rect.height; ++row) {
    std::memcpy(&out[static_cast<size_t>(row) * rect.width],
                &flipped[static_cast<size_t>(rect.height - 1 - row) * rect.width],
                sizeof(uint32_t) * rect.width);
  }
  return out;
}

}  // namespace

std::unique_ptr<Device> CreateGlDevice(plat::GameWindow& window, const DeviceParams& params,
                                       std::string* error) {
  auto* sdl_window = static_cast<SDL_Window*>(window.NativeHandle());
  // These apply to contexts created afterwards, so they must be set before the call below.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GLContext context = SDL_GL_CreateContext(sdl_window);
  if (context == nullptr) {
    if (error != nullptr) *error = SDL_GetError();
    return nullptr;
  }
  // From here the device owns the context, so a failed Build needs no cleanup of its own:
  // returning destroys the device and the context with it.
  auto device = std::make_unique<GlDevice>(window, context, params.type);
  if (!device->Build(params, error)) return nullptr;
  return device;
}

}  // namespace gfx
