// The second built-in character's bombs: two streams and rings of stars (shot type A) and two
// sets of beams from the player (shot type B). Each controller runs under EFFECT_ID_PLAYER_BOMB,
// waits the cut-in's 48 frames, then acts until its last frame; the stars are effects of their
// own that live on after their controller until they leave the play field.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "stg/world/bomb_base.h"
#include "stg/world/stg_effect_base.h"

class CSpriteList;

// A star of shot type A: flies along its direction, spins, and while inside the play field
// widened by 100 pixels registers a bomb circle of radius size x 32 every other frame.
class CSTGBomb2AStar : public CSTGEffectBase {
 public:
  static constexpr const char* kTexture = "img\\Bomb2A.png";

  // The initial rotation comes from the C library's generator (drawing only; the game
  // generator is not touched).
  CSTGBomb2AStar(float x, float y, float direction, float size, float spin, uint32_t colour,
                 float speed);
  ~CSTGBomb2AStar() override;
  void Work() override;
  void Render() override;

  // Stars alive now: the star texture stays loaded while one lives, so that stars that outlive
  // their controller are still drawn.
  static int32_t LiveStars();

  float m_direction;
  uint32_t m_colour;
  float m_rotation;
  float m_spin;

 protected:
  // The speed's change before each move (the stars of the stream accelerate).
  virtual void Accelerate() {}

 protected:
  // Leaving: one star fewer; the star texture goes with the last of its users.
  void LeavePlay() override;
};

// Stars of the stream: from 0.01 pixels a frame, 1.1 times faster each frame up to 8.
class CSTGBomb2A1_Star : public CSTGBomb2AStar {
 public:
  CSTGBomb2A1_Star(float x, float y, float direction, float size, float spin, uint32_t colour)
      : CSTGBomb2AStar(x, y, direction, size, spin, colour, 0.01f) {}

 protected:
  void Accelerate() override;
};

// Stars of the ring: 2 pixels a frame throughout.
class CSTGBomb2A2_Star : public CSTGBomb2AStar {
 public:
  CSTGBomb2A2_Star(float x, float y, float direction, float size, float spin, uint32_t colour)
      : CSTGBomb2AStar(x, y, direction, size, spin, colour, 2.0f) {}
};

// The controllers of shot type A: the star texture goes with the last star or the controller,
// whichever ends later, and only when the bombs loaded it.
class CSTGBomb2A : public CSTGBuiltInBomb {
 public:
  CSTGBomb2A(float x, float y, int32_t invincible_frames);
  ~CSTGBomb2A() override;

 protected:
  // Leaving: one controller fewer; the star texture goes with the last of its users.
  void LeavePlay() override;
};

// A stream of stars from the player, every third frame from frame 51 to 177.
class CSTGBomb2A1 : public CSTGBomb2A {
 public:
  CSTGBomb2A1(float x, float y) : CSTGBomb2A(x, y, 300) {}
  void Work() override;
};

// A ring of 24 stars at once from the point of use.
class CSTGBomb2A2 : public CSTGBomb2A {
 public:
  CSTGBomb2A2(float x, float y) : CSTGBomb2A(x, y, 240) {}
  void Work() override;
};

// The controllers of shot type B: beams from the player, drawn through a sprite batch.
class CSTGBomb2B : public CSTGBuiltInBomb {
 public:
  static constexpr const char* kTexture = "img\\Bomb2B.png";

  struct Beam {
    float angle;
    uint32_t colour;
    uint32_t startColour;
  };

  ~CSTGBomb2B() override;

  std::vector<Beam> m_beams;

 protected:
  // At the player's position (if there is a player).
  CSTGBomb2B(int32_t invincible_frames, std::vector<Beam> beams);
  // Every beam's colour: its starting colour times f (0 .. 1), alpha 255.
  void FadeBeams(float f);
  // `times` identical bomb segments along each beam from the position, beam by beam. The width
  // is how far the beam reaches on either side (the resolver takes it as the half width).
  void AddBeamSegments(float length, float width, double damage, int times) const;
  // Once the cut-in has run: each beam's quad (half_width wide each side, `length` long from its
  // foot) appended to the batch at the position moved `back` pixels back along the beam and
  // `down` pixels down, then the batch drawn additive and linear.
  void DrawBeams(int32_t half_width, int32_t length, float back, float down);

  std::unique_ptr<CSpriteList> m_batch;
};

// Seven wide beams fanning upward from the player.
class CSTGBomb2B1 : public CSTGBomb2B {
 public:
  CSTGBomb2B1();
  void Work() override;
  void Render() override;
};

// Three beams turning ever faster around the player.
class CSTGBomb2B2 : public CSTGBomb2B {
 public:
  CSTGBomb2B2();
  void Work() override;
  void Render() override;
};
