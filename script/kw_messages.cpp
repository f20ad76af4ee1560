/*
 * Turns a message id into the code page 932 text that the scanner, parser and machine put into
 * their errors. The texts stand as UTF-8 rows in a constant table, and the id itself is the row's
 * index, so no search is made. Two compile-time checks guard that indexing, one on the number of
 * rows and one on their order, because the lookup tests nothing at run time.
 */
#include "script/kw_messages.h"

#include <cstddef>

#include "platform/cp932.h"

namespace kw {

namespace {

struct message_row {
  msg id;
  // Some rows are only the tail of a sentence: the parser joins undefined_suffix and
  // argument_count_suffix after the identifier at fault, so their texts begin with a particle and
  // read wrongly alone.
  const char* utf8;
};

// One row per message, in the order of the enumeration.
constexpr message_row kMessages[] = {
    {msg::char_length, "文字型の値の長さは1だけです"},
    {msg::lone_period, "単独のピリオドはこのスクリプトでは使いません"},
    {msg::bad_escape, "特殊文字が変です(「\"...\"」を忘れていませんか)"},
    {msg::open_literal, "文字列の終わりの引用符がありません"},
    {msg::leftover_tokens, "解釈できないものがあります(「;」を忘れていませんか)"},
    {msg::duplicate_routine, "同じスコープで同名のルーチンが複数宣言されています"},
    {msg::duplicate_variable, "同じスコープで同名の変数が複数宣言されています"},
    {msg::undefined_suffix, "は未定義の識別子です"},
    {msg::sub_in_expression, "subやtaskは式中で呼べません"},
    {msg::argument_count_suffix, "の引数の数が違います"},
    {msg::operator_overridden, "演算子に対応する関数が上書き定義されましたが引数の数が違います"},
    {msg::invalid_term, "項として無効な式があります"},
    {msg::need_close_bracket, "\"]\"が必要です"},
    {msg::need_close_abs, "\"|)\"が必要です"},
    {msg::need_open_paren, "\"(\"が必要です"},
    {msg::need_close_paren, "\")\"が必要です"},
    {msg::single_equal, "\"==\"と間違えてませんか？"},
    {msg::nesting_too_deep, "式や文の入れ子が深すぎます"},
    {msg::need_open_brace, "\"{\"が必要です"},
    {msg::need_close_brace, "\"}\"が必要です"},
    {msg::need_identifier, "識別子が必要です"},
    {msg::event_too_deep, "イベントを深い階層に記述することはできません"},
    {msg::sub_parameters, "\")\"が必要…というか\"(\"要らんです"},
    {msg::need_parameter, "仮引数が必要です"},
    {msg::need_in, "inが必要です"},
    {msg::need_range, "\"..\"が必要です"},
    {msg::need_equal, "\"=\"が必要です"},
    {msg::variable_called, "変数は関数やsubのようには呼べません"},
    {msg::not_in_function, "ここはfunctionの中ではありません"},
    {msg::store_to_routine, "関数やsubやtaskには代入できません"},
    {msg::unassigned_variable, "一回も代入していない変数を使おうとしました"},
    {msg::type_change, "代入によって型が変えられようとしました"},
    {msg::call_too_deep, "呼び出しの階層が深すぎます"},
    {msg::too_many_environments, "実行中のタスクや呼び出しが多すぎます"},
    {msg::step_limit, "実行できる手順の数を超えました"},
    {msg::work_limit, "実行できる処理の量を超えました"},
    {msg::interrupted, "終了の指示でスクリプトの実行を止めました"},
    {msg::stack_fault, "スクリプトの実行位置が壊れました"},
    {msg::array_storage, "配列に使うメモリが多すぎます"},
    {msg::array_nesting, "配列の入れ子が深すぎます"},
    {msg::reentrant_call, "実行中のスクリプトを組み込み関数から呼び出そうとしました"},
    {msg::predecessor_type, "この型の値にpredecessorは使えません"},
    {msg::successor_type, "この型の値にsuccessorは使えません"},
    {msg::type_mismatch, "型が一致しません"},
    {msg::length_mismatch, "長さが一致しません"},
    {msg::compare_types, "型が違う値同士を比較しようとしました"},
    {msg::compare_too_large, "比較する配列が大きすぎます"},
    {msg::index_not_array, "配列以外にindexを使いました"},
    {msg::has_fraction, "小数点以下があります"},
    {msg::out_of_range, "配列のサイズを超えています"},
    {msg::index_write_not_array, "配列以外にindex!を使いました"},
    {msg::slice_not_array, "配列以外にsliceを使いました"},
    {msg::slice_start_fraction, "開始位置に小数点以下があります"},
    {msg::slice_end_fraction, "終端位置に小数点以下があります"},
    {msg::erase_not_array, "配列以外にeraseを使いました"},
    {msg::erase_fraction, "削除位置に小数点以下があります"},
    {msg::append_not_array, "配列以外にappendを使いました"},
    {msg::concatenate_not_array, "配列以外にconcatenateを使いました"},
};

// Catches a forgotten or surplus row. It measures against concatenate_not_array, so an enumerator
// added after that one must be named here instead; otherwise this check still passes and text()
// would index past the table.
static_assert(sizeof(kMessages) / sizeof(kMessages[0]) ==
                  static_cast<size_t>(msg::concatenate_not_array) + 1,
              "one row per message");

// Compares each row's id with its own index. The count alone would miss two swapped rows, which
// would show one error's text for another.
constexpr bool rows_in_order() {
  for (size_t i = 0; i < sizeof(kMessages) / sizeof(kMessages[0]); ++i) {
    if (static_cast<size_t>(kMessages[i].id) != i) return false;
  }
  return true;
}
static_assert(rows_in_order(), "rows follow the enumeration");

}  // namespace

// The id's number picks the row: bad_escape is the third enumerator, value 2, and reads
// kMessages[2]. The id must be a real enumerator, since the index is not checked.
const std::string& text(msg id) {
  const message_row& row = kMessages[static_cast<size_t>(id)];
  return cp932::Lit(row.utf8);
}

}  // namespace kw
