// The W-script common commands bound to the DirectX layer: the sound operations go to the live
// sound object (g_pDirectSound), the graphic operations to the texture manager (g_pTextureList). The interpreter uses this binding whenever no other services
// are registered, so the game needs no set-up for it.
#pragma once

#include "script/wscript_services.h"

class WScriptDirectXServices : public WScriptServices {
 public:
  // Each does nothing while its object (sound object, texture manager) does not exist.
  void LoadSound(const std::string& name) override;
  void PlaySound(const std::string& name, int loopCount, double loopStart,
                 double loopEnd) override;
  void DeleteSound(const std::string& name) override;
  void LoadTexture(const std::string& name, uint32_t colorKey, int format) override;
  void DeleteTexture(const std::string& name) override;
};
