// The bullet that runs its own KW script: a "script_shot" block compiled once per file with the
// shot kind's table, run by one machine per bullet ("Initialize" when made, "MainLoop" and
// "DrawLoop" every frame, "Finalize" when it leaves), moving by itself in one of four modes and,
// after SetLaser, drawing and hitting along the trail of its own positions.
//
// Ownership: the shot manager owns the bullet; the bullet owns its machine, trail, pending
// shots and one reference to its argument; the block's text and engine are shared with the
// compiled-script cache, so a cleared cache never leaves a running bullet without code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "script/kw_engine.h"
#include "script/kw_value.h"
#include "stg/host/compiled_script_cache.h"
#include "stg/host/script_kw_base.h"
#include "stg/player/shot_pending.h"
#include "stg/player/shot_graphics.h"
#include "stg/player/shot_script_motion.h"
#include "stg/player/shot_script_scope.h"
#include "stg/player/shot_sinuate.h"

struct ShotScriptRequest {
  // The file whose compiled blocks the bullet shares (its error boxes' caption).
  std::string scriptPath;
  // The key of that file in the compiled-script cache (CreateShotFromScript looks there).
  std::string cacheKey;
  std::shared_ptr<const std::string> hostText;
  std::shared_ptr<const std::string> source;
  std::shared_ptr<kw::script_engine> engine;
  int32_t lineOffset = 0;
  float x = 0, y = 0, speed = 0, angle = 0;
  int32_t delay = 0;
  // GetArgument's value; one without data is none.
  kw::value argument;
};

class CSTGShotScriptKW : public CSTGShotType01, public CSTGScriptKWBase {
 public:
  // A laser's trail holds at least this many points.
  static constexpr int32_t kMinLaserLength = 8;
  // Life after SetBombResist.
  static constexpr int32_t kBombResistLife = 16777216;
  // Shot scripts whose top level or "Initialize" makes the next one, nested this deep at most.
  static constexpr int kMaxNestedShotScripts = shot_scope::kMaxNestedShotScripts;
  // End (a kill counter of 0) while the delay is above 1 deletes the bullet only once the delay
  // has come down to 1: a bullet ended before it was ever fired still shows up.
  static constexpr bool kEndWaitsForDelay = true;

  // Builds the bullet and runs the top level and "Initialize" (unregistered: id -1). A failed
  // compile or run shows its box; the bullet then deletes itself in its first Work.
  explicit CSTGShotScriptKW(const ShotScriptRequest& request);
  ~CSTGShotScriptKW() override;

  void Work() override;
  void Render() override;
  ScriptHost ErrorHost() const override { return ScriptHost::kKwShot; }
  // Never for leaving the field: by End (kill counter 0), kill time, life, or a mass delete.
  int32_t CheckDelete() override;
  // Leaving the play runs "Finalize" (unless the script failed or no enemy manager exists)
  // before the bullet's records are forgotten; pending shots go with it.
  void Retire() override;

  // The shot table's drawing built-ins.
  void DrawGraphicDefault();
  // False when SetLaser was never called (the built-in raises the error).
  bool DrawLaser();
  bool SetCollisionLaser();
  // DrawGraphic: the texture's rectangle at (x, y) in the host's drawing state.
  void DrawGraphic(float x, float y);

  // The block under that name of this bullet's file, as CreateShotFromScript finds it.
  const ScriptBlockMap* CachedBlocks() const;
  // Made during the shot manager's current Work walk: the shots it makes meanwhile wait for
  // the next frame's walk (one generation a frame).
  bool MadeInThisWalk() const;
  // Shot scripts being constructed right now, one inside the other's top level or "Initialize".
  static int NestedConstructions() { return s_constructing; }
  // The first Work only clears this; the next frame's runs the script.
  void WaitForNextFrame() { m_waitForNextFrame = true; }

  // --- state the built-ins read and write ---
  PendingShotList m_pendingShots;
  kw::value m_argument;
  ShotScriptMotion m_motion;
  int32_t m_laser = 0;
  int32_t m_laserLength = kMinLaserLength;
  float m_laserWidth = 0.0f;
  ShotTrail m_trail;  // its TrailPoint list: the recent positions while m_laser is 1

 private:
  // The laser strip of DrawLaser and of the fading look: `fading` ramps over a quarter of
  // the length and never above the fade alpha.
  void DrawLaserStrip(bool fading);
  void DrawFadingLook();
  // Calls the event; a delete of the bullet by its own script meanwhile is carried out once
  // the event has returned. False after a run-time error (its box shown).
  bool RunEvent(kw::event_handle event);

  kw::event_handle m_mainLoop;
  kw::event_handle m_drawLoop;
  bool m_inEvent = false;
  bool m_retirePending = false;
  bool m_finalizing = false;
  bool m_waitForNextFrame = false;
  // The shot manager's walk under way when the bullet was made (0: none).
  uint32_t m_madeInWalk = 0;
  static int s_constructing;
};

// What CreateShotFromScript found.
enum class ShotScriptLookup {
  kMade,
  kNotCached,    // the file's blocks left the cache: no value, no error
  kUnknownName,  // "登録されてない弾スクリプト(%s)です。"
  kNotShot,      // "弾スクリプトではありません(%s)。"
  kTooDeep,      // "弾スクリプト(%s)の入れ子が深すぎます。"
};
// Makes and registers (owner kind 1, `owner_id`) a bullet from the block `name` of the file
// cached under `cache_key`; `*id` gets its object id. A bullet made by a shot script `host`
// that was itself made during this walk waits for the next frame. Nothing is made while
// kMaxNestedShotScripts are being constructed. The texts of the errors in code page 932 come
// from ShotScriptLookupMessage.
ShotScriptLookup CreateShotScriptFromBlock(const CSTGScriptKWBase& host,
                                           const std::string& cache_key, const std::string& name,
                                           float x, float y, float speed, float angle,
                                           int32_t delay, const kw::value& argument,
                                           int32_t owner_id, int32_t* id);
std::string ShotScriptLookupMessage(ShotScriptLookup result, const std::string& name);
