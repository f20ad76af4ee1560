/*
 * Runs a bomb that stays at its point of use: when the cut-in count is reached it sets four
 * squares around that point, then scatters blasts at random while collecting items. Squares and
 * blasts are effects of their own that add their damage circles and end by themselves. The blasts
 * take their growth, fading and damage from the 1A explosion's Work and differ in how they are
 * created and drawn.
 */
#include "stg/world/bomb_1b2.h"

#include <algorithm>
#include <cmath>

#include "directx/texture_data.h"
#include "stg/host/play_field.h"
#include "stg/world/effect_draw.h"
#include "stg/world/stg_object_base.h"
#include "stg/world/stg_task_effect.h"

using namespace effect_draw;

namespace {

constexpr uint32_t kNoSpecular = 0xFFFFFFFFu;
constexpr int kStartSE = 4;
constexpr int kBlastSE = 9;
constexpr int32_t kCell[4] = {1, 1, 255, 255};
constexpr int32_t kFlashCell[4] = {1, 1, 63, 63};

// The squares' directions from the point of use, with their red and blue.
struct SquareRow {
  float direction;
  int32_t red, blue;
};
constexpr SquareRow kSquares[4] = {{90.0f, 128, 255}, {270.0f, 128, 255}, {0.0f, 255, 128}, {180.0f, 255, 128}};

// Kept: the blasts fall over 448 x 480 pixels from the field's corner, wider than the field.
constexpr double kBlastWidth = 448.0;
constexpr double kBlastHeight = 480.0;

}  // namespace

CSTGBomb1B2::CSTGBomb1B2(float x, float y) : CSTGBuiltInBomb(kTexture, 240) {
  m_x = x;
  m_y = y;
}

void CSTGBomb1B2::Work() {
  const int32_t c = m_frameCounter;
  if (c > 240) {
    DeleteSelf();
    return;
  }
  if (c == bomb_part::kCutInFrames) {
    for (const SquareRow& s : kSquares) {
      const double a = s.direction * kDegreesToRadians;
      const float x = m_x + static_cast<float>(std::cos(a) * kSquareDistance);
      const float y = m_y + static_cast<float>(std::sin(a) * kSquareDistance);
      bomb_part::Add(new CSTGBomb1B2_Square(x, y, s.direction, s.red, s.blue));
    }
    bomb_part::PlaySE(kStartSE);
  }
  if (c > bomb_part::kCutInFrames) {
    // The multiples of five in this window run from 80 to 135, at most twelve blasts, and the
    // sound goes with every second one, at 80, 90 and so on to 130.
    if (c > 78 && c < 138 && c % 5 == 0) {
      bomb_part::Add(new CSTGBomb1B2_Explosion);
      if (c % 10 == 0) bomb_part::PlaySE(kBlastSE);
    }
    bomb_part::CollectItems();
  }
  ++m_frameCounter;
}

CSTGBomb1B2_Square::CSTGBomb1B2_Square(float x, float y, float direction, int32_t red, int32_t blue)
    : m_red(red), m_blue(blue) {
  m_x = x;
  m_y = y;
  m_angle = direction;
  m_speed = 0.0f;
}

void CSTGBomb1B2_Square::Work() {
  const int32_t c = m_frameCounter;
  const double a = m_angle * kDegreesToRadians;
  m_x += static_cast<float>(std::cos(a) * m_speed);
  m_y += static_cast<float>(std::sin(a) * m_speed);
  // Tested before the circle is added, so a square that has gone dark does no more damage.
  if (m_brightness <= 0.0f) {
    bomb_part::DeleteSelf(*this);
    return;
  }
  // Brightness loses 0.01 a frame from frame 25, so a square is dark after about 100 frames, its
  // scale grown from 2 to about 7. The damage circle does not grow with it and starts earlier, at
  // frame 17.
  if (c > 24) {
    m_scale += 0.05f;
    m_brightness = std::max(m_brightness - 0.01f, 0.0f);
  }
  if (c > 16) bomb_part::AddCircle(*this, m_x, m_y, 256.0f, 3.0);
  ++m_frameCounter;
}

void CSTGBomb1B2_Square::Render() {
  CTextureData* t = Texture(CSTGBomb1B2::kTexture);
  if (t == nullptr) return;
  Blend(kAdd);
  Filter(kLinear);
  // The picture turns with the square's direction: 90 leaves it unrotated, 180 gives a quarter
  // turn.
  t->DrawSprite(kCell[0], kCell[1], kCell[2], kCell[3], m_x, m_y, 0.5f, m_scale, m_scale, 0.0f, 0.0f,
                m_angle - 90.0f, Weighted(Argb(255, m_red, m_green, m_blue), m_brightness), kNoSpecular);
}

CSTGBomb1B2_Explosion::CSTGBomb1B2_Explosion() : CSTGBomb1A_Explosion(0.0f, 0.0f, 64.0f, 3.0) {
  // Kept: position, angles, colour, in this order of draws.
  const PlayFieldRect& f = kPlayField;
  m_x = static_cast<float>(f.left + bomb_part::Random(0.0, kBlastWidth));
  m_y = static_cast<float>(f.top + bomb_part::Random(0.0, kBlastHeight));
  // The 1A burst draws its colour before its angles; here the angles come first, so the two
  // constructors cannot share these lines without changing which draw goes where.
  for (float& a : m_angles) a = static_cast<float>(bomb_part::Random(0.0, 360.0));
  m_red = bomb_part::RandomComponent();
  m_green = bomb_part::RandomComponent();
  m_blue = bomb_part::RandomComponent();
}

void CSTGBomb1B2_Explosion::Render() {
  CTextureData* t = Texture(CSTGTaskEffect::kEffectTexture);
  if (t == nullptr) return;
  Blend(kAdd);
  Filter(kLinear);
  t->DrawSprite(kFlashCell[0], kFlashCell[1], kFlashCell[2], kFlashCell[3], m_x, m_y, 0.5f, m_scale, m_scale,
                m_angles[0], m_angles[1], 0.0f, Weighted(Argb(255, m_red, m_green, m_blue), m_brightness),
                kNoSpecular);
}
