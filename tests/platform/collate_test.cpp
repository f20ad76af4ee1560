// The caseless collation keys of the lists: case ignored on the decoded text (full-width and
// half-width forms with their plain ones), the same key for such texts, and an order that does
// not follow code page 932's byte order.
#include "platform/collate.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"

namespace {

TEST(Collate, CaseAndWidthAreIgnoredOnTheDecodedText) {
  auto key = [](const char* utf8) { return plat::CaselessCollationKey(cp932::FromUtf8(utf8)); };
  struct Row {
    const char* a;
    const char* b;
    int order;  // the sign of a's key against b's
  } rows[] = {
      {"script\\A.txt", "script\\a.txt", 0},
      {"ＡＢＣ", "abc", 0},          // full-width capitals
      {"ｱｲ", "アイ", 0},             // half-width katakana
      {"ａ.txt", "Ｂ.txt", -1},      // bytes 82 81 after 82 61
      {"Ｂ.txt", "C.txt", -1},       // ASCII no longer sorts before every full-width letter
      {" sub", "a.txt", -1},         // folders first
      {"script\\a", "script\\a\\b", -1},
      {"あ", "ア", -1},
      {"ア", "亜", -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.a) + " / " + r.b);
    const int c = key(r.a).compare(key(r.b));
    EXPECT_EQ((c > 0) - (c < 0), r.order);
  }
}

}  // namespace
