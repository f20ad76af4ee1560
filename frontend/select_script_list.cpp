/*
 * Lists the scripts by type, as a random pick or folder by folder, and keeps the detail screen in
 * step with the cursor. A constructor scans into m_entries, and AddEntryItems sorts them and lays
 * out pages so that item i stands for entry i; the random list keeps one item over a pool. Work
 * remakes the detail on a cursor move, and decide swaps the Work of the two tasks. On a change of
 * list the old one is deleted first, because leaving it stores the cursor or folder that the next
 * one reads.
 */
#include "frontend/select_script_list.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/real_to_int.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "base/text_util.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "frontend/screen_common.h"
#include "frontend/script_header.h"
#include "frontend/script_scan.h"
#include "frontend/select_script_detail.h"
#include "frontend/title.h"
#include "platform/app_dir.h"
#include "platform/collate.h"
#include "platform/cp932.h"
#include "platform/dik_codes.h"

namespace {

namespace texts {
const char* const kRandomItem = "ランダム再生";
const char* const kHeading = "ファイルを選択してください(%s：%d/%d)";
const char* const kPageHint = "←・→         ： Next Page";
const char* const kTypeHint = "←・→ ＋ Skip ： Change Script Type";
}  // namespace texts

const char* const kScriptFolder = "script";

// The names of the list types in the heading.
const char* ListName(int32_t type) {
  switch (type) {
    case CSelectScriptA_Base::kListAll: return "All";
    case ScriptEntry::kSingle: return "Single";
    case ScriptEntry::kPlural: return "Plural";
    case ScriptEntry::kStage: return "Stage";
    case CSelectScriptA_Base::kListRandom: return "Random";
    default: return "Directory";
  }
}

// The ring of list types, in the title's order.
constexpr int32_t kRing[] = {CSelectScriptA_Base::kListAll, 0, 1, 2, CSelectScriptA_Base::kListRandom,
                             CSelectScriptA_Base::kListFolder};
constexpr int kRingSize = sizeof kRing / sizeof kRing[0];

// Adding kRingSize before the modulo keeps the index from going negative: from All at place 0 with
// step -1, (0 - 1 + 6) % 6 = 5, the folder view. A type that is not in the ring leads to All.
int32_t RingNeighbour(int32_t type, int step) {
  for (int i = 0; i < kRingSize; ++i) {
    if (kRing[i] == type) return kRing[(i + step + kRingSize) % kRingSize];
  }
  return CSelectScriptA_Base::kListAll;
}

// Keys act from this frame count on, so the key that opened the list is not taken again.
constexpr int32_t kKeyFrames = 4;
constexpr int kItemSize = 16;
constexpr float kItemX = 32.0f;
constexpr float kItemTop = 48.0f;
constexpr float kItemStep = 18.0f;
constexpr int kHeadingX = 32, kHeadingY = 8, kHeadingSize = 20;
constexpr int kFolderX = 32, kFolderY = 28, kFolderSize = 12;
constexpr int kHintX = 16, kPageHintY = 448, kTypeHintY = 462, kHintSize = 12;
constexpr int32_t kDetailWorkPriority = 7;
constexpr int32_t kDetailDrawPriority = 3;

void AddList(CTaskWorkSpace* list) { g_pTaskManager->AddTask(list, TASK_SELECT_SCRIPT_LIST, 3, 3); }

// The list of a ring type as task 6 (the folder view on the saved folder and cursor).
void OpenList(int32_t type) {
  if (type == CSelectScriptA_Base::kListFolder) {
    OpenFolderViewAsList(SavedFolder());
  } else {
    AddList(new CSelectScriptA_All(type));
  }
}

bool IsDown(int32_t state) { return state == KEY_PUSH || state == KEY_HOLD; }

}  // namespace

namespace {

// A path's place in the list: its caseless collation key, then its bytes (so the order is
// total and does not depend on the scan's order but for equal paths).
struct PathOrder {
  std::string key;
  const std::string* path;
  bool operator<(const PathOrder& o) const {
    if (key != o.key) return key < o.key;
    return *path < *o.path;
  }
};

}  // namespace

bool ScriptPathLess(const std::string& a, const std::string& b) {
  return PathOrder{plat::CaselessCollationKey(a), &a} < PathOrder{plat::CaselessCollationKey(b), &b};
}

// In a pool of 5, a draw of 5.0 gives 5 and is clamped to 4. The empty pool is turned away first,
// because std::clamp is undefined when its upper bound (-1) lies below its lower one.
int32_t RandomPickIndex(double draw, int32_t pool_size) {
  if (pool_size <= 0) return -1;
  return std::clamp(RealToInt(draw), 0, pool_size - 1);
}

std::string SavedFolder() {
  return g_pSystem != nullptr ? g_pSystem->GetSavedSelection().folder : kScriptFolder;
}

void OpenFolderViewAsList(const std::string& folder) {
  auto* view = new CSelectScriptA_Dir(folder);
  view->RestoreFolderCursor();
  AddList(view);
}

// ---- the base ----

void CSelectScriptA_Base::AddEntryItems() {
  {
    // Each key made once; entries of equal paths (one archive's) keep their scan order.
    std::vector<std::pair<PathOrder, size_t>> order;
    order.reserve(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i) {
      // The key points at the path inside m_entries, so the entries are moved out only after the
      // sort; moving them earlier would leave it comparing moved-from strings.
      order.push_back({PathOrder{plat::CaselessCollationKey(m_entries[i].path), &m_entries[i].path}, i});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ScriptEntry> sorted;
    sorted.reserve(m_entries.size());
    for (const auto& o : order) sorted.push_back(std::move(m_entries[o.second]));
    m_entries = std::move(sorted);
  }
  const int32_t n = static_cast<int32_t>(m_entries.size());
  for (int32_t i = 0; i < n; ++i) {
    ScriptEntry& e = m_entries[i];
    e.listIndex = i;
    // The colouring is set back after the item, so that the next one does not inherit the folder
    // red.
    if (e.folder == 1) SetColouring(255, 64, 64);
    const int32_t row = i % m_itemsPerPage;
    AddItem(e.title, kItemSize, 0, row, kItemX, kItemTop + kItemStep * static_cast<float>(row),
            kItemSlideFourWays, i / m_itemsPerPage);
    if (e.folder == 1) MenuColouring();
  }
  // The row count is that of the first page: 23 entries give 10 rows and (23 - 1) / 10 + 1 = 3
  // pages, while exactly 20 give 2. An empty list has no rows but still one page.
  m_rowCount = std::min(m_itemsPerPage, n);
  m_pageCount = n == 0 ? 1 : (n - 1) / m_itemsPerPage + 1;
}

// Needs the counts AddEntryItems sets. With 23 entries, a saved row 7 on page 2 passes both range
// tests, but that page has three items, so m_rowCount becomes 3 and the row moves up to 2. Left at
// 7 it would name index 27, which has no entry.
void CSelectScriptA_Base::PlaceCursor(int32_t row, int32_t page) {
  m_cursorRow = row >= m_rowCount || row < 0 ? 0 : row;
  m_page = page >= m_pageCount || page < 0 ? 0 : page;
  // A later page may be shorter than the first: the rows are the page's own, and a row past
  // its last entry moves up to it.
  int32_t on_page = 0;
  for (const MenuItem& item : m_items) {
    if (item.page == m_page) ++on_page;
  }
  m_rowCount = on_page;
  if (m_cursorRow > on_page - 1) m_cursorRow = std::max(on_page - 1, 0);
}

void CSelectScriptA_Base::RestoreFolderCursor() {
  int32_t row = 0, page = 0;
  if (g_pSystem != nullptr) {
    const SavedSelection& saved = g_pSystem->GetSavedSelection();
    if (!saved.folderRows.empty()) row = saved.folderRows.back();
    if (!saved.folderPages.empty()) page = saved.folderPages.back();
  }
  PlaceCursor(row, page);
}

const ScriptEntry* CSelectScriptA_Base::CursorEntry() const {
  if (m_detailIndex < 0 || m_detailIndex >= static_cast<int32_t>(m_entries.size())) return nullptr;
  return &m_entries[m_detailIndex];
}

// The old detail is deleted first because the new one takes the same task id. On a folder, or with
// an empty random pool, no new one follows, and HandOverToDetail then finds nothing. In the random
// list each call draws again, so m_detailIndex, not the cursor, names the script.
void CSelectScriptA_Base::RefreshDetail() {
  if (m_rowCount == 0) return;
  g_pTaskManager->DeleteTask(TASK_SELECT_SCRIPT_DETAIL);
  const int32_t size = static_cast<int32_t>(m_entries.size());
  if (m_listType == kListRandom) {
    m_detailIndex = RandomPickIndex(GameRandom().GetReal(0.0, static_cast<double>(size)), size);
  } else {
    m_detailIndex = m_itemsPerPage * m_page + m_cursorRow;
  }
  const ScriptEntry* entry = CursorEntry();
  if (entry == nullptr || entry->folder == 1) return;
  g_pTaskManager->AddTask(new CSelectScriptB(*entry, m_listType), TASK_SELECT_SCRIPT_DETAIL,
                          kDetailWorkPriority, kDetailDrawPriority);
  g_pTaskManager->SetWorkEnable(TASK_SELECT_SCRIPT_DETAIL, 0);
}

// The detail is looked up before any Work setting changes: were the list stopped with no detail
// present, neither task would take the keys.
bool CSelectScriptA_Base::HandOverToDetail() {
  auto* detail = dynamic_cast<CSelectScriptB*>(g_pTaskManager->GetTask(TASK_SELECT_SCRIPT_DETAIL));
  if (detail == nullptr) return false;
  g_pTaskManager->SetWorkEnable(TASK_SELECT_SCRIPT_LIST, 0);
  g_pTaskManager->SetWorkEnable(TASK_SELECT_SCRIPT_DETAIL, 1);
  detail->LoadReplayList();
  return true;
}

// The next type is worked out before the list deletes its own task, and OpenList uses no member
// after that. The two folder cases match the folder view's place at the end of the ring.
void CSelectScriptA_Base::SwitchRing(int step) {
  const int32_t next = m_listType == kListFolder && step < 0   ? kListRandom
                       : m_listType == kListFolder && step > 0 ? kListAll
                                                               : RingNeighbour(m_listType, step);
  g_pTaskManager->DeleteTask(TASK_SELECT_SCRIPT_DETAIL);
  // This list saves its cursor as it goes, before the next one reads it.
  g_pTaskManager->DeleteTask(TASK_SELECT_SCRIPT_LIST);
  OpenList(next);
}

// Deleting the list comes last, since no member may be used once it is gone.
void CSelectScriptA_Base::BackToTitle() {
  g_pTaskManager->DeleteTask(TASK_SELECT_SCRIPT_DETAIL);
  g_pTaskManager->AddTask(new CTitle, TASK_TITLE, 3, 3);
  g_pTaskManager->DeleteTask(TASK_SELECT_SCRIPT_LIST);
}

// With the counter at 0, the next Work makes the detail afresh (a new pick in the random list) and
// ignores keys until the counter passes kKeyFrames again.
void CSelectScriptA_Base::Suspend() {
  m_frameCounter = 0;
  for (MenuItem& item : m_items) item.animationCounter = 0;
  DeleteItemTextures();
}

void CSelectScriptA_Base::Resume() {
  for (size_t i = 0; i < m_items.size(); ++i) {
    // Item i belongs to entry i, so the folder red can be chosen again here. The bound matters to
    // the random list, which has its one item even when the pool is empty.
    const bool folder = i < m_entries.size() && m_entries[i].folder == 1;
    if (folder) {
      SetColouring(255, 64, 64);
    } else {
      MenuColouring();
    }
    RenderItemTexture(m_items[i]);
  }
  MenuColouring();
}

void CSelectScriptA_Base::RenderList(const std::string* folder) {
  if (g_pDirectGraphics != nullptr) {
    g_pDirectGraphics->SetBlendMode(kBlendAlpha);
    g_pDirectGraphics->SetTextureFilter(kFilterLinear);
  }
  DrawMenuBackground();
  DrawScreenText(FormatString(cp932::Lit(texts::kHeading).c_str(), ListName(m_listType),
                              m_page + 1, m_pageCount),
                 kHeadingX, kHeadingY, kHeadingSize);
  if (folder != nullptr) {
    SetColouring(255, 64, 64);
    DrawScreenText(*folder, kFolderX, kFolderY, kFolderSize);
    MenuColouring();
  }
  DrawItems();
  DrawCursor();
  // Once the detail has the keys this list's Work is off, and hints for keys that no longer act
  // here are left out.
  if (m_workEnable > 0) {
    SetColouring(64, 255, 255);
    DrawScreenText(cp932::Lit(texts::kPageHint), kHintX, kPageHintY, kHintSize);
    DrawScreenText(cp932::Lit(texts::kTypeHint), kHintX, kTypeHintY, kHintSize);
    MenuColouring();
  }
}

// ---- the flat lists ----

CSelectScriptA_All::CSelectScriptA_All(int32_t list_type) {
  Reset();
  m_listType = list_type;
  SetGridSize(1, 1);
  if (g_pSystem != nullptr) g_pSystem->LoadScriptIndex();
  ScanScriptTree(plat::AppDirectory(), plat::AppDirectory() + "script\\", g_pSystem, m_entries);
  if (g_pSystem != nullptr) g_pSystem->SaveScriptIndex();

  // The one item is fixed text, and m_entries is the pool behind it, left unsorted: single scripts
  // whose scriptVersion is not 1. Returning early skips the sort and the saved cursor.
  if (m_listType == kListRandom) {
    AddItem(cp932::Lit(texts::kRandomItem), kItemSize, 0, 0, kItemX, kItemTop, kItemSlideFourWays,
            0);
    m_rowCount = 1;
    m_pageCount = 1;
    m_cursorRow = 0;
    m_page = 0;
    std::erase_if(m_entries, [](const ScriptEntry& e) {
      return e.type != ScriptEntry::kSingle || e.scriptVersion == 1;
    });
    return;
  }
  // List types 0, 1 and 2 are the entry types themselves, so one comparison serves all three.
  if (m_listType != kListAll) {
    std::erase_if(m_entries, [this](const ScriptEntry& e) { return e.type != m_listType; });
  }
  AddEntryItems();
  if (g_pSystem != nullptr) {
    if (const SavedSelection::Cursor* saved = g_pSystem->GetSavedSelection().ListCursor(m_listType)) {
      PlaceCursor(saved->row, saved->page);
    }
  }
}

// Leave is called from the derived destructor, because by the time the base destructor runs a
// virtual call no longer reaches this class's LeavePlay.
CSelectScriptA_All::~CSelectScriptA_All() { Leave(); }

void CSelectScriptA_All::LeavePlay() {
  SavedSelection::Cursor* saved =
      g_pSystem != nullptr ? g_pSystem->GetSavedSelection().ListCursor(m_listType) : nullptr;
  if (saved != nullptr) {
    saved->row = m_cursorRow;
    saved->page = m_page;
  }
  CSelectScriptA_Base::LeavePlay();
}

void CSelectScriptA_All::Render() { RenderList(nullptr); }

void CSelectScriptA_All::Work() {
  // The first Work to take keys finds the counter at 5. Skip with a direction is tested before
  // UpdateCursor, so the same press does not also move the cursor, and left wins if both are
  // pushed. SwitchRing deletes this list, so Work returns at once.
  if (m_frameCounter > kKeyFrames) {
    if (IsDown(MenuKeyState(VK_SKIP)) &&
        (MenuKeyState(VK_LEFT) == KEY_PUSH || MenuKeyState(VK_RIGHT) == KEY_PUSH)) {
      SwitchRing(MenuKeyState(VK_LEFT) == KEY_PUSH ? -1 : 1);
      return;
    }
    if (UpdateCursor() == 1) RefreshDetail();
  }
  if (m_frameCounter == 0) RefreshDetail();
  if (MenuKeyState(VK_DECIDE) == KEY_PUSH && m_frameCounter > kKeyFrames) {
    if (m_rowCount != 0) HandOverToDetail();
    return;
  }
  if (m_frameCounter > kKeyFrames &&
      (MenuKeyState(VK_CANCEL) == KEY_PULL || MenuKeyboardState(inp::dik::kEscape) == KEY_PULL)) {
    BackToTitle();
    return;
  }
  Animate();
  ++m_frameCounter;
}

// ---- the folder view ----

CSelectScriptA_Dir::CSelectScriptA_Dir(const std::string& folder) : m_folder(folder) {
  Reset();
  m_listType = kListFolder;
  // The folder is relative: "script" is scanned as the application folder plus "script\". The
  // cursor is not restored here; callers that reopen a folder do that themselves through
  // RestoreFolderCursor.
  ScanScriptFolder(plat::AppDirectory(), plat::AppDirectory() + folder + "\\", m_entries);
  SetGridSize(1, 1);
  AddEntryItems();
}

CSelectScriptA_Dir::~CSelectScriptA_Dir() { Leave(); }

void CSelectScriptA_Dir::LeavePlay() {
  if (g_pSystem != nullptr) g_pSystem->GetSavedSelection().folder = m_folder;
  CSelectScriptA_Base::LeavePlay();
}

void CSelectScriptA_Dir::Render() { RenderList(&m_folder); }

void CSelectScriptA_Dir::Work() {
  if (m_frameCounter > kKeyFrames) {
    if (IsDown(MenuKeyState(VK_SKIP)) &&
        (MenuKeyState(VK_LEFT) == KEY_PUSH || MenuKeyState(VK_RIGHT) == KEY_PUSH)) {
      SwitchRing(MenuKeyState(VK_LEFT) == KEY_PUSH ? -1 : 1);
      return;
    }
    if (UpdateCursor() == 1) RefreshDetail();
  }
  // Made here and not in the constructor, because callers restore the cursor after construction.
  if (m_frameCounter == 0) RefreshDetail();
  if (MenuKeyState(VK_DECIDE) == KEY_PUSH && m_frameCounter > kKeyFrames) {
    if (m_rowCount == 0) return;
    const int32_t index = m_itemsPerPage * m_page + m_cursorRow;
    if (index < 0 || index >= static_cast<int32_t>(m_entries.size())) return;
    const ScriptEntry& entry = m_entries[index];
    if (entry.folder != 1) {
      HandOverToDetail();
      return;
    }
    // Row and page are pushed as a pair for the level being left, so that cancel in the sub-folder
    // can bring the cursor back.
    if (g_pSystem != nullptr) {
      SavedSelection& saved = g_pSystem->GetSavedSelection();
      saved.folderRows.push_back(m_cursorRow);
      saved.folderPages.push_back(m_page);
    }
    // A folder's path starts with a space, which substr(1) drops: " b" inside "script\a" gives
    // "script\a\b". The string is built before the deletes because m_folder and the entry go with
    // this list.
    const std::string next = m_folder + "\\" + entry.path.substr(1);
    g_pTaskManager->DeleteTask(TASK_SELECT_SCRIPT_DETAIL);
    g_pTaskManager->DeleteTask(TASK_SELECT_SCRIPT_LIST);
    AddList(new CSelectScriptA_Dir(next));
    return;
  }
  if (m_frameCounter > kKeyFrames &&
      (MenuKeyState(VK_CANCEL) == KEY_PULL || MenuKeyboardState(inp::dik::kEscape) == KEY_PULL)) {
    const std::string parent = GetParentFolder(m_folder);
    if (parent.empty()) {
      BackToTitle();
      return;
    }
    g_pTaskManager->DeleteTask(TASK_SELECT_SCRIPT_DETAIL);
    g_pTaskManager->DeleteTask(TASK_SELECT_SCRIPT_LIST);
    auto* view = new CSelectScriptA_Dir(parent);
    // The pair is read before it is popped: with rows 2 and 5 stacked, the parent view takes 5 and
    // leaves 2 for the level above.
    view->RestoreFolderCursor();
    if (g_pSystem != nullptr) {
      SavedSelection& saved = g_pSystem->GetSavedSelection();
      if (!saved.folderRows.empty()) saved.folderRows.pop_back();
      if (!saved.folderPages.empty()) saved.folderPages.pop_back();
    }
    AddList(view);
    return;
  }
  Animate();
  ++m_frameCounter;
}
