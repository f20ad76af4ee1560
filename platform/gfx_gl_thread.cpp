#include "platform/gfx_gl_thread.h"

#include <SDL.h>
#include <pthread.h>

#include <algorithm>
#include <bitset>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace gfx {
namespace {

constexpr size_t RoundUp8(size_t n) { return (n + 7) & ~size_t{7}; }

// A growing byte buffer whose room is kept when it is emptied, so a steady frame allocates
// nothing. Its bytes are not initialised: every record writes all it reads.
class CommandBuffer {
 public:
  uint8_t* Append(size_t bytes) {
    if (size_ + bytes > capacity_) Grow(size_ + bytes);
    uint8_t* at = data_.get() + size_;
    size_ += bytes;
    return at;
  }
  uint8_t* Data() { return data_.get(); }
  size_t Size() const { return size_; }
  void Clear() { size_ = 0; }

 private:
  void Grow(size_t need) {
    size_t capacity = capacity_ > 0 ? capacity_ * 2 : size_t{1} << 16;
    while (capacity < need) capacity *= 2;
    std::unique_ptr<uint8_t[]> data(new uint8_t[capacity]);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0, capacity_ = 0;
};

// One queued call: how to run it and its length. The call's closure follows it, then its data.
struct RecordHead {
  void (*run)(uint8_t* record, Device& device);
  size_t bytes;
};
constexpr size_t kHeadBytes = RoundUp8(sizeof(RecordHead));
// A queue this long goes to an idle render thread before the frame's Present (a frame of the
// densest bullet fields is a few megabytes); one twice as long waits for a busy one, so that
// loading many textures at once does not grow the queue without end.
constexpr size_t kEarlyHandOverBytes = size_t{8} << 20;
constexpr size_t kMostQueuedBytes = 2 * kEarlyHandOverBytes;

class ThreadDevice;

// What the render thread knows a surface or texture by. The objects handed out carry a cell;
// a queued call carries the cell and reads it when it runs, after the calls queued before it
// (the object's making among them) have filled it. So a texture may be used as soon as it is
// made on the engine's thread.
struct SurfaceCell {
  Surface* inner = nullptr;
};
struct TextureCell {
  Texture* inner = nullptr;
  SurfaceCell level;  // a render target's surface
};
Surface* Resolve(const SurfaceCell* c) { return c != nullptr ? c->inner : nullptr; }
Texture* Resolve(const TextureCell* c) { return c != nullptr ? c->inner : nullptr; }

class ThreadSurface final : public Surface {
 public:
  // owned: a depth surface of its own, whose cell and device object go with it; otherwise the
  // back buffer's surfaces or a render-target texture's level, whose owners keep the cell.
  ThreadSurface(ThreadDevice* device, SurfaceCell* cell, bool owned, int width, int height,
                Format format)
      : device_(device), cell_(cell), owned_(owned), width_(width), height_(height),
        format_(format) {}
  ~ThreadSurface() override;
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  Format GetFormat() const override { return format_; }
  SurfaceCell* Cell() const { return cell_; }
  // Follows another device object (the back buffer's depth after Reset); on the render thread
  // while the engine's thread waits for it.
  void Retarget(Surface* inner) {
    cell_->inner = inner;
    if (inner == nullptr) return;
    width_ = inner->Width();
    height_ = inner->Height();
    format_ = inner->GetFormat();
  }

 private:
  ThreadDevice* device_;
  SurfaceCell* cell_;
  bool owned_;
  int width_, height_;
  Format format_;
};

class ThreadTexture final : public Texture {
 public:
  // Takes the cell (a render target's, filled as it was made), or makes its own.
  ThreadTexture(ThreadDevice* device, TextureCell* cell, int width, int height, Format format,
                bool render_target)
      : device_(device), cell_(cell != nullptr ? cell : new TextureCell), width_(width),
        height_(height), format_(format) {
    if (render_target) {
      surface_ =
          std::make_unique<ThreadSurface>(device, &cell_->level, false, width, height, format);
    }
  }
  ~ThreadTexture() override;
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  Format GetFormat() const override { return format_; }
  Surface* GetSurface() override { return surface_.get(); }
  void Upload(const void* texels) override;
  TextureCell* Cell() const { return cell_; }
  size_t Bytes() const {
    return static_cast<size_t>(width_) * static_cast<size_t>(height_) *
           static_cast<size_t>(BytesPerTexel(format_));
  }

  // Made while drawless, a texture is made on the render thread only once it may be drawn or
  // read; until then its last texels wait here. Most such textures (a text drawn for one
  // frame) are gone before.
  bool made = false;
  std::vector<uint8_t> texels;

 private:
  ThreadDevice* device_;
  TextureCell* cell_;
  int width_, height_;
  Format format_;
  std::unique_ptr<ThreadSurface> surface_;
};

SurfaceCell* CellOf(Surface* s) { return s != nullptr ? static_cast<ThreadSurface*>(s)->Cell() : nullptr; }
TextureCell* CellOf(Texture* t) { return t != nullptr ? static_cast<ThreadTexture*>(t)->Cell() : nullptr; }

class ThreadDevice final : public Device {
 public:
  explicit ThreadDevice(plat::GameWindow& window) : window_(window) {}
  ~ThreadDevice() override;
  bool Start(const DeviceParams& params, std::string* error);

  Caps GetCaps() override {
    return Ask<Caps>([](Device& d) { return d.GetCaps(); });
  }
  CooperativeLevel TestCooperativeLevel() override {
    return Ask<CooperativeLevel>([](Device& d) { return d.TestCooperativeLevel(); });
  }
  bool Reset(const DeviceParams& params) override {
    return Ask<bool>([this, params](Device& d) {
      bool ok = d.Reset(params);
      PullMirror(d);
      return ok;
    });
  }
  // A scene only brackets draws, and while drawless there are none.
  void BeginScene() override {
    if (drawless_) return;
    Queue([](Device& d, const uint8_t*) { d.BeginScene(); });
  }
  void EndScene() override {
    if (drawless_) return;
    Queue([](Device& d, const uint8_t*) { d.EndScene(); });
  }
  // The frame goes to the render thread and is shown while the engine works the next; the call
  // waits only for the frame before it. A failed Present shows in the next one (which the
  // engine's thread answers by restoring the device, as it does at once on the plain device).
  // While drawless the device shows nothing and answers true; nothing goes to the render
  // thread then but texels and textures made or dropped, when there are any.
  bool Present() override {
    if (drawless_) {
      Kick();
      return true;
    }
    GiveDrawableSize();
    Queue([this](Device& d, const uint8_t*) {
      if (!d.Present()) present_failed_ = true;
    });
    bool failed = false;
    HandOver(&failed);
    return !failed;
  }

  // The mirror drops what the device itself would ignore: a state out of range or set to the
  // value it has.
  void SetRenderState(RenderState state, uint32_t value) override {
    if (state < 0 || state >= kRenderStateCount || states_.rs[state] == value) return;
    states_.rs[state] = value;
    if (drawless_) {
      held_.rs.set(static_cast<size_t>(state));
      held_.any = true;
      return;
    }
    Queue([state, value](Device& d, const uint8_t*) { d.SetRenderState(state, value); });
  }
  uint32_t GetRenderState(RenderState state) const override {
    return state >= 0 && state < kRenderStateCount ? states_.rs[state] : 0;
  }
  void SetTextureStageState(int stage, TextureStageState state, uint32_t value) override {
    if (!StageStateInRange(stage, state) || states_.tss[stage][state] == value) return;
    states_.tss[stage][state] = value;
    if (drawless_) {
      held_.tss.set(static_cast<size_t>(stage * kTextureStageStateCount + state));
      held_.any = true;
      return;
    }
    Queue([stage, state, value](Device& d, const uint8_t*) {
      d.SetTextureStageState(stage, state, value);
    });
  }
  uint32_t GetTextureStageState(int stage, TextureStageState state) const override {
    return StageStateInRange(stage, state) ? states_.tss[stage][state] : 0;
  }
  void SetTransform(TransformKind kind, const dxm::Matrix& m) override {
    Slot(kind) = m;
    if (drawless_) {
      held_.transforms |= 1u << SlotIndex(kind);
      held_.any = true;
      return;
    }
    Queue([kind, m](Device& d, const uint8_t*) { d.SetTransform(kind, m); });
  }
  dxm::Matrix GetTransform(TransformKind kind) const override {
    return const_cast<ThreadDevice*>(this)->Slot(kind);
  }
  void SetViewport(const Viewport& viewport) override {
    viewport_ = viewport;
    if (drawless_) {
      held_.viewport = held_.any = true;
      return;
    }
    Queue([viewport](Device& d, const uint8_t*) { d.SetViewport(viewport); });
  }
  Viewport GetViewport() const override { return viewport_; }
  void SetMaterial(const Material& material) override {
    material_ = material;
    if (drawless_) {
      held_.material = held_.any = true;
      return;
    }
    Queue([material](Device& d, const uint8_t*) { d.SetMaterial(material); });
  }
  Material GetMaterial() const override { return material_; }
  void SetLight(int index, const Light& light) override {
    if (drawless_ && index >= 0 && index < kHeldLights) {
      lights_[index] = light;
      held_.lights |= 1u << index;
      held_.any = true;
      return;
    }
    Queue([index, light](Device& d, const uint8_t*) { d.SetLight(index, light); });
  }
  void LightEnable(int index, bool on) override {
    if (drawless_ && index >= 0 && index < kHeldLights) {
      light_on_[index] = on;
      held_.light_enables |= 1u << index;
      held_.any = true;
      return;
    }
    Queue([index, on](Device& d, const uint8_t*) { d.LightEnable(index, on); });
  }

  std::unique_ptr<Texture> CreateTexture(int width, int height, Format format,
                                         bool render_target) override;
  std::unique_ptr<Surface> CreateDepthStencilSurface(int width, int height) override;
  Surface* BackBuffer() override { return back_color_.get(); }
  Surface* BackDepth() override {
    return back_depth_cell_.inner != nullptr ? back_depth_.get() : nullptr;
  }
  void SetRenderTarget(Surface* color, Surface* depth) override {
    // The device's rule: a null colour keeps the target, and the viewport becomes the target.
    if (color != nullptr) target_color_ = color;
    target_depth_ = depth;
    viewport_ = {0, 0, target_color_->Width(), target_color_->Height(), 0.0f, 1.0f};
    if (drawless_) {
      // The target and the viewport it gave go together when the device catches up.
      held_.target = held_.viewport = held_.any = true;
      return;
    }
    SurfaceCell* color_cell = CellOf(color);
    SurfaceCell* depth_cell = CellOf(depth);
    Queue([color_cell, depth_cell](Device& d, const uint8_t*) {
      d.SetRenderTarget(Resolve(color_cell), Resolve(depth_cell));
    });
  }
  Surface* GetRenderTarget() const override { return target_color_; }
  Surface* GetDepthStencilSurface() const override { return target_depth_; }
  using Device::Clear;
  void Clear(int rect_count, const Rect* rects, unsigned flags, uint32_t argb,
             float z) override {
    if (drawless_) return;
    int count = rect_count > 0 && rects != nullptr ? rect_count : 0;
    QueueCopy(
        [count, flags, argb, z](Device& d, const uint8_t* data) {
          d.Clear(count, count > 0 ? reinterpret_cast<const Rect*>(data) : nullptr, flags, argb,
                  z);
        },
        rects, sizeof(Rect) * static_cast<size_t>(count));
  }

  void SetTexture(int stage, Texture* texture) override {
    TextureCell* cell = CellOf(texture);
    if (drawless_ && stage >= 0 && stage < kTextureStages) {
      textures_[stage] = cell;
      held_.textures |= 1u << stage;
      held_.any = true;
      return;
    }
    Queue([stage, cell](Device& d, const uint8_t*) { d.SetTexture(stage, Resolve(cell)); });
  }
  void DrawPrimitiveUP(PrimitiveType type, int primitives, const ScreenVertex* v) override {
    QueueDraw(type, primitives, v);
  }
  void DrawPrimitiveUP(PrimitiveType type, int primitives, const WorldVertex* v) override {
    QueueDraw(type, primitives, v);
  }
  void DrawIndexedPrimitiveUP(PrimitiveType type, int primitives, const uint32_t* indices,
                              const MeshVertex* v, int vertex_count) override;
  void DrawQuadsUP(int quads, const ScreenVertex* corners) override;

  std::vector<uint32_t> ReadPixels(Surface* surface, const Rect& rect) override {
    SurfaceCell* cell = CellOf(surface);
    return Ask<std::vector<uint32_t>>(
        [cell, rect](Device& d) { return d.ReadPixels(Resolve(cell), rect); });
  }
  std::vector<uint32_t> ReadTexture(Texture* texture) override {
    TextureCell* cell = CellOf(texture);
    return Ask<std::vector<uint32_t>>([cell](Device& d) { return d.ReadTexture(Resolve(cell)); });
  }

  void CopyToWindow() override {
    GiveDrawableSize();
    Queue([](Device& d, const uint8_t*) { d.CopyToWindow(); });
    Kick();
  }
  void SwapWindow() override {
    Queue([](Device& d, const uint8_t*) { d.SwapWindow(); });
    Kick();
  }
  bool SetSwapInterval(int interval) override {
    return Ask<bool>([interval](Device& d) { return d.SetSwapInterval(interval); });
  }
  std::vector<uint32_t> ReadWindow(const Rect& rect) override {
    GiveDrawableSize();
    return Ask<std::vector<uint32_t>>([rect](Device& d) { return d.ReadWindow(rect); });
  }
  // The context is current on the render thread for the device's whole life.
  void MakeCurrent() override {}
  void SetRasterizerDiscard(bool on) override {
    if (drawless_) {
      discard_ = on;
      held_.discard = held_.any = true;
      return;
    }
    Queue([on](Device& d, const uint8_t*) { d.SetRasterizerDiscard(on); });
  }
  // While drawless the device drops every draw, clear and Present; they are dropped here
  // already, and the states set meanwhile are held here (the getters answer from them) and
  // reach the device only before a call that may look at them: the next call that answers, or
  // the end of drawless. So a drawless frame hands the render thread nothing.
  void SetDrawless(bool on) override {
    if (!on) CatchUp();
    drawless_ = on;
    Queue([on](Device& d, const uint8_t*) { d.SetDrawless(on); });
  }

  // A surface going away: as on the device, nothing stays a target of it.
  void Forget(Surface* s) {
    if (target_color_ == s) target_color_ = back_color_.get();
    if (target_depth_ == s) target_depth_ = nullptr;
  }
  // A texture going away: as on the device, no stage keeps it. (Only a held stage is sent.)
  void Forget(TextureCell* cell) {
    for (TextureCell*& t : textures_) {
      if (t == cell) t = nullptr;
    }
  }
  void Drop(SurfaceCell* cell) {
    Queue([cell](Device&, const uint8_t*) {
      delete cell->inner;
      delete cell;
    });
  }
  void Drop(ThreadTexture* texture);
  void Upload(ThreadTexture* texture, const void* texels);

 private:
  static bool StageStateInRange(int stage, TextureStageState state) {
    return stage >= 0 && stage < kTextureStages && state >= 0 &&
           state < kTextureStageStateCount;
  }
  static int SlotIndex(TransformKind kind) {
    if (kind == kTsView) return 1;
    if (kind == kTsProjection) return 2;
    return 0;
  }
  dxm::Matrix& Slot(TransformKind kind) {
    if (kind == kTsView) return view_;
    if (kind == kTsProjection) return proj_;
    return world_;
  }

  // Appends a call (a closure taking the device and the call's data) with room for that many
  // bytes of data, and returns the room.
  template <class F>
  uint8_t* Queue(F call, size_t data_bytes = 0) {
    static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>);
    static_assert(alignof(F) <= 8);
    constexpr size_t kCallBytes = RoundUp8(sizeof(F));
    const size_t bytes = kHeadBytes + kCallBytes + RoundUp8(data_bytes);
    uint8_t* record = fill_.Append(bytes);
    RecordHead head{&RunRecord<F>, bytes};
    std::memcpy(record, &head, sizeof head);
    ::new (record + kHeadBytes) F(call);
    return record + kHeadBytes + kCallBytes;
  }
  template <class F>
  static void RunRecord(uint8_t* record, Device& device) {
    constexpr size_t kCallBytes = RoundUp8(sizeof(F));
    F* call = std::launder(reinterpret_cast<F*>(record + kHeadBytes));
    (*call)(device, record + kHeadBytes + kCallBytes);
  }
  // Queue with a copy of the call's data. The queue goes to the render thread at Present; only
  // a queue grown past a frame's worth goes early, when the render thread is idle.
  template <class F>
  void QueueCopy(F call, const void* data, size_t bytes) {
    uint8_t* room = Queue(call, bytes);
    if (bytes > 0) std::memcpy(room, data, bytes);
    Drain();
  }
  // After a call with data is queued whole.
  void Drain() {
    if (fill_.Size() < kEarlyHandOverBytes) return;
    Kick();
    if (fill_.Size() >= kMostQueuedBytes) HandOver();
  }
  // A call that answers: queued, then waited for.
  template <class R, class F>
  R Ask(F call) {
    CatchUp();
    R answer{};
    R* out = &answer;
    Queue([out, call](Device& d, const uint8_t*) { *out = call(d); });
    Finish();
    return answer;
  }
  template <class V>
  void QueueDraw(PrimitiveType type, int primitives, const V* v) {
    int count = VertexCount(type, primitives);
    if (count <= 0 || v == nullptr || drawless_) return;
    QueueCopy(
        [type, primitives](Device& d, const uint8_t* data) {
          d.DrawPrimitiveUP(type, primitives, reinterpret_cast<const V*>(data));
        },
        v, sizeof(V) * static_cast<size_t>(count));
  }

  // The window is resized on the engine's thread, so its drawable size is read here and goes
  // with the calls that copy to it or read it.
  void GiveDrawableSize() {
    int width = 0, height = 0;
    window_.GetDrawableSize(&width, &height);
    Queue([width, height](Device& d, const uint8_t*) { d.SetWindowDrawableSize(width, height); });
  }

  // Queues the making of a plain texture, and its texels if it has them already.
  void Make(ThreadTexture* texture);
  // Queues the textures and states held while drawless (in the order a target sets the
  // viewport).
  void CatchUp();
  // Hands what is queued to the render thread when it is idle; otherwise it takes it when it
  // is done and the next call hands it over.
  void Kick();
  // Waits for the render thread to finish what it has, then hands it what is queued; with
  // present_failed, also tells whether a Present it ran failed.
  void HandOver(bool* present_failed = nullptr);
  // Returns when everything queued has run.
  void Finish();
  void RenderLoop(DeviceParams params);
  // Runs what the engine's thread hands over until the device goes.
  void Serve();
  // The states, targets and transforms as the device holds them (after its creation or Reset),
  // run on the render thread while the engine's thread waits.
  void PullMirror(Device& d);

  plat::GameWindow& window_;
  // Made, used and destroyed on the render thread only.
  std::unique_ptr<Device> inner_;
  std::string start_error_;

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable work_ready_, work_done_;
  bool started_ = false;  // the render thread has made its device (or failed to)
  bool busy_ = false;     // work_ belongs to the render thread until it is run
  bool quit_ = false;
  CommandBuffer fill_;  // the engine's thread appends here
  CommandBuffer work_;  // the render thread runs this

  // As last set on the engine's thread; the device's own flag follows it in order.
  bool drawless_ = false;
  // Set by a Present that failed on the render thread; read between its batches, under mutex_.
  bool present_failed_ = false;

  // The states set while drawless that the device has not had yet; the values are in the
  // mirror below and, for what has no getter, here.
  static constexpr int kHeldLights = 8;
  struct Held {
    std::bitset<kRenderStateCount> rs;
    std::bitset<kTextureStages * kTextureStageStateCount> tss;
    unsigned transforms = 0, lights = 0, light_enables = 0, textures = 0;
    bool viewport = false, material = false, target = false, discard = false;
    bool any = false;
  };
  Held held_;
  std::vector<ThreadTexture*> unmade_;
  TextureCell* textures_[kTextureStages] = {};
  Light lights_[kHeldLights] = {};
  bool light_on_[kHeldLights] = {};
  bool discard_ = false;
  // What the getters answer.
  StateBlock states_{};
  dxm::Matrix world_ = dxm::Identity(), view_ = dxm::Identity(), proj_ = dxm::Identity();
  Viewport viewport_{};
  Material material_{};
  Surface* target_color_ = nullptr;
  Surface* target_depth_ = nullptr;
  SurfaceCell back_color_cell_, back_depth_cell_;
  std::unique_ptr<ThreadSurface> back_color_;
  std::unique_ptr<ThreadSurface> back_depth_;
  int max_texture_size_ = 0;  // as the device reports it; it refuses larger textures
};

ThreadSurface::~ThreadSurface() {
  if (!owned_) return;
  device_->Forget(this);
  device_->Drop(cell_);
}

ThreadTexture::~ThreadTexture() {
  if (surface_ != nullptr) device_->Forget(surface_.get());
  device_->Forget(cell_);
  surface_.reset();
  device_->Drop(this);
}

void ThreadTexture::Upload(const void* texels) {
  if (texels != nullptr) device_->Upload(this, texels);
}

void ThreadDevice::Drop(ThreadTexture* texture) {
  TextureCell* cell = texture->Cell();
  if (!texture->made) {
    unmade_.erase(std::find(unmade_.begin(), unmade_.end(), texture));
    delete cell;
    return;
  }
  Queue([cell](Device&, const uint8_t*) {
    delete cell->inner;
    delete cell;
  });
}

void ThreadDevice::Upload(ThreadTexture* texture, const void* texels) {
  const size_t bytes = texture->Bytes();
  if (!texture->made) {
    const auto* from = static_cast<const uint8_t*>(texels);
    texture->texels.assign(from, from + bytes);
    return;
  }
  TextureCell* cell = texture->Cell();
  QueueCopy(
      [cell](Device&, const uint8_t* data) {
        if (cell->inner != nullptr) cell->inner->Upload(data);
      },
      texels, bytes);
}

void ThreadDevice::Make(ThreadTexture* texture) {
  TextureCell* cell = texture->Cell();
  const int width = texture->Width(), height = texture->Height();
  const Format format = texture->GetFormat();
  // A texture the device cannot make (it is short of memory) stays empty: it draws untextured.
  Queue([cell, width, height, format](Device& d, const uint8_t*) {
    cell->inner = d.CreateTexture(width, height, format, false).release();
  });
  texture->made = true;
  if (!texture->texels.empty()) {
    Upload(texture, texture->texels.data());
    texture->texels = {};
  }
}

bool ThreadDevice::Start(const DeviceParams& params, std::string* error) {
  thread_ = std::thread([this, params] { RenderLoop(params); });
  std::unique_lock<std::mutex> lock(mutex_);
  work_done_.wait(lock, [this] { return started_; });
  if (inner_ == nullptr) {
    lock.unlock();
    thread_.join();
    if (error != nullptr) *error = start_error_;
    return false;
  }
  return true;
}

void ThreadDevice::RenderLoop(DeviceParams params) {
  pthread_setname_np(pthread_self(), "gfx-render");  // as profilers and debuggers list it
  {
    std::string error;
    std::unique_ptr<Device> device = CreateGlDevice(window_, params, &error);
    if (device != nullptr) {
      Surface* back = device->BackBuffer();
      back_color_cell_.inner = back;
      back_color_ = std::make_unique<ThreadSurface>(this, &back_color_cell_, false, back->Width(),
                                                    back->Height(), back->GetFormat());
      back_depth_ =
          std::make_unique<ThreadSurface>(this, &back_depth_cell_, false, 0, 0, kFmtUnknown);
      max_texture_size_ = device->GetCaps().max_texture_width;
      PullMirror(*device);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    inner_ = std::move(device);
    start_error_ = std::move(error);
    started_ = true;
    work_done_.notify_all();
  }
  if (inner_ != nullptr) Serve();
  // SDL keeps the thread's current window and context in storage of its own that only its
  // own threads free when they end.
  SDL_TLSCleanup();
}

void ThreadDevice::Serve() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_ready_.wait(lock, [this] { return busy_ || quit_; });
      if (!busy_) break;
    }
    uint8_t* at = work_.Data();
    uint8_t* end = at + work_.Size();
    while (at < end) {
      RecordHead head;
      std::memcpy(&head, at, sizeof head);
      head.run(at, *inner_);
      at += head.bytes;
    }
    work_.Clear();
    std::lock_guard<std::mutex> lock(mutex_);
    busy_ = false;
    work_done_.notify_all();
  }
  inner_.reset();
}

void ThreadDevice::PullMirror(Device& d) {
  for (int i = 0; i < kRenderStateCount; ++i) {
    states_.rs[i] = d.GetRenderState(static_cast<RenderState>(i));
  }
  for (int stage = 0; stage < kTextureStages; ++stage) {
    for (int i = 0; i < kTextureStageStateCount; ++i) {
      states_.tss[stage][i] = d.GetTextureStageState(stage, static_cast<TextureStageState>(i));
    }
  }
  world_ = d.GetTransform(kTsWorld);
  view_ = d.GetTransform(kTsView);
  proj_ = d.GetTransform(kTsProjection);
  viewport_ = d.GetViewport();
  material_ = d.GetMaterial();
  back_depth_->Retarget(d.BackDepth());
  // After creation and Reset the device draws into its back buffer and its depth.
  target_color_ = back_color_.get();
  target_depth_ = d.GetDepthStencilSurface() != nullptr ? BackDepth() : nullptr;
}

void ThreadDevice::CatchUp() {
  for (ThreadTexture* texture : unmade_) Make(texture);
  unmade_.clear();
  if (!held_.any) return;
  if (held_.target) {
    SurfaceCell* color = CellOf(target_color_);
    SurfaceCell* depth = CellOf(target_depth_);
    Queue([color, depth](Device& d, const uint8_t*) {
      d.SetRenderTarget(Resolve(color), Resolve(depth));
    });
  }
  if (held_.viewport) {
    Viewport viewport = viewport_;
    Queue([viewport](Device& d, const uint8_t*) { d.SetViewport(viewport); });
  }
  if (held_.rs.any()) {
    for (int i = 0; i < kRenderStateCount; ++i) {
      if (!held_.rs.test(static_cast<size_t>(i))) continue;
      auto state = static_cast<RenderState>(i);
      uint32_t value = states_.rs[i];
      Queue([state, value](Device& d, const uint8_t*) { d.SetRenderState(state, value); });
    }
  }
  if (held_.tss.any()) {
    for (int stage = 0; stage < kTextureStages; ++stage) {
      for (int i = 0; i < kTextureStageStateCount; ++i) {
        if (!held_.tss.test(static_cast<size_t>(stage * kTextureStageStateCount + i))) continue;
        auto state = static_cast<TextureStageState>(i);
        uint32_t value = states_.tss[stage][i];
        Queue([stage, state, value](Device& d, const uint8_t*) {
          d.SetTextureStageState(stage, state, value);
        });
      }
    }
  }
  for (TransformKind kind : {kTsWorld, kTsView, kTsProjection}) {
    if ((held_.transforms & (1u << SlotIndex(kind))) == 0) continue;
    dxm::Matrix m = Slot(kind);
    Queue([kind, m](Device& d, const uint8_t*) { d.SetTransform(kind, m); });
  }
  if (held_.material) {
    Material material = material_;
    Queue([material](Device& d, const uint8_t*) { d.SetMaterial(material); });
  }
  for (int i = 0; i < kHeldLights; ++i) {
    if ((held_.lights & (1u << i)) != 0) {
      Light light = lights_[i];
      Queue([i, light](Device& d, const uint8_t*) { d.SetLight(i, light); });
    }
    if ((held_.light_enables & (1u << i)) != 0) {
      bool on = light_on_[i];
      Queue([i, on](Device& d, const uint8_t*) { d.LightEnable(i, on); });
    }
  }
  for (int stage = 0; stage < kTextureStages; ++stage) {
    if ((held_.textures & (1u << stage)) == 0) continue;
    TextureCell* cell = textures_[stage];
    Queue([stage, cell](Device& d, const uint8_t*) { d.SetTexture(stage, Resolve(cell)); });
  }
  if (held_.discard) {
    bool on = discard_;
    Queue([on](Device& d, const uint8_t*) { d.SetRasterizerDiscard(on); });
  }
  held_ = Held{};
}

void ThreadDevice::HandOver(bool* present_failed) {
  std::unique_lock<std::mutex> lock(mutex_);
  work_done_.wait(lock, [this] { return !busy_; });
  if (present_failed != nullptr) *present_failed = std::exchange(present_failed_, false);
  if (fill_.Size() > 0) {
    std::swap(fill_, work_);
    busy_ = true;
    work_ready_.notify_one();
  }
}

void ThreadDevice::Kick() {
  if (fill_.Size() == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (busy_) return;
  std::swap(fill_, work_);
  busy_ = true;
  work_ready_.notify_one();
}

void ThreadDevice::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  work_done_.wait(lock, [this] { return !busy_; });
  if (fill_.Size() == 0) return;
  std::swap(fill_, work_);
  busy_ = true;
  work_ready_.notify_one();
  work_done_.wait(lock, [this] { return !busy_; });
}

ThreadDevice::~ThreadDevice() {
  if (!thread_.joinable()) return;
  Finish();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    work_ready_.notify_one();
  }
  thread_.join();
}

// A plain texture is made without waiting: its making is queued (held while drawless) and it
// answers its size and format as asked, which the device keeps for a plain texture. A render
// target is made at once, since the device may change its format. The device itself gives a
// target (and a depth buffer) what a new one holds before it can be seen, so a target made while
// drawless, whose owner's clear is dropped, shows nothing of an older one.
std::unique_ptr<Texture> ThreadDevice::CreateTexture(int width, int height, Format format,
                                                     bool render_target) {
  if (width <= 0 || height <= 0 || width > max_texture_size_ || height > max_texture_size_) {
    return nullptr;
  }
  if (!render_target) {
    auto texture = std::make_unique<ThreadTexture>(this, nullptr, width, height, format, false);
    if (drawless_) {
      unmade_.push_back(texture.get());
    } else {
      Make(texture.get());
    }
    return texture;
  }
  auto cell = std::make_unique<TextureCell>();
  TextureCell* to = cell.get();
  Format made = Ask<Format>([to, width, height, format](Device& d) {
    to->inner = d.CreateTexture(width, height, format, true).release();
    if (to->inner == nullptr) return kFmtUnknown;
    to->level.inner = to->inner->GetSurface();
    return to->inner->GetFormat();
  });
  if (to->inner == nullptr) return nullptr;
  auto texture = std::make_unique<ThreadTexture>(this, cell.release(), width, height, made, true);
  texture->made = true;
  return texture;
}

std::unique_ptr<Surface> ThreadDevice::CreateDepthStencilSurface(int width, int height) {
  Surface* inner = Ask<Surface*>([width, height](Device& d) {
    return d.CreateDepthStencilSurface(width, height).release();
  });
  if (inner == nullptr) return nullptr;
  auto* cell = new SurfaceCell{inner};
  return std::make_unique<ThreadSurface>(this, cell, true, inner->Width(), inner->Height(),
                                         inner->GetFormat());
}

void ThreadDevice::DrawIndexedPrimitiveUP(PrimitiveType type, int primitives,
                                          const uint32_t* indices, const MeshVertex* v,
                                          int vertex_count) {
  int count = VertexCount(type, primitives);
  if (count <= 0 || v == nullptr || indices == nullptr || vertex_count <= 0 || drawless_) return;
  const size_t index_bytes = sizeof(uint32_t) * static_cast<size_t>(count);
  const size_t vertex_bytes = sizeof(MeshVertex) * static_cast<size_t>(vertex_count);
  const size_t vertex_at = RoundUp8(index_bytes);
  uint8_t* data = Queue(
      [type, primitives, vertex_count, vertex_at](Device& d, const uint8_t* data) {
        d.DrawIndexedPrimitiveUP(type, primitives, reinterpret_cast<const uint32_t*>(data),
                                 reinterpret_cast<const MeshVertex*>(data + vertex_at),
                                 vertex_count);
      },
      vertex_at + vertex_bytes);
  std::memcpy(data, indices, index_bytes);
  std::memcpy(data + vertex_at, v, vertex_bytes);
  Drain();
}

void ThreadDevice::DrawQuadsUP(int quads, const ScreenVertex* corners) {
  if (quads <= 0 || corners == nullptr || drawless_) return;
  QueueCopy(
      [quads](Device& d, const uint8_t* data) {
        d.DrawQuadsUP(quads, reinterpret_cast<const ScreenVertex*>(data));
      },
      corners, sizeof(ScreenVertex) * 4 * static_cast<size_t>(quads));
}

}  // namespace

std::unique_ptr<Device> CreateThreadedGlDevice(plat::GameWindow& window,
                                               const DeviceParams& params, std::string* error) {
  auto device = std::make_unique<ThreadDevice>(window);
  if (!device->Start(params, error)) return nullptr;
  return device;
}

}  // namespace gfx
