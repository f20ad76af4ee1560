// A player script's spell card: a "script_spell" block of the player file run as the player's
// bomb. It is an effect under EFFECT_ID_PLAYER_BOMB and a script host at once: its script moves
// the player, shows the cut-in, makes bullets and effect objects and lays bomb areas, and ends
// itself with End. The backgrounds dim while it lives; its effect objects and the cut-in go with
// it, its bullets stay.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "script/kw_engine.h"
#include "script/kw_value.h"
#include "stg/host/script_kw_base.h"
#include "stg/world/bomb_base.h"

class CSTGPlayState;

class CSTGSpellScriptKW : public CSTGBombBase, public CSTGScriptKWBase {
 public:
  // The block compiled with the spell card's table (the block's text after its
  // "#include_function" expansion) against the value types given, by default the play's: the
  // player's own machine and its spell cards must share them, as the argument passes between.
  static std::shared_ptr<kw::script_engine> Compile(const std::string& text,
                                                    kw::script_type_manager* types = nullptr);

  // `path`: the player script's path; `text`: the player file's text; `source`: the block's
  // text; `line_offset`: line feeds of the file before the block. Runs the script's top level
  // and dims the backgrounds; a compile or run-time error shows its box and leaves the spell
  // card ended (it deletes itself at its first Work).
  CSTGSpellScriptKW(const std::string& path, std::shared_ptr<const std::string> text,
                    std::shared_ptr<const std::string> source,
                    std::shared_ptr<kw::script_engine> engine, int32_t line_offset,
                    const kw::value& argument);
  // Leaves if it has not yet; then the script machine goes.
  ~CSTGSpellScriptKW() override;

  // Deletes itself once ended; else "Initialize" at its first frame and "MainLoop" every frame.
  void Work() override;

  // End: the spell card goes at its next Work, the cut-in at once.
  void End();
  const kw::value& GetArgument() const { return m_argument; }
  bool HasError() const { return m_ended != 0; }
  ScriptHost ErrorHost() const override { return ScriptHost::kKwSpell; }

  // 1 once the script called End.
  int32_t m_endFlag = 0;

 private:
  kw::value m_argument;
  kw::event_handle m_mainLoop;

 protected:
  // Leaving: the backgrounds undim and "Finalize" runs unless the script failed; then its effect
  // objects and the cut-in go.
  void LeavePlay() override;
};
