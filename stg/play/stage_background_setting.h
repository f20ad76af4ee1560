// The stage background a play asks for in its script's "#BackGround" header; the stage start
// makes the background task from it. Whether that made the Default background is the play
// state's default spell-card background flag.
#pragma once

#include <cstdint>
#include <string>

struct StageBackgroundSetting {
  static constexpr int32_t kDefault = 0;
  static constexpr int32_t kIceMountain = 1;
  static constexpr int32_t kUser = 256;  // an image of the script's, scrolled

  int32_t kind = kDefault;  // any other kind: no stage background
  std::string imagePath;    // kUser
  float firstValue = 0.0f;  // kUser: scroll speed in x
  float secondValue = 0.0f; // kUser: scroll speed in y

  void Set(int32_t new_kind, const std::string& path, float first, float second) {
    kind = new_kind;
    imagePath = path;
    firstValue = first;
    secondValue = second;
  }
};
