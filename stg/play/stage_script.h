// The stage script: task 1009 (work 4, draw 8), the compiling-engine script that drives one
// stage. It reads the played stage script or the default stage file, registers the file's named
// shot, enemy and event blocks in the play's compiled-script cache, runs "Initialize" once and
// "MainLoop" every frame, and starts the stage-clear screen when the script clears the stage.
#pragma once

#include <cstdint>
#include <string>

#include "base/task.h"

class CSTGStageScriptKW : public CTaskWorkSpace {
 public:
  // `path`: the stage script's full path, or empty for the default stage file. Every failure is
  // reported once in a box and leaves the error flag set; the play then ends at the first Work.
  explicit CSTGStageScriptKW(const std::string& path);
  ~CSTGStageScriptKW() override;

  void Work() override;

  // The file's script_shot, script_enemy and script_event blocks into the compiled-script cache
  // under the script path (nothing again when the path is cached); false after an error, and
  // then nothing of the file is cached.
  bool RegisterScriptBlocks();

  bool HasBackgroundEvent() const { return m_backgroundEvent != 0; }
  bool HasError() const { return m_error != 0; }
  const std::string& GetScriptPath() const { return m_scriptPath; }
  const std::string& GetMainBlock() const { return m_mainBlock; }
  int32_t GetLineOffset() const { return m_lineOffset; }

  // The line feeds from the start of the source text to `position` in it.
  int32_t CountLines(const char* position) const;

  // Set by the built-ins Clear and ClearStage.
  int32_t m_clear = 0;
  // The built-in SetClearFrameEffectEnable; the stage-clear screen reads it.
  uint8_t m_clearFrameEffect = 1;

 private:
  // Steps of the constructor; each false after its error.
  bool ReadFile(const std::string& file_name);
  bool FindMainBlock();
  void Fail() { m_error = 1; }

  std::string m_scriptPath;
  std::string m_resourcePath;
  std::string m_source;     // the file's text, "#include_script" expanded
  std::string m_mainBlock;  // script_stage_main's text, "#include_function" expanded
  int32_t m_lineOffset = 0;
  int32_t m_backgroundEvent = 0;
  int32_t m_error = 0;
};
