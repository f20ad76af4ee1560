/*
 * Turns a script's player list into a paged menu of player records and stores the one picked. The
 * constructor resolves the list text, cuts it into tokens and has ReadPlayerToken make records
 * from them; their order fixes page and row, so CursorIndex leads straight back into m_records.
 * Work counts a short delay after decide, then copies the record into the saved selection, flags
 * the detail screen and deletes its own task, while Render draws from the same cursor and preview
 * state. The chosen player's archive outlives the screen in a static hold, and the cursor is kept
 * in the saved selection for the next opening.
 */
#include "frontend/select_player.h"

#include <algorithm>

#include "base/file_loader.h"
#include "base/pack_file.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "base/text_util.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "directx/text_texture.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "frontend/screen_common.h"
#include "frontend/script_header.h"
#include "frontend/select_script_detail.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/dik_codes.h"
#include "platform/message_box.h"

namespace {

namespace texts {
const char* const kNotFound = "\nが見つかりません";
const char* const kCaption = "自機スクリプトエラー";
const char* const kNoPlayers = "選択できる自機がありません";
const char* const kHeading = "攻撃方法を選択してください(%d/%d)";
const char* const kArchiveTag = "[%s] ";
const char* const kPageHint = "←・→         ： Next Page";
}  // namespace texts

// The built-in players: one row per shot type, in the order a token adds them. The menu texts
// and the descriptions (the two shot names, an empty line, the two spell cards) are this
// engine's own.
struct BuiltInRow {
  // Compared whole and case-sensitively with a list token, then stored as the record's scriptPath,
  // which for a built-in player is therefore no file.
  const char* token;
  int32_t kind;
  const char* replayName;
  const char* image;
  const char* menu;
  const char* text;
};
const BuiltInRow kBuiltIns[] = {
    {"SORAN", 0, "SoranA", "img\\Select_Player01.png", "ソラン Ａ：追い風の型",
     "「追い風の矢」\n「燕返しの羽」\n\n「疾風結界」\n「蒼天一文字」"},
    {"SORAN", 1, "SoranB", "img\\Select_Player01.png", "ソラン Ｂ：白波の型",
     "「一閃の針」\n「白波の羽」\n\n「潮騒結界」\n「渦潮一文字」"},
    {"TELVIA", 10, "TelviaA", "img\\Select_Player11.png", "テルヴィア Ａ：星屑の型",
     "「星屑の礫」\n「流れ星の尾」\n\n「銀河の帳」\n「彗星落とし」"},
    {"TELVIA", 11, "TelviaB", "img\\Select_Player11.png", "テルヴィア Ｂ：灯火の型",
     "「灯火の雫」\n「篝火の弾」\n\n「燎原の陣」\n「宵闇返し」"},
};

const char* const kFree = "FREE";
const char* const kBuiltInList = "SORAN,TELVIA";
// Lies outside the built-in kinds 0, 1, 10 and 11, so the kind alone tells a player script from a
// built-in player.
constexpr int32_t kScriptPlayerKind = -1;

constexpr int32_t kKeyFrames = 4;
constexpr int32_t kCancelFrames = 5;
constexpr int32_t kChoiceFrames = 2;
constexpr int kItemSize = 16;
constexpr float kItemX = 280.0f, kItemTop = 40.0f, kItemStep = 20.0f;
// The preview slides from the left edge to x 256 and fades in.
constexpr float kPreviewStart = -128.0f;
// Serves twice: as the value m_previewX eases towards and as the offset added to it when drawing,
// so the sprite goes from -128 + 128 = 0 to 128 + 128 = 256.
constexpr float kPreviewTravel = 128.0f;
constexpr float kPreviewEase = 0.0625f;
constexpr int32_t kPreviewFadeStep = 7;
constexpr int32_t kPreviewTop = 1, kPreviewEdge = 511;
constexpr float kPreviewY = 256.0f;
constexpr int kHeadingX = 32, kHeadingY = 8, kHeadingSize = 20;
constexpr int kTextX = 270, kTextY = 210, kTextWidth = 360, kTextHeight = 240, kTextSize = 20;
constexpr int kPathX = 32, kPathY = 28, kPathSize = 12;
constexpr int kHintX = 16, kHintY = 448, kHintSize = 12;

// The archive the last chosen player came from, held from its choice until the next player
// select opens (its play loads the player script from it).
ArchiveHold& ChosenPlayerArchive() {
  // Built on the first call and kept until the program ends, because the select screen that fills
  // it is deleted as soon as the choice is made.
  static ArchiveHold hold;
  return hold;
}

// AddToken hands this to ReadPlayerToken, so the boxes appear while the constructor is still
// building the list, one for each player script that fails to load.
void NotFound(const std::string& path) {
  plat::ShowMessageBox(plat::GameWindowOwner(), path + cp932::Lit(texts::kNotFound),
                       cp932::Lit(texts::kCaption), plat::kMbOk);
}

}  // namespace

// A token that matches no row gives an empty result, which ReadPlayerToken takes as the sign to
// treat the token as a path.
std::vector<PlayerInfoRecord> BuiltInPlayers(const std::string& token) {
  std::vector<PlayerInfoRecord> out;
  for (const BuiltInRow& row : kBuiltIns) {
    if (token != row.token) continue;
    PlayerInfoRecord r;
    r.scriptPath = row.token;
    r.playerKind = row.kind;
    r.replayName = row.replayName;
    r.imagePath = row.image;
    r.menuText = cp932::Lit(row.menu);
    r.text = cp932::Lit(row.text);
    out.push_back(std::move(r));
  }
  return out;
}

// A single script without a list of its own gets "FREE" in mode 1, and the last line turns that
// into all_players. The replacement also works inside a script's own text, so "SORAN,FREE" keeps
// SORAN in front. A mode outside 0 to 2 leaves an empty list, and the menu then has no players.
std::string PlayerListOf(const ScriptEntry& entry, int32_t default_mode,
                         const std::string& all_players) {
  std::string list = entry.player;
  if (list.empty()) {
    switch (default_mode) {
      case 0: list = kBuiltInList; break;
      case 1: list = entry.type == ScriptEntry::kSingle ? kFree : kBuiltInList; break;
      case 2: list = entry.type == ScriptEntry::kStage ? kBuiltInList : kFree; break;
      default: break;
    }
  }
  return ReplaceAll(list, kFree, all_players);
}

CSelectPlayer::CSelectPlayer(int32_t list_type, const ScriptEntry& entry)
    : m_entry(entry), m_listType(list_type) {
  Reset();
  ChosenPlayerArchive().Release();
  const int32_t mode = g_pSystem != nullptr ? g_pSystem->GetOptionRecord().defaultPlayerListMode : 0;
  const std::string all = g_pSystem != nullptr ? g_pSystem->GetPlayerList() : std::string();
  const std::string list = PlayerListOf(m_entry, mode, all);
  size_t start = 0;
  while (start <= list.size()) {
    // Blanks and commas both separate, and empty pieces are dropped. In "SORAN, TELVIA" the first
    // token ends at 5, the piece at 6 is empty, and the token from 7 runs to the end at 13; start
    // becomes 14 and the loop stops.
    size_t stop = list.find_first_of(" ,", start);
    if (stop == std::string::npos) stop = list.size();
    if (stop > start) AddToken(list.substr(start, stop - start));
    start = stop + 1;
  }

  const int32_t n = static_cast<int32_t>(m_records.size());
  for (int32_t i = 0; i < n; ++i) {
    // With six to a page, record 7 lands on page 1, row 1, at y 40 + 20 = 60.
    const int32_t row = i % m_itemsPerPage;
    AddItem(m_records[i].menuText, kItemSize, 0, row, kItemX,
            kItemTop + kItemStep * static_cast<float>(row), kItemSlideSideways, i / m_itemsPerPage);
  }
  SetGridSize(1, std::min(m_itemsPerPage, n));
  // Rounds up without adding an empty page: 6 records give 5 / 6 + 1 = 1 page, 7 give 6 / 6 + 1 =
  // 2. An empty list still counts as one page.
  m_pageCount = n < m_itemsPerPage ? 1 : (n - 1) / m_itemsPerPage + 1;

  if (g_pSystem != nullptr) {
    const SavedSelection::Cursor& saved = g_pSystem->GetSavedSelection().player;
    // The saved cursor may come from a longer list, so the page is limited first and the row
    // afterwards against what that page holds. With 8 records and a saved page 1, row 4, the page
    // has 2 items and the row becomes 1. The outer max keeps the row at 0 when there are no items.
    m_page = std::max(std::min(saved.page, m_pageCount - 1), 0);
    m_cursorRow = std::min(saved.row, m_rowCount - 1);
    int32_t on_page = 0;
    for (const MenuItem& item : m_items) {
      if (item.page == m_page) ++on_page;
    }
    m_rowCount = on_page;
    m_cursorRow = std::max(std::min(m_cursorRow, m_rowCount - 1), 0);
  }
  m_choiceState = 0;
  m_previewX = kPreviewStart;
  m_previewAlpha = 0;
  // Already equal to the cursor, so the first preview is not loaded by a change of index but by
  // the test for frame 0 in Work.
  m_lastIndex = CursorIndex();
}

std::vector<PlayerInfoRecord> ReadPlayerToken(
    const ScriptEntry& entry, const std::string& token,
    const std::function<void(const std::string& path)>& not_found) {
  std::vector<PlayerInfoRecord> records = BuiltInPlayers(token);
  if (!records.empty()) return records;
  const std::string app = plat::AppDirectory();
  const size_t dash = token.find('-');
  // The first "-" parts the archive path, taken from the application directory, from a list of
  // entries that each end in ";". "a.dat-x.txt;y.txt;" names two players in a.dat; text after the
  // last ";" is not read.
  if (dash != std::string::npos) {
    const std::string archive_path = token.substr(0, dash);
    CPackFile archive;
    const bool open = archive.Open(app + archive_path) == 1;
    size_t from = dash + 1;
    for (size_t end = token.find(';', from); end != std::string::npos;
         from = end + 1, end = token.find(';', from)) {
      PlayerInfoRecord record;
      record.scriptPath = token.substr(from, end - from);
      record.archivePath = archive_path;
      record.playerKind = kScriptPlayerKind;
      // An archive that did not open goes through the loop as well, so each entry it should have
      // supplied is reported by name.
      if (!open || archive.LoadEntry(record.scriptPath) == 0) {
        not_found(app + archive_path + "-" + record.scriptPath);
        continue;
      }
      // Copied by size into a string of its own before the next LoadEntry, so the header reader
      // does not depend on the archive's buffer.
      const std::string text(reinterpret_cast<const char*>(archive.GetEntryData()),
                             archive.GetEntrySize());
      if (ReadPlayerHeader(text, entry.path, record)) records.push_back(std::move(record));
    }
    return records;
  }
  PlayerInfoRecord record;
  record.scriptPath = token;
  record.playerKind = kScriptPlayerKind;
  const std::string full_path = app + ResolveRelativePath(entry.path, token);
  // Must stay in scope across the load below: the path of a script inside an archive is the
  // archive's own path, and the player file is resolved against it.
  ArchiveHold archive(entry.inArchive == 1 ? entry.path : std::string());
  FileLoader loader;
  if (loader.Load(full_path) == 0) {
    not_found(full_path);
    return records;
  }
  const std::string text(reinterpret_cast<const char*>(loader.GetReadPointer()), loader.GetSize());
  if (ReadPlayerHeader(text, entry.path, record)) records.push_back(std::move(record));
  return records;
}

void CSelectPlayer::AddToken(const std::string& token) {
  for (PlayerInfoRecord& record : ReadPlayerToken(m_entry, token, NotFound)) {
    m_records.push_back(std::move(record));
  }
}

// The record is taken by value, so the header can be read into it freely and a rejected text
// leaves m_records as it was.
bool CSelectPlayer::ParsePlayerHeader(const std::string& text, PlayerInfoRecord record) {
  if (!ReadPlayerHeader(text, m_entry.path, record)) return false;
  m_records.push_back(std::move(record));
  return true;
}

// Called here because the object is still a CSelectPlayer; a virtual call from the base destructor
// would no longer reach the LeavePlay below.
CSelectPlayer::~CSelectPlayer() { Leave(); }

void CSelectPlayer::LeavePlay() {
  if (g_pTextureList != nullptr) {
    for (const std::string& name : m_ownImages) g_pTextureList->DeleteTexture(name);
  }
  if (g_pSystem != nullptr) {
    SavedSelection::Cursor& saved = g_pSystem->GetSavedSelection().player;
    saved.row = m_cursorRow;
    saved.page = m_page;
  }
  CMenuBase::LeavePlay();
}

const PlayerInfoRecord* CSelectPlayer::CursorRecord() const {
  // With an empty list the index is still 0, so the upper bound is what yields null here.
  const int32_t i = CursorIndex();
  if (i < 0 || i >= static_cast<int32_t>(m_records.size())) return nullptr;
  return &m_records[i];
}

void CSelectPlayer::LoadPreview(int32_t index) {
  if (g_pTextureList == nullptr) return;
  if (m_lastIndex >= 0 && m_lastIndex < static_cast<int32_t>(m_records.size())) {
    const std::string& last = m_records[m_lastIndex].imagePath;
    // erase returns 1 only for an image this screen loaded itself, so textures belonging to others
    // stay in the list. m_lastIndex must still name the previous record, which is why Work updates
    // it after this call.
    if (m_ownImages.erase(last) == 1) g_pTextureList->DeleteTexture(last);
  }
  // Cleared before the early returns below, since the texture it pointed to may just have been
  // deleted.
  m_preview = nullptr;
  m_previewAlpha = 0;
  m_previewX = kPreviewStart;
  if (index < 0 || index >= static_cast<int32_t>(m_records.size())) return;
  const PlayerInfoRecord& record = m_records[index];
  if (record.imagePath.empty()) return;
  ArchiveHold archive(record.archivePath);
  // The lookup follows whatever the result is, so an image that was not loaded here can still be
  // shown, but only a result of 1 makes this screen delete it later.
  if (g_pTextureList->LoadTexture(record.imagePath, kImageColorKey, gfx::kFmtA8R8G8B8) == 1) {
    m_ownImages.insert(record.imagePath);
  }
  m_preview = g_pTextureList->LookupTexture(record.imagePath);
}

void CSelectPlayer::Work() {
  UpdateCursor();
  const int32_t index = CursorIndex();
  const PlayerInfoRecord* record = CursorRecord();
  const bool any = !m_records.empty();
  // Decide sets the state to 1 and returns; the next two frames raise it to 2 and 3, and the third
  // one enters here. The record stored is the one under the cursor at that moment.
  if (any && m_choiceState > kChoiceFrames) {
    m_frameCounter = 0;
    m_choiceState = 0;
    if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBack2Enable(0);
    if (record == nullptr) return;
    if (g_pSystem != nullptr) {
      SavedSelection& saved = g_pSystem->GetSavedSelection();
      saved.chosenPlayer = *record;
      // The script's raw list text, before "FREE" or a default is filled in. The detail screen
      // compares it with its own script's text to decide whether the player select may be skipped.
      saved.chosenPlayerList = m_entry.player;
    }
    ChosenPlayerArchive() = ArchiveHold(record->archivePath);
    if (auto* detail = dynamic_cast<CSelectScriptB*>(g_pTaskManager->GetTask(TASK_SELECT_SCRIPT_DETAIL))) {
      // Makes the detail screen start the play on its next Work, which the line below switches on
      // again. Its drawing stays off.
      detail->m_startFlag = 1;
    }
    g_pTaskManager->SetWorkEnable(TASK_SELECT_SCRIPT_DETAIL, 1);
    g_pTaskManager->SetDrawEnable(TASK_SELECT_SCRIPT_LIST, 1);
    // Comes last because it deletes this very task; record points into m_records and must not be
    // used afterwards.
    g_pTaskManager->DeleteTask(TASK_SELECT_PLAYER);
    return;
  }
  if (any && m_choiceState == 0 && MenuKeyState(VK_DECIDE) == KEY_PUSH &&
      m_frameCounter > kKeyFrames) {
    if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBack2Enable(1);
    m_choiceState = 1;
    return;
  }
  // Not tied to a non-empty list, so a screen without players can still be left. The wait matches
  // that of decide: > 4 and >= 5 both first hold at frame 5.
  if ((MenuKeyState(VK_CANCEL) == KEY_PULL || MenuKeyboardState(inp::dik::kEscape) == KEY_PULL) &&
      m_frameCounter >= kCancelFrames) {
    g_pTaskManager->SetWorkEnable(TASK_SELECT_SCRIPT_DETAIL, 1);
    g_pTaskManager->SetDrawEnable(TASK_SELECT_SCRIPT_DETAIL, 1);
    g_pTaskManager->SetDrawEnable(TASK_SELECT_SCRIPT_LIST, 1);
    g_pTaskManager->DeleteTask(TASK_SELECT_PLAYER);
    return;
  }
  if (any && (index != m_lastIndex || m_frameCounter == 0)) LoadPreview(index);
  Animate();
  // Covers a sixteenth of the remaining way each frame: from -128 the first step is 16, to -112,
  // the next 15, to -97.
  m_previewX += (kPreviewTravel - m_previewX) * kPreviewEase;
  // Reaches full opacity in 37 frames: 36 * 7 = 252, and the next step is cut to 255.
  m_previewAlpha = std::min(m_previewAlpha + kPreviewFadeStep, 255);
  m_lastIndex = index;
  ++m_frameCounter;
  if (m_choiceState > 0) ++m_choiceState;
}

void CSelectPlayer::Render() {
  if (g_pDirectGraphics != nullptr) {
    g_pDirectGraphics->SetBlendMode(kBlendAlpha);
    g_pDirectGraphics->SetTextureFilter(kFilterLinear);
  }
  DrawMenuBackground();
  if (m_preview != nullptr) {
    m_preview->DrawSprite(kPreviewTop, kPreviewTop, kPreviewEdge, kPreviewEdge,
                          kPreviewTravel + m_previewX, kPreviewY, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f,
                          0.0f, static_cast<uint32_t>(m_previewAlpha) << 24 | 0x00FFFFFFu,
                          kNoSecondColour);
  }
  if (m_records.empty()) {
    DrawScreenText(cp932::Lit(texts::kNoPlayers), kHeadingX, kHeadingY, kHeadingSize);
    return;
  }
  const PlayerInfoRecord* record = CursorRecord();
  if (record != nullptr && g_pTextTexture != nullptr) {
    SetColouring(255, 64, 64);
    // Made afresh on each call and owned here, hence the delete after drawing. Source and target
    // rectangles have the same size, so the text is not scaled.
    CTextureData* text = g_pTextTexture->CreateTextureWrapped(
        record->text, 0, 0, kTextWidth, kTextHeight, kTextSize, kGothic, kBold, 0, 0);
    const int32_t w = text->GetContentWidth(), h = text->GetContentHeight();
    text->DrawRect(0, 0, w, h, kTextX, kTextY, kTextX + w, kTextY + h, kOpaqueWhite,
                   kNoSecondColour);
    delete text;
    MenuColouring();
  }
  if (m_workEnable == 1) {
    DrawScreenText(FormatString(cp932::Lit(texts::kHeading).c_str(), m_page + 1, m_pageCount),
                   kHeadingX, kHeadingY, kHeadingSize);
  } else if (m_workEnable == 0) {
    // While the keys are elsewhere the counters stay at 0, so work starts again with the full key
    // delay and a newly loaded preview.
    m_frameCounter = 0;
    m_choiceState = 0;
  }
  DrawItems();
  DrawCursor();
  if (record != nullptr) {
    SetColouring(255, 64, 64);
    std::string path = record->archivePath.empty()
                           ? std::string()
                           : FormatString(texts::kArchiveTag, record->archivePath.c_str());
    path += ResolveRelativePath(m_entry.path, record->scriptPath);
    DrawScreenText(path, kPathX, kPathY, kPathSize);
    MenuColouring();
  }
  SetColouring(64, 255, 255);
  DrawScreenText(cp932::Lit(texts::kPageHint), kHintX, kHintY, kHintSize);
  MenuColouring();
}
