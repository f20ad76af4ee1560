// The four built-in players: two characters with two shot types each (player kinds 0, 1, 10,
// 11). Each has two options that follow it, a fixed shot pattern fired from a 30- or 48-frame
// cycle while the shot key is held, two bombs chosen by the slow key, and its own drawing.
#pragma once

#include <cstdint>
#include <string>

#include "stg/player/player_base.h"

// The built-in player kinds (the script constants SORAN_A .. TELVIA_B).
constexpr int32_t kPlayerSoranA = 0;
constexpr int32_t kPlayerSoranB = 1;
constexpr int32_t kPlayerTelviaA = 10;
constexpr int32_t kPlayerTelviaB = 11;

// Whether a player kind is one of the four built-in players; any other plays a player script.
bool IsBuiltInPlayerKind(int32_t kind);

// A satellite of the player.
struct PlayerOption {
  float x = 0.0f, y = 0.0f;
  // Degrees; never wrapped.
  float spin = 0.0f;
};

// What the four have in common: the options, the shot cycle, the bombs of the table, the
// drawing. The volleys are each type's own.
class CSTGBuiltInPlayer : public CSTGPlayerBase {
 public:
  static constexpr const char* kCharacter1Texture = "img\\STG_Player01.png";
  static constexpr const char* kCharacter2Texture = "img\\STG_Player11.png";
  static constexpr float kOptionStartY = 392.0f;

  ~CSTGBuiltInPlayer() override;

  void Render() override;
  void StateNormal() override;
  void StateEvent() override;
  void StateBorderOfLife() override;
  void SpellNormal() override;
  void SpellSlow() override;
  void StageReset() override;

  int32_t GetKind() const { return m_kind; }
  int32_t GetCycleLength() const { return m_character == 1 ? 30 : 48; }

  PlayerOption m_options[2];

 protected:
  void LeavePlay() override;

  explicit CSTGBuiltInPlayer(int32_t kind);

  // The volleys of the shot counter's frame; `slow` is the slow key pressed or held.
  virtual void FireVolleys(int32_t counter, bool slow) = 0;
  // After the volleys of every normal frame (the second character's beams).
  virtual void AfterVolleys() {}
  // The options follow their targets.
  void StepOptions();
  void ResetOptions();
  void Spell(bool slow);

  // Shots of the volleys, registered as the player's.
  void Shot001(const SourceRect& rect, float x, float y, float speed, float angle,
               int32_t brightness, double damage);
  void MainVolleySound();

  int32_t m_kind;
  int32_t m_character;  // 1 or 2
  CachedTexture m_texture;
  // The first type sets the device material before it draws; the last draws its options a
  // pixel to the right.
  bool m_setsMaterial = false;
  float m_optionDrawOffset = 0.0f;
};

class CSTGPlayer01Type01 : public CSTGBuiltInPlayer {
 public:
  CSTGPlayer01Type01();
  void StageReset() override;

 protected:
  void FireVolleys(int32_t counter, bool slow) override;
};

class CSTGPlayer01Type02 : public CSTGBuiltInPlayer {
 public:
  CSTGPlayer01Type02();

 protected:
  void FireVolleys(int32_t counter, bool slow) override;
};

class CSTGPlayer11Type01 : public CSTGBuiltInPlayer {
 public:
  CSTGPlayer11Type01();

 protected:
  void FireVolleys(int32_t counter, bool slow) override;
};

class CSTGPlayer11Type02 : public CSTGBuiltInPlayer {
 public:
  CSTGPlayer11Type02();

  // Frames of the options' beam; -1 while the shot cycle is idle.
  int32_t m_beamCounter = -1;

 protected:
  void FireVolleys(int32_t counter, bool slow) override;
  void AfterVolleys() override;
};

// A new built-in player of the kind; null for any other kind.
CSTGPlayerBase* MakeBuiltInPlayer(int32_t kind);
