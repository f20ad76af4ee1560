// The graphics object: the game window and the device behind it, its two presentation set-ups
// (window and full screen) and the switch between them, recovery of a lost device, the
// capability check, the per-frame scene bracket with "BACK2" and the scene render target, the
// render states (render_state.cpp) and the render-target selection (render_target.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/window_base.h"
#include "platform/dxm.h"
#include "platform/gfx_device.h"
#include "platform/img_decode.h"
#include "platform/window.h"

class CCamera3D;
class CTextureList;

class CDirectGraphics : public CWindowBase {
 public:
  // Makes the device for one creation attempt (the type and vertex processing in the
  // parameters); null when that attempt fails. Tests put a recording device in its place.
  using DeviceFactory = std::function<std::unique_ptr<gfx::Device>(
      plat::GameWindow& window, const gfx::DeviceParams& params, std::string* error)>;
  static void SetDeviceFactory(DeviceFactory factory);

  CDirectGraphics();
  ~CDirectGraphics() override;

  // Opens the window (title in code page 932; screen mode 1 full screen, 0 window) with a
  // client area of width x height and the icon (none when null) and creates the device. 1, or 0
  // with the log lines (and in window mode the message boxes) of the failed step.
  int Initialize(const std::string& title, int screen_mode, int width, int height,
                 const img::Image* icon = nullptr);

  gfx::Device* GetDevice() const { return m_device.get(); }
  plat::GameWindow* GetWindow() const { return m_window.get(); }

  // Per drawn frame, around the Render pass; EndScene presents.
  virtual void BeginScene();
  virtual void EndScene();
  // While on, clears, draws and presents reach no driver; states, targets and textures work on.
  // The loop runs the Render pass of a skipped frame this way; a scene render target waits for
  // the next drawn frame.
  virtual void SetDrawless(bool on);
  // Alt+Enter: full screen <-> window; the configuration's window mode follows (in memory).
  int ToggleScreenMode();
  // After a failed Present: waits for the device, resets it and makes the render targets again.
  void RestoreDevice();

  // Render states (render_state.cpp).
  // 0 opaque, 1 alpha, 2 additive, 3 multiply, 4 inverse multiply; other values change nothing.
  void SetBlendMode(int mode);
  // 5 unfiltered, 6 linear; other values change nothing.
  void SetTextureFilter(int mode);
  void SetMaterial(float diffuse, float ambient, float emissive, float alpha);
  void SetMaterialColor(float emissive_r, float emissive_g, float emissive_b, float diffuse,
                        float ambient);
  // Stores and sets the viewport and the projection that goes with it. Virtual so that tests
  // of the frame sequence can record the calls.
  virtual void SetViewport(int x, int y, int width, int height);
  const gfx::Viewport& GetViewport() const { return m_viewport; }
  void SetFog(int enable, float start, float end, uint32_t color);
  void SetDefaultStates();

  // Render-target selection (render_target.cpp). Names are exact; "DEFAULT" is the back buffer
  // (or "BACK2" while the BACK2 flag is on).
  int SetBack2Enable(int flag);
  int GetBack2Enable() const { return m_back2Flag; }
  int SetRenderTarget(const std::string& name);
  std::string GetRenderTargetName() const { return m_renderTargetName; }
  int ClearRenderTarget(const std::string& name);
  // The next drawn frame is drawn into the named render target, which starts as the picture
  // the screen holds, and is copied to the screen at its EndScene: the target then holds what
  // the screen shows. A target deleted before that frame is forgotten.
  int SetSceneRenderTarget(const std::string& name);

  void SetFrameRedrawCount(int32_t count) { m_frameRedrawCount = count; }
  int32_t GetFrameRedrawCount() const { return m_frameRedrawCount; }

  void SetWindowTitle(const std::string& title_cp932);
  const std::string& GetWindowTitle() const { return m_title; }
  // Makes the game window the active one with the keyboard focus.
  void Activate();

  // The application's active flag, which the handlers clear and set (the application lies
  // above this layer and registers it).
  void BindActiveFlag(int32_t* flag) { m_activeFlag = flag; }

  // The largest window size with the screen's 4:3 shape inside a full-screen area of cx x cy.
  static void MaxWindowSize(int cx, int cy, int* width, int* height);

  int OnActivateApp(uintptr_t wparam, intptr_t lparam) override;
  int OnEnterMenuLoop(uintptr_t wparam, intptr_t lparam) override;
  int OnExitMenuLoop(uintptr_t wparam, intptr_t lparam) override;
  int OnKeyDown(uintptr_t wparam, intptr_t lparam) override;
  int OnSysChar(uintptr_t wparam, intptr_t lparam) override;
  int OnPaint(uintptr_t wparam, intptr_t lparam) override;
  int OnClose(uintptr_t wparam, intptr_t lparam) override;
  int OnDestroy(uintptr_t wparam, intptr_t lparam) override;
  // lparam points to a MinMaxInfo.
  int OnGetMinMaxInfo(uintptr_t wparam, intptr_t lparam) override;
  struct MinMaxInfo {
    int max_width = 0, max_height = 0;
  };

  // 1 full screen, 0 window.
  int32_t m_screenMode = 0;
  // Coming frames in which the backgrounds redraw the frame image around the play field;
  // written directly by whatever may have spoilt that area.
  int32_t m_frameRedrawCount = 1;
  dxm::Vec3 m_eyePosition;
  dxm::Matrix m_viewMatrix = dxm::Identity();
  dxm::Matrix m_projectionMatrix = dxm::Identity();
  // Written directly by the script built-in that moves the clip planes.
  double m_nearPlane = 10.0;
  double m_farPlane = 1500.0;
  // Set by the texture list's and the camera's constructors.
  CTextureList* m_pTextureList = nullptr;
  CCamera3D* m_pCamera = nullptr;

 private:
  int CreateDevice(bool full_screen);
  // Asks the window's own handler for its maximised size (the message the window system sends
  // before it maximises a window) and gives it to the window.
  void ApplyMaximizedSize();
  int CheckDeviceCaps();
  int LogCapability(bool flag, const char* text_utf8);
  void SaveBackBuffer();
  void SelectBackBuffer();
  // BeginScene's part for a pending scene render target (render_target.cpp).
  void StartScenePicture();
  const gfx::DeviceParams& CurrentParams() const {
    return m_screenMode == 1 ? m_presentFullScreen : m_presentWindowed;
  }
  // The display paces the loop only in full screen at 60 Hz (and only when the settings ask
  // for it); everywhere else Present returns at once and the controllers sleep.
  void ApplyPresentMode();

  std::unique_ptr<plat::GameWindow> m_window;
  std::unique_ptr<gfx::Device> m_device;
  gfx::DeviceParams m_presentFullScreen;
  gfx::DeviceParams m_presentWindowed;
  // The device's own targets, saved after creation and after every reset (the device owns
  // them).
  gfx::Surface* m_backBufferSurface = nullptr;
  gfx::Surface* m_depthSurface = nullptr;
  gfx::Viewport m_viewport;
  int32_t m_back2Flag = 0;
  std::string m_sceneRenderTargetName;
  int32_t m_sceneRenderTargetPending = 0;
  bool m_drawless = false;
  std::string m_renderTargetName = "DEFAULT";
  std::string m_title;
  int32_t* m_activeFlag = nullptr;
};

// The graphics object while it exists: set by its constructor, cleared by its destructor.
extern CDirectGraphics* g_pDirectGraphics;
