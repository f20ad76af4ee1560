// The six kinds of script of the compiling engine, each compiled with its own table of
// built-ins, and the masks that say which kinds hold a built-in.
#pragma once

#include <cstdint>

enum class STGScriptKind : int32_t {
  kSpell = 0,   // a player's spell card
  kEnemy = 1,
  kEvent = 2,   // a dialogue event
  kPlayer = 3,
  kShot = 4,    // a bullet's own script
  kStage = 5,
};
constexpr int kScriptKindCount = 6;
constexpr STGScriptKind kAllScriptKinds[kScriptKindCount] = {
    STGScriptKind::kSpell,  STGScriptKind::kEnemy, STGScriptKind::kEvent,
    STGScriptKind::kPlayer, STGScriptKind::kShot,  STGScriptKind::kStage};

// One bit per kind.
using KindMask = uint8_t;
constexpr KindMask KindBit(STGScriptKind k) { return static_cast<KindMask>(1u << static_cast<int>(k)); }
constexpr bool HasKind(KindMask m, STGScriptKind k) { return (m & KindBit(k)) != 0; }

// The kinds as the tables write them: "sp en ev pl sh st" (any of them, blank-separated) or
// "all six". A misspelt kind does not compile.
consteval KindMask K(const char* kinds) {
  constexpr const char* kNames[kScriptKindCount] = {"sp", "en", "ev", "pl", "sh", "st"};
  auto equal = [](const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
  };
  if (equal(kinds, "all six")) return 0x3F;
  KindMask m = 0;
  const char* p = kinds;
  while (*p != '\0') {
    if (*p == ' ') {
      ++p;
      continue;
    }
    if (p[1] == '\0' || (p[2] != ' ' && p[2] != '\0')) throw "a kind is two letters";
    int found = -1;
    for (int i = 0; i < kScriptKindCount; ++i) {
      if (p[0] == kNames[i][0] && p[1] == kNames[i][1]) found = i;
    }
    if (found < 0) throw "no such kind";
    m = static_cast<KindMask>(m | (1u << found));
    p += 2;
  }
  return m;
}

// "sp", "en", ... for messages and tests.
constexpr const char* KindName(STGScriptKind k) {
  constexpr const char* kNames[kScriptKindCount] = {"sp", "en", "ev", "pl", "sh", "st"};
  return kNames[static_cast<int>(k)];
}
