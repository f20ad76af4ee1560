#include "stg/world/bomb_second.h"

#include <cmath>
#include <utility>

#include "base/real_to_int.h"
#include "directx/direct_graphics.h"
#include "directx/sprite_list.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "stg/host/play_field.h"
#include "stg/player/player_base.h"
#include "stg/world/effect_draw.h"
#include "stg/world/stg_task_effect.h"

using namespace effect_draw;

namespace {

constexpr uint32_t kNoSpecular = 0x00FFFFFFu;
// How far beyond the play field a star may fly before it goes.
constexpr float kStarMargin = 100.0f;

// The C library's example generator (seed 1, 15-bit results). Only the stars' first rotation
// takes from it, so the game generator's order of draws stays that of the play. It starts again
// whenever no type-A bomb or star is left (always so between plays), so that a replay draws its
// stars turned as they were.
uint32_t g_cRandState = 1;
int32_t CRand() {
  g_cRandState = g_cRandState * 1103515245u + 12345u;
  return static_cast<int32_t>((g_cRandState / 65536u) % 32768u);
}

// The users of the star texture: the type-A controllers and the stars. The texture is the
// bombs' own only when the first of them found it missing (and so had it loaded); a texture a
// script loaded under that name stays the script's.
int32_t g_starControllers = 0;
int32_t g_liveStars = 0;
bool g_starTextureOurs = false;

const char* NoteStarTextureUser() {
  if (g_starControllers == 0 && g_liveStars == 0) {
    g_starTextureOurs = g_pTextureList != nullptr && g_pTextureList->LookupTexture(CSTGBomb2AStar::kTexture) == nullptr;
  }
  return CSTGBomb2AStar::kTexture;
}

void ForgetStarTextureIfUnused() {
  if (g_starControllers != 0 || g_liveStars != 0) return;
  g_cRandState = 1;
  if (g_starTextureOurs && g_pTextureList != nullptr) g_pTextureList->DeleteTexture(CSTGBomb2AStar::kTexture);
  g_starTextureOurs = false;
}

using bomb_part::CollectItems;
using bomb_part::PlaySE;
using bomb_part::Random;
using bomb_part::kCutInFrames;

}  // namespace

// --- the stars ---

CSTGBomb2AStar::CSTGBomb2AStar(float x, float y, float direction, float size, float spin,
                               uint32_t colour, float speed)
    : m_direction(direction), m_colour(colour), m_rotation(static_cast<float>(CRand() % 360)),
      m_spin(spin) {
  m_x = x;
  m_y = y;
  m_size = size;
  m_speed = speed;
  ++g_liveStars;
}

CSTGBomb2AStar::~CSTGBomb2AStar() { Leave(); }

void CSTGBomb2AStar::LeavePlay() {
  --g_liveStars;
  ForgetStarTextureIfUnused();
}

int32_t CSTGBomb2AStar::LiveStars() { return g_liveStars; }

void CSTGBomb2A1_Star::Accelerate() {
  m_speed = static_cast<float>(m_speed * 1.1);
  if (m_speed > 8.0f) m_speed = 8.0f;
}

void CSTGBomb2AStar::Work() {
  Accelerate();
  m_rotation += m_spin;
  const double a = m_direction * kDegreesToRadians;
  m_x = static_cast<float>(m_x + std::cos(a) * m_speed);
  m_y = static_cast<float>(m_y + std::sin(a) * m_speed);
  const PlayFieldRect& f = kPlayField;
  if (m_x < f.left - kStarMargin || m_x > f.left + f.width + kStarMargin || m_y < f.top - kStarMargin ||
      m_y > f.top + f.height + kStarMargin) {
    bomb_part::DeleteSelf(*this);
    return;
  }
  if (m_frameCounter % 2 == 0) bomb_part::AddCircle(*this, m_x, m_y, m_size * 32.0f, 3.0);
  ++m_frameCounter;
  m_rotation += 1.0f;
}

void CSTGBomb2AStar::Render() {
  CTextureData* t = Texture(kTexture);
  if (t == nullptr) return;
  Blend(kAdd);
  Filter(kLinear);
  t->DrawSprite(1, 1, 97, 97, m_x, m_y, 0.5f, m_size, m_size, 0.0f, 0.0f, m_rotation, m_colour, kNoSpecular);
}

// --- shot type A ---

CSTGBomb2A::CSTGBomb2A(float x, float y, int32_t invincible_frames)
    : CSTGBuiltInBomb(NoteStarTextureUser(), invincible_frames) {
  m_x = x;
  m_y = y;
  ++g_starControllers;
}

CSTGBomb2A::~CSTGBomb2A() { Leave(); }

void CSTGBomb2A::LeavePlay() {
  --g_starControllers;
  // The texture is the stars' as much as the controller's: the last of them lets it go.
  m_textureName.clear();
  ForgetStarTextureIfUnused();
  CSTGBuiltInBomb::LeavePlay();
}

void CSTGBomb2A1::Work() {
  const int32_t c = m_frameCounter;
  if (c > 300) {
    DeleteSelf();
    return;
  }
  if (c == kCutInFrames) PlaySE(5);
  if (c > kCutInFrames && c < 180 && c % 3 == 0) {
    if (c % 12 == 0) PlaySE(6);
    if (CSTGPlayerBase* p = FindPlayer()) {
      m_x = p->m_x;
      m_y = p->m_y;
    }
    // Kept: replays rely on this order of draws (direction, size, spin, red, green, blue).
    const float direction = static_cast<float>(Random(255.0, 295.0));
    const float size = static_cast<float>(Random(1.0, 3.0));
    const float spin = static_cast<float>(Random(-3.0, 3.0));
    const int32_t r = RealToInt(32.0 + Random(0.0, 128.0));
    const int32_t g = RealToInt(32.0 + Random(0.0, 128.0));
    const int32_t b = RealToInt(32.0 + Random(0.0, 128.0));
    bomb_part::Add(new CSTGBomb2A1_Star(m_x, m_y, direction, size, spin, Argb(255, r, g, b)));
    // Kept: the stream collects the items only on the frames that make a star.
    CollectItems();
  }
  ++m_frameCounter;
}

void CSTGBomb2A2::Work() {
  const int32_t c = m_frameCounter;
  if (c > 240) {
    DeleteSelf();
    return;
  }
  if (c == kCutInFrames) {
    PlaySE(5);
    static constexpr uint32_t kColours[3] = {0xFF303060u, 0xFF306030u, 0xFF603030u};
    for (int k = 0; k < 8; ++k) {
      for (int i = 1; i <= 3; ++i) {
        const float direction = static_cast<float>(45.0 * k + Random(-15.0, 15.0));
        const float spin = k % 2 == 0 ? -2.0f : 2.0f;
        bomb_part::Add(new CSTGBomb2A2_Star(m_x, m_y, direction, static_cast<float>(1.2 * i), spin,
                                            kColours[k % 3]));
      }
    }
  }
  if (c > kCutInFrames) CollectItems();
  ++m_frameCounter;
}

// --- shot type B ---

CSTGBomb2B::CSTGBomb2B(int32_t invincible_frames, std::vector<Beam> beams)
    : CSTGBuiltInBomb(kTexture, invincible_frames),
      m_beams(std::move(beams)),
      m_batch(std::make_unique<CSpriteList>(g_pDirectGraphics)) {
  m_batch->SetTextureName(kTexture);
  FollowPlayer();
}

CSTGBomb2B::~CSTGBomb2B() = default;

void CSTGBomb2B::FadeBeams(float f) {
  for (Beam& b : m_beams) b.colour = Weighted(b.startColour, f);
}

void CSTGBomb2B::AddBeamSegments(float length, float width, double damage, int times) const {
  for (const Beam& b : m_beams) {
    const double a = b.angle * kDegreesToRadians;
    const float x2 = static_cast<float>(m_x + length * std::cos(a));
    const float y2 = static_cast<float>(m_y + length * std::sin(a));
    for (int n = 0; n < times; ++n) bomb_part::AddSegment(*this, m_x, m_y, x2, y2, width, damage);
  }
}

void CSTGBomb2B::DrawBeams(int32_t half_width, int32_t length, float back, float down) {
  if (m_frameCounter < kCutInFrames + 1 || g_pDirectGraphics == nullptr) return;
  for (const Beam& b : m_beams) {
    const double a = b.angle * kDegreesToRadians;
    const float x = static_cast<float>(m_x - back * std::cos(a));
    const float y = static_cast<float>(m_y - back * std::sin(a) + down);
    m_batch->AddSpriteRect(1, 1, 31, 31, -half_width, length, half_width, 0, x, y, 0.5f, 1.0f, 1.0f, 0.0f,
                           0.0f, b.angle + 270.0f, b.colour, kNoSpecular);
  }
  Blend(kAdd);
  Filter(kLinear);
  m_batch->Draw();
}

namespace {

std::vector<CSTGBomb2B::Beam> Beams(std::initializer_list<std::pair<float, uint32_t>> list) {
  std::vector<CSTGBomb2B::Beam> out;
  for (const auto& [angle, colour] : list) out.push_back({angle, colour, colour});
  return out;
}

}  // namespace

CSTGBomb2B1::CSTGBomb2B1()
    : CSTGBomb2B(408, Beams({{246.0f, 0xFF402020u},
                             {254.0f, 0xFF404020u},
                             {262.0f, 0xFF602060u},
                             {270.0f, 0xFF606060u},
                             {278.0f, 0xFF206060u},
                             {286.0f, 0xFF402040u},
                             {294.0f, 0xFF202040u}})) {}

void CSTGBomb2B1::Work() {
  const int32_t c = m_frameCounter;
  if (c >= 409) {
    DeleteSelf();
    return;
  }
  if (c == kCutInFrames) PlaySE(7);
  if (c > kCutInFrames) {
    FollowPlayer();
    if (c > 300) {
      float f = static_cast<float>(360 - c) / 60.0f;
      if (f < 0.0f) f = 0.0f;
      FadeBeams(f);
    }
    // The beams are still drawn after this, black under additive blending, until the end.
    if (c < 360) AddBeamSegments(800.0f, 128.0f, 1.8, 1);
    CollectItems();
  }
  ++m_frameCounter;
}

void CSTGBomb2B1::Render() { DrawBeams(192, 800, 0.0f, 96.0f); }

CSTGBomb2B2::CSTGBomb2B2()
    : CSTGBomb2B(348, Beams({{30.0f, 0xFF8080C0u}, {150.0f, 0xFF80C0C0u}, {270.0f, 0xFF4040C0u}})) {}

void CSTGBomb2B2::Work() {
  const int32_t c = m_frameCounter;
  if (c >= 349) {
    DeleteSelf();
    return;
  }
  if (c == kCutInFrames) PlaySE(7);
  if (c > kCutInFrames) {
    FollowPlayer();
    // The beams turn faster every frame.
    for (Beam& b : m_beams) {
      b.angle -= static_cast<float>(c) / 64.0f;
      if (b.angle < 0.0f) b.angle += 360.0f;
    }
    if (c > 300) FadeBeams(0.020833334f * static_cast<float>(348 - c));
    // Kept: every beam is registered twice, so it touches twice a frame.
    AddBeamSegments(600.0f, 36.0f, 3.0, 2);
    CollectItems();
  }
  ++m_frameCounter;
}

void CSTGBomb2B2::Render() { DrawBeams(36, 600, 16.0f, 0.0f); }
