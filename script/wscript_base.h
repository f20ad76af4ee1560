// The W-script base of every older-language script kind: the three named events ("@Initialize"
// once, the main body every frame with its wait counter, "@Finalize" at the end) and the
// commands and functions all kinds share (music, sound effects, textures, the enemy count and
// the boss's life).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_base.h"

class CWScriptBase : public CScriptBase {
 public:
  CWScriptBase();
  ~CWScriptBase() override;

  // Virtual operations, in the base's slot order: ExecuteCommand (the base form), CallFunction
  // (CallCommonFunction here), CallPureFunction, SelectMainBlock (the base form),
  // SplitStatements, Reset.
  double CallFunction(const std::string& name, const std::vector<std::string>& arguments) override;
  // The interpreter's reset, archive name "qv_lar.dat", then the common commands and
  // functions are registered (again on every reset; lookups use a name's first entry).
  void Reset() override;

  void RegisterCommand(const std::string& name, int count);

  // A new script of a kind whose registry was shared right after the first Reset of a script
  // that made the kind's registrations: it stands as that one did then (commands, functions,
  // variables and values, and the state of the reset), and nothing is registered again.
  void StartFromKind(const Registry& kind);

  // The commands every kind shares; the argument text without blanks is the file name. 1 always
  // (a host's ExecuteCommand hands the names it does not know here).
  int ExecuteCommonCommand(const std::string& name, const std::vector<std::string>& arguments);
  // The math functions, then (for a value of 0) GetEnemyNum and GetEnemyBossLife.
  double CallCommonFunction(const std::string& name, const std::vector<std::string>& arguments);

  // The events, each looked for from the offset to the end of the main range (the script's
  // own block). RunInitialize finds the main body ("@MainLoop", or "@Main") and runs
  // "@Initialize" once: 0 without a text or without "@Initialize", else 1. RunMainLoop runs
  // one frame: 0 once the error flag is set or the body stopped (End, an error), else 1.
  // RunFinalize runs "@Finalize": 1, or 0 without a text, after an error or without it.
  // Offsets are positions in the prepared text (a main block's start lies at the same offset in
  // the source and the prepared text).
  int RunInitialize(size_t offset);
  int RunMainLoop();
  int RunFinalize(size_t offset);

  // The start of the first token at or after the position (and before `limit`) that contains
  // `needle`, or kNoPosition; the member form searches the prepared text.
  size_t FindToken(size_t position, const std::string& needle) const;
  static size_t FindToken(std::string_view text, size_t position, const std::string& needle,
                          size_t limit = kNoPosition);
  // Removes tabs, line feeds and blanks in place (carriage returns stay).
  static void RemoveBlanks(std::string& text);

  // An old shot-graphic identifier (the argument is evaluated): RED01..WHITE32 (256..339)
  // become the built-in graphic ids from -65535 (seven colours of each eight-colour row),
  // NULL (2147483647) passes unchanged, anything else is -65535.
  int MapShotGraphicConstant(const std::string& argument);
  static int MapShotGraphicValue(int32_t value);

  const std::string& GetArchiveName() const { return archiveName_; }

 private:
  // The braced block of the event token containing `name` at or after the offset: the
  // position where the brace search starts (the token's end) and the block's end.
  bool FindEventBlock(size_t offset, const char* name, size_t* searchStart, size_t* open,
                      size_t* blockEnd) const;

  std::string archiveName_;
};

// A command's numeric arguments, each evaluated once, left to right, before the command acts.
// The language evaluates as written, so two draws of rand in one command land in its
// arguments in their written order; evaluated inside the arguments of one C++ call they would
// land in the order the compiler chose, and a replay recorded by one build would part from
// another. Commands read their values here, never by evaluating inside a call.
class WScriptArguments {
 public:
  // Every text except those at the indexes of `names` (names, keywords and texts used as
  // given, which are never evaluated).
  WScriptArguments(CWScriptBase& script, const std::vector<std::string>& texts,
                   std::initializer_list<size_t> names = {});

  // 0 past the last argument.
  double D(size_t i) const { return i < values_.size() ? values_[i] : 0.0; }
  // Positions, speeds and angles.
  float F(size_t i) const { return static_cast<float>(D(i)); }
  // Counts, frames and colour components: truncated to 32 bits.
  int32_t I(size_t i) const;
  // An old shot-graphic identifier, mapped as CWScriptBase::MapShotGraphicValue does.
  int32_t G(size_t i) const;

 private:
  std::vector<double> values_;  // 0 at a name's index
};
