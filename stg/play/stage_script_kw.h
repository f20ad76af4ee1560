// The stage script: task 1009 (work 4, draw 8), the compiling-engine script that drives one
// stage. It reads the played stage script or the default stage file, registers the file's named
// shot, enemy and event blocks in the play's compiled-script cache, runs "Initialize" once and
// "MainLoop" every frame, and starts the stage-clear screen when the script clears the stage.
#pragma once

#include <cstdint>
#include <string>

#include "base/task.h"
#include "stg/host/script_kw_base.h"
#include "stg/player/shot_pending.h"

class CSTGPlayState;

class CSTGStageScriptKW : public CTaskWorkSpace, public CSTGScriptKWBase {
 public:
  // `path`: the stage script's full path, or empty for the default stage file. Every failure is
  // reported once in a box and leaves the error flag set (the host's ended flag); the play then
  // ends at the first Work.
  explicit CSTGStageScriptKW(const std::string& path);
  ~CSTGStageScriptKW() override;

  void Work() override;

  // The file's script_shot, script_enemy and script_event blocks into the compiled-script cache
  // under the script path (nothing again when the path is cached); false after an error, and
  // then nothing of the file is cached.
  bool RegisterScriptBlocks();

  bool HasBackgroundEvent() const { return m_backgroundEvent != 0; }
  bool HasError() const { return m_ended != 0; }
  // The main block as compiled ("#include_function" expanded).
  const std::string& GetMainBlock() const;
  int32_t GetLineOffset() const { return m_lineOffset; }

  // Set by the built-ins Clear and ClearStage.
  int32_t m_clear = 0;
  // The built-in SetClearFrameEffectEnable; the stage-clear screen reads it.
  uint8_t m_clearFrameEffect = 1;
  // SetGraphicRect's source rectangle of the script's own drawing.
  int32_t m_rectLeft = 0, m_rectTop = 0, m_rectRight = 0, m_rectBottom = 0;
  // Bullets and lasers made by CreateShotA, CreateLaserA and CreateLaserC and not yet fired;
  // the ones never fired are deleted with the stage script.
  PendingShotList m_pendingShots;

 protected:
  void LeavePlay() override;

 private:
  // Steps of the constructor; each false after its error.
  bool ReadFile(const std::string& file_name);
  bool FindMainBlock();
  bool Compile();
  void Fail() { EndAfterError(ScriptPlace::kLoad); }
  ScriptHost ErrorHost() const override { return ScriptHost::kKwStage; }
  // The stage's debug key: every enemy loses a tenth of its maximum life.
  void UseDebugKey();

  std::string m_resourcePath;
  int32_t m_backgroundEvent = 0;
  bool m_mainCompiled = false;
  kw::event_handle m_mainLoop;
};
