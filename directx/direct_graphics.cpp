/*
 * Owns the game window and its graphics device, frames each picture between BeginScene and
 * EndScene, and answers the window's messages. Initialize creates the window first, then the
 * device, checks its capabilities and saves the device's own surfaces as the back buffer. Drawing
 * goes to that buffer or, when m_back2Flag is 1, to the texture "BACK2", which EndScene copies to
 * the screen. A lost device and a change of screen mode share one pattern: drop surfaces, reset,
 * recreate, save, select, and set the default states again. Message handlers mostly change the
 * shared active flag or the redraw counter.
 */
#include "directx/direct_graphics.h"

#include <cstdio>

#include "base/config.h"
#include "base/error_log.h"
#include "base/frame_rate.h"
#include "directx/camera.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/events.h"
#include "platform/message_box.h"

// Set by the constructor; the destructor clears it only if it still points to the object being
// destroyed.
CDirectGraphics* g_pDirectGraphics = nullptr;

namespace {

// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
namespace texts {
constexpr const char* kInitializing = "CDirectGraphicsを初期化します。";
constexpr const char* kInitFailed = "CDirectGraphics初期化失敗。\r\n";
constexpr const char* kGettingCaps = "デバイスの性能を取得。";
constexpr const char* kInitialized = "CDirectGraphicsを初期化成功。";
constexpr const char* kNoHal = "HAL無し。3DHEL動作します。たぶん、ゲームにならないと思います。";
constexpr const char* kNoHalBox = "3DHEL動作します。たぶん、ゲームにならないと思います。";
constexpr const char* kCaption = "CDirectGraphics";
constexpr const char* kHal = "3DHAL";
constexpr const char* kRenderWindowed = "WindowModeでの3D描画";
constexpr const char* kMaxTextureWidth = "MaxTextureWidth=%d";
constexpr const char* kMaxTextureHeight = "MaxTextureHeight=%d";
constexpr const char* kMaxTextureBlendStages = "MaxTextureBlendStages=%d";
constexpr const char* kMaxSimultaneousTextures = "MaxSimultaneousTextures=%d";
constexpr const char* kMaxStreams = "MaxStreams=%d";
constexpr const char* kMaxActiveLights = "MaxActiveLights=%d";
constexpr const char* kMaxUserClipPlanes = "MaxUserClipPlanes=%d";
constexpr const char* kMaxVertexBlendMatrices = "MaxVertexBlendMatrices=%d";
constexpr const char* kTextureTooSmall = "Texture最大サイズ不足でゲームを実行できません";
constexpr const char* kTextureTooSmallBox = "Texture最大サイズ不足でゲームを実行できません。";
constexpr const char* kRestored = "CDirectGraphics Restored";
constexpr const char* kToFullScreen = "FullScreenModeに変更します。";
constexpr const char* kToWindow = "WindowModeに変更します。";
constexpr const char* kFinishing = "CDirectGraphicsを終了します。";
constexpr const char* kFinished = "CDirectGraphicsを終了しました。";
constexpr const char* kCapsOk = "○";
constexpr const char* kCapsNo = "×";
}  // namespace texts

void Log(const char* utf8) { LogLine(cp932::Lit(utf8)); }

// The capability report's lines that have a meaning on GL, in the report's order: a heading
// (feature 0) is logged as it stands, a capability as its mark and its text. Left out are the
// questions about memory pools, execute buffers, patches and gamma ramps, which GL does not
// ask.
struct CapLine {
  uint64_t feature;
  const char* text;
};
constexpr CapLine kCapLines[] = {
    {0, "■デバイスの能力(DevCaps)■"},
    {gfx::kCapHardwareRasterization, "Sceneのラスタ化用のHAL"},
    {gfx::kCapHardwareRasterization, "T&L"},
    {gfx::kCapHardwareRasterization, "T&L ラスタ化、シェーディングHAL"},
    {0, "■プリミティブの能力(PrimitiveMiscCaps)■"},
    {gfx::kCapClipTransformed, "トランスフォーム後の頂点プリミティブをクリップ"},
    {gfx::kCapColorWriteEnable, "D3DPMISCCAPS_COLORWRITEENABLE"},
    {gfx::kCapCullCcw, "反時計回りのカリング"},
    {gfx::kCapCullCw, "時計回りのカリング"},
    {gfx::kCapMaskZ, "ピクセル処理における深度バッファの変更の有効/無効の切り替え"},
    {0, "■ラスタ描画能力(RasterCaps)■"},
    {gfx::kCapAnisotropy, "異方性フィルタリング"},
    {gfx::kCapAntialiasEdges, "オブジェクトの輪郭線を凸状にするアンチエイリアス線の描画"},
    {gfx::kCapColorPerspective, "色のパースペクティブ補正の補間"},
    {gfx::kCapDither, "ディザリングを使用して良質な色を再現"},
    {gfx::kCapFogRange, "範囲ベースのフォグのサポート"},
    {gfx::kCapFogTable,
     "ピクセルの深さを指すフォグ値を含む参照テーブルと照合して、フォグ値を算出"},
    {gfx::kCapFogVertex, "ライティング処理の際にフォグ値を計算し、ラスタ化の際にフォグ値を補間"},
    {gfx::kCapZBias, "バイアス調整のサポート"},
    {0, "■シェーディング処理能力(ShadeCaps)■"},
    {gfx::kCapAlphaGouraudBlend,
     "グーローブレンドによる透明化 (D3DSHADEMODE 列挙型の D3DSHADE_GOURAUD ステート) に対するアルファ成分をサポート"},
    {gfx::kCapColorGouraudRgb, "RGB カラーモデルでカラーグーローシェーディングをサポート"},
    {gfx::kCapFogGouraud, "グーロー シェーディング モードでフォグをサポート"},
    {gfx::kCapSpecularGouraudRgb,
     "RGB カラーモデルのグーロー シェーディングにおいてスペキュラ ハイライトをサポート"},
    {0, "■テクスチャマッピング能力(TextureCaps)■"},
    {gfx::kCapTextureAlpha, "テクスチャピクセルにおいてアルファがサポート"},
    {gfx::kCapAlphaPalette, "テクスチャ パレットからアルファを描画"},
    {gfx::kCapCubeMap, "キューブ テクスチャをサポート"},
    {gfx::kCapMipCubeMap, "ミップマップ化キューブテクスチャをサポート"},
    {gfx::kCapMipMap, "ミップマップ化テクスチャをサポート"},
    {gfx::kCapMipVolumeMap, "ミップマップ化ボリュームテクスチャをサポート"},
    {0, "■テクスチャフィルタリング能力(TextureFilterCaps)■"},
    {gfx::kCapMagFlatCubic, "テクスチャを拡大する平面 3 次フィルタリングをサポート"},
    {gfx::kCapMagAnisotropic, "テクスチャを拡大する異方性フィルタリングをサポート"},
    {gfx::kCapMagLinear, "テクスチャを拡大するバイリニア補間フィルタリングをサポート"},
    {gfx::kCapMagPoint, "テクスチャを拡大するポイントサンプルフィルタリングをサポート"},
    {gfx::kCapMinAnisotropic, "テクスチャを縮小する異方性フィルタリングをサポート"},
    {gfx::kCapMinLinear, "テクスチャを縮小するバイリニア補間フィルタリングをサポート"},
    {gfx::kCapMinPoint, "テクスチャを縮小するポイントサンプルフィルタリングをサポート"},
    {0, "■線描画プリミティブの能力(LineCaps)■"},
    {gfx::kCapLineAlphaCompare, "アルファテスト比較をサポート"},
    {gfx::kCapLineBlend, "ソースブレンディングをサポート"},
    {gfx::kCapLineFog, "フォグをサポート"},
    {gfx::kCapLineTexture, "テクスチャマッピングをサポート"},
    {gfx::kCapLineZTest, "Z バッファ比較をサポート"},
    {0, "■頂点の処理能力(VertexProcessingCaps)■"},
    {gfx::kCapDirectionalLights, "ディレクショナルライトをサポート"},
    {gfx::kCapLocalViewer, "ローカルビューアをサポート"},
    {gfx::kCapMaterialSource, "選択可能な頂点カラーソースをサポート"},
    {gfx::kCapPositionalLights, "局部ライト(ポイントライト、スポットライトなど)をサポート"},
    {gfx::kCapTexGen, "テクスチャ座標を生成できる"},
    {gfx::kCapTweening, "頂点トゥイーニングをサポート"},
};

// The creation attempts, tried in order until one succeeds.
struct CreationAttempt {
  gfx::DeviceType type;
  bool hardware_vertex_processing;
};
const CreationAttempt kAttempts[] = {
    {gfx::kDeviceHal, true},
    {gfx::kDeviceHal, false},
    {gfx::kDeviceRef, false},
    {gfx::kDeviceSw, false},
};
// With the reference rasterizer asked for, only this one.
const CreationAttempt kReferenceOnly = {gfx::kDeviceRef, false};

// The smallest texture the game needs ("BACK2" and the menu captures).
constexpr int kMinTextureWidth = 1024;
constexpr int kMinTextureHeight = 512;
// The refresh rate at which the display may pace the loop.
constexpr int kPacingRefreshRate = 60;
// Frames the frame image is redrawn after the window was uncovered or switched.
constexpr int kRedrawAfterPaint = 30;
constexpr int kRedrawAfterToggle = 5;
// A lost device is polled at this interval for at most this long.
constexpr uint32_t kLostPollMs = 500;
constexpr uint32_t kLostWaitMs = 6000;
// The copy of a whole frame from "BACK2" or a scene target onto the screen.
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;

// A function-local static is built on first use, so a factory can be set before this file's other
// globals are initialized. While it is empty, CreateDevice uses gfx::Device::Create.
CDirectGraphics::DeviceFactory& Factory() {
  static CDirectGraphics::DeviceFactory factory;
  return factory;
}

}  // namespace

void CDirectGraphics::SetDeviceFactory(DeviceFactory factory) { Factory() = std::move(factory); }

CDirectGraphics::CDirectGraphics() { g_pDirectGraphics = this; }

CDirectGraphics::~CDirectGraphics() {
  Log(texts::kFinishing);
  if (m_window != nullptr && plat::GameWindowOwner() == m_window.get()) {
    plat::SetGameWindowOwner(nullptr);
  }
  // The surfaces go before the device they came from, and the device before the window it was
  // created on. The window has already been withdrawn as message box owner above, so that pointer
  // does not dangle.
  m_backBufferSurface = nullptr;
  m_depthSurface = nullptr;
  m_device.reset();
  Detach();
  m_window.reset();
  Log(texts::kFinished);
  if (g_pDirectGraphics == this) g_pDirectGraphics = nullptr;
}

int CDirectGraphics::Initialize(const std::string& title, int screen_mode, int width,
                                int height, const img::Image* icon) {
  m_screenMode = screen_mode;
  m_width = width;
  m_height = height;
  m_title = title;
  m_sceneRenderTargetPending = 0;
  std::string error;
  m_window = plat::GameWindow::Create(title, width, height, true, &error);
  if (m_window == nullptr) {
    Log(texts::kInitFailed);
    LogLine(error);
    return 0;
  }
  // Hands this object's address to the window procedure in the create message. The structure is a
  // local, so its address is good only during the call.
  CreateStruct create{this};
  StaticWindowProc(m_window->Id(), plat::kWmCreate, 0, reinterpret_cast<intptr_t>(&create));
  plat::SetGameWindowOwner(m_window.get());
  if (icon != nullptr) m_window->SetIcon(icon->pixels.data(), icon->width, icon->height);
  ApplyMaximizedSize();
  m_window->Center();

  Log(texts::kInitializing);
  const ConfigBlock& config = AppConfig();
  // Both parameter sets are kept as members because later resets and mode switches use them again.
  // The windowed set shares the back buffer count but has automatic depth whatever flag10 says.
  m_presentFullScreen = {};
  m_presentFullScreen.width = width;
  m_presentFullScreen.height = height;
  m_presentFullScreen.full_screen = true;
  m_presentFullScreen.back_buffer_count = config.flag9 == 1 ? 1 : 2;
  m_presentFullScreen.auto_depth = config.flag10 != 1;
  m_presentFullScreen.refresh_60 = config.flag7 == 0;
  m_presentWindowed = {};
  m_presentWindowed.full_screen = false;
  m_presentWindowed.back_buffer_count = m_presentFullScreen.back_buffer_count;
  m_presentWindowed.auto_depth = true;

  if (CreateDevice(m_screenMode == 1) == 0) return 0;
  Log(texts::kGettingCaps);
  if (CheckDeviceCaps() == 0) return 0;
  SetDefaultStates();
  Log(texts::kInitialized);
  // Must follow device creation while the device's own surfaces are still bound, since it saves
  // whatever is current.
  SaveBackBuffer();
  ApplyPresentMode();
  // Stored only: the first frame's SetViewport sends it.
  m_viewport = {0, 0, width, height, 0.0f, 1.0f};
  return 1;
}

int CDirectGraphics::CreateDevice(bool full_screen) {
  m_window->SetFullScreen(full_screen);
  m_window->Show();
  // A copy, so the type and vertex processing written by each attempt do not end up in the stored
  // parameters.
  gfx::DeviceParams params = full_screen ? m_presentFullScreen : m_presentWindowed;
  std::string error;
  auto attempt = [&](const CreationAttempt& a) {
    params.type = a.type;
    params.hardware_vertex_processing = a.hardware_vertex_processing;
    // An injected factory replaces the real creation for every attempt, and returning null moves
    // on to the next one.
    if (Factory()) return Factory()(*m_window, params, &error);
    return gfx::Device::Create(*m_window, params, &error);
  };
  // With flag11 at 1 there is no fallback: if the reference device fails, so does the creation.
  if (AppConfig().flag11 == 1) {
    m_device = attempt(kReferenceOnly);
  } else {
    for (const CreationAttempt& a : kAttempts) {
      m_device = attempt(a);
      if (m_device != nullptr) break;
    }
  }
  if (m_device == nullptr) {
    Log(texts::kInitFailed);
    if (!error.empty()) LogLine(error);
    return 0;
  }
  m_window->ShowCursor(!full_screen);
  return 1;
}

int CDirectGraphics::LogCapability(bool flag, const char* text_utf8) {
  LogLine(cp932::Lit(flag ? texts::kCapsOk : texts::kCapsNo) + cp932::Lit(text_utf8));
  return flag ? 1 : 0;
}

// Writes the capability report and decides whether the game can run. Only the texture limits can
// make it return 0: 2048 by 512 passes, 2048 by 256 does not. A device other than HAL is reported
// but accepted. The message boxes appear only in windowed mode; in full screen the log alone
// tells.
int CDirectGraphics::CheckDeviceCaps() {
  gfx::Caps caps = m_device->GetCaps();
  if (caps.type != gfx::kDeviceHal) {
    Log(texts::kNoHal);
    if (m_screenMode == 0) {
      plat::ShowMessageBox(plat::GameWindowOwner(), cp932::Lit(texts::kNoHalBox),
                           texts::kCaption, plat::kMbOk);
    }
  }
  LogCapability(caps.type == gfx::kDeviceHal, texts::kHal);
  LogCapability(caps.render_windowed, texts::kRenderWindowed);
  if (!caps.renderer.empty()) LogLine(caps.vendor + " / " + caps.renderer + " / " + caps.version);
  for (const CapLine& c : kCapLines) {
    if (c.feature == 0) {
      Log(c.text);
    } else {
      LogCapability((caps.features & c.feature) != 0, c.text);
    }
  }
  const std::pair<const char*, int> numbers[] = {
      {texts::kMaxTextureWidth, caps.max_texture_width},
      {texts::kMaxTextureHeight, caps.max_texture_height},
      {texts::kMaxTextureBlendStages, caps.max_texture_blend_stages},
      {texts::kMaxSimultaneousTextures, caps.max_simultaneous_textures},
      {texts::kMaxStreams, caps.max_streams},
      {texts::kMaxActiveLights, caps.max_active_lights},
      {texts::kMaxUserClipPlanes, caps.max_user_clip_planes},
      {texts::kMaxVertexBlendMatrices, caps.max_vertex_blend_matrices},
  };
  for (const auto& [format, value] : numbers) {
    char line[64];
    // The formats come from the fixed texts above, each with a single %d. The longest line,
    // MaxSimultaneousTextures with an 11-character number, takes 35 characters and fits the
    // buffer.
    std::snprintf(line, sizeof line, format, value);
    LogLine(line);
  }
  if (caps.max_texture_width >= kMinTextureWidth && caps.max_texture_height >= kMinTextureHeight) {
    return 1;
  }
  Log(texts::kTextureTooSmall);
  if (m_screenMode == 0) {
    plat::ShowMessageBox(plat::GameWindowOwner(), cp932::Lit(texts::kTextureTooSmallBox),
                         texts::kCaption, plat::kMbOk);
  }
  return 0;
}

void CDirectGraphics::SaveBackBuffer() {
  // Call this only while the device's own surfaces are bound, as after creation or a reset. With
  // "BACK2" bound, SelectBackBuffer would from then on lead to the texture instead of the screen.
  m_backBufferSurface = m_device->GetRenderTarget();
  m_depthSurface = m_device->GetDepthStencilSurface();
}

void CDirectGraphics::SelectBackBuffer() {
  if (m_device != nullptr) m_device->SetRenderTarget(m_backBufferSurface, m_depthSurface);
}

void CDirectGraphics::ApplyPresentMode() {
  // The display may set the pace only in full screen, with flag7 at 0, and at exactly 60 Hz. On a
  // 144 Hz display, waiting for each refresh would allow 144 frames a second.
  bool display_paces = m_screenMode == 1 && AppConfig().flag7 == 0 &&
                       m_window->DisplayRefreshRate() == kPacingRefreshRate;
  // The && skips the call when the conditions above fail. If the device refuses the interval, it
  // is set to 0 below and pacing by the display is reported as off.
  display_paces = display_paces && m_device->SetSwapInterval(1);
  if (!display_paces) m_device->SetSwapInterval(0);
  SetDisplayPacing(display_paces);
}

void CDirectGraphics::RestoreDevice() {
  if (m_device == nullptr) return;
  if (m_device->TestCooperativeLevel() == gfx::kCoopLost) {
    uint32_t waited = 0;
    // Sleeps first and then asks, at most 12 times (12 * 500 = 6000 ms), and blocks the caller
    // meanwhile. It ends early once the device reports that it can be reset; after the last try
    // the reset is attempted anyway.
    do {
      plat::ProcessClock().SleepMs(kLostPollMs);
      waited += kLostPollMs;
    } while (m_device->TestCooperativeLevel() != gfx::kCoopNotReset && waited < kLostWaitMs);
  }
  // References to the old surfaces and the textures' render targets are given up before the reset
  // and obtained anew after it, because they belong to the device state being replaced.
  m_backBufferSurface = nullptr;
  m_depthSurface = nullptr;
  if (m_pTextureList != nullptr) m_pTextureList->ReleaseRenderTargets();
  Log(texts::kRestored);
  m_device->Reset(CurrentParams());  // as ever, a failed reset shows in the next Present
  if (m_pTextureList != nullptr) m_pTextureList->RecreateRenderTargets();
  // Save before select: SelectBackBuffer binds the two members, which are null until
  // SaveBackBuffer has filled them again.
  SaveBackBuffer();
  SelectBackBuffer();
  SetDefaultStates();
}

int CDirectGraphics::ToggleScreenMode() {
  // Happens before the checks, so the active flag is set to 1 even when the switch is then
  // refused.
  if (m_activeFlag != nullptr) *m_activeFlag = 1;
  if (m_window == nullptr || m_device == nullptr) return 0;
  if (m_pTextureList != nullptr) m_pTextureList->ReleaseRenderTargets();
  m_backBufferSurface = nullptr;
  m_depthSurface = nullptr;
  if (m_screenMode == 0) {
    // The device is reset with the new parameters before the window changes mode; the windowed
    // branch keeps the same order.
    m_device->Reset(m_presentFullScreen);
    m_window->SetFullScreen(true);
    m_window->Show();
    Log(texts::kToFullScreen);
    m_screenMode = 1;
    // In the configuration, as in m_screenMode, 1 stands for full screen and 0 for a window.
    AppConfig().windowMode = 1;
    m_window->ShowCursor(false);
  } else {
    m_device->Reset(m_presentWindowed);
    m_window->SetFullScreen(false);
    ApplyMaximizedSize();  // the window may have come back on another display
    // Back at its framed size: the window manager restores the size the window had before
    // full screen only when nothing asked for another meanwhile, and a change of the size
    // limits asks for the size the window has at that moment (the screen's, until the window
    // manager has answered the switch).
    m_window->SetClientSize(m_width, m_height);
    m_window->Show();
    m_window->Center();
    Log(texts::kToWindow);
    m_screenMode = 0;
    AppConfig().windowMode = 0;
    m_window->ShowCursor(true);
  }
  if (m_pTextureList != nullptr) m_pTextureList->RecreateRenderTargets();
  SaveBackBuffer();
  SelectBackBuffer();
  SetDefaultStates();
  // Needed after each switch, since pacing by the display is allowed in full screen only.
  ApplyPresentMode();
  m_frameRedrawCount = kRedrawAfterToggle;
  return 1;
}

void CDirectGraphics::SetDrawless(bool on) {
  // Remembered here as well as in the device, because BeginScene and EndScene skip the scene
  // picture while it is set.
  m_drawless = on;
  if (m_device != nullptr) m_device->SetDrawless(on);
}

void CDirectGraphics::BeginScene() {
  if (m_device == nullptr) return;
  CTextureData* back2 = m_pTextureList != nullptr ? m_pTextureList->LookupTexture("BACK2") : nullptr;
  // Without a "BACK2" texture the frame falls back to the default target, even with the flag at 1.
  if (m_back2Flag == 1 && back2 != nullptr) {
    ClearRenderTarget("BACK2");
    m_device->SetRenderTarget(back2->GetSurface(), back2->GetDepthSurface());
  } else {
    ClearRenderTarget("DEFAULT");
    SetRenderTarget("DEFAULT");
  }
  // The name is "DEFAULT" even when "BACK2" is bound: it stands for the frame's normal target,
  // whichever surface that is.
  m_renderTargetName = "DEFAULT";
  // In a drawless frame the request is neither started here nor cleared in EndScene, so it waits
  // for the next frame that is drawn.
  if (m_sceneRenderTargetPending == 1 && !m_drawless) StartScenePicture();
  m_device->BeginScene();
  // Sends the matrix stored so far. The UpdateView below computes a new one, which reaches the
  // device the next time the view is sent.
  m_device->SetTransform(gfx::kTsView, m_viewMatrix);
  if (m_pCamera != nullptr) m_pCamera->UpdateView();
  // EndScene takes the counter back to 0, so setting it to 1 at the start of each frame keeps the
  // redraw permanently on.
  if (AppConfig().flag14 == 1) m_frameRedrawCount = 1;
}

namespace {

// Copies a 640 by 480 picture at its own size, with its middle at (320, 240). The texture must not
// be null; EndScene checks before both calls.
void DrawWholeFrame(CTextureData* texture) {
  texture->DrawSprite(0, 0, kFrameWidth, kFrameHeight, kFrameWidth / 2.0f, kFrameHeight / 2.0f,
                      1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 0x00FFFFFFu);
}

}  // namespace

void CDirectGraphics::EndScene() {
  if (m_device != nullptr) {
    // The frame's drawing may have left other states behind. The copies below need texture times
    // diffuse colour and ordinary alpha blending, so these are set whether or not a copy follows.
    m_device->SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopModulate);
    m_device->SetTextureStageState(0, gfx::kTssAlphaArg2, gfx::kTaDiffuse);
    m_device->SetTextureStageState(0, gfx::kTssAlphaOp, gfx::kTopModulate);
    m_device->SetRenderState(gfx::kRsAlphaBlendEnable, 1);
    m_device->SetRenderState(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
    m_device->SetRenderState(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
    if (m_sceneRenderTargetPending == 1 && !m_drawless) {
      CTextureData* scene = m_pTextureList != nullptr
                                ? m_pTextureList->FindTexture(m_sceneRenderTargetName)
                                : nullptr;
      // One request covers one frame. It is cleared even if the scene texture can no longer be
      // found; then the target is still switched back and only the copy is left out.
      m_sceneRenderTargetPending = 0;
      // The picture passes through up to two copies: scene texture to "BACK2", then "BACK2" to the
      // back buffer. With the flag off, the scene texture goes straight to the back buffer.
      if (m_back2Flag == 1) {
        SetRenderTarget("BACK2");
      } else {
        SelectBackBuffer();
      }
      if (scene != nullptr) DrawWholeFrame(scene);
    }
    if (m_back2Flag == 1) {
      SelectBackBuffer();
      CTextureData* back2 =
          m_pTextureList != nullptr ? m_pTextureList->LookupTexture("BACK2") : nullptr;
      if (back2 != nullptr) DrawWholeFrame(back2);
    }
    m_device->EndScene();
    // A failed Present is where a lost device is noticed. The frame is not presented again;
    // drawing resumes with the next one.
    if (!m_device->Present()) {
      RestoreDevice();
      SetDefaultStates();
    }
  }
  // Outside the device check, so it counts down even without a device. After OnPaint sets 30, it
  // reaches 0 after 30 calls.
  if (m_frameRedrawCount > 0) --m_frameRedrawCount;
}

void CDirectGraphics::SetWindowTitle(const std::string& title_cp932) {
  // Kept even when there is no window yet.
  m_title = title_cp932;
  if (m_window != nullptr) m_window->SetTitle(title_cp932);
}

void CDirectGraphics::Activate() {
  if (m_window != nullptr) m_window->Raise();
}

void CDirectGraphics::MaxWindowSize(int cx, int cy, int* width, int* height) {
  // Finds the largest 4:3 area that fits, with whole-number division. A work area of 1920 by 1040
  // is too wide and gives 1386 by 1040; one of 1024 by 1280 gives 1024 by 768.
  if (cx > cy * 4 / 3) {
    *width = cy * 4 / 3;
    *height = cy;
  } else {
    *width = cx;
    *height = cx * 3 / 4;
  }
}

int CDirectGraphics::OnActivateApp(uintptr_t wparam, intptr_t) {
  // The flag belongs to someone else and may be absent, hence the null check here and in the other
  // handlers. Any non-zero wparam counts as active.
  if (m_activeFlag != nullptr) *m_activeFlag = wparam != 0 ? 1 : 0;
  return 0;
}

int CDirectGraphics::OnEnterMenuLoop(uintptr_t, intptr_t) {
  if (m_activeFlag != nullptr) *m_activeFlag = 0;
  return 0;
}

int CDirectGraphics::OnExitMenuLoop(uintptr_t, intptr_t) {
  // Sets the flag to 1 whatever it was before the menu opened, so a pause made with the P key does
  // not survive a visit to the menu.
  if (m_activeFlag != nullptr) *m_activeFlag = 1;
  return 0;
}

int CDirectGraphics::OnKeyDown(uintptr_t wparam, intptr_t) {
  if (wparam == 'P') {
    // Any value other than 1 becomes 1, so the flag is always 0 or 1 after the key.
    if (m_activeFlag != nullptr) *m_activeFlag = *m_activeFlag == 1 ? 0 : 1;
  } else if (wparam == plat::kVkF12) {
    // Posted rather than handled here, so F12 takes the same path through OnClose as closing the
    // window.
    plat::PostMessage(m_hWnd, plat::kWmClose, 0, 0);
  }
  return 0;
}

int CDirectGraphics::OnSysChar(uintptr_t wparam, intptr_t) {
  // Alt+Enter arrives as a system character with the code of a carriage return.
  if (wparam == '\r') ToggleScreenMode();
  return 0;
}

int CDirectGraphics::OnPaint(uintptr_t, intptr_t) {
  m_frameRedrawCount = kRedrawAfterPaint;
  return 0;
}

int CDirectGraphics::OnClose(uintptr_t, intptr_t) {
  DestroyWindow(m_hWnd);
  // Returns 1 where the other handlers return 0.
  return 1;
}

int CDirectGraphics::OnDestroy(uintptr_t, intptr_t) {
  plat::PostQuitMessage();
  return 0;
}

int CDirectGraphics::OnGetMinMaxInfo(uintptr_t, intptr_t lparam) {
  auto* info = reinterpret_cast<MinMaxInfo*>(lparam);
  if (info == nullptr) return 0;
  // Without a window the area stays 0 by 0, and the limits come out as 0 too.
  int cx = 0, cy = 0;
  if (m_window != nullptr) m_window->GetWorkAreaSize(&cx, &cy);
  MaxWindowSize(cx, cy, &info->max_width, &info->max_height);
  return 0;
}

void CDirectGraphics::ApplyMaximizedSize() {
  if (m_window == nullptr) return;
  MinMaxInfo info;
  // Asks through the window procedure so that the limit is worked out in one place,
  // OnGetMinMaxInfo. The answer is read right after the call, so the message has to be sent, not
  // posted. Initialize therefore sends the create message before it calls this.
  StaticWindowProc(m_window->Id(), plat::kWmGetMinMaxInfo, 0, reinterpret_cast<intptr_t>(&info));
  m_window->SetMaximizedSize(info.max_width, info.max_height);
}
