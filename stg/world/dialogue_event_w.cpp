/*
 * Runs one W-script dialogue scene as a task. The constructor registers the scene's commands,
 * prepares the text and runs @Initialize. After that Work advances the open text page or, with no
 * page, runs the script's main loop, whose commands change the portraits, the page and the step.
 * Work then moves the portraits and updates the window height, and Render draws portraits, window
 * and page in that order. LeavePlay lifts the holds the constructor put on the stage script and
 * the player.
 */
#include "stg/host/script_texts.h"
#include "stg/world/dialogue_event_w.h"

#include <algorithm>

#include "base/error_log.h"
#include "base/file.h"
#include "base/file_loader.h"
#include "base/pack_file.h"
#include "base/real_to_int.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "base/text_util.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "stg/host/play_field.h"
#include "stg/host/script_kw_base.h"
#include "stg/host/script_path.h"
#include "stg/world/dialogue_events.h"

namespace {

constexpr int32_t kPlayerHoldsFire = 2;
// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
using script_texts::kFileNotFound;
constexpr const char* kEntryDamaged = "アーカイブ[%s]の%sは壊れているため読み込めません。";

std::string WithoutBlanks(std::string text) {
  CWScriptBase::RemoveBlanks(text);
  return text;
}

void SetTaskValue(int32_t id, int32_t value) {
  if (g_pTaskManager != nullptr) g_pTaskManager->SetTaskValue(id, value);
}

}  // namespace

CSTGEventScript::CSTGEventScript(const std::string& name, const std::string& text, size_t start,
                                 size_t end)
    : m_blockStart(start) {
  SetRunningEventKind(kEventKindWScript);
  // Balanced by the leaving step whether or not the task manager takes the event.
  if (g_pTaskManager != nullptr) g_pTaskManager->SetWorkEnable(TASK_STAGE_SCRIPT, 0);
  // Each count is one more than the highest argument index ExecuteCommand reads for that name,
  // since it indexes the arguments without checking their number: SetGraphicRect takes a side and
  // four edges, so 5.
  RegisterCommand("SetChar", 2);
  RegisterCommand("DeleteChar", 1);
  RegisterCommand("MoveChar", 2);
  RegisterCommand("SetGraphicRect", 5);
  RegisterCommand("TextOut", 1);
  RegisterCommand("SetStep", 1);
  Reset();
  SetMainRange(start, end);
  SetScriptName(name);
  const int loaded = text.empty() ? LoadNamedText(name) : LoadFromMemory(text.data(), text.size());
  // m_loaded stays 0 here, which makes the first Work end the event and LeavePlay skip @Finalize.
  if (loaded == 0) return;
  m_loaded = 1;
  RunInitialize(start);
  waitCounter_ = kStartWait;
  SetTaskValue(TASK_PLAYER, kPlayerHoldsFire);
}

// Called here because in a base destructor the LeavePlay override and the members it clears would
// already be gone.
CSTGEventScript::~CSTGEventScript() { Leave(); }

void CSTGEventScript::LeavePlay() {
  if (g_pTaskManager != nullptr) g_pTaskManager->SetWorkEnable(TASK_STAGE_SCRIPT, 1);
  // @Finalize runs before the portraits are deleted, so its commands still find them, and whatever
  // it creates is deleted below.
  if (m_loaded != 0) RunFinalize(m_blockStart);
  SetTaskValue(TASK_PLAYER, 0);
  ClearRunningEventKind(this);
  m_page.reset();
  m_left.reset();
  m_right.reset();
}

int CSTGEventScript::LoadNamedText(const std::string& name) {
  const std::string path = plat::AppDirectory() + name;
  if (!IsScriptFileReadAllowed(path)) return 0;
  CFile file;
  // The open is only a test for a loose file, which wins over the archives; one that exists but
  // does not prepare is not looked for there.
  if (file.Open(path)) return LoadFromFile(path);
  // Not on disk: the entry of that name in the interpreter's own archive, then in the other
  // registered ones. The text keeps the event's name, so its boxes read as from a loose file.
  CPackFile own;
  if (own.Open(plat::AppDirectory() + GetArchiveName()) && own.LoadEntry(path) == 1) {
    return LoadFromMemory(reinterpret_cast<const char*>(own.GetEntryData()), own.GetEntrySize());
  }
  // A damaged entry ends the search: the other archives are not tried.
  if (own.IsEntryDamaged()) {
    LogLine(FormatString(cp932::Lit(kEntryDamaged).c_str(), GetArchiveName().c_str(), name.c_str()));
    return 0;
  }
  FileLoader packed;
  if (packed.LoadFromArchives(path) == 1) {
    return LoadFromMemory(reinterpret_cast<const char*>(packed.GetReadPointer()), packed.GetSize());
  }
  LogLine(FormatString(cp932::Lit(kFileNotFound).c_str(), path.c_str()));
  return 0;
}

bool CSTGEventScript::IsLeftSide(const std::string& argument) {
  return WithoutBlanks(argument) == "LEFT";
}

int CSTGEventScript::ExecuteCommand(const std::string& name,
                                    const std::vector<std::string>& arguments) {
  if (name == "SetChar") {
    std::unique_ptr<EventPortrait>& slot = IsLeftSide(arguments[0]) ? m_left : m_right;
    // An existing portrait keeps its place, state and rectangle and only changes its texture.
    if (slot == nullptr) {
      slot = std::make_unique<EventPortrait>(!IsLeftSide(arguments[0]), kWScriptPortraitStates);
    }
    // Blanks removed, as the common commands take the names they load textures under.
    slot->m_textureName = WithoutBlanks(arguments[1]);
    return 1;
  }
  if (name == "DeleteChar") {
    (IsLeftSide(arguments[0]) ? m_left : m_right).reset();
    return 1;
  }
  if (name == "MoveChar") {
    if (EventPortrait* p = Portrait(arguments[0])) {
      p->m_state = WithoutBlanks(arguments[1]) == "FRONT" ? kWScriptPortraitStates.front
                                                          : kWScriptPortraitStates.back;
    }
    return 1;
  }
  if (name == "SetGraphicRect") {
    EventPortrait* p = Portrait(arguments[0]);
    // Without a portrait the four arguments are not evaluated and no frame is waited.
    if (p == nullptr) return 1;
    for (int k = 0; k < 4; ++k) p->m_rect[k] = RealToInt(EvaluateArgument(arguments[1 + k]));
    return 0;  // kept: the script waits a frame after it
  }
  if (name == "TextOut") {
    // The page's constructor clears this script's running flag, and Work runs the page instead of
    // the main loop until it is done.
    m_page = std::make_unique<WScriptEventTextPage>(this, arguments[0]);
    return 0;
  }
  if (name == "SetStep") {
    m_step = RealToInt(EvaluateArgument(arguments[0]));
    return 1;
  }
  return ExecuteCommonCommand(name, arguments);
}

void CSTGEventScript::Work() {
  if (m_page != nullptr) {
    // The main loop does not run on the frame the page ends; it goes on with the next Work.
    if (!m_page->Work()) m_page.reset();
  } else if (m_loaded == 0 || RunMainLoop() == 0) {
    // A text that never loaded leaves in its first Work, a body that stopped at once.
    CSTGScriptKWBase::EndAfterError(ScriptHost::kWEvent,
                                    m_loaded == 0 ? ScriptPlace::kLoad : ScriptPlace::kLoop,
                                    m_loaded == 0);
    // Nothing of the event is touched after this request.
    if (g_pTaskManager != nullptr) g_pTaskManager->DeleteTask(m_taskId);
    return;
  }
  if (m_left != nullptr) m_left->Move();
  if (m_right != nullptr) m_right->Move();
  m_windowHeight = OpenEventWindow(m_windowHeight);
}

void CSTGEventScript::Render() {
  if (m_left != nullptr) m_left->Draw();
  if (m_right != nullptr) m_right->Draw();
  if (!DrawEventWindow(m_windowHeight)) return;
  if (m_page != nullptr) m_page->Draw();
}
