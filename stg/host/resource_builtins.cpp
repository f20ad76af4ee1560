// The shared built-ins of resources, drawing, sound and output: textures and render targets,
// music and sound effects, archives and shot data, texts, screenshots, the debug window and its
// rows, a script's own fatal error and folder, and the stage's 3-D view. Each is a thin call of
// one service; the loaders record what they load with the play (freed with it, listed in the
// debug window) and both loaders and deleters write a line to the debug window's log. Every
// file a script names passes the one read gate (IsScriptReadAllowed) first: a path out of the
// application folder loads nothing, with the built-in's result for a missing file.
#include <algorithm>
#include <cstdint>
#include <string>

#include "base/archive_list.h"
#include "base/real_to_int.h"
#include "base/system_task.h"
#include "base/text_util.h"
#include "directx/camera.h"
#include "directx/direct_graphics.h"
#include "directx/direct_sound.h"
#include "directx/text_texture.h"
#include "directx/texture_list.h"
#include "platform/gfx_device.h"
#include "script/kw_machine.h"
#include "stg/host/builtin_table.h"
#include "stg/host/builtin_values.h"
#include "stg/host/script_path.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/stg_task_shot.h"

namespace {

using namespace builtin_values;

namespace texts {
const char* const kTextureLoaded = "テクスチャを読み込みました[%s]";
const char* const kTextureNotLoaded = "テクスチャの読み込みに失敗[%s]";
const char* const kTextureDeleted = "テクスチャを削除しました[%s]";
const char* const kMusicLoaded = "BGMを読み込みました[%s]";
const char* const kMusicNotLoaded = "BGMの読み込みに失敗[%s]";
const char* const kMusicDeleted = "BGMを削除しました[%s]";
const char* const kSoundLoaded = "SEを読み込みました[%s]";
const char* const kSoundNotLoaded = "SEの読み込みに失敗[%s]";
const char* const kSoundDeleted = "SEを削除しました[%s]";
}  // namespace texts

// Loaded images are keyed on opaque black and kept with alpha.
constexpr uint32_t kColorKey = 0xFF000000u;
// Render targets larger than this are refused: drivers turn down such textures or take
// gigabytes for them, and no screen of the engine needs more.
constexpr int32_t kMaxRenderTargetSide = 4096;
// The near clip plane never comes closer than this.
constexpr double kMinNearPlane = 10.0;
// DrawText's face (gothic) and weight (bold).
constexpr int kGothicFace = 1;
constexpr int kBold = 1;
// OutputDebugString's rows start below the frame rate and bullet count rows.
constexpr int32_t kFirstScriptInfoRow = 2;


void Log(const char* format, const std::string& path) {
  if (g_pSTGSystem != nullptr) g_pSTGSystem->WriteDebugLog(FillText(format, {path}));
}
void Record(int32_t kind, const std::string& path) {
  if (g_pSTGSystem != nullptr) g_pSTGSystem->RegisterResource(kind, path);
}
void Unrecord(int32_t kind, const std::string& path) {
  if (g_pSTGSystem != nullptr) g_pSTGSystem->RemoveDebugResource(kind, path);
}
// 1 when the sound was loaded now; a path out of the application folder is not looked for.
int LoadSound(const std::string& path) {
  if (g_pDirectSound == nullptr || !IsScriptReadAllowed(path)) return 0;
  return g_pDirectSound->LoadSound(path);
}
// A sound loaded now is recorded and logged with `loaded`; one that was not (already loaded,
// missing or refused) is logged with `not_loaded` where there is one.
void LoadRecordedSound(const std::string& path, const char* loaded, const char* not_loaded) {
  if (LoadSound(path) == 1) {
    Record(CSTGPlayState::kResourceSound, path);
    Log(loaded, path);
  } else if (not_loaded != nullptr) {
    Log(not_loaded, path);
  }
}

// --- Textures and render targets ---

value* LoadGraphic(value* r, kw::script_machine*, int, value* a) {
  const std::string path = Text(a[0]);
  if (g_pTextureList == nullptr) return Void(r);
  // Kept: a path already loaded counts as a failure (the list loads nothing for it).
  if (IsScriptReadAllowed(path) && g_pTextureList->LoadTexture(path, kColorKey, gfx::kFmtA8R8G8B8) == 1) {
    Record(CSTGPlayState::kResourceTexture, path);
    Log(texts::kTextureLoaded, path);
  } else {
    Log(texts::kTextureNotLoaded, path);
  }
  return Void(r);
}
value* DeleteGraphic(value* r, kw::script_machine*, int, value* a) {
  const std::string path = Text(a[0]);
  if (g_pTextureList != nullptr && g_pTextureList->DeleteTexture(path) == 1) {
    Log(texts::kTextureDeleted, path);
    Unrecord(CSTGPlayState::kResourceTexture, path);
  }
  return Void(r);
}
value* CreateRenderTarget(value* r, kw::script_machine* m, int, value* a) {
  const std::string name = Text(a[0]);
  const int32_t w = I(a[1]), h = I(a[2]);
  if (g_pTextureList == nullptr || w <= 0 || h <= 0 || w > kMaxRenderTargetSide ||
      h > kMaxRenderTargetSide) {
    return Boolean(r, m, false);
  }
  // Kept: a name already in the list is not looked for; the older texture keeps the name.
  const bool made = g_pTextureList->CreateRenderTarget(name, w, h) == 1;
  if (made) Record(CSTGPlayState::kResourceTexture, name);
  return Boolean(r, m, made);
}
// Both keep the device's viewport across the switch, which resets it to the whole target.
value* SetRenderTarget(value* r, kw::script_machine* m, int, value* a) {
  if (g_pDirectGraphics == nullptr) return String(r, m, "DEFAULT");
  const std::string previous = g_pDirectGraphics->GetRenderTargetName();
  const gfx::Viewport kept = g_pDirectGraphics->GetViewport();
  g_pDirectGraphics->SetRenderTarget(Text(a[0]));
  g_pDirectGraphics->SetViewport(kept.x, kept.y, kept.width, kept.height);
  return String(r, m, previous);
}
value* ClearRenderTarget(value* r, kw::script_machine*, int, value* a) {
  if (g_pDirectGraphics == nullptr) return Void(r);
  const gfx::Viewport kept = g_pDirectGraphics->GetViewport();
  g_pDirectGraphics->ClearRenderTarget(Text(a[0]));
  g_pDirectGraphics->SetViewport(kept.x, kept.y, kept.width, kept.height);
  return Void(r);
}

// --- Sound ---

value* LoadMusic(value* r, kw::script_machine*, int, value* a) {
  LoadRecordedSound(Text(a[0]), texts::kMusicLoaded, texts::kMusicNotLoaded);
  return Void(r);
}
value* PlayMusic(value* r, kw::script_machine*, int, value* a) {
  const std::string path = Text(a[0]);
  // Kept: whatever the load gave, the piece is recorded and reported loaded (once per call),
  // then played without end.
  LoadSound(path);
  Record(CSTGPlayState::kResourceSound, path);
  Log(texts::kMusicLoaded, path);
  if (g_pDirectSound != nullptr) g_pDirectSound->PlaySound(path, -1, 0.0, 0.0);
  return Void(r);
}
value* DeleteMusic(value* r, kw::script_machine*, int, value* a) {
  const std::string path = Text(a[0]);
  // Kept: the debug window's row of the piece stays.
  if (g_pDirectSound != nullptr && g_pDirectSound->DeleteSound(path) == 1) {
    Log(texts::kMusicDeleted, path);
  }
  return Void(r);
}
value* FadeOutMusic(value* r, kw::script_machine*, int, value* a) {
  // The volume falls by `rate` hundredths of a decibel a frame: a negative step.
  const int32_t step = static_cast<int32_t>(0u - static_cast<uint32_t>(I(a[1])));
  if (g_pDirectSound != nullptr) g_pDirectSound->FadeOutSound(Text(a[0]), step);
  return Void(r);
}
value* LoadSE(value* r, kw::script_machine*, int, value* a) {
  LoadRecordedSound(Text(a[0]), texts::kSoundLoaded, texts::kSoundNotLoaded);
  return Void(r);
}
value* PlaySE(value* r, kw::script_machine*, int, value* a) {
  const std::string path = Text(a[0]);
  LoadRecordedSound(path, texts::kSoundLoaded, nullptr);
  // One play, started by the sound layer's next update.
  if (g_pDirectSound != nullptr) g_pDirectSound->PlaySoundDeferred(path, 0, 1, 0, 0);
  return Void(r);
}
value* StopSE(value* r, kw::script_machine*, int, value* a) {
  if (g_pDirectSound != nullptr) g_pDirectSound->StopSound(Text(a[0]));
  return Void(r);
}
value* DeleteSE(value* r, kw::script_machine*, int, value* a) {
  const std::string path = Text(a[0]);
  if (g_pDirectSound != nullptr && g_pDirectSound->DeleteSound(path) == 1) {
    Log(texts::kSoundDeleted, path);
    Unrecord(CSTGPlayState::kResourceSound, path);
  }
  return Void(r);
}

// --- Files, text, screenshots, debug output, errors ---

value* AddArchiveFile(value* r, kw::script_machine*, int, value* a) {
  const std::string path = Text(a[0]);
  // The play gives back, at its end, only a hold it was given.
  if (IsScriptReadAllowed(path) && GetArchiveList().Add(path) && g_pSTGSystem != nullptr) {
    g_pSTGSystem->AddArchivePath(path);
  }
  return Void(r);
}
value* LoadUserShotData(value* r, kw::script_machine* m, int, value* a) {
  const std::string path = Text(a[0]);
  // The shot manager's loader passes the path (and the image it names) through the read gate.
  const bool loaded = g_pSTGTaskShot != nullptr && g_pSTGTaskShot->LoadUserShotData(path);
  return Boolean(r, m, loaded);
}
value* DrawText(value* r, kw::script_machine*, int, value* a) {
  if (g_pTextTexture == nullptr) return Void(r);
  const std::string text = Text(a[0]);
  const int32_t x = I(a[1]), y = I(a[2]), size = I(a[3]);
  // White at the given alpha.
  const uint32_t colour = (static_cast<uint32_t>(I(a[4])) << 24) | 0xFFFFFFu;
  if (g_pSTGSystem != nullptr) {
    g_pSTGSystem->m_textDrawCache.DrawText(*g_pTextTexture, text, x, y, size, colour, kGothicFace,
                                           kBold, 0, 0);
  } else {
    g_pTextTexture->DrawText(text, x, y, size, colour, kGothicFace, kBold, 0, 0);
  }
  return Void(r);
}
value* SetFontColor(value* r, kw::script_machine*, int, value* a) {
  // The first colour is the top one.
  if (g_pTextTexture != nullptr) {
    g_pTextTexture->SetColors(1, I(a[3]), I(a[4]), I(a[5]), I(a[0]), I(a[1]), I(a[2]));
  }
  return Void(r);
}
value* SaveSnapShot(value* r, kw::script_machine* m, int, value* a) {
  // The system task confines the path to the folders a script may write into.
  const bool queued = g_pSystem != nullptr &&
                      g_pSystem->RequestSnapShot(Text(a[0]), I(a[1]), I(a[2]), I(a[3]), I(a[4]));
  return Boolean(r, m, queued);
}
value* OutputDebugString(value* r, kw::script_machine*, int, value* a) {
  if (g_pSTGSystem == nullptr) return Void(r);
  const value& v = a[2];
  // An array, a string among them, shows nothing.
  if (!v.has_data() || v.is_array()) return Void(r);
  const int32_t row = static_cast<int32_t>(static_cast<uint32_t>(I(a[0])) + kFirstScriptInfoRow);
  const std::string label = Text(a[1]);
  if (v.get_type()->get_kind() == kw::type_data::tk_real) {
    g_pSTGSystem->SetDebugInfoValue(row, label, v.as_real());
  } else {
    g_pSTGSystem->SetDebugInfoText(row, label, Text(v));
  }
  return Void(r);
}
value* RaiseError(value* r, kw::script_machine*, int, value* a) {
  if (g_pSTGSystem != nullptr) g_pSTGSystem->RaiseFatalError(Text(a[0]), Text(a[1]));
  return Void(r);
}
value* CreateDebugWindow(value* r, kw::script_machine*, int, value*) {
  if (g_pSTGSystem != nullptr) g_pSTGSystem->CreateDebugWindow();
  return Void(r);
}
// The folder of the calling host's script file.
value* GetCurrentScriptDirectory(value* r, kw::script_machine* m, int, value*) {
  const CSTGScriptKWBase* host = CSTGScriptKWBase::FromMachine(m);
  return String(r, m, host != nullptr ? host->GetScriptDirectory() : std::string());
}

// --- The stage's 3-D view ---

value* SetViewTo(value* r, kw::script_machine*, int, value* a) {
  if (g_pCamera3D != nullptr) {
    g_pCamera3D->SetFocusPoint(static_cast<float>(a[0].as_real()), static_cast<float>(a[1].as_real()),
                               static_cast<float>(a[2].as_real()));
  }
  return Void(r);
}
value* SetViewFrom(value* r, kw::script_machine*, int, value* a) {
  if (g_pCamera3D != nullptr) {
    g_pCamera3D->SetEyeAngles(static_cast<float>(a[0].as_real()), static_cast<float>(a[1].as_real()),
                              static_cast<float>(a[2].as_real()));
  }
  return Void(r);
}
value* SetPerspectiveClip(value* r, kw::script_machine*, int, value* a) {
  if (g_pDirectGraphics != nullptr) {
    g_pDirectGraphics->m_nearPlane = std::max(a[0].as_real(), kMinNearPlane);
    g_pDirectGraphics->m_farPlane = a[1].as_real();
  }
  return Void(r);
}
void SetDeviceState(gfx::RenderState state, bool on) {
  gfx::Device* device = g_pDirectGraphics != nullptr ? g_pDirectGraphics->GetDevice() : nullptr;
  if (device != nullptr) device->SetRenderState(state, on ? 1u : 0u);
}
value* WriteZBuffer(value* r, kw::script_machine*, int, value* a) {
  SetDeviceState(gfx::kRsZWriteEnable, a[0].as_boolean());
  return Void(r);
}
value* UseZBuffer(value* r, kw::script_machine*, int, value* a) {
  SetDeviceState(gfx::kRsZEnable, a[0].as_boolean());
  return Void(r);
}
value* SetFog(value* r, kw::script_machine*, int, value* a) {
  // Each component modulo 256 in unsigned arithmetic (a negative one borrows no bits).
  auto byte = [](const value& v) { return static_cast<uint32_t>(I(v)) % 256u; };
  const uint32_t colour = 0xFF000000u + byte(a[2]) * 65536u + byte(a[3]) * 256u + byte(a[4]);
  if (g_pDirectGraphics != nullptr) {
    g_pDirectGraphics->SetFog(1, static_cast<float>(a[0].as_real()), static_cast<float>(a[1].as_real()),
                              colour);
  }
  return Void(r);
}

const BuiltinBinding kRows[] = {
    {"LoadGraphic", 1, K("all six"), &LoadGraphic},
    {"DeleteGraphic", 1, K("all six"), &DeleteGraphic},
    {"CreateRenderTarget", 3, K("en pl sh st"), &CreateRenderTarget},
    {"SetRenderTarget", 1, K("en pl sh st"), &SetRenderTarget},
    {"ClearRenderTarget", 1, K("en pl sh st"), &ClearRenderTarget},
    {"LoadMusic", 1, K("all six"), &LoadMusic},
    {"PlayMusic", 1, K("all six"), &PlayMusic},
    {"DeleteMusic", 1, K("all six"), &DeleteMusic},
    {"FadeOutMusic", 2, K("en ev pl sh st"), &FadeOutMusic},
    {"LoadSE", 1, K("all six"), &LoadSE},
    {"PlaySE", 1, K("all six"), &PlaySE},
    {"StopSE", 1, K("all six"), &StopSE},
    {"DeleteSE", 1, K("all six"), &DeleteSE},
    {"AddArchiveFile", 1, K("all six"), &AddArchiveFile},
    {"LoadUserShotData", 1, K("en sh st"), &LoadUserShotData},
    {"DrawText", 5, K("en pl sh st"), &DrawText},
    {"SetFontColor", 6, K("en pl sh st"), &SetFontColor},
    {"SaveSnapShot", 5, K("sp en ev pl st"), &SaveSnapShot},
    {"OutputDebugString", 3, K("all six"), &OutputDebugString},
    {"RaiseError", 2, K("all six"), &RaiseError},
    {"CreateDebugWindow", 0, K("all six"), &CreateDebugWindow},
    {"GetCurrentScriptDirectory", 0, K("all six"), &GetCurrentScriptDirectory},
    {"SetViewTo", 3, K("st"), &SetViewTo},
    {"SetViewFrom", 3, K("st"), &SetViewFrom},
    {"SetPerspectiveClip", 2, K("st"), &SetPerspectiveClip},
    {"WriteZBuffer", 1, K("st"), &WriteZBuffer},
    {"UseZBuffer", 1, K("st"), &UseZBuffer},
    {"SetFog", 5, K("st"), &SetFog},
};

}  // namespace

extern const BuiltinBindingList kResourceBuiltins = QV_BINDING_LIST(kRows);
