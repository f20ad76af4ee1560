// The play's compiled-script cache: for each script file (by path) its named blocks, compiled
// once and shared by every object made from them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "script/kw_engine.h"

// One named block of a script file. Text and engine are shared: an object made from the block
// keeps them alive after the cache forgets them (a cleared cache never leaves a running bullet
// or enemy with freed code).
struct ScriptBlock {
  enum Kind : int32_t {
    kShot = 0,    // "script_shot"
    kEnemy = 1,   // "script_enemy" (a file's main enemy block is kept under the name "")
    kEvent = 2,   // "script_event" (not compiled here: the event compiles it when it starts)
    kSpell = 3,   // a player script's "script_spell"
  };
  int32_t kind = kEnemy;
  // Between the block's braces (braces excluded), "#include_function" expanded.
  std::shared_ptr<const std::string> text;
  // Line breaks before the block's opening brace in its file, for error messages.
  int32_t lineOffset = 0;
  std::shared_ptr<kw::script_engine> engine;  // none for event blocks
  // The file the block came from (empty for the blocks of a stage file and of enemy files).
  std::string path;
  // The whole text of an enemy file, kept with its main block "": an enemy made later from the
  // cache has it as if it had read the file (its events take their scenes from it).
  std::shared_ptr<const std::string> fileText;
};

// Block name to block, for one file.
using ScriptBlockMap = std::map<std::string, ScriptBlock>;
// File path to its blocks.
using CompiledScriptCache = std::map<std::string, ScriptBlockMap>;
