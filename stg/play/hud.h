// The heads-up display around the play field: the status panel (score, graze, point and norm
// point, play level, lives and bombs), the rate line, the boss marker under the field and the
// recorded frame rate of a replay. Drawn from a snapshot of the play, so that what it shows is
// a function of that snapshot alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct HudPlayer {
  float x = 0.0f;
  int32_t lives = 0;
  double bombs = 0.0;  // a real: 2.5 bombs show 3 icons
  int32_t bombForbidden = 0;
  std::string lifeImage;  // texture name of the life icon
  int32_t lifeRect[4] = {0, 0, 0, 0};  // left, top, right, bottom in it
};

struct HudBoss {
  float x = 0.0f;
  double life = 0.0;
  int32_t lastSpell = 0;
};

struct HudState {
  int64_t score = 0;
  int32_t graze = 0;
  int32_t point = 0;
  int32_t normPoint = -1;
  float rate = 1.0f;
  float maxRate = 10.0f;
  bool rateSystem = true;
  bool statusVisible = true;
  int32_t enemyMarker = 0;
  // The replay's frame rate is shown while a replay plays and the play's own Work runs.
  bool replaying = false;
  bool playWorkEnabled = true;
  int32_t stageFrameCount = 0;
  int32_t fpsSampleInterval = 60;  // frames per recorded sample
  std::vector<int32_t> replayFpsSamples;
  std::optional<HudPlayer> player;
  std::optional<HudBoss> boss;
};

// Icons stop where their centre leaves the back buffer: lives and bombs come from scripts and
// replays, and a huge count must cost no more than a full row.
constexpr int32_t kHudIconLimitX = 640;

// Draws one frame of the display through the graphics object, the texture list, the text
// service and the system task's number drawer (each skipped where it is missing). Leaves the
// viewport on the play area when a player exists.
void DrawHud(const HudState& state);
