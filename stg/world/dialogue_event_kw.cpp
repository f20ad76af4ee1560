/*
 * Runs a dialogue scene as one task: a script block decides what happens, while the task shows
 * portraits, name plates and a text window. The constructor compiles the block, calls Initialize
 * and looks up MainLoop. Each frame Work then serves one of the open page, the choice menu, the
 * script or the wait count, so the script stands still while the reader is busy. Script commands
 * fill the slots through SetChar, SetNamePlate, ShowPage and ShowSelect, and Render draws what the
 * slots hold. AddEventTask refuses a second event while one exists.
 */
#include "stg/world/dialogue_event_kw.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "base/file.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "base/system_task.h"
#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "directx/text_texture.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/app_dir.h"
#include "stg/host/builtin_table.h"
#include "stg/host/play_field.h"
#include "stg/host/script_path.h"
#include "stg/world/dialogue_events.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/stg_task_shot.h"

namespace {

constexpr int kBlendAlpha = 1;
constexpr int kFilterPoint = 5;
constexpr const char* kSystemImage = "img\\System.png";
// The plates' backing strip of the system image (kept as drawn: one pixel off the text
// window's strip).
constexpr int32_t kBackingSource[4] = {1, 24, 126, 34};
constexpr uint32_t kOpaqueText = 0xFFFFFFFFu;

// Name plates: fade steps and where they stand, measured from the play area's bottom and from
// its left or right edge.
constexpr int32_t kPlateFadeStep = 4;
constexpr int32_t kPlateFadeInFull = 252;
// A frame count, not an alpha: the plate goes when its fade has reached 255 - 60 * 4 = 15.
constexpr int32_t kPlateGoneAt = 60;
constexpr int32_t kPlateEdge = 32;     // the image and the small text
constexpr int32_t kBigTextEdge = 48;
constexpr int32_t kPlateRise = 94;     // the image's and the big text's bottom
constexpr int32_t kSmallTextRise = 114;
constexpr int32_t kBackingMargin = 4;
constexpr int32_t kSmallTextSize = 14;
constexpr int32_t kBigTextSize = 20;
constexpr int kGothicFace = 1;
constexpr int kBold = 1;

// The choice menu.
constexpr int32_t kSelectTimeout = 600;
constexpr int32_t kSelectKeyAfter = 30;
constexpr int32_t kAlphaStep = 32;
constexpr int32_t kAlphaMax = 255;

// White with the alpha in the top byte: 128 gives 0x80FFFFFF. The alpha must stay within 0 to 255,
// as 256 would be shifted out and give 0.
uint32_t AlphaColor(int32_t alpha) { return (static_cast<uint32_t>(alpha) << 24) | 0x00FFFFFFu; }

void SetTaskValue(int32_t id, int32_t value) {
  if (g_pTaskManager != nullptr) g_pTaskManager->SetTaskValue(id, value);
}

}  // namespace

// ---- Name plates ----

EventNamePlate::EventNamePlate(int32_t side, int32_t color, const std::string& small_text,
                               const std::string& big_text)
    : m_side(side) {
  // Without the text renderer both texts stay null, and Draw then shows nothing for this plate.
  if (g_pTextTexture == nullptr) return;
  SetEventTextColor(color);
  m_smallText.reset(g_pTextTexture->CreateTexture(small_text, kSmallTextSize, kGothicFace, kBold, 0, 0));
  m_bigText.reset(g_pTextTexture->CreateTexture(big_text, kBigTextSize, kGothicFace, kBold, 0, 0));
}

// Keeps only the texture's name. Draw looks it up anew each time, so the plate stays invisible
// while the list has no such texture.
EventNamePlate::EventNamePlate(int32_t side, const std::string& texture_name)
    : m_image(1), m_textureName(texture_name), m_side(side) {}

EventNamePlate::~EventNamePlate() = default;

// Advances the fade by one frame; false tells the event to drop the plate.
bool EventNamePlate::Work() {
  if (m_fadingOut == 0) {
    // Count 63 gives 252, and from 64 on the alpha is 255, so the multiplication never runs past
    // the range.
    m_alpha = m_frameCounter > kPlateFadeInFull / kPlateFadeStep ? 255 : m_frameCounter * kPlateFadeStep;
  } else {
    m_alpha = std::max(255 - m_frameCounter * kPlateFadeStep, 0);
    // Tested for equality, so the fade-out needs a count that has not yet passed 60 when it
    // begins.
    if (m_frameCounter == kPlateGoneAt) return false;
  }
  // A plate left standing for ever stops counting rather than overflow.
  if (m_frameCounter < std::numeric_limits<int32_t>::max()) ++m_frameCounter;
  return true;
}

void EventNamePlate::Draw() const {
  CDirectGraphics* g = g_pDirectGraphics;
  if (g == nullptr || g_pTextureList == nullptr) return;
  g->SetTextureFilter(kFilterPoint);
  g->SetBlendMode(kBlendAlpha);
  const PlayFieldRect& area = kPlayField;
  const int32_t right_edge = area.left + area.width;
  const int32_t bottom = area.Bottom();
  const bool right = m_side != 0;
  const uint32_t color = AlphaColor(m_alpha);
  if (m_image != 0) {
    CTextureData* t = g_pTextureList->FindTexture(m_textureName);
    if (t == nullptr) return;
    const int32_t w = t->GetWidth(), h = t->GetHeight();
    // A right-hand plate is anchored by its right edge: an image 120 wide starts 152 pixels before
    // the area's right edge and ends 32 before it.
    const int32_t l = right ? right_edge - w - kPlateEdge : area.left + kPlateEdge;
    t->DrawRect(0, 0, w, h, l, bottom - h - kPlateRise, l + w, bottom - kPlateRise, color, 0);
    return;
  }
  if (m_smallText == nullptr || m_bigText == nullptr) return;
  const int32_t wb = m_bigText->GetContentWidth(), hb = m_bigText->GetContentHeight();
  const int32_t ws = m_smallText->GetContentWidth(), hs = m_smallText->GetContentHeight();
  const int32_t big_left = right ? right_edge - wb - kBigTextEdge : area.left + kBigTextEdge;
  const int32_t small_left = right ? right_edge - ws - kPlateEdge : area.left + kPlateEdge;
  const int32_t big_top = bottom - hb - kPlateRise, big_bottom = bottom - kPlateRise;
  const int32_t small_top = bottom - hs - kSmallTextRise, small_bottom = bottom - kSmallTextRise;
  if (CTextureData* strip = g_pTextureList->FindTexture(kSystemImage)) {
    // Drawn before the texts so that it lies behind them. It spans the wider reach of the two
    // texts plus the margin, at three quarters of their alpha: 255 gives 191.
    strip->DrawRect(kBackingSource[0], kBackingSource[1], kBackingSource[2], kBackingSource[3],
                    std::min(big_left, small_left) - kBackingMargin, small_top - 1,
                    std::max(big_left + wb, small_left + ws) + kBackingMargin,
                    big_bottom + kBackingMargin, AlphaColor(m_alpha * 3 / 4), 0);
  }
  m_bigText->DrawRect(0, 0, wb, hb, big_left, big_top, big_left + wb, big_bottom, color, 0);
  m_smallText->DrawRect(0, 0, ws, hs, small_left, small_top, small_left + ws, small_bottom, color, 0);
}

// ---- The choice menu ----

CSTGEventScriptKW::Select::Select(const std::string& first, const std::string& second) {
  Reset();
  SetGridSize(1, 2);
  for (const std::string* answer : {&first, &second}) {
    // Only the first laid-out line of an answer is kept; each menu row has room for one.
    m_answers.push_back(LayoutEventText(*answer, EventColorCodes::kKW).front());
  }
  SetFontStyle(0, 1, 0, 0);
  const PlayFieldRect& area = kPlayField;
  const float x = static_cast<float>(area.left + kTextIndent);
  const int32_t rises[2] = {kFirstLineRise, kSecondLineRise};
  for (int row = 0; row < 2; ++row) {
    // The text colour is shared state, so it is set before each item is added and put back to the
    // defaults after the loop.
    SetEventTextColor(m_answers[row].color);
    AddItem(m_answers[row].text, kTextSize, 0, row, x, static_cast<float>(area.Bottom() - rises[row]),
            kItemSlideSideways, 0);
  }
  SetDefaultEventTextColors();
}

// Returns false once an answer is settled, and writes the choice only then: 1 for the upper row, 2
// for the lower. The cursor moves first, so a move made in the same frame as the shot key still
// counts. The key is ignored until the counter passes 30; once it passes 600, the row under the
// cursor is taken without a key.
bool CSTGEventScriptKW::Select::Step(int32_t* choice) {
  UpdateCursor();
  if (m_counter > kSelectTimeout ||
      (EventKeyState(VK_SHOT) == KEY_PUSH && m_counter > kSelectKeyAfter)) {
    *choice = m_cursorRow + 1;
    return false;
  }
  Animate();
  // From 0 this gives 32, 64 and so on to 224, then 255 on the eighth step, where the clamp stops
  // 256.
  m_alpha = std::min(m_alpha + kAlphaStep, kAlphaMax);
  ++m_counter;
  return true;
}

void CSTGEventScriptKW::Select::Draw() {
  CDirectGraphics* g = g_pDirectGraphics;
  if (g == nullptr) return;
  const PlayFieldRect& area = kPlayField;
  g->SetBlendMode(kBlendAlpha);
  g->SetTextureFilter(kFilterPoint);
  // The viewport is narrowed to the text window, so answers sliding in sideways are cut off at its
  // edges.
  g->SetViewport(area.left + kTextWindowInset, area.Bottom() - kTextWindowRise, kTextWindowWidth,
                 kTextWindowHeight);
  DrawItems();
  DrawCursor();
  if (g_pSTGSystem != nullptr) g_pSTGSystem->SetViewport(0);
}

// ---- The event ----

CSTGEventScriptKW::CSTGEventScriptKW(const std::string& path, std::shared_ptr<const std::string> text,
                                     std::shared_ptr<const std::string> block, int32_t line_offset) {
  m_scriptPath = path;
  m_lineOffset = line_offset;
  SetRunningEventKind(kEventKindKW);
  // A null block becomes an empty source, because the compile step dereferences the pointer.
  m_source = block != nullptr ? std::move(block) : std::make_shared<const std::string>();
  // Reads the file only if the caller passed no text. A failure sets m_end and leaves without a
  // machine; the first Work then deletes the task before it would use one.
  if (text == nullptr) {
    CFile file;
    std::string bytes;
    if (!IsScriptFileReadAllowed(path) || file.Open(path) != 1) {
      m_end = 1;
      return;
    }
    bytes.assign(file.GetSize(), '\0');
    if (!bytes.empty() && file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) {
      m_end = 1;
      return;
    }
    text = std::make_shared<const std::string>(std::move(bytes));
  }
  m_text = std::move(text);

  // Without a play (tests of the scene alone) the types live for the program, as they must
  // outlive every value of the machine.
  static kw::script_type_manager s_types_of_no_play;
  kw::script_type_manager* types =
      g_pSTGSystem != nullptr ? &g_pSTGSystem->m_scriptTypeManager : &s_types_of_no_play;
  m_engine = CompileForKind(STGScriptKind::kEvent, types, *m_source);
  if (m_engine->get_error()) {
    ShowCompileError();
    EndAfterError(ScriptPlace::kLoad);
    return;
  }
  if (!StartOrEndScript()) return;
  if (!CallEvent("Initialize")) {
    EndAfterError(ScriptPlace::kInitialize);
    return;
  }
  m_mainLoop = FindEvent("MainLoop");
  // Work counts this down before the first MainLoop call, whereas Initialize has already run.
  m_wait = kStartWait;
  // Comes last, so a script that failed to start does not set the player's value. LeavePlay puts
  // it back to 0.
  SetTaskValue(TASK_PLAYER, kPlayerHoldsFire);
}

// Leaves here, while the members and this class's LeavePlay still exist; in a base destructor both
// would be gone.
CSTGEventScriptKW::~CSTGEventScriptKW() { Leave(); }

void CSTGEventScriptKW::LeavePlay() {
  // A file that could not be read leaves no machine: nothing to finalise.
  if (m_machine != nullptr && m_ended == 0 && !m_machine->get_repeat_call() &&
      PlayStillLives()) {
    // Skipped while a call is still suspended, so a scene that stops in StageClear never runs
    // Finalize. It comes before the slots are emptied, so the script can still reach its portraits
    // and plates.
    CallEvent("Finalize");
  }
  m_page.reset();
  m_menu.reset();
  m_left.reset();
  m_right.reset();
  m_leftName.reset();
  m_rightName.reset();
  SetTaskValue(TASK_PLAYER, 0);
  ClearRunningEventKind(this);
  DeleteOwnedEffects();
}

// One frame of the scene. The script continues on the frame after a page or menu closes. With
// m_wait at 3, three frames count down to 0 and the fourth resumes the script; 0 or less resumes
// it on the next frame.
void CSTGEventScriptKW::Work() {
  if (m_end != 0 || m_ended != 0) {
    if (m_ended != 0) EndInNextWork();
    if (g_pTaskManager != nullptr) g_pTaskManager->DeleteTask(m_taskId);
    return;
  }
  if (m_page != nullptr) {
    // The page writes into the event's own lines, so Render can keep showing them after the page
    // is gone.
    if (!m_page->Work(&m_line1, &m_line2)) m_page.reset();
  } else if (m_menu != nullptr) {
    if (!m_menu->Step(&m_choice)) m_menu.reset();
  } else if (m_wait < 1) {
    // A suspended call is resumed where it stopped; otherwise MainLoop starts again from its top.
    if (m_machine->get_repeat_call()) {
      m_machine->resume();
    } else {
      m_machine->call(m_mainLoop);
    }
    if (m_machine->get_error()) {
      ShowRuntimeError();
      EndAfterError(ScriptPlace::kLoop);
      if (g_pTaskManager != nullptr) g_pTaskManager->DeleteTask(m_taskId);
      return;
    }
  } else {
    --m_wait;
  }
  // Portraits, plates and the window keep moving whatever the script is waiting for.
  if (m_left != nullptr) m_left->Move();
  if (m_right != nullptr) m_right->Move();
  if (m_leftName != nullptr && !m_leftName->Work()) m_leftName.reset();
  if (m_rightName != nullptr && !m_rightName->Work()) m_rightName.reset();
  m_windowHeight = OpenEventWindow(m_windowHeight);
  if (m_stageClearRequested == 1) {
    // Marked as started before the call, so it happens once. It must stay the last step, since no
    // member may be touched afterwards.
    m_stageClearRequested = 2;
    StartStageClear();  // may delete this event
  }
}

// The global function of the same name needs its leading colons; without them this method would
// call itself.
void CSTGEventScriptKW::StartStageClear() {
  // The event stops first, then the stage's tasks.
  if (g_pTaskManager == nullptr) return;
  g_pTaskManager->SetWorkEnable(TASK_EVENT, 0);
  ::StartStageClear();
}

void CSTGEventScriptKW::Render() {
  if (m_ended != 0) return;
  if (m_left != nullptr) m_left->Draw();
  if (m_right != nullptr) m_right->Draw();
  if (m_leftName != nullptr) m_leftName->Draw();
  if (m_rightName != nullptr) m_rightName->Draw();
  // No text is drawn until the window reports that it is ready; portraits and plates show before
  // that.
  if (!DrawEventWindow(m_windowHeight)) return;
  if (m_page != nullptr) {
    m_page->Draw();
  } else if (m_menu != nullptr) {
    m_menu->Draw();
  } else {
    DrawEventLines(m_line1, m_line2.text.empty() ? nullptr : &m_line2, kOpaqueText, &SetEventTextColor);
  }
}

// Side 0 is left, any other value right. An existing portrait only changes its texture, so its
// state and rectangle stay as MoveChar and SetGraphicRect left them.
void CSTGEventScriptKW::SetChar(int32_t side, const std::string& texture_name) {
  std::unique_ptr<EventPortrait>& slot = side == 0 ? m_left : m_right;
  if (slot == nullptr) slot = std::make_unique<EventPortrait>(side != 0, kKWPortraitStates);
  slot->m_textureName = texture_name;
}

void CSTGEventScriptKW::DeleteChar(int32_t side) { (side == 0 ? m_left : m_right).reset(); }

// Replaces the plate at once, without a fade; null just empties the slot.
void CSTGEventScriptKW::SetNamePlate(int32_t side, std::unique_ptr<EventNamePlate> plate) {
  std::unique_ptr<EventNamePlate>& slot = side == 0 ? m_leftName : m_rightName;
  slot.reset();
  slot = std::move(plate);
}

// Only starts the fade; Work empties the slot when it is over. Without a plate nothing happens.
void CSTGEventScriptKW::DeleteName(int32_t side) {
  if (EventNamePlate* plate = (side == 0 ? m_leftName : m_rightName).get()) plate->StartFadeOut();
}

void CSTGEventScriptKW::ShowPage(const std::string& text, int32_t mode, int32_t frames) {
  m_page = std::make_unique<EventTextPage>(text, mode, frames);
}

void CSTGEventScriptKW::ShowSelect(const std::string& first, const std::string& second) {
  m_menu = std::make_unique<Select>(first, second);
}

// The constructor already runs Initialize, before the task is added, so a lookup of TASK_EVENT
// from there finds nothing. True means the task was added, even if its file could not be read.
bool AddEventTask(const std::string& path, std::shared_ptr<const std::string> text,
                  std::shared_ptr<const std::string> block, int32_t line_offset) {
  if (g_pTaskManager == nullptr || g_pTaskManager->GetTask(TASK_EVENT) != nullptr) return false;
  auto* event = new CSTGEventScriptKW(path, std::move(text), std::move(block), line_offset);
  return g_pTaskManager->AddTask(event, TASK_EVENT, 0, 6) == 1;
}

bool AddEventFromScriptBlock(const std::string& path, std::shared_ptr<const std::string> text,
                             const ScriptBlock& block) {
  if (!AddEventTask(path, std::move(text), block.text, block.lineOffset)) return false;
  // Reached only when the event was added; a refused one leaves the enemy shots alone.
  if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->TurnAllEnemyShotsToItems();
  return true;
}
