/*
 * Runs the player's shots frame by frame: how they fly, when they end, what they hit and how they
 * are drawn. A constructor fills the common fields through InitPlayerShot, and RegisterPlayerShot
 * then hands the object to the shot manager. Each Work tests for the shot's end and returns
 * straight after DeleteSelf; otherwise it passes circles or segments to the collision code. m_life
 * is set here only at construction and afterwards just tested, while m_frameCounter times homing,
 * blasts and beams, so the point where a Work advances it matters. The Render methods of the
 * built-in kinds pick darker colours while ScreenEffectRunning is true.
 */
#include "stg/player/shot_player_bullets.h"

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/sprite_list.h"
#include "platform/gfx_device.h"
#include "stg/host/play_field.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/shot_data.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/collision_resolver.h"

namespace {

// The cells in "img\Shot.png".
constexpr SourceRect kHomingRect = {32, 185, 52, 205};
constexpr SourceRect kNeedleRect = {162, 186, 190, 220};
constexpr SourceRect kStarRect = {103, 186, 123, 236};
constexpr SourceRect kSmallStarRect = {73, 185, 101, 218};
constexpr SourceRect kBeamRect = {126, 184, 161, 217};
constexpr SourceRect kBlastRect = {44, 94, 64, 114};
constexpr SourceRect kSmallBlastRect = {22, 94, 42, 114};

// The screen area: the back buffer widened by 100 on every side.
constexpr float kScreenMargin = 100.0f;
// The play area widened by 50 on every side.
constexpr float kPlayMargin = 50.0f;
// The beams' length and width.
constexpr float kBeamLength = 800.0f;
constexpr float kBeamWidth = 5.0f;
constexpr uint32_t kNoSpecular = 0x00FFFFFFu;
constexpr float kDepth = 0.5f;

// The comparisons are strict, so a shot exactly 100 pixels outside an edge still counts as inside.
bool OutsideScreenArea(float x, float y) {
  const float w = static_cast<float>(gfx::kBackBufferWidth);
  const float h = static_cast<float>(gfx::kBackBufferHeight);
  return x < -kScreenMargin || x > w + kScreenMargin || y < -kScreenMargin ||
         y > h + kScreenMargin;
}

bool OutsideWidenedPlayArea(float x, float y) {
  const float left = static_cast<float>(kPlayField.left);
  const float top = static_cast<float>(kPlayField.top);
  const float right = static_cast<float>(kPlayField.Right());
  const float bottom = static_cast<float>(kPlayField.Bottom());
  return x < left - kPlayMargin || x > right + kPlayMargin || y < top - kPlayMargin ||
         y > bottom + kPlayMargin;
}

// Callers fade a sprite by lowering its grey, since the alpha stays 255. Only the low 8 bits
// survive, so a negative value would come out bright: -10 becomes 246. Fading callers must
// therefore stop at 0.
uint32_t Grey(int32_t g) {
  uint32_t v = static_cast<uint32_t>(g) & 0xFFu;
  return ShotArgb(0xFF, v, v, v);
}

CSpriteList* BuiltInAdditive() {
  return g_pSTGTaskShot != nullptr ? &g_pSTGTaskShot->Batch(kBatchBuiltInAdd) : nullptr;
}

// Without a shot manager there is no list and the sprite is silently skipped. The same call serves
// every kind that draws a plain cell, with x and y as the sprite's position.
void AddSprite(const SourceRect& r, float x, float y, float sx, float sy, float rotation,
               uint32_t colour) {
  if (CSpriteList* list = BuiltInAdditive()) {
    list->AddSprite(r.left, r.top, r.right, r.bottom, x, y, kDepth, sx, sy, 0.0f, 0.0f, rotation,
                    colour, kNoSpecular);
  }
}

// Every player shot starts the same way before its creator registers it.
void InitPlayerShot(CSTGShotBase* shot, const SourceRect& rect, float x, float y, float speed,
                    float angle, int32_t life, double damage) {
  shot->m_ownerKind = kOwnerPlayer;
  shot->m_frameCounter = 0;
  shot->m_graphicRect = rect;
  shot->m_x = x;
  shot->m_y = y;
  shot->m_speed = speed;
  shot->m_angle = angle;
  shot->m_life = life;
  shot->m_damage = damage;
}

}  // namespace

bool ScreenEffectRunning() {
  return g_pTaskManager != nullptr && g_pTaskManager->GetTask(TASK_SCREEN_EFFECT) != nullptr;
}

// The caller gives up the pointer in either case: after -1 the object is already gone, so it must
// not be touched again.
int32_t RegisterPlayerShot(CSTGShotBase* shot) {
  if (g_pSTGTaskShot == nullptr) {
    delete shot;
    return -1;
  }
  return g_pSTGTaskShot->RegisterShot(shot, kOwnerPlayer, kPlayerShotOwnerId);
}

// --- CSTGShot001 ---

CSTGShot001::CSTGShot001(int32_t left, int32_t top, int32_t right, int32_t bottom, float x,
                         float y, float speed, float angle, int32_t draw_alpha, double damage) {
  InitPlayerShot(this, {left, top, right, bottom}, x, y, speed, angle, 1, damage);
  m_drawAlpha = draw_alpha;
}

// The move comes first, so a shot that has just left the area or has no life left registers no
// circles at its new position.
void CSTGShot001::Work() {
  Move();
  if (OutsideScreenArea(m_x, m_y) || m_life <= 0) {
    DeleteSelf();
    return;
  }
  RegisterDamageCircles(m_x, m_y, m_graphicRect, m_angle, m_damage, GetObjectId());
}

// --- CSTGShot101, CSTGShot102 ---

CSTGShot101::CSTGShot101(float x, float y, float speed, float angle, double damage) {
  InitPlayerShot(this, kHomingRect, x, y, speed, angle, 1, damage);
  m_targetAngle = angle;
}

// A false result means DeleteSelf was called, so the caller must return without touching the shot
// further. The end is tested before the move: a shot that flies out this frame still registers its
// circles and goes on the next call.
bool CSTGShot101::Home() {
  if (OutsideWidenedPlayArea(m_x, m_y) || m_life <= 0) {
    DeleteSelf();
    return false;
  }
  // In frame 0 the shot keeps its launch angle as the target. Later, an answer of 65536 or more
  // leaves the last target standing, so the shot flies on towards it.
  if (m_frameCounter > 0) {
    double t = g_pSTGTaskHit != nullptr ? g_pSTGTaskHit->GetAngleToEnemy(m_x, m_y)
                                        : CSTGTaskHit::kNoEnemyAngle;
    if (t < 65536.0) m_targetAngle = static_cast<float>(t);
    m_targetAngle = ShotWrapAngleOnce(m_targetAngle);
  }
  if (m_frameCounter < 20) {
    // Kept: the step grows with the frame and the difference is truncated, so the shot
    // overshoots and swings before it settles.
    const float step = static_cast<float>(m_frameCounter);
    const int32_t d = RealToInt(static_cast<double>(m_targetAngle - m_angle));
    // Turns the shorter way round. With the angle at 10 and the target at 350, d is 340, so frame
    // 5 subtracts 5 and gives 5; frame 6 gives -1, which wraps to 359. A difference under one
    // degree truncates to 0 and does not turn. The steps of frames 1 to 19 add up to 190 degrees,
    // enough for a half turn to a fixed target.
    if ((d > 0 && d <= 180) || d <= -180) {
      m_angle += step;
    } else if (d > 180 || (d > -180 && d < 0)) {
      m_angle -= step;
    }
    m_angle = ShotWrapAngleOnce(m_angle);
  } else {
    m_angle = m_targetAngle;
  }
  Move();
  RegisterDamageCircles(m_x, m_y, m_graphicRect, m_angle, m_damage, GetObjectId());
  return true;
}

void CSTGShot101::Work() {
  if (!Home()) return;
  m_spin += 4.0f;
  if (m_spin > 360.0f) m_spin = 0.0f;
  ++m_frameCounter;
}

void CSTGShot101::Draw(float scale, float rotation, uint32_t colour) {
  AddSprite(m_graphicRect, m_x, m_y, scale, scale, rotation, colour);
}

void CSTGShot101::Render() {
  if (ScreenEffectRunning()) {
    Draw(1.5f, m_angle + 90.0f, 0xFF202020u);
  } else {
    Draw(1.0f, m_angle - m_spin, 0xFF808080u);
  }
}

CSTGShot102::CSTGShot102(float x, float y, float speed, float angle, double damage)
    : CSTGShot101(x, y, speed, angle, damage) {}

void CSTGShot102::Work() {
  if (!Home()) return;
  // Home has already moved the shot, so the new speed counts from the next frame and the first
  // move uses the creator's speed.
  m_speed = static_cast<float>(static_cast<double>(m_speed) * 1.1);
  if (m_speed > 15.0f) m_speed = 15.0f;
  m_spin += 4.0f;
  if (m_spin > 360.0f) m_spin = 0.0f;
  ++m_frameCounter;
}

void CSTGShot102::Render() {
  Draw(2.0f, m_angle - m_spin, ScreenEffectRunning() ? 0xFF101010u : 0xFF404040u);
}

// --- CSTGShot103 ---

CSTGShot103::CSTGShot103(float x, float y) {
  InitPlayerShot(this, kNeedleRect, x, y, 15.0f, 270.0f, 1, 1.0);
}

void CSTGShot103::Work() {
  // The state test keeps the counter from ending a needle that is still in flight, however long it
  // has flown.
  if (OutsideWidenedPlayArea(m_x, m_y) || (m_state == 1 && m_frameCounter > 4)) {
    DeleteSelf();
    return;
  }
  // The test is below 0, so a needle with life 0 flies on, unlike the homing shots, which go at 0.
  // Resetting the counter makes the vanishing last five frames, this one included.
  if (m_state == 0 && m_life < 0) {
    m_state = 1;
    m_frameCounter = 0;
    m_speed = 4.0f;
  }
  if (m_state == 1) {
    // Over the five steps the width shrinks from 2.0 to 0.5 while the length grows from 2.0 to
    // 9.5. A longer sequence would drive the width below 0.
    m_scaleX -= 0.3f;
    m_scaleY += 1.5f;
  }
  Move();
  RegisterDamageCircles(m_x, m_y, m_graphicRect, m_angle, m_damage, GetObjectId());
  ++m_frameCounter;
}

void CSTGShot103::Render() {
  AddSprite(m_graphicRect, m_x, m_y, m_scaleX, m_scaleY, m_angle + 90.0f,
            ScreenEffectRunning() ? 0xFF101010u : 0xFFA0A0A0u);
}

// --- CSTGShot111, CSTGShot112 ---

CSTGShot111::CSTGShot111(float x, float y) {
  InitPlayerShot(this, kStarRect, x, y, 2.0f, 270.0f, 1, 1.0);
}

SourceRect CSTGShot111::BlastRect() const { return kBlastRect; }
float CSTGShot111::BaseScale() const { return 2.0f; }
// LeaveOrBurst sets the counter to 0 at the burst and Work advances it before drawing, so the
// scale runs from 3.25 to 5.75.
float CSTGShot111::BlastScale() const { return static_cast<float>(m_frameCounter) * 0.25f + 3.0f; }

bool CSTGShot111::LeaveOrBurst(float blast_speed) {
  if (OutsideScreenArea(m_x, m_y) || (m_state == 1 && m_frameCounter > 10)) {
    DeleteSelf();
    return false;
  }
  if (m_state == 0 && m_life < 0) {
    m_state = 1;
    // The counter has been counting flight frames; without this reset a star that flew longer than
    // 10 frames would lose its blast on the next call.
    m_frameCounter = 0;
    // Kept: one draw of the game generator per burst, in shot-list order.
    m_angle = static_cast<float>(GameRandom().GetReal(245.0, 305.0));
    m_speed = blast_speed;
    m_blastAlpha = 255;
  }
  return true;
}

void CSTGShot111::Work() {
  if (!LeaveOrBurst(6.0f)) return;
  if (m_state == 0) {
    m_speed = static_cast<float>(static_cast<double>(m_speed) * 1.1);
    if (m_speed > 8.0f) m_speed = 8.0f;
    RegisterHitCircles(m_x, m_y, m_graphicRect, m_angle, kOwnerPlayer, GetObjectId());
  } else {
    // The blast gets eleven steps, counters 0 to 10. Ten bring 255 down to 5 and the eleventh
    // would give -20, which Grey would turn bright, hence the stop at 0.
    m_blastAlpha -= 25;
    if (m_blastAlpha < 0) m_blastAlpha = 0;
    AddAttackCircle(m_x, m_y, 64.0f, CSTGTaskHit::kSidePlayer, 1);
  }
  ++m_frameCounter;
  Move();
}

void CSTGShot111::Render() {
  const int32_t grey = ScreenEffectRunning() ? m_blastAlpha / 8 : m_blastAlpha / 2;
  if (m_state == 0) {
    const float s = BaseScale();
    // The cells stand upright at rotation 0, so a star flying straight up at 270 is turned by 360.
    AddSprite(m_graphicRect, m_x, m_y, s, s, m_angle + 90.0f, Grey(grey));
  } else {
    const float s = BlastScale();
    AddSprite(BlastRect(), m_x, m_y, s, s, m_angle + 90.0f, Grey(grey));
  }
}

// The base constructor runs first with the large star's values; only the cell, speed and angle are
// replaced, while life and damage stay at 1.
CSTGShot112::CSTGShot112(float x, float y, float angle) : CSTGShot111(x, y) {
  m_graphicRect = kSmallStarRect;
  m_speed = 8.0f;
  m_angle = angle;
}

SourceRect CSTGShot112::BlastRect() const { return kSmallBlastRect; }
float CSTGShot112::BaseScale() const { return 1.0f; }
float CSTGShot112::BlastScale() const { return static_cast<float>(m_frameCounter) * 0.25f + 1.0f; }

void CSTGShot112::Work() {
  // This runs before LeaveOrBurst, so the burst frame moves at exactly 4. The blast then gains 0.1
  // a frame, whereas the large star's blast keeps its speed.
  m_speed = ShotStep(m_speed, 0.1, 1.0f);
  if (m_speed > 10.0f) m_speed = 10.0f;
  if (!LeaveOrBurst(4.0f)) return;
  if (m_state == 0) {
    RegisterHitCircles(m_x, m_y, m_graphicRect, m_angle, kOwnerPlayer, GetObjectId());
  } else {
    m_blastAlpha -= 25;
    if (m_blastAlpha < 0) m_blastAlpha = 0;
    // Counters 0, 2, 4, 6, 8 and 10 give six attack circles in one blast.
    if (m_frameCounter % 2 == 0) AddAttackCircle(m_x, m_y, 48.0f, CSTGTaskHit::kSidePlayer, 1);
  }
  ++m_frameCounter;
  Move();
}

// --- CSTGShot121, CSTGShot122 ---

CSTGShot121::CSTGShot121(float x, float y) {
  InitPlayerShot(this, kBeamRect, x, y, 0.0f, 270.0f, 0x10000, 1.0);
}

// The segment starts at the shot and ends 800 pixels along its angle: at 270 the end lies straight
// above, at y - 800.
void CSTGShot121::AddBeam() {
  const ShotDirection d = ShotDirectionOf(m_angle);
  AddAttackSegment(m_x, m_y, ShotStep(m_x, d.c, kBeamLength), ShotStep(m_y, d.s, kBeamLength),
                   kBeamWidth, CSTGTaskHit::kSidePlayer, 1.0, 1);
}

void CSTGShot121::Work() {
  // Equality is enough because the counter starts at 0 and rises by one a call. Beams are added at
  // 0, 3, 6 and 9, and the alpha falls from 128 to 32, never below 0.
  if (m_frameCounter == 12) {
    DeleteSelf();
    return;
  }
  if (m_frameCounter % 3 == 0) AddBeam();
  m_beamAlpha -= 8;
  ++m_frameCounter;
}

void CSTGShot121::Render() {
  CSpriteList* list = BuiltInAdditive();
  if (list == nullptr) return;
  const int32_t grey = ScreenEffectRunning() ? m_beamAlpha / 8 : m_beamAlpha / 2;
  const SourceRect& r = m_graphicRect;
  // A strip 10 pixels wide and 800 long from the shot's position along its angle.
  list->AddSpriteRect(r.left, r.top, r.right, r.bottom, -5, 800, 5, 0, m_x, m_y, kDepth, 1.0f,
                      1.0f, 0.0f, 0.0f, m_angle + 270.0f, Grey(grey), kNoSpecular);
}

CSTGShot122::CSTGShot122(float x, float y, int32_t alpha) : CSTGShot121(x, y) {
  m_beamAlpha = alpha;
}

// The first call adds the beam and the second deletes the shot. The alpha is left as the creator
// gave it.
void CSTGShot122::Work() {
  if (m_frameCounter == 1) {
    DeleteSelf();
    return;
  }
  AddBeam();
  ++m_frameCounter;
}

// --- CSTGPlayerShot01 ---

CSTGPlayerShot01::CSTGPlayerShot01(float x, float y, float speed, float angle, double damage,
                                   int32_t penetration, int32_t shot_data_id) {
  // Penetration serves as life, so 0 or less ends the shot on its first Work. The common setup
  // stores an empty cell, so the graphic must be set after it.
  InitPlayerShot(this, SourceRect{}, x, y, speed, angle, penetration, damage);
  SetGraphicFromPlayerShotData(shot_data_id);
  // The graphic id is not the player's to set: it stays "none".
  if (m_shotData != nullptr) m_drawAlpha = m_shotData->alpha;
}

void CSTGPlayerShot01::Work() {
  StepAnimation();
  Move();
  if (OutsideScreenArea(m_x, m_y) || m_life <= 0) {
    DeleteSelf();
    return;
  }
  RegisterDamageCircles(m_x, m_y, m_graphicRect, m_angle, m_damage, GetObjectId());
}

void CSTGPlayerShot01::Render() {
  // A shot without shot data is not drawn, yet Work still moves it and registers its damage.
  if (m_shotData == nullptr || g_pSTGTaskShot == nullptr) return;
  // A fading shot goes to the additive list whatever its data asks for.
  const bool alpha_list = m_fading == 0 && m_shotData->render == ShotDataEntry::kRenderAlpha;
  CSpriteList& list = g_pSTGTaskShot->Batch(alpha_list ? kBatchPlayerAlpha : kBatchPlayerAdd);
  // The same byte fills all four channels, so a draw alpha of 128 gives 0x80808080 and the colour
  // dims together with the alpha.
  const uint32_t a = static_cast<uint32_t>(m_drawAlpha) & 0xFFu;
  const SourceRect& r = m_graphicRect;
  list.AddSprite(r.left, r.top, r.right, r.bottom, m_x, m_y, kDepth, 1.0f, 1.0f, 0.0f, 0.0f,
                 static_cast<float>(m_angle + 90.0 + m_spinAngle), ShotArgb(a, a, a, a),
                 kNoSpecular);
}
