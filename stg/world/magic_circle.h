// The boss's magic circle: a ring of 64 cells drawn around the boss while a spell card runs,
// its radius the spell card's time left, red for the last spell; released at a capture it
// re-forms, flies to the player and bursts. Held by the boss under its effect id.
#pragma once

#include <cstdint>
#include <vector>

#include "directx/sheet_base.h"
#include "stg/world/stg_effect_base.h"

// Takes a task's work away (one step of its counter) and notes it, when the task exists.
struct TaskHold {
  int32_t id;
  CTaskWorkSpace* task;
};
bool HoldTaskWork(int32_t id, std::vector<TaskHold>* held);
// Gives back every held task that is still the one that was held; empties the list.
void ReleaseTaskWork(std::vector<TaskHold>* held);

class CMagicCircle : public CSTGEffectBase {
 public:
  static constexpr int32_t kCells = 64;
  static constexpr float kBaseRadius = 307.2f;
  static constexpr const char* kTexture = "img\\MagicCircle.png";
  static constexpr int32_t kSound = 13;

  // Every cell at the boss's position (the origin without a boss); system sound 13.
  CMagicCircle();
  ~CMagicCircle() override;
  // Runs the circle's own work unless it is hidden or the player's cut-in holds the play.
  void Work() override;
  void Render() override;

  void SetTimer(int32_t frames) { m_timerLength = m_timerLeft = frames; }
  void SetVisible(int32_t flag) { m_visible = flag; }
  void Release(float x, float y);
  void Delete();

  // One frame of the circle (the gate aside). False once it deleted itself.
  bool Step();

  CSheetBase m_sheet;
  int32_t m_counter = 0;
  float m_rotation = 0.0f;
  float m_radiusFactor = 1.0f;
  int32_t m_timerLength = 0x3C0000;
  int32_t m_timerLeft = 0x3C0000;
  int32_t m_mode = 0;  // 0 bound to the boss, 1 released
  int32_t m_visible = 1;
  float m_centreX = 0.0f;
  float m_centreY = 0.0f;
  float m_opacity = 0.0f;
  std::vector<float> m_outer;
  std::vector<float> m_inner;

 private:
  void Place(int i, float angle);
  bool m_ownsTexture = false;

 protected:
  // Leaving: the texture it loaded goes.
  void LeavePlay() override;
};

// Stops the player, the shots and the stage background for frames + 1 frames; what it
// stopped works again when it goes, however it goes.
class CTimeStop : public CSTGEffectBase {
 public:
  CTimeStop(int32_t frames, int32_t stop_player, int32_t stop_shots, int32_t stop_background);
  ~CTimeStop() override;
  void Work() override;

  int32_t m_frames;
  int32_t m_stopPlayer;
  int32_t m_stopShots;
  int32_t m_stopBackground;

 private:
  // What it stopped; each is given back only while it is still the task that was stopped, so
  // the counters balance also when a task was replaced meanwhile.
  std::vector<TaskHold> m_held;

 protected:
  // Leaving: what it stopped works again.
  void LeavePlay() override;
};

// What a time stop that stops the player calls every frame: the player registers the body
// circles it kept from its last own Work, so the frozen player can still be hit. Tests put
// their own in place; null restores the player's.
using FrozenPlayerCircles = void (*)();
void SetFrozenPlayerCircles(FrozenPlayerCircles fn);

// True while a time stop lives (the backgrounds stand still).
bool TimeStopLives();


// The spell card's start on the boss (a positive SetScore): the magic circle and the
// spell-card background.
class CSTGEnemyScriptKW;
void StartSpellCardShow(CSTGEnemyScriptKW* boss);
// The boss's circle by its effect id, or null.
CMagicCircle* FindMagicCircle(int32_t effect_id);
