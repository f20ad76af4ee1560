#include "platform/gfx_device.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace gfx {

Rect LetterboxRect(int surface_width, int surface_height) {
  if (surface_width <= 0 || surface_height <= 0) return {};
  // Integer products in 64 bits: surfaces of any size give exact, overflow-free halves.
  int64_t w = surface_width, h = surface_height;
  if (w * 3 > h * 4) {
    int64_t fit = h * 4 / 3;
    return {static_cast<int>((w - fit) / 2), 0, static_cast<int>(fit), surface_height};
  }
  int64_t fit = w * 3 / 4;
  return {0, static_cast<int>((h - fit) / 2), surface_width, static_cast<int>(fit)};
}

std::unique_ptr<Device> Device::Create(plat::GameWindow& window, std::string* error) {
  auto* sdl_window = static_cast<SDL_Window*>(window.NativeHandle());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GLContext context = SDL_GL_CreateContext(sdl_window);
  if (context == nullptr) {
    if (error != nullptr) *error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<Device> device(new Device(window));
  device->context_ = context;
  device->MakeCurrent();

  glGenTextures(1, &device->color_);
  glBindTexture(GL_TEXTURE_2D, device->color_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kBackBufferWidth, kBackBufferHeight, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenRenderbuffers(1, &device->depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, device->depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kBackBufferWidth, kBackBufferHeight);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &device->fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, device->fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, device->color_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, device->depth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    if (error != nullptr) *error = "the back buffer cannot be built";
    return nullptr;
  }
  device->SetViewport(device->viewport_);
  device->Clear(kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f);
  device->SetSwapInterval(0);
  return device;
}

Device::~Device() {
  if (context_ == nullptr) return;
  MakeCurrent();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (fbo_ != 0) glDeleteFramebuffers(1, &fbo_);
  if (depth_ != 0) glDeleteRenderbuffers(1, &depth_);
  if (color_ != 0) glDeleteTextures(1, &color_);
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_.NativeHandle()), nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
}

void Device::MakeCurrent() {
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_.NativeHandle()),
                     static_cast<SDL_GLContext>(context_));
}

void Device::SetViewport(const Viewport& viewport) {
  viewport_ = viewport;
  glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
  glDepthRange(viewport.min_z, viewport.max_z);
}

void Device::Clear(unsigned flags, uint32_t argb, float z) {
  GLbitfield mask = 0;
  if ((flags & kClearTarget) != 0) {
    glClearColor(static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(argb & 0xFF) / 255.0f,
                 static_cast<float>((argb >> 24) & 0xFF) / 255.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if ((flags & kClearZBuffer) != 0) {
    glClearDepth(z);
    glDepthMask(GL_TRUE);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (mask == 0) return;
  glEnable(GL_SCISSOR_TEST);
  glScissor(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
  glClear(mask);
  glDisable(GL_SCISSOR_TEST);
}

void Device::BindBackBuffer() { glBindFramebuffer(GL_FRAMEBUFFER, fbo_); }

void Device::CopyToWindow() {
  int w = 0, h = 0;
  window_.GetDrawableSize(&w, &h);
  Rect box = LetterboxRect(w, h);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, w, h);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  bool exact = box.width == kBackBufferWidth && box.height == kBackBufferHeight;
  // The window's origin is its bottom row; the back buffer's is the top one.
  int top = h - box.y;
  glBlitFramebuffer(0, 0, kBackBufferWidth, kBackBufferHeight, box.x, top, box.x + box.width,
                    top - box.height, GL_COLOR_BUFFER_BIT, exact ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
}

void Device::SwapWindow() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_.NativeHandle())); }

void Device::Present() {
  CopyToWindow();
  SwapWindow();
}

bool Device::SetSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

std::vector<uint32_t> Device::ReadBound(const Rect& rect, int surface_height, bool flip) {
  std::vector<uint8_t> rgba(static_cast<size_t>(rect.width) * rect.height * 4);
  int y = flip ? surface_height - rect.y - rect.height : rect.y;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(rect.x, y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<uint32_t> out(static_cast<size_t>(rect.width) * rect.height);
  for (int row = 0; row < rect.height; ++row) {
    int src_row = flip ? rect.height - 1 - row : row;
    for (int col = 0; col < rect.width; ++col) {
      const uint8_t* p = &rgba[(static_cast<size_t>(src_row) * rect.width + col) * 4];
      out[static_cast<size_t>(row) * rect.width + col] =
          (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
  }
  return out;
}

std::vector<uint32_t> Device::ReadBackBuffer(const Rect& rect) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  return ReadBound(rect, kBackBufferHeight, false);
}

std::vector<uint32_t> Device::ReadWindow(const Rect& rect) {
  int w = 0, h = 0;
  window_.GetDrawableSize(&w, &h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  auto pixels = ReadBound(rect, h, true);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  return pixels;
}

}  // namespace gfx
