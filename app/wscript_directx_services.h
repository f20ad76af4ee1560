// The W-script common commands bound to the DirectX layer: the sound operations go to the live
// sound object (g_pDirectSound), the graphic operations to the texture manager
// (g_pTextureList). The application registers it for the whole run (Initialize to Finalize).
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
