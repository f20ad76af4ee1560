/*
 * Supplies the constants and the doubled names from which the kinds' tables are filled. The named
 * constants come from a compile-time table; the colour constants are put together from two word
 * lists on the first call of ConstantCatalog and added behind them. Both catalog functions return
 * spans over static storage, so callers may keep the rows and the name pointers.
 */
#include "stg/host/builtin_catalog.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "script/kw_machine.h"

namespace {

// v is used both as the stored value and as the template argument of the function, so the two
// cannot differ. It must be a compile-time constant.
#define QV_CONSTANT(name, v, kinds) {name, v, &kw::integer_constant<v>, K(kinds)}

// Values are not unique: 2 is ADD, OBJ_SHOT, KEY_PULL and TEXT_RED, among others, so a number
// cannot be turned back into a name. The order of the rows is the order in which a kind's table
// receives them.
constexpr ConstantRow kNamedConstants[] = {
    QV_CONSTANT("NULL", 2147483647, "sp en pl sh st"),
    QV_CONSTANT("ALL", 256, "sp en pl sh st"),
    QV_CONSTANT("SHOT", 257, "sp en pl sh st"),
    QV_CONSTANT("CHILD", 258, "en"),
    // Blend modes.
    QV_CONSTANT("ALPHA", 1, "sp en pl sh st"),
    QV_CONSTANT("ADD", 2, "sp en pl sh st"),
    QV_CONSTANT("MULTIPLY", 3, "sp en pl sh st"),
    QV_CONSTANT("SUBTRACT", 4, "sp en pl sh st"),
    // Built-in bullet-graphic styles (the enemy's cut-in types).
    QV_CONSTANT("ASTER", 5, "sp en pl sh"),
    QV_CONSTANT("CORVE", 6, "sp en pl sh"),
    QV_CONSTANT("MOVE_SLOW", 7, "sp en pl sh st"),
    QV_CONSTANT("MOVE_NORMAL", 8, "sp en pl sh st"),
    // Player kinds.
    QV_CONSTANT("SORAN_A", 0, "all six"),
    QV_CONSTANT("SORAN_B", 1, "all six"),
    QV_CONSTANT("TELVIA_A", 10, "all six"),
    QV_CONSTANT("TELVIA_B", 11, "all six"),
    QV_CONSTANT("IDRENA_A", 20, "all six"),
    QV_CONSTANT("IDRENA_B", 21, "all six"),
    QV_CONSTANT("USER_PLAYER", -1, "all six"),
    // Object kinds.
    QV_CONSTANT("OBJ_ENEMY", 1, "sp en pl sh st"),
    QV_CONSTANT("OBJ_SHOT", 2, "sp en pl sh st"),
    QV_CONSTANT("OBJ_LASER", 3, "sp en pl sh st"),
    QV_CONSTANT("OBJ_SINUATE_LASER", 4, "sp en pl sh st"),
    QV_CONSTANT("OBJ_EFFECT", 5, "sp en pl sh st"),
    QV_CONSTANT("OBJ_SPELL", 6, "sp"),
    // Enemy information keys.
    QV_CONSTANT("ENEMY_X", 7, "sp en pl sh st"),
    QV_CONSTANT("ENEMY_Y", 8, "sp en pl sh st"),
    QV_CONSTANT("ENEMY_LIFE", 9, "sp en pl sh st"),
    QV_CONSTANT("PLAYER_SPEED_HIGH", 10, "all six"),
    QV_CONSTANT("PLAYER_SPEED_LOW", 11, "all six"),
    QV_CONSTANT("PRIMITIVE_TRIANGLELIST", 4, "sp en pl sh st"),
    QV_CONSTANT("PRIMITIVE_TRIANGLESTRIP", 5, "sp en pl sh st"),
    QV_CONSTANT("PRIMITIVE_TRIANGLEFAN", 6, "sp en pl sh st"),
    // Key states.
    QV_CONSTANT("KEY_FREE", 0, "sp en pl sh st"),
    QV_CONSTANT("KEY_PUSH", 1, "sp en pl sh st"),
    QV_CONSTANT("KEY_PULL", 2, "sp en pl sh st"),
    QV_CONSTANT("KEY_HOLD", 3, "sp en pl sh st"),
    // Virtual keys.
    QV_CONSTANT("VK_LEFT", 0, "sp en pl sh st"),
    QV_CONSTANT("VK_RIGHT", 1, "sp en pl sh st"),
    QV_CONSTANT("VK_UP", 2, "sp en pl sh st"),
    QV_CONSTANT("VK_DOWN", 3, "sp en pl sh st"),
    QV_CONSTANT("VK_SHOT", 8, "sp en pl sh st"),
    QV_CONSTANT("VK_SLOWMOVE", 9, "sp en pl sh st"),
    QV_CONSTANT("VK_BOMB", 10, "sp en pl sh st"),
    QV_CONSTANT("VK_SKIP", 11, "sp en pl sh st"),
    QV_CONSTANT("VK_USER", 13, "sp en pl sh st"),
    // Shot direction types.
    QV_CONSTANT("PLAYER", 0, "en sh"),
    QV_CONSTANT("ABSOLUTE", 1, "en sh"),
    QV_CONSTANT("SEQUENCE", 2, "en sh"),
    // Items.
    QV_CONSTANT("ITEM_1UP", 0, "en"),
    QV_CONSTANT("ITEM_BOMB", 1, "en"),
    QV_CONSTANT("ITEM_SCORE", 2, "en"),
    // Enemy coordinate types (kept: the scripts' spelling).
    QV_CONSTANT("COODINATE_TYPE_ABSOLUTE", 0, "en"),
    QV_CONSTANT("COODINATE_TYPE_RELATIVE", 1, "en"),
    QV_CONSTANT("COODINATE_TYPE_PARENT", 2, "en"),
    // Dialogue portraits: sides and positions.
    QV_CONSTANT("LEFT", 0, "ev"),
    QV_CONSTANT("RIGHT", 1, "ev"),
    QV_CONSTANT("FRONT", 2, "ev"),
    QV_CONSTANT("BACK", 3, "ev"),
    // Dialogue text colours.
    QV_CONSTANT("TEXT_RED", 2, "ev"),
    QV_CONSTANT("TEXT_GREEN", 3, "ev"),
    QV_CONSTANT("TEXT_BLUE", 4, "ev"),
    QV_CONSTANT("TEXT_YELLOW", 5, "ev"),
    QV_CONSTANT("TEXT_PURPLE", 6, "ev"),
    QV_CONSTANT("TEXT_AQUA", 7, "ev"),
    QV_CONSTANT("TEXT_WHITE", 8, "ev"),
};

// Functions and constants share this list. MakeTable searches for each name among the kind's
// functions and later among its constants, so MULTIPLY and SUBTRACT are found in the second
// search. A name that the kind's table lacks adds nothing.
constexpr DuplicateRow kDuplicates[] = {
    {"AddBomb", STGScriptKind::kSpell},
    {"GetPlayerType", STGScriptKind::kEvent},
    {"MULTIPLY", STGScriptKind::kPlayer},
    {"SUBTRACT", STGScriptKind::kPlayer},
    {"ObjShot_ToItem", STGScriptKind::kStage},
};

// A word's position is its colour index in the value formula, so a change of order here changes
// the numbers scripts get.
constexpr const char* kColours[8] = {"RED",    "GREEN", "BLUE",  "YELLOW",
                                     "PURPLE", "AQUA",  "WHITE", "ORANGE"};
// Each position is worth 8 values, one per colour.
constexpr const char* kShapes[12] = {"01", "02", "03", "04", "05", "11",
                                     "12", "21", "22", "23", "31", "32"};
constexpr int kColourConstants = 8 * 12;
// The build stops if the count and the header's bounds disagree: -65536 + 96 - 1 = -65441.
static_assert(kFirstColourConstant + kColourConstants - 1 == kLastColourConstant);

// integer_constant takes its number as a template argument, which a run-time index cannot supply.
// The pack makes one instance per value, and the loop in Constants then picks them from the array
// by index.
template <size_t... I>
constexpr std::array<kw::native_function, sizeof...(I)> ColourFunctions(std::index_sequence<I...>) {
  return {&kw::integer_constant<kFirstColourConstant + static_cast<int32_t>(I)>...};
}

struct Constants {
  // Owns the text that the colour rows point to. A row holds just the c_str() pointer, so these
  // strings must neither change nor move once the rows exist; a copied Constants would have rows
  // pointing into the object it was copied from.
  std::array<std::string, kColourConstants> colourNames;
  std::vector<ConstantRow> rows;
  Constants() {
    rows.assign(std::begin(kNamedConstants), std::end(kNamedConstants));
    constexpr auto functions = ColourFunctions(std::make_index_sequence<kColourConstants>());
    for (int s = 0; s < 12; ++s) {
      for (int c = 0; c < 8; ++c) {
        // RED01 has s 0 and c 0, giving i 0 and the value -65536. GREEN02 has s 1 and c 1, giving
        // i 9 and -65527. ORANGE32 has s 11 and c 7, giving i 95 and -65441.
        int i = 8 * s + c;
        // The name goes into its final place before its pointer is taken for the row.
        colourNames[i] = std::string(kColours[c]) + kShapes[s];
        rows.push_back({colourNames[i].c_str(), kFirstColourConstant + i, functions[i],
                        K("sp en pl sh st")});
      }
    }
  }
};

}  // namespace

std::span<const ConstantRow> ConstantCatalog() {
  // Constructed in place on the first call and never copied, which keeps the name pointers good.
  static const Constants constants;
  return constants.rows;
}

std::span<const DuplicateRow> DuplicateCatalog() { return kDuplicates; }
