/*
 * Keeps the boss steps in order and works out life sums from them. The current index serves twice:
 * AddStep counts it up while the list is built, and NextStep later walks the list with it. The
 * sums follow m_highestGroup, which GetCurrentPath raises, so they describe a new group only after
 * that call.
 */
#include "stg/host/boss_step_list.h"

#include "base/real_to_int.h"

namespace {

// Lives come from script text; their sums wrap in 32 bits rather than overflow.
int32_t Plus(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

void BossStepList::AddStep(int32_t group, int32_t life, const std::string& path) {
  m_steps.push_back(BossStep{life, m_currentIndex, group, path});
  ++m_currentIndex;
}

std::string BossStepList::GetCurrentPath() {
  for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it) {
    if (it->index != m_currentIndex) continue;
    if (it->group > m_highestGroup) m_highestGroup = it->group;
    return it->path;
  }
  return {};
}

int BossStepList::NextStep() {
  if (m_currentIndex == StepCount()) return 0;
  ++m_currentIndex;
  return 1;
}

int32_t BossStepList::GetGroupLife() const {
  int32_t sum = 0;
  for (const BossStep& s : m_steps) {
    if (s.group == m_highestGroup) sum = Plus(sum, s.life);
  }
  return sum;
}

int32_t BossStepList::CountLaterGroups() const {
  // g moves on with each match, so a group counts once: from highest group 0, steps in groups 0,
  // 1, 1, 2 give 2.
  int32_t g = m_highestGroup + 1;
  int32_t count = 0;
  for (const BossStep& s : m_steps) {
    if (s.group != g) continue;
    ++count;
    ++g;
  }
  return count;
}

int32_t BossStepList::GetLifeAfterCurrent() const {
  int32_t sum = 0;
  for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it) {
    if (it->index == m_currentIndex) break;
    if (it->group == m_highestGroup) sum = Plus(sum, it->life);
  }
  return sum;
}

bool BossStepList::IsFirstOfGroup() const {
  // With lives 300 and 100 in one group the ratio is 1.0 at the first step and 0.25 at the second,
  // which truncates to 0.
  return StepCount() == 1 || RealToInt(GetRemainingLifeRatio()) == 1;
}

double BossStepList::GetRemainingLifeRatioFrom(int32_t k) const {
  int32_t remaining = 0;
  for (auto it = m_steps.rbegin(); it != m_steps.rend() && it->index >= k; ++it) {
    if (it->group == m_highestGroup) remaining = Plus(remaining, it->life);
  }
  const int32_t group_life = GetGroupLife();
  if (remaining == 0 || group_life == 0) return 0.0;
  return static_cast<double>(remaining) / static_cast<double>(group_life);
}
