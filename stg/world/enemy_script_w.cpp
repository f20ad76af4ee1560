/*
 * Runs enemies and bosses whose behaviour is a text script interpreted statement by statement. An
 * enemy is first added to the enemy manager and then compiled: its text comes from its creator, a
 * loose file or the archive, its named blocks are mapped, and "@Initialize" runs. After that Work
 * runs the main loop and the motion each frame, and Render runs the "@DrawLoop" body. Statements
 * come back through ExecuteCommand and CallFunction, which act on the members Work and Render use.
 * A boss that dies advances the play's step list, and its death sequence ends by handing over to
 * the next boss.
 */
#include "stg/host/script_texts.h"
#include "stg/world/enemy_script_w.h"

#include <algorithm>

#include "base/file.h"
#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/pack_file.h"
#include "base/real_to_int.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "directx/screen_effect.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "stg/host/play_field.h"
#include "stg/host/script_path.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/collision_resolver.h"
#include "stg/world/cutin_effects.h"
#include "stg/world/dialogue_event_w.h"
#include "stg/world/dialogue_events.h"
#include "stg/world/effect_draw.h"
#include "stg/world/effect_explosions.h"
#include "stg/world/enemy_effects.h"
#include "stg/world/enemy_texts.h"
#include "stg/world/magic_circle.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace {

namespace texts {
using script_texts::kDuplicateShot;
constexpr const char* kDuplicateEnemy = "同名の敵スクリプトが登録されています。";
constexpr const char* kDuplicateEvent = "同名のイベントスクリプトが登録されています。";
// This text and the next two are for a script that has named blocks but no main block; Load shows
// the one that fits the keyword it found.
constexpr const char* kNoMainShot = "「script_enemy_main」無しでは「script_shot」は定義できません。";
constexpr const char* kNoMainEnemy = "「script_enemy_main」無しでは「script_enemy」は定義できません。";
constexpr const char* kNoMainEvent = "「script_enemy_main」無しでは「script_event」は定義できません。";
// The unknown-name texts are shown when a command names a block that its map does not hold; the
// command then fails and the error flag is set.
constexpr const char* kUnknownEnemy = "登録されてない敵スクリプトです。";
constexpr const char* kUnknownShot = "登録されてない弾スクリプトです。";
constexpr const char* kUnknownEvent = "登録されてないイベントスクリプトです。";
}  // namespace texts

struct Command {
  const char* name;
  int count;
};
// Load registers each row with the interpreter. ExecuteCommand and its helpers index the arguments
// on the strength of these counts, so a count must cover the highest index read:
// SetMovePositionRandom01 reads v.F(6) and needs 7. A name without a branch there ends in
// ExecuteCommonCommand.
constexpr Command kCommands[] = {
    {"@DrawLoop", 0},          {"SetScore", 1},           {"SetLife", 1},
    {"SetTimer", 1},           {"SetInvincibility", 1},   {"SetDamageRate", 2},
    {"SetDurableSpellCard", 0}, {"SetSpeed", 1},          {"SetAngle", 1},
    {"SetCollision", 3},       {"SetCollisionA", 3},      {"SetCollisionB", 3},
    {"SetMovePosition01", 3},  {"SetMovePosition02", 3},  {"SetMovePosition03", 4},
    {"SetMovePositionHermite", 7}, {"SetMovePositionRandom01", 7}, {"SetX", 1},
    {"SetY", 1},               {"SetPlayerX", 1},         {"SetPlayerY", 1},
    {"CreateEnemyFromScript", 6}, {"CreateShotFromScript", 7}, {"DeleteEnemyShot", 1},
    {"Concentration01", 1},    {"Explosion01", 5},        {"MotionBlur01", 3},
    {"Slow", 1},               {"CutIn", 7},              {"SetText", 1},
    {"TimeStop", 4},           {"DrawGraphic", 2},        {"SetTexture", 1},
    {"SetGraphicRect", 4},     {"SetGraphicExpansion", 2}, {"SetGraphicAngle", 3},
    {"SetAlpha", 1},           {"SetColor", 3},           {"SetRenderState", 1},
    {"Event", 1},
};
// Names usable as values, registered without arguments. CallFunction answers them, and one it does
// not recognise yields 0.
constexpr const char* kValueNames[] = {
    "GetEnemyNum",  "GetLife",      "GetX",         "GetY",         "GetSpeed",
    "GetAngle",     "GetArgument",  "GetSpeedX",    "GetSpeedY",    "GetEnemyX",
    "GetEnemyY",    "GetEnemyLife", "GetPlayerX",   "GetPlayerY",   "GetPlayerType",
    "GetAngleToPlayer", "GetMissCount", "OnBomb",   "OnEvent",      "GetEventStep",
    "GetCenterX",   "GetClipMinX",  "GetClipMaxX",  "GetClipMinY",  "GetClipMaxY",
};

// Draws from the shared game generator, on which replays depend: adding, dropping or reordering a
// call changes the numbers that later callers get.
double Random(double a, double b) { return GameRandom().GetReal(a, b); }

// A reserved effect id holds one effect: the old one is deleted before the new one is made,
// because making it takes what the old one holds (a caption's texture name, the tasks a time
// stop stops) and deleting the old one afterwards would take it away again.
template <typename Make>
void ReplaceEffect(int32_t id, Make make) {
  if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteEffect(id);
  AddEffectToPlay(make(), id);
}

// Converting to unsigned first makes negative values wrap instead of giving a negative remainder:
// -1 becomes 255, 256 becomes 0 and 300 becomes 44.
uint32_t Byte(int32_t v) { return static_cast<uint32_t>(v) % 256u; }

// The last boss's blur keeps 224 / 255 of the previous picture each frame, so its trail fades
// (a share above 1 would add the whole picture again every frame and wash the field out).
constexpr float kLastBlurAlpha = static_cast<float>(224.0 / 255.0);

}  // namespace

// Only stores the creation record; no text is read until Compile. A main start of 0 means that the
// block is still to be found, while a child brings the range its creator looked up.
CSTGEnemyScript::CSTGEnemyScript(const WScriptEnemyCreateInfo& info)
    : m_argument(info.argument),
      m_sourceText(info.sourceText),
      m_mainStart(info.mainStart),
      m_mainEnd(info.mainEnd),
      m_path(info.scriptPath) {
  // This is the name error boxes show. A child made by a command has it replaced by its creator's
  // name before it compiles.
  SetScriptName(info.scriptPath);
  SetMainRange(info.mainStart, info.mainEnd);
  m_x = info.x;
  m_y = info.y;
  // The object base's speed and angle stay 0: an enemy moves by its own pair.
  m_moveSpeed = info.speed;
  m_moveAngle = info.angle;
  m_remainingMoveFrames = -1.0f;
}

// Leave has to be called from this destructor: once it has finished, a virtual call can no longer
// reach this class's LeavePlay.
CSTGEnemyScript::~CSTGEnemyScript() { Leave(); }

// "@Finalize" code runs first, while the boss's effects and tasks still exist. The rest is for
// bosses alone, since the caption, the cut-in, the screen effect, the scene and the slow motion
// belong to the play as a whole and a leaving child must not end them.
void CSTGEnemyScript::LeavePlay() {
  RunFinalize(m_mainStart);
  if (IsBoss()) {
    if (g_pSTGTaskEffect != nullptr) {
      g_pSTGTaskEffect->DeleteEffect(EFFECT_ID_ENEMY_CAPTION);
      g_pSTGTaskEffect->DeleteEffect(EFFECT_ID_ENEMY_CUTIN);
    }
    if (g_pTaskManager != nullptr) {
      g_pTaskManager->DeleteTask(TASK_SCREEN_EFFECT);
      g_pTaskManager->DeleteTask(TASK_EVENT);
    }
    // Undoes what the "Slow" command set, which uses the same first argument.
    if (g_pSystem != nullptr) g_pSystem->SetSlow(1, 0);
  }
}

// Returns 1 whether or not it finds the block; a missing or unclosed one shows only in m_mainStart
// staying 0, which Load and Compile test.
int CSTGEnemyScript::SelectMainBlock() {
  // A child's text is the whole text of its creator, so searching it would find the creator's main
  // block. The range given at creation therefore stands.
  if (m_mainStart != 0) return 1;
  const std::string& text = GetText();
  size_t at = 0;
  const size_t after = CScriptBase::FindToken(text, "script_enemy_main", 0, text.size(), &at);
  if (after == kNoPosition) return 1;
  const size_t end = ExtractBlock(text, after, '{', '}', nullptr);
  if (end == kNoPosition) return 1;
  // The range starts just behind the keyword, so it is never 0 once the block has been found, and
  // 0 can mean "none".
  m_mainStart = after;
  m_mainEnd = end;
  SetMainRange(after, end);
  return 1;
}

// The functions that add enemies ignore the result. What counts afterwards is m_startFailed, which
// makes Work end the enemy in its next frame.
int CSTGEnemyScript::Compile() {
  const int loaded = Load();
  // A text that could not be read or prepared, one without its main block, or an "@Initialize"
  // that failed: the script never started. Kept: a main block without "@Initialize" loads with
  // 0 and runs.
  m_startFailed = GetErrorFlag() != 0 || m_mainStart == 0;
  return loaded;
}

int CSTGEnemyScript::Load() {
  // A new boss starts with absolute shot directions, so a setting left by an earlier script does
  // not carry over.
  if (IsBoss() && g_pSTGTaskShot != nullptr) g_pSTGTaskShot->m_directionType = SHOT_DIRECTION_ABSOLUTE;
  // Commands, constants and value names must be known before RunInitialize below, whose statements
  // may already use them.
  for (const Command& c : kCommands) RegisterCommand(c.name, c.count);
  RegisterWScriptShotCommands(*this);
  DeclareWScriptShotConstants(*this);
  for (const char* v : kValueNames) RegisterFunction(v, 0);
  Reset();
  // An enemy made from a block never touches the disk: it loads its creator's text and runs its
  // own range of it.
  if (m_sourceText != nullptr) {
    if (!LoadFromMemory(m_sourceText->data(), m_sourceText->size())) {
      SetErrorFlag(1);
      return 0;
    }
  } else {
    // A loose file first (one that cannot be read or prepared counts as none), then only the
    // archive that holds the played script; a path that leads out of the application folder
    // reads nothing.
    const bool allowed = IsScriptFileReadAllowed(m_path);
    bool loaded = false;
    CFile file;
    if (allowed && file.Open(m_path) == 1) {
      std::string bytes(file.GetSize(), '\0');
      // An empty file skips the read and goes straight to LoadFromMemory; for others a short read
      // counts as a failure, so a partly read script is never loaded.
      loaded = (bytes.empty() ||
                file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size()) &&
               LoadFromMemory(bytes.data(), bytes.size()) == 1;
    }
    // Tried also when the loose file exists but could not be loaded, not just when it is missing.
    if (!loaded && allowed && g_pSTGSystem != nullptr &&
        !g_pSTGSystem->GetScriptArchivePath().empty()) {
      CPackFile archive;
      if (archive.Open(plat::AppDirectory() + g_pSTGSystem->GetScriptArchivePath()) == 1 &&
          archive.LoadEntry(m_path) == 1) {
        // A fresh load: neither the loose file's failure nor the main block it found stands
        // against the archive's text.
        SetErrorFlag(0);
        // SelectMainBlock keeps a start that is not 0, so without this reset the archive's text
        // would be run with offsets that belong to the loose file.
        m_mainStart = m_mainEnd = 0;
        SetMainRange(0, 0);
        loaded = LoadFromMemory(reinterpret_cast<const char*>(archive.GetEntryData()),
                                archive.GetEntrySize()) == 1;
      }
    }
    // Missing, empty or broken everywhere: the enemy leaves with the error flag.
    if (!loaded) {
      SetErrorFlag(1);
      return 0;
    }
  }
  // ScanShotBlocks, ScanEnemyBlocks and ScanEventBlocks, one row each. Kept: a scan that finds
  // no main block stops with its box, and the load goes on.
  const std::string& text = GetText();
  struct Scan {
    const char* keyword;
    WScriptBlockMap* map;
    const char* duplicate;
    const char* no_main;
  } scans[] = {{"script_shot", &m_shotBlocks, texts::kDuplicateShot, texts::kNoMainShot},
               {"script_enemy", &m_enemyBlocks, texts::kDuplicateEnemy, texts::kNoMainEnemy},
               {"script_event", &m_eventBlocks, texts::kDuplicateEvent, texts::kNoMainEvent}};
  // Remembers that a box naming the missing main block was shown, so that the general one below
  // does not follow it.
  bool no_main_shown = false;
  for (const Scan& s : scans) {
    if (m_mainStart == 0) {
      size_t at = 0;
      if (CScriptBase::FindToken(text, s.keyword, 0, text.size(), &at) != kNoPosition) {
        ShowError(cp932::Lit(s.no_main), 0, TextKind::kSource);
        no_main_shown = true;
        continue;
      }
    }
    // Without a main block this is reached just for keywords that do not occur in the text.
    ScanWScriptBlocks(*this, text, s.keyword, s.map, s.duplicate);
  }
  // A text without its main block (a misspelt "script_enemy_main") says so, once, and runs
  // nothing: the enemy never starts.
  if (m_mainStart == 0) {
    if (!no_main_shown) ShowError(cp932::Lit(enemy_texts::kNoMainBlock), 0, TextKind::kSource);
    return 0;
  }
  // Leaving here skips both the search for "@DrawLoop" and the boss decorations.
  if (!RunInitialize(m_mainStart) || GetErrorFlag() != 0) return 0;
  const std::string& prepared = GetPreparedText();
  // The main block's end was measured in the source text, while the search below runs in the
  // prepared text, whose length differs by the size change. The sum is signed because that change
  // can be negative: 1000 and -40 give 960.
  const size_t main_end =
      static_cast<size_t>(static_cast<int64_t>(GetMainEnd()) + GetSizeChange());
  const size_t token = FindToken(m_mainStart, "@DrawLoop");
  // The search runs on past the main block, so a "@DrawLoop" at or beyond its end belongs to
  // another block and is refused. An m_mainEnd of 0 sets no limit.
  if (token != kNoPosition && (m_mainEnd == 0 || token < main_end)) {
    const size_t after = ReadToken(prepared, token, kNoPosition, nullptr);
    size_t open = 0;
    const size_t end = ExtractBlock(prepared, after, '{', '}', nullptr, kNoPosition, &open);
    // A body without its closing brace is not taken, and the script then goes on without this draw
    // range.
    if (end != kNoPosition) {
      m_drawStart = open;
      m_drawEnd = end;
    }
  }
  // Made after "@Initialize", because both can draw from the game generator and replays depend on
  // the order.
  if (IsBoss()) m_decorations = MakeBossDecorations();
  return 1;
}

// DeleteEnemy destroys this object, so the caller must return, or work on local copies, straight
// afterwards.
void CSTGEnemyScript::RemoveSelf() {
  if (g_pSTGTaskEnemy != nullptr) g_pSTGTaskEnemy->DeleteEnemy(this);
}

// One frame. The order of the tests matters: errors first, then the time limit, a death sequence
// in progress, a new death, and only then the script's loop and the motion. Life that falls to 0
// during the loop is therefore noticed in the next frame.
void CSTGEnemyScript::Work() {
  CSTGPlayState* play = g_pSTGSystem;
  if (GetErrorFlag() != 0 || m_startFailed) {
    // A boss that could not start ends the play; any other broken enemy leaves.
    const ScriptPlace place = m_startFailed ? ScriptPlace::kLoad : ScriptPlace::kLoop;
    if (CSTGScriptKWBase::EndAfterError(ErrorHost(), place, true) == ErrorEnd::kObjectNextWork) {
      RemoveSelf();
    }
    return;
  }
  // The test is for below 0 and the countdown comes at the end of the frame, so a timer of 60 runs
  // the loop 61 times, at 60 down to 0, before it times out.
  if (m_timer < 0) {
    m_life = 0.0;
    // A durable card keeps its bonus when the time runs out, and Die then pays it in full.
    if (m_durable == 0 && play != nullptr) play->ForfeitSpellBonus();
  }
  // Has to come before the life test: life stays at 0 during the sequence, and Die would otherwise
  // run every frame and advance the boss steps each time. The counter must therefore start above
  // 0.
  if (m_deathCounter > 0) {
    DeathSequenceFrame();
    return;
  }
  if (m_life <= 0.0) {
    Die();
    return;
  }
  // A command that failed suspends the body with the error flag set: an error of the loop
  // too, ended in this frame.
  if (RunMainLoop() == 0 || GetErrorFlag() != 0) {
    // After the play's end nothing of this enemy is touched.
    if (CSTGScriptKWBase::EndAfterError(StopHost(), ScriptPlace::kLoop, false) ==
        ErrorEnd::kObjectNow) {
      RemoveSelf();
    }
    return;
  }
  // Motion follows the loop, so a movement command takes effect in the frame that gave it.
  UpdateMotion();
  if (m_invincibility > 0) --m_invincibility;
  ++m_frameCount;
  StepLifeBar();
  if (IsBoss()) StepBossDecorations(m_decorations);
  m_timer -= 1;
}

// The counter runs upwards from the value Die chose, and that start decides how many of the stages
// below are played. The hand-over comes when it reaches 121.
void CSTGEnemyScript::DeathSequenceFrame() {
  const int32_t c = ++m_deathCounter;
  if (c < 70 && c % 6 == 0) {
    // The two draws stand in separate statements because C++ does not fix the order in which
    // arguments are evaluated, and replays need x drawn before y.
    const float dx = static_cast<float>(Random(-32.0, 32.0));
    const float dy = static_cast<float>(Random(-32.0, 32.0));
    AddExplosion004(m_x + dx, m_y + dy, 8.0f, 0.3f, 30);
  }
  // Every second frame from 96 to 114, ten explosions in all, closer to the centre than the
  // earlier ones.
  if (c > 95 && c < 115 && c % 2 == 0) {
    const float dx = static_cast<float>(Random(-16.0, 16.0));
    const float dy = static_cast<float>(Random(-16.0, 16.0));
    AddExplosion004(m_x + dx, m_y + dy, 8.0f, 0.6f, 30);
  }
  if (c <= 120) return;
  CSTGPlayState* play = g_pSTGSystem;
  // The path and the position are copied now, because RemoveSelf destroys the members they come
  // from.
  const std::string path = play != nullptr ? play->m_bossSteps.GetCurrentPath() : std::string();
  const float x = m_x;
  const float y = m_y;
  RemoveSelf();  // this enemy is gone from here on
  // The lambda captures nothing: it gets the path and position as arguments and so cannot reach
  // the deleted enemy.
  HandOverBoss(path, x, y, [](const std::string& next, float nx, float ny) {
    WScriptEnemyCreateInfo info;
    info.scriptPath = next;
    info.x = nx;
    info.y = ny;
    AddWScriptBoss(new CSTGEnemyScript(info));
  });
}

// An ordinary enemy pays and leaves at once. A boss stays: it clears the field, settles the
// spell-card bonus, moves the play on to the next step and sets the counter that makes Work run
// the death sequence.
void CSTGEnemyScript::Die() {
  CSTGPlayState* play = g_pSTGSystem;
  if (!IsBoss()) {
    PayChildDeath(kChildRateGain);
    RemoveSelf();
    return;
  }
  if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteFlaggedEffects();
  if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->TurnAllEnemyShotsToItems();
  // The children are not deleted here; with their life at 0 they die through their own Work.
  if (g_pSTGTaskEnemy != nullptr) g_pSTGTaskEnemy->SetLifeZeroToAllWithoutBoss();
  AddExplosion003(m_x, m_y, 4.0f, 0.15f, 60);
  // Must come before ForfeitSpellBonus below, since the payment depends on the bonus still being
  // pending.
  if (play != nullptr && m_score > 0 && play->m_spellBonusPending != 0) {
    // The rate goes up before the bonus is added, so the bonus is already scored at the higher
    // rate.
    play->AwardSpellCardRate(2.0f);
    // The bonus shrinks with the time used: a score of 10000 with 900 of 1800 frames left gives
    // 5000. A durable card is won by lasting, so its ratio stays at 1.
    const double ratio =
        m_durable != 0 ? 1.0 : static_cast<double>(m_timer) / static_cast<double>(m_timerMax);
    const int32_t bonus = RealToInt(m_score * ratio);
    play->AddScoreByRate(bonus);
    // Shows the bonus times the whole part of the rate factor: 5000 at a factor of 3.7 is shown as
    // 15000.
    AddSpellBonusEffect(RealToInt(std::trunc(play->GetRateFactor()) * bonus));
  }
  // Set before the return for a missing play state, so the death sequence runs in that case too.
  // It is replaced below when no step follows.
  m_deathCounter = kDeathWithNext;
  if (play != nullptr) play->ForfeitSpellBonus();
  m_velocityX = 0.0f;
  m_velocityY = 0.0f;
  if (play == nullptr) return;
  // The list moves on now, but the next boss starts only at the end of the sequence, where
  // DeathSequenceFrame reads the same current path again.
  play->m_bossSteps.NextStep();
  // An empty path means that this was the last step: the screen blurs and the counter starts from
  // the value for a final death.
  if (play->m_bossSteps.GetCurrentPath().empty()) {
    if (g_pTaskManager != nullptr) {
      g_pTaskManager->AddTask(
          new CScreenEffect_MotionBlurA(g_pDirectGraphics, g_pTaskManager, g_pTextureList, 120,
                                        kPlayField.left, kPlayField.top, kPlayField.Right(),
                                        kPlayField.Bottom(), kLastBlurAlpha, 4, 2),
          TASK_SCREEN_EFFECT, 0, 1);
    }
    m_deathCounter = kDeathLast;
  }
}

// Works out what the card would pay at this moment, so the value falls as the timer runs. It is 0
// without a play state, without a positive score or once the bonus is no longer pending.
int32_t CSTGEnemyScript::GetSpellCardBonus() {
  const CSTGPlayState* play = g_pSTGSystem;
  if (play == nullptr || m_score <= 0 || play->m_spellBonusPending == 0) return 0;
  // With no time limit there is nothing to measure against, so the full score counts, as it does
  // for a durable card.
  const double ratio = m_durable != 0 || m_timer >= kNoTimeLimit
                           ? 1.0
                           : static_cast<double>(m_timer) / static_cast<double>(m_timerMax);
  // The 2.0 allows for the raise Die gives before it pays. A score of 1000 with half the time left
  // and a rate of 1.5 gives 0.5 * 1000 * 3.5 = 1750.
  if (play->m_rateSystemOn != 0) return RealToInt(ratio * m_score * (play->m_rate + 2.0));
  return RealToInt(ratio * m_score);
}

// The script's own drawing comes first and the boss overlay after it, so the overlay lies on top.
// The blend mode is set at the start so that the body does not inherit the one left by whatever
// was drawn before.
void CSTGEnemyScript::Render() {
  if (GetErrorFlag() != 0) return;
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBlendMode(1);
  // An empty range means that there is no drawing body to run. The flag is tested as well as the
  // result, because a failed command suspends the body with the flag set.
  if (m_drawEnd > m_drawStart &&
      (ExecuteStatements(m_drawStart, m_drawEnd) == 0 || GetErrorFlag() != 0)) {
    // A failing drawing clears the field, or ends a boss's play: this enemy is touched no
    // more.
    CSTGScriptKWBase::EndAfterError(StopHost(), ScriptPlace::kDraw, false);
    return;
  }
  if (!IsBoss()) return;
  if (m_score > 0 && m_life > 0.0) DrawSpellCircle();
  if (m_life > 0.0) DrawBossDecorations(m_x, m_y, m_decorations);
  // Drawn without a life test, so the timer and the bar stay through the death sequence while the
  // circle and the decorations are gone.
  DrawBossTimerAndLifeBar({m_timer, m_life, m_maxLife, m_lifeBarFade});
}

// The size is timer * 0.0005 + 0.1, at most 1.5: 600 frames left give 0.4, and from 2800 frames
// upwards it is full size.
void CSTGEnemyScript::DrawSpellCircle() const {
  using namespace effect_draw;
  Blend(kAdd);
  Filter(kLinear);
  CTextureData* t = Texture("img\\System.png");
  if (t == nullptr) return;
  // It grows with the time left (full size without a limit) and brightens over its first
  // 192 frames, turning a degree a frame.
  const float scale = static_cast<float>(std::min(m_timer * 0.0005 + 0.1, 1.5));
  const int32_t grey = std::min(m_frameCount / 2, 96);
  // With additive blending the grey works as brightness: at 0 the circle adds nothing to the
  // picture, and it fades in as the grey rises to 96.
  t->DrawSprite(1, 384, 127, 511, m_x, m_y, 0.5f, scale, scale, 0.0f, 0.0f,
                static_cast<float>(m_frameCount % 360), Argb(255, grey, grey, grey), 0xFFFFFFu);
}

// The return value tells whether the name belongs here, and result whether the command worked. An
// unknown event returns true with a result of 0, so ExecuteCommand stops there and does not try
// its other branches.
bool CSTGEnemyScript::ExecutePresentationCommand(const std::string& name,
                                                 const std::vector<std::string>& a, int* result) {
  *result = 1;
  if (name == "Concentration01") {
    // Takes the colour currently set for the enemy's graphic, each part wrapped into a byte, and
    // makes it fully opaque.
    const uint32_t colour = 0xFF000000u | (Byte(m_graphic.red) << 16) |
                            (Byte(m_graphic.green) << 8) | Byte(m_graphic.blue);
    const WScriptArguments v(*this, a);
    AddEffectToPlay(new CSTGEnemyConcentration01(this, v.I(0), colour), 0);
  } else if (name == "CutIn") {
    // Done before the style is looked at, so even an unknown style removes the cut-in that is
    // showing.
    if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteEffect(EFFECT_ID_ENEMY_CUTIN);
    const std::string style = WScriptName(a[0]);
    const std::string picture = WScriptName(a[2]);
    // The style, the title (as given) and the picture are texts; the rectangle is read only
    // for a known style.
    if (style == "ASTER" || style == "CORVE") {
      // The listed positions hold texts and are left out of the numeric reading; the numbers start
      // at index 3.
      const WScriptArguments v(*this, a, {0, 1, 2});
      if (style == "ASTER") {
        AddEffectToPlay(new CSTGEnemyCutIn01(a[1], picture, v.I(3), v.I(4), v.I(5), v.I(6)),
                        EFFECT_ID_ENEMY_CUTIN);
      } else {
        AddEffectToPlay(new CSTGEnemyCutIn02(a[1], picture, v.I(3), v.I(4), v.I(5), v.I(6)),
                        EFFECT_ID_ENEMY_CUTIN);
      }
    }
  } else if (name == "SetText") {
    ReplaceEffect(EFFECT_ID_ENEMY_CAPTION, [&] { return new CSTGEnemyCaption01(a[0]); });
  } else if (name == "TimeStop") {
    ReplaceEffect(EFFECT_ID_TIME_STOP, [&] {
      const WScriptArguments v(*this, a);
      return new CTimeStop(v.I(0), v.I(1), v.I(2), v.I(3));
    });
  } else if (name == "Event") {
    // One scene at a time: while one runs the command does nothing at all.
    if (g_pTaskManager == nullptr || g_pTaskManager->GetTask(TASK_EVENT) != nullptr) return true;
    auto it = m_eventBlocks.find(WScriptName(a[0]));
    if (it == m_eventBlocks.end()) {
      SetErrorFlag(1);
      ShowError(cp932::Lit(texts::kUnknownEvent), GetStatementPosition());
      *result = 0;
      return true;
    }
    // The scene gets the whole text with the block's range, because the stored start and end are
    // offsets into that text.
    g_pTaskManager->AddTask(new CSTGEventScript("0", GetText(), it->second.start, it->second.end),
                            TASK_EVENT, 0, 6);
    if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->FadeAllEnemyShots();
  } else {
    return false;
  }
  return true;
}

// Offers the name to the shot, graphic and presentation commands in turn, then to the branches
// below and last to ExecuteCommonCommand. The first that knows it wins, so a name must not be
// reused further down. Returns 1 when done and 0 when the command failed.
int CSTGEnemyScript::ExecuteCommand(const std::string& name, const std::vector<std::string>& a) {
  // A command's numeric arguments are read left to right before it acts (WScriptArguments).
  auto values = [&](std::initializer_list<size_t> names = {}) {
    return WScriptArguments(*this, a, names);
  };
  CSTGPlayState* play = g_pSTGSystem;
  // The host is rebuilt for each command, so shots start from the enemy's present position. Only
  // the pending list is a member and lasts from one command to the next.
  WScriptShotHost host;
  host.pending = &m_pendingShots;
  host.x = m_x;
  host.y = m_y;
  host.laserOwner = m_taskId;
  host.fireOwner = m_taskId;
  if (ExecuteWScriptShotCommand(*this, host, name, a)) return 1;
  if (ExecuteWScriptGraphicCommand(*this, m_graphic, name, a)) return 1;
  int presented = 1;
  if (ExecutePresentationCommand(name, a, &presented)) return presented;
  if (name == "SetScore") {
    const WScriptArguments v = values();
    m_score = v.I(0);
    // A score of 0 or less stores the value without starting a spell card.
    if (m_score > 0 && play != nullptr) play->BeginSpellCard();
  } else if (name == "SetLife") {
    const WScriptArguments v = values();
    SetLife(v.I(0), play != nullptr && play->m_bossSteps.IsFirstOfGroup());
  } else if (name == "SetTimer") {
    const WScriptArguments v = values();
    // Seconds become frames, 30 giving 1800. The product is unsigned so that a huge argument wraps
    // instead of overflowing a signed integer. Both fields are set together, so the bonus ratio
    // starts at 1.
    m_timer = m_timerMax = static_cast<int32_t>(static_cast<uint32_t>(v.I(0)) * 60u);
  } else if (name == "SetInvincibility") {
    const WScriptArguments v = values();
    m_invincibility = v.I(0);
  } else if (name == "SetDamageRate") {
    const WScriptArguments v = values();
    // Percentages become factors, 50 giving 0.5. The clamp keeps a rate from turning damage into
    // healing or raising it above its full amount.
    m_shotDamageRate = std::clamp(v.I(0), 0, 100) / 100.0;
    m_bombDamageRate = std::clamp(v.I(1), 0, 100) / 100.0;
  } else if (name == "SetDurableSpellCard") {
    m_durable = 1;
  } else if (name == "SetSpeed") {
    const WScriptArguments v = values();
    m_moveSpeed = v.F(0);
  } else if (name == "SetAngle") {
    const WScriptArguments v = values();
    m_moveAngle = v.F(0);
  } else if (name == "SetCollision" || name == "SetCollisionA") {
    if (g_pSTGTaskHit != nullptr) {
      const WScriptArguments v = values();
      g_pSTGTaskHit->AddBodyCircle(v.F(0), v.F(1), v.F(2), CSTGTaskHit::kSideEnemy, m_taskId);
    }
  } else if (name == "SetCollisionB") {
    if (g_pSTGTaskHit != nullptr) {
      const WScriptArguments v = values();
      g_pSTGTaskHit->AddAttackCircle(v.F(0), v.F(1), v.F(2), CSTGTaskHit::kSideEnemy, 0, nullptr);
    }
  } else if (name == "SetMovePosition01") {
    const WScriptArguments v = values();
    MoveToAtSpeed(v.F(0), v.F(1), v.F(2));
  } else if (name == "SetMovePosition02") {
    const WScriptArguments v = values();
    MoveToInFrames(v.F(0), v.F(1), v.I(2));
  } else if (name == "SetMovePosition03") {
    const WScriptArguments v = values();
    MoveToApproaching(v.F(0), v.F(1), v.F(2), v.F(3));
  } else if (name == "SetMovePositionHermite") {
    const WScriptArguments v = values();
    MoveAlongCurve(v.F(0), v.F(1), v.F(2), v.F(3), v.F(4), v.F(5), v.I(6));
  } else if (name == "SetMovePositionRandom01") {
    const WScriptArguments v = values();
    MoveRandomlyInBox(v.F(0), v.F(1), v.F(2), v.F(3), v.F(4), v.F(5), v.F(6));
  } else if (name == "SetX" || name == "SetY") {
    const WScriptArguments v = values();
    (name == "SetX" ? m_x : m_y) = v.F(0);
    // Placing the enemy also cancels a move in progress; otherwise UpdateMotion would carry it on
    // from the new place in the same frame.
    m_moveSpeed = 0.0f;
    m_moveMode = kMoveStraight;
    m_remainingMoveFrames = 0.0f;
    m_approaching = 0;
  } else if (name == "SetPlayerX" || name == "SetPlayerY") {
    // Read only when there is a player to place.
    if (CSTGObjectBase* p = FindPlayerObject()) {
      (name == "SetPlayerX" ? p->m_x : p->m_y) = WScriptArguments(*this, a).F(0);
    }
  } else if (name == "CreateEnemyFromScript" || name == "CreateShotFromScript") {
    const bool enemy = name == "CreateEnemyFromScript";
    // Both commands look up their block in the same way and differ just in the map and in the
    // error text.
    const WScriptBlockMap& map = enemy ? m_enemyBlocks : m_shotBlocks;
    auto it = map.find(WScriptName(a[0]));
    if (it == map.end()) {
      SetErrorFlag(1);
      ShowError(cp932::Lit(enemy ? texts::kUnknownEnemy : texts::kUnknownShot),
                GetStatementPosition());
      return 0;
    }
    if (name == "CreateEnemyFromScript") {
      WScriptEnemyCreateInfo info;
      // The child gets the full text, not a cut-out block, because the range below is measured
      // from the start of that text.
      info.sourceText = std::make_shared<const std::string>(GetText());
      info.mainStart = it->second.start;
      info.mainEnd = it->second.end;
      // Position 0 is the block's name, so the numbers begin at index 1.
      const WScriptArguments v = values({0});
      info.x = v.F(1);
      info.y = v.F(2);
      info.speed = v.F(3);
      info.angle = v.F(4);
      info.argument = v.D(5);
      auto* child = new CSTGEnemyScript(info);
      // Its text is its creator's, and so is the file its boxes name.
      child->SetScriptName(GetScriptName());
      // The name had to be set before this call, which compiles the child and may show its boxes.
      // The child may also be deleted in it and must not be used afterwards.
      AddWScriptEnemy(child);
    } else if (ShotScriptMayStart()) {
      // Made at the first shot script and then shared by the later ones, so the text is not copied
      // for each shot.
      if (m_shotSource == nullptr) {
        m_shotSource = std::make_shared<WScriptShotSource>(GetText(), GetScriptName());
      }
      const WScriptArguments v = values({0});
      auto* shot = new CSTGShotScript(m_shotSource, it->second.start, it->second.end, v.F(1),
                                      v.F(2), v.F(3), v.F(4), v.I(5), v.D(6));
      g_pSTGTaskShot->RegisterShot(shot, kOwnerEnemy, kWScriptShotOwner);
    }
  } else if (name == "DeleteEnemyShot") {
    // Any mode but "ALL" and "SHOT" leaves the shots as they are.
    const std::string mode = WScriptName(a[0]);
    if (g_pSTGTaskShot != nullptr && mode == "ALL") g_pSTGTaskShot->FadeAllEnemyShots();
    if (g_pSTGTaskShot != nullptr && mode == "SHOT") g_pSTGTaskShot->WeakenAllEnemyShots(256);
  } else if (name == "Explosion01") {
    const WScriptArguments v = values();
    AddExplosion003(v.F(0), v.F(1), v.F(2), v.F(3), v.I(4));
  } else if (name == "Slow") {
    const WScriptArguments v = values();
    // Values above 3 are cut to 3: an argument of 5 slows as much as 3.
    if (g_pSystem != nullptr) g_pSystem->SetSlow(1, std::min(v.I(0), 3));
  } else if (name == "MotionBlur01") {
    const std::string target = WScriptName(a[0]);
    if ((target == "SHOT" || target == "ALL") && g_pTaskManager != nullptr && play != nullptr) {
      const WScriptArguments v = values({0});
      // The limit of 244 keeps the share of the previous picture below 1, at about 0.957, so the
      // trail still fades; 128 gives about 0.5.
      const float alpha = static_cast<float>(std::clamp(v.D(2), 0.0, 244.0) / 255.0);
      g_pTaskManager->AddTask(
          new CScreenEffect_MotionBlurA(g_pDirectGraphics, g_pTaskManager, g_pTextureList, v.I(1),
                                        kPlayField.left, kPlayField.top, kPlayField.Right(),
                                        kPlayField.Bottom(), alpha, 4, 2),
          TASK_SCREEN_EFFECT, 0, target == "SHOT" ? 3 : 1);
    }
  } else {
    return ExecuteCommonCommand(name, a);
  }
  return 1;
}

// Asks the mathematical functions first, then the queries about the world, then the enemy's own
// values. A name that none of them knows gives 0.
double CSTGEnemyScript::CallFunction(const std::string& name, const std::vector<std::string>& a) {
  const double math = CallMathFunction(name, a);
  // A result of 0 can mean an unknown name or a true zero. A true zero falls through the tests
  // below, matches none of their names and comes out of the last line as 0 again.
  if (math != 0.0) return math;
  double world = 0.0;
  if (AnswerWScriptWorldQuery(*this, name, &world)) return world;
  const CSTGPlayState* play = g_pSTGSystem;
  if (name == "GetEnemyNum") return g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->CountEnemies() : 0;
  if (name == "GetLife") return m_life;
  if (name == "GetX") return m_x;
  if (name == "GetY") return m_y;
  if (name == "GetSpeed") return m_moveSpeed;
  if (name == "GetAngle") return m_moveAngle;
  if (name == "GetArgument") return m_argument;
  if (name == "GetSpeedX") return m_velocityX;
  if (name == "GetSpeedY") return m_velocityY;
  if (name == "GetPlayerX" || name == "GetPlayerY") {
    const CSTGObjectBase* p = FindPlayerObject();
    // Without a player the position reads as x 0 and y 300, so a script that aims still gets
    // numbers.
    if (p == nullptr) return name == "GetPlayerX" ? 0 : 300;
    return name == "GetPlayerX" ? p->m_x : p->m_y;
  }
  if (name == "GetMissCount") return play != nullptr ? play->m_missCount : 0;
  if (name == "OnEvent") {
    return g_pTaskManager != nullptr && g_pTaskManager->GetTask(TASK_EVENT) != nullptr ? 1 : 0;
  }
  if (name == "GetEventStep") {
    // The running event's step, whichever language it is written in.
    double step = 0.0;
    return GetRunningEventStep(&step) ? step : 0.0;
  }
  return 0;
}

// Takes over the enemy: it is deleted here if the manager is missing or refuses it, and the caller
// must not use it after a 0. A 1 means that it was added, not that its script started; Work deals
// with a failed start.
int AddWScriptBoss(CSTGEnemyScript* enemy) {
  // The boss is entered at id 0 of the id table: the object built-ins of the KW scripts see it.
  if (g_pSTGTaskEnemy == nullptr || g_pSTGTaskEnemy->AddInitialisedEnemy(enemy, true, true) == 0) {
    delete enemy;
    return 0;
  }
  // Compiling waits until the manager has taken the enemy, because Load asks whether this is the
  // boss and commands of "@Initialize" pass its id on.
  enemy->Compile();
  return 1;
}

int AddWScriptEnemy(CSTGEnemyScript* enemy) {
  if (g_pSTGTaskEnemy == nullptr || g_pSTGTaskEnemy->AddInitialisedEnemy(enemy, false, false) == 0) {
    delete enemy;
    return 0;
  }
  // Runs the child's "@Initialize" at once, inside the command that created it, so it is finished
  // before the creator's next statement.
  enemy->Compile();
  return 1;
}

// Gives no text and no block range, so Load reads the file and SelectMainBlock looks for its main
// block.
void StartWScriptBoss(const std::string& path, float x, float y, float angle) {
  WScriptEnemyCreateInfo info;
  info.scriptPath = path;
  info.x = x;
  info.y = y;
  info.angle = angle;
  AddWScriptBoss(new CSTGEnemyScript(info));
}
