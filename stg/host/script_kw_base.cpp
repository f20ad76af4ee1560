#include "stg/host/script_kw_base.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "base/error_log.h"
#include "base/file_loader.h"
#include "base/file_name.h"
#include "base/text_util.h"
#include "directx/texture_list.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "stg/host/script_path.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace {

namespace texts {
const char* const kErrorCaption = "ScriptError「%s」";
const char* const kErrorText = "%s(%d行目)\n↓\n%s\n～～～";
const char* const kIncludeCaption = "ScriptError";
const char* const kIncludeInvalid = "#include_functionが不正です";
const char* const kIncludeMissing = "#include_functionで置換するファイル[%s]が見つかりません";
const char* const kIncludeMissingLong = "#include_functionで置換するファイルが見つかりません";
}  // namespace texts

// The error texts were formatted into 256-byte buffers.
constexpr size_t kErrorTextLimit = 255;
// The excerpt of the failing line: at most this many bytes of the block from the line's start.
constexpr size_t kExcerptLength = 126;
// File paths from this length on are left out of the missing-file message.
constexpr size_t kLongPath = 256;

// One character from i: two bytes for a lead byte (but never past the end).
size_t Step(const std::string& s, size_t i) {
  if (cp932::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) return i + 2;
  return i + 1;
}

void ShowIncludeError(const std::string& text) {
  plat::ShowMessageBox(plat::GameWindowOwner(), text, cp932::Lit(texts::kIncludeCaption));
}

}  // namespace

CSTGScriptKWBase::CSTGScriptKWBase() : m_play(g_pSTGSystem) {}

bool CSTGScriptKWBase::PlayStillLives() const { return g_pSTGSystem == m_play; }

CSTGScriptKWBase::~CSTGScriptKWBase() {
  DeleteOwnedEffects();
  // The machine runs the engine's code: it goes first.
  m_machine.reset();
}

void CSTGScriptKWBase::DeleteOwnedEffects() {
  // A leaving effect's step may make or delete effects of this script: the ids are taken first.
  std::vector<int32_t> owned;
  owned.swap(m_ownedEffects);
  if (g_pSTGTaskEffect != nullptr) {
    for (int32_t id : owned) g_pSTGTaskEffect->DeleteEffect(id);
  }
}

int32_t CSTGScriptKWBase::CountLines(size_t position) const {
  if (m_text == nullptr) return 0;
  const std::string& t = *m_text;
  int32_t lines = 0;
  for (size_t i = 0; i < t.size() && i <= position; i = Step(t, i)) {
    if (t[i] == '\n') ++lines;
  }
  return lines;
}

ScriptErrorText FormatScriptError(const std::string& script_path, const std::string& source,
                                  int32_t line_offset, const std::string& message, int32_t line) {
  // The start of line `line`: each line feed stepped over counts one; a line below 1 and the
  // first line start at the first byte, a line past the end at the end.
  size_t start = 0;
  for (int32_t counter = 1; counter < line && start < source.size();) {
    bool feed = source[start] == '\n';
    start = Step(source, start);
    if (feed) ++counter;
  }
  std::string excerpt = source.substr(std::min(start, source.size()), kExcerptLength);
  excerpt.resize(std::strlen(excerpt.c_str()));  // the excerpt ends at a zero byte
  ScriptErrorText out;
  out.caption = FillText(texts::kErrorCaption, {script_path});
  out.text = FillText(texts::kErrorText,
                      {message, std::to_string(static_cast<int64_t>(line_offset) + line), excerpt});
  if (out.caption.size() > kErrorTextLimit) out.caption.resize(kErrorTextLimit);
  if (out.text.size() > kErrorTextLimit) out.text.resize(kErrorTextLimit);
  return out;
}

int CSTGScriptKWBase::ShowErrorBox(const std::string& message, int32_t line) {
  static const std::string kNone;
  ScriptErrorText e = FormatScriptError(m_scriptPath, m_source != nullptr ? *m_source : kNone,
                                        m_lineOffset, message, line);
  return plat::ShowMessageBox(plat::GameWindowOwner(), e.text, e.caption);
}

void CSTGScriptKWBase::ShowCompileError() {
  if (m_engine == nullptr) return;
  ShowErrorBox(m_engine->get_error_message(), m_engine->get_error_line());
}

int CSTGScriptKWBase::ShowRuntimeError() {
  int answer = 0;
  if (m_machine != nullptr && m_machine->get_interrupted()) {
    // Stopped for the program's end: no box holds the end up, the log names file and line.
    static const std::string kNone;
    ScriptErrorText e = FormatScriptError(m_scriptPath, m_source != nullptr ? *m_source : kNone,
                                          m_lineOffset, m_machine->get_error_message(),
                                          m_machine->get_error_line());
    LogLine(e.caption + " " + e.text.substr(0, e.text.find('\n')));
  } else if (m_machine != nullptr) {
    answer = ShowErrorBox(m_machine->get_error_message(), m_machine->get_error_line());
  }
  m_ended = 1;
  return answer;
}

ErrorEnd CSTGScriptKWBase::EndAfterError(ScriptHost host, ScriptPlace place, bool in_next_work) {
  const ScriptErrorRow& row = ScriptErrorRowOf(host);
  ErrorEnd end = in_next_work ? ScriptErrorInNextWork(host, place) : ScriptErrorAt(host, place);
  // Where the error was found only the ends of that moment are carried out; the others wait
  // for the host's next Work.
  if (!in_next_work && EndsInNextWork(end)) return end;
  if (end == ErrorEnd::kPlayNow || end == ErrorEnd::kPlayNextWork) {
    if (g_pSTGSystem != nullptr && g_pSTGSystem->EndPlay()) return end;
    // No scene to end (no system task): in its next Work the object goes as a failed one of
    // its kind goes.
    if (!in_next_work || row.failedWork != ErrorEnd::kObjectNextWork) return end;
    end = ErrorEnd::kObjectNextWork;
  }
  switch (end) {
    case ErrorEnd::kFieldNow:
      if (g_pSTGSystem != nullptr) g_pSTGSystem->StopRecording();
      if (row.clearsShotsFirst) {
        if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->DeleteAllShots();
        if (g_pSTGTaskEnemy != nullptr) g_pSTGTaskEnemy->DeleteAllEnemies();
      } else {
        if (g_pSTGTaskEnemy != nullptr) g_pSTGTaskEnemy->DeleteAllEnemies();
        if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->DeleteAllShots();
      }
      break;
    case ErrorEnd::kObjectNow:
    case ErrorEnd::kObjectNextWork:
      if (row.stopsRecording && g_pSTGSystem != nullptr) g_pSTGSystem->StopRecording();
      break;
    default:
      break;
  }
  return end;
}

ErrorEnd CSTGScriptKWBase::EndAfterError(ScriptPlace place) {
  m_ended = 1;
  m_errorPlace = place;
  return EndAfterError(ErrorHost(), place, false);
}

bool CSTGScriptKWBase::StartScript() {
  if (m_engine == nullptr) {
    m_ended = 1;
    return false;
  }
  if (m_engine->get_error()) {
    ShowCompileError();
    m_ended = 1;
    return false;
  }
  m_machine = std::make_unique<kw::script_machine>(m_engine.get());
  m_machine->set_owner(this);
  m_machine->run();
  if (m_machine->get_error()) {
    ShowRuntimeError();
    return false;
  }
  return true;
}

bool CSTGScriptKWBase::StartOrEndScript() {
  if (StartScript()) return true;
  EndAfterError(m_machine == nullptr ? ScriptPlace::kLoad : ScriptPlace::kTop);
  return false;
}

bool CSTGScriptKWBase::CallEvent(const std::string& name) {
  if (m_ended != 0 || m_machine == nullptr) return false;
  m_machine->call(name);
  if (m_machine->get_error()) {
    ShowRuntimeError();
    return false;
  }
  return true;
}

bool CSTGScriptKWBase::CallEvent(kw::event_handle event) {
  if (m_ended != 0 || m_machine == nullptr) return false;
  m_machine->call(event);
  if (m_machine->get_error()) {
    ShowRuntimeError();
    return false;
  }
  return true;
}

kw::event_handle CSTGScriptKWBase::FindEvent(const std::string& name) const {
  return m_machine != nullptr ? m_machine->find_event(name) : kw::event_handle();
}

bool CSTGScriptKWBase::HasEvent(const std::string& name) const {
  return m_machine != nullptr && m_machine->has_event(name);
}

std::string CSTGScriptKWBase::GetScriptDirectory() const {
  std::string folder = GetFileDirectory(m_scriptPath);
  const size_t cut = plat::AppDirectory().size();
  return folder.size() > cut ? folder.substr(cut) : std::string();
}

void CSTGScriptKWBase::SetTexture(const std::string& name) {
  m_textureName.clear();
  if (g_pTextureList != nullptr && g_pTextureList->FindTexture(name) != nullptr) {
    m_textureName = name;
  }
}

CTextureData* CSTGScriptKWBase::GetTexture() const {
  if (m_textureName.empty() || g_pTextureList == nullptr) return nullptr;
  return g_pTextureList->LookupTexture(m_textureName);
}

void CSTGScriptKWBase::RemoveOwnedEffect(int32_t id) {
  auto it = std::find(m_ownedEffects.begin(), m_ownedEffects.end(), id);
  if (it != m_ownedEffects.end()) m_ownedEffects.erase(it);
}

std::string CSTGScriptKWBase::ExpandIncludeFunction(const char* text, size_t length,
                                                    const std::string& keyword) {
  std::string result(text, length);
  std::vector<std::string> included;
  std::unordered_set<std::string> included_names;
  const std::string& app = plat::AppDirectory();
  // Where the next word is read from. After a change the scan would start again at the first
  // byte; when the change lies at or after the directive the scan found, the text before it is
  // the same and so is every word read there: the scan goes on from where it read the directive.
  size_t scan = 0;
  for (;;) {
    const char* begin = result.c_str();
    std::string word;
    const char* after = ReadNextWord(word, begin + scan, begin + result.size());
    if (after == nullptr) return result;
    const size_t word_end = static_cast<size_t>(after - begin);
    if (word != keyword) {
      scan = word_end < result.size() ? Step(result, word_end) : result.size();
      continue;
    }
    // The directive: from the keyword through the second double quote, comments skipped.
    const size_t start = word_end - word.size();
    size_t name_start = std::string::npos;
    size_t name_end = std::string::npos;
    for (size_t i = start; i < result.size();) {
      if (result[i] == '/' && i + 1 < result.size() && result[i + 1] == '/') {
        size_t feed = result.find('\n', i + 2);
        i = feed == std::string::npos ? result.size() : feed + 1;
      } else if (result[i] == '/' && i + 1 < result.size() && result[i + 1] == '*') {
        size_t close = result.find("*/", i + 2);
        if (close == std::string::npos) break;
        i = close + 2;
      } else if (result[i] == '"') {
        if (name_start == std::string::npos) {
          name_start = i + 1;
          ++i;
        } else {
          name_end = i;
          break;
        }
      } else {
        i = Step(result, i);
      }
    }
    if (name_end == std::string::npos) {
      ShowIncludeError(cp932::Lit(texts::kIncludeInvalid));
      return std::string();
    }
    const std::string name = result.substr(name_start, name_end - name_start);
    const std::string directive = result.substr(start, name_end + 1 - start);
    const size_t first = result.find(directive);
    const size_t resume = first == start ? scan : 0;

    if (included_names.count(name) != 0) {
      result = ReplaceAll(result, directive, std::string());
      scan = resume;
      continue;
    }
    std::string path = name.find(".\\") != std::string::npos ? ResolveRelativePath(m_scriptPath, name)
                                                            : app + name;
    FileLoader loader;
    if (!IsScriptFileReadAllowed(path) || loader.Load(path) == 0) {
      ShowIncludeError(path.size() >= kLongPath
                           ? cp932::Lit(texts::kIncludeMissingLong)
                           : FillText(texts::kIncludeMissing, {path}));
      return std::string();
    }
    const char* bytes = reinterpret_cast<const char*>(loader.GetReadPointer());
    std::string inserted(bytes, strnlen(bytes, loader.GetSize()));
    if (included.size() >= kMaxIncludedFiles ||
        result.size() - directive.size() + inserted.size() > kMaxExpandedText) {
      ShowIncludeError(cp932::Lit(texts::kIncludeInvalid));
      return std::string();
    }
    result.replace(first, directive.size(), inserted);
    included.push_back(name);
    included_names.insert(name);
    scan = resume;
  }
}
