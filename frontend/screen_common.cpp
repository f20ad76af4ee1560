/*
 * Gives the front-end screens their shared drawing, pacing and fade helpers, which do nothing when
 * the service object they need is null. It also implements the archive hold, a move-only owner of
 * one registration in the archive list. The hold's flag, not its name, decides whether a
 * registration is given back.
 */
#include "frontend/screen_common.h"

#include <algorithm>
#include <utility>

#include "base/archive_list.h"
#include "base/frame_rate.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "directx/screen_effect.h"
#include "directx/text_texture.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"

const char* const kMenuBackground = "img\\Menu01.png";

namespace {

constexpr uint32_t kBackgroundColour = 0x80FFFFFFu;
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kEffectWorkPriority = 0;
constexpr int kEffectDrawPriority = 7;

}  // namespace

void SetColouring(int bottom_red, int bottom_green, int bottom_blue) {
  if (g_pTextTexture != nullptr) {
    g_pTextTexture->SetColors(1, bottom_red, bottom_green, bottom_blue, 255, 255, 255);
  }
}

void MenuColouring() { SetColouring(64, 64, 255); }

void DrawScreenText(const std::string& text, int x, int y, int size, int weight) {
  if (g_pTextTexture != nullptr) {
    g_pTextTexture->DrawText(text, x, y, size, kOpaqueWhite, kGothic, weight, 0, 0);
  }
}

void DrawMenuBackground() {
  if (g_pTextureList == nullptr) return;
  // Looked up by name at each draw; when the texture is not in the list, no background is drawn.
  if (CTextureData* background = g_pTextureList->LookupTexture(kMenuBackground)) {
    background->DrawSprite(0, 0, kScreenWidth, kScreenHeight, kScreenWidth / 2.0f,
                           kScreenHeight / 2.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                           kBackgroundColour, kNoSecondColour);
  }
}

void ResetPacing() {
  if (g_pFrameRate != nullptr) g_pFrameRate->ResetSkip();
  if (g_pFrameRateAuto != nullptr) g_pFrameRateAuto->ResetSkip();
}

void StartSceneFade(int frames) {
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBack2Enable(0);
  if (g_pTaskManager == nullptr) return;
  g_pTaskManager->AddTask(
      new CScreenEffect_FadeOut(g_pDirectGraphics, g_pTaskManager, nullptr, frames),
      TASK_SCREEN_EFFECT, kEffectWorkPriority, kEffectDrawPriority);
}

ArchiveHold::ArchiveHold(const std::string& name) : name_(name) {
  // An empty name registers nothing, and a failed add leaves the flag false, so Release then has
  // nothing to remove.
  if (!name.empty()) held_ = GetArchiveList().Add(name);
}

ArchiveHold::~ArchiveHold() { Release(); }

ArchiveHold::ArchiveHold(ArchiveHold&& other) noexcept
    : name_(std::move(other.name_)), held_(std::exchange(other.held_, false)) {}

ArchiveHold& ArchiveHold::operator=(ArchiveHold&& other) noexcept {
  if (this != &other) {
    // The old hold must go back before its name is overwritten, since Release removes by name.
    Release();
    name_ = std::move(other.name_);
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

void ArchiveHold::Release() {
  if (held_) GetArchiveList().Remove(name_);
  // Cleared so that a second Release, or the destructor after one, does not remove another owner's
  // registration.
  held_ = false;
}
