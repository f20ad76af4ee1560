/*
 * Cuts a host's script text into blocks, reading it word by word while BlockScanRules decides how
 * far each scan moves on. TakeMainBlock puts the main block's text and line offset in the host,
 * and MainBlockMap copies these together with the host's engine, so the engine has to be set
 * between the two calls. ScanNamedBlocks reads the same text again from its first byte and adds
 * the named blocks to a map. A failed step sets the host's ended flag.
 */
#include "stg/host/script_blocks.h"

#include <cstring>

#include "base/text_util.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "stg/host/builtin_table.h"
#include "stg/host/script_kw_base.h"
#include "stg/host/script_texts.h"

namespace texts = script_texts;

namespace {

void Box(const std::string& text, const char* caption) {
  plat::ShowMessageBox(plat::GameWindowOwner(), text, cp932::Lit(caption), plat::kMbOk);
}

// Where the scan goes on after `word`, read up to `after` (always before the end), when it is
// not the word looked for.
const char* PassWord(const std::string& word, const char* after, const char* end,
                     const BlockScanRules& rules, bool block_scan) {
  if (block_scan && rules.passByteAfterOtherWords) return after + 1;
  // ReadNextWord can give an empty word without moving on, so returning `after` is right only when
  // a word was really read.
  if (!word.empty()) return after;
  // No word starts here: the scan must still move on.
  if (rules.passWholeCharacters && cp932::IsLeadByte(static_cast<unsigned char>(*after)) &&
      after + 1 < end) {
    return after + 2;
  }
  return after + 1;
}

// The text between the first "{" from `from` and its matching "}", "#include_function"
// expanded (an empty block stays empty), with the line of that "{". Null when the braces do not
// match; else the position after the block, and `expanded` false after the include's own box.
const char* TakeBraces(CSTGScriptKWBase& host, const char* from, std::string* text,
                       int32_t* line_offset, bool* expanded) {
  const char* begin = host.m_text->c_str();
  const char* end = begin + host.m_text->size();
  std::string body;
  const char* after = ExtractBracketText(body, from, "{", "}", end);
  // The outputs are written only on a match, so a caller has to test for null before it looks at
  // `expanded`.
  if (after == nullptr) return nullptr;
  *line_offset = host.CountLines(static_cast<size_t>(std::strchr(from, '{') - begin));
  *text = body.empty() ? body : host.ExpandIncludeFunction(body, "#include_function");
  *expanded = body.empty() || !text->empty();
  return after;
}

}  // namespace

bool TakeMainBlock(CSTGScriptKWBase& host, const BlockScanRules& rules) {
  const char* begin = host.m_text->c_str();
  const char* end = begin + host.m_text->size();
  std::string word;
  const char* p = begin;
  for (;;) {
    const char* after = ReadNextWord(word, p, end);
    if (after == nullptr) {
      Box(cp932::Lit(rules.noMainText), texts::kCaptionScriptError);
      host.m_ended = 1;
      return false;
    }
    if (word == rules.mainWord) {
      // The braces are looked for from here, so a "{" standing before the main word is never taken
      // for the main block's.
      p = after;
      break;
    }
    p = PassWord(word, after, end, rules, false);
  }
  std::string block;
  int32_t line_offset = 0;
  bool expanded = false;
  if (TakeBraces(host, p, &block, &line_offset, &expanded) == nullptr) {
    Box(cp932::Lit(rules.mainUnmatchedText), texts::kCaptionScriptError);
    host.m_ended = 1;
    return false;
  }
  if (!expanded) {
    host.m_ended = 1;
    return false;
  }
  host.m_source = std::make_shared<const std::string>(std::move(block));
  host.m_lineOffset = line_offset;
  return true;
}

ScriptBlockMap MainBlockMap(const CSTGScriptKWBase& host, std::string path) {
  ScriptBlock main;
  main.kind = ScriptBlock::kEnemy;
  main.text = host.m_source;
  main.lineOffset = host.m_lineOffset;
  main.engine = host.m_engine;
  main.path = std::move(path);
  ScriptBlockMap blocks;
  blocks[""] = std::move(main);
  return blocks;
}

bool ScanNamedBlocks(CSTGScriptKWBase& host, const BlockScanRules& rules, ScriptBlockMap& blocks,
                     const std::function<void(ScriptBlock&)>& finish) {
  // The scan keeps raw pointers into the host's text across calls of `finish`, which therefore
  // must not replace m_text.
  const char* begin = host.m_text->c_str();
  const char* end = begin + host.m_text->size();
  std::string word;
  const char* p = begin;
  for (;;) {
    const char* after = ReadNextWord(word, p, end);
    if (after == nullptr) return true;
    const BlockWord* opened = nullptr;
    for (const BlockWord& w : rules.blockWords) {
      if (word == w.word) opened = &w;
    }
    if (opened == nullptr) {
      p = PassWord(word, after, end, rules, true);
      continue;
    }
    // Kept: a block without a name is named "" (the enemy's main block has that name already).
    std::string name;
    const char* after_name = ReadNextWord(name, after, end);
    if (after_name == nullptr) {
      if (rules.nameAtEndEndsScan) return true;
      // With the scan position at the end no brace can follow, so TakeBraces fails and the
      // unmatched box below is shown.
      after_name = end;
    }
    // Tested before the braces are read: a repeated name with broken braces gets the duplicate
    // box.
    if (blocks.count(name) != 0) {
      Box(FillText(texts::kDuplicateBlock, {name}), texts::kCaptionEnemyScriptError);
      host.m_ended = 1;
      return false;
    }
    ScriptBlock block;
    std::string text;
    bool expanded = false;
    const char* after_block = TakeBraces(host, after_name, &text, &block.lineOffset, &expanded);
    if (after_block == nullptr) {
      Box(FillText(texts::kBlockUnmatched, {name}), texts::kCaptionScriptError);
      host.m_ended = 1;
      return false;
    }
    if (!expanded) {
      host.m_ended = 1;
      return false;
    }
    block.kind = opened->kind;
    block.text = std::make_shared<const std::string>(std::move(text));
    // Runs before the block enters the map and returns nothing, so a failed compile does not stop
    // the scan; StartScript reads the engine's error later.
    finish(block);
    blocks[name] = std::move(block);
    // After "W A { W B { } }", with W a block word, going on after the word enters both A and B;
    // going on after the block enters A alone.
    p = rules.resumeAfterWord ? after : after_block;
  }
}

// Needs block.text to be set already; a block of another kind keeps the engine it came with.
void CompileObjectBlock(kw::script_type_manager* types, ScriptBlock& block) {
  if (block.kind == ScriptBlock::kShot) block.engine = CompileForKind(STGScriptKind::kShot, types, *block.text);
  if (block.kind == ScriptBlock::kEnemy) block.engine = CompileForKind(STGScriptKind::kEnemy, types, *block.text);
}
