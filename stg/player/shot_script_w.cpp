/*
 * Runs a bullet whose behaviour is a block of script text. The constructor loads the block and
 * runs its "@Initialize"; after that Work runs the main loop and then moves the shot, while Render
 * runs the drawing block or draws a default sprite. The interpreter comes back through
 * ExecuteCommand for statements and CallFunction for values, and both try the helpers shared with
 * other scripts before their own names. Shots of one text share a source object that the first of
 * them fills. A retirement asked for during an event is only noted, and is carried out once a main
 * loop or drawing block has returned.
 */
#include "stg/host/script_texts.h"
#include "stg/player/shot_script_w.h"

#include <string_view>

#include "base/real_to_int.h"
#include "base/text_util.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/cp932.h"
#include "stg/host/script_kw_base.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/shot_script_scope.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/collision_resolver.h"
#include "stg/world/enemy_base.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

// Names are compared as string views ("..."sv): every statement and call passes a chain of
// such comparisons, and a view of another length differs without a look at its bytes.
using namespace std::string_view_literals;

namespace {

namespace texts {
using script_texts::kDuplicateShot;
constexpr const char* kUnknownShot = "登録されてないスクリプト弾です。";
using script_texts::kShotScriptTooDeep;
}  // namespace texts

using shot_scope::Depth;
using shot_scope::Flag;

struct Command {
  const char* name;
  int count;
};
// The branches of ExecuteCommand and its helpers index their arguments up to these counts, so a
// count and its branch must change together. A name without a branch ends up in
// ExecuteCommonCommand.
constexpr Command kCommands[] = {
    {"@DrawLoop", 0},        {"SetDefault", 1},         {"SetX", 1},
    {"SetY", 1},             {"SetSpeed", 1},           {"SetAngle", 1},
    {"SetCollisionB", 3},    {"SetCollisionBDefault", 0}, {"SetBombResist", 0},
    {"SetMovePosition01", 3}, {"SetMovePosition02", 3}, {"SetMovePosition03", 4},
    {"SetMovePositionHermite", 7}, {"SetMovePositionRandom01", 7}, {"SetPlayerX", 1},
    {"SetPlayerY", 1},       {"CreateShotFromScript", 7}, {"DrawGraphic", 2},
    {"DrawGraphicDefault", 0}, {"SetTexture", 1},        {"SetGraphicRect", 4},
    {"SetGraphicExpansion", 2}, {"SetGraphicAngle", 3}, {"SetAlpha", 1},
    {"SetColor", 3},         {"SetRenderState", 1},
};
// Registered with no arguments. Each is answered either by AnswerWScriptWorldQuery or by the chain
// in CallFunction; a name added here without an answer there reads as 0.
constexpr const char* kValueNames[] = {
    "GetX",        "GetY",        "GetSpeed",    "GetAngle",         "GetArgument",
    "OnDelay",     "GetEnemyX",   "GetEnemyY",   "GetEnemyLife",     "GetPlayerX",
    "GetPlayerY",  "GetAngleToPlayer", "GetPlayerType", "OnBomb",   "GetCenterX",
    "GetClipMinX", "GetClipMaxX", "GetClipMinY", "GetClipMaxY",
};

// What every shot script has alike: the commands, the constants and the value names (the
// common commands of the reset included), registered once for the process in the order a shot
// script always registered them.
const CScriptBase::Registry& ShotKind() {
  // The lambda runs once, at the first shot script. Its temporary interpreter is gone afterwards,
  // and the registry lives on through the shared pointer.
  static const std::shared_ptr<const CScriptBase::Registry> kind = [] {
    CWScriptBase script;
    for (const Command& c : kCommands) script.RegisterCommand(c.name, c.count);
    RegisterWScriptShotCommands(script);
    DeclareWScriptShotConstants(script);
    for (const char* v : kValueNames) script.RegisterFunction(v, 0);
    script.Reset();
    return script.ShareRegistry();
  }();
  return *kind;
}

}  // namespace

// Reads the text token by token. After a block it jumps behind the closing brace, so a keyword
// inside a body does not start a block of its own.
bool ScanWScriptBlocks(CWScriptBase& script, const std::string& text, const char* keyword,
                       WScriptBlockMap* map, const char* duplicate_message) {
  size_t p = 0;
  std::string token;
  while (p < text.size()) {
    size_t start = 0;
    const size_t after = CScriptBase::ReadToken(text, p, text.size(), &token, &start);
    if (after == CScriptBase::kNoPosition) break;
    if (token != keyword) {
      // A token that is no word moves on by a unit.
      p = after > p ? after : p + std::max<size_t>(1, CScriptBase::UnitLength(text, p));
      continue;
    }
    std::string name;
    size_t name_start = 0;
    const size_t after_name = CScriptBase::ReadToken(text, after, text.size(), &name, &name_start);
    if (after_name == CScriptBase::kNoPosition) break;
    if (map->count(name) != 0) {
      script.ShowError(cp932::Lit(duplicate_message), name_start, CScriptBase::TextKind::kSource);
      // Goes on just behind the name, so the body of the duplicate is read as ordinary tokens. The
      // step of 1 keeps the loop moving when reading the name did not advance.
      p = after_name > after ? after_name : after + 1;
      continue;
    }
    std::string body;
    const size_t end = CScriptBase::ExtractBlock(text, after_name, '{', '}', &body);
    if (end == CScriptBase::kNoPosition) {
      p = after_name > after ? after_name : after + 1;
      continue;
    }
    (*map)[name] = {after_name, end};
    p = end;
  }
  return true;
}

// The number of constructors running at this moment, across all shot scripts. It rises above 1
// only while an "@Initialize" makes further shots.
int CSTGShotScript::s_constructing = 0;

// Builds a source of its own, so shots made this way share neither scan nor load with one another.
CSTGShotScript::CSTGShotScript(const std::string& text, size_t block_start, size_t block_end,
                               float x, float y, float speed, float angle, int32_t delay,
                               double argument)
    : CSTGShotScript(std::make_shared<WScriptShotSource>(text), block_start, block_end, x, y,
                     speed, angle, delay, argument) {}

// The steps depend on each other: the registry and the range come before the load, the block scan
// and the search for "@DrawLoop" need the loaded text, and "@Initialize" comes last. If the load
// or "@Initialize" fails, the object still exists with its error flag set, and Work deletes it
// later.
CSTGShotScript::CSTGShotScript(std::shared_ptr<WScriptShotSource> source, size_t block_start,
                               size_t block_end, float x, float y, float speed, float angle,
                               int32_t delay, double argument)
    : m_blockStart(block_start),
      m_blockEnd(block_end),
      m_source(std::move(source)),
      m_argument(argument),
      m_madeInWalk(g_pSTGTaskShot != nullptr ? g_pSTGTaskShot->CurrentWorkWalk() : 0) {
  Depth constructing(&s_constructing);
  m_x = x;
  m_y = y;
  m_speed = speed;
  m_angle = angle;
  m_delay = delay;
  m_size = 0.5f;
  m_life = kShotLifeBullet;
  m_graphicRect = {0, 0, 0, 0};
  StartFromKind(ShotKind());
  if (!m_source->scriptName.empty()) {
    SetScriptName(m_source->scriptName);
  } else if (g_pSTGSystem != nullptr) {
    SetScriptName(g_pSTGSystem->GetMainScriptPath());
  }
  SetMainRange(block_start, block_end);
  // The first shot of a block loads it; the others take that load. A load that fails is made
  // (and shows its box) by every shot, as nothing is kept of it.
  const std::pair<size_t, size_t> key(block_start, block_end);
  // A known load that cannot be taken counts as none: the shot loads the text itself and replaces
  // the entry further down.
  auto known = m_source->loaded.find(key);
  const bool shared = known != m_source->loaded.end() && LoadShared(known->second.loaded) == 1;
  if (!shared && !LoadFromMemory(m_source->text.data(), m_source->text.size())) {
    SetErrorFlag(1);
    return;
  }
  if (!m_source->scanned) {
    ScanWScriptBlocks(*this, GetText(), "script_shot", &m_source->blocks, texts::kDuplicateShot);
    m_source->scanned = true;
    // The offsets in `blocks` were found in the loaded text. They fit the source's own text only
    // when the two are equal, and ChildSource picks the text for new shots by this.
    m_source->stable = GetText() == m_source->text;
  }
  WScriptShotSource::Block block;
  if (shared) {
    block = known->second;
  } else {
    // Only this block's own "@DrawLoop": the text after the block was never prepared as script.
    block.loaded = ShareLoadedText();
    const std::string& prepared = GetPreparedText();
    // Preparing can change the length of the block, so its end is shifted: a main end of 500 with
    // a change of -20 gives 480. The sum is signed so that a negative change works.
    const size_t block_end_prepared =
        static_cast<size_t>(static_cast<int64_t>(GetMainEnd()) + GetSizeChange());
    // The search starts at block_start unshifted, which relies on the text before the block
    // keeping its length. Without a match both draw offsets stay 0, which Render takes as having
    // no drawing block.
    const size_t token = FindToken(block_start, "@DrawLoop");
    if (token != kNoPosition && token < block_end_prepared) {
      const size_t after = ReadToken(prepared, token, kNoPosition, nullptr);
      size_t open = 0;
      const size_t end = ExtractBlock(prepared, after, '{', '}', nullptr, block_end_prepared, &open);
      if (end != kNoPosition) {
        block.drawStart = open;
        block.drawEnd = end;
      }
    }
    // Stored before "@Initialize" runs, so that a shot of the same block made in there from the
    // same source can already take this load.
    m_source->loaded[key] = block;
  }
  {
    // While this flag is set, Retire only notes the request, so the script is not finalized in the
    // middle of its own statements.
    Flag in_event(&m_inEvent);
    if (!RunInitialize(block_start) || GetErrorFlag() != 0) return;
  }
  m_drawStart = block.drawStart;
  m_drawEnd = block.drawEnd;
}

// Gives new shots a text in which the scanned offsets hold. If the source's text differs from the
// loaded one, a second source is built from the loaded text at the first need and reused for this
// shot's later ones. It takes the script name along, so error boxes still name the same script.
std::shared_ptr<WScriptShotSource> CSTGShotScript::ChildSource() {
  if (m_source->stable) return m_source;
  if (m_childSource == nullptr) {
    m_childSource = std::make_shared<WScriptShotSource>(GetText(), GetScriptName());
  }
  return m_childSource;
}

// Covers a shot that is deleted without having been retired; for a retired one the call returns at
// once.
CSTGShotScript::~CSTGShotScript() { CSTGShotScript::Retire(); }

// Runs "@Finalize" once. m_finalizing turns away a second call that comes from inside that event,
// and m_inEvent puts the call off until the running event is over.
void CSTGShotScript::Retire() {
  if (m_finalizing || IsRetired()) return;
  if (m_inEvent) {
    m_retirePending = true;
    return;
  }
  {
    Flag finalizing(&m_finalizing);
    RunFinalize(m_blockStart);
    // Emptied only after "@Finalize", which may still fire the pending shots.
    m_pendingShots = NamedPendingShotList();
  }
  CSTGShotBase::Retire();
}

int32_t CSTGShotScript::CheckDelete() { return CheckScriptShotDelete(kEndWaitsForDelay); }

void CSTGShotScript::Work() {
  if (m_waitForNextFrame) {
    m_waitForNextFrame = false;
    return;
  }
  if (GetErrorFlag() != 0) {
    // Its text could not be loaded or its "@Initialize" failed.
    CSTGScriptKWBase::EndAfterError(ScriptHost::kWShot, ScriptPlace::kLoad, true);
    DeleteSelf();
    return;
  }
  if (CheckDelete() == 1) return;
  // Counted down before the main loop runs: a shot made with a delay of 1 already gets 0 from
  // OnDelay in its first "@MainLoop", while "@Initialize" still saw 1.
  if (m_delay > 0) m_delay -= 1;
  if (m_life < 1) {
    DeleteSelf();
    return;
  }
  int ok;
  {
    Flag in_event(&m_inEvent);
    ok = RunMainLoop();
  }
  // Has to stand outside the scope above; with m_inEvent still set, Retire would only note the
  // request again.
  if (m_retirePending) {
    m_retirePending = false;
    Retire();
  }
  if (ok == 0) {
    CSTGScriptKWBase::EndAfterError(ScriptHost::kWShot, ScriptPlace::kLoop, false);
    DeleteSelf();
    return;
  }
  // A shot that retired during its main loop is neither moved nor animated any more.
  if (IsRetired()) return;
  // Moving after the main loop lets a speed, angle or move command take effect in the frame that
  // gave it.
  m_motion.Update(*this);
  StepAnimation();
  m_frameCounter = ShotWrapAdd(m_frameCounter, 1);
}

void CSTGShotScript::Render() {
  if (IsRetired() || GetErrorFlag() != 0) return;
  if (m_drawEnd > m_drawStart) {
    int ok;
    {
      Flag in_event(&m_inEvent);
      ok = ExecuteStatements(m_drawStart, m_drawEnd);
    }
    if (ok == 0) {
      // Every enemy and every shot goes. The shot manager frees the shots after its walk,
      // this one included.
      CSTGScriptKWBase::EndAfterError(ScriptHost::kWShot, ScriptPlace::kDraw, false);
    }
    if (m_retirePending) {
      m_retirePending = false;
      Retire();
    }
    return;
  }
  if (g_pTextureList == nullptr) return;
  // Made once: the name is longer than a string holds without the heap, and every shot without
  // "@DrawLoop" looks it up every frame.
  static const std::string default_texture = kDefaultTexture;
  CTextureData* t = g_pTextureList->LookupTexture(default_texture);
  if (t == nullptr) return;
  // The same mode that SetRenderState picks for "ALPHA", set here so that a mode left by an
  // earlier drawing does not carry over.
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBlendMode(1);
  const SourceRect& r = m_graphicRect;
  t->DrawSprite(r.left, r.top, r.right, r.bottom, m_x, m_y, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                0xFFFFFFFFu, 0xFFFFFF);
}

// Returns 1 when the statement is done and 0 when the script must stop. The order of the tests
// matters: SetGraphicRect is caught before the graphic helper, which would otherwise store the
// rectangle in m_graphic alone.
int CSTGShotScript::ExecuteCommand(const std::string& name, const std::vector<std::string>& a) {
  // A command's numeric arguments are read left to right before it acts (WScriptArguments).
  auto values = [&](std::initializer_list<size_t> names = {}) {
    return WScriptArguments(*this, a, names);
  };
  WScriptShotHost host;
  // Filled anew for each command, so a laser created from the host's position starts where the
  // shot is now.
  host.pending = &m_pendingShots;
  host.x = m_x;
  host.y = m_y;
  host.laserOwner = 0;
  host.fireOwner = kWScriptShotOwner;
  if (ExecuteWScriptShotCommand(*this, host, name, a)) return 1;
  if (name == "DrawGraphicDefault"sv) {
    // Draws nothing once SetTexture has given the shot a loaded texture.
    if (m_graphic.Texture() == nullptr) DrawScriptBullet();
    return 1;
  }
  // The rectangle is the shot's own: its hit circles, DrawGraphicDefault and the default look
  // read it as DrawGraphic does, and SetDefault sets it.
  if (name == "SetGraphicRect"sv) {
    const WScriptArguments v = values();
    m_graphicRect = {v.I(0), v.I(1), v.I(2), v.I(3)};
    return 1;
  }
  // Falls through on purpose: only the rectangle is copied here, and the helper below does the
  // drawing.
  if (name == "DrawGraphic"sv) {
    m_graphic.rect[0] = m_graphicRect.left;
    m_graphic.rect[1] = m_graphicRect.top;
    m_graphic.rect[2] = m_graphicRect.right;
    m_graphic.rect[3] = m_graphicRect.bottom;
  }
  if (ExecuteWScriptGraphicCommand(*this, m_graphic, name, a)) return 1;
  if (name == "SetDefault"sv) {
    SetGraphicFromType(MapShotGraphicConstant(a[0]));
  } else if (name == "SetX"sv) {
    // A new position ends any move in progress, since its target or curve was set up from the old
    // one. Stop also clears the speed, so a script has to call SetSpeed after SetX or SetY, not
    // before.
    const WScriptArguments v = values();
    m_x = v.F(0);
    m_motion.Stop(*this);
  } else if (name == "SetY"sv) {
    const WScriptArguments v = values();
    m_y = v.F(0);
    m_motion.Stop(*this);
  } else if (name == "SetSpeed"sv) {
    const WScriptArguments v = values();
    m_speed = v.F(0);
  } else if (name == "SetAngle"sv) {
    const WScriptArguments v = values();
    m_angle = v.F(0);
  } else if (name == "SetCollisionB"sv) {
    const WScriptArguments v = values();
    AddAttackCircle(v.F(0), v.F(1), v.F(2), CSTGTaskHit::kSideEnemy, 0);
  } else if (name == "SetCollisionBDefault"sv) {
    RegisterHitCircles(m_x, m_y, m_graphicRect, m_angle, m_ownerKind, GetObjectId());
  } else if (name == "SetBombResist"sv) {
    m_life = 16777216;
  } else if (name == "SetMovePosition01"sv) {
    const WScriptArguments v = values();
    m_motion.MoveTo01(*this, v.F(0), v.F(1), v.F(2));
  } else if (name == "SetMovePosition02"sv) {
    const WScriptArguments v = values();
    m_motion.MoveTo02(*this, v.F(0), v.F(1), v.F(2));
  } else if (name == "SetMovePosition03"sv) {
    const WScriptArguments v = values();
    m_motion.MoveTo03(*this, v.F(0), v.F(1), v.F(2), v.F(3));
  } else if (name == "SetMovePositionHermite"sv) {
    const WScriptArguments v = values();
    m_motion.MoveHermite(*this, v.F(0), v.F(1), v.F(2), v.F(3), v.F(4), v.F(5), v.F(6));
  } else if (name == "SetMovePositionRandom01"sv) {
    const WScriptArguments v = values();
    m_motion.MoveRandom01(*this, v.F(0), v.F(1), v.F(2), v.F(3), v.F(4), v.F(5), v.F(6));
  } else if (name == "SetPlayerX"sv || name == "SetPlayerY"sv) {
    // Read only when there is a player to place.
    if (CSTGObjectBase* p = FindPlayerObject()) {
      (name == "SetPlayerX"sv ? p->m_x : p->m_y) = values().F(0);
    }
  } else if (name == "CreateShotFromScript"sv) {
    auto it = m_source->blocks.find(WScriptName(a[0]));
    if (it == m_source->blocks.end()) {
      SetErrorFlag(1);
      ShowError(cp932::Lit(texts::kUnknownShot), GetStatementPosition());
      return 0;
    }
    // Counts only constructors still running: the seventeenth nested one is refused, while shots
    // made one after another do not add up.
    if (s_constructing >= kMaxNestedShotScripts) {
      SetErrorFlag(1);
      ShowError(FillText(texts::kShotScriptTooDeep, {WScriptName(a[0])}), GetStatementPosition());
      return 0;
    }
    // A refusal here is no error: the statement does nothing, its numbers are not evaluated, and
    // the script goes on.
    if (!ShotScriptMayStart()) return 1;
    const WScriptArguments v = values({0});
    auto* shot = new CSTGShotScript(ChildSource(), it->second.start, it->second.end, v.F(1),
                                    v.F(2), v.F(3), v.F(4), v.I(5), v.D(6));
    // If this shot was made in walk 7 and makes another during walk 7, the new one skips its first
    // Work. Otherwise a chain of shots could run through many generations in one frame.
    if (m_madeInWalk != 0 && g_pSTGTaskShot->CurrentWorkWalk() == m_madeInWalk) {
      shot->m_waitForNextFrame = true;
    }
    // Registered once its constructor is done, so shots made in its "@Initialize" are registered
    // ahead of it.
    g_pSTGTaskShot->RegisterShot(shot, kOwnerEnemy, kWScriptShotOwner);
  } else {
    return ExecuteCommonCommand(name, a);
  }
  return 1;
}

double CSTGShotScript::CallFunction(const std::string& name, const std::vector<std::string>& a) {
  // A result of 0 is taken as no answer and the search goes on. A math function whose value really
  // is 0 still gives 0, from the last line.
  const double math = CallMathFunction(name, a);
  if (math != 0.0) return math;
  double world = 0.0;
  if (AnswerWScriptWorldQuery(*this, name, &world)) return world;
  if (name == "GetX"sv) return m_x;
  if (name == "GetY"sv) return m_y;
  if (name == "GetSpeed"sv) return m_speed;
  if (name == "GetAngle"sv) return m_angle;
  if (name == "GetArgument"sv) return m_argument;
  if (name == "OnDelay"sv) return m_delay >= 1 ? 1 : 0;
  if (name == "GetPlayerX"sv || name == "GetPlayerY"sv) {
    const CSTGObjectBase* p = FindPlayerObject();
    // Without a player the answer is the fixed point (0, 300).
    if (p == nullptr) return name == "GetPlayerX"sv ? 0 : 300;
    return name == "GetPlayerX"sv ? p->m_x : p->m_y;
  }
  return 0;
}
