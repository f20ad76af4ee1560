// The W-script base of every older-language script kind: the three named events ("@Initialize"
// once, the main body every frame with its wait counter, "@Finalize" at the end) and the
// commands and functions all kinds share (music, sound effects, textures, the enemy count and
// the boss's life).
#pragma once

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
