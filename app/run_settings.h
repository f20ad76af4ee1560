// The settings of headless runs (tests, benchmarks), read from the environment:
//   QVLAR_STEP=1         a stepped run (CGameAppBase::EnableStepping)
//   QVLAR_KEYS=<file>    the keyboard plays the key script in that file (platform/input_scripted.h)
//   QVLAR_PLAY=<path>    the script at that path (relative to the application folder) is played
//                        at once in place of the title, with the saved selection's player
#pragma once

class CBRAMBLEApp;

// Before the application starts.
void ApplyRunSettings(CBRAMBLEApp& app);

// At the end of Initialize: true when a play of QVLAR_PLAY replaced the title.
bool StartPlayOfRunSettings();
