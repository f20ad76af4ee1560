/*
 * Applies each key to both frame controllers, so the speed is the same request whichever one paces
 * the loop. SPACE is handled first, and the page keys then work on the rates it left.
 */
#include "app/speed_keys.h"

#include "platform/dik_codes.h"

void ApplySpeedKeys(const IFrameKeyboard& keys, CFrameRate& fixed, CFrameRateAuto& automatic) {
  // The guards matter: setting the work-skip rate also restarts its counter.
  int32_t space = keys.GetKeyboardKeyState(inp::dik::kSpace);
  if (space == IFrameKeyboard::kHold) {
    if (fixed.GetWorkSkip() < kMaxWorkSkip) fixed.SetWorkSkip(kMaxWorkSkip);
    if (automatic.GetTargetFps() < kMaxAutoFps) automatic.SetTargetFps(kMaxAutoFps);
  } else if (space == IFrameKeyboard::kPull) {
    // Releasing SPACE returns to normal speed, dropping steps gained with PAGE UP as well.
    if (fixed.GetWorkSkip() != 0) fixed.SetWorkSkip(0);
    if (automatic.GetTargetFps() != kNormalAutoFps) automatic.SetTargetFps(kNormalAutoFps);
  }
  if (keys.GetKeyboardKeyState(inp::dik::kPrior) == IFrameKeyboard::kPull) {
    // From 0, ten presses reach the limit of 20.
    if (fixed.GetWorkSkip() < kMaxWorkSkip) fixed.SetWorkSkip(fixed.GetWorkSkip() + kWorkSkipStep);
    if (automatic.GetTargetFps() < kMaxAutoFps) {
      automatic.SetTargetFps(automatic.GetTargetFps() + kAutoFpsStep);
    }
    // With either CONTROL held, one press goes straight to the fastest rate.
    if (keys.GetKeyboardKeyState(inp::dik::kLControl) == IFrameKeyboard::kHold ||
        keys.GetKeyboardKeyState(inp::dik::kRControl) == IFrameKeyboard::kHold) {
      fixed.SetWorkSkip(kMaxWorkSkip);
      automatic.SetTargetFps(kMaxAutoFps);
    }
  } else if (keys.GetKeyboardKeyState(inp::dik::kNext) == IFrameKeyboard::kPull) {
    fixed.SetWorkSkip(0);
    automatic.SetTargetFps(kNormalAutoFps);
  }
}
