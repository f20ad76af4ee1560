#include "stg/player/shot_pending.h"

#include "platform/cp932.h"

namespace {

// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
namespace texts {
constexpr const char* kWrongKind = "の対象にはできません";
constexpr const char* kSameIds = "AddShotに同一のIDが与えられました";
}  // namespace texts

}  // namespace

std::string PendingWrongKindMessage(const char* builtin_name) {
  return std::string(builtin_name) + cp932::Lit(texts::kWrongKind);
}

const std::string& PendingSameIdsMessage() { return cp932::Lit(texts::kSameIds); }
