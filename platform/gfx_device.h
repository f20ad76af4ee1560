// The graphics device: an OpenGL 3.3 core context on the game window and the engine's own
// persistent back buffer that every frame is drawn into and that is copied to the window at
// Present. Render states, textures, render targets and drawing build on this class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

namespace gfx {

// The back buffer keeps the engine's screen size whatever the window's size is.
constexpr int kBackBufferWidth = 640;
constexpr int kBackBufferHeight = 480;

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

// Clear flags (the values Direct3D used).
enum ClearFlags : unsigned { kClearTarget = 0x1, kClearZBuffer = 0x2 };

// The largest 4:3 rectangle centred in a surface of that size (the letterbox of Present).
Rect LetterboxRect(int surface_width, int surface_height);

class Device {
 public:
  // Creates the context on the window, makes it current and builds the back buffer (RGBA8
  // colour, 16-bit depth), cleared to opaque black. Null, with the reason in *error, when the
  // display offers no OpenGL 3.3 core context.
  static std::unique_ptr<Device> Create(plat::GameWindow& window, std::string* error);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Stored top-down like every render target: row 0 is the top of the screen, so viewports and
  // rectangles go to GL as they stand and only Present flips.
  void SetViewport(const Viewport& viewport);
  const Viewport& GetViewport() const { return viewport_; }

  // Clears the current viewport of the bound target, as Direct3D's Clear without rectangles.
  void Clear(unsigned flags, uint32_t argb, float z);

  // Makes the back buffer the target of drawing again.
  void BindBackBuffer();
  // GL framebuffer name of the back buffer, for the render-target code.
  unsigned BackBufferFramebuffer() const { return fbo_; }

  // Copies the back buffer to the window, letterboxed to 4:3 on black, and shows it. The back
  // buffer keeps its content.
  void Present();
  // The two halves of Present (tests read the window between them).
  void CopyToWindow();
  void SwapWindow();

  // 0: Present returns at once; 1: it waits for the display's refresh. False when refused.
  bool SetSwapInterval(int interval);

  // Pixels of the back buffer as 0xAARRGGBB, rows top first.
  std::vector<uint32_t> ReadBackBuffer(const Rect& rect);
  // Pixels of the window's surface as the last CopyToWindow left them, rows top first.
  std::vector<uint32_t> ReadWindow(const Rect& rect);

  void MakeCurrent();
  plat::GameWindow& Window() { return window_; }

 private:
  explicit Device(plat::GameWindow& window) : window_(window) {}
  std::vector<uint32_t> ReadBound(const Rect& rect, int surface_height, bool flip);

  plat::GameWindow& window_;
  void* context_ = nullptr;  // SDL_GLContext
  unsigned fbo_ = 0;
  unsigned color_ = 0;
  unsigned depth_ = 0;
  Viewport viewport_{0, 0, kBackBufferWidth, kBackBufferHeight, 0.0f, 1.0f};
};

}  // namespace gfx
