#include "app/bramble_app.h"

#include <cstdio>
#include <exception>
#include <string>

#include "app/run_settings.h"
#include "app/speed_keys.h"
#include "app/system.h"
#include "app/w_task_manager.h"
#include "app/wscript_directx_services.h"
#include "base/config.h"
#include "base/error_log.h"
#include "base/file_loader.h"
#include "base/frame_rate.h"
#include "base/task_id.h"
#include "base/text_util.h"
#include "directx/camera.h"
#include "directx/direct_audio.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "directx/direct_input_keys.h"
#include "directx/light.h"
#include "directx/system_sound.h"
#include "directx/text_texture.h"
#include "directx/texture_list.h"
#include "frontend/title.h"
#include "platform/cp932.h"
#include "platform/dik_codes.h"
#include "platform/events.h"
#include "platform/fs.h"
#include "platform/img_decode.h"
#include "platform/message_box.h"
#include "platform/quit_request.h"
#include "script/wscript_services.h"
#include "stg/play/stg_system.h"

const char* const kVersionText = "v0.12m";

namespace {

// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
namespace texts {
constexpr const char* kTitle = "クイルベイン～%s～";
constexpr const char* kRateTitle = "クイルベイン～%s～[Work：%.2ffps、Draw：%.2ffps]";
constexpr const char* kArchive = "qv_lar.dat";
constexpr const char* kReplayFolder = "replay";
constexpr const char* kErrorCaption = "error";
// The window icon, our own image (loose beside the engine or in qv_lar.dat).
constexpr const char* kIcon = "img\\qv_lar_icon.png";
constexpr const char* kNoIcon = "アイコンを読み込めません[%s]";
}  // namespace texts

constexpr int kTargetFps = 60;
// The pause before the window takes the focus, as the start has always waited.
constexpr uint32_t kStartSleepMs = 100;
// Every this many frames the automatic mode shows its measured rates in the title.
constexpr int32_t kTitleRateInterval = 60;

std::string FormatTitle() {
  char buf[256];
  std::snprintf(buf, sizeof buf, cp932::Lit(texts::kTitle).c_str(), kVersionText);
  return buf;
}

std::string FormatRateTitle(float work_fps, float draw_fps) {
  char buf[256];
  std::snprintf(buf, sizeof buf, cp932::Lit(texts::kRateTitle).c_str(), kVersionText,
                static_cast<double>(work_fps), static_cast<double>(draw_fps));
  return buf;
}

// The older script language's sound and graphic commands, bound to the sound object and the
// texture manager while the application runs.
WScriptDirectXServices g_wscriptServices;

// The window goes without an icon when the image is missing or damaged.
bool LoadIcon(const std::string& app_directory, img::Image* icon) {
  FileLoader file;
  std::string error;
  if (file.Load(app_directory + texts::kIcon) == 1 &&
      img::Decode(file.GetReadPointer(), file.GetSize(), icon, &error)) {
    return true;
  }
  LogLine(FillText(texts::kNoIcon, {texts::kIcon}));
  return false;
}

void AddTitle() { g_pTaskManager->AddTask(new CTitle, TASK_TITLE, 3, 3); }

}  // namespace

CBRAMBLEApp::CBRAMBLEApp() : m_ownKeys(std::make_unique<CInputObjectKeyboard>()), m_keys(m_ownKeys.get()) {}

CBRAMBLEApp::~CBRAMBLEApp() = default;

int CBRAMBLEApp::Initialize() {
  m_frameCount = 0;
  AddArchiveFile(texts::kArchive);

  new CDirectGraphics;  // each service's constructor sets its global pointer
  g_pDirectGraphics->BindActiveFlag(&m_active);
  img::Image icon;
  const bool has_icon = LoadIcon(m_appDirectory, &icon);
  if (g_pDirectGraphics->Initialize(FormatTitle(), AppConfig().windowMode, gfx::kBackBufferWidth,
                                    gfx::kBackBufferHeight, has_icon ? &icon : nullptr) == 0) {
    return 0;
  }

  new CCamera3D(g_pDirectGraphics);
  new CLight3D(g_pDirectGraphics);
  new CTextureList(g_pDirectGraphics, 1);
  RegisterMusicLayer();  // MIDI files go to the synthesizer, the one MIDI output port
  new CSystemSound(g_pDirectGraphics->GetWindow(), 1);
  if (m_inputSystem != nullptr) {
    new CDirectInput(g_pDirectGraphics->GetWindow(), std::move(m_inputSystem));
  } else {
    new CDirectInput(g_pDirectGraphics->GetWindow());
  }
  new CTextTexture(g_pDirectGraphics);
  g_pTextTexture->SetColors(1, 64, 64, 255, 255, 255, 255);
  SetWScriptServices(&g_wscriptServices);

  new CFrameRate(GetClock());
  g_pFrameRate->SetDrawSkip(AppConfig().drawInterval);
  new CFrameRateAuto(GetClock());
  g_pFrameRateAuto->ResetSkip();  // skip counter 0, carry 0, the first frame drawn

  new CWTaskManager;

  GetClock().SleepMs(kStartSleepMs);
  g_pDirectGraphics->Activate();
  g_pFrameRate->SetTargetFps(kTargetFps);

  AddEngineVirtualKeys(*g_pDirectInput, ReadKeyConfig());

  const std::string replay = m_appDirectory + texts::kReplayFolder;
  if (!plat::IsDirectory(replay)) plat::MakeDirectory(replay);  // an existing folder is no error

  // Scripts that run long without yielding look through it for F12 or a closed window.
  plat::SetQuitProbe(&plat::PeekWindowQuitRequest);

  g_pTaskManager->AddTask(new CSystem, TASK_SYSTEM, 3, 7);
  g_pTaskManager->ClearTasks(0);
  AddTitle();
  StartPlayOfRunSettings();
  return 1;
}

int CBRAMBLEApp::Finalize() {
  // The reverse of Initialize's order: the tasks first (the system task and any play among
  // them), the graphics object last. Each destructor clears its own global pointer, and a
  // service Initialize never reached is null, so deleting it does nothing.
  plat::SetQuitProbe(nullptr);
  SetWScriptServices(nullptr);
  delete g_pTaskManager;
  delete g_pFrameRateAuto;
  delete g_pFrameRate;
  delete g_pTextTexture;
  delete g_pDirectInput;
  delete g_pSystemSound;
  delete g_pTextureList;
  delete g_pLight3D;
  delete g_pCamera3D;
  delete g_pDirectGraphics;
  return 1;
}

int CBRAMBLEApp::Frame() {
  try {
    // Reads the states of the previous frame's input update.
    if (m_keys->GetKeyboardKeyState(inp::dik::kHome) == IFrameKeyboard::kPush &&
        g_pSystem != nullptr) {
      g_pSystem->QueueKeySnapShots();
    }
    if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetViewport(0, 0, gfx::kBackBufferWidth, gfx::kBackBufferHeight);
    const bool fixed = AppConfig().drawInterval >= 0;

    if (g_pSystem == nullptr || !g_pSystem->IsSlowSkipFrame()) {
      m_keys->Update();
      g_pTaskManager->Work();
    }
    if (g_pCamera3D != nullptr) g_pCamera3D->Update();

    if (m_running == 0) return 0;

    bool drawn = m_stepping ||
                 (fixed ? !(g_pFrameRate->IsWorkSkipFrame() || g_pFrameRate->IsDrawSkipFrame())
                        : g_pFrameRateAuto->GetSkipCount() <= 0);
    if (drawn) {
      if (g_pSystemSound != nullptr) g_pSystemSound->Update();
      if (g_pSTGSystem != nullptr && g_pSTGSystem->m_stageRunning == 1) g_pSTGSystem->SetViewport(0);
      if (g_pDirectGraphics != nullptr) g_pDirectGraphics->BeginScene();
      g_pTaskManager->Render();
      if (g_pSystem != nullptr && g_pSystem->HasQueuedSnapShots()) g_pSystem->SaveQueuedSnapShots();
      if (g_pDirectGraphics != nullptr) g_pDirectGraphics->EndScene();
      if (g_pError != nullptr) g_pError->Update();
    } else if (g_pDirectGraphics != nullptr) {
      // A skipped frame still runs its Render pass, drawing nothing: the scripts' draw loops
      // and the fades step there, and a play must not depend on how many of its frames the
      // machine found time to show.
      struct Drawless {
        Drawless() { g_pDirectGraphics->SetDrawless(true); }
        ~Drawless() { g_pDirectGraphics->SetDrawless(false); }
      } drawless;
      if (g_pSTGSystem != nullptr && g_pSTGSystem->m_stageRunning == 1) g_pSTGSystem->SetViewport(0);
      g_pDirectGraphics->BeginScene();
      g_pTaskManager->Render();
      g_pDirectGraphics->EndScene();
    }

    if (fixed) {
      g_pFrameRate->Wait();
    } else {
      g_pFrameRateAuto->Wait();
    }
    g_pTaskManager->AfterFrame();
    if (g_pSystem != nullptr && g_pSystem->HasQueuedSnapShots()) g_pSystem->ClearSnapShots();

    ApplySpeedKeys(*m_keys, *g_pFrameRate, *g_pFrameRateAuto);

    if (m_keys->GetKeyboardKeyState(inp::dik::kR) == IFrameKeyboard::kPull) {
      g_pTaskManager->ClearTasks(0);
      AddTitle();
      return 1;
    }
    if (m_frameCount % kTitleRateInterval == 0 && !fixed && g_pDirectGraphics != nullptr) {
      g_pDirectGraphics->SetWindowTitle(
          FormatRateTitle(g_pFrameRateAuto->GetWorkFps(), g_pFrameRateAuto->GetDrawFps()));
    }
    ++m_frameCount;
    return 1;
  } catch (const std::exception& e) {
    plat::ShowMessageBox(plat::GameWindowOwner(), e.what(), texts::kErrorCaption, plat::kMbOk);
    return 1;
  }
}
