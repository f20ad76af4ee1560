// The player written as a script of the compiling engine: a file under player\ with one main
// block "script_player_main", compiled with the player's table of built-ins, and any number of
// spell cards "script_spell <name>", compiled with the spell table into the play's
// compiled-script cache. The script's events drive the player: "Initialize" once, "MainLoop" in
// the normal and event states, "Missed" in the miss states, "SpellCard" when a bomb is used,
// "DrawLoop" while it is visible, "Finalize" at its end.
#pragma once

#include <cstdint>
#include <string>

#include "directx/sprite_quad.h"
#include "script/kw_engine.h"
#include "stg/host/compiled_script_cache.h"
#include "stg/host/script_kw_base.h"
#include "stg/player/player_base.h"

class CSTGPlayState;

class CSTGPlayerScriptKW : public CSTGPlayerBase, public CSTGScriptKWBase {
 public:
  // The events the player calls.
  static constexpr const char* kMainBlockWord = "script_player_main";
  static constexpr const char* kSpellWord = "script_spell";

  // `path`: the application folder + the script's path. Any failure has shown its box and
  // leaves the error flag set: the play then ends at the first Work.
  explicit CSTGPlayerScriptKW(const std::string& path);
  // "Finalize", unless the script failed or a retry is under way.
  ~CSTGPlayerScriptKW() override;

  // Ends the play when the script has failed; else the base's Work, without a body circle of
  // its own (the script sets its circles) and with the spell request cleared at its end.
  void Work() override;
  void Render() override;
  void StateNormal() override;
  void StateNoLives() override;
  void StateEvent() override;
  void StateRespawn() override;
  void StateBorderOfLife() override;
  // The script starts its spell card (its "SpellCard" event, where it calls UseSpellCard), with
  // no flash of its own.
  bool StartSpell() override;
  void StageReset() override;

  bool HasError() const { return m_ended != 0; }
  // A spell card of the file by name: the block's effect id, or -1 when none was started
  // (nothing without a cache entry for the script; an unknown name stops the calling machine).
  int32_t UseSpellCard(kw::script_machine* caller, const std::string& name,
                       const kw::value& argument, bool* found_file);

  // DrawGraphic's source rectangle and whether the hit marker and the ring follow "DrawLoop".
  SourceRect m_graphicRect;
  uint8_t m_autoEffect = 1;

 protected:
  void LeavePlay() override;

  void RegisterBodyCircle() override {}

 private:
  // The steps of the constructor; each false after its box.
  bool ReadFile(const std::string& path);
  // The file's script_spell blocks into `blocks`.
  bool RegisterSpells(ScriptBlockMap& blocks, kw::script_type_manager* types);
  void Fail() { EndAfterError(ScriptPlace::kLoad); }
  ScriptHost ErrorHost() const override { return ScriptHost::kKwPlayer; }

  kw::event_handle m_mainLoop;
  kw::event_handle m_missed;
  kw::event_handle m_drawLoop;
};
