// The order of texts the user reads in lists (script names and paths).
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The sort key of a code page 932 text, compared as bytes: the text decoded, its case folded
// and turned into the text library's collation key, so letters sort without regard to case,
// and compatibility forms (full-width letters and digits, half-width katakana) next to their
// plain ones. The process never sets a locale, so the keys follow the C locale's collation:
// the same order on every machine. Different texts may share a key; callers break the tie.
std::string CaselessCollationKey(std::string_view cp932_text);

}  // namespace plat
