/*
 * Forwards script commands to the global sound object or texture manager, looked up anew on each
 * call, so either may appear or vanish between calls. Only the two loads first put the name
 * through IsScriptReadAllowed, and a refused load returns silently.
 */
#include "app/wscript_directx_services.h"

#include "directx/direct_sound.h"
#include "directx/texture_list.h"
#include "stg/host/script_path.h"

void WScriptDirectXServices::LoadSound(const std::string& name) {
  if (g_pDirectSound != nullptr && IsScriptReadAllowed(name)) g_pDirectSound->LoadSound(name);
}

void WScriptDirectXServices::PlaySound(const std::string& name, int loopCount, double loopStart,
                                       double loopEnd) {
  if (g_pDirectSound != nullptr) g_pDirectSound->PlaySound(name, loopCount, loopStart, loopEnd);
}

void WScriptDirectXServices::DeleteSound(const std::string& name) {
  if (g_pDirectSound != nullptr) g_pDirectSound->DeleteSound(name);
}

void WScriptDirectXServices::LoadTexture(const std::string& name, uint32_t colorKey, int format) {
  if (g_pTextureList != nullptr && IsScriptReadAllowed(name)) {
    // The script's number is taken as the gfx::Format value itself, without a mapping.
    g_pTextureList->LoadTexture(name, colorKey, static_cast<gfx::Format>(format));
  }
}

void WScriptDirectXServices::DeleteTexture(const std::string& name) {
  if (g_pTextureList != nullptr) g_pTextureList->DeleteTexture(name);
}
