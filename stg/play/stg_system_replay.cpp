// The stage-play object's per-stage replay record: the start state taken while recording, the
// record closed at the stage's end, and the start state given back while replaying.
#include <cmath>

#include "base/frame_rate.h"
#include "base/real_to_int.h"
#include "directx/direct_input.h"
#include "stg/play/stg_system.h"

namespace {

// Keeps the low 32 bits and reads them as signed: 4294967301 gives 5, and 3000000000 gives
// -1294967296.
int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace

void CSTGSystem::RecordStageStart() {
  if (m_stageIndex < 0 || m_stageIndex >= kStageCount) return;
  ReplayStageRecord& r = m_stageRecords[m_stageIndex];
  r.present = 1;
  r.scoreAtStart = Low32(m_score);
  r.rateAtStart = m_rate;
  r.maxRateAtStart = m_maxRate;
  r.grazeAtStart = m_grazeCount;
  int32_t lives = 0;
  double bombs = 0.0;
  // Without a player the record's lives and bombs keep their earlier values.
  if (ReadPlayerStock(lives, bombs)) {
    r.livesAtStart = lives;
    r.bombsAtStart = RealToInt(bombs);
  }
  r.randomSeed = m_randomSeed;
}

void CSTGSystem::CloseStageRecord() {
  if (m_stageIndex < 0 || m_stageIndex >= kStageCount) return;
  ReplayStageRecord& r = m_stageRecords[m_stageIndex];
  r.present = 1;
  r.stageIndex = m_stageIndex;
  r.scoreAtEnd = Low32(m_score);
  r.keyData.clear();
  if (g_pDirectInput != nullptr) {
    // The buffer is sized before the input object writes its data into it.
    r.keyData.resize(static_cast<size_t>(g_pDirectInput->GetReplayDataSize()));
    g_pDirectInput->WriteReplayData(r.keyData.data());
  }
  r.keyDataSize = static_cast<int32_t>(r.keyData.size());
  r.frameCount = m_stageFrameCount;
  const int32_t target = g_pFrameRate != nullptr ? g_pFrameRate->GetTargetFps() : 60;
  // Matches the sampling in Work: 150 frames at 60 give 2 + 1 = 3 slots for frames 0, 60 and 120.
  // After exactly 120 frames there are 3 slots but two samples, and the last slot stays 0.
  r.fpsSampleCount = (target > 0 ? r.frameCount / target : 0) + 1;
  r.fpsSamples.assign(static_cast<size_t>(r.fpsSampleCount), 0);
  double sum = 0.0;
  for (size_t i = 0; i < m_fpsSamples.size() && i < r.fpsSamples.size(); ++i) {
    r.fpsSamples[i] = RealToInt(m_fpsSamples[i]);
    sum += r.fpsSamples[i];
  }
  // No sample taken gives 0, not a division by zero.
  r.averageFps = m_fpsSamples.empty() ? 0.0f
                                      : static_cast<float>(sum / static_cast<double>(m_fpsSamples.size()));
}

// StartStage calls this between ClearPlayback and StartPlayback, so the key data is loaded after
// the old data is cleared and before playback begins.
void CSTGSystem::RestoreStageStart() {
  if (m_stageIndex < 0 || m_stageIndex >= kStageCount) return;
  const ReplayStageRecord& r = m_stageRecords[m_stageIndex];
  if (g_pDirectInput != nullptr) g_pDirectInput->ReadReplayData(r.keyData.data(), r.keyData.size());
  WritePlayerStock(r.livesAtStart, static_cast<double>(static_cast<float>(r.bombsAtStart)));
  m_score = r.scoreAtStart;
  m_rate = r.rateAtStart;
  m_maxRate = r.maxRateAtStart;
  m_grazeCount = r.grazeAtStart;
  // StartStage seeds GameRandom from this value afterwards, which gives the replay the random
  // sequence of the recorded stage.
  m_randomSeed = r.randomSeed;
}
