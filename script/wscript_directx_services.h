// The W-script common commands bound to the DirectX layer: the sound operations go to the live
// sound object (g_pDirectSound). The interpreter uses this binding whenever no other services
// are registered, so the game needs no set-up for it.
#pragma once

#include "script/wscript_services.h"

class WScriptDirectXServices : public WScriptServices {
 public:
  // Each does nothing while there is no sound object.
  void LoadSound(const std::string& name) override;
  void PlaySound(const std::string& name, int loopCount, double loopStart,
                 double loopEnd) override;
  void DeleteSound(const std::string& name) override;
  // LoadTexture and DeleteTexture keep the do-nothing defaults until the texture manager
  // exists in the DirectX layer; then they forward to it here.
};
