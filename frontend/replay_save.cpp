/*
 * Asks after a play whether to save its replay, then lets the user pick one of ten slots and hands
 * that slot's path to the name entry. The question stays alive but stopped and hidden while the
 * slots are shown, so a cancel there can bring it back. Both screens take their facts from the
 * stage-play system in their constructors, so it must still hold the finished play when they are
 * made. Keys are ignored for the first frames of each screen.
 */
#include "frontend/replay_save.h"

#include "base/file_name.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "base/text_util.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "frontend/name_entry.h"
#include "frontend/screen_common.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "stg/play/stg_system.h"

namespace {

namespace texts {
const char* const kYes = "はい";
const char* const kNo = "いいえ";
const char* const kQuestion = "リプレイを保存しますか？";
const char* const kContinued = "Continueしたので";
const char* const kCannotSave = "リプレイの保存はできません。";
const char* const kChooseSlot = "保存場所を選択してください";
const char* const kScript = "Script：%s";
}  // namespace texts

// Keys count from this frame on, so the key that opened a screen is not taken again.
constexpr int32_t kKeyFrames = 4;
constexpr int kQuestionItemSize = 32;
constexpr int kQuestionTextSize = 32;
constexpr int kSlotItemSize = 16;
constexpr int kSlotTextSize = 24;

bool Pushed(int32_t key) { return MenuKeyState(key) == KEY_PUSH; }

}  // namespace

void ReturnToScriptLists() {
  if (g_pSystem != nullptr) g_pSystem->EndScene(1);
}

CBReplaySave::CBReplaySave() {
  Reset();
  SetGridSize(1, 2);
  const CSTGPlayState* play = g_pSTGSystem;
  // Read once here, and Work and Render follow this copy. With no play the value is 0, which leads
  // to the refusal text.
  m_recorded = play != nullptr ? play->m_recording : 0;
  if (m_recorded == 1) {
    AddItem(cp932::Lit(texts::kYes), kQuestionItemSize, 0, 0, 256, 256, kItemSlideSideways, 0);
    AddItem(cp932::Lit(texts::kNo), kQuestionItemSize, 0, 1, 256, 300, kItemSlideSideways, 0);
  }
}

void CBReplaySave::Work() {
  if (m_recorded == 1) {
    UpdateCursor();
    // The counter is tested before it is raised, so after a reset to 0 five calls ignore the key
    // and the sixth, with the counter at 5, takes it.
    if (Pushed(VK_DECIDE) && m_cursorRow == 0 && m_frameCounter > kKeyFrames) {
      g_pTaskManager->AddTaskByType(TASK_REPLAY_SAVE_SELECT, 0);
      // The question is only paused and hidden, not deleted, because a cancel in the slot screen
      // switches it on again.
      g_pTaskManager->SetWorkEnable(TASK_REPLAY_SAVE, 0);
      g_pTaskManager->SetDrawEnable(TASK_REPLAY_SAVE, 0);
      m_frameCounter = 0;
      return;
    }
    // Cancel leaves from either row, while decide leaves only from the "no" row.
    if (((Pushed(VK_DECIDE) && m_cursorRow == 1) || Pushed(VK_CANCEL)) &&
        m_frameCounter > kKeyFrames) {
      ReturnToScriptLists();
      return;
    }
    Animate();
    ++m_frameCounter;
    return;
  }
  // With nothing to save there are no items and no cursor to move, and decide is the one key that
  // leaves.
  if (Pushed(VK_DECIDE) && m_frameCounter > kKeyFrames) {
    ReturnToScriptLists();
    return;
  }
  ++m_frameCounter;
}

void CBReplaySave::Render() {
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBlendMode(kBlendAlpha);
  DrawMenuBackground();
  if (m_recorded == 1) {
    DrawScreenText(cp932::Lit(texts::kQuestion), 128, 180, kQuestionTextSize, kNormalWeight);
    DrawItems();
    DrawCursor();
    return;
  }
  DrawScreenText(cp932::Lit(texts::kContinued), 96, 180, kQuestionTextSize, kNormalWeight);
  DrawScreenText(cp932::Lit(texts::kCannotSave), 96, 220, kQuestionTextSize, kNormalWeight);
}

// Reads all ten slots once and builds a row text for each. The rows are not refreshed while the
// screen is open.
CReplaySaveSelect::CReplaySaveSelect()
    : m_rowTexts(kSlots), m_slotHeaders(kSlots) {
  Reset();
  SetGridSize(1, kSlots);
  const CSTGSystem* play = STGSystem();
  m_scriptFile = play != nullptr ? play->GetMainScriptPath() : std::string();
  const std::string identity = play != nullptr ? play->GetReplayIdentity() : std::string();
  for (int i = 0; i < kSlots; ++i) {
    ReplayHeader header;
    std::string replay_name;
    const std::string path = plat::AppDirectory() + ReplaySlotPath(m_scriptFile, i);
    switch (ReadReplayForList(path, header, replay_name)) {
      case ReplayListRead::kUnreadable:
        m_rowTexts[i] = FormatString("%.2d NODATA", i);
        break;
      // The row text stays empty here, unlike the NODATA rows, and the slot's header stays blank.
      case ReplayListRead::kNoHeader:
        break;
      case ReplayListRead::kHeader:
        // A replay of another script or title counts as no data. Its header is not kept, so its
        // player name is never offered as a default.
        if (header.identity != identity) {
          m_rowTexts[i] = FormatString("%.2d NODATA", i);
          break;
        }
        m_rowTexts[i] = ReplaySlotRowText(i, header, replay_name);
        m_slotHeaders[i] = header;
        break;
    }
  }
  for (int i = 0; i < kSlots; ++i) {
    // The remainder gives the row and the quotient the page: slot 3 is row 3 of page 0 at y = 64 +
    // 20 * 3 = 124. Work reverses this with row + 10 * page, so both must change together.
    AddItem(m_rowTexts[i], kSlotItemSize, 0, i % 10, 48, static_cast<float>(64 + 20 * (i % 10)),
            kItemSlideFourWays, i / 10);
  }
}

void CReplaySaveSelect::Work() {
  UpdateCursor();
  if (Pushed(VK_DECIDE) && m_frameCounter > kKeyFrames) {
    const int slot = m_cursorRow + 10 * m_page;
    const std::string path = ReplaySlotPath(m_scriptFile, slot);
    if (g_pSystem != nullptr && slot >= 0 && slot < kSlots) {
      std::string& name = g_pSystem->GetSavedSelection().replayName;
      // A name already in the saved selection wins; only an empty one is filled with the player
      // name of the replay in the chosen slot.
      if (name.empty()) name = m_slotHeaders[slot].playerName;
    }
    // The name entry gets the path before the two tasks are deleted. The last deletion is of this
    // screen's own task, so nothing of the object is used after it.
    g_pTaskManager->AddTask(new CReplayNameEntry(path), TASK_REPLAY_NAME_ENTRY, 3, 3);
    g_pTaskManager->DeleteTask(TASK_REPLAY_SAVE);
    g_pTaskManager->DeleteTask(TASK_REPLAY_SAVE_SELECT);
    return;
  }
  if (Pushed(VK_CANCEL) && m_frameCounter > kKeyFrames) {
    g_pTaskManager->SetWorkEnable(TASK_REPLAY_SAVE, 1);
    g_pTaskManager->SetDrawEnable(TASK_REPLAY_SAVE, 1);
    if (auto* question = dynamic_cast<CMenuBase*>(g_pTaskManager->GetTask(TASK_REPLAY_SAVE))) {
      // The wait starts over, so the cancel press that closed the slots does not also answer the
      // question.
      question->m_frameCounter = 0;
    }
    g_pTaskManager->DeleteTask(TASK_REPLAY_SAVE_SELECT);
    return;
  }
  Animate();
  ++m_frameCounter;
}

void CReplaySaveSelect::Render() {
  if (g_pDirectGraphics != nullptr) {
    g_pDirectGraphics->SetBlendMode(kBlendAlpha);
    g_pDirectGraphics->SetTextureFilter(kFilterLinear);
  }
  DrawMenuBackground();
  DrawScreenText(cp932::Lit(texts::kChooseSlot), 32, 8, kSlotTextSize, kNormalWeight);
  DrawScreenText(FormatString(cp932::Lit(texts::kScript).c_str(),
                              GetFileNameWithExtension(m_scriptFile).c_str()),
                 64, 32, kSlotTextSize, kNormalWeight);
  DrawItems();
  DrawCursor();
}
