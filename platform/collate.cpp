/*
 * Chains a code page 932 decode, GLib case folding and GLib collation, copying the key out before
 * both GLib buffers are freed.
 */
#include "platform/collate.h"

#include <glib.h>

#include "platform/cp932.h"

namespace plat {

std::string CaselessCollationKey(std::string_view cp932_text) {
  const std::string utf8 = cp932::ToUtf8(cp932_text);
  gchar* folded = g_utf8_casefold(utf8.data(), static_cast<gssize>(utf8.size()));
  gchar* key = g_utf8_collate_key(folded, -1);
  std::string out = key != nullptr ? key : "";
  g_free(key);
  g_free(folded);
  return out;
}

}  // namespace plat
