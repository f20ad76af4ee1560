// What a boss draws over itself after its own drawing: the six decoration particles that
// circle it, the spell card's seconds left and its life bar (for a boss of several steps the
// whole current group with a tick per step, and a small bar per group to come). Bosses of
// both script languages share these pieces; each decides when the particles show.
#pragma once

#include <cstdint>
#include <vector>

class CSTGEnemyScriptKW;

// One of the boss's six decoration particles (angles in degrees).
struct BossDecoration {
  int32_t alpha = 0;
  int32_t alphaStep = 0;
  float angle1 = 0, angle2 = 0, angle3 = 0;
  float angle3Speed = 0;
  float radius = 0;
};

constexpr int kBossDecorationCount = 6;

// The six particles of a boss that has just loaded, with their draws from the game generator
// (kept in this order: replays depend on it).
std::vector<BossDecoration> MakeBossDecorations();
// One living frame of the particles: the alpha bounces between 0 and 255, the roll turns.
void StepBossDecorations(std::vector<BossDecoration>& decorations);
// Additive, "img\System.png": each particle at its turned offset from (x, y).
void DrawBossDecorations(float x, float y, const std::vector<BossDecoration>& decorations);

// What the timer digits and the life bar read of the boss.
struct BossLifeView {
  int32_t timer = 0;
  double life = 0.0;
  double maxLife = 0.0;
  float lifeBarFade = 0.0f;
};
// The seconds left at the top right of the play field and the life bar at its top.
void DrawBossTimerAndLifeBar(const BossLifeView& boss);

// The KW boss: its particles while its life lasts and its magic circle is on, then the timer
// and the bar.
void DrawBossOverlay(const CSTGEnemyScriptKW& boss);
