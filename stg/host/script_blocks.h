// The named blocks of a KW script file as the enemy, stage and player hosts read them from their
// file text (after "#include_script"): the main block after its word, and the blocks a kind word
// and a name open ("script_shot Ball { ... }"). One scanner reads them all; where the hosts read
// differently the difference is a rule below, with its reason.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "stg/host/compiled_script_cache.h"
#include "stg/host/script_texts.h"

class CSTGScriptKWBase;

// A word that opens a named block, and the kind of block it opens.
struct BlockWord {
  const char* word;
  int32_t kind;
};

// The blocks of enemy and stage files, which objects are made from by name.
inline constexpr BlockWord kObjectBlockWords[] = {{script_texts::kShotBlockWord, ScriptBlock::kShot},
                                                  {script_texts::kEnemyBlockWord, ScriptBlock::kEnemy},
                                                  {script_texts::kEventBlockWord, ScriptBlock::kEvent}};

struct BlockScanRules {
  const char* mainWord;           // "script_enemy_main" and the like
  const char* noMainText;         // the box when the file has no main block
  const char* mainUnmatchedText;  // the box when the main block's braces do not match
  std::span<const BlockWord> blockWords;
  // A place where no word starts (a bracket, a carriage return, a double-byte character) is
  // passed as a whole character, so the trail byte of a double-byte character is never read as
  // the start of a word. Off for stage files, whose scans pass single bytes.
  bool passWholeCharacters = true;
  // Kept: the block scan of a stage file passes every word that opens no block together with
  // the byte after it.
  bool passByteAfterOtherWords = false;
  // The scan for spells goes on right after the word that opened one, not after its block (the
  // words inside a spell's braces are scanned too).
  bool resumeAfterWord = false;
  // A block word with no name before the end of the text ends the scan for spells with success;
  // the other kinds report that block's braces unmatched.
  bool nameAtEndEndsScan = false;
};

// Finds the main block in the host's file text, takes the text between its braces with its
// "#include_function" directives expanded into the host's compiled block, and sets the host's
// line offset to the line of its opening brace. False after the box (or the include's box):
// the host's ended flag is then set.
bool TakeMainBlock(CSTGScriptKWBase& host, const BlockScanRules& rules);

// A file's new block map holding its main block under the name "" as an enemy block: the
// host's compiled block, its line offset and its engine, with `path` as the block's file.
ScriptBlockMap MainBlockMap(const CSTGScriptKWBase& host, std::string path);

// Enters every named block of the host's file text in `blocks` under its name (kind, expanded
// text, line offset); `finish` then compiles it for its kind. A name already in `blocks` and
// unmatched braces show their box; false after an error, with the host's ended flag set.
bool ScanNamedBlocks(CSTGScriptKWBase& host, const BlockScanRules& rules, ScriptBlockMap& blocks,
                     const std::function<void(ScriptBlock&)>& finish);

// What `finish` does for the blocks of enemy and stage files: a shot block is compiled as a shot
// script and an enemy block with the enemy table, against `types`; an event block is compiled
// by the event when it starts.
void CompileObjectBlock(kw::script_type_manager* types, ScriptBlock& block);
