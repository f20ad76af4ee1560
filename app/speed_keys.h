// The developer's fast-forward keys (SPACE held, PAGE UP / PAGE DOWN, CONTROL), read after each
// frame's wait.
#pragma once

#include "app/keyboard_state.h"
#include "base/frame_rate.h"

// Fastest fast forward: 20 extra worked frames per drawn one, 1200 frames per second.
constexpr int kMaxWorkSkip = 20;
constexpr int kMaxAutoFps = 1200;
constexpr int kNormalAutoFps = 60;
// One PAGE UP press.
constexpr int kWorkSkipStep = 2;
constexpr int kAutoFpsStep = 120;

void ApplySpeedKeys(const IFrameKeyboard& keys, CFrameRate& fixed, CFrameRateAuto& automatic);
