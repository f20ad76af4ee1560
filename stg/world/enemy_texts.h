// The KW enemies' own texts (UTF-8 here, code page 932 at run time through cp932::Lit and
// FillText).
#pragma once

namespace enemy_texts {

constexpr const char* kCaptionScriptError = "ScriptError";
constexpr const char* kCaptionEnemyScriptError = "ScriptError(Enemy)";
constexpr const char* kFileNotFound = "ファイルが見つかりません\n(%s)";
constexpr const char* kNoMainBlock = "script_enemy_mainが存在しません。";
constexpr const char* kMainBlockUnmatched = "script_enemy_main内で\n「{...}」が対応していません。";
constexpr const char* kBlockUnmatched = "script(%s)内で\n「{...}」が対応していません。";
constexpr const char* kDuplicateBlock = "同名のスクリプト(%s)が登録されています。";
constexpr const char* kUnknownEnemyBlock = "登録されてない敵スクリプト(%s)です。";
constexpr const char* kNotEnemyBlock = "敵スクリプトではありません(%s)。";
constexpr const char* kUnknownShotBlock = "登録されてない弾スクリプト(%s)です。";
constexpr const char* kNotShotBlock = "弾スクリプトではありません(%s)。";

constexpr const char* kMainBlockWord = "script_enemy_main";
constexpr const char* kShotBlockWord = "script_shot";
constexpr const char* kEnemyBlockWord = "script_enemy";
constexpr const char* kEventBlockWord = "script_event";

}  // namespace enemy_texts
