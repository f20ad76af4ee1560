// The script host base: what every game object driven by a KW script keeps (its texts and path,
// the compiled script and its machine, the line offset of the compiled block in its file, the
// ended flag, the drawing state of the kinds' drawing built-ins and the effect objects its script
// made) and the pieces every such host shares: line counting, the include directives, the two
// error boxes and the clean-up. It is the second base of the enemy, event, player, shot, stage
// and spell-card hosts; the derived host decides when to compile, run events and stop.
//
// A host's machine has the host's CSTGScriptKWBase as its owner, so every built-in reaches its
// host as CSTGScriptKWBase::FromMachine(machine) and the kind's own ones cast on from there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/kw_engine.h"
#include "script/kw_machine.h"

class CSTGPlayState;
class CTextureData;

// --- what a script error ends ---
//
// Every script host, of either language, ends through CSTGScriptKWBase::EndAfterError, which
// reads the rule below for its kind and for the place of the error. The play's end is only ever
// asked for (CSTGPlayState::EndPlay): it comes once the task running the failing object has
// returned, so no walk over the play's objects loses its list under it.

// The hosts the rules tell apart: the kinds of the compiling language (an enemy is the boss
// while it holds id 0) and those of the older one.
enum class ScriptHost : uint8_t {
  kKwEnemy, kKwBoss, kKwStage, kKwPlayer, kKwSpell, kKwShot, kKwEvent,
  kWEnemy, kWBoss, kWShot, kWEvent,
};
constexpr int kScriptHostCount = 11;

// Where the script failed: reading, preparing or compiling its file; its top level;
// "Initialize"; its loop ("MainLoop", the older language's main body); its drawing
// ("DrawLoop"); an event of its kind's own (the backgrounds' "BackGround" and layer events, the
// player's "SpellCard" and "Missed"); "Finalize".
enum class ScriptPlace : uint8_t { kLoad, kTop, kInitialize, kLoop, kDraw, kOwnEvent, kFinalize };
constexpr int kScriptPlaceCount = 7;

enum class ErrorEnd : uint8_t {
  kNothing,         // the message only (a place the kind does not have reads so too)
  kObjectNextWork,  // the object leaves in its next Work
  kObjectNow,       // the object leaves at once
  kFieldNow,        // every enemy and every shot leave at once, the recording stops
  kPlayNextWork,    // the play ends in the object's next Work
  kPlayNow,         // the play ends once the task running the object has returned
};
constexpr bool EndsInNextWork(ErrorEnd e) {
  return e == ErrorEnd::kObjectNextWork || e == ErrorEnd::kPlayNextWork;
}

// What the user is shown: the host base's error box (a log line instead while the program
// ends), or the older interpreter's own box, shown where it found the error.
enum class ErrorShows : uint8_t { kHostBox, kInterpreterBox };

struct ScriptErrorRow {
  ScriptHost host;
  ErrorShows shows;
  // What the host's Work does once it finds its script stopped, where the place's rule has no
  // end of its own there (an error whose play end did not come, a flag set by a built-in).
  ErrorEnd failedWork;
  // An enemy's end stops the play's recording: the play can no longer be kept as a replay.
  bool stopsRecording;
  // Kept: an older-language enemy's failing drawing clears the shots before the enemies (the
  // shots the enemies' "@Finalize" fires then stay); every other clear takes the enemies first.
  bool clearsShotsFirst;
  ErrorEnd at[kScriptPlaceCount];  // by ScriptPlace
};

// The rules, one row per host in ScriptHost order, the places in ScriptPlace order.
namespace script_error_rules {
constexpr ErrorEnd N = ErrorEnd::kNothing, O = ErrorEnd::kObjectNextWork,
                   ON = ErrorEnd::kObjectNow, FN = ErrorEnd::kFieldNow,
                   P = ErrorEnd::kPlayNextWork, PN = ErrorEnd::kPlayNow;
constexpr ErrorShows kBox = ErrorShows::kHostBox, kOwnBox = ErrorShows::kInterpreterBox;
using H = ScriptHost;

inline constexpr ScriptErrorRow kRows[kScriptHostCount] = {
    // clang-format off
    //                       failed  stops      shots  load top init loop draw own Finalize
    //                       Work    recording  first
    {H::kKwEnemy,  kBox,     O,      true,      false, {O,   O,  O,   PN,  O,   N,  N}},
    // A boss that can no longer be fought (it could not start, its loop or its drawing
    // failed) ends the play: its stage would wait for it for ever, or clear a stage whose
    // boss was never beaten. The older language's boss follows the same rule.
    {H::kKwBoss,   kBox,     O,      true,      false, {P,   P,  P,   PN,  PN,  PN, N}},
    {H::kKwStage,  kBox,     P,      false,     false, {P,   P,  P,   PN,  N,   PN, N}},
    {H::kKwPlayer, kBox,     P,      false,     false, {P,   P,  P,   P,   P,   P,  N}},
    {H::kKwSpell,  kBox,     O,      false,     false, {O,   O,  O,   O,   N,   N,  N}},
    {H::kKwShot,   kBox,     O,      false,     false, {O,   O,  O,   PN,  PN,  N,  N}},
    {H::kKwEvent,  kBox,     O,      false,     false, {O,   O,  O,   ON,  N,   N,  N}},
    // The older language's bodies also stop for an "End" statement; there the enemy leaves as
    // a failed one of this row does, the boss too (its stage then goes on without it).
    {H::kWEnemy,   kOwnBox,  O,      true,      true,  {O,   O,  O,   ON,  FN,  N,  N}},
    {H::kWBoss,    kOwnBox,  O,      true,      true,  {P,   P,  P,   PN,  PN,  N,  N}},
    {H::kWShot,    kOwnBox,  O,      false,     false, {O,   O,  O,   ON,  FN,  N,  N}},
    {H::kWEvent,   kOwnBox,  O,      false,     false, {O,   O,  O,   ON,  N,   N,  N}},
    // clang-format on
};
}  // namespace script_error_rules

inline constexpr const ScriptErrorRow (&kScriptErrorRules)[kScriptHostCount] =
    script_error_rules::kRows;

constexpr const ScriptErrorRow& ScriptErrorRowOf(ScriptHost host) {
  return kScriptErrorRules[static_cast<int>(host)];
}
constexpr ErrorEnd ScriptErrorAt(ScriptHost host, ScriptPlace place) {
  return ScriptErrorRowOf(host).at[static_cast<int>(place)];
}
// What the host's next Work does once its script stopped at the place.
constexpr ErrorEnd ScriptErrorInNextWork(ScriptHost host, ScriptPlace place) {
  const ErrorEnd at = ScriptErrorAt(host, place);
  return EndsInNextWork(at) ? at : ScriptErrorRowOf(host).failedWork;
}
// The rows stand in ScriptHost order.
static_assert([] {
  for (int i = 0; i < kScriptHostCount; ++i) {
    if (static_cast<int>(kScriptErrorRules[i].host) != i) return false;
  }
  return true;
}());

class CSTGScriptKWBase {
 public:
  // Made in the play that is current (g_pSTGSystem), if any.
  CSTGScriptKWBase();
  // Deletes the effect objects the script still owns (in creation order) while the effect
  // manager exists. The machine goes before the engine, the texts last.
  virtual ~CSTGScriptKWBase();
  CSTGScriptKWBase(const CSTGScriptKWBase&) = delete;
  CSTGScriptKWBase& operator=(const CSTGScriptKWBase&) = delete;

  static CSTGScriptKWBase* FromMachine(kw::script_machine* machine) {
    return static_cast<CSTGScriptKWBase*>(machine->get_owner());
  }
  template <typename Host>
  static Host* HostFromMachine(kw::script_machine* machine) {
    return static_cast<Host*>(FromMachine(machine));
  }

  // Line feeds (0x0A) of the file text from its first byte through the byte at `position`; the
  // trail byte of a double-byte character is never one. Hosts set the line offset with it (the
  // count up to the opening brace of the block they compile).
  int32_t CountLines(size_t position) const;

  // The text with every directive `keyword` ("#include_script" or "#include_function")
  // replaced by the text of the file it names, each file once; "" after an error box (the host
  // then treats its script as failed). A name holding ".\" is taken in the folder of the script
  // path, any other in the application folder; names leading out of the application folder
  // are refused like missing files.
  std::string ExpandIncludeFunction(const char* text, size_t length, const std::string& keyword);
  std::string ExpandIncludeFunction(const std::string& text, const std::string& keyword) {
    return ExpandIncludeFunction(text.data(), text.size(), keyword);
  }

  // The box of the engine's compile error; the caller then sets the ended flag.
  void ShowCompileError();
  // The box of the machine's run-time error; sets the ended flag. The box's answer.
  int ShowRuntimeError();

  // The one exit of a script error, for the hosts of both languages: called where the error
  // was found (`in_next_work` false) and again by the host's Work once it finds its script
  // stopped (true). It carries out the part of the table's rule that falls at that moment (it
  // asks for the play's end, clears the field, stops the recording) and gives the end that
  // applies then; the host carries out an object's end itself (it alone knows how it leaves)
  // and, after a play's end, touches nothing more.
  static ErrorEnd EndAfterError(ScriptHost host, ScriptPlace place, bool in_next_work);
  // The same for this host: the ended flag is set and the place kept for its next Work.
  ErrorEnd EndAfterError(ScriptPlace place);
  ErrorEnd EndInNextWork() { return EndAfterError(ErrorHost(), m_errorPlace, true); }
  // The row this host follows; each kind's host says which it is.
  virtual ScriptHost ErrorHost() const = 0;

  // Makes the machine for the engine, owned by this host, and runs the script's top level. A
  // compile error or a run-time error of the top level shows its box, ends the script and gives
  // false (no machine after a compile error).
  bool StartScript();
  // StartScript, ending through the one exit when it fails: at the load when no machine could
  // be made (the compile failed), else at the top level.
  bool StartOrEndScript();
  // Calls the event unless the script has ended; a run-time error shows its box and ends the
  // script. False when the script has ended (before or by this call).
  bool CallEvent(const std::string& name);
  // The same by handle, for the events a host calls every frame (FindEvent once, after
  // StartScript); an empty handle does nothing.
  bool CallEvent(kw::event_handle event);
  kw::event_handle FindEvent(const std::string& name) const;
  bool HasEvent(const std::string& name) const;

  std::string GetScriptPath() const { return m_scriptPath; }
  // What every kind's GetCurrentScriptDirectory gives: the drive and folder of the script path
  // (ending in a backslash) less as many leading bytes as the application folder has, so a
  // script under it gets its folder relative to it.
  std::string GetScriptDirectory() const;

  // The drawing state's texture: the loaded texture of that name, or none when no texture of
  // that name is loaded (the texture list logs it). Looked up again at every use, so a texture
  // the script deleted is never drawn from.
  void SetTexture(const std::string& name);
  void ClearTexture() { m_textureName.clear(); }
  CTextureData* GetTexture() const;
  const std::string& GetTextureName() const { return m_textureName; }

  // The effect objects the script made (ids in creation order): Obj_Create adds, Obj_Delete
  // takes the first equal id off.
  void AddOwnedEffect(int32_t id) { m_ownedEffects.push_back(id); }
  void RemoveOwnedEffect(int32_t id);
  const std::vector<int32_t>& GetOwnedEffects() const { return m_ownedEffects; }
  // Deletes them, in creation order, and forgets them (the destructor does, unless a leaving
  // step did first).
  void DeleteOwnedEffects();

  // Whether the play the host was made in is still the current one. The script runs on that
  // play's value types and data: a host outliving it (a task list emptied in its own order)
  // runs no more of its script, "Finalize" included.
  bool PlayStillLives() const;

  // The host's whole file text after its "#include_script" expansion (line counts are taken in
  // it) and the compiled block after its "#include_function" expansion (error excerpts are taken
  // from it). Shared: a child host or a cached block keeps them alive.
  std::shared_ptr<const std::string> m_text;
  std::shared_ptr<const std::string> m_source;
  // The compiled script, shared with the compiled-script cache and the other hosts of the block.
  std::shared_ptr<kw::script_engine> m_engine;
  // This host's machine; none after a failed compile.
  std::unique_ptr<kw::script_machine> m_machine;
  // Line feeds of the file text before the first line of the block: added to every error line.
  int32_t m_lineOffset = 0;
  // The script file's path: the application folder followed by the path below it (the caption
  // of the error boxes, the base of ".\" names).
  std::string m_scriptPath;
  // The path the compiled script is kept under in the compiled-script cache (the enemy's key).
  std::string m_sharedPath;
  // 1 once an error box was shown: no further event runs, not even "Finalize".
  int32_t m_ended = 0;
  // Where the script stopped (kept by EndAfterError; a flag set otherwise counts as a start
  // that failed).
  ScriptPlace m_errorPlace = ScriptPlace::kLoad;

  // The drawing state of the kinds' drawing built-ins (hosts that draw set these when built).
  int32_t m_alpha = 255;
  int32_t m_red = 255;
  int32_t m_green = 255;
  int32_t m_blue = 255;
  float m_angleX = 0.0f;
  float m_angleY = 0.0f;
  float m_angleZ = 0.0f;
  float m_scaleX = 1.0f;
  float m_scaleY = 1.0f;

 private:
  // Shows the error box of a message and a line of the compiled block; the box's answer.
  int ShowErrorBox(const std::string& message, int32_t line);

  std::string m_textureName;  // empty: none
  std::vector<int32_t> m_ownedEffects;
  const CSTGPlayState* m_play;  // null: made outside a play
};

// The error box's text and caption for a message at line `line` of `source` (1-based), as the
// host shows them; each is cut to 255 bytes.
struct ScriptErrorText {
  std::string caption;
  std::string text;
};
ScriptErrorText FormatScriptError(const std::string& script_path, const std::string& source,
                                  int32_t line_offset, const std::string& message, int32_t line);

// Limits of the include expansion against hostile texts: distinct files one expansion includes,
// and the size of its result. Far above any game's needs; beyond them the directive is refused.
constexpr size_t kMaxIncludedFiles = 1000;
constexpr size_t kMaxExpandedText = 64u << 20;
