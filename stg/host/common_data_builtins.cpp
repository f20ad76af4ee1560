// The common-data built-ins every kind shares: the areas of the play's list, their save files and
// the replay copy. Keys, area names and paths are script strings taken as code page 932 bytes.
#include "base/text_util.h"
#include "platform/app_dir.h"
#include "script/kw_machine.h"
#include "stg/host/builtin_table.h"
#include "stg/host/builtin_values.h"
#include "stg/host/common_data.h"
#include "stg/host/script_path.h"
#include "stg/host/stg_play_state.h"

namespace {

namespace texts {
// The single %s of each text is filled by FillText: the area's name in the first, the path in the
// other three.
const char* const kNoArea = "[%s]は存在しない共通データ領域です";
const char* const kCannotSave = "[%s]へは保存できません";
const char* const kCannotLoadFrom = "[%s]へからは読み込めません";
const char* const kLoadFailed = "[%s]の読み込み失敗";
}  // namespace texts

using namespace builtin_values;

// A missing key reads as the string "NoData", the same result as a stored string of that text; the
// Default getters let the script choose its own fallback instead.
value* NoData(value* r, kw::script_machine* m) {
  *r = value(m->get_type_manager()->get_string_type(), u"NoData");
  return r;
}

// Null while no play exists, so each user tests it first. Without a play the default-area setters
// do nothing and the getters give their missing-key result.
CommonDataAreaList* Areas() { return g_pSTGSystem != nullptr ? &g_pSTGSystem->m_commonData : nullptr; }

// The named area, or null after the area error on the machine.
CommonDataArea* AreaOrError(kw::script_machine* m, const value& name) {
  std::string n = Text(name);
  CommonDataArea* area = Areas() != nullptr ? Areas()->FindArea(n) : nullptr;
  // No play at all gives the same error as an unknown name. Null is returned as well, and callers
  // must test it before touching the area.
  if (area == nullptr) m->raise_error(FillText(texts::kNoArea, {n}));
  return area;
}

value* SetCommonData(value* r, kw::script_machine*, int, value* a) {
  // An entry that has the key already keeps its place in the list; only its value changes.
  if (Areas() != nullptr) Areas()->GetDefaultArea().SetValue(Text(a[0]), a[1]);
  return Void(r);
}
// The area must exist already: an unknown name raises the error and the value is dropped, rather
// than an area being made for it.
value* SetCommonDataEx(value* r, kw::script_machine* m, int, value* a) {
  if (CommonDataArea* area = AreaOrError(m, a[0])) area->SetValue(Text(a[1]), a[2]);
  return Void(r);
}
value* GetCommonData(value* r, kw::script_machine* m, int, value* a) {
  const value* v = Areas() != nullptr ? Areas()->GetDefaultArea().FindValue(Text(a[0])) : nullptr;
  if (v == nullptr) return NoData(r, m);
  *r = *v;
  return r;
}
// The two misses differ: an unknown area raises the error and yields void, an unknown key in a
// known area yields "NoData" with no error.
value* GetCommonDataEx(value* r, kw::script_machine* m, int, value* a) {
  CommonDataArea* area = AreaOrError(m, a[0]);
  if (area == nullptr) return Void(r);
  const value* v = area->FindValue(Text(a[1]));
  if (v == nullptr) return NoData(r, m);
  *r = *v;
  return r;
}
// The fallback a[1] is only returned, not stored, so a later GetCommonData of the same key still
// finds nothing.
value* GetCommonDataDefault(value* r, kw::script_machine*, int, value* a) {
  const value* v = Areas() != nullptr ? Areas()->GetDefaultArea().FindValue(Text(a[0])) : nullptr;
  *r = v != nullptr ? *v : a[1];
  return r;
}
// The fallback a[2] covers a missing key only; a missing area still raises the error and yields
// void.
value* GetCommonDataDefaultEx(value* r, kw::script_machine* m, int, value* a) {
  CommonDataArea* area = AreaOrError(m, a[0]);
  if (area == nullptr) return Void(r);
  const value* v = area->FindValue(Text(a[1]));
  *r = v != nullptr ? *v : a[2];
  return r;
}
value* DeleteCommonData(value* r, kw::script_machine*, int, value* a) {
  // EraseValue's 0 for an absent key is ignored, so deleting twice is harmless to the script.
  if (Areas() != nullptr) Areas()->GetDefaultArea().EraseValue(Text(a[0]));
  return Void(r);
}
value* DeleteCommonDataEx(value* r, kw::script_machine* m, int, value* a) {
  if (CommonDataArea* area = AreaOrError(m, a[0])) area->EraseValue(Text(a[1]));
  return Void(r);
}
// Clear drops the area's replay copy along with its entries; the area itself stays listed.
value* ClearCommonData(value* r, kw::script_machine*, int, value*) {
  if (Areas() != nullptr) Areas()->GetDefaultArea().Clear();
  return Void(r);
}
value* ClearCommonDataEx(value* r, kw::script_machine* m, int, value* a) {
  if (CommonDataArea* area = AreaOrError(m, a[0])) area->Clear();
  return Void(r);
}
// For a name already listed AddArea discards the new area, so the existing entries survive a
// repeated call.
value* CreateCommonDataArea(value* r, kw::script_machine*, int, value* a) {
  if (Areas() != nullptr) Areas()->AddArea(CommonDataAreaList::NewArea(Text(a[0])));
  return Void(r);
}
value* IsCommonDataAreaExists(value* r, kw::script_machine* m, int, value* a) {
  return Boolean(r, m, Areas() != nullptr && Areas()->HasArea(Text(a[0])));
}

// The plain save file of the played script; a base path outside the application folder (an
// archive a script registered from elsewhere) has none.
bool PlainSavePath(std::string& path) {
  // Callers must have tested g_pSTGSystem first, as it is used here unchecked.
  path = CommonDataSavePath(g_pSTGSystem->GetMainScriptPath());
  return IsInsideFolder(plat::AppDirectory(), plat::AppDirectory() + path);
}

value* SaveCommonData(value* r, kw::script_machine* m, int, value*) {
  std::string path;
  // A replay never changes the save files.
  if (g_pSTGSystem == nullptr || g_pSTGSystem->m_replaying != 0 || !PlainSavePath(path)) {
    return Boolean(r, m, false);
  }
  // The empty name is the default area, the only one the plain save file holds.
  return Boolean(r, m, g_pSTGSystem->m_commonData.WriteCommonDataFile(path, ""));
}
value* LoadCommonData(value* r, kw::script_machine* m, int, value*) {
  std::string path;
  if (g_pSTGSystem == nullptr) return Boolean(r, m, false);
  if (!PlainSavePath(path)) {
    // Keeps the two failures alike: ReadCommonDataFile also empties the area before it opens the
    // file, so with a play every false result leaves the default area empty.
    g_pSTGSystem->m_commonData.GetDefaultArea().Clear();
    return Boolean(r, m, false);
  }
  return Boolean(r, m,
                 g_pSTGSystem->m_commonData.ReadCommonDataFile(path, "", m->get_type_manager()));
}
value* SaveCommonDataEx(value* r, kw::script_machine* m, int, value* a) {
  // Tested before the area and the path, so during a replay even an unknown area or a refused path
  // gives false without an error.
  if (g_pSTGSystem == nullptr || g_pSTGSystem->m_replaying != 0) return Boolean(r, m, false);
  CommonDataArea* area = AreaOrError(m, a[0]);
  if (area == nullptr) return Void(r);
  std::string path = Text(a[1]);
  if (!IsAllowedCommonDataPath(path)) {
    m->raise_error(FillText(texts::kCannotSave, {path}));
    return Void(r);
  }
  return Boolean(r, m, g_pSTGSystem->m_commonData.WriteCommonDataFile(path, area->GetName()));
}
value* LoadCommonDataEx(value* r, kw::script_machine* m, int, value* a) {
  std::string name = Text(a[0]);
  // Unlike saving, a missing area is no script error here, only false. The test also keeps
  // ReadCommonDataFile from making the area, which it would do for an unlisted name.
  if (Areas() == nullptr || !Areas()->HasArea(name)) return Boolean(r, m, false);
  std::string path = Text(a[1]);
  // A refused path leaves the area's entries as they were, whereas a failed read below has already
  // emptied them.
  if (!IsAllowedCommonDataPath(path)) {
    m->raise_error(FillText(texts::kCannotLoadFrom, {path}));
    return Boolean(r, m, false);
  }
  if (!Areas()->ReadCommonDataFile(path, name, m->get_type_manager())) {
    m->raise_error(FillText(texts::kLoadFailed, {path}));
    return Boolean(r, m, false);
  }
  return Boolean(r, m, true);
}
// Covers the default area alone and returns void, so the script gets no word of the result.
value* SaveCommonDataInReplayFile(value* r, kw::script_machine*, int, value*) {
  if (g_pSTGSystem != nullptr) g_pSTGSystem->KeepCommonDataForReplay("");
  return Void(r);
}
value* LoadCommonDataFromReplayFile(value* r, kw::script_machine* m, int, value*) {
  return Boolean(r, m, g_pSTGSystem != nullptr && g_pSTGSystem->LoadCommonDataFromReplay(""));
}

// Each row gives the script's name for the function, its argument count, the script kinds that
// have it and the function. The functions do not check their argument count, so the number must
// cover the highest a[] index read: SetCommonDataEx reads a[2] and needs 3. The replay pair is
// bound for a narrower set of kinds.
const BuiltinBinding kRows[] = {
    {"SetCommonData", 2, K("all six"), &SetCommonData},
    {"SetCommonDataEx", 3, K("all six"), &SetCommonDataEx},
    {"GetCommonData", 1, K("all six"), &GetCommonData},
    {"GetCommonDataEx", 2, K("all six"), &GetCommonDataEx},
    {"GetCommonDataDefault", 2, K("all six"), &GetCommonDataDefault},
    {"GetCommonDataDefaultEx", 3, K("all six"), &GetCommonDataDefaultEx},
    {"DeleteCommonData", 1, K("all six"), &DeleteCommonData},
    {"DeleteCommonDataEx", 2, K("all six"), &DeleteCommonDataEx},
    {"ClearCommonData", 0, K("all six"), &ClearCommonData},
    {"ClearCommonDataEx", 1, K("all six"), &ClearCommonDataEx},
    {"CreateCommonDataArea", 1, K("all six"), &CreateCommonDataArea},
    {"IsCommonDataAreaExists", 1, K("all six"), &IsCommonDataAreaExists},
    {"SaveCommonData", 0, K("all six"), &SaveCommonData},
    {"LoadCommonData", 0, K("all six"), &LoadCommonData},
    {"SaveCommonDataEx", 2, K("all six"), &SaveCommonDataEx},
    {"LoadCommonDataEx", 2, K("all six"), &LoadCommonDataEx},
    {"SaveCommonDataInReplayFile", 0, K("en st"), &SaveCommonDataInReplayFile},
    {"LoadCommonDataFromReplayFile", 0, K("en st"), &LoadCommonDataFromReplayFile},
};

}  // namespace

// A const at namespace scope has internal linkage by default; extern lets other sources refer to
// the list.
extern const BuiltinBindingList kCommonDataBuiltins = QV_BINDING_LIST(kRows);
