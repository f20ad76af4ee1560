// The boss sequence of a play: the boss scripts of a single script (one step) or of a plural
// script or plural boss file, in groups (one life bar per group), with the step that runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BossStep {
  int32_t life = 0;   // the "SetLife" argument found in the step's script, or 0
  int32_t index = 0;  // position in the list, from 0
  int32_t group = 0;  // "#ScriptNextStep" lines before it
  std::string path;   // full path, or archive entry name, of the step's script
};

class BossStepList {
 public:
  // Appends a step under the current step index and counts it (the index is set back to 0
  // once every step is in).
  void AddStep(int32_t group, int32_t life, const std::string& path);
  // The path of the step whose index is the current one (searched from the last step back),
  // raising the highest group reached to its group; empty past the last step.
  std::string GetCurrentPath();
  // 1 when the current index moved on; 0 when it already stands past the last step.
  int NextStep();
  // The lives of the steps of the highest group reached.
  int32_t GetGroupLife() const;
  // Life bars still to come after the highest group reached.
  int32_t CountLaterGroups() const;
  // The lives of the highest group's steps after the current one.
  int32_t GetLifeAfterCurrent() const;
  // The share of the highest group's life in the steps from index k on; 0 when that group has
  // no life at all (lives come from script text and may sum to 0).
  double GetRemainingLifeRatioFrom(int32_t k) const;
  double GetRemainingLifeRatio() const { return GetRemainingLifeRatioFrom(m_currentIndex); }
  // The current step's boss fills its life bar in again: the only step, or the first of its
  // group (the whole group's life still to come). A later step of a group finds its bar full.
  bool IsFirstOfGroup() const;
  void Clear() { m_steps.clear(); }

  int32_t StepCount() const { return static_cast<int32_t>(m_steps.size()); }
  const std::vector<BossStep>& Steps() const { return m_steps; }

  int32_t m_currentIndex = 0;
  int32_t m_highestGroup = 0;

 private:
  std::vector<BossStep> m_steps;
};
