// The music layer's system texts (log lines), as UTF-8 literals; callers convert them with
// cp932::Lit and fill "%s" with FillText (base/text_util.h), never using outside text as a format.
#pragma once

namespace AudioText {

inline constexpr const char* kInitStart = "CDirectAudioを初期化します";
inline constexpr const char* kLoaderOk = "DirectMusicLoader作成成功";
inline constexpr const char* kPerformanceFailed = "DirectMusicPerformanceの作成に失敗";
inline constexpr const char* kPerformanceOk = "DirectMusicPerformance作成成功";
inline constexpr const char* kInitDone = "CDirectAudio初期化成功\n";
inline constexpr const char* kUnsupported = "CDirectAudio：対応していないファイルを読みこもうとしました[%s]";
inline constexpr const char* kLoaded = "CDirectAudio：ファイルを読みこみました[%s]";
inline constexpr const char* kDeleted = "音声ファイルを削除しました[%s]";
inline constexpr const char* kShutdown = "CDAudio終了しました";
// Without its soundfont the synthesizer is silent; MIDI pieces still load and play as nothing.
inline constexpr const char* kNoSoundFont = "CDirectAudio：音色ファイルを読みこめません[%s]";
// Why a MIDI file was refused, and what the synthesizer reported (English texts of its own).
inline constexpr const char* kBadMidi = "CDirectAudio：MIDIファイルが壊れています[%s]";
inline constexpr const char* kSynthesizer = "CDirectAudio：シンセサイザ[%s]";
// The one output port there is: the software synthesizer (code page 932 bytes, plain ASCII).
inline constexpr const char* kPortDescription = "FluidSynth Software Synthesizer";

}  // namespace AudioText
