// The enemy built-ins of the enemy's pictures and drawing state and its effects: texture,
// rectangle, scale, angles and colour and the sprite they draw; the charge effects, explosions,
// motion blurs, the time stop, the cut-ins and captions; items; the magic circle and the
// marker; and events.
#include <cstdint>
#include <string>

#include "base/task_id.h"
#include "base/task_manager.h"
#include "base/text_util.h"
#include "directx/direct_graphics.h"
#include "directx/screen_effect.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "stg/host/builtin_table.h"
#include "stg/host/play_field.h"
#include "stg/host/script_texts.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/player_base.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/cutin_effects.h"
#include "stg/world/dialogue_event_kw.h"
#include "stg/world/dialogue_events.h"
#include "stg/world/effect_explosions.h"
#include "stg/world/enemy_builtin_support.h"
#include "stg/world/items.h"
#include "stg/world/magic_circle.h"
#include "stg/world/stg_task_effect.h"

namespace {

using namespace enemy_builtins;

// The type numbers CutIn accepts as its first argument. With another number the old cut-in still
// goes away, but no new one is made.
constexpr int32_t kCutInAster = 5;
constexpr int32_t kCutInCorve = 6;
using script_texts::kUnknownEventBlock;

using Draw = builtin_values::DrawStateBuiltins<&Caller>;

// Keeps the low eight bits, so that a colour channel can be shifted into its place without
// spilling into its neighbours. The cast comes before the remainder so that negative values wrap
// too: 300 gives 44, 256 gives 0 and -1 gives 255. It wraps and does not clamp.
uint32_t Byte(int32_t v) { return static_cast<uint32_t>(v) % 256u; }

value* SetTexture(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) e->SetTexture(Text(a[0]));
  return Void(r);
}
// The four numbers are cut to whole ones and kept in argument order. DrawGraphic passes them on in
// that same order, so the two must agree.
value* SetGraphicRect(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    for (int i = 0; i < 4; ++i) e->m_graphicRect[i] = I(a[i]);
  }
  return Void(r);
}
// Only the position comes with the call. Rectangle, scale, angles and colour are what the earlier
// setters left on the enemy, so a script must set them before it draws. Without a caller or a
// texture nothing is drawn and no error is raised.
value* DrawGraphic(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  CTextureData* t = e != nullptr ? e->GetTexture() : nullptr;
  if (t == nullptr) return Void(r);
  // Packs alpha, red, green and blue from the top byte down: 255, 255, 128, 0 gives 0xFFFF8000.
  // The cast makes the lookup of m_alpha start at the script base, so a member of the same name in
  // a class derived from it is not picked.
  const uint32_t colour = (Byte(static_cast<CSTGScriptKWBase*>(e)->m_alpha) << 24) | (Byte(e->m_red) << 16) |
                          (Byte(e->m_green) << 8) | Byte(e->m_blue);
  const int32_t* s = e->m_graphicRect;
  t->DrawSprite(s[0], s[1], s[2], s[3], F(a[0]), F(a[1]), 0.5f, e->m_scaleX, e->m_scaleY,
                e->m_angleX, e->m_angleY, e->m_angleZ, colour, 0xFFFFFFu);
  return Void(r);
}

// The enemy's SetColor colour with the top byte fixed at 255, so SetAlpha has no influence on the
// charge effects. Red 255 with green and blue 0 gives 0xFFFF0000.
uint32_t ChargeColour(const CSTGEnemyScriptKW* e) {
  return 0xFF000000u | (Byte(e->m_red) << 16) | (Byte(e->m_green) << 8) | Byte(e->m_blue);
}
// The colour is packed at the call and handed over as a plain number, so a script has to call
// SetColor before this for the charge to take the new colour.
value* Concentration01(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    AddEffectToPlay(new CSTGEnemyConcentration01(e, I(a[0]), ChargeColour(e)));
  }
  return Void(r);
}
value* Concentration02(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    AddEffectToPlay(new CSTGEnemyConcentration02(e, I(a[0]), ChargeColour(e)));
  }
  return Void(r);
}
// Needs no calling enemy: place, fade, growth and frames all come from the arguments. The effect
// is made here and not through AddExplosion003, so a sink set with SetEnemyEffectSink is not told
// of it.
value* Explosion01(value* r, kw::script_machine*, int, value* a) {
  AddEffectToPlay(new CSTGExplosion003(F(a[0]), F(a[1]), F(a[2]), F(a[3]), I(a[4])));
  return Void(r);
}

// Shared by both motion blur built-ins. The mode picks the draw priority, 1 for kAll and 3 for
// kShot, and 0 stands for a mode that is not known, which adds no task. The blurred area is the
// play field, not the whole screen.
void Blur(int32_t mode, int32_t frames, double alpha, int32_t last) {
  int32_t draw_priority = 0;
  if (mode == kAll) draw_priority = 1;
  if (mode == kShot) draw_priority = 3;
  if (draw_priority == 0 || g_pTaskManager == nullptr || g_pSTGSystem == nullptr) return;
  // Written as a negated test so that a NaN also becomes 0. With the upper bound of 244 the
  // strength handed over stays below 1: 300 is cut to 244, and 244 * 0.003921569 is about 0.957.
  if (!(alpha >= 0.0)) alpha = 0.0;
  if (alpha > 244.0) alpha = 244.0;
  g_pTaskManager->AddTask(
      new CScreenEffect_MotionBlurA(g_pDirectGraphics, g_pTaskManager, g_pTextureList, frames,
                                    kPlayField.left, kPlayField.top, kPlayField.Right(),
                                    kPlayField.Bottom(),
                                    static_cast<float>(alpha * 0.003921569), 4, last),
      TASK_SCREEN_EFFECT, 0, draw_priority);
}
// The same as MotionBlurEx with the last argument fixed at 2.
value* MotionBlur(value* r, kw::script_machine*, int, value* a) {
  Blur(I(a[0]), I(a[1]), a[2].as_real(), 2);
  return Void(r);
}
value* MotionBlurEx(value* r, kw::script_machine*, int, value* a) {
  Blur(I(a[0]), I(a[1]), a[2].as_real(), I(a[3]));
  return Void(r);
}

// A new time stop replaces the running one: both use the same effect id, so the old one is deleted
// before the new one is added under it. The manager is tested first because the deletion needs it.
value* TimeStop(value* r, kw::script_machine*, int, value* a) {
  if (g_pSTGTaskEffect == nullptr) return Void(r);
  g_pSTGTaskEffect->DeleteEffect(EFFECT_ID_TIME_STOP);
  AddEffectToPlay(new CTimeStop(I(a[0]), I(a[1]), I(a[2]), I(a[3])), EFFECT_ID_TIME_STOP);
  return Void(r);
}
// The old cut-in is deleted before the type is looked at, so each call ends the cut-in on show,
// whatever type it asks for. Both classes share one effect id, which is why one deletion covers
// either.
value* CutIn(value* r, kw::script_machine*, int, value* a) {
  if (g_pSTGTaskEffect == nullptr) return Void(r);
  g_pSTGTaskEffect->DeleteEffect(EFFECT_ID_ENEMY_CUTIN);
  const int32_t type = I(a[0]);
  const std::string title = Text(a[1]);
  const std::string picture = Text(a[2]);
  if (type == kCutInAster) {
    AddEffectToPlay(new CSTGEnemyCutIn01(title, picture, I(a[3]), I(a[4]), I(a[5]), I(a[6])),
                    EFFECT_ID_ENEMY_CUTIN);
  } else if (type == kCutInCorve) {
    AddEffectToPlay(new CSTGEnemyCutIn02(title, picture, I(a[3]), I(a[4]), I(a[5]), I(a[6])),
                    EFFECT_ID_ENEMY_CUTIN);
  }
  return Void(r);
}
// One caption at a time, held under its own effect id. An empty text only takes the old caption
// away, which is how a script clears it.
value* SetText(value* r, kw::script_machine*, int, value* a) {
  if (g_pSTGTaskEffect == nullptr) return Void(r);
  g_pSTGTaskEffect->DeleteEffect(EFFECT_ID_ENEMY_CAPTION);
  const std::string text = Text(a[0]);
  if (!text.empty()) AddEffectToPlay(new CSTGEnemyCaption01(text), EFFECT_ID_ENEMY_CAPTION);
  return Void(r);
}

// Kind 0 a life, 1 a bomb, 2 a score item at the point truncated to whole pixels.
value* CreateItem(value* r, kw::script_machine*, int, value* a) {
  // Tested before an item is made, since without the manager nothing would take the new object
  // over.
  if (g_pSTGItemManager == nullptr) return Void(r);
  const float x = static_cast<float>(I(a[1]));
  const float y = static_cast<float>(I(a[2]));
  CSTGItemBase* item = nullptr;
  switch (I(a[0])) {
    case 0:
      item = new CSTGItem_1UP(x, y);
      break;
    case 1:
      item = new CSTGItem_Bomb(x, y);
      break;
    case 2:
      item = new CSTGItem_Score(x, y);
      break;
    // An unknown kind leaves here, so the null that item starts with does not reach AddItem.
    default:
      return Void(r);
  }
  g_pSTGItemManager->AddItem(item);
  return Void(r);
}

// One flag goes to three places: the enemy, the marker of the play state and the circle itself if
// it exists. The enemy keeps its copy even when no circle is found. A script that wants the marker
// to differ from the circle must call SetEnemyMarker after this, as this call overwrites it.
value* MagicCircle(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr) return Void(r);
  const int32_t flag = a[0].as_boolean() ? 1 : 0;
  e->m_magicCircleFlag = flag;
  if (g_pSTGSystem != nullptr) g_pSTGSystem->m_enemyMarker = flag;
  if (CMagicCircle* circle = FindMagicCircle(e->m_magicCircleId)) circle->SetVisible(flag);
  return Void(r);
}
// Changes the marker alone and leaves the circle and the enemy's own flag as they are. It needs no
// calling enemy.
value* SetEnemyMarker(value* r, kw::script_machine*, int, value* a) {
  if (g_pSTGSystem != nullptr) g_pSTGSystem->m_enemyMarker = a[0].as_boolean() ? 1 : 0;
  return Void(r);
}
value* Expert(value* r, kw::script_machine*, int, value*) {
  if (g_pSTGSystem != nullptr) g_pSTGSystem->SetPlayRules(0, 0, 5);
  if (CSTGPlayerBase* player = FindPlayer()) player->m_invincibility = 0;
  return Void(r);
}

// Starts an event from a block of the calling enemy's file, found by name in the cached blocks. A
// missing cache entry is passed over quietly, while an unknown name ends the calling script with
// an error.
value* Event(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr || g_pTaskManager == nullptr) return Void(r);
  // One event at a time. This comes before the name is looked up, so while an event runs the call
  // does nothing and even a wrong name raises no error.
  if (g_pTaskManager->GetTask(TASK_EVENT) != nullptr) return Void(r);
  const ScriptBlockMap* blocks = e->CachedBlocks();
  if (blocks == nullptr) return Void(r);
  const std::string name = Text(a[0]);
  auto it = blocks->find(name);
  if (it == blocks->end()) {
    e->m_ended = 1;
    m->raise_error(FillText(kUnknownEventBlock, {name}));
    return Void(r);
  }
  AddEventFromScriptBlock(e->m_scriptPath, e->m_text, it->second);
  return Void(r);
}
// With no event running the result is empty, not the number 0, so a step of 0 from a running event
// can be told apart from no event.
value* GetEventStep(value* r, kw::script_machine* m, int, value*) {
  const int32_t kind = g_pSTGSystem != nullptr ? g_pSTGSystem->m_eventKind : 0;
  double step = 0.0;
  // Either language's step: the running event is known by its class, whatever the kind says.
  if ((kind == kEventKindWScript || kind == kEventKindKW) && GetRunningEventStep(&step)) {
    return Real(r, m, step);
  }
  return Void(r);
}

// Each row holds the script name, the number of arguments, the K value and the function. The
// functions ignore the count they are called with and index the arguments directly, so the number
// here must cover the highest index read: CutIn reads up to a[6] and so has 7.
const BuiltinBinding kRows[] = {
    {"SetTexture", 1, K("en"), &SetTexture},
    {"SetGraphicRect", 4, K("en"), &SetGraphicRect},
    {"SetGraphicExpansion", 2, K("en"), &Draw::SetGraphicScale},
    {"SetGraphicScale", 2, K("en"), &Draw::SetGraphicScale},  // one function, two names
    {"SetGraphicAngle", 3, K("en"), &Draw::SetGraphicAngle},
    {"SetAlpha", 1, K("en"), &Draw::SetAlpha},
    {"SetColor", 3, K("en"), &Draw::SetColor},
    {"DrawGraphic", 2, K("en"), &DrawGraphic},
    {"Concentration01", 1, K("en"), &Concentration01},
    {"Concentration02", 1, K("en"), &Concentration02},
    {"Explosion01", 5, K("en"), &Explosion01},
    {"MotionBlur", 3, K("en"), &MotionBlur},
    {"MotionBlurEx", 4, K("en"), &MotionBlurEx},
    {"TimeStop", 4, K("en"), &TimeStop},
    {"CutIn", 7, K("en"), &CutIn},
    {"SetText", 1, K("en"), &SetText},
    {"CreateItem", 3, K("en"), &CreateItem},
    {"MagicCircle", 1, K("en"), &MagicCircle},
    {"SetEnemyMarker", 1, K("en"), &SetEnemyMarker},
    {"Expert", 0, K("en"), &Expert},
    {"Event", 1, K("en"), &Event},
    {"CreateEventFromScript", 1, K("en"), &Event},
    {"GetEventStep", 0, K("en"), &GetEventStep},
};

}  // namespace

// A const at namespace scope is private to its file by default; extern makes this list visible to
// others while the rows stay private.
extern const BuiltinBindingList kEnemyDrawBuiltins = QV_BINDING_LIST(kRows);
