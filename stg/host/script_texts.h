// The boxes and script errors several script kinds share (UTF-8 here, code page 932 at run time
// through cp932::Lit and FillText). A kind's own texts stand in its own table.
#pragma once

namespace script_texts {

constexpr const char* kCaptionScriptError = "ScriptError";
constexpr const char* kCaptionEnemyScriptError = "ScriptError(Enemy)";
constexpr const char* kFileNotFound = "ファイルが見つかりません\n(%s)";
// The named blocks of a file: the words that open them, and their boxes.
constexpr const char* kShotBlockWord = "script_shot";
constexpr const char* kEnemyBlockWord = "script_enemy";
constexpr const char* kEventBlockWord = "script_event";
constexpr const char* kDuplicateBlock = "同名のスクリプト(%s)が登録されています。";
constexpr const char* kBlockUnmatched = "script(%s)内で\n「{...}」が対応していません。";
// Objects made from a named block.
constexpr const char* kUnknownEnemyBlock = "登録されてない敵スクリプト(%s)です。";
constexpr const char* kNotEnemyBlock = "敵スクリプトではありません(%s)。";
constexpr const char* kUnknownShotBlock = "登録されてない弾スクリプト(%s)です。";
constexpr const char* kNotShotBlock = "弾スクリプトではありません(%s)。";
constexpr const char* kShotScriptTooDeep = "弾スクリプト(%s)の入れ子が深すぎます。";
constexpr const char* kUnknownEventBlock = "登録されてないイベントスクリプト(%s)です。";
// The older language's files: a second shot block of one name.
constexpr const char* kDuplicateShot = "同名の弾スクリプトが登録されています。";

}  // namespace script_texts
