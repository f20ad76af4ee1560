// CSTGSystem::Render: the heads-up display of the play and the debug window's two rows.
#include "base/config.h"
#include "base/frame_rate.h"
#include "base/text_util.h"
#include "platform/cp932.h"
#include "stg/play/hud.h"
#include "stg/play/stg_play_texts.h"
#include "stg/play/stg_system.h"

namespace texts = stg_play_texts;

// Collects the display values into one object, so Render draws and tests the same player state.
HudState CSTGSystem::GatherHud() const {
  HudState s;
  s.score = m_score;
  s.graze = m_grazeCount;
  s.point = m_pointCount;
  s.normPoint = m_normPoint;
  s.rate = m_rate;
  s.maxRate = m_maxRate;
  s.rateSystem = m_rateSystemOn != 0;
  s.statusVisible = m_statusVisible != 0;
  s.enemyMarker = m_enemyMarker;
  s.replaying = m_replaying == 1;
  s.playWorkEnabled = m_workEnable == 1;
  s.stageFrameCount = m_stageFrameCount;
  if (g_pFrameRate != nullptr) s.fpsSampleInterval = g_pFrameRate->GetTargetFps();
  // After the last stage has ended the index is 7, one past the records, and the replay samples
  // are then left unset.
  if (m_stageIndex >= 0 && m_stageIndex < kStageCount) {
    s.replayFpsSamples = m_stageRecords[m_stageIndex].fpsSamples;
  }
  s.player = ReadHudPlayer();
  s.boss = ReadHudBoss();
  return s;
}

void CSTGSystem::Render() {
  const HudState state = GatherHud();
  DrawHud(state);
  // The display is already drawn at this point; only the debug rows need both a player and a
  // window.
  if (!state.player.has_value() || m_pDebugWindow == nullptr) return;
  // The sign of drawInterval picks the frame-rate object here just as it does in Work, so the row
  // shows the counter that is being sampled.
  if (AppConfig().drawInterval >= 0) {
    if (g_pFrameRate != nullptr) {
      SetDebugInfoText(0, texts::kFpsRowLabel,
                       FormatString(cp932::Lit(texts::kFpsRowFixed).c_str(),
                                    static_cast<double>(g_pFrameRate->GetFps()),
                                    static_cast<double>(g_pFrameRate->GetAverageFps()),
                                    g_pFrameRate->GetMaxFps(), g_pFrameRate->GetMinFps()));
    }
  } else if (g_pFrameRateAuto != nullptr) {
    SetDebugInfoText(0, texts::kFpsRowLabel,
                     FormatString(cp932::Lit(texts::kFpsRowAuto).c_str(),
                                  static_cast<double>(g_pFrameRateAuto->GetWorkFps())));
  }
  // Row 1 is filled in both modes, even when no frame-rate object exists.
  SetDebugInfoText(1, cp932::Lit(texts::kShotRowLabel), FormatString("%d", LiveShotCount()));
}
