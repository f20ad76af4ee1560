// The reader of boss step lists: the "#ScriptPathData" of a plural script and of a stage's plural
// boss file, turned into the steps of a BossStepList.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "stg/host/boss_step_list.h"

// Plural path data, as a plural script and a stage's plural boss file hold it: after
// "#ScriptPathData", "#ScriptPath[path]" lines give the steps in order, "#ScriptNextStep" starts
// the next group (the boss's next life bar) and "#EndScriptPathData" ends the list. A path with
// ".\" is relative to the folder of the file that holds the list, any other to the application
// folder.
struct StepListReading {
  // The drive and folder of the file that holds the list.
  std::string folder;
  // Reads a step's script (a loose file, or an entry of the archive the list came from); false
  // when it cannot be read.
  std::function<bool(const std::string& path, std::string& text)> readStep;
  // Where the reading goes on after a step: after its bracket for a stage's boss file; right
  // after the "#ScriptPath" word for a plural script at the play start, whose reading so passes
  // over the words of the bracket too.
  bool resumeAfterBracket = false;
};

struct StepListResult {
  enum Status {
    kEnded,         // "#EndScriptPathData" was read
    kUnended,       // the text ended first
    kStepNotFound,  // a step's script cannot be read
    kNoSetLife,     // a step's script holds no "SetLife"
  };
  Status status = kUnended;
  std::string stepPath;  // the step of kStepNotFound and kNoSetLife
};

// Reads the steps of `text` from its first "#ScriptPath" into `steps` (a text without one has
// no steps). The steps read before an error stay in `steps`.
StepListResult ReadStepList(const std::string& text, const StepListReading& how, BossStepList& steps);

// The life of a boss step: the integer in the "(...)" after its "SetLife" (looked for after
// "enemy_script_main" when the text has that word). False when the text has no "SetLife".
bool FindStepLife(const std::string& text, int32_t& life);

// The drive and folder of a path: up to its last separator, a 0x5C trail byte never taken for
// one.
std::string FolderOf(const std::string& path);
