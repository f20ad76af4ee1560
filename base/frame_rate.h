// Frame pacing: the fixed controller (a target rate with fixed draw-skip and fast-forward
// rates) and the automatic one (skips drawing as many frames as were missed). Both run on the
// process clock and measure the achieved rate once a second.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/clock.h"

// Whether, in full screen, the display's refresh is trusted to pace the loop (the device
// waits for it at 60 Hz). While it is not, the controllers sleep in full screen as they do in
// a window. Set by the graphics object.
void SetDisplayPacing(bool trusted);
bool DisplayPacing();

class CFrameRate {
 public:
  explicit CFrameRate(plat::Clock& clock = plat::ProcessClock());
  ~CFrameRate();
  CFrameRate(const CFrameRate&) = delete;
  CFrameRate& operator=(const CFrameRate&) = delete;

  int SetTargetFps(int fps);
  int GetTargetFps() const { return m_targetFps; }
  float GetFps() const { return m_fps; }
  // Fast forward: n extra frames worked for every drawn one.
  void SetWorkSkip(int n);
  int GetWorkSkip() const { return m_workSkipRate; }
  // One frame in n + 1 drawn while no work-skip rate is set.
  void SetDrawSkip(int n);
  int GetDrawSkip() const { return m_drawSkipRate; }
  bool IsWorkSkipFrame() const;
  bool IsDrawSkipFrame() const;
  // Called once per frame after the drawing.
  int Wait();
  // ResetSkip (ResetPacing to the menus and the play): the next frame is drawn at once.
  void ResetSkip();

  // Statistics for the system task's info line.
  float GetAverageFps() const { return m_avgFps; }
  int GetMinFps() const { return m_minFps; }
  int GetMaxFps() const { return m_maxFps; }
  int GetFpsSum() const { return m_fpsSum; }
  int GetSeconds() const { return m_seconds; }
  int64_t GetCarry() const { return m_carry; }

 private:
  plat::Clock& clock_;
  uint32_t m_secondStart = 0;
  uint32_t m_lastFrameTime;
  // Remainder of the schedule in milliseconds x frames per second. 64 bits, as is every
  // product below: after a long pause (elapsed x rate) passes 32 bits within hours.
  int64_t m_carry = 0;
  int32_t m_frameCount = 0;
  int32_t m_targetFps = 60;
  float m_fps = 60.0f;
  int32_t m_minFps = 1024;
  int32_t m_maxFps = 0;
  int32_t m_fpsSum = 60;
  float m_avgFps = 0.0f;
  int32_t m_seconds = 0;
  // 64-bit counters: only their remainders are used, and 32 bits would wrap within a year.
  int64_t m_workSkipCount = 0;
  int32_t m_workSkipRate = 0;
  int64_t m_drawSkipCount = 0;
  int32_t m_drawSkipRate = 0;
  std::vector<int32_t> m_frameTimes;
};

class CFrameRateAuto {
 public:
  explicit CFrameRateAuto(plat::Clock& clock = plat::ProcessClock());
  ~CFrameRateAuto();
  CFrameRateAuto(const CFrameRateAuto&) = delete;
  CFrameRateAuto& operator=(const CFrameRateAuto&) = delete;

  int GetTargetFps() const { return m_targetFps; }
  void SetTargetFps(int fps) { m_targetFps = fps; }
  float GetWorkFps() const { return m_workFps; }
  float GetDrawFps() const { return m_drawFps; }
  // Frames whose drawing is still to be skipped; a frame is drawn at 0 or below.
  int64_t GetSkipCount() const { return m_skipCount; }
  int Wait();
  // ResetSkip (ResetPacing to the menus and the play): no skip or lateness left over.
  void ResetSkip();
  int64_t GetCarry() const { return m_carry; }
  bool GetForceDraw() const { return m_forceDraw != 0; }

  // A skip run covers at most this many frames, so one long stall never hides a second of play.
  static constexpr int kMaxSkip = 60;

 private:
  plat::Clock& clock_;
  uint32_t m_secondStart = 0;
  uint32_t m_lastFrameTime;
  int64_t m_carry = 0;
  uint32_t m_lastWorkTime;
  uint32_t m_lastDrawTime;
  int32_t m_targetFps = 60;
  float m_workFps = 60.0f;
  float m_drawFps = 60.0f;
  std::vector<int32_t> m_workTimes;
  std::vector<int32_t> m_drawTimes;
  // 64 bits: on-time frames keep counting it down below 0.
  int64_t m_skipCount = 0;
  int32_t m_maxSkip = kMaxSkip;
  uint8_t m_forceDraw = 0;
};

// The two controllers while they exist: each constructor sets its pointer, the destructor
// clears it if it still names that controller.
extern CFrameRate* g_pFrameRate;
extern CFrameRateAuto* g_pFrameRateAuto;
