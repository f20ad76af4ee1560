/*
 * Runs the short-lived effects for explosions, sparks, the spell-card bonus text and the gathering
 * charge around an enemy. Each effect sets its random values or textures when it is made, advances
 * by one frame in Work, draws its present state in Render, and asks the effect manager to delete
 * it by task id once its frames are used up. The charge effects also track an enemy through the
 * enemy manager and stand still while enemies are stopped. Most of the fading is done by darkening
 * the colour of an additive sprite, so values must stay in range before they are packed into a
 * colour.
 */
#include "stg/world/effect_explosions.h"

#include <cmath>
#include <cstdio>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/real_to_int.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/text_texture.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/cp932.h"
#include "stg/host/play_field.h"
#include "stg/world/enemy_base.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

using namespace effect_draw;

namespace {

// Each call advances the game's generator, so adding, dropping or reordering draws changes the
// values that later callers get.
double Random(double low, double high) { return GameRandom().GetReal(low, high); }

// Each Work here makes this its last act and touches no member afterwards. Without a manager
// nothing happens.
void DeleteSelf(const CSTGEffectBase* e) {
  if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteEffect(e->m_taskId);
}

// "img\Effect.png", or null when it is missing.
CTextureData* EffectTexture() { return Texture(CSTGTaskEffect::kEffectTexture); }

// Cells are left, top, right and bottom in the effect texture, in the order the batch takes them.
constexpr int32_t kFlashCell[4] = {1, 1, 63, 63};
constexpr int32_t kSparkCell[4] = {1, 64, 14, 85};
constexpr int32_t kStreakCell[4] = {1, 85, 18, 113};
constexpr int32_t kRingCell[4] = {64, 1, 127, 64};
constexpr int32_t kOrbCell[4] = {1, 128, 128, 255};

void SetCell(Particle& p, const int32_t (&cell)[4]) {
  for (int i = 0; i < 4; ++i) p.src[i] = cell[i];
}

// A direction pointing back at the centre from angle d.
float Inward(double d) {
  // With d in 0..360 the sum lies in 180..540, so one subtraction is enough: 270 gives 450, then
  // 90.
  float direction = static_cast<float>(d + 180.0);
  if (direction > 360.0f) direction -= 360.0f;
  return direction;
}

}  // namespace

// --- explosions ---

CSTGExplosion001::CSTGExplosion001(float x, float y) {
  m_x = x;
  m_y = y;
  for (float& a : m_angles) a = static_cast<float>(Random(0.0, 360.0));
}

void CSTGExplosion001::Work() {
  m_scale += 0.2f;
  m_fade -= 0.0625f;
  // The floor matters because Argb keeps only the low 8 bits: a fade of -0.0625 would give -15,
  // which wraps to 241, and the flash would light up again.
  if (m_fade < 0.0f) m_fade = 0.0f;
  // Counted from 0, this lets 17 calls pass and deletes the effect on the 18th.
  if (m_frameCounter <= 16) {
    ++m_frameCounter;
  } else {
    DeleteSelf(this);
  }
}

void CSTGExplosion001::Render() {
  CTextureData* t = EffectTexture();
  if (t == nullptr) return;
  const uint32_t c = Grey(RealToInt(m_fade * 255.0f));
  Sprite(t, kFlashCell, m_x, m_y, m_scale, m_angles[0], m_angles[1], m_angles[2], c);
  // The second quad has the same place, size and colour, turned a further 90 degrees on all three
  // axes, so the two cross each other.
  Sprite(t, kFlashCell, m_x, m_y, m_scale, m_angles[0] + 90.0f, m_angles[1] + 90.0f,
         m_angles[2] + 90.0f, c);
}

CSTGExplosion003::CSTGExplosion003(float x, float y, float fade_step, float growth,
                                   int32_t frames)
    : m_fadeStep(fade_step), m_growth(growth), m_frames(frames) {
  m_x = x;
  m_y = y;
}

// Here the fade runs on the 0..255 scale, so fade_step is in colour levels per frame. The count
// goes up before the test: from 0, with 20 frames, the 21st call deletes the effect.
void CSTGExplosion003::Work() {
  ++m_frameCounter;
  m_fadeAlpha -= m_fadeStep;
  if (m_fadeAlpha < 0.0f) m_fadeAlpha = 0.0f;
  m_scale += m_growth;
  if (m_frameCounter > m_frames) DeleteSelf(this);
}

void CSTGExplosion003::Render() {
  CTextureData* t = EffectTexture();
  if (t == nullptr) return;
  Sprite(t, kFlashCell, m_x, m_y, m_scale, 0.0f, 0.0f, 0.0f, Grey(RealToInt(m_fadeAlpha)));
}

// Only the random tilt and the tinted Render are its own; growth, fade and lifetime come from the
// Work it inherits.
CSTGExplosion004::CSTGExplosion004(float x, float y, float fade_step, float growth,
                                   int32_t frames)
    : CSTGExplosion003(x, y, fade_step, growth, frames) {
  for (float& a : m_angles) a = static_cast<float>(Random(0.0, 360.0));
}

void CSTGExplosion004::Render() {
  CTextureData* t = EffectTexture();
  if (t == nullptr) return;
  // Dividing by 255 turns the fade into the 0..1 weight that Weighted needs: at 127.5 a red of 200
  // is drawn as 100.
  const uint32_t c = Weighted(static_cast<uint32_t>(m_colour), m_fadeAlpha / 255.0f);
  Sprite(t, kFlashCell, m_x, m_y, m_scale, m_angles[0], m_angles[1], m_angles[2], c);
}

// --- sparks ---

CSTGGrazes::CSTGGrazes(float x, float y) : CSTGGrazes(x, y, 3.0, 11.0, 0.025f, 20) {}

CSTGGrazes::CSTGGrazes(float x, float y, double low_speed, double high_speed, float shrink,
                       int32_t last_frame)
    : m_shrink(shrink), m_lastFrame(last_frame) {
  m_x = x;
  m_y = y;
  // Kept: the direction is drawn before the speed.
  m_direction = static_cast<float>(Random(0.0, 360.0));
  m_sparkSpeed = static_cast<float>(Random(low_speed, high_speed));
}

// The same spark, but faster, shrinking twice as quickly and gone after about half the frames.
CSTGHitEffect::CSTGHitEffect(float x, float y) : CSTGGrazes(x, y, 8.0, 11.0, 0.05f, 10) {}

void CSTGGrazes::Work() {
  // Not floored: the last frame drawn has a slightly negative scale.
  m_scale -= m_shrink;
  // Tested before the count goes up: from 0, a last frame of 20 gives 21 moves, over which the
  // scale loses 21 * 0.025 = 0.525, and the 22nd call deletes the spark.
  if (m_frameCounter > m_lastFrame) {
    DeleteSelf(this);
    return;
  }
  ++m_frameCounter;
  const double a = m_direction * kDegreesToRadians;
  m_x = static_cast<float>(m_x + std::cos(a) * m_sparkSpeed);
  m_y = static_cast<float>(m_y + std::sin(a) * m_sparkSpeed);
}

void CSTGGrazes::Render() {
  CTextureData* t = EffectTexture();
  if (t == nullptr) return;
  // Work leaves the brightness alone, so the spark goes by shrinking. Alpha carries the same value
  // as the three colours.
  const int32_t b = RealToInt(m_brightness * 255.0f);
  Sprite(t, kSparkCell, m_x, m_y, m_scale, 0.0f, 0.0f, m_direction + 90.0f, Argb(b, b, b, b));
}

// --- the spell-card bonus ---

namespace {

// A text texture under the name, or under a free name beside it while another display holds
// it (AddOwnTexture): the name it took, or empty.
std::string AddText(const char* name, const std::string& text, int32_t size) {
  if (g_pTextTexture == nullptr || g_pTextureList == nullptr) return std::string();
  return AddOwnTexture(name, g_pTextTexture->CreateTexture(text, size, 1, 0, 0, 0));
}

// The colours are state of the shared text service, so they have to be set before the texture is
// created.
void SetGradient(int bottom_r, int bottom_g, int bottom_b) {
  if (g_pTextTexture != nullptr) g_pTextTexture->SetColors(1, bottom_r, bottom_g, bottom_b, 255, 255, 255);
}

// Draws a whole text texture with its text, not its wider power-of-two bitmap, centred at x:
// the bitmap is placed so that its first text column lies half the text's width left of x,
// texel for pixel.
void DrawTextCentred(CTextureData* text, int32_t x, float y) {
  // For x 208, a text 200 wide in a 256 bitmap gives left 108. The sprite is placed by its centre,
  // 108 + 128 = 236, so its left edge falls back on 108.
  const int32_t left = x - text->GetContentWidth() / 2;
  text->DrawSprite(0, 0, text->GetWidth(), text->GetHeight(),
                   static_cast<float>(left + text->GetWidth() / 2), y, 1.0f, 1.0f, 1.0f, 0.0f,
                   0.0f, 0.0f, 0xFFFFFFFFu, 0xFFFFFFFFu);
}

}  // namespace

CSTGGetSpellBonus::CSTGGetSpellBonus(int32_t bonus) {
  SetGradient(64, 64, 255);
  m_titleTexture = AddText(kTitleTexture, cp932::Lit("Spell Card Bonus！"), 32);
  SetGradient(255, 64, 64);
  char digits[32];
  std::snprintf(digits, sizeof digits, "%d", static_cast<int>(bonus));
  m_scoreTexture = AddText(kScoreTexture, cp932::Lit("＋") + digits, 28);
  // Puts the blue gradient back, so that text made later doesn't come out in the score's red.
  SetGradient(64, 64, 255);
}

CSTGGetSpellBonus::~CSTGGetSpellBonus() { Leave(); }

// Deletes by the names that were really taken. With two displays alive the second holds "#2"
// names, and deleting by the constants would remove the first one's textures.
void CSTGGetSpellBonus::LeavePlay() {
  if (g_pTextureList == nullptr) return;
  if (!m_titleTexture.empty()) g_pTextureList->DeleteTexture(m_titleTexture);
  if (!m_scoreTexture.empty()) g_pTextureList->DeleteTexture(m_scoreTexture);
}

void CSTGGetSpellBonus::Work() {
  // Counted from 0, the text stays for 121 calls and is deleted on the 122nd.
  if (m_counter <= 120) {
    ++m_counter;
  } else {
    DeleteSelf(this);
  }
}

void CSTGGetSpellBonus::Render() {
  Blend(kAlpha);
  Filter(kPoint);
  const PlayFieldRect& f = kPlayField;
  const int32_t centre = (2 * f.left + f.width) / 2;
  CTextureData* title = Texture(m_titleTexture);
  // Without the title the score isn't drawn either.
  if (title == nullptr) return;
  DrawTextCentred(title, centre, 120.0f);
  CTextureData* score = Texture(m_scoreTexture);
  if (score == nullptr) return;
  DrawTextCentred(score, centre + 32, 160.0f);
}

// --- charge effects ---

CSTGEnemyConcentration01::CSTGEnemyConcentration01(const CSTGEnemyBase* enemy, int32_t frames,
                                                   uint32_t colour)
    : m_frames(frames),
      m_colour(colour),
      m_enemyId(enemy != nullptr ? enemy->m_taskId : -1),
      m_enemy(enemy) {
  m_deleteWithBoss = 1;
  if (g_pSTGTaskEffect != nullptr) m_drawLayer = g_pSTGTaskEffect->m_chargeEffectLayer;
  // Sets the centre at once, so a Render that comes before the first Work already has the enemy's
  // position.
  Follow();
}

void CSTGEnemyConcentration01::Follow() {
  if (m_enemy == nullptr) return;
  // The enemy is looked up by its id: a pointer to an enemy that left is never read.
  const CSTGEnemyBase* e = g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetEnemy(m_enemyId) : nullptr;
  // Once the id no longer leads to the same object, the link is dropped for good and the last
  // position stays, so the burst plays out where the enemy was last seen.
  if (e != m_enemy) {
    m_enemy = nullptr;
    return;
  }
  m_enemyX = e->m_x;
  m_enemyY = e->m_y;
  m_x = m_enemyX;
  m_y = m_enemyY;
}

// Without an enemy task the charge runs on; with one, it waits whenever that task's work is
// switched off, so its timing keeps step with the enemies.
bool CSTGEnemyConcentration01::EnemiesWork() {
  const CTaskWorkSpace* enemies = g_pTaskManager != nullptr ? g_pTaskManager->GetTask(TASK_ENEMY) : nullptr;
  return enemies == nullptr || enemies->m_workEnable > 0;
}

// Both rings keep distance 0 and so sit on the centre. Over the 30 frames in which alpha falls
// from 1 to 0, one shrinks from 3 to 0 and the other grows from 0 to 4.5.
void CSTGEnemyConcentration01::AddFlash() {
  for (int i = 0; i < 2; ++i) {
    Particle p;
    p.alpha = 1.0f;
    p.alphaStep = -0.033333335f;
    p.scale = i == 0 ? 3.0f : 0.0f;
    p.scaleStep = i == 0 ? -0.1f : 0.15f;
    p.colour = m_colour;
    SetCell(p, kRingCell);
    m_particles.push_back(p);
  }
}

// The numbers are tied together: in 30 frames the distance goes from 200 to 0 and alpha from 0 to
// 1, after which StepParticles removes the streak as it reaches the centre. The scale loses only 3
// of its 4 to 6, so it doesn't end the streak early. Changing one step means changing the others.
void CSTGEnemyConcentration01::Stream(int32_t) {
  Particle p;
  const double d = Random(0.0, 360.0);
  p.direction = Inward(d);
  p.distance = 200.0f;
  p.distanceSpeed = -6.6666665f;
  p.alpha = 0.0f;
  p.alphaStep = 0.033333335f;
  p.scale = static_cast<float>(Random(4.0, 6.0));
  p.scaleStep = -0.1f;
  p.angleZ = p.direction;
  p.colour = m_colour;
  SetCell(p, kStreakCell);
  m_particles.push_back(p);
}

void CSTGEnemyConcentration01::Work() {
  if (!EnemiesWork()) return;
  Follow();
  const int32_t c = m_frameCounter;
  // With 60 frames, streaks start on frames 1 to 29, the rings on frame 30, and the effect goes on
  // frame 60, when both have run out. With fewer than 30 frames the ring frame is never met.
  if (c > 0 && c < m_frames - 30) Stream(c);
  if (c == m_frames - 30) AddFlash();
  if (c == m_frames) {
    DeleteSelf(this);
    return;
  }
  // Runs after the new particles are added, so a streak has already moved one step when it is
  // first drawn.
  StepParticles(m_particles, true);
  ++m_frameCounter;
}

void CSTGEnemyConcentration01::Render() {
  // Followed again here, so the burst is drawn at the enemy's present place even if the enemy
  // moved after this effect's Work.
  Follow();
  DrawParticles(m_particles, true, m_enemyX, m_enemyY);
}

CSTGEnemyConcentration02::CSTGEnemyConcentration02(const CSTGEnemyBase* enemy, int32_t frames,
                                                   uint32_t colour)
    : CSTGEnemyConcentration01(enemy, frames, colour) {}

void CSTGEnemyConcentration02::Work() {
  if (!EnemiesWork()) return;
  Follow();
  const int32_t c = m_frameCounter;
  // One orb every third frame: with 90 frames they start on 3, 6 and so on up to 87.
  if (c > 0 && c < m_frames && c % 3 == 0) {
    // Kept: the draws come in this order (angle, distance, spin, scale).
    Particle p;
    const double d = Random(0.0, 360.0);
    p.distance = static_cast<float>(200.0 + Random(-50.0, 50.0));
    // Whatever the starting distance, the orb arrives in 45 frames, just as alpha reaches 1: from
    // 180 it moves 4 a frame.
    p.distanceSpeed = -p.distance / 45.0f;
    p.direction = Inward(d);
    p.spin = static_cast<float>(Random(-6.0, 6.0));
    p.alpha = 0.0f;
    p.alphaStep = 1.0f / 45.0f;
    const float s = static_cast<float>(Random(1.0, 2.0));
    p.scale = s;
    // After those 45 frames a sixth of the starting scale is left, so alpha ends the orb, not
    // scale.
    p.scaleStep = -s / 54.0f;
    p.angleZ = p.direction;
    p.colour = m_colour;
    SetCell(p, kOrbCell);
    m_particles.push_back(p);
  }
  // Here m_frames ends the gathering, not the effect: the rings come 30 frames later and have 30
  // frames to fade before the deletion at m_frames + 60.
  if (c == m_frames + 30) AddFlash();
  if (c == m_frames + 60) {
    DeleteSelf(this);
    return;
  }
  StepParticles(m_particles, true);
  ++m_frameCounter;
}
