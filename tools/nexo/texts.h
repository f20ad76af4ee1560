// The library's system texts: UTF-8 here, code page 932 at run time (cp932::Lit).
#pragma once

namespace nexo::text {

// The application frame.
constexpr const char* kInitFailed = "初期化中に例外が発生しました。";
constexpr const char* kInitAborted = "初期化中に例外が発生しました。強制終了します。";
constexpr const char* kLoopFailed = "実行中に例外が発生しました。終了します。";
constexpr const char* kFinalizeFailed = "終了中に例外が発生しました。";
constexpr const char* kFinalizeAborted = "正常に終了できませんでした。";
// Our own: an exception that is not a standard one, logged before the program ends cleanly.
constexpr const char* kUnknownException = "不明な例外が発生しました。";

// Buffers and locks.
constexpr const char* kByteBufferIndex = "ByteBuffer:インデックスエラー";
constexpr const char* kByteBufferTooLarge = "ByteBuffer:サイズが大きすぎます";
constexpr const char* kUnlockWithoutLock = "CriticalSection：LockしていないのにUnlockしようとしました";

// The archive writer. The first two are the writer's own; the others name what the format
// cannot hold or what the disk refused, which the writer reports instead of a damaged archive.
constexpr const char* kCreateFailed = "ファイル作成失敗[%s]";
constexpr const char* kOpenFailed = "ファイルオープン失敗[%s]";
constexpr const char* kWriteFailed = "ファイル書き込み失敗[%s]";
constexpr const char* kReadFailed = "ファイル読み込み失敗[%s]";
constexpr const char* kTooLarge = "ファイルサイズが大きすぎます[%s]";

// Script values (the operator table).
constexpr const char* kTypeMismatch = "型が一致しません";
constexpr const char* kLengthMismatch = "長さが一致しません";
constexpr const char* kCompareTypes = "型が違う値同士を比較しようとしました";
constexpr const char* kNoPredecessor = "この型の値にpredecessorは使えません";
constexpr const char* kNoSuccessor = "この型の値にsuccessorは使えません";
constexpr const char* kOutOfRange = "配列のサイズを超えています";
constexpr const char* kFraction = "小数点以下があります";
constexpr const char* kIndexNonArray = "配列以外にindexを使いました";
constexpr const char* kIndexWNonArray = "配列以外にindex!を使いました";
constexpr const char* kSliceStartFraction = "開始位置に小数点以下があります";
constexpr const char* kSliceEndFraction = "終端位置に小数点以下があります";
constexpr const char* kSliceNonArray = "配列以外にsliceを使いました";
constexpr const char* kEraseFraction = "削除位置に小数点以下があります";
constexpr const char* kEraseNonArray = "配列以外にeraseを使いました";
constexpr const char* kAppendNonArray = "配列以外にappendを使いました";
constexpr const char* kConcatenateNonArray = "配列以外にconcatenateを使いました";
// Our own: an operator given the void value where it needs a typed one.
constexpr const char* kVoidOperand = "値がありません";

// The script client.
constexpr const char* kBadArgumentIndex = "スクリプト引数のインデックスが不正です";
constexpr const char* kNotMainThread = "メインスレッド以外では実行できません。";
constexpr const char* kErrorFormat = "error format";
constexpr const char* kErrorReport = "%s\r\n%s \r\n%s %d行目\r\n\r\n↓\r\n%s\r\n～～～";

}  // namespace nexo::text
