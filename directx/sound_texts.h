// The sound layer's system texts (log lines), as UTF-8 literals; callers convert them with
// cp932::Lit and fill "%s" with FillText (base/text_util.h), never using outside text as a format.
#pragma once

#include <string>

namespace SoundText {

inline constexpr const char* kInitStart = "CDirectSoundを初期化します";
inline constexpr const char* kInitDone = "CDirectSound初期化成功\n";
inline constexpr const char* kNotFound = "CDirectAudio：対応していないファイルを読みこもうとしました[%s]";
inline constexpr const char* kUnsupported = "CDirectSound：対応していないファイルを読みこもうとしました[%s]";
inline constexpr const char* kLoaded = "CDirectSound：ファイルを読みこみました[%s]";
inline constexpr const char* kDeleted = "音声ファイルを削除しました[%s]";
inline constexpr const char* kShutdown = "CDSound終了しました";
inline constexpr const char* kAcmInvalidLayer = "CAcm::Open MP3が無効なレイヤ";

}  // namespace SoundText
