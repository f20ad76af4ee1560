// The shot base: what every bullet and laser has (identity and owner, life, damage, fade, graze
// and item flags, kill time, delay, graphic, animation and spin state), the operations through
// which the shot manager, the collision resolver and the script built-ins act on any shot, and
// the shared rules: damage, turning into bonus items and the rows of hit circles.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "directx/sprite_quad.h"
#include "stg/player/shot_math.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/stg_object_base.h"

class CSTGTaskHit;
struct ShotDataEntry;

// The lives each kind starts with.
constexpr int32_t kShotLifeBullet = 5;
constexpr int32_t kShotLifeResistant = 0x1000000;
constexpr int32_t kShotLifeSinuate = 0x10000;
// Shot object ids: 257 .. 0x9FFFF; -1 while unregistered.
constexpr int32_t kShotNoId = -1;
// The graphic id of no graphic.
constexpr int32_t kShotNoGraphic = -65536;
// Frames of a fade and the fade steps per frame.
constexpr int32_t kShotFadeFrames = 60;
constexpr int32_t kShotFadeStep = 4;

class CSTGShotBase : public CSTGObjectBase {
 public:
  CSTGShotBase();
  // Leaves the play first when it has not (its id slot, its attack records).
  ~CSTGShotBase() override;
  CSTGShotBase(const CSTGShotBase&) = delete;
  CSTGShotBase& operator=(const CSTGShotBase&) = delete;

  // The graphic rectangle on the built-in additive list, 1.5 times its size, turned by angle +
  // 90, grey of the draw alpha.
  void Render() override;

  virtual void SetKillTime(int32_t frames) { m_killTime = frames; }
  // Life -= n (nothing when it is gone already); when that uses it up, a bonus item (100 with
  // the fixed bonus, else the graze bonus) if the to-item flag is set, and the shot vanishes at
  // its next check.
  virtual void Damage(int32_t n, bool fixed_bonus);
  // Life 0, a bonus item of the graze bonus if the to-item flag is set, gone at the next check.
  virtual void ToItem();
  // 1 when the check deleted the shot (its Work then returns at once), else 0. The base's form
  // is never run: the kinds that call the check have their own.
  virtual int32_t CheckDelete() { return 0; }
  // What happens at once when the shot leaves the play (its memory is freed later, by the
  // manager's sweep): the id slot is emptied and no collision record names it any longer.
  // Kinds that must do more then (a script's "Finalize") extend it.
  virtual void Retire();

  // A hit (1) or a graze (0) from the collision resolver: life -= n, graze flag 0, touched.
  void TakeHit(int32_t n) {
    m_life = ShotWrapAdd(m_life, -n);
    m_grazeFlag = 0;
    m_hitFlag = 1;
  }

  // The bullet's body as a row of attack circles along its flight (enemy bullets only when the
  // player is near).
  void RegisterHitCircles(float x, float y, const SourceRect& rect, float angle,
                          int32_t owner_kind, int32_t id);
  // The same row for a player-side shot, with its damage.
  void RegisterDamageCircles(float x, float y, const SourceRect& rect, float angle,
                             double damage, int32_t id);

  // Registration with the resolver that names this shot; the resolver is remembered so that
  // leaving the play forgets exactly the records that may exist.
  void AddAttackCircle(float x, float y, float r, int32_t side, int32_t flag);
  void AddAttackCircleWithDamage(float x, float y, float r, double damage, int32_t flag);
  void AddAttackSegment(float x1, float y1, float x2, float y2, float width, int32_t side,
                        double damage, int32_t flag);

  int32_t GetObjectId() const { return m_taskId; }
  bool IsRetired() const { return m_retired; }

  // The bonus of a shot turned into an item: (graze count / 40 + 30) x 10.
  static int32_t GrazeBonus();

  // The members are in the order a frame reads them: what every bullet's Work and draw touch
  // first, in as few cache lines as they fit (a frame walks a hundred thousand shots), the
  // rest after.
  int32_t m_frameCounter = 0;
  int32_t m_ownerKind = kOwnerEnemy;
  SourceRect m_graphicRect;
  int32_t m_life = kShotLifeBullet;
  int32_t m_fading = 0;
  int32_t m_drawAlpha = 255;
  int32_t m_fadeCounter = 0;
  // Frames left; every negative value means never.
  int32_t m_killTime = -1;
  int32_t m_delay = 0;

 private:
  // cos and sin of the angle whose bits these are (at first 0.0f's); by the bits, so that -0
  // and a NaN get their own.
  uint32_t m_cachedAngleBits = 0;
  ShotDirection m_cachedDirection;

 public:
  // The user or player shot-data entry of the graphic; null for a built-in graphic.
  const ShotDataEntry* m_shotData = nullptr;
  // cos and sin of the latest drawn turn, which a bullet mostly keeps from frame to frame.
  SpriteTurn m_turn;
  // The additive flag of the graphic and the colour factors, read by every draw of a bullet
  // (CSTGShotType01 sets them).
  int32_t m_additive = 0;
  float m_factorR = 1.0f, m_factorG = 1.0f, m_factorB = 1.0f;

 private:
  // The resolver and its record generation of this shot's latest attack record.
  const CSTGTaskHit* m_recordResolver = nullptr;
  uint64_t m_recordGeneration = 0;

 public:
  // Read by few frames.
  double m_spinAngle = 0.0;
  double m_spinSpeed = 0.0;
  int32_t m_animationCounter = 0;
  int32_t m_animationIndex = 0;
  int32_t m_grazeFlag = 1;
  int32_t m_toItem = 1;
  int32_t m_ownerId = 0;
  int32_t m_graphicId = kShotNoGraphic;
  double m_damage = 1.0;

 protected:
  // Deletes the shot from its own Work or check: it leaves the play now, and its memory stays
  // until the manager's sweep, so the caller may still read its fields before returning.
  void DeleteSelf();
  // The fade of every variant: draw alpha down by step, one more frame; true when it ends.
  bool StepFade(int32_t step);
  // Starts the fade when life is used up (every variant but the timed lasers).
  void StartFadeIfSpent(int32_t first_counter) {
    if (m_fading == 0 && m_life <= 0) {
      m_fading = 1;
      m_fadeCounter = first_counter;
      m_drawAlpha = 255;
    }
  }
  // The first part of the check of every shot that fades when spent: starts the fade when life
  // is used up and steps it. While fading, 1 when the fade ended and the shot went, else 0;
  // -1 when it does not fade (the rest of the check follows).
  int32_t CheckSpentFade(int32_t first_counter) {
    StartFadeIfSpent(first_counter);
    if (m_fading == 0) return -1;
    if (StepFade(kShotFadeStep)) {
      DeleteSelf();
      return 1;
    }
    return 0;
  }
  // The rest of a bullet's or straight laser's check while it does not fade: with auto-delete
  // on it goes when its kill time has run out (its delay all but over) or it is outside the
  // clip; else the kill time counts down once its delay is over. 1 when it went.
  int32_t CheckKillTimeAndClip() {
    if (m_autoDelete == 1) {
      const CSTGTaskShot* shots = g_pSTGTaskShot;
      if ((m_killTime == 0 && m_delay <= 1) ||
          (shots != nullptr && shots->IsOutsideClip(m_x, m_y))) {
        DeleteSelf();
        return 1;
      }
    }
    if (m_delay <= 0) m_killTime = ShotWrapAdd(m_killTime, -1);
    return 0;
  }
  // The check of the shots that run their own script, never for leaving the field: a spent life
  // starts the fade, whose end deletes the shot; else it goes at a kill time of 0 (with
  // `end_waits_for_delay`, only once its delay is at most 1), and the kill time counts down once
  // the delay is over. 1 when it went.
  int32_t CheckScriptShotDelete(bool end_waits_for_delay);
  // The invisible fade after Damage or ToItem: gone at the next check.
  void VanishAtNextCheck();
  // Position (x, y) advanced by speed along angle; cos and sin are kept for the next frame
  // while the angle stays.
  void Move() {
    const ShotDirection d = Direction();
    m_x = ShotStep(m_x, d.c, m_speed);
    m_y = ShotStep(m_y, d.s, m_speed);
  }
  // By value: a pair just taken comes back in registers, not read again from the two halves
  // just stored (which the processor cannot forward to one load).
  ShotDirection Direction() {
    const uint32_t bits = std::bit_cast<uint32_t>(m_angle);
    if (bits != m_cachedAngleBits) return TakeDirection(bits);
    return m_cachedDirection;
  }

 private:
  friend class CSTGTaskShot;
  // The direction of an angle whose bits differ from the kept one's, kept and returned.
  ShotDirection TakeDirection(uint32_t angle_bits) {
    const ShotDirection d = ShotDirectionOf(m_angle);
    m_cachedAngleBits = angle_bits;
    m_cachedDirection = d;
    return d;
  }
  bool m_retired = false;
  // The shot's entry in the manager's list; npos while unregistered. Last, beside the fields of
  // the kinds, because the manager's sweep writes it every frame.
  size_t m_listIndex = static_cast<size_t>(-1);
};
