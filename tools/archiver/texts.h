// The archive tool's own texts: UTF-8 here, code page 932 at run time (cp932::Lit).
#pragma once

namespace archiver::text {

// Dialog resource 101 and menu 102.
constexpr const char* kAddButton = "追加";
constexpr const char* kDeleteButton = "削除";
constexpr const char* kStartButton = "アーカイブ開始";
constexpr const char* kFileMenu = "ファイル(&F)";
constexpr const char* kAddItem = "追加(&A)";
constexpr const char* kExitItem = "終了(&X)\tAlt+F4";
constexpr const char* kHelpMenu = "ヘルプ(&H)";
constexpr const char* kAboutItem = "ﾊﾞｰｼﾞｮﾝ情報(&A)";
constexpr const char* kFileColumn = "File";
constexpr const char* kDirectoryColumn = "Directory";
constexpr const char* kPathColumn = "Path";

constexpr const char* kAboutCaption = "バージョン情報";
constexpr const char* kOpenTitle = "ファイルの追加";
constexpr const char* kSaveTitle = "アーカイブファイルの作成";
constexpr const char* kAllFilesFilter = "全てのファイル (*.*)";
constexpr const char* kDatFilter = "datファイル[*dat]";

constexpr const char* kDuplicate = "ファイルに重複があります[%s]";
constexpr const char* kArchiveDone = "アーカイブファイル作成完了\n [%s]";
constexpr const char* kArchiveFailed = "アーカイブファイル作成失敗[%s]";
constexpr const char* kSuccessCaption = "success";
constexpr const char* kErrorCaption = "error";

// Our own: a name the archive could not hold as it is (no code page 932 form, a backslash or a
// control character), and a link or special file a folder scan leaves out.
constexpr const char* kNameRefused = "ファイル名を変換できません[%s]";
constexpr const char* kExcluded = "ファイルを除外しました[%s]";
// Our own: a failure that was no standard exception, in the failure box.
constexpr const char* kUnknownFailure = "不明なエラー";
// Our own: GTK could not start (no display); printed and logged before the tool ends.
constexpr const char* kNoDisplay = "画面を開けませんでした。";

}  // namespace archiver::text
