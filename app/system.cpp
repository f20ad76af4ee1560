#include "app/system.h"

#include <algorithm>
#include <cstdio>

#include "base/config.h"
#include "base/error_log.h"
#include "base/frame_rate.h"
#include "base/real_to_int.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "base/text_util.h"
#include "directx/direct_graphics.h"
#include "directx/system_sound.h"
#include "directx/text_texture.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "stg/play/stg_system.h"

namespace {

// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
namespace texts {
constexpr const char* kFpsFormat = "%.2ffps";
constexpr const char* kFpsInfoName = "fps(now,avr,max,min)";
constexpr const char* kFpsInfoFormat = "(%.2f, %.2f, %d, %d)";
constexpr const char* kPlayCountInfoName = "プレイ回数";
constexpr const char* kPlayCountInfoFormat = "%d";
}  // namespace texts

// The system textures, loaded at start and deleted at the end (in the leaving step's order).
const char* const kMenuTexture = "img\\Menu01.png";
const char* const kSystemTexture = "img\\System.png";
const char* const kFontTexture = "img\\Font.png";
const char* const kSystemTextTexture = "img\\SystemText.png";
const char* const kFrameTexture = "img\\STG_Frame.png";
constexpr uint32_t kColorKey = 0xFF000000u;  // opaque black becomes transparent

const char* const kScriptIndexFile = "script_index.dat";

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kNoSpecular = 0x00FFFFFFu;

// The frame-rate line in the bottom-right corner; the corner is redrawn from the frame image
// first during a play, since the play does not clear it.
constexpr int kFpsX = 560;
constexpr int kFpsY = 460;
constexpr int kFpsSize = 16;
constexpr int kCornerWidth = 80;
constexpr int kCornerHeight = 20;

// Digit cells of the font image: digit d at (36 d, 0)-(36 d + 35, 31).
constexpr int32_t kDigitCellWidth = 36;
constexpr int32_t kDigitRight = 35;
constexpr int32_t kDigitBottom = 31;
// Font height of the digit textures "B0" to "B9".
constexpr int kDigitTextSize = 32;

// Blending and filtering as the render states number them.
constexpr int kBlendOpaque = 0;
constexpr int kFilterPoint = 5;

float CurrentFps() {
  if (AppConfig().drawInterval < 0) {
    return g_pFrameRateAuto != nullptr ? g_pFrameRateAuto->GetWorkFps() : 0.0f;
  }
  return g_pFrameRate != nullptr ? g_pFrameRate->GetFps() : 0.0f;
}

}  // namespace

CSystem::CSystem() {
  g_pSystem = this;
  if (g_pTextureList != nullptr) {
    for (const char* name : {kSystemTexture, kFontTexture, kSystemTextTexture, kMenuTexture}) {
      g_pTextureList->LoadTexture(name, kColorKey, gfx::kFmtA8R8G8B8);
    }
    for (int d = 0; d <= 9 && g_pTextTexture != nullptr; ++d) {
      const std::string digit(1, static_cast<char>('0' + d));
      CTextureData* texture = g_pTextTexture->CreateTexture(digit, kDigitTextSize, 1, 1, 0, 0);
      if (g_pTextureList->AddTexture("B" + digit, texture) == 0) {
        delete texture;  // a digit texture of that name is there already
      }
    }
  }
  m_option = ReadOptionConfig();
  if (g_pSystemSound != nullptr) g_pSystemSound->LoadSystemSEs();
  m_playerList = BuildPlayerList(plat::AppDirectory());
}

CSystem::~CSystem() { Leave(); }

void CSystem::LeavePlay() {
  // Kept: the digit textures "B0" to "B9" stay in the texture manager.
  if (g_pTextureList != nullptr) {
    for (const char* name : {kMenuTexture, kSystemTexture, kFontTexture, kSystemTextTexture}) {
      g_pTextureList->DeleteTexture(name);
    }
  }
  if (g_pSystem == this) g_pSystem = nullptr;
}

void CSystem::Render() {
  CDirectGraphics* graphics = g_pDirectGraphics;
  if (graphics == nullptr) return;
  graphics->SetViewport(0, 0, gfx::kBackBufferWidth, gfx::kBackBufferHeight);
  graphics->SetBlendMode(kBlendOpaque);
  graphics->SetTextureFilter(kFilterPoint);

  if (g_pSTGSystem != nullptr && g_pTextureList != nullptr) {
    if (CTextureData* frame = g_pTextureList->LookupTexture(kFrameTexture)) {
      const int32_t l = gfx::kBackBufferWidth - kCornerWidth, t = gfx::kBackBufferHeight - kCornerHeight;
      frame->DrawRect(l, t, gfx::kBackBufferWidth, gfx::kBackBufferHeight, l, t, gfx::kBackBufferWidth, gfx::kBackBufferHeight,
                      kOpaqueWhite, kNoSpecular);
    }
  }

  if (CTextTexture* text = g_pTextTexture) {
    text->SetColors(1, 64, 64, 64, 255, 255, 255);
    text->DrawText(FormatString(texts::kFpsFormat, static_cast<double>(CurrentFps())), kFpsX, kFpsY,
                   kFpsSize, kOpaqueWhite, 1, 1, 0, 0);
    text->SetColors(1, 64, 64, 255, 255, 255, 255);
  }

  if (g_pError != nullptr && g_pFrameRate != nullptr) {
    g_pError->SetInfo(
        texts::kFpsInfoName,
        FormatString(texts::kFpsInfoFormat, static_cast<double>(g_pFrameRate->GetFps()),
                     static_cast<double>(g_pFrameRate->GetAverageFps()), g_pFrameRate->GetMaxFps(),
                     g_pFrameRate->GetMinFps()));
    // Kept: the play count was never counted.
    g_pError->SetInfo(cp932::Lit(texts::kPlayCountInfoName),
                      FormatString(texts::kPlayCountInfoFormat, 0));
  }
}

int CSystem::SetSlow(int index, int level) {
  if (index < 0 || index >= kSlowSources) return 0;
  m_slowLevels[index] = std::max(level, 0);
  m_slowCounter = 0;
  return 1;
}

bool CSystem::IsSlowSkipFrame() {
  const int64_t level = std::max({m_slowLevels[0], m_slowLevels[1], 0});
  if (level == 0) return false;
  ++m_slowCounter;
  return m_slowCounter % (level + 1) != 0;
}

void CSystem::DrawNumber(float x, float y, int64_t value, int32_t size, int32_t minimum_digits,
                         int32_t redraw_frame, uint32_t colour) {
  if (g_pTextureList == nullptr) return;
  // Looked up quietly: the texture manager reported a missing image when it failed to load.
  CTextureData* font = g_pTextureList->LookupTexture(kFontTexture);
  CTextureData* frame =
      g_pSTGSystem != nullptr ? g_pTextureList->LookupTexture(kFrameTexture) : nullptr;
  if (font == nullptr) return;

  // A negative value (a score driven below zero) would index the font before its first cell.
  uint64_t rest = value > 0 ? static_cast<uint64_t>(value) : 0;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + rest % 10));
    rest /= 10;
  } while (rest != 0);
  if (minimum_digits > static_cast<int32_t>(digits.size())) {
    digits.insert(0, static_cast<size_t>(minimum_digits) - digits.size(), '0');
  }

  const int32_t top = RealToInt(static_cast<double>(y));
  const int32_t bottom = RealToInt(static_cast<double>(y + static_cast<float>(size)));
  for (size_t k = 0; k < digits.size(); ++k) {
    const int64_t kk = static_cast<int64_t>(k);
    const int32_t left = RealToInt(static_cast<double>(x + static_cast<float>(kk * size / 2)));
    const int32_t right =
        RealToInt(static_cast<double>(x + static_cast<float>((kk + 1) * size / 2)));
    const int32_t d = digits[k] - '0';
    if (frame != nullptr && redraw_frame == 1) {
      frame->DrawRect(left, top, right, bottom, left, top, right, bottom, kOpaqueWhite,
                      kNoSpecular);
    }
    font->DrawRect(d * kDigitCellWidth, 0, d * kDigitCellWidth + kDigitRight, kDigitBottom, left,
                   top, right, bottom, colour, kNoSpecular);
  }
}

void CSystem::EndScene(int mode) {
  CGameTaskManager* tasks = g_pTaskManager;
  if (tasks == nullptr) return;
  tasks->ClearTasks(mode);
  if (mode == 0) {
    tasks->AddTaskByType(TASK_TITLE, 0);
  } else if (mode == 1) {
    // A play started without the lists (a headless run's QVLAR_PLAY) has none to return to.
    if (tasks->GetTask(TASK_SELECT_SCRIPT_LIST) == nullptr) {
      tasks->AddTaskByType(TASK_TITLE, 0);
      return;
    }
    // Kept: the detail screen gets its drawing back but not its Work.
    tasks->SetDrawEnable(TASK_SELECT_SCRIPT_LIST, 1);
    tasks->SetWorkEnable(TASK_SELECT_SCRIPT_LIST, 1);
    tasks->SetDrawEnable(TASK_SELECT_SCRIPT_DETAIL, 1);
    if (CTaskWorkSpace* list = tasks->GetTask(TASK_SELECT_SCRIPT_LIST)) list->Resume();
  }
}

int CSystem::LoadScriptIndex() {
  return m_scriptIndex.Load(plat::AppDirectory() + kScriptIndexFile);
}

const ScriptIndexEntry* CSystem::FindScriptIndex(const ScriptIndexEntry& key,
                                                 ScriptIndexList& output) {
  return m_scriptIndex.Find(key, output);
}

int CSystem::AddScriptIndex(const ScriptIndexEntry& entry) { return m_scriptIndex.Add(entry); }

int CSystem::SaveScriptIndex() {
  return m_scriptIndex.Save(plat::AppDirectory() + kScriptIndexFile);
}
