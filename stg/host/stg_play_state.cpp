/*
 * Keeps a play's score, rate and counts within their rules, and holds a request to end the play
 * until it can be carried out. EndPlay just sets a flag, so its caller keeps running; EndAskedPlay
 * later takes the flag back and ends the scene. Common data is copied aside while no replay plays,
 * and read from the replay file while one does.
 */
#include "stg/host/stg_play_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/record_file.h"
#include "base/system_task.h"
#include "platform/message_box.h"
#include "stg/host/common_data.h"

CSTGPlayState* g_pSTGSystem = nullptr;

void CSTGPlayState::KeepCommonDataForReplay(const std::string& area_name) {
  if (m_replaying != 0) return;
  if (CommonDataArea* area = m_commonData.FindArea(area_name)) area->KeepReplayCopy();
}

bool CSTGPlayState::LoadCommonDataFromReplay(const std::string& area_name) {
  if (m_replaying == 0) return false;
  RecordFile file;
  if (!file.Load(m_replayFilePath) || !file.HasRecord("CommonData")) return false;
  CommonDataArea* area = m_commonData.FindArea(area_name);
  if (area == nullptr) return false;
  std::vector<uint8_t> bytes =
      file.GetRecord(area_name.empty() ? "CommonData" : "CommonData_" + area_name);
  // A record of another kind is refused (the area is then empty), not taken for a success.
  return area->LoadFromBytes(bytes.data(), bytes.size(), &m_scriptTypeManager, false);
}

void CSTGPlayState::RestartSpellCounts() {
  m_missCountInSpell = 0;
  m_bombCountInSpell = 0;
}

void CSTGPlayState::AwardSpellCardRate(float gain) {
  // The maximum rises first because AddRate clamps to it: at rate 10 and maximum 10, a gain of 0.5
  // reaches 10.5 instead of stopping at 10.
  m_maxRate += gain;
  AddRate(gain);
}

namespace {

int64_t SaturatedSum(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // A sum overflows only when both operands have the same sign, so the sign of b tells which end
  // was passed.
  return b < 0 ? INT64_MIN : INT64_MAX;
}

}  // namespace

void CSTGPlayState::AddScoreByRate(int32_t n) {
  if (m_rateSystemOn == 0) {
    m_score = SaturatedSum(m_score, n);
  } else {
    const double sum =
        static_cast<double>(n) * static_cast<double>(m_rate) + static_cast<double>(m_score);
    // A NaN would fail both comparisons below and reach the integer cast.
    if (!std::isfinite(sum)) return;
    // The limits are tested in double because casting a value outside the 64-bit range is
    // undefined. With n 1000, rate 1.5 and score 200, the sum 1700 goes straight to the cast.
    if (sum >= static_cast<double>(kScoreCap)) {
      m_score = kScoreCap;
    } else if (sum <= static_cast<double>(INT64_MIN)) {
      m_score = INT64_MIN;
    } else {
      m_score = static_cast<int64_t>(sum);
    }
  }
  m_score = std::min(m_score, kScoreCap);
}

void CSTGPlayState::AddScoreUnrated(int32_t n) {
  AddScoreUncapped(n);
  m_score = std::min(m_score, kScoreCap);
}

void CSTGPlayState::AddScoreUncapped(int64_t n) { m_score = SaturatedSum(m_score, n); }

void CSTGPlayState::AddScoreClamped(int32_t n) {
  // The whole result is clamped, not just the amount added: score 100 with n -300 gives 0, and a
  // score already above the cap comes down even when n is 0.
  m_score = std::clamp<int64_t>(SaturatedSum(m_score, n), 0, kScriptScoreCap);
}

void CSTGPlayState::CountMiss() {
  ++m_missCount;
  ++m_missCountInSpell;
}

void CSTGPlayState::ChargeMissRate() {
  if (m_rateSystemOn != 0) m_rate *= 0.75f;
  if (m_rate < 1.0f) m_rate = 1.0f;
}

void CSTGPlayState::CountBomb() {
  ForfeitSpellBonus();
  ++m_bombCount;
  ++m_bombCountInSpell;
}

void CSTGPlayState::ChargeBombRate() {
  // Rate 3.0 becomes 1.8; rate 2.0 becomes 0.9 and is lifted to 1.0 below.
  if (m_rateSystemOn != 0) m_rate = static_cast<float>((static_cast<double>(m_rate) - 1.0) * 0.9);
  if (m_rate < 1.0f) m_rate = 1.0f;
}

// The maximum rate and the miss and bomb counts carry over into the continued play.
void CSTGPlayState::ContinuePlay() {
  --m_allowedContinues;
  StopRecording();
  m_score = 0;
  m_rate = 1.0f;
  m_grazeCount = 0;
  m_pointCount = 0;
  m_continued = 1;
}

void CSTGPlayState::RaiseFatalError(const std::string& text, const std::string& caption) {
  // Asked before the box opens, so with a system task present PlayEndAsked is already true while
  // the box waits.
  EndPlay();
  plat::ShowMessageBox(plat::GameWindowOwner(), text, caption, plat::kMbOk);
}

bool CSTGPlayState::EndPlay() {
  if (g_pSystem == nullptr) return false;
  m_endAsked = 1;
  return true;
}

void EndAskedPlay() {
  if (g_pSTGSystem == nullptr || g_pSTGSystem->m_endAsked == 0) return;
  // Cleared before EndScene, since ending the scene deletes the play and its members can't be
  // touched afterwards.
  g_pSTGSystem->m_endAsked = 0;
  if (g_pSystem != nullptr) g_pSystem->EndScene(1);
}
