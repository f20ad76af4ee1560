// The stage play's own texts (UTF-8 here; cp932::Lit gives the code page 932 bytes), with the
// ones every script kind shares.
#pragma once

#include "stg/host/script_texts.h"

namespace stg_play_texts {

using namespace script_texts;

// Labels the stage-play object renders once; each texture is named by its label.
inline const char* const kLabels[] = {"HiScore", "Score", "Graze", "Point", "Player", "Bomb"};
inline const char* const kPlayLevelTexture = "PlayLevel";
inline const char* const kFrameImage = "img\\STG_Frame.png";
inline const char* const kMagicCircleImage = "img\\MagicCircle.png";
inline const char* const kSystemImage = "img\\System.png";
inline const char* const kReplayIdentityPrefix = "qv_lar010v";

// The box of a replay that cannot be played back ("ReplayError"), followed by the file's path.
inline const char* const kReplayRefusalCaption = "ReplayError";
inline const char* const kReplayDamaged = "リプレイファイルが壊れています\n";
inline const char* const kReplayOfAnotherScript = "このリプレイファイルは別のスクリプトのものです\n";

// Heads-up display.
inline const char* const kRateLine = "Rate %.2f/%.2f";
inline const char* const kNormSlash = "/";
inline const char* const kReplayFps = "%.2d";
inline const char* const kFpsRowLabel = "fps";
inline const char* const kFpsRowFixed = "(現在：%.2f,　平均：%.2f,　最大：%d,　最小：%d)";
inline const char* const kFpsRowAuto = "(現在：%.2f)";
inline const char* const kShotRowLabel = "弾の数";

// Stage script.
inline const char* const kDefaultStageFolder = "stage\\";
inline const char* const kDefaultStageName = "stage%d.txt";
inline const char* const kDefaultArchive = "qv_lar.dat";
inline const char* const kMainBlockWord = "script_stage_main";
inline const char* const kNoMainBlock = "script_stage_mainが存在しません。";
inline const char* const kMainBlockUnmatched = "script_stage_main内で\n「{...}」が対応していません。";

// The boss steps of plural path data.
inline const char* const kStepNotFound = "Scriptファイル\n%s\nが見つかりません";
inline const char* const kNoSetLife = "SetLifeが見つかりません\n%s";

// Log lines of the stage start and end.
inline const char* const kStageStarted = "ステージ%dを開始します。";
inline const char* const kStageEnded = "ステージ%dを終了します(結果%d)。";

}  // namespace stg_play_texts
