// The system task's screenshots: the HOME key's set of three pictures and the rectangles
// scripts ask for. A request only queues its capture; the next drawn frame is drawn into the
// capture target "PrintScreen", the queued areas are copied out of it and saved between that
// frame's Render pass and its presentation, and the queue and the targets go after the frame.
#include <algorithm>
#include <cstdio>

#include "app/screenshot_path.h"
#include "app/system.h"
#include "base/error_log.h"
#include "base/frame_rate.h"
#include "base/text_util.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/img_encode.h"

namespace {

// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
namespace texts {
constexpr const char* kSnapShotFolder = "snapshot";
constexpr const char* kKeySnapShotFile = "%ssnapshot%.3d%c.bmp";
constexpr const char* kNotWritten = "スナップショットを保存できませんでした[%s]";
}  // namespace texts

// The captured frame and the target the queued areas are copied into; both as large as the
// frame-sized targets elsewhere, and opaque as the screen is (a translucent draw leaves no
// hole that the copy's alpha test would drop).
const char* const kCaptureTarget = "PrintScreen";
const char* const kCopyTarget = "PrintScreenMin";
constexpr int kCaptureWidth = 1024;
constexpr int kCaptureHeight = 512;

// Frames whose frame image around the play field is redrawn after a capture: the HOME set
// spoils it for longer than a script's single rectangle.
constexpr int32_t kKeyRedrawCount = 20;
constexpr int32_t kScriptRedrawCount = 2;

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kNoSpecular = 0x00FFFFFFu;
constexpr int kBlendOpaque = 0;
constexpr int kFilterPoint = 5;

// The HOME set: the whole screen, the play field at full size and the play field at half size.
struct KeyCapture {
  char letter;
  SnapShotRequest::Box destination;
  SnapShotRequest::Box saved_area;
};
constexpr KeyCapture kKeyCaptures[] = {
    {'a', {0, 0, 640, 480}, {0, 0, 640, 480}},
    {'b', {0, 0, 640, 480}, {32, 16, 416, 464}},
    {'c', {0, 0, 320, 240}, {16, 8, 208, 232}},
};
constexpr SnapShotRequest::Box kWholeScreen = {0, 0, gfx::kBackBufferWidth, gfx::kBackBufferHeight};

std::string KeySnapShotPath(const std::string& folder, int number, char letter) {
  return FormatString(texts::kKeySnapShotFile, folder.c_str(), number, letter);
}

bool CanOpen(const std::string& path) {
  plat::File file;
  return file.OpenRead(path);
}

}  // namespace

bool CSystem::PrepareSnapShot(int32_t redraw_count) {
  if (g_pFrameRate != nullptr) g_pFrameRate->ResetSkip();
  if (g_pFrameRateAuto != nullptr) g_pFrameRateAuto->ResetSkip();
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->m_frameRedrawCount = redraw_count;
  if (g_pTextureList == nullptr || g_pDirectGraphics == nullptr) return false;
  for (const char* name : {kCaptureTarget, kCopyTarget}) {
    if (g_pTextureList->HasTexture(name) == 0 &&
        g_pTextureList->CreateRenderTarget(name, kCaptureWidth, kCaptureHeight, true) == 0) {
      return false;
    }
  }
  g_pDirectGraphics->SetSceneRenderTarget(kCaptureTarget);
  return true;
}

void CSystem::QueueKeySnapShots() {
  if (!PrepareSnapShot(kKeyRedrawCount)) return;
  const std::string folder = plat::AppDirectory() + texts::kSnapShotFolder;
  if (!plat::IsDirectory(folder)) plat::MakeDirectory(folder);
  const std::string prefix = folder + "\\";
  // Kept: a number stays taken while any one of its three files is there.
  int number = 0;
  while (std::any_of(std::begin(kKeyCaptures), std::end(kKeyCaptures), [&](const KeyCapture& c) {
    return CanOpen(KeySnapShotPath(prefix, number, c.letter));
  })) {
    ++number;
  }
  m_snapShotNumber = number;
  for (const KeyCapture& c : kKeyCaptures) {
    m_snapShots.push_back(
        {c.destination, kWholeScreen, c.saved_area, KeySnapShotPath(prefix, number, c.letter)});
  }
}

bool CSystem::RequestSnapShot(const std::string& path, int32_t left, int32_t top, int32_t right,
                              int32_t bottom) {
  // Kept: the preparation runs before any test, so even a refused request has the next frame
  // drawn through the capture target.
  if (!PrepareSnapShot(kScriptRedrawCount)) return false;
  SnapShotPath target;
  if (!ResolveSnapShotPath(plat::AppDirectory(), path, target)) return false;
  if (!SnapShotPathIsContained(target)) return false;

  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, gfx::kBackBufferWidth);
  bottom = std::min(bottom, gfx::kBackBufferHeight);
  const int32_t w = right - left, h = bottom - top;
  // An empty or inverted rectangle would make a picture of no pixels.
  if (w <= 0 || h <= 0) return false;

  if (MakeDirectories(target.folder) == 0) return false;
  // Again now that the folders exist: one made meanwhile could be a link.
  if (!SnapShotPathIsContained(target)) return false;

  m_snapShots.push_back({{0, 0, w, h}, {left, top, right, bottom}, {0, 0, w, h}, target.file});
  return true;
}

void CSystem::SaveQueuedSnapShots() {
  CDirectGraphics* graphics = g_pDirectGraphics;
  if (graphics == nullptr || g_pTextureList == nullptr) return;
  CTextureData* capture = g_pTextureList->LookupTexture(kCaptureTarget);
  if (capture == nullptr || g_pTextureList->LookupTexture(kCopyTarget) == nullptr) return;
  gfx::Device* device = graphics->GetDevice();

  // The copy replaces what it covers whatever the frame's last draw left set; "PrintScreenMin"
  // is not cleared between captures.
  graphics->SetBlendMode(kBlendOpaque);
  graphics->SetTextureFilter(kFilterPoint);
  for (const SnapShotRequest& r : m_snapShots) {
    graphics->SetRenderTarget(kCopyTarget);
    capture->DrawRect(r.source.left, r.source.top, r.source.right, r.source.bottom,
                      r.destination.left, r.destination.top, r.destination.right,
                      r.destination.bottom, kOpaqueWhite, kNoSpecular);
    if (device == nullptr) continue;
    const int w = r.saved_area.right - r.saved_area.left;
    const int h = r.saved_area.bottom - r.saved_area.top;
    std::vector<uint32_t> pixels =
        device->ReadPixels(device->GetRenderTarget(), {r.saved_area.left, r.saved_area.top, w, h});
    std::vector<uint8_t> bmp = img::EncodeBmp(w, h, pixels);
    // A file that cannot be written does not stop the others.
    if (bmp.empty() || !plat::WriteFileAtomically(r.path, bmp.data(), bmp.size())) {
      LogLine(FormatString(cp932::Lit(texts::kNotWritten).c_str(), r.path.c_str()));
    }
  }
  graphics->SetRenderTarget("DEFAULT");
}

void CSystem::ClearSnapShots() {
  m_snapShots.clear();
  if (g_pTextureList == nullptr) return;
  g_pTextureList->DeleteTexture(kCopyTarget);
  g_pTextureList->DeleteTexture(kCaptureTarget);
}
