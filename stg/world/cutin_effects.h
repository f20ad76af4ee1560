// The spell cut-ins and captions: the player's cut-in, which holds the play for its first 48
// frames, with its burst of converging particles; the enemy's two cut-ins with their scrolling
// bands; the spell-card caption at the top right of the play field (set directly, or coming
// with an enemy cut-in). Each deletes only the textures it put into the texture list itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stg/world/effect_draw.h"
#include "stg/world/magic_circle.h"
#include "stg/world/stg_effect_base.h"

// Particles converging on (x, y) for 60 frames.
class CSTGCutInEffect : public CSTGEffectBase {
 public:
  CSTGCutInEffect(float x, float y, int32_t colour);
  void Work() override;
  void Render() override;
  bool DrawsInBatch() const override { return true; }

  float m_centreX, m_centreY;
  uint32_t m_colour;
  std::vector<effect_draw::Particle> m_particles;
};

// The player's picture and spell title. For its first 48 frames the player, enemies, shots,
// items and the stage script stand still, the stage background stops scrolling, the
// spell-card background stops working and the running bomb's cut-in flag is 1; then (or when it
// goes earlier) all of it resumes and the flag is 0.
class CSTGPlayerCutIn01 : public CSTGEffectBase {
 public:
  static constexpr const char* kTitleTexture = "CutInText_Player";
  static constexpr int32_t kHoldFrames = 48;

  CSTGPlayerCutIn01(const std::string& title, const std::string& picture);
  ~CSTGPlayerCutIn01() override;
  void Work() override;
  void Render() override;

  bool Holding() const { return m_holding; }

  std::string m_title;
  std::string m_picture;
  // The name its title took: "CutInText_Player", or a free one beside it while an earlier
  // cut-in shows its own.
  std::string m_titleTexture;
  float m_pictureX, m_pictureAlpha = 0.0f, m_pictureScale = 1.0f;
  float m_bar1X, m_bar1Alpha = 0.0f, m_bar2X, m_bar2Alpha = 0.0f;

 private:
  void ReleaseHold();
  static void SetBombCutInRunning(int32_t running);
  bool m_holding = false;
  // False for a picture out of the application folder (never read, never drawn).
  bool m_showsPicture = false;
  // One of the live cut-ins that loaded the picture (the last of them deletes it).
  bool m_sharesPicture = false;

  std::vector<TaskHold> m_held;
  CTaskWorkSpace* m_stoppedBackground = nullptr;

 protected:
  // Leaving: what it holds works again; its title and, with its last user, its picture go.
  void LeavePlay() override;
};

// True while the player's cut-in holds the play (the magic circle then pauses).
bool PlayerCutInHolding();

// What both enemy cut-ins share: the picture as "EnemyCutIn", the bands' texture, the caption
// they start.
class CSTGEnemyCutInBase : public CSTGEffectBase {
 public:
  static constexpr const char* kPictureTexture = "EnemyCutIn";
  static constexpr const char* kBandTexture = "img\\PowerOfSuperNaturalBorder.png";

  CSTGEnemyCutInBase(const std::string& title, const std::string& picture, int32_t left,
                     int32_t top, int32_t right, int32_t bottom);
  ~CSTGEnemyCutInBase() override;

  std::string m_title;
  std::string m_picture;
  float m_pictureAlpha = 0.0f;
  int32_t m_rect[4];
  float m_hBandY, m_vBandX;
  int32_t m_hBandSrc[4] = {1, 1, 384, 64};
  int32_t m_vBandSrc[4] = {1, 1, 448, 64};

 protected:
  // Frame 0: the caption that rises to the top right.
  void StartCaption();
  void MoveBands();
  void DrawBands();

 private:
  bool m_ownsPicture = false;
  bool m_ownsBands = false;

 protected:
  // Leaving: the textures it loaded go.
  void LeavePlay() override;
};

// Type 5: the picture slides in from the right and grows while it fades (129 frames).
class CSTGEnemyCutIn01 : public CSTGEnemyCutInBase {
 public:
  CSTGEnemyCutIn01(const std::string& title, const std::string& picture, int32_t left,
                   int32_t top, int32_t right, int32_t bottom);
  void Work() override;
  void Render() override;

  float m_pictureScale = 1.0f;
  float m_pictureX;
};

// Type 6: the picture fades in and out while it drifts down (181 frames).
class CSTGEnemyCutIn02 : public CSTGEnemyCutInBase {
 public:
  CSTGEnemyCutIn02(const std::string& title, const std::string& picture, int32_t left,
                   int32_t top, int32_t right, int32_t bottom);
  void Work() override;
  void Render() override;

  float m_pictureX, m_pictureY;
};

// The caption SetText sets; CSTGEnemyCaption02 comes low with a cut-in and rises to the same
// place. Both show the boss's bonus line while a boss exists; neither ends by itself.
class CSTGEnemyCaption01 : public CSTGEffectBase {
 public:
  static constexpr const char* kTexture = "EnemyCaption";

  explicit CSTGEnemyCaption01(const std::string& text);
  ~CSTGEnemyCaption01() override;
  void Work() override;
  void Render() override;

  std::string m_text;
  float m_barX, m_barY, m_barAlpha = 0.0f;
  float m_textX, m_textY, m_textAlpha = 0.0f;

 protected:
  void Draw();

 private:
  bool m_ownsTexture = false;

 protected:
  // Leaving: the texture it loaded goes.
  void LeavePlay() override;
};

class CSTGEnemyCaption02 : public CSTGEnemyCaption01 {
 public:
  explicit CSTGEnemyCaption02(const std::string& text);
  void Work() override;
};
