/*
 * Loads a stage script's text, cuts out its main block and stores its shot, enemy and event blocks
 * in the play's cache for use by name. The constructor runs three steps in order, each needing the
 * one before: read the text, find the main block, register the named blocks. A failed step shows a
 * box, calls Fail() and ends the loading. Work then acts on the error or clear state each time it
 * runs.
 */
#include "stg/play/stage_script.h"

#include <cstring>

#include "base/pack_file.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "base/text_util.h"
#include "directx/direct_graphics.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "stg/play/stg_play_texts.h"
#include "stg/play/stg_system.h"

namespace texts = stg_play_texts;

namespace {

// The tasks a cleared stage stops, in this order.
constexpr int32_t kStoppedByClear[] = {TASK_STAGE_BACKGROUND, TASK_PLAYER, TASK_ENEMY,
                                       TASK_SHOT,             TASK_ITEM,   TASK_STAGE_SCRIPT};

void Box(const std::string& text, const char* caption) {
  plat::ShowMessageBox(plat::GameWindowOwner(), text, cp932::Lit(caption), plat::kMbOk);
}

std::string Fill(const char* format, const std::string& value) {
  // Only the first "%s" is replaced, and the value is never read as a format itself: "No %s!" with
  // "a.txt" finds it at 3 and gives "No a.txt!".
  const std::string& f = cp932::Lit(format);
  const size_t at = f.find("%s");
  return at == std::string::npos ? f : f.substr(0, at) + value + f.substr(at + 2);
}

// The next word of the text from `p` (see ReadNextWord); null at the end.
const char* NextWord(std::string& word, const char* p, const char* end) {
  return p < end ? ReadNextWord(word, p, end) : nullptr;
}

// One byte on, never past the end.
const char* StepOne(const char* p, const char* end) { return p < end ? p + 1 : end; }

}  // namespace

CSTGStageScriptKW::CSTGStageScriptKW(const std::string& path)
    : m_scriptPath(path), m_resourcePath(path) {
  // Set before anything is read, so these clip planes hold even when the script fails to load.
  if (g_pDirectGraphics != nullptr) {
    g_pDirectGraphics->m_nearPlane = 10.0;
    g_pDirectGraphics->m_farPlane = 1500.0;
  }
  std::string file_name = path;
  if (file_name.empty()) {
    file_name = plat::AppDirectory() + texts::kDefaultStageFolder +
                FormatString(texts::kDefaultStageName, 0);
  }
  if (!ReadFile(file_name) || !FindMainBlock() || !RegisterScriptBlocks()) return;
  if (g_pSTGSystem != nullptr) {
    g_pSTGSystem->RegisterResource(CSTGPlayState::kResourceScript, m_resourcePath);
  }
}

CSTGStageScriptKW::~CSTGStageScriptKW() = default;

// A loose file wins over the archive. The archive is the play's own in a stage play, else the
// default one.
bool CSTGStageScriptKW::ReadFile(const std::string& file_name) {
  CFile file;
  if (file.Open(file_name) == 1) {
    std::string text(file.GetSize(), '\0');
    // A short read leaves the text empty, which FindMainBlock then reports as having no main
    // block.
    if (file.Read(text.data(), static_cast<uint32_t>(text.size())) != text.size()) {
      text.clear();
    }
    m_source = text;
  } else {
    const bool stage_play = STGSystem() != nullptr && STGSystem()->m_stagePlay == 1;
    const std::string archive_path =
        plat::AppDirectory() +
        (stage_play ? STGSystem()->GetScriptArchivePath() : std::string(texts::kDefaultArchive));
    CPackFile archive;
    if (archive.Open(archive_path) != 1 || archive.LoadEntry(file_name) != 1) {
      Box(Fill(texts::kFileNotFound, m_scriptPath), texts::kCaptionScriptError);
      Fail();
      return false;
    }
    // Errors and the cache name the archive.
    m_scriptPath = archive_path;
    m_source.assign(reinterpret_cast<const char*>(archive.GetEntryData()), archive.GetEntrySize());
  }
  // The text ends at its first NUL, as a C string would.
  m_source.resize(std::strlen(m_source.c_str()));
  return true;
}

bool CSTGStageScriptKW::FindMainBlock() {
  const char* text = m_source.c_str();
  const char* end = text + m_source.size();
  std::string word;
  const char* p = text;
  while ((p = NextWord(word, p, end)) != nullptr) {
    if (word == texts::kMainBlockWord) break;
    // An empty word moves the search on by one byte, so it cannot stand still.
    if (word.empty()) p = StepOne(p, end);
  }
  if (p == nullptr) {
    Box(cp932::Lit(texts::kNoMainBlock), texts::kCaptionScriptError);
    Fail();
    return false;
  }
  std::string block;
  if (ExtractBracketText(block, p, "{", "}", end) == nullptr) {
    Box(cp932::Lit(texts::kMainBlockUnmatched), texts::kCaptionScriptError);
    Fail();
    return false;
  }
  m_mainBlock = block;
  // Counts the line breaks before the opening brace: a brace on the third line gives 2.
  m_lineOffset = CountLines(std::strchr(p, '{'));
  return true;
}

bool CSTGStageScriptKW::RegisterScriptBlocks() {
  // Without a play object there is no cache to fill, and this counts as success.
  if (g_pSTGSystem == nullptr) return true;
  CompiledScriptCache& cache = g_pSTGSystem->m_compiledScripts;
  // Registered earlier in the play: those blocks stay in use.
  if (cache.count(m_scriptPath) != 0) return true;

  const std::string copy = m_source;
  const char* text = copy.c_str();
  const char* end = text + copy.size();
  // Filled locally and stored only at the end, so a failure midway leaves no partial entry in the
  // cache.
  ScriptBlockMap blocks;
  std::string word;
  const char* p = text;
  while ((p = NextWord(word, p, end)) != nullptr) {
    int32_t kind = -1;
    if (word == "script_shot") kind = ScriptBlock::kShot;
    if (word == "script_enemy") kind = ScriptBlock::kEnemy;
    if (word == "script_event") kind = ScriptBlock::kEvent;
    if (kind < 0) {
      // Kept: any other word is passed with the one byte after it (never past the end).
      p = StepOne(p, end);
      continue;
    }
    std::string name;
    const char* after_name = NextWord(name, p, end);
    if (after_name == nullptr) after_name = end;
    // All three kinds share one map, so a shot and an enemy block of the same name also clash.
    if (blocks.count(name) != 0) {
      Box(Fill(texts::kDuplicateBlock, name), texts::kCaptionEnemyScriptError);
      Fail();
      return false;
    }
    std::string body;
    const char* after_block = ExtractBracketText(body, after_name, "{", "}", end);
    if (after_block == nullptr) {
      Box(Fill(texts::kBlockUnmatched, name), texts::kCaptionScriptError);
      Fail();
      return false;
    }
    ScriptBlock block;
    block.kind = kind;
    block.text = std::make_shared<const std::string>(body);
    // CountLines accepts only positions inside m_source, so the brace's offset in the copy is
    // carried over to it.
    block.lineOffset = CountLines(std::strchr(after_name, '{') - text + m_source.c_str());
    blocks[name] = std::move(block);
    // The search resumes behind the body, so block words nested inside it are not registered.
    p = after_block;
  }
  cache[m_scriptPath] = std::move(blocks);
  return true;
}

int32_t CSTGStageScriptKW::CountLines(const char* position) const {
  const char* text = m_source.c_str();
  if (position == nullptr || position < text || position > text + m_source.size()) return 0;
  int32_t lines = 0;
  for (const char* c = text; c < position; ++c) {
    if (*c == '\n') ++lines;
  }
  return lines;
}

void CSTGStageScriptKW::Work() {
  if (m_error == 1) {
    // Ends the play: this task is deleted inside the call.
    if (g_pSystem != nullptr) g_pSystem->EndScene(1);
    // The object is gone by now, so no member may be touched after the call.
    return;
  }
  // Reached only without an error, which takes precedence over a clear.
  if (m_clear == 1 && g_pTaskManager != nullptr) {
    for (int32_t id : kStoppedByClear) g_pTaskManager->SetWorkEnable(id, 0);
    if (CTaskWorkSpace* clear = g_pTaskManager->MakeTask(TASK_STAGE_CLEAR)) {
      g_pTaskManager->AddTask(clear, TASK_STAGE_CLEAR, 7, 6);
    }
    return;
  }
}
