// The replay data of one stage as the stage-play object keeps it: the state at the stage's
// start, its recorded keys and one frame-rate sample per second.
#pragma once

#include <cstdint>
#include <vector>

struct ReplayStageRecord {
  int32_t present = 0;  // 1 once the stage was started while recording, or read from a replay
  int32_t stageIndex = 0;
  int32_t keyDataSize = 0;
  int32_t scoreAtStart = 0;  // low 32 bits of the score
  int32_t scoreAtEnd = 0;
  float rateAtStart = 0.0f;
  float maxRateAtStart = 0.0f;
  int32_t grazeAtStart = 0;
  int32_t livesAtStart = 0;
  int32_t bombsAtStart = 0;  // the player's bombs, truncated
  float averageFps = 0.0f;
  int32_t frameCount = 0;
  std::vector<int32_t> fpsSamples;
  int32_t fpsSampleCount = 0;
  std::vector<uint8_t> keyData;  // the ReplayInputBlock: the input layer's block of the stage
  uint32_t randomSeed = 0;

  // What a retry and the destructor free of a present record.
  void ReleaseBuffers() {
    keyData = {};
    fpsSamples = {};
  }
};
