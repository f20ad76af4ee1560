/*
 * Runs the screen on which the player spells a name for a replay from a grid of characters.
 * CNameEntryBase builds the grid, edits m_name and draws it; CReplayNameEntry adds the file path,
 * the save and the way out. Work moves the cursor first, then either saves from the end cell or
 * lets InputCharacter edit the name. A failed save keeps the screen and the name, so the player
 * can confirm again.
 */
#include "frontend/name_entry.h"

#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "directx/text_texture.h"
#include "frontend/replay_save.h"
#include "frontend/screen_common.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "stg/play/stg_system.h"

namespace {

namespace texts {
const char* const kNoName = "NONAME";
const char* const kCursor = "_";
const char* const kSaveFailed = "リプレイを保存できませんでした\n%s";
const char* const kSaveCaption = "ReplayError";
}  // namespace texts

// What each cell types, row by row. Columns 0 and 10 of row 4 both type 0.
const char* const kTyped[CNameEntryBase::kRows][CNameEntryBase::kColumns] = {
    {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P"},
    {"Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", ".", ",", ":", ";", "_", "@"},
    {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"},
    {"q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "+", "-", "/", "*", "=", "%"},
    {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "!", "?", "'", "\"", "$"},
    {"(", ")", "{", "}", "[", "]", "<", ">", "&", "\\", "|", "~", "^", " ", " ", "終"},
};
// What each cell shows. Kept: the cells that type a double quote and a backslash both show ￥.
const char* const kLabels[CNameEntryBase::kRows][CNameEntryBase::kColumns] = {
    {"Ａ", "Ｂ", "Ｃ", "Ｄ", "Ｅ", "Ｆ", "Ｇ", "Ｈ", "Ｉ", "Ｊ", "Ｋ", "Ｌ", "Ｍ", "Ｎ", "Ｏ", "Ｐ"},
    {"Ｑ", "Ｒ", "Ｓ", "Ｔ", "Ｕ", "Ｖ", "Ｗ", "Ｘ", "Ｙ", "Ｚ", "．", "，", "：", "；", "＿", "＠"},
    {"ａ", "ｂ", "ｃ", "ｄ", "ｅ", "ｆ", "ｇ", "ｈ", "ｉ", "ｊ", "ｋ", "ｌ", "ｍ", "ｎ", "ｏ", "ｐ"},
    {"ｑ", "ｒ", "ｓ", "ｔ", "ｕ", "ｖ", "ｗ", "ｘ", "ｙ", "ｚ", "＋", "－", "／", "＊", "＝", "％"},
    {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９", "０", "！", "？", "’", "￥", "＄"},
    {"（", "）", "｛", "｝", "［", "］", "＜", "＞", "＆", "￥", "｜", "～", "＾", " ", " ", "終了"},
};

constexpr int kItemSize = 18;
constexpr int kNameSize = 48;
constexpr int kNameX = 160, kNameY = 128;
constexpr int kCharacterWidth = 24;
// The cursor line is drawn while the name is shorter than this.
constexpr size_t kCursorLimit = 16;
constexpr uint32_t kCursorColour = 0x80FFFFFFu;
// Keys count only while m_frameCounter is above this; before that a press neither types nor saves,
// though the cursor already moves.
constexpr int32_t kKeyFrames = 4;

// Shared by InputCharacter and Work, so that both agree on which cell ends the entry.
bool OnEndCell(const CMenuBase& m) {
  return m.m_cursorColumn == CNameEntryBase::kEndColumn && m.m_cursorRow == CNameEntryBase::kEndRow;
}

}  // namespace

// Row and column index the table unchecked and must lie inside the grid.
const std::string& NameEntryTyped(int row, int column) { return cp932::Lit(kTyped[row][column]); }
const std::string& NameEntryLabel(int row, int column) { return cp932::Lit(kLabels[row][column]); }

void CNameEntryBase::Reset() {
  CMenuBase::Reset();
  // Sized before the loop, which assigns to existing cells.
  m_grid.assign(kRows, std::vector<std::string>(kColumns));
  SetGridSize(kColumns, kRows);
  SetColouring(64, 64, 64);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      m_grid[r][c] = NameEntryTyped(r, c);
      // AddItem takes the column before the row, the reverse of m_grid. Cells are 20 pixels apart:
      // column 15 of row 5 lies at 152 + 300 = 452 and 256 + 100 = 356.
      AddItem(NameEntryLabel(r, c), kItemSize, c, r, static_cast<float>(152 + 20 * c),
              static_cast<float>(256 + 20 * r), kItemSlideFourWays, 0);
    }
  }
  MenuColouring();
}

void CNameEntryBase::InputCharacter() {
  if (MenuKeyState(VK_DECIDE) == KEY_PUSH) {
    // Tested first, so the end cell's own text is not added to the name.
    if (OnEndCell(*this)) {
      // Confirming an empty name only fills in the default. Work has already passed over the save
      // for this press, so a second press is needed to save.
      if (m_name.empty()) m_name = texts::kNoName;
    } else if (m_name.size() < kMaxNameBytes && m_cursorRow >= 0 && m_cursorRow < kRows &&
               m_cursorColumn >= 0 && m_cursorColumn < kColumns) {
      m_name += m_grid[m_cursorRow][m_cursorColumn];
    }
  }
  // Every cell but the end one types a single byte, so dropping one byte removes one typed
  // character. When both keys are pushed in the same call, the character just added goes again.
  if (MenuKeyState(VK_CANCEL) == KEY_PUSH && !m_name.empty()) m_name.pop_back();
}

void CNameEntryBase::DrawName() {
  if (g_pTextTexture == nullptr) return;
  if (!m_name.empty()) {
    g_pTextTexture->DrawText(m_name, kNameX, kNameY, kNameSize, kOpaqueWhite, kGothic,
                             kNormalWeight, 0, 0);
  }
  // The cursor stands where the next character will go, 24 pixels per byte: after three characters
  // at 160 + 72 = 232. At 16 bytes it disappears.
  if (m_name.size() < kCursorLimit) {
    g_pTextTexture->DrawText(texts::kCursor,
                             kNameX + kCharacterWidth * static_cast<int>(m_name.size()), kNameY,
                             kNameSize, kCursorColour, kGothic, kNormalWeight, 0, 0);
  }
}

CReplayNameEntry::CReplayNameEntry(const std::string& path) : m_path(path) {
  CNameEntryBase::Reset();
  // Work stores the name after a successful save, so the next entry starts with it and can be
  // confirmed at once.
  if (g_pSystem != nullptr) m_name = g_pSystem->GetSavedSelection().replayName;
}

void CReplayNameEntry::Work() {
  // Moved first, so that a decision in the same call applies to the cell the cursor has just
  // reached.
  UpdateCursor();
  if (MenuKeyState(VK_DECIDE) == KEY_PUSH && m_frameCounter > kKeyFrames && !m_name.empty() &&
      OnEndCell(*this)) {
    // Cut at the first zero byte; without one, find gives npos and the whole name is kept.
    const std::string name = m_name.substr(0, m_name.find('\0'));
    CSTGSystem* play = STGSystem();
    // A missing play object is reported to the player just like a save that failed.
    if (play == nullptr || !play->SaveReplay(m_path, name)) {
      // The player learns that nothing was saved and may try again; an earlier file in the
      // slot is as it was.
      std::string text = cp932::Lit(texts::kSaveFailed);
      // The message must contain "%s": without it find gives npos and replace throws.
      text.replace(text.find("%s"), 2, m_path);
      plat::ShowMessageBox(plat::GameWindowOwner(), text, texts::kSaveCaption, plat::kMbOk);
      ++m_frameCounter;
      return;
    }
    // Remembered only after the save succeeded, and in the cut form that was written.
    if (g_pSystem != nullptr) g_pSystem->GetSavedSelection().replayName = name;
    // Work returns straight after this, so the confirming press does not also reach
    // InputCharacter.
    ReturnToScriptLists();
    return;
  }
  if (m_frameCounter > kKeyFrames) InputCharacter();
  Animate();
  ++m_frameCounter;
}

void CReplayNameEntry::Render() {
  if (g_pDirectGraphics != nullptr) {
    g_pDirectGraphics->SetBlendMode(kBlendAlpha);
    g_pDirectGraphics->SetTextureFilter(kFilterLinear);
  }
  // Drawn from back to front: the background would cover anything drawn before it, and the cursor
  // goes over the cells and the name.
  DrawMenuBackground();
  DrawItems();
  DrawName();
  DrawCursor();
}
