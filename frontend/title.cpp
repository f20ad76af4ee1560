#include "frontend/title.h"

#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "frontend/screen_common.h"
#include "frontend/select_script_list.h"
#include "platform/cp932.h"
#include "platform/dik_codes.h"
#include "platform/events.h"

namespace {

namespace texts {
// One row per item: its text and the description drawn under the menu.
const char* const kItems[CTitle::kRows][2] = {
    {"All", "全てのスクリプトを表示します"},
    {"Single", "単発再生形式のスクリプトを開始します"},
    {"Plural", "連続再生形式のスクリプトを開始します"},
    {"Stage", "ステージ形式のスクリプトを開始します"},
    {"Random", "ランダムにスクリプトを開始します"},
    {"Directory", "フォルダ構造のままスクリプトを表示します"},
    {"Quit", "クイルベインを終了します"},
};
const char* const kNowLoading = "Now Loading";
}  // namespace texts

const char* const kTitleImage = "img\\Title.png";
// The list types rows 0 to 4 open; row 5 is the folder view.
constexpr int32_t kRowListTypes[5] = {256, 0, 1, 2, 3};
constexpr int32_t kFolderRow = 5;

constexpr int kItemSize = 28;
constexpr int kDescriptionX = 48, kDescriptionY = 372, kDescriptionSize = 12;
constexpr int kLoadingX = 360, kLoadingY = 440, kLoadingSize = 32;
// Keys act from this frame count on (the key that opened the title is not taken again); the
// cancel keys a little earlier; the choice switches on the third frame after it.
constexpr int32_t kKeyFrames = 4;
constexpr int32_t kCancelFrames = 2;
constexpr int32_t kSwitchState = 2;
constexpr int kFadeFrames = 20;

// The zigzag: row i at x = 48 + 6 i + 12 (-1)^(i - 1), y = 154 + 30 i.
float RowX(int i) { return static_cast<float>(48 + 6 * i + (i % 2 == 0 ? -12 : 12)); }
float RowY(int i) { return static_cast<float>(154 + 30 * i); }

}  // namespace

bool OpenTitleList(int32_t row) {
  if (row < 0 || row > kFolderRow || g_pTaskManager == nullptr) return false;
  if (row == kFolderRow) {
    OpenFolderViewAsList(SavedFolder());
  } else {
    g_pTaskManager->AddTask(new CSelectScriptA_All(kRowListTypes[row]), TASK_SELECT_SCRIPT_LIST,
                            3, 3);
  }
  return true;
}

CTitle::CTitle() {
  Reset();
  SetGridSize(1, kRows);
  SetColouring(64, 64, 64);
  for (int i = 0; i < kRows; ++i) {
    AddItem(texts::kItems[i][0], kItemSize, 0, i, RowX(i), RowY(i), kItemSlideFourWays, 0);
  }
  MenuColouring();
  if (g_pTextureList != nullptr) {
    m_ownsImage = g_pTextureList->LoadTexture(kTitleImage, kImageColorKey, gfx::kFmtA8R8G8B8) == 1;
  }
  if (g_pSystem != nullptr) m_cursorRow = g_pSystem->GetSavedSelection().titleRow;
}

CTitle::~CTitle() { Leave(); }

void CTitle::LeavePlay() {
  if (m_ownsImage && g_pTextureList != nullptr) g_pTextureList->DeleteTexture(kTitleImage);
  if (g_pSystem != nullptr) g_pSystem->GetSavedSelection().titleRow = m_cursorRow;
  CMenuBase::LeavePlay();
}

void CTitle::Work() {
  UpdateCursor();
  if (m_choiceState > kSwitchState) {
    StartSceneFade(kFadeFrames);
    const int32_t row = m_chosenRow;
    OpenTitleList(row);
    g_pTaskManager->DeleteTask(TASK_TITLE);
    return;
  }
  const bool decide = MenuKeyState(VK_DECIDE) == KEY_PUSH;
  if (m_choiceState == 0 && decide && m_cursorRow >= 0 && m_cursorRow < kQuitRow &&
      m_frameCounter > kKeyFrames) {
    if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBack2Enable(1);
    m_chosenRow = m_cursorRow;
    m_choiceState = 1;
    return;
  }
  if (m_choiceState == 0 && decide && m_cursorRow == kQuitRow) {
    // The program ends through the message loop's own end, at once and from the first frame.
    plat::PostQuitMessage();
    return;
  }
  if (m_frameCounter > kCancelFrames &&
      (MenuKeyboardState(inp::dik::kEscape) == KEY_PULL || MenuKeyState(VK_CANCEL) == KEY_PULL)) {
    m_cursorColumn = m_columnCount - 1;
    m_cursorRow = m_rowCount - 1;
  }
  Animate();
  ++m_frameCounter;
  if (m_choiceState > 0) ++m_choiceState;
}

void CTitle::Render() {
  if (g_pDirectGraphics != nullptr) {
    g_pDirectGraphics->SetBlendMode(kBlendAlpha);
    g_pDirectGraphics->SetTextureFilter(kFilterLinear);
  }
  if (g_pTextureList != nullptr) {
    if (CTextureData* image = g_pTextureList->LookupTexture(kTitleImage)) {
      image->DrawRect(0, 0, 640, 480, 0, 0, 640, 480, kOpaqueWhite, kNoSecondColour);
    }
  }
  DrawItems();
  DrawCursor();
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBlendMode(kBlendAlpha);
  if (m_cursorRow >= 0 && m_cursorRow < kRows) {
    SetColouring(255, 64, 64);
    DrawScreenText(cp932::Lit(texts::kItems[m_cursorRow][1]), kDescriptionX, kDescriptionY,
                   kDescriptionSize);
    MenuColouring();
  }
  if (m_choiceState > 0) {
    SetColouring(64, 64, 64);
    DrawScreenText(texts::kNowLoading, kLoadingX, kLoadingY, kLoadingSize);
    MenuColouring();
  }
}
