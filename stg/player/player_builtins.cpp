// The player table's own built-ins: what a player script does to its player (position, speeds,
// body and graze circles, the miss window, bombs and spell cards, items, the life icon), its
// shots and objects, and its drawing. Each reaches its player through the machine's owner.
#include <cmath>

#include "base/confined_path.h"
#include "base/real_to_int.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "platform/app_dir.h"
#include "script/kw_machine.h"
#include "stg/host/builtin_table.h"
#include "stg/host/builtin_values.h"
#include "stg/host/script_effects.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/player_script_kw.h"
#include "stg/player/shot_player_bullets.h"
#include "stg/player/player_world.h"
#include "stg/player/shot_builtin_calls.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/shot_lasers.h"
#include "stg/player/shot_sinuate.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/stg_task_effect.h"

namespace {

using namespace builtin_values;

constexpr uint32_t kNoSpecular = 0x00FFFFFFu;

// The built-ins below use the result without a test, so they may be bound only to machines whose
// owner is a CSTGPlayerScriptKW.
CSTGPlayerScriptKW* Player(kw::script_machine* m) {
  return CSTGScriptKWBase::HostFromMachine<CSTGPlayerScriptKW>(m);
}
using Draw = DrawStateBuiltins<&Player>;

// Shots and shot objects only while the player is in its normal state and may shoot.
bool MayShoot(const CSTGPlayerScriptKW* p) {
  return p->GetState() == PLAYER_NORMAL && p->m_shotForbidden == 0;
}

value* ObjCreate(value* r, kw::script_machine* m, int, value* a) {
  CSTGPlayerScriptKW* p = Player(m);
  const int32_t kind = I(a[0]);
  // Effects come before the shot tests, so a script can create them while its player is hit,
  // respawning or forbidden to shoot. The three shot kinds need MayShoot; a refusal or an unknown
  // kind reads as -1.
  if (kind == OBJ_EFFECT) return Real(r, m, CreateOwnedEffectObject(*p, OBJ_EFFECT));
  if (kind != OBJ_SHOT && kind != OBJ_LASER && kind != OBJ_SINUATE_LASER) return Real(r, m, -1);
  if (!MayShoot(p) || g_pSTGTaskShot == nullptr) return Real(r, m, -1);
  // The object is created only once every test has passed, so a refused call allocates nothing.
  return Real(r, m, g_pSTGTaskShot->RegisterShot(shot_calls::NewScriptObject(kind), kOwnerPlayer,
                                                 kPlayerShotOwnerId));
}

// Kept: a shot of the three script-object families ends whatever its exact class; any other
// shot id is left alone and never taken for an effect.
value* ObjDelete(value* r, kw::script_machine* m, int, value* a) {
  const int32_t id = I(a[0]);
  if (g_pSTGTaskShot != nullptr) {
    CSTGShotBase* shot = g_pSTGTaskShot->GetShot(id);
    // A null shot fails all three casts, so a true result also means that shot can be
    // dereferenced.
    const bool object = dynamic_cast<CSTGObjShot*>(shot) != nullptr ||
                        dynamic_cast<CSTGObjLaser*>(shot) != nullptr ||
                        dynamic_cast<CSTGObjSinuatableLaser*>(shot) != nullptr;
    if (object) {
      shot_calls::EndWithoutFade(*shot);
      return Void(r);
    }
    // Reached by a shot outside the three families. Returning here keeps its id from going on to
    // the effect deletion, which is only for ids that name no shot.
    if (shot != nullptr) return Void(r);
  }
  DeleteOwnedEffectObject(*Player(m), id);
  return Void(r);
}

value* DrawGraphic(value* r, kw::script_machine* m, int, value* a) {
  CSTGPlayerScriptKW* p = Player(m);
  // Without a texture the call draws nothing and the script goes on.
  CTextureData* t = p->GetTexture();
  if (t == nullptr) return Void(r);
  // The base reference reads the draw state that the SetGraphic, SetAlpha and SetColor rows write.
  // Colour parts are taken modulo 256 as unsigned numbers: a red of 300 becomes 44 and -1 becomes
  // 255. An alpha of 256 wraps to 0.
  const CSTGScriptKWBase& h = *p;
  // In unsigned arithmetic: the alpha is not reduced, so 255 x 2^24 wraps as it always did.
  const uint32_t colour = static_cast<uint32_t>(h.m_alpha) * 0x1000000u +
                          (static_cast<uint32_t>(h.m_red) % 256u) * 0x10000u +
                          (static_cast<uint32_t>(h.m_green) % 256u) * 0x100u +
                          static_cast<uint32_t>(h.m_blue) % 256u;
  const SourceRect& s = p->m_graphicRect;
  t->DrawSprite(s.left, s.top, s.right, s.bottom, F(a[0]), F(a[1]), 0.5f, h.m_scaleX, h.m_scaleY,
                h.m_angleX, h.m_angleY, h.m_angleZ, colour, kNoSpecular);
  return Void(r);
}

value* SetTexture(value* r, kw::script_machine* m, int, value* a) {
  Player(m)->SetTexture(Text(a[0]));
  return Void(r);
}
value* SetGraphicRect(value* r, kw::script_machine* m, int, value* a) {
  // The order is left, top, right, bottom, as DrawGraphic passes it on.
  Player(m)->m_graphicRect = {I(a[0]), I(a[1]), I(a[2]), I(a[3])};
  return Void(r);
}

// The position is not clamped here. MoveBy pulls it back inside the margins the next time it runs,
// even with no key held; the same goes for SetY.
value* SetX(value* r, kw::script_machine* m, int, value* a) {
  Player(m)->m_x = F(a[0]);
  return Void(r);
}
value* SetY(value* r, kw::script_machine* m, int, value* a) {
  Player(m)->m_y = F(a[0]);
  return Void(r);
}
value* SetSpeed(value* r, kw::script_machine* m, int, value* a) {
  CSTGPlayerScriptKW* p = Player(m);
  p->m_fastSpeed = F(a[0]);
  p->m_slowSpeed = F(a[1]);
  return Void(r);
}
value* SetIntersectionCircle(value* r, kw::script_machine* m, int, value* a) {
  CSTGPlayerScriptKW* p = Player(m);
  // AddBodyCircle tests nothing and hands the circle to the resolver at once, so the condition
  // that Work uses for its own circle is repeated here. Without it an invincible player could be
  // hit.
  if (p->m_invincibility == 0 && p->GetState() == PLAYER_NORMAL) {
    p->AddBodyCircle(F(a[0]), F(a[1]), F(a[2]));
  }
  return Void(r);
}
value* SetGrazeCircle(value* r, kw::script_machine* m, int, value* a) {
  // The script's number is halved to make the radius: 30 is stored as 15.
  Player(m)->m_grazeRadius = a[0].as_real() * 0.5;
  return Void(r);
}
value* SetRebirthFrame(value* r, kw::script_machine* m, int, value* a) {
  // Both the running length and its start value are set; otherwise EndRespawn and ContinueReset
  // would bring the old length back after the first miss.
  CSTGPlayerScriptKW* p = Player(m);
  p->m_rebirthFrames = I(a[0]);
  p->m_initialRebirthFrames = p->m_rebirthFrames;
  return Void(r);
}
// This is the length of the next window with the reductions already taken off: after
// SetRebirthFrame(20) and one hit at a reduction of 3 it reads 17.
value* GetRebirthFrame(value* r, kw::script_machine* m, int, value*) {
  return Real(r, m, Player(m)->m_rebirthFrames);
}
value* SetRebirthFrameReduction(value* r, kw::script_machine* m, int, value* a) {
  const int32_t n = I(a[0]);
  // A negative reduction becomes 0, because Hit subtracts it and the window would grow with every
  // hit.
  Player(m)->m_rebirthReduction = n < 0 ? 0 : n;
  return Void(r);
}
// The current stock is set along with the initial one, so a call in the middle of a play also
// replaces the bombs in hand. Misses and continues later refill to this number.
value* SetInitialBombCount(value* r, kw::script_machine* m, int, value* a) {
  CSTGPlayerScriptKW* p = Player(m);
  p->m_initialBombs = I(a[0]);
  p->m_bombs = static_cast<float>(p->m_initialBombs);
  return Void(r);
}
// The path is the script's, relative to the application folder; one that leads out of it
// loads nothing.
value* LoadPlayerShotData(value* r, kw::script_machine* m, int, value* a) {
  // Stays false in three cases the script cannot tell apart: no shot task, a path that leads out
  // of the folder, and a file that fails to load.
  bool loaded = false;
  if (g_pSTGTaskShot != nullptr) {
    std::optional<std::string> path = ConfineToAppFolder(plat::AppDirectory(), Text(a[0]));
    if (path.has_value()) loaded = g_pSTGTaskShot->LoadPlayerShotData(*path);
  }
  return Boolean(r, m, loaded);
}
value* CreatePlayerShot01(value* r, kw::script_machine* m, int, value* a) {
  CSTGPlayerScriptKW* p = Player(m);
  // Tested before the shot is created, so a refused call allocates nothing and reads as -1.
  if (!MayShoot(p) || g_pSTGTaskShot == nullptr) return Real(r, m, -1);
  // Kept: x becomes a whole number, y stays as it is.
  auto* shot = new CSTGPlayerShot01(static_cast<float>(I(a[0])), F(a[1]), F(a[2]), F(a[3]),
                                    a[4].as_real(), I(a[5]), I(a[6]));
  return Real(r, m, RegisterPlayerShot(shot));
}
value* SetPlayerLifeImage(value* r, kw::script_machine* m, int, value* a) {
  CSTGPlayerScriptKW* p = Player(m);
  p->m_lifeImagePath = Text(a[0]);
  p->m_lifeImageRect = {I(a[1]), I(a[2]), I(a[3]), I(a[4])};
  return Void(r);
}
// The first argument is not read, but a script still has to pass it, since the row below asks for
// three.
value* CutIn(value* r, kw::script_machine* m, int, value* a) {
  CSTGPlayerScriptKW* p = Player(m);
  CSTGPlayerWorld& world = PlayerWorld();
  world.AddPlayerCutIn(Text(a[1]), Text(a[2]));
  world.AddSpellStartFlash(p->m_x, p->m_y);
  return Void(r);
}
value* UseSpellCard(value* r, kw::script_machine* m, int, value* a) {
  bool found_file = false;
  const int32_t id = Player(m)->UseSpellCard(m, Text(a[0]), a[1], &found_file);
  // In both failing cases the script gets no value at all, unlike the -1 of Obj_Create.
  if (!found_file || id == -1) return Void(r);
  return Real(r, m, id);
}
value* CallSpellCard(value* r, kw::script_machine* m, int, value*) {
  // BorderWindowWithLastBomb takes this in place of the bomb key where its caller allows it. Work
  // sets the field back to 0 after the state handlers, so a request made while no window is open
  // is dropped and not saved for the next hit.
  Player(m)->m_spellRequest = 1;
  return Void(r);
}
value* SetItemCollectLine(value* r, kw::script_machine* m, int, value* a) {
  Player(m)->m_itemCollectLine = I(a[0]);
  return Void(r);
}
value* SetAutoEffect(value* r, kw::script_machine* m, int, value* a) {
  Player(m)->m_autoEffect = a[0].as_boolean() ? 1 : 0;
  return Void(r);
}
// Also bound as IsLastSpell, which therefore tells of the player's border window and not of the
// boss's last spell.
value* OnBorderOfLife(value* r, kw::script_machine* m, int, value*) {
  return Boolean(r, m, Player(m)->GetState() == PLAYER_BORDER);
}
value* OnMissed(value* r, kw::script_machine* m, int, value*) {
  // True from the hit onward, the border window included, so it can turn true and then false again
  // without a life lost when a bomb saves the player.
  const int32_t s = Player(m)->GetState();
  return Boolean(r, m, s == PLAYER_NO_LIVES || s == PLAYER_RESPAWN || s == PLAYER_BORDER);
}

// The number in each row is the argument count. The functions index a[] without a test, so it has
// to cover the highest index read: CreatePlayerShot01 reads up to a[6] and needs 7.
const BuiltinBinding kRows[] = {
    {"Obj_Create", 1, K("pl"), &ObjCreate},
    {"Obj_Delete", 1, K("pl"), &ObjDelete},
    {"DrawGraphic", 2, K("pl"), &DrawGraphic},
    {"SetTexture", 1, K("pl"), &SetTexture},
    {"SetGraphicRect", 4, K("pl"), &SetGraphicRect},
    {"SetGraphicExpansion", 2, K("pl"), &Draw::SetGraphicScale},
    {"SetGraphicScale", 2, K("pl"), &Draw::SetGraphicScale},  // one function, two names
    {"SetGraphicAngle", 3, K("pl"), &Draw::SetGraphicAngle},
    {"SetAlpha", 1, K("pl"), &Draw::SetAlpha},
    {"SetColor", 3, K("pl"), &Draw::SetColor},
    {"SetX", 1, K("pl"), &SetX},
    {"SetY", 1, K("pl"), &SetY},
    {"SetSpeed", 2, K("pl"), &SetSpeed},
    {"SetIntersectionCircle", 3, K("pl"), &SetIntersectionCircle},
    {"SetGrazeCircle", 1, K("pl"), &SetGrazeCircle},
    // Kept: the misspelt names are the scripts' too.
    {"SetRibirthFrame", 1, K("pl"), &SetRebirthFrame},
    {"GetRibirthFrame", 0, K("pl"), &GetRebirthFrame},
    {"SetRebirthFrame", 1, K("pl"), &SetRebirthFrame},
    {"GetRebirthFrame", 0, K("pl"), &GetRebirthFrame},
    {"SetRebirthFrameReduction", 1, K("pl"), &SetRebirthFrameReduction},
    {"SetInitialBombCount", 1, K("pl"), &SetInitialBombCount},
    {"LoadPlayerShotData", 1, K("pl"), &LoadPlayerShotData},
    {"CreatePlayerShot01", 7, K("pl"), &CreatePlayerShot01},
    {"SetPlayerLifeImage", 5, K("pl"), &SetPlayerLifeImage},
    {"CutIn", 3, K("pl"), &CutIn},
    {"UseSpellCard", 2, K("pl"), &UseSpellCard},
    {"CallSpellCard", 0, K("pl"), &CallSpellCard},
    {"SetItemCollectLine", 1, K("pl"), &SetItemCollectLine},
    {"SetAutoEffect", 1, K("pl"), &SetAutoEffect},
    {"IsLastSpell", 0, K("pl"), &OnBorderOfLife},
    {"OnMissed", 0, K("pl"), &OnMissed},
    {"OnBorderOfLife", 0, K("pl"), &OnBorderOfLife},
};

}  // namespace

// A const at namespace scope is private to its file by default in C++; extern lets other files
// link to the list while kRows itself stays hidden.
extern const BuiltinBindingList kPlayerBuiltins = QV_BINDING_LIST(kRows);
