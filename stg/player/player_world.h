// What the player reaches of the game world beyond the collision resolver, the shot manager, the
// items and the play state: the border of life, the explosions and the spell-start flash of a
// miss and a bomb, the built-in players' bomb controllers and cut-ins, the spell cards of a player
// script and the system sound effects. Each goes through one seam here, so that the effects fill
// it in one place and tests can watch it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "script/kw_value.h"

namespace kw {
class script_engine;
}

// A spell card a player script starts (UseSpellCard): the spell block and what it runs with.
struct PlayerSpellStart {
  std::string scriptPath;
  // The player's whole script text (the spell's error boxes excerpt it) and the block's.
  std::shared_ptr<const std::string> fileText;
  std::shared_ptr<const std::string> blockText;
  int32_t lineOffset = 0;
  std::shared_ptr<kw::script_engine> engine;
  kw::value argument;
};

class CSTGPlayerWorld {
 public:
  enum BorderState : int32_t { kNoBorder = 0, kBorderUp = 1, kBorderBroken = 2 };

  virtual ~CSTGPlayerWorld() = default;

  // The supernatural border (the effect under EFFECT_ID_BORDER).
  virtual BorderState GetBorderState();
  // Breaks the border that is up.
  virtual void BreakBorder();
  // The small explosion of a miss at the player.
  virtual void AddMissExplosion(float x, float y);
  // The expanding explosion of the last life lost (x, y, speed 7.65, acceleration 0.6, 30
  // frames).
  virtual void AddLastExplosion(float x, float y);
  // The spell-start flash at a point.
  virtual void AddSpellStartFlash(float x, float y);
  // A built-in player's bomb controller of its kind (0, 1, 10, 11) and key (slow or not)
  // under EFFECT_ID_PLAYER_BOMB; the first shot type's two bombs follow the player through x
  // and y, the others take where it is or find it themselves.
  virtual void StartBuiltInSpell(int32_t player_kind, bool slow, float* x, float* y);
  // A player's spell cut-in (title, picture) under EFFECT_ID_PLAYER_CUTIN.
  virtual void AddPlayerCutIn(const std::string& title, const std::string& image);
  // A player script's spell card as an effect under EFFECT_ID_PLAYER_BOMB; its effect id, or
  // -1 when none was started.
  virtual int32_t StartScriptSpell(const PlayerSpellStart& spell);
  // A system sound effect by id.
  virtual void PlaySystemSE(int id);
};

// The seam in use: the game world's own, or the one a test put in its place.
CSTGPlayerWorld& PlayerWorld();
// Null restores the game world's own.
void SetPlayerWorld(CSTGPlayerWorld* world);
