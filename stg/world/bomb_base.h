// The player's bombs: every controller is an effect under EFFECT_ID_PLAYER_BOMB that makes the
// player invincible, waits while the player's cut-in runs, registers bomb areas with the
// collision resolver for a fixed time, collects the items and deletes itself; its end also ends
// the cut-in.
#pragma once

#include <cstdint>
#include <string>

#include "stg/world/stg_effect_base.h"

class CTextureData;

class CSTGBombBase : public CSTGEffectBase {
 public:
  // Deletes the player's cut-in (EFFECT_ID_PLAYER_CUTIN).
  ~CSTGBombBase() override;
  // 1 while the player's cut-in runs its first frames (written by the cut-in).
  int32_t m_cutInRunning = 0;
};

// A built-in controller: loads its texture and sets the player's invincibility; its end frees
// the texture.
class CSTGBuiltInBomb : public CSTGBombBase {
 public:
  CSTGBuiltInBomb(const char* texture, int32_t invincible_frames);
  ~CSTGBuiltInBomb() override;

 protected:
  CTextureData* Texture() const;
  // A bomb area for this frame, owned by this effect.
  void AddBombCircle(float x, float y, float radius, double damage) const;
  // The controller's own end.
  void DeleteSelf();

  std::string m_textureName;
};

// Three rotating discs around the point of use.
class CSTGBomb1B1 : public CSTGBuiltInBomb {
 public:
  static constexpr const char* kTexture = "img\\Bomb1B1.png";
  CSTGBomb1B1(float x, float y);
  void Work() override;
  void Render() override;

  struct Part {
    int32_t brightness;
    float scale, scaleStep, angle, spin;
  };
  Part m_parts[3] = {{128, 1.5f, -0.005f, 0.0f, 0.0f},
                     {64, 0.0f, 0.01f, 120.0f, 6.0f},
                     {64, 2.0f, -0.01f, 240.0f, -4.0f}};
};

// A built-in player's bomb of its kind (0, 1, 10, 11) and key under EFFECT_ID_PLAYER_BOMB;
// false for a bomb not yet made.
bool StartBuiltInBomb(int32_t player_kind, bool slow, float* x, float* y);
