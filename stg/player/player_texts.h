// The texts of the player (UTF-8 here, code page 932 at run time through cp932::Lit): the
// spell titles of the built-in players' cut-ins and the boxes of the player script, with
// the ones every script kind shares.
#pragma once

#include "stg/host/script_texts.h"

namespace player_texts {

using namespace script_texts;

// The built-in players' spell cards, by kind: the normal key's, then the slow key's. The player
// select lists the same names under each shot type.
constexpr const char* kSpellSoranANormal = "風符「疾風結界」";
constexpr const char* kSpellSoranASlow = "風符「蒼天一文字」";
constexpr const char* kSpellSoranBNormal = "波符「潮騒結界」";
constexpr const char* kSpellSoranBSlow = "波符「渦潮一文字」";
constexpr const char* kSpellTelviaANormal = "星符「銀河の帳」";
constexpr const char* kSpellTelviaASlow = "星符「彗星落とし」";
constexpr const char* kSpellTelviaBNormal = "灯符「燎原の陣」";
constexpr const char* kSpellTelviaBSlow = "灯符「宵闇返し」";

// The player script's boxes.
constexpr const char* kNoMainBlock = "script_player_mainが存在しません。";
constexpr const char* kMainBlockUnmatched = "script_player_main内で\n「{...}」が対応していません。";
constexpr const char* kUnknownSpell = "登録されてないスペル(%s)です。";

}  // namespace player_texts
