// The built-ins of the dialogue event's own table (portraits, name plates, pages, the choice,
// waiting, the end and the stage clear) and the stage kind's CreateEventFromScript. The text
// commands, Wait, Select and StageClear suspend the machine; when the event resumes it, the same
// call runs again with the resuming flag and only finishes (Select then gives the choice).
#include <memory>
#include <string>

#include "base/real_to_int.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "base/text_util.h"
#include "directx/texture_list.h"
#include "script/kw_machine.h"
#include "stg/host/builtin_table.h"
#include "stg/host/builtin_values.h"
#include "stg/host/script_texts.h"
#include "stg/host/stg_play_state.h"
#include "stg/world/dialogue_event_kw.h"

namespace {

using namespace builtin_values;

// The unknown block's message of CreateEventFromScript.
using script_texts::kUnknownEventBlock;

// The event whose script calls; null for a machine without one (a table test's bare machine).
CSTGEventScriptKW* Event(kw::script_machine* m) {
  CSTGScriptKWBase* host = CSTGScriptKWBase::FromMachine(m);
  return host != nullptr ? static_cast<CSTGEventScriptKW*>(host) : nullptr;
}

value* SetChar(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEventScriptKW* e = Event(m)) e->SetChar(I(a[0]), Text(a[1]));
  return Void(r);
}
value* DeleteChar(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEventScriptKW* e = Event(m)) e->DeleteChar(I(a[0]));
  return Void(r);
}
// FRONT (2) brings the portrait to the front; any other position sets it back.
value* MoveChar(value* r, kw::script_machine* m, int, value* a) {
  CSTGEventScriptKW* e = Event(m);
  EventPortrait* p = e != nullptr ? e->Portrait(I(a[0])) : nullptr;
  if (p != nullptr) p->m_state = I(a[1]) == kKWPortraitStates.front ? kKWPortraitStates.front : kKWPortraitStates.back;
  return Void(r);
}
value* SetGraphicRect(value* r, kw::script_machine* m, int, value* a) {
  CSTGEventScriptKW* e = Event(m);
  EventPortrait* p = e != nullptr ? e->Portrait(I(a[0])) : nullptr;
  if (p != nullptr) {
    for (int k = 0; k < 4; ++k) p->m_rect[k] = I(a[1 + k]);
  }
  return Void(r);
}
value* SetNameFromText(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEventScriptKW* e = Event(m)) {
    const int32_t side = I(a[0]);
    e->SetNamePlate(side, nullptr);  // the old plate goes before the new one is rendered
    e->SetNamePlate(side, std::make_unique<EventNamePlate>(side != 0 ? 1 : 0, I(a[1]), Text(a[2]), Text(a[3])));
  }
  return Void(r);
}
value* SetNameFromTexture(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEventScriptKW* e = Event(m)) {
    const int32_t side = I(a[0]);
    e->SetNamePlate(side, std::make_unique<EventNamePlate>(side != 0 ? 1 : 0, Text(a[1])));
  }
  return Void(r);
}
value* DeleteName(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEventScriptKW* e = Event(m)) e->DeleteName(I(a[0]));
  return Void(r);
}
value* SetStep(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEventScriptKW* e = Event(m)) e->m_step = I(a[0]);
  return Void(r);
}

// A page, then the script waits until the page has been read.
value* ShowPage(value* r, kw::script_machine* m, int32_t mode, int32_t frames, const value& text) {
  if (m->get_resuming()) return Void(r);
  CSTGEventScriptKW* e = Event(m);
  if (e == nullptr) return Void(r);
  e->ShowPage(Text(text), mode, frames);
  m->suspend();
  return Void(r);
}
value* TextOut(value* r, kw::script_machine* m, int, value* a) {
  return ShowPage(r, m, EventTextPage::kModeKey, 0, a[0]);
}
value* TextOutB(value* r, kw::script_machine* m, int, value* a) {
  return ShowPage(r, m, EventTextPage::kModeTimed, I(a[0]), a[1]);
}
value* TextOutC(value* r, kw::script_machine* m, int, value* a) {
  return ShowPage(r, m, EventTextPage::kModeTimedThenKey, I(a[0]), a[1]);
}

value* Select(value* r, kw::script_machine* m, int, value* a) {
  CSTGEventScriptKW* e = Event(m);
  if (m->get_resuming()) {
    *r = value(m->get_type_manager()->get_real_type(),
               static_cast<double>(e != nullptr ? e->m_choice : 1));
    return r;
  }
  if (e == nullptr) return Void(r);
  e->ShowSelect(Text(a[0]), Text(a[1]));
  m->suspend();
  return Void(r);
}

value* Wait(value* r, kw::script_machine* m, int, value* a) {
  if (m->get_resuming()) return Void(r);
  CSTGEventScriptKW* e = Event(m);
  if (e == nullptr) return Void(r);
  e->m_wait = I(a[0]);
  m->suspend();
  return Void(r);
}

// The rest of "MainLoop" still runs; the event goes on its next frame.
value* End(value* r, kw::script_machine* m, int, value*) {
  if (CSTGEventScriptKW* e = Event(m)) e->m_end = 1;
  return Void(r);
}

// Suspends for good (a resumption suspends again); the stage clear itself is started by the
// event's Work once the machine has returned, because ending the play from inside the machine
// would delete the event, and its machine, under the running call.
value* StageClear(value* r, kw::script_machine* m, int, value*) {
  CSTGEventScriptKW* e = Event(m);
  if (e == nullptr) return Void(r);
  if (e->m_stageClearRequested == 0) e->RequestStageClear();
  m->suspend();
  return Void(r);
}


// True while a dialogue event (task 1012) exists.
value* OnEvent(value* r, kw::script_machine* m, int, value*) {
  const bool on = g_pTaskManager != nullptr && g_pTaskManager->GetTask(TASK_EVENT) != nullptr;
  *r = value(m->get_type_manager()->get_boolean_type(), on);
  return r;
}

// The stage script's: a KW event from a block of the stage file.
value* CreateEventFromScript(value* r, kw::script_machine* m, int, value* a) {
  CSTGScriptKWBase* host = CSTGScriptKWBase::FromMachine(m);
  if (host == nullptr || g_pSTGSystem == nullptr) return Void(r);
  const CompiledScriptCache& cache = g_pSTGSystem->m_compiledScripts;
  auto file = cache.find(host->m_scriptPath);
  if (file == cache.end()) return Void(r);
  if (g_pTaskManager != nullptr && g_pTaskManager->GetTask(TASK_EVENT) != nullptr) return Void(r);
  const std::string name = Text(a[0]);
  auto block = file->second.find(name);
  if (block == file->second.end()) {
    host->m_ended = 1;
    m->raise_error(FillText(kUnknownEventBlock, {name}));
    return Void(r);
  }
  AddEventFromScriptBlock(host->m_scriptPath, host->m_text, block->second);
  return Void(r);
}

const BuiltinBinding kRows[] = {
    {"SetChar", 2, K("ev"), &SetChar},
    {"DeleteChar", 1, K("ev"), &DeleteChar},
    {"MoveChar", 2, K("ev"), &MoveChar},
    {"SetGraphicRect", 5, K("ev"), &SetGraphicRect},
    {"SetNameFromText", 4, K("ev"), &SetNameFromText},
    {"SetNameFromTexture", 2, K("ev"), &SetNameFromTexture},
    {"DeleteName", 1, K("ev"), &DeleteName},
    {"SetStep", 1, K("ev"), &SetStep},
    {"TextOut", 1, K("ev"), &TextOut},
    {"TextOutA", 1, K("ev"), &TextOut},
    {"TextOutB", 2, K("ev"), &TextOutB},
    {"TextOutC", 2, K("ev"), &TextOutC},
    {"Select", 2, K("ev"), &Select},
    {"Wait", 1, K("ev"), &Wait},
    {"End", 0, K("ev"), &End},
    {"StageClear", 0, K("ev"), &StageClear},
    {"OnEvent", 0, K("en pl st"), &OnEvent},
    {"CreateEventFromScript", 1, K("st"), &CreateEventFromScript},
};

}  // namespace

extern const BuiltinBindingList kDialogueEventBuiltins = QV_BINDING_LIST(kRows);
