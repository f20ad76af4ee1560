/*
 * Shows one chosen script and starts its play, afresh or from a replay. The constructor prepares
 * the preview and text textures, and LoadReplayList fills the menu, whose item 0 is the normal
 * play and whose later items match m_replayPaths. After decide, Work counts m_startState up, then
 * either opens the player select, putting itself to sleep, or calls StartPlay. The player select
 * comes back by setting m_startFlag and switching this task's work on. Render has two looks,
 * chosen by whether the task has the keys.
 */
#include "frontend/select_script_detail.h"

#include <algorithm>

#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "base/text_util.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "directx/text_texture.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "frontend/play_starter.h"
#include "frontend/replay_list.h"
#include "frontend/screen_common.h"
#include "frontend/select_player.h"
#include "frontend/select_script_list.h"
#include "platform/cp932.h"
#include "platform/dik_codes.h"

namespace {

namespace texts {
const char* const kNormalPlay = "通常Play";
const char* const kArchiveName = "[%s] %s";
const char* const kTypes[3] = {"(Single)", "(Plural)", "(Stage)"};
// The two hints by skip mode: 0, then any other.
const char* const kHints[2][2] = {
    {"決定        ： 自機選択", "決定 + Skip ： 自機選択省略"},
    {"決定        ： 自機選択省略", "決定 + Skip ： 自機選択"},
};
}  // namespace texts

const char* const kNameTexture = "ScriptName";
const char* const kTypeTexture = "ScriptType";
const char* const kTextTexture = "ScriptText";
// The lists' paths begin with "script\", which the name leaves out.
constexpr size_t kScriptPrefixLength = 7;
// A saved list with this text, which also stands in when there is no system task, rules out
// skipping the player select.
constexpr const char* kNullPlayerList = "NULL";

constexpr int32_t kKeyFrames = 4;
// Decide sets the state to 1, two more frames bring it to 3, and the frame after that acts on it.
constexpr int32_t kStartState = 2;
constexpr int kFadeFrames = 20;
constexpr int kPlayFadeFrames = 60;
constexpr int kNameSize = 16;
constexpr int kTextSize = 18;
constexpr int kTextWidth = 320, kTextHeight = 240;
constexpr int kItemSize = 16;
constexpr float kItemX = 24.0f, kItemTop = 256.0f;
constexpr int kReplayRowStep = 18;
constexpr int kNameX = 16, kNameY = 256;
constexpr int kTypeX = 32, kTypeY = 272;
constexpr int kTextX = 24, kTextY = 300;
constexpr int kHintX = 16, kHintY1 = 448, kHintY2 = 462, kHintSize = 12;
// The preview's part of its image and where it stands.
constexpr int32_t kPreviewRight = 191, kPreviewBottom = 223;
constexpr float kPreviewX = 480.0f, kPreviewY = 360.0f;
// Full alpha with each colour at 0x40 of 0xFF, about a quarter, so the menu stands out while this
// screen has the keys.
constexpr uint32_t kPreviewDimmed = 0xFF404040u;

// Cuts seven characters without checking what they are: "script\\a.txt" becomes "a.txt", and a
// path of seven or fewer becomes empty.
std::string WithoutScriptPrefix(const std::string& path) {
  return path.size() > kScriptPrefixLength ? path.substr(kScriptPrefixLength) : std::string();
}

// Counts the first frame of a press as well, so Skip pressed in the same frame as decide is
// noticed.
bool IsDown(int32_t state) { return state == KEY_PUSH || state == KEY_HOLD; }

void DrawAtOwnSize(const char* name, int x, int y) {
  if (g_pTextureList == nullptr) return;
  CTextureData* t = g_pTextureList->LookupTexture(name);
  if (t == nullptr) return;
  const int32_t w = t->GetContentWidth(), h = t->GetContentHeight();
  t->DrawRect(0, 0, w, h, x, y, x + w, y + h, kOpaqueWhite, kNoSecondColour);
}

}  // namespace

// An entry a.txt of script\pack.dat shows as "[pack.dat] a.txt", a loose script\a.txt as "a.txt".
std::string ScriptDisplayName(const ScriptEntry& entry) {
  return entry.inArchive == 1 ? FormatString(texts::kArchiveName,
                                             WithoutScriptPrefix(entry.path).c_str(),
                                             entry.entryName.c_str())
                              : WithoutScriptPrefix(entry.path);
}

CSelectScriptB::CSelectScriptB(const ScriptEntry& entry, int32_t list_type)
    : m_listType(list_type), m_entry(entry) {
  Reset();
  m_startFlag = 0;
  if (g_pTextureList != nullptr && !m_entry.image.empty()) {
    // Has to live until LoadTexture returns, as the image of an archived script may lie in the
    // same archive.
    ArchiveHold archive(m_entry.inArchive == 1 ? m_entry.path : std::string());
    m_previewName = m_entry.image;
    // Ownership is noted only for a result of 1; LeavePlay leaves an image that others loaded in
    // the list.
    m_ownsPreview =
        g_pTextureList->LoadTexture(m_previewName, kImageColorKey, gfx::kFmtA8R8G8B8) == 1;
  }
  if (g_pTextTexture == nullptr) return;
  const std::string name = ScriptDisplayName(m_entry);
  SetColouring(255, 64, 64);
  AddOwnTexture(kNameTexture, g_pTextTexture->CreateTexture(name, kNameSize, m_fontFace, m_bold,
                                                            m_italic, m_underline));
  // The range check guards the three-element array; a type outside it gives an empty label.
  const std::string type =
      m_entry.type >= 0 && m_entry.type < 3 ? texts::kTypes[m_entry.type] : std::string();
  SetColouring(255, 64, 255);
  AddOwnTexture(kTypeTexture, g_pTextTexture->CreateTexture(type, kNameSize, m_fontFace, m_bold,
                                                            m_italic, m_underline));
  // Placed before the third texture so that the description takes the menu's colours instead of
  // the type label's.
  MenuColouring();
  AddOwnTexture(kTextTexture, g_pTextTexture->CreateTextureWrapped(
                                  m_entry.text, 0, 0, kTextWidth, kTextHeight, kTextSize,
                                  m_fontFace, m_bold, m_italic, m_underline));
}

// On a result of 1 the list owns the texture and its name is kept for deletion in LeavePlay.
// Otherwise the texture still belongs to this function and is freed here.
void CSelectScriptB::AddOwnTexture(const char* name, CTextureData* texture) {
  if (g_pTextureList->AddTexture(name, texture) == 1) {
    m_ownTextures.push_back(name);
  } else {
    delete texture;
  }
}

// Run from this destructor, while the override of LeavePlay can still be reached.
CSelectScriptB::~CSelectScriptB() { Leave(); }

void CSelectScriptB::LeavePlay() {
  if (g_pTextureList != nullptr) {
    for (const std::string& name : m_ownTextures) g_pTextureList->DeleteTexture(name);
    if (m_ownsPreview) g_pTextureList->DeleteTexture(m_previewName);
  }
  CMenuBase::LeavePlay();
}

void CSelectScriptB::LoadReplayList() {
  // Comes before the clear, while the items whose textures are to be deleted still exist.
  // Rebuilding from nothing lets the list be loaded repeatedly.
  DeleteItemTextures();
  m_items.clear();
  m_replayPaths.clear();
  m_itemsPerPage = kItemsPerPage;
  m_columnCount = 1;
  m_rowCount = 1;
  const std::vector<ReplayListEntry> replays = FindScriptReplays(m_entry);
  AddItem(cp932::Lit(texts::kNormalPlay), kItemSize, 0, 0, kItemX, kItemTop, kItemSlideFourWays, 0);
  if (m_listType != CSelectScriptA_Base::kListRandom) {
    // Starts at 1 because item 0 is the normal play. Replay k = 7 goes to page 1, row 1, at y 256
    // + 18 = 274, and its path is m_replayPaths[6].
    int32_t k = 1;
    for (const ReplayListEntry& r : replays) {
      m_replayPaths.push_back(r.path);
      AddItem(ReplayListRowText(r.label, r.header, r.replayName), kItemSize, 0, k % m_itemsPerPage,
              kItemX, kItemTop + static_cast<float>(kReplayRowStep * (k % m_itemsPerPage)),
              kItemSlideFourWays, k / m_itemsPerPage);
      ++k;
    }
  }
  const int32_t n = static_cast<int32_t>(m_items.size());
  m_rowCount = std::min(m_itemsPerPage, n);
  m_pageCount = n / m_itemsPerPage + 1;
}

void CSelectScriptB::Work() {
  UpdateCursor();
  ResetPacing();
  if (m_startState > kStartState) {
    if (m_playerSelect == 1) {
      // The new screen gets its own priorities and works on this script's entry. This task is put
      // to sleep rather than deleted, since the player select returns to it on both cancel and
      // choice.
      g_pTaskManager->AddTask(new CSelectPlayer(m_listType, m_entry), TASK_SELECT_PLAYER, 3, 3);
      g_pTaskManager->SetWorkEnable(TASK_SELECT_SCRIPT_DETAIL, 0);
      g_pTaskManager->SetDrawEnable(TASK_SELECT_SCRIPT_DETAIL, 0);
      g_pTaskManager->SetDrawEnable(TASK_SELECT_SCRIPT_LIST, 0);
      // Without this the first Work after a cancel would open the player select again; the frame
      // counter restarts the key delay.
      m_startState = 0;
      m_frameCounter = 0;
      StartSceneFade(kFadeFrames);
      return;
    }
    StartPlay(m_itemsPerPage * m_page + m_cursorRow);
    return;
  }
  // Set by the player select once a player is stored, so the play starts without a second decide
  // or delay.
  if (m_startFlag == 1) {
    StartPlay(m_itemsPerPage * m_page + m_cursorRow);
    return;
  }
  if (m_startState == 0 && MenuKeyState(VK_DECIDE) == KEY_PUSH && m_frameCounter > kKeyFrames) {
    if (m_rowCount == 0) return;
    const int32_t index = m_itemsPerPage * m_page + m_cursorRow;
    if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBack2Enable(1);
    m_startState = 1;
    const int32_t mode = g_pSystem != nullptr ? g_pSystem->GetOptionRecord().playerSelectSkipMode : 0;
    const bool held = IsDown(MenuKeyState(VK_SKIP));
    // In mode 0 holding Skip leaves out the player select, in mode 1 not holding it does; other
    // modes do not skip.
    bool skip = (mode == 0 && held) || (mode == 1 && !held);
    const std::string chosen_for =
        g_pSystem != nullptr ? g_pSystem->GetSavedSelection().chosenPlayerList : kNullPlayerList;
    // The stored player is reused only if it was chosen for the same list text: one picked under
    // "SORAN" does not serve a script whose text is "TELVIA", and the select opens.
    if (chosen_for == kNullPlayerList || chosen_for != m_entry.player) skip = false;
    // Only the normal play asks for a player. A cursor on item 2 goes straight to StartPlay with
    // m_replayPaths[1].
    m_playerSelect = index == 0 && !skip ? 1 : 0;
    return;
  }
  if (m_frameCounter > kKeyFrames &&
      (MenuKeyState(VK_CANCEL) == KEY_PULL || MenuKeyboardState(inp::dik::kEscape) == KEY_PULL)) {
    // Hands the keys back to the list but keeps this task and its drawing, so Render changes to
    // the name, type and description.
    g_pTaskManager->SetWorkEnable(TASK_SELECT_SCRIPT_LIST, 1);
    g_pTaskManager->SetWorkEnable(TASK_SELECT_SCRIPT_DETAIL, 0);
    m_startState = 0;
    m_frameCounter = 0;
    return;
  }
  Animate();
  ++m_frameCounter;
  if (m_startState > 0) ++m_startState;
}

// Called from Work with the cursor's item; on success this task is deleted, on failure it is put
// back to waiting.
void CSelectScriptB::StartPlay(int32_t index) {
  // The replay of an item; the first item plays afresh.
  const std::string replay =
      index >= 1 && index - 1 < static_cast<int32_t>(m_replayPaths.size()) ? m_replayPaths[index - 1]
                                                                           : std::string();
  if (!StartScriptPlay(m_entry, index >= 1 ? &replay : nullptr)) {
    UndoStart();
    return;
  }
  // The list sleeps through the play without its textures (and shows its cursor's entry again
  // when it wakes).
  if (CTaskWorkSpace* list = g_pTaskManager->GetTask(TASK_SELECT_SCRIPT_LIST)) list->Suspend();
  StartSceneFade(kPlayFadeFrames);
  g_pTaskManager->SetDrawEnable(TASK_SELECT_SCRIPT_LIST, 0);
  m_frameCounter = 0;
  m_startState = 0;
  // Deletes this object, so the members are reset before it and nothing follows.
  g_pTaskManager->DeleteTask(TASK_SELECT_SCRIPT_DETAIL);
}

// Returns the keys to the list, not to this menu, after a play that could not start.
void CSelectScriptB::UndoStart() {
  g_pTaskManager->DeleteTask(TASK_STG_SYSTEM);
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBack2Enable(0);
  // Left at 1 it would start the play again the next time this task works, without any key.
  m_startFlag = 0;
  g_pTaskManager->SetWorkEnable(TASK_SELECT_SCRIPT_LIST, 1);
  g_pTaskManager->SetWorkEnable(TASK_SELECT_SCRIPT_DETAIL, 0);
  // Shown again, once: after the player select it was hidden, after a direct start it shows.
  if (m_drawEnable < 1) g_pTaskManager->SetDrawEnable(TASK_SELECT_SCRIPT_DETAIL, 1);
  m_startState = 0;
  m_frameCounter = 0;
}

void CSelectScriptB::Render() {
  CDirectGraphics* graphics = g_pDirectGraphics;
  if (graphics != nullptr) {
    graphics->SetBlendMode(kBlendAlpha);
    graphics->SetTextureFilter(kFilterPoint);
  }
  const bool has_keys = m_workEnable == 1;
  gfx::Device* device = graphics != nullptr ? graphics->GetDevice() : nullptr;
  if (device != nullptr) {
    // The preview is drawn without blending or alpha test; both are switched on again below for
    // the text and menu drawn after it.
    device->SetRenderState(gfx::kRsAlphaBlendEnable, 0);
    device->SetRenderState(gfx::kRsAlphaTestEnable, 0);
  }
  if (m_listType != CSelectScriptA_Base::kListRandom && g_pTextureList != nullptr &&
      !m_previewName.empty()) {
    if (CTextureData* preview = g_pTextureList->LookupTexture(m_previewName)) {
      preview->DrawSprite(0, 0, kPreviewRight, kPreviewBottom, kPreviewX, kPreviewY, 0.5f, 1.0f,
                          1.0f, 0.0f, 0.0f, 0.0f, has_keys ? kPreviewDimmed : kOpaqueWhite,
                          kNoSecondColour);
    }
  }
  if (device != nullptr) {
    device->SetRenderState(gfx::kRsAlphaBlendEnable, 1);
    device->SetRenderState(gfx::kRsAlphaTestEnable, 1);
  }
  // Without the keys the screen is a plain description of the script, and the return keeps the
  // menu, cursor and hints from being drawn over it.
  if (!has_keys) {
    if (m_listType != CSelectScriptA_Base::kListRandom) {
      DrawAtOwnSize(kNameTexture, kNameX, kNameY);
      DrawAtOwnSize(kTypeTexture, kTypeX, kTypeY);
      DrawAtOwnSize(kTextTexture, kTextX, kTextY);
    }
    return;
  }
  DrawItems();
  DrawCursor();
  SetColouring(64, 255, 255);
  const int32_t mode = g_pSystem != nullptr ? g_pSystem->GetOptionRecord().playerSelectSkipMode : 0;
  const auto& hints = texts::kHints[mode != 0 ? 1 : 0];
  DrawScreenText(cp932::Lit(hints[0]), kHintX, kHintY1, kHintSize);
  DrawScreenText(cp932::Lit(hints[1]), kHintX, kHintY2, kHintSize);
  MenuColouring();
}
