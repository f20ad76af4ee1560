/*
 * Carries out the commands and value queries that scripts of the older language have in common:
 * making shots and lasers, building up named pending shots, keeping a graphic state and reading
 * the enemy, player and play field. Each entry point compares the name along a chain and returns
 * false for a name it does not know, so a caller can try one after another. What belongs to the
 * calling script comes in as arguments; the rest is reached through global managers, which are
 * tested for null before use.
 */
#include "stg/player/shot_script_w_commands.h"

#include <string_view>

#include "base/real_to_int.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "script/wscript_base.h"
#include "stg/host/play_field.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/shot_lasers.h"
#include "stg/player/stg_task_shot.h"
#include "stg/host/stg_play_state.h"
#include "stg/world/enemy_base.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

// Names are compared as string views ("..."sv): every statement and call passes a chain of
// such comparisons, and a view of another length differs without a look at its bytes.
using namespace std::string_view_literals;

namespace {

// The order of this table and the next fixes the values of the constants declared from them. An
// entry put in the middle would renumber those behind it, and a script's plain numbers would then
// mean other bullets.
constexpr const char* kColours[7] = {"RED", "GREEN", "BLUE", "YELLOW", "PURPLE", "AQUA", "WHITE"};
constexpr const char* kShapes[12] = {"01", "02", "03", "04", "05", "11",
                                     "12", "21", "22", "23", "31", "32"};

struct Command {
  const char* name;
  int count;
};
// The counts match the highest argument index that ExecuteWScriptShotCommand reads for each name,
// so CreateShot01 with 6 reads 0 to 5.
constexpr Command kShotCommands[] = {
    {"CreateShot01", 6},  {"CreateShot02", 8},  {"CreateLaser01", 8},  {"CreateShotA", 4},
    {"CreateShotB", 4},   {"CreateLaserA", 7},  {"CreateLaserB", 5},   {"SetShotDataA", 8},
    {"SetShotDataB", 9},  {"SetLaserDataA", 7}, {"SetLaserDataB", 9},  {"FireShot", 1},
    {"AddShot", 4},       {"SetShotDirectionType", 1}, {"SetShotKillTime", 2},
};

}  // namespace

// True means that the name is known and *value is set, which keeps an answer of 0 apart from an
// unknown name. On false *value is untouched.
bool AnswerWScriptWorldQuery(const CSTGObjectBase& self, const std::string& name, double* value) {
  if (name == "GetEnemyX"sv || name == "GetEnemyY"sv || name == "GetEnemyLife"sv) {
    const CSTGEnemyBase* boss = g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetBoss() : nullptr;
    // With no boss present, position and life all read as 0.
    if (boss == nullptr) {
      *value = 0;
    } else {
      *value = name == "GetEnemyX"sv ? boss->m_x : name == "GetEnemyY"sv ? boss->m_y : boss->m_life;
    }
    return true;
  }
  const CSTGPlayState* play = g_pSTGSystem;
  if (name == "GetAngleToPlayer"sv) {
    *value = self.ComputeAngleToPlayer();
  } else if (name == "GetPlayerType"sv) {
    *value = play != nullptr ? play->GetPlayerKind() : 0;
  } else if (name == "OnBomb"sv) {
    *value = g_pSTGTaskEffect != nullptr &&
                     g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_BOMB) != nullptr
                 ? 1
                 : 0;
  } else {
    const double left = kPlayField.left;
    const double top = kPlayField.top;
    const double width = kPlayField.width;
    const double height = kPlayField.height;
    // Worked out in whole numbers: a left edge of 32 and a width of 385 give (64 + 385) / 2 = 224,
    // the half dropped.
    if (name == "GetCenterX"sv) {
      *value = (2 * static_cast<int32_t>(left) + static_cast<int32_t>(width)) / 2;
    } else if (name == "GetClipMinX"sv) {
      *value = left;
    } else if (name == "GetClipMaxX"sv) {
      *value = left + width;
    } else if (name == "GetClipMinY"sv) {
      *value = top;
    } else if (name == "GetClipMaxY"sv) {
      *value = top + height;
    } else {
      return false;
    }
  }
  return true;
}

// Blocks and pending shots are found by the text of their name, so both the defining and the using
// command must pass it through here, or blanks would make one name into two. The copy is needed
// because RemoveBlanks edits in place.
std::string WScriptName(const std::string& argument) {
  std::string s = argument;
  CWScriptBase::RemoveBlanks(s);
  return s;
}

// A value is 256 + 7 * shape index + colour index: RED01 is 256, WHITE01 is 262, RED02 is 263, and
// the last, WHITE32, is 339.
void DeclareWScriptShotConstants(CWScriptBase& script) {
  int v = 256;
  for (const char* shape : kShapes) {
    for (const char* colour : kColours) script.DeclareVariable(std::string(colour) + shape, v++);
  }
  script.DeclareVariable("ToPlayer", 65536);
  script.DeclareVariable("PLAYER", 0);
  script.DeclareVariable("ABSOLUTE", 1);
  script.DeclareVariable("SEQUENCE", 2);
  script.DeclareVariable("NULL", 2147483647.0);
}

void RegisterWScriptShotCommands(CWScriptBase& script) {
  for (const Command& c : kShotCommands) script.RegisterCommand(c.name, c.count);
}

// The numbers are evaluated inside the branch that matches, so an unknown name returns false with
// nothing evaluated and a later handler can still read the arguments for the first time.
bool ExecuteWScriptShotCommand(CWScriptBase& script, const WScriptShotHost& host,
                               const std::string& name, const std::vector<std::string>& a) {
  // The numeric arguments, evaluated left to right; the first is a name where noted.
  auto values = [&](std::initializer_list<size_t> names = {}) {
    return WScriptArguments(script, a, names);
  };
  // Takes over the new shot: the manager gets it, or it is deleted when there is no manager, so
  // callers must not touch it afterwards.
  auto fire = [&](CSTGShotBase* shot) {
    if (g_pSTGTaskShot == nullptr) {
      delete shot;
    } else {
      g_pSTGTaskShot->RegisterShot(shot, kOwnerEnemy, kWScriptShotOwner);
    }
  };
  NamedPendingShotList* list = host.pending;
  if (name == "CreateShot01"sv) {
    const WScriptArguments v = values();
    fire(new CSTGShot301(v.F(0), v.F(1), v.F(2), v.F(3), v.G(4), v.I(5), kShotLifeBullet));
  } else if (name == "CreateShot02"sv) {
    const WScriptArguments v = values();
    fire(new CSTGShot311(v.F(0), v.F(1), v.F(2), v.F(3), v.F(4), v.F(5), v.G(6), v.I(7),
                         kShotLifeBullet));
  } else if (name == "CreateLaser01"sv) {
    const WScriptArguments v = values();
    fire(new CSTGLaser211(v.F(0), v.F(1), v.F(2), v.F(3), v.F(4), v.I(5), v.G(6), v.I(7)));
  } else if (name == "CreateShotA"sv || name == "CreateShotB"sv) {
    // The index in braces marks the argument that is a name; it is read as text and not evaluated
    // as a number.
    const WScriptArguments v = values({0});
    if (name == "CreateShotA"sv) {
      list->CreateShotA(WScriptName(a[0]), v.F(1), v.F(2), v.I(3));
    } else {
      list->CreateShotB(WScriptName(a[0]), v.F(1), v.F(2), v.I(3));
    }
  } else if (name == "CreateLaserA"sv) {
    const WScriptArguments v = values({0});
    list->CreateLaserA(WScriptName(a[0]), v.F(1), v.F(2), v.F(3), v.F(4), v.G(5), v.I(6));
  } else if (name == "CreateLaserB"sv) {
    const WScriptArguments v = values({0});
    // The script gives no position for this laser; owner and place come from the host, as they
    // were when the command began.
    list->CreateLaserB(WScriptName(a[0]), host.laserOwner, host.x, host.y, v.F(1), v.F(2), v.G(3),
                       v.I(4));
  } else if (name == "SetShotDataA"sv) {
    const WScriptArguments v = values({0});
    list->SetShotDataA(WScriptName(a[0]), v.I(1), v.F(2), v.F(3), v.F(4), v.F(5), v.F(6), v.G(7));
  } else if (name == "SetShotDataB"sv) {
    const WScriptArguments v = values({0});
    list->SetShotDataB(WScriptName(a[0]), v.I(1), v.F(2), v.F(3), v.F(4), v.F(5), v.F(6), v.F(7),
                       v.G(8));
  } else if (name == "SetLaserDataA"sv) {
    const WScriptArguments v = values({0});
    list->SetLaserDataA(WScriptName(a[0]), v.I(1), v.F(2), v.F(3), v.F(4), v.F(5), v.F(6));
  } else if (name == "SetLaserDataB"sv) {
    const WScriptArguments v = values({0});
    list->SetLaserDataB(WScriptName(a[0]), v.I(1), v.F(2), v.F(3), v.F(4), v.F(5), v.F(6), v.F(7),
                        v.F(8));
  } else if (name == "FireShot"sv) {
    // Adds no number of its own, only the owner that the host chose for its shots.
    list->FireShot(WScriptName(a[0]), host.fireOwner);
  } else if (name == "AddShot"sv) {
    // Here the names stand in the middle, at 1 and 2, with numbers on both sides.
    const WScriptArguments v = values({1, 2});
    list->AddShot(v.I(0), WScriptName(a[1]), WScriptName(a[2]), v.F(3));
  } else if (name == "SetShotDirectionType"sv) {
    // The type is kept in the shot manager, not in the script, so it outlasts this command and is
    // not tied to the script that set it. Without a manager the argument is not evaluated.
    if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->m_directionType = values().I(0);
  } else if (name == "SetShotKillTime"sv) {
    const WScriptArguments v = values({0});
    list->SetShotKillTime(WScriptName(a[0]), v.I(1));
  } else {
    return false;
  }
  return true;
}

// Looked up by name at each call; no pointer is kept that could outlive the texture.
CTextureData* WScriptGraphicState::Texture() const {
  if (texture.empty() || g_pTextureList == nullptr) return nullptr;
  return g_pTextureList->LookupTexture(texture);
}

void WScriptGraphicState::Draw(float x, float y) const {
  CTextureData* t = Texture();
  if (t == nullptr) return;
  // Packs alpha, red, green and blue from the top byte down: 128, 255, 0, 0 gives 0x80FF0000. The
  // masks keep the low 8 bits, so values wrap and are not clamped: 256 becomes 0 and -1 becomes
  // 255.
  const uint32_t colour = (static_cast<uint32_t>(alpha & 0xFF) << 24) |
                          (static_cast<uint32_t>(red & 0xFF) << 16) |
                          (static_cast<uint32_t>(green & 0xFF) << 8) |
                          static_cast<uint32_t>(blue & 0xFF);
  t->DrawSprite(rect[0], rect[1], rect[2], rect[3], x, y, 0.5f, scaleX, scaleY, angleX, angleY,
                angleZ, colour, 0xFFFFFF);
}

// The setters only store into `state`, and DrawGraphic uses whatever is stored at that moment, so
// a script has to set before it draws. The values stay for later draws until they are set again.
bool ExecuteWScriptGraphicCommand(CWScriptBase& script, WScriptGraphicState& state,
                                  const std::string& name, const std::vector<std::string>& a) {
  if (name == "DrawGraphic"sv) {
    const WScriptArguments v(script, a);
    state.Draw(v.F(0), v.F(1));
  } else if (name == "SetTexture"sv) {
    // The name as given; none when no texture of that name is loaded.
    state.texture.clear();
    if (g_pTextureList != nullptr && g_pTextureList->FindTexture(a[0]) != nullptr) {
      state.texture = a[0];
    }
  } else if (name == "SetGraphicRect"sv) {
    const WScriptArguments v(script, a);
    for (int i = 0; i < 4; ++i) state.rect[i] = v.I(static_cast<size_t>(i));
  } else if (name == "SetGraphicExpansion"sv) {
    const WScriptArguments v(script, a);
    state.scaleX = v.F(0);
    state.scaleY = v.F(1);
  } else if (name == "SetGraphicAngle"sv) {
    const WScriptArguments v(script, a);
    state.angleX = v.F(0);
    state.angleY = v.F(1);
    state.angleZ = v.F(2);
  } else if (name == "SetAlpha"sv) {
    const WScriptArguments v(script, a);
    state.alpha = v.I(0);
  } else if (name == "SetColor"sv) {
    const WScriptArguments v(script, a);
    state.red = v.I(0);
    state.green = v.I(1);
    state.blue = v.I(2);
  } else if (name == "SetRenderState"sv) {
    // Unlike the other setters this one acts on the device at once and stores nothing in `state`,
    // so the mode also holds for whatever is drawn next.
    const std::string mode = WScriptName(a[0]);
    int m = 0;
    if (mode == "ALPHA"sv) m = 1;
    if (mode == "ADD"sv) m = 2;
    if (mode == "MULTIPLY"sv) m = 3;
    if (mode == "SUBTRACT"sv) m = 4;
    // A word that is none of the four leaves m at 0 and the current mode in place.
    if (m != 0 && g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBlendMode(m);
  } else {
    return false;
  }
  return true;
}
