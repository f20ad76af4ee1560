// The bullet that runs a "script_shot" block of an older-language enemy text on the older
// interpreter: "@Initialize" when made, "@MainLoop" every frame, "@DrawLoop" (or the default
// look from "img\EnemyChar.png") every frame, "@Finalize" when it leaves; commands by name,
// values by name, pending shots by the text of their name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/wscript_base.h"
#include "stg/player/pending_shot.h"
#include "stg/player/shot_graphics.h"
#include "stg/player/shot_script_motion.h"
#include "stg/player/shot_script_w_commands.h"

// A named block of an older-language text: the offsets just behind its name and of its end.
struct WScriptBlockRange {
  size_t start = 0;
  size_t end = 0;
};
using WScriptBlockMap = std::map<std::string, WScriptBlockRange>;

// Scans `text` for `keyword` blocks: each name not yet in the map enters with its braces'
// range; a name taken already shows the box `duplicate_message` (UTF-8) on the script and is
// skipped. A scan of a text without main block (`need_main` and no main start) shows
// `no_main_message` and returns false.
bool ScanWScriptBlocks(CWScriptBase& script, const std::string& text, const char* keyword,
                       WScriptBlockMap* map, const char* duplicate_message);

class CSTGShotScript : public CWScriptBase, public CSTGShotType01 {
 public:
  static constexpr const char* kDefaultTexture = "img\\EnemyChar.png";

  // `text` is the enemy's whole text (copied); the block lies between the offsets.
  CSTGShotScript(const std::string& text, size_t block_start, size_t block_end, float x, float y,
                 float speed, float angle, int32_t delay, double argument);
  ~CSTGShotScript() override;

  void Work() override;
  void Render() override;
  // As the KW shot script's, except that a kill counter of 0 deletes it whatever its delay.
  int32_t CheckDelete() override;
  void Retire() override;

  int ExecuteCommand(const std::string& name, const std::vector<std::string>& arguments) override;
  double CallFunction(const std::string& name, const std::vector<std::string>& arguments) override;
  // The block's range stands: 1.
  int SelectMainBlock() override { return 1; }

  size_t m_blockStart = 0;
  size_t m_blockEnd = 0;
  NamedPendingShotList m_pendingShots;
  WScriptBlockMap m_shotBlocks;
  double m_argument = 0.0;
  ShotScriptMotion m_motion;
  WScriptGraphicState m_graphic;
  size_t m_drawStart = 0;
  size_t m_drawEnd = 0;

 private:
  bool m_inEvent = false;
  bool m_retirePending = false;
  bool m_finalizing = false;
};
