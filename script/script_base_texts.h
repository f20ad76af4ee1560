// The older script interpreter's system texts (UTF-8 here, code page 932 at run time through
// cp932::Lit): the caption and layouts of its error box and every message it shows.
#pragma once

namespace WScriptText {

// Error box. "%s" and "%d" are filled in order by FillText (base/text_util.h), never by printf.
inline constexpr const char* kCaption = "ScriptError「%s」";
inline constexpr const char* kBoxWithLine = "%s(%d行目)\n↓\n%s\n～～～";
inline constexpr const char* kBoxWithoutLine = "%s\n↓\n%s\n～～～";

// Loading.
inline constexpr const char* kCommentUnclosed = "コメントアウトの対応がとれていません。";
inline constexpr const char* kBraces = "「{」「}」の対応がとれていない部分があります。";
inline constexpr const char* kParentheses = "「(」「)」の対応がとれていない部分があります。";
inline constexpr const char* kDeclaration = "変数宣言が不正です";
inline constexpr const char* kDuplicateFunction = "同名の関数が登録されています。";
inline constexpr const char* kFunctionDeclaration = "関数宣言にエラーがあります";

// Expressions.
inline constexpr const char* kArgumentCount = "引数の数が違います(引数の数：%d)";
inline constexpr const char* kUndefinedValue =
    "未定義「%s」\n定義されていない変数、もしくは返り値の無い関数です。)";
inline constexpr const char* kAssignInCondition = "条件文内部で代入はできません。";

// Statements.
inline constexpr const char* kFullWidth = "全角文字が含まれています";
inline constexpr const char* kIf = "if文が不正です";
inline constexpr const char* kNoArguments = "引数がありません";
inline constexpr const char* kMissingArguments = "引数が足りません";
inline constexpr const char* kCommandArgumentCount = "引数の数があいません";
inline constexpr const char* kUndefinedStatement =
    "未定義部分(%s)があります。\n(変数宣言の前後に「;」を忘れている部分がありませんか？)";

// Statement splitting (the unmatched 「 of the last two is the system's own text).
inline constexpr const char* kNoSemicolon = "「;」がありません";
inline constexpr const char* kFunctionHead = "「関数宣言エラー";
inline constexpr const char* kSubHead = "「サブルーチン宣言エラー";

// Limits of this engine that the older texts had no words for: nesting deep enough to exhaust
// the stack, and a run that never ends (an endless loop would freeze the game).
inline constexpr const char* kTooDeep = "入れ子が深すぎます。";
inline constexpr const char* kTooManySteps =
    "実行回数が上限を超えました。無限ループになっていませんか？";
// The program is ending (F12, the window closed, a signal) while the script runs.
inline constexpr const char* kInterrupted = "終了の指示でスクリプトの実行を止めました。";

}  // namespace WScriptText
