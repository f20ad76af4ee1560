/*
 * Paces the main loop and measures its rate, with a fixed skip pattern in CFrameRate and skip runs
 * that follow lateness in CFrameRateAuto. Each Wait call ends one frame: it sleeps off the time
 * left, carries the remainder into the next frame, records the frame's duration and, once 1000 ms
 * have passed, turns the recorded durations into rates. Both classes share the display pacing flag
 * and read AppConfig on every Wait, so a changed window mode takes effect at the next frame.
 */
#include "base/frame_rate.h"

#include <numeric>

#include "base/config.h"
#include "base/real_to_int.h"

CFrameRate* g_pFrameRate = nullptr;
CFrameRateAuto* g_pFrameRateAuto = nullptr;

namespace {

bool g_display_pacing = false;

// 1000 / the mean of the durations, 0 for none.
float RateOf(const std::vector<int32_t>& times) {
  // Callers record only positive durations, so the mean is never 0. Durations of 16, 17 and 17 ms
  // have a mean of 16.67 and give about 60.
  if (times.empty()) return 0.0f;
  int64_t sum = std::accumulate(times.begin(), times.end(), int64_t{0});
  float mean = static_cast<float>(sum) / static_cast<float>(times.size());
  return 1000.0f / mean;
}

// Elapsed milliseconds of the wrapping timer read as a signed span: a reading behind the
// reference gives a negative span, which records no frame time.
int32_t Span(uint32_t later, uint32_t earlier) { return static_cast<int32_t>(later - earlier); }

}  // namespace

void SetDisplayPacing(bool trusted) { g_display_pacing = trusted; }
bool DisplayPacing() { return g_display_pacing; }

CFrameRate::CFrameRate(plat::Clock& clock) : clock_(clock), m_lastFrameTime(clock.NowMs()) {
  g_pFrameRate = this;
}

CFrameRate::~CFrameRate() {
  if (g_pFrameRate == this) g_pFrameRate = nullptr;
}

int CFrameRate::SetTargetFps(int fps) {
  m_targetFps = fps < 1 ? 1 : fps;
  return 1;
}

void CFrameRate::SetWorkSkip(int n) {
  m_workSkipRate = n;
  // Count 0 is never a skipped frame, so a new rate starts with a worked frame.
  m_workSkipCount = 0;
}

void CFrameRate::SetDrawSkip(int n) {
  m_drawSkipRate = n;
  m_drawSkipCount = 0;
}

bool CFrameRate::IsWorkSkipFrame() const {
  if (m_workSkipRate == 0) return false;
  // One frame in n + 1 is worked: with a rate of 2, counts 0, 3 and 6 run and the others are
  // skipped. A rate of -1 makes the period 0, which must not reach the modulo.
  int64_t period = int64_t{m_workSkipRate} + 1;
  return period != 0 && m_workSkipCount % period != 0;
}

bool CFrameRate::IsDrawSkipFrame() const {
  // Draw skipping is off while work skipping is active, so the two patterns never combine.
  if (m_workSkipRate != 0 || m_drawSkipRate == 0) return false;
  int64_t period = int64_t{m_drawSkipRate} + 1;
  return period != 0 && m_drawSkipCount % period != 0;
}

void CFrameRate::ResetSkip() {
  m_drawSkipCount = 0;
  m_carry = 0;
}

int CFrameRate::Wait() {
  if (m_workSkipRate != 0) ++m_workSkipCount;
  if (m_drawSkipRate != 0) ++m_drawSkipCount;

  uint32_t now = clock_.NowMs();
  int64_t k = (int64_t{m_workSkipRate} + 1) * m_targetFps;
  if (k < 1) k = 1;  // a negative fast-forward rate would divide by zero below
  // Time is scaled by the rate so that a frame lasts exactly 1000 units and no fraction is lost.
  // The unsigned subtraction stays right when the timer wraps.
  int64_t e = int64_t{now - m_lastFrameTime} * k;
  if (e < m_carry + 1000) {
    int64_t ahead = m_carry - e + 1000;
    const ConfigBlock& config = AppConfig();
    bool display_paces = config.windowMode != 0 && m_drawSkipRate == 0 && config.flag7 != 1 &&
                         DisplayPacing();
    // At 60 fps with 10 ms used, e is 600 and ahead is 400: sleep 6 ms, carry 40. The next two
    // such frames have 440 and 420 ahead and sleep 7 ms each, so three frames take 50 ms. The
    // carry is updated even when the display does the waiting.
    if (!display_paces) clock_.SleepMs(static_cast<uint32_t>(ahead / k));
    m_carry = ahead % k;
    if (m_carry < 0) m_carry = 0;
  }

  // Read after the sleep, so the recorded duration covers the whole frame and not just its work.
  uint32_t t = clock_.NowMs();
  int32_t frame = Span(t, m_lastFrameTime);
  if (frame > 0) m_frameTimes.push_back(frame);
  m_lastFrameTime = clock_.NowMs();
  if (t - m_secondStart < 1000) {
    ++m_frameCount;
    return 1;
  }

  m_fps = RateOf(m_frameTimes);
  m_frameTimes.clear();
  m_frameCount = 0;
  m_secondStart = clock_.NowMs();
  ++m_seconds;
  m_fpsSum = RealToInt(static_cast<double>(m_fpsSum) + static_cast<double>(m_fps));
  m_avgFps = static_cast<float>(m_fpsSum) / static_cast<float>(m_seconds);
  // Kept: the first measured second never sets the minimum.
  if (static_cast<float>(m_minFps) > m_fps && m_seconds != 1) m_minFps = RealToInt(m_fps);
  if (static_cast<float>(m_maxFps) < m_fps) m_maxFps = RealToInt(m_fps);
  return 1;
}

CFrameRateAuto::CFrameRateAuto(plat::Clock& clock)
    : clock_(clock),
      m_lastFrameTime(clock.NowMs()),
      m_lastWorkTime(m_lastFrameTime),
      m_lastDrawTime(m_lastFrameTime) {
  g_pFrameRateAuto = this;
}

CFrameRateAuto::~CFrameRateAuto() {
  if (g_pFrameRateAuto == this) g_pFrameRateAuto = nullptr;
}

void CFrameRateAuto::ResetSkip() {
  m_skipCount = 0;
  m_carry = 0;
  // Makes the next Wait take the on-time branch however late it is, so a long pause such as
  // loading does not start a skip run.
  m_forceDraw = 1;
}

int CFrameRateAuto::Wait() {
  uint32_t now = clock_.NowMs();
  int64_t target = m_targetFps < 1 ? 1 : m_targetFps;
  int64_t e = int64_t{now - m_lastFrameTime} * target;
  if (e < m_carry + 1000 || m_forceDraw == 1) {
    int64_t ahead = m_carry - e + 1000;
    int64_t wait = ahead / target;
    // Kept: only the exact 0 that ends a skip run suppresses the sleep; on-time frames keep
    // counting below 0.
    if (wait < 0 || m_skipCount == 0) wait = 0;
    const ConfigBlock& config = AppConfig();
    if (config.windowMode == 0 || config.flag7 == 1 || !DisplayPacing()) {
      clock_.SleepMs(static_cast<uint32_t>(wait));
    }
    m_carry = ahead % target;
    // A forced draw can come here late, with ahead below 0; the debt is dropped instead of being
    // carried on.
    if (m_carry < 0) m_carry = 0;
  } else if (m_skipCount <= 0) {
    // A run under way is not extended.
    m_skipCount = e / 1000 + 1;
    if (m_skipCount > m_maxSkip) m_skipCount = m_maxSkip;
  }
  --m_skipCount;
  m_forceDraw = 0;

  uint32_t t = clock_.NowMs();
  int32_t work = Span(t, m_lastWorkTime);
  if (work > 0) m_workTimes.push_back(work);
  m_lastWorkTime = clock_.NowMs();
  // Draw times are recorded only outside a skip run, so m_drawFps falls below m_workFps while
  // frames are skipped.
  if (m_skipCount <= 0) {
    t = clock_.NowMs();
    int32_t draw = Span(t, m_lastDrawTime);
    if (draw > 0) m_drawTimes.push_back(draw);
    m_lastDrawTime = clock_.NowMs();
  }
  m_lastFrameTime = clock_.NowMs();
  if (t - m_secondStart < 1000) return 1;

  m_workFps = RateOf(m_workTimes);
  m_drawFps = RateOf(m_drawTimes);
  m_workTimes.clear();
  m_drawTimes.clear();
  m_secondStart = clock_.NowMs();
  return 1;
}
