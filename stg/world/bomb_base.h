// The player's bombs: every controller is an effect under EFFECT_ID_PLAYER_BOMB that makes the
// player invincible, darkens the stage background, waits while the player's cut-in runs,
// registers bomb areas with the collision resolver for a fixed time (itself or through the parts
// it spawns, which live on after it until their own ends), collects the items and deletes
// itself; its end also ends the cut-in and brightens the background again.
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

 protected:
  // Leaving: the player's cut-in goes.
  void LeavePlay() override;
};

// A built-in controller: loads its texture, darkens the stage background (task 1002) and sets
// the player's invincibility; its end frees the texture if it loaded it and brightens the
// background.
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
  // The bomb's position becomes the player's; without a player it stays where it was last.
  void FollowPlayer();

  std::string m_textureName;
  bool m_ownsTexture = false;

 protected:
  // Leaving: the texture it loaded goes and the background brightens.
  void LeavePlay() override;
};

// What a bomb and the parts it spawns share. Every bomb area is the player's (side 2), erases
// enemy bullets and lives for the current frame only; its owner is the registering effect, which
// the collision resolver calls back (Hit) when the area touches an enemy.
namespace bomb_part {

// The frames the player's cut-in runs before a bomb acts.
constexpr int32_t kCutInFrames = 48;

void AddCircle(const CSTGEffectBase& owner, float x, float y, float radius, double damage);
// The width is the touching distance from the segment: the resolver keeps it as its half width.
void AddSegment(const CSTGEffectBase& owner, float x1, float y1, float x2, float y2, float width,
                double damage);
// The part goes to the effect manager under a fresh id (it is deleted when there is none).
void Add(CSTGEffectBase* part);
// The effect ends itself (nothing of it may be touched afterwards).
void DeleteSelf(const CSTGEffectBase& effect);
void PlaySE(int id);
// Every live item flies to the player.
void CollectItems();
// A real between the bounds (both included) from the game generator; the order of draws is
// part of a replay.
double Random(double low, double high);
// A colour component: an integer 0..255 truncated from a random real.
int32_t RandomComponent();

}  // namespace bomb_part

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

// A built-in player's bomb of its kind (0, 1, 10, 11) and key under EFFECT_ID_PLAYER_BOMB, at
// the player's position; false while a bomb lives and for a kind without bombs.
bool StartBuiltInBomb(int32_t player_kind, bool slow, float* x, float* y);
