// The KW enemies' own texts (UTF-8 here, code page 932 at run time through cp932::Lit and
// FillText), with the ones every script kind shares.
#pragma once

#include "stg/host/script_texts.h"

namespace enemy_texts {

using namespace script_texts;

constexpr const char* kNoMainBlock = "script_enemy_mainが存在しません。";
constexpr const char* kMainBlockUnmatched = "script_enemy_main内で\n「{...}」が対応していません。";

constexpr const char* kMainBlockWord = "script_enemy_main";

}  // namespace enemy_texts
