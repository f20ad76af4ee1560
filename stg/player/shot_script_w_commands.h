// What the older language's shot-firing commands share between its enemies and its shot
// scripts: the constants they declare, the bullets fired at once, the named pending shots
// (keyed by the argument's text without blanks) and the drawing state of DrawGraphic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stg/player/shot_pending.h"

class CSTGObjectBase;
class CWScriptBase;
class CTextureData;

// The owner id of every bullet an older-language script fires.
constexpr int32_t kWScriptShotOwner = 0x10000;

// RED01 .. WHITE32, ToPlayer, PLAYER, ABSOLUTE, SEQUENCE, NULL as variables of the script.
void DeclareWScriptShotConstants(CWScriptBase& script);

// The commands below with their argument counts.
void RegisterWScriptShotCommands(CWScriptBase& script);

// Where the shots of a command start and whom they follow.
struct WScriptShotHost {
  NamedPendingShotList* pending = nullptr;
  float x = 0, y = 0;         // CreateLaserB's position
  int32_t laserOwner = 0;     // CreateLaserB's enemy
  int32_t fireOwner = kWScriptShotOwner;  // FireShot's owner id
};

// CreateShot01, CreateShot02, CreateLaser01, CreateShotA/B, CreateLaserA/B, SetShotDataA/B,
// SetLaserDataA/B, FireShot, AddShot, SetShotDirectionType, SetShotKillTime. True when the name
// was one of them. A schedule on a pending shot of another kind, or a shot attached to itself,
// leaves the shots untouched.
bool ExecuteWScriptShotCommand(CWScriptBase& script, const WScriptShotHost& host,
                               const std::string& name, const std::vector<std::string>& args);

// The drawing state of DrawGraphic and its commands.
struct WScriptGraphicState {
  std::string texture;  // empty: none
  int32_t rect[4] = {0, 0, 0, 0};
  int32_t alpha = 255, red = 255, green = 255, blue = 255;
  float angleX = 0, angleY = 0, angleZ = 0;
  float scaleX = 1.0f, scaleY = 1.0f;

  CTextureData* Texture() const;
  void Draw(float x, float y) const;
};
// DrawGraphic, SetTexture, SetGraphicRect, SetGraphicExpansion, SetGraphicAngle, SetAlpha,
// SetColor, SetRenderState; true when the name was one of them.
bool ExecuteWScriptGraphicCommand(CWScriptBase& script, WScriptGraphicState& state,
                                  const std::string& name, const std::vector<std::string>& args);

// The world queries both kinds of the older language answer the same way: the boss's
// GetEnemyX, GetEnemyY and GetEnemyLife (0 without a boss), GetAngleToPlayer of `self`,
// GetPlayerType, OnBomb, and the play field's GetCenterX (integer division), GetClipMinX,
// GetClipMaxX, GetClipMinY and GetClipMaxY. True with `*value` set when the name was one of them.
bool AnswerWScriptWorldQuery(const CSTGObjectBase& self, const std::string& name, double* value);

// The argument's text without blanks (names of shots, blocks and keywords).
std::string WScriptName(const std::string& argument);
