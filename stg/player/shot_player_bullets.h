// The player's own bullets: the eight kinds the built-in players fire (plain, homing,
// accelerating homing, the stretching needle, the two kinds that burst into a blast, the two
// beams) and the bullet of a player script, drawn from the player shot data. Each deletes itself
// at once when it leaves its area, runs out of life or ends its own sequence, and hurts enemies
// through the shapes it registers with the collision resolver every frame. All are registered as
// owner kind 0 (the player) with owner id kPlayerShotOwnerId.
#pragma once

#include <cstdint>

#include "stg/player/shot_graphics.h"

// The owner id of every shot of the player.
constexpr int32_t kPlayerShotOwnerId = 0x10000;

// Registers a shot of the player with the shot manager; its id, or -1 (and the shot deleted)
// without a shot manager.
int32_t RegisterPlayerShot(CSTGShotBase* shot);

// The plain bullet: straight on, a cell of "img\Shot.png" drawn 1.5 times its size.
class CSTGShot001 : public CSTGShotBase {
 public:
  CSTGShot001(int32_t left, int32_t top, int32_t right, int32_t bottom, float x, float y,
              float speed, float angle, int32_t draw_alpha, double damage);
  void Work() override;
};

// Homes on the enemy the collision resolver names, turning a little more each frame until it
// flies straight at it from frame 20 on.
class CSTGShot101 : public CSTGShotBase {
 public:
  CSTGShot101(float x, float y, float speed, float angle, double damage);
  void Work() override;
  void Render() override;

  float m_targetAngle = 0.0f;
  float m_spin = 0.0f;

 protected:
  // The homing step, the move and the damage circles; false when the shot was deleted.
  bool Home();
  void Draw(float scale, float rotation, uint32_t colour);
};

// The homing bullet that speeds up by a tenth each frame, to 15.
class CSTGShot102 : public CSTGShot101 {
 public:
  CSTGShot102(float x, float y, float speed, float angle, double damage);
  void Work() override;
  void Render() override;
};

// The needle that stretches and vanishes after its second hit.
class CSTGShot103 : public CSTGShotBase {
 public:
  CSTGShot103(float x, float y);
  void Work() override;
  void Render() override;

  float m_scaleX = 2.0f;
  float m_scaleY = 2.0f;
  int32_t m_state = 0;
};

// The star that bursts into a blast circle (radius 64) after its second hit.
class CSTGShot111 : public CSTGShotBase {
 public:
  CSTGShot111(float x, float y);
  void Work() override;
  void Render() override;

  int32_t m_state = 0;
  int32_t m_blastAlpha = 255;

 protected:
  // The blast's look and size.
  virtual SourceRect BlastRect() const;
  virtual float BaseScale() const;
  virtual float BlastScale() const;
  // Deletes the star once it left the screen or its blast is over (false), else bursts it when
  // its life is spent: the blast flies at `blast_speed` in a random upward direction.
  bool LeaveOrBurst(float blast_speed);
};

// The faster star with the smaller blast (radius 48, on even frames only).
class CSTGShot112 : public CSTGShot111 {
 public:
  CSTGShot112(float x, float y, float angle);
  void Work() override;

 protected:
  SourceRect BlastRect() const override;
  float BaseScale() const override;
  float BlastScale() const override;
};

// The beam of 800 pixels that lasts 12 frames and hits on every third.
class CSTGShot121 : public CSTGShotBase {
 public:
  CSTGShot121(float x, float y);
  void Work() override;
  void Render() override;

  int32_t m_beamAlpha = 128;

 protected:
  void AddBeam();
};

// The options' beam of one frame.
class CSTGShot122 : public CSTGShot121 {
 public:
  CSTGShot122(float x, float y, int32_t alpha);
  void Work() override;
};

// A player script's bullet: a graphic of the player shot data, `penetration` hits of life.
class CSTGPlayerShot01 : public CSTGShotType01 {
 public:
  CSTGPlayerShot01(float x, float y, float speed, float angle, double damage, int32_t penetration,
                   int32_t shot_data_id);
  void Work() override;
  void Render() override;
};

// Whether a full-screen effect (task 0x10000) runs: the player's shots draw darker meanwhile.
bool ScreenEffectRunning();
