// The play field's backdrops: the stage background (task 1002: the built-in Default and
// IceMountain, an image of the script's, or the stage script's "BackGround" event), the
// spell-card background that covers it while a boss's spell card runs (task 1003: the boss's
// "BackGround" event or the built-in default), and the stage script's bottom and top layers
// (tasks 1005 and 1004). The first two also draw the frame picture around the play field.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/mersenne_twister.h"
#include "base/task.h"
#include "directx/mesh_3d.h"
#include "directx/sheet_base.h"

class CSTGScriptKWBase;

class CSTGBackGroundBase : public CTaskWorkSpace {
 public:
  static constexpr const char* kFrameTexture = "img\\STG_Frame.png";

  CSTGBackGroundBase();
  ~CSTGBackGroundBase() override;
  // The stage layers (tasks 1005 and 1004) stop and work again with the background.
  void Suspend() override;
  void Resume() override;
  // 1: darken (a bomb or border starts); anything else: brighten again.
  virtual void SetFade(int32_t dir);

  // The frame picture: its bottom strip while a boss exists; the whole frame in the first 91
  // frames, then only while something may have drawn over it.
  void DrawFrame();

  int32_t m_frameCounter = 0;
  std::string m_name;
  float m_fade = 1.0f;
  float m_fadeStep = 0.0f;
  float m_fade2 = 1.0f;
  uint8_t m_frameFlag = 1;

 protected:
  void LeavePlay() override;

  // The common rule of the stage backgrounds: false when the frame stands still (a time stop
  // while not held by the cut-in). `scroll` runs when the background may move.
  bool StageFrame(float fade_floor, float spell_fade_step, float* fade, float* fade_step,
                  void (*scroll)(CSTGBackGroundBase*));
  // The graphics object's 3-D states for the built-in backgrounds.
  static void Lit3D(float fade, uint32_t ambient);
  static void End3D();

 private:
  bool m_ownsFrame = false;
};

// True while a player bomb or a border lives (the backgrounds dim).
bool BombOrBorderLives();

// SetFade(dir) on the background task of that id (1002 the stage's, 1003 the spell card's) when
// it exists: what a bomb, the border and a spell-card script do as they start (1) and end (0).
void FadeBackground(int32_t task_id, int32_t dir);

class CSTGBackGround_Default : public CSTGBackGroundBase {
 public:
  static constexpr const char* kPoolTexture = "mesh\\BackGround_Default_Pool.png";

  // The water: a strip of 64 cells whose edges ripple, its surface scrolling.
  class CSheetBack : public CSheetBase3D {
   public:
    CSheetBack();
    void Work() override;
    std::vector<float> m_waves;
  };

  CSTGBackGround_Default();
  ~CSTGBackGround_Default() override;
  void Work() override;
  void Render() override;

  CSheetBack m_water;
  float m_waterOpacity = 1.0f;

 protected:
  void LeavePlay() override;

 private:
  bool m_ownsPool = false;
};

class CSTGBackGround_IceMountain : public CSTGBackGroundBase {
 public:
  static constexpr const char* kMesh = "mesh\\BackGround_IceMountain.x";

  CSTGBackGround_IceMountain();
  ~CSTGBackGround_IceMountain() override;
  void Work() override;
  void Render() override;

  float m_offsets[3] = {-1000.0f, 0.0f, 1000.0f};
  std::unique_ptr<CMesh3D> m_mesh;

 protected:
  void LeavePlay() override;
};

// An image of the script's, scrolled with wrap; its opacity is fade 2.
class CSTGBackGround_User : public CSTGBackGroundBase {
 public:
  CSTGBackGround_User(const std::string& path, float speed_x, float speed_y);
  ~CSTGBackGround_User() override;
  void Work() override;
  void Render() override;
  void SetFade(int32_t dir) override;

  float m_scrollX = 0.0f, m_scrollY = 0.0f;
  float m_imageWidth = 0.0f, m_imageHeight = 0.0f;
  float m_speedX, m_speedY;
  float m_ownFadeStep = 0.0f;

 protected:
  void LeavePlay() override;

 private:
  bool m_ownsImage = false;
};

// Drawn by a script's "BackGround" event: the stage script's (task 1009) for Script, the
// boss's for SpellCard, with the host's colour's alpha scaled by fade 2.
class CSTGBackGround_Script : public CSTGBackGroundBase {
 public:
  CSTGBackGround_Script();
  void Work() override;
  void Render() override;

 protected:
  virtual CSTGScriptKWBase* Host() const;
  // After a drawn event, the text colours, the depth buffer and the fog go back to the play's
  // (the stage's background; kept: the boss's leaves them as its event set them).
  bool m_resetsDrawStateAfter = true;
};

// Takes the stage background's work and drawing from its 60th frame to its end.
class CSTGBackGround_SpellCard : public CSTGBackGround_Script {
 public:
  CSTGBackGround_SpellCard() { m_resetsDrawStateAfter = false; }
  ~CSTGBackGround_SpellCard() override;
  void Work() override;

 protected:
  void LeavePlay() override;

  CSTGScriptKWBase* Host() const override;

 private:
  CTaskWorkSpace* m_taken = nullptr;
};

class CSTGBackGround_SpellCardDefault : public CSTGBackGroundBase {
 public:
  static constexpr const char* kLayer1 = "img\\BackGroundDefault01.png";
  static constexpr const char* kLayer2 = "img\\BackGroundDefault02.png";

  CSTGBackGround_SpellCardDefault();
  ~CSTGBackGround_SpellCardDefault() override;
  void Work() override;
  void Render() override;

  float m_opacity = 0.0f;
  float m_layer1X = 0.0f, m_layer1Y = 0.0f, m_layer2X = 0.0f, m_layer2Y = 0.0f;
  float m_speedX = 0.0f, m_speedY = 0.0f;
  std::unique_ptr<MersenneTwister> m_random;

 protected:
  void LeavePlay() override;

 private:
  float NewSpeed(double low, double high);
  CTaskWorkSpace* m_taken = nullptr;
  bool m_ownsLayer1 = false;
  bool m_ownsLayer2 = false;
};

// The stage script's "DrawBottomObject" (task 1005) and "DrawTopObject" (task 1004).
class CSTGBackGround_StageBottom : public CSTGBackGroundBase {
 public:
  void Render() override;
  float m_dimming = 1.0f;

 protected:
  void DrawLayer(const char* event, float dimmed);
};

class CSTGBackGround_StageTop : public CSTGBackGround_StageBottom {
 public:
  void Render() override;
};

// The frame of one spell-card background taking task 1002's work and drawing (frame 60), and
// giving them back (its end). Null when there was no task 1002.
CTaskWorkSpace* TakeStageBackground();
void GiveBackStageBackground(CTaskWorkSpace* taken);

// Draws a host's event with its colour's alpha scaled by `fade` and red, green and blue 255;
// an error shows the box and ends the play once. False when nothing was drawn.
bool DrawHostEvent(CSTGScriptKWBase* host, const char* event, float fade);
