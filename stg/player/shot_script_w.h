// The bullet that runs a "script_shot" block of an older-language enemy text on the older
// interpreter: "@Initialize" when made, "@MainLoop" every frame, "@DrawLoop" (or the default
// look from "img\EnemyChar.png") every frame, "@Finalize" when it leaves; commands by name,
// values by name, pending shots by the text of their name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/wscript_base.h"
#include "stg/player/shot_pending.h"
#include "stg/player/shot_graphics.h"
#include "stg/player/shot_script_motion.h"
#include "stg/player/shot_script_scope.h"
#include "stg/player/shot_script_w_commands.h"

// A named block of an older-language text: the offsets just behind its name and of its end.
struct WScriptBlockRange {
  size_t start = 0;
  size_t end = 0;
};
using WScriptBlockMap = std::map<std::string, WScriptBlockRange>;

// Scans `text` for `keyword` blocks: each name not yet in the map enters with its braces'
// range; a name taken already shows the box `duplicate_message` (UTF-8) on the script and is
// skipped, as is a name without a braced body. Always true.
bool ScanWScriptBlocks(CWScriptBase& script, const std::string& text, const char* keyword,
                       WScriptBlockMap* map, const char* duplicate_message);

// An older-language text as the shot scripts made from it share it: one copy of the text, its
// script_shot blocks (scanned by its first shot script, so a name given twice shows its box once
// per text rather than once per shot), and each block as the interpreter loaded it (by its first
// shot script; the others take that load as it stood before anything ran).
struct WScriptShotSource {
  // `name`: the script the text came from (its file's full path), which its shots' error boxes
  // name; none names the play's main script.
  explicit WScriptShotSource(std::string source, std::string name = {})
      : text(std::move(source)), scriptName(std::move(name)) {}

  const std::string text;
  const std::string scriptName;
  bool scanned = false;
  WScriptBlockMap blocks;
  // Whether a shot script's load gives this text back unchanged. Taking the comments out of a
  // text without comments changes nothing, except where taking them out joined a "/" to a "/"
  // or "*": then the shots' children load a text of their own, as they always did.
  bool stable = false;
  struct Block {
    std::shared_ptr<const CScriptBase::LoadedText> loaded;
    size_t drawStart = 0;
    size_t drawEnd = 0;
  };
  std::map<std::pair<size_t, size_t>, Block> loaded;
};

class CSTGShotScript : public CWScriptBase, public CSTGShotType01 {
 public:
  static constexpr const char* kDefaultTexture = "img\\EnemyChar.png";
  // Kept: unlike the KW shot script's, a kill counter of 0 deletes the shot at once whatever its
  // delay. The wait exists for End during the delay, and this language has no End.
  static constexpr bool kEndWaitsForDelay = false;

  // The block of the source's text between the offsets.
  CSTGShotScript(std::shared_ptr<WScriptShotSource> source, size_t block_start, size_t block_end,
                 float x, float y, float speed, float angle, int32_t delay, double argument);
  // `text` is the enemy's whole text (copied into a source of its own).
  CSTGShotScript(const std::string& text, size_t block_start, size_t block_end, float x, float y,
                 float speed, float angle, int32_t delay, double argument);
  ~CSTGShotScript() override;

  void Work() override;
  void Render() override;
  // CheckScriptShotDelete without waiting for the delay (kEndWaitsForDelay).
  int32_t CheckDelete() override;
  void Retire() override;

  int ExecuteCommand(const std::string& name, const std::vector<std::string>& arguments) override;
  double CallFunction(const std::string& name, const std::vector<std::string>& arguments) override;
  // The block's range stands: 1.
  int SelectMainBlock() override { return 1; }

  // Shot scripts whose "@Initialize" makes the next one, nested this deep at most.
  static constexpr int kMaxNestedShotScripts = shot_scope::kMaxNestedShotScripts;

  size_t m_blockStart = 0;
  size_t m_blockEnd = 0;
  NamedPendingShotList m_pendingShots;
  // The text, its blocks and their loads, shared with every shot script of the text.
  std::shared_ptr<WScriptShotSource> m_source;
  double m_argument = 0.0;
  ShotScriptMotion m_motion;
  WScriptGraphicState m_graphic;
  size_t m_drawStart = 0;
  size_t m_drawEnd = 0;

 private:
  // What this shot's CreateShotFromScript makes its shots from.
  std::shared_ptr<WScriptShotSource> ChildSource();
  std::shared_ptr<WScriptShotSource> m_childSource;
  bool m_inEvent = false;
  bool m_retirePending = false;
  bool m_finalizing = false;
  // Made by a shot script that was itself made during this walk of the shot manager: its
  // first Work only clears this (one generation a frame, as CSTGShotScriptKW).
  bool m_waitForNextFrame = false;
  // The shot manager's walk under way when the shot was made (0: none).
  uint32_t m_madeInWalk = 0;
  static int s_constructing;
};
