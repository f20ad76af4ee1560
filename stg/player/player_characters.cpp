/*
 * The four built-in players share one frame routine and differ by a row of constants and a volley
 * pattern. A normal frame moves the player, lets the two options trail after it, starts or
 * continues a numbered shot cycle, hands the frame's number to the type's FireVolleys and last
 * looks for a bomb. m_shotCounter is -1 between cycles and otherwise counts up from 0, so a
 * pattern is modulo arithmetic on it. Movement has to come before the volleys, because shots start
 * from the player's and the options' current positions.
 */
#include "stg/player/player_characters.h"

#include <cmath>

#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/cp932.h"
#include "platform/gfx_types.h"
#include "stg/host/play_field.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/shot_player_bullets.h"
#include "stg/player/player_texts.h"
#include "stg/player/player_world.h"

namespace texts = player_texts;

namespace {

// What distinguishes the four.
struct BuiltInSpec {
  int32_t kind;
  int32_t character;
  int32_t rebirthFrames;
  int32_t bombs;
  float fastSpeed, slowSpeed;
  // Added to kPlayField.top, so the larger 160 puts the item line lower on the field than 128
  // does.
  int32_t collectLineBelowTop;
  const char* spellNormal;
  const char* spellSlow;
};
// Rows are found by their kind, not by index, since the kinds run 0, 1, 10, 11.
constexpr BuiltInSpec kSpecs[] = {
    {kPlayerSoranA, 1, 15, 3, 4.0f, 1.6f, 128, texts::kSpellSoranANormal, texts::kSpellSoranASlow},
    {kPlayerSoranB, 1, 15, 3, 4.0f, 1.6f, 128, texts::kSpellSoranBNormal, texts::kSpellSoranBSlow},
    {kPlayerTelviaA, 2, 10, 2, 5.0f, 2.0f, 160, texts::kSpellTelviaANormal,
     texts::kSpellTelviaASlow},
    {kPlayerTelviaB, 2, 10, 2, 5.0f, 2.0f, 160, texts::kSpellTelviaBNormal,
     texts::kSpellTelviaBSlow},
};

// An unknown kind yields the first row instead of an error. The rows are static, so the returned
// reference stays valid.
const BuiltInSpec& SpecOf(int32_t kind) {
  for (const BuiltInSpec& s : kSpecs) {
    if (s.kind == kind) return s;
  }
  return kSpecs[0];
}

constexpr const char* kCutIn1 = "img\\CutIn_PlayerChar01.png";
constexpr const char* kCutIn2 = "img\\CutIn_PlayerChar11.png";
constexpr SourceRect kLifeIconRect = {1, 1, 47, 47};
constexpr SourceRect kOption1Rect = {2, 162, 17, 177};
constexpr SourceRect kOption2Rect = {1, 162, 16, 177};
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kNoSpecular = 0x00FFFFFFu;
// The fire-again thresholds of the two characters' cycles.
constexpr int32_t kFireAgain1 = 0;
// With 16, holding the key queues another cycle from counter 17 on; with 0 it does so from counter
// 1.
constexpr int32_t kFireAgain2 = 16;
// The system sound effect after a main volley.
constexpr int kShotSE = 0;
// Kept: the options' direction through 180 / 3.14 (not 180 / pi).
constexpr double kOptionRadToDeg = 180.0 * 0.3184713375796178;
// An option covers a sixth of the remaining distance per frame: 60 pixels away it moves 10, then
// about 8.3, slowing as it nears.
constexpr float kOptionApproach = 0.16666667f;
// This factor does not cancel the 3.14 above exactly: a direction of 180 degrees comes back as
// about 180.09, so the options approach on a slightly bent path.
constexpr double kOptionDegToRad = 0.017453292;

// The cells of the volleys in "img\Shot.png".
constexpr SourceRect kBallRect = {2, 2, 19, 19};
constexpr SourceRect kNeedleRect = {15, 185, 23, 212};
constexpr SourceRect kStarRect = {54, 185, 71, 216};

}  // namespace

bool IsBuiltInPlayerKind(int32_t kind) {
  return kind == kPlayerSoranA || kind == kPlayerSoranB || kind == kPlayerTelviaA ||
         kind == kPlayerTelviaB;
}

// The caller takes over the new object. A further kind needs a case here, a row in kSpecs and a
// term in IsBuiltInPlayerKind, or SpecOf would give it the first row's values.
CSTGPlayerBase* MakeBuiltInPlayer(int32_t kind) {
  switch (kind) {
    case kPlayerSoranA:
      return new CSTGPlayer01Type01;
    case kPlayerSoranB:
      return new CSTGPlayer01Type02;
    case kPlayerTelviaA:
      return new CSTGPlayer11Type01;
    case kPlayerTelviaB:
      return new CSTGPlayer11Type02;
    default:
      return nullptr;
  }
}

CSTGBuiltInPlayer::CSTGBuiltInPlayer(int32_t kind)
    : m_kind(kind), m_character(SpecOf(kind).character) {
  const BuiltInSpec& s = SpecOf(kind);
  const char* texture = m_character == 1 ? kCharacter1Texture : kCharacter2Texture;
  // Paired with the DeleteTexture in LeavePlay, which uses the name stored in m_texture on the
  // next line.
  if (g_pTextureList != nullptr) g_pTextureList->LoadTexture(texture, 0xFF000000u, gfx::kFmtA8R8G8B8);
  m_texture.SetName(texture);
  m_lifeImagePath = texture;
  m_lifeImageRect = kLifeIconRect;
  m_slowWhileBombing = true;
  m_rebirthFrames = s.rebirthFrames;
  // The initial values are kept beside the running ones so that a reset can restore them, as
  // CSTGPlayer01Type01::StageReset does with the bombs.
  m_initialRebirthFrames = s.rebirthFrames;
  m_bombs = static_cast<float>(s.bombs);
  m_initialBombs = s.bombs;
  m_fastSpeed = s.fastSpeed;
  m_slowSpeed = s.slowSpeed;
  m_itemCollectLine = kPlayField.top + s.collectLineBelowTop;
  m_direction = 0;
  ResetOptions();
}

// Leave is called at this level because virtual calls made from the base's destructor would no
// longer reach this class's LeavePlay.
CSTGBuiltInPlayer::~CSTGBuiltInPlayer() { Leave(); }

void CSTGBuiltInPlayer::LeavePlay() {
  if (g_pTextureList != nullptr) g_pTextureList->DeleteTexture(m_texture.GetName());
  CSTGPlayerBase::LeavePlay();
}

// Sets the options 20 pixels either side of the current m_x but at a fixed height, so m_x must
// already hold the wanted position.
void CSTGBuiltInPlayer::ResetOptions() {
  m_options[0] = {m_x - 20.0f, kOptionStartY, 0.0f};
  m_options[1] = {m_x + 20.0f, kOptionStartY, 0.0f};
}

void CSTGBuiltInPlayer::StepOptions() {
  // Six degrees a frame is a full turn in 60 frames. The first character's options turn against
  // each other, the second's turn the same way.
  if (m_character == 1) {
    m_options[0].spin += 6.0f;
    m_options[1].spin -= 6.0f;
  } else {
    m_options[0].spin += 6.0f;
    m_options[1].spin += 6.0f;
  }
  // The targets follow the slow key held, not pressed.
  const bool held = PlayerKey(VK_SLOWMOVE) == KEY_HOLD;
  // Holding slow draws the options in and up: with the player at x 200 the targets are 190 and
  // 210, 24 pixels above, instead of 180 and 220, 8 above.
  const float tx[2] = {held ? m_x - 10.0f : m_x - 20.0f, held ? m_x + 10.0f : m_x + 20.0f};
  const float ty = held ? m_y - 24.0f : m_y - 8.0f;
  for (int i = 0; i < 2; ++i) {
    PlayerOption& o = m_options[i];
    const double dx = static_cast<double>(tx[i]) - o.x;
    const double dy = static_cast<double>(ty) - o.y;
    double deg = std::atan2(dy, dx) * kOptionRadToDeg;
    // atan2 gives negative angles for half the circle. A tiny negative one plus 360 can round to
    // exactly 360, which the second test turns into 0.
    if (deg < 0.0) deg += 360.0;
    if (deg >= 360.0) deg -= 360.0;
    const double a = deg * kOptionDegToRad;
    // When an option sits on its target, atan2(0, 0) gives 0 and the step is 0, so it stays put
    // without a special case.
    const double step = std::sqrt(dx * dx + dy * dy) * kOptionApproach;
    o.x = static_cast<float>(o.x + std::cos(a) * step);
    o.y = static_cast<float>(o.y + std::sin(a) * step);
  }
}

// Drops any cycle and queued repeat, so the next normal frame with the shot key down starts again
// at frame 0.
void CSTGBuiltInPlayer::StateEvent() {
  m_shotCounter = -1;
  m_fireAgain = 0;
  Move();
  StepOptions();
}

void CSTGBuiltInPlayer::StateNormal() {
  m_borderFlag = 0;
  Move();
  StepOptions();

  // A queued repeat starts the next cycle even if the key has been released since. Clearing the
  // flag here means each further cycle must be earned by holding again.
  if (m_shotCounter == -1 && (PlayerKeyDown(VK_SHOT) || m_fireAgain == 1)) {
    m_shotCounter = 0;
    m_fireAgain = 0;
  }
  const int32_t threshold = m_character == 1 ? kFireAgain1 : kFireAgain2;
  if (PlayerKey(VK_SHOT) == KEY_HOLD && m_shotCounter > threshold) m_fireAgain = 1;

  // While shots are forbidden the volleys are skipped, yet the counter below still advances, so
  // the cycle keeps its timing.
  if (m_shotForbidden == 0 && m_shotCounter >= 0) {
    FireVolleys(m_shotCounter, PlayerKeyDown(VK_SLOWMOVE));
  }
  // Runs in idle frames too, and before the counter advances, so it sees the same frame number as
  // FireVolleys.
  AfterVolleys();
  if (m_shotCounter >= 0) {
    ++m_shotCounter;
    // For a length of 30 the volleys see 0 to 29. If the shot goes on, the -1 set here becomes 0
    // at the top of the next frame, so no frame is lost between cycles.
    if (m_shotCounter == GetCycleLength()) m_shotCounter = -1;
  }

  // Asks for a fresh press, so holding the key does not spend bomb after bomb. The count is a
  // float and must cover one whole bomb.
  if (!BombRunning() && PlayerKey(VK_BOMB) == KEY_PUSH && m_bombs >= 1.0f) Bomb();
}

void CSTGBuiltInPlayer::StateBorderOfLife() { BorderWindowWithLastBomb(false); }

// The slow choice selects the effect and the name shown; the cut-in picture depends on the
// character alone.
void CSTGBuiltInPlayer::Spell(bool slow) {
  CSTGPlayerWorld& world = PlayerWorld();
  world.StartBuiltInSpell(m_kind, slow, &m_x, &m_y);
  const BuiltInSpec& s = SpecOf(m_kind);
  world.AddPlayerCutIn(cp932::Lit(slow ? s.spellSlow : s.spellNormal),
                       m_character == 1 ? kCutIn1 : kCutIn2);
}

void CSTGBuiltInPlayer::SpellNormal() { Spell(false); }
void CSTGBuiltInPlayer::SpellSlow() { Spell(true); }

// ResetOptions reads m_x, so it follows ReturnToStart; the other way round the options would flank
// the old position. The bomb count is left as it is.
void CSTGBuiltInPlayer::StageReset() {
  SetState(PLAYER_NORMAL);
  ReturnToStart();
  ResetOptions();
  m_fireAgain = 0;
  m_shotCounter = -1;
}

void CSTGBuiltInPlayer::Shot001(const SourceRect& r, float x, float y, float speed, float angle,
                                int32_t brightness, double damage) {
  RegisterPlayerShot(
      new CSTGShot001(r.left, r.top, r.right, r.bottom, x, y, speed, angle, brightness, damage));
}

void CSTGBuiltInPlayer::MainVolleySound() { PlayerWorld().PlaySystemSE(kShotSE); }

// Draws from back to front: body, hit marker, options, ring. Without a texture the sprites are
// left out but the marker and ring are still drawn.
void CSTGBuiltInPlayer::Render() {
  const int32_t state = GetState();
  if (state == PLAYER_NO_LIVES || state == PLAYER_RESPAWN || state == PLAYER_BORDER) return;
  CDirectGraphics* g = g_pDirectGraphics;
  if (m_setsMaterial && g != nullptr) g->SetMaterial(1.0f, 1.0f, 1.0f, 1.0f);
  if (g != nullptr) g->SetBlendMode(1);
  CTextureData* t = m_texture.Get();
  if (t != nullptr) {
    const int32_t row = 48 * m_direction;
    t->DrawSprite(1, row + 1, 47, row + 48, m_x, m_y, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, kWhite,
                  kNoSpecular);
  }
  DrawHitMarker();
  if (g != nullptr) g->SetBlendMode(2);
  if (t != nullptr) {
    const SourceRect& r = m_character == 1 ? kOption1Rect : kOption2Rect;
    for (const PlayerOption& o : m_options) {
      t->DrawSprite(r.left, r.top, r.right, r.bottom, o.x + m_optionDrawOffset, o.y, 0.5f, 1.0f,
                    1.0f, 0.0f, 0.0f, o.spin, kWhite, kNoSpecular);
    }
  }
  DrawInvincibilityRing();
}

// --- The first character, shot type A ---

CSTGPlayer01Type01::CSTGPlayer01Type01() : CSTGBuiltInPlayer(kPlayerSoranA) {
  m_setsMaterial = true;
  // The first type keeps its fast speed while its bomb runs.
  m_slowWhileBombing = false;
}

void CSTGPlayer01Type01::StageReset() {
  CSTGBuiltInPlayer::StageReset();
  m_bombs = static_cast<float>(m_initialBombs);
}

// Main volleys fall on every fifth frame, six per 30-frame cycle. Slow fire sends three balls from
// one point (damage 10.3 together), fast fire four from two points (12 together).
void CSTGPlayer01Type01::FireVolleys(int32_t c, bool slow) {
  const PlayerOption& o0 = m_options[0];
  const PlayerOption& o1 = m_options[1];
  if (c % 5 == 0) {
    if (slow) {
      Shot001(kBallRect, m_x, m_y, 15.0f, 260.0f, 64, 3.4);
      Shot001(kBallRect, m_x, m_y, 15.0f, 270.0f, 64, 3.5);
      Shot001(kBallRect, m_x, m_y, 15.0f, 280.0f, 64, 3.4);
    } else {
      Shot001(kBallRect, m_x - 10.0f, m_y, 15.0f, 260.0f, 64, 3.0);
      Shot001(kBallRect, m_x - 10.0f, m_y, 15.0f, 270.0f, 64, 3.0);
      Shot001(kBallRect, m_x + 10.0f, m_y, 15.0f, 270.0f, 64, 3.0);
      Shot001(kBallRect, m_x + 10.0f, m_y, 15.0f, 280.0f, 64, 3.0);
    }
    MainVolleySound();
  }
  if (slow) {
    if (c % 6 == 0) {
      RegisterPlayerShot(new CSTGShot102(o0.x, o0.y, 2.0f, 260.0f, 2.2));
      RegisterPlayerShot(new CSTGShot102(o0.x, o0.y, 2.0f, 240.0f, 3.2));
      RegisterPlayerShot(new CSTGShot102(o1.x, o1.y, 2.0f, 280.0f, 3.2));
      RegisterPlayerShot(new CSTGShot102(o1.x, o1.y, 2.0f, 300.0f, 2.2));
    }
    // Leaving here keeps the homing pairs to fast fire.
    return;
  }
  // The homing pairs fan out over the first half of each 15-frame half cycle.
  float spread = -1.0f;
  switch (c) {
    case 0:
    case 15:
      spread = 10.0f;
      break;
    case 3:
    case 18:
      spread = 30.0f;
      break;
    case 6:
    case 21:
      spread = 50.0f;
      break;
    case 9:
    case 24:
      spread = 70.0f;
      break;
    default:
      break;
  }
  // The -1 set above marks a frame without a pair. At counter 18 the spread is 30, so the left
  // option fires at 240 degrees and the right at 300.
  if (spread > 0.0f) {
    RegisterPlayerShot(new CSTGShot101(o0.x, o0.y, 10.0f, 270.0f - spread, 2.0));
    RegisterPlayerShot(new CSTGShot101(o1.x, o1.y, 10.0f, 270.0f + spread, 2.0));
  }
}

// --- The first character, shot type B ---

CSTGPlayer01Type02::CSTGPlayer01Type02() : CSTGBuiltInPlayer(kPlayerSoranB) {}

void CSTGPlayer01Type02::FireVolleys(int32_t c, bool slow) {
  const PlayerOption& o0 = m_options[0];
  const PlayerOption& o1 = m_options[1];
  if (c % 5 == 0) {
    if (slow) {
      for (float a : {260.0f, 270.0f, 280.0f}) Shot001(kBallRect, m_x, m_y, 15.0f, a, 64, 2.0);
    } else {
      for (float a : {250.0f, 260.0f, 270.0f, 280.0f, 290.0f}) {
        Shot001(kBallRect, m_x, m_y, 15.0f, a, 64, 3.0);
      }
    }
    MainVolleySound();
  }
  if (slow) {
    if (c % 2 == 0) RegisterPlayerShot(new CSTGShot103(m_x, m_y));
    return;
  }
  // 30 is no multiple of 4, so under held fire the needles of counter 28 are followed by those of
  // the next cycle two frames later.
  if (c % 4 == 0) {
    for (float dx : {-10.0f, 10.0f}) Shot001(kNeedleRect, o0.x + dx, o0.y, 20.0f, 270.0f, 160, 1.0);
    for (float dx : {-10.0f, 10.0f}) Shot001(kNeedleRect, o1.x + dx, o1.y, 20.0f, 270.0f, 160, 1.0);
  }
  // Coincides with the set above at counters 0, 12 and 24, when ten needles leave together.
  if (c % 6 == 0) {
    for (float dx : {0.0f, 8.0f, 16.0f}) Shot001(kNeedleRect, o0.x + dx, o0.y, 20.0f, 270.0f, 160, 1.0);
    for (float dx : {0.0f, -8.0f, -16.0f}) {
      Shot001(kNeedleRect, o1.x + dx, o1.y, 20.0f, 270.0f, 160, 1.0);
    }
  }
}

// --- The second character, shot type A ---

CSTGPlayer11Type01::CSTGPlayer11Type01() : CSTGBuiltInPlayer(kPlayerTelviaA) {}

void CSTGPlayer11Type01::FireVolleys(int32_t c, bool slow) {
  const PlayerOption& o0 = m_options[0];
  const PlayerOption& o1 = m_options[1];
  if (c % 8 == 0) Shot001(kStarRect, m_x, m_y, 12.0f, 270.0f, 64, 1.0);
  if (c % 4 == 0) {
    Shot001(kStarRect, m_x, m_y, 12.0f, 265.0f, 64, 2.0);
    Shot001(kStarRect, m_x, m_y, 12.0f, 275.0f, 64, 1.0);
    if (slow) {
      // Slow fire merges both options into one shot from the midpoint between them.
      RegisterPlayerShot(new CSTGShot111((o0.x + o1.x) / 2.0f, (o0.y + o1.y) / 2.0f));
    } else if (c % 8 == 0) {
      // The pair alternates between spreading and crossing: 268 and 272 degrees at counter 0, 272
      // and 268 at counter 8.
      const float s = c % 16 == 0 ? 2.0f : -2.0f;
      RegisterPlayerShot(new CSTGShot112(o0.x, o0.y, 270.0f - s));
      RegisterPlayerShot(new CSTGShot112(o1.x, o1.y, 270.0f + s));
    }
    MainVolleySound();
  }
}

// --- The second character, shot type B ---

CSTGPlayer11Type02::CSTGPlayer11Type02() : CSTGBuiltInPlayer(kPlayerTelviaB) {
  m_optionDrawOffset = 1.0f;
}

void CSTGPlayer11Type02::FireVolleys(int32_t c, bool slow) {
  // AfterVolleys still runs during a bomb, so the beam's timing moves on unseen.
  if (BombRunning()) return;
  if (c % 6 == 0) {
    Shot001(kStarRect, m_x, m_y, 12.0f, 270.0f, 64, 1.0);
    Shot001(kStarRect, m_x, m_y, 12.0f, 265.0f, 64, 2.0);
    Shot001(kStarRect, m_x, m_y, 12.0f, 275.0f, 64, 1.0);
    if (!slow) {
      Shot001(kStarRect, m_x, m_y, 12.0f, 260.0f, 64, 1.0);
      Shot001(kStarRect, m_x, m_y, 12.0f, 280.0f, 64, 1.0);
    }
    MainVolleySound();
  }
  if (slow) {
    RegisterPlayerShot(new CSTGShot121(m_x, m_y));
    // Slow fire holds the beams at their start, so releasing the slow key fades them in anew.
    m_beamCounter = 0;
    return;
  }
  const int32_t b = m_beamCounter;
  if (b >= 0 && b < 360) {
    // The beams fade in over 64 frames, stand until 300 and fade out until 360.
    int32_t e = 4 * b < 255 ? 4 * b : 255;
    // The fade starts at 252 for frame 301 and reaches 20 at frame 359. From 360 to 420 no beam is
    // fired.
    if (b > 300) e = 4 * (364 - b);
    for (const PlayerOption& o : m_options) RegisterPlayerShot(new CSTGShot122(o.x, o.y, e));
  }
}

void CSTGPlayer11Type02::AfterVolleys() {
  // The increment turns this -1 into 0 at once, so a new cycle begins with the beams at frame 0.
  // Joined cycles never show -1 here, which lets the beams outlast one 48-frame cycle.
  if (m_shotCounter == -1) m_beamCounter = -1;
  ++m_beamCounter;
  if (m_beamCounter > 420) m_beamCounter = 0;
}
