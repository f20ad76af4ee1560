/*
 * Animates the player's particle burst, the player's cut-in that stops the play behind a picture,
 * and the enemy's cut-in pictures with their scrolling bands and captions. Work advances an effect
 * by its frame counter; the cut-ins and captions look their textures up by name in the shared list
 * while rendering, and what their constructors managed to put there decides what LeavePlay
 * deletes. The player's cut-in holds other tasks from its constructor until ReleaseHold, which
 * runs at a set frame or on leaving, whichever comes first. An enemy cut-in starts its caption as
 * a separate effect, which outlasts the cut-in's own deletion.
 */
#include "stg/world/cutin_effects.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/real_to_int.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "directx/system_sound.h"
#include "directx/text_texture.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "stg/host/play_field.h"
#include "stg/host/script_path.h"
#include "stg/world/bomb_base.h"
#include "stg/world/enemy_base.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

using namespace effect_draw;

namespace {

constexpr const char* kSystemTexture = "img\\System.png";
constexpr int kCutInSound = 1;

// Callers return straight after this and touch no member, since the effect they run in may be
// gone.
void DeleteSelf(const CSTGEffectBase* e) {
  if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteEffect(e->m_taskId);
}

void Cell(effect_draw::Particle& p, int32_t l, int32_t t, int32_t r, int32_t b) {
  p.src[0] = l;
  p.src[1] = t;
  p.src[2] = r;
  p.src[3] = b;
}

// Raise and Lower move a value one step and stop exactly at the limit: 250 raised by 15 towards
// 255 gives 255, not 265.
float Raise(float v, float step, float top) { return v + step > top ? top : v + step; }
float Lower(float v, float step, float floor) { return v - step < floor ? floor : v - step; }

// The alpha is not clamped here, so callers have to keep it within 0 to 255.
uint32_t WhiteAlpha(float alpha) { return Argb(RealToInt(alpha), 255, 255, 255); }

// Loads an image under its path; true when this call loaded it (the caller then owns it).
bool Load(const std::string& path) {
  return g_pTextureList != nullptr &&
         g_pTextureList->LoadTexture(path, kColorKey, gfx::kFmtA8R8G8B8) == 1;
}

// A text texture of the text service's current colouring under the name; true when the list
// took it.
bool AddTitle(const char* name, const std::string& text, int32_t size) {
  if (g_pTextTexture == nullptr || g_pTextureList == nullptr) return false;
  CTextureData* t = g_pTextTexture->CreateTexture(text, size, 1, 1, 0, 0);
  if (t == nullptr) return false;
  if (g_pTextureList->AddTexture(name, t) == 1) return true;
  // A texture the list did not take still belongs to this function and would leak.
  delete t;
  return false;
}

// Player cut-ins showing a picture that one of them loaded, by its path: the last of them to go
// deletes it, so two cut-ins of one picture each show it to their end.
std::map<std::string, int>& PictureUsers() {
  static std::map<std::string, int> users;
  return users;
}

// With `owned` false nothing is deleted, so a texture that another object put in the list stays
// there.
void Forget(bool owned, const std::string& name) {
  if (owned && g_pTextureList != nullptr) g_pTextureList->DeleteTexture(name);
}

// The colours belong to the shared text service and stay set for whoever makes text next, so the
// captions put 64, 64, 255 back after using their own.
void Colours(int bottom_r, int bottom_g, int bottom_b) {
  if (g_pTextTexture != nullptr) g_pTextTexture->SetColors(1, bottom_r, bottom_g, bottom_b, 255, 255, 255);
}

// A title texture into its screen rectangle: the texture's full width and its text's rows. The
// rectangles are as tall as the text (12 rows for the size-12 titles), while the bitmap below
// it is a power of two taller; drawn whole, its rows would be squeezed into the rectangle with
// point filtering and a quarter of them dropped.
void DrawTitle(CTextureData* t, int32_t l, int32_t top, int32_t r, int32_t b, uint32_t colour) {
  if (t == nullptr) return;
  t->DrawRect(0, 0, t->GetWidth(), t->GetContentHeight(), l, top, r, b, colour, 0xFFFFFFFFu);
}

}  // namespace

// --- the player's burst ---

CSTGCutInEffect::CSTGCutInEffect(float x, float y, int32_t colour)
    : m_centreX(x), m_centreY(y), m_colour(static_cast<uint32_t>(colour)) {
  // Work spawns its later particles round m_centreX and m_centreY, so a change of m_x or m_y does
  // not move the burst.
  m_x = x;
  m_y = y;
  Particle p;
  p.x = x;
  p.y = y;
  p.alpha = 1.0f;
  // One sixtieth a frame: the fade lasts the 60 frames after which Work deletes the effect.
  p.alphaStep = -0.016666668f;
  p.scale = 0.0f;
  p.scaleStep = 0.3f;
  p.colour = m_colour;
  Cell(p, 64, 1, 127, 64);
  m_particles.push_back(p);
}

void CSTGCutInEffect::Work() {
  const int32_t c = m_frameCounter;
  // Two more particles at the centre, one shrinking from 5 and one growing from 0. Their fade of
  // 0.025 takes 40 frames, so it ends at frame 60 together with the effect.
  if (c == 20) {
    for (int i = 0; i < 2; ++i) {
      Particle p;
      p.x = m_centreX;
      p.y = m_centreY;
      p.alpha = 1.0f;
      p.alphaStep = -0.025f;
      p.scale = i == 0 ? 5.0f : 0.0f;
      p.scaleStep = i == 0 ? -0.1f : 0.2f;
      p.colour = m_colour;
      Cell(p, 64, 1, 127, 64);
      m_particles.push_back(p);
    }
  }
  // Frames 11 to 29 add three particles each, 57 in all, on a circle of radius 200 and heading for
  // its centre. At speed 10 the way in takes 20 frames, in which the alpha steps add up to 1 and
  // the scale falls from 2 to 0.
  if (c > 10 && c < 30) {
    for (int i = 0; i < 3; ++i) {
      // One draw from the game's shared generator per particle: changing their number shifts every
      // later draw from it.
      const double d = GameRandom().GetReal(0.0, 360.0);
      const double a = d * kDegreesToRadians;
      Particle p;
      p.x = static_cast<float>(m_centreX + 200.0 * std::cos(a));
      p.y = static_cast<float>(m_centreY + 200.0 * std::sin(a));
      // The opposite direction points back at the centre, brought into range when it passes 360:
      // 270 becomes 450, then 90.
      p.direction = static_cast<float>(d + 180.0);
      if (p.direction > 360.0f) p.direction -= 360.0f;
      p.speed = 10.0f;
      p.alpha = 0.0f;
      p.alphaStep = 0.05f;
      p.scale = 2.0f;
      p.scaleStep = -0.1f;
      p.angleZ = p.direction;
      p.colour = m_colour;
      Cell(p, 1, 85, 18, 113);
      m_particles.push_back(p);
    }
  }
  if (c == 60) {
    DeleteSelf(this);
    return;
  }
  // Particles added above take their first step in this same frame, before they are ever drawn.
  StepParticles(m_particles, false);
  ++m_frameCounter;
}

void CSTGCutInEffect::Render() { DrawParticles(m_particles, false, 0.0f, 0.0f); }

// --- the player's cut-in ---

CSTGPlayerCutIn01::CSTGPlayerCutIn01(const std::string& title, const std::string& picture)
    : m_title(title), m_picture(picture) {
  const PlayFieldRect& f = kPlayField;
  m_pictureX = static_cast<float>(f.left + f.width - 256);
  m_bar1X = m_bar2X = static_cast<float>(f.left - 64);
  // A picture out of the application folder is not read; a live cut-in's picture is shared.
  if (IsScriptReadAllowed(picture)) {
    // The lookup creates an entry with count 0 for a new path. The count rises if this call loaded
    // the picture, or if a counted cut-in did and it is still in the list. A picture that
    // something else loaded is shown but not counted, so no cut-in deletes it.
    int& users = PictureUsers()[picture];
    const bool loaded = Load(picture);
    m_sharesPicture = loaded || (users > 0 && Texture(picture) != nullptr);
    if (m_sharesPicture) {
      ++users;
    } else if (users == 0) {
      // Removes the entry the lookup just made; `users` refers into it and must not be used after
      // this.
      PictureUsers().erase(picture);
    }
    // Set even when loading failed, because Render looks the texture up and skips the picture when
    // there is none.
    m_showsPicture = true;
  }
  // Its own title, under a name beside "CutInText_Player" while another cut-in shows its own.
  if (g_pTextTexture != nullptr) {
    // The name returned is the one to draw and delete by; LeavePlay takes an empty one to mean
    // there is nothing to delete.
    m_titleTexture = AddOwnTexture(kTitleTexture, g_pTextTexture->CreateTexture(title, 12, 1, 1, 0, 0));
  }
  for (int32_t id : {TASK_PLAYER, TASK_ENEMY, TASK_SHOT, TASK_ITEM, TASK_STAGE_SCRIPT}) {
    HoldTaskWork(id, &m_held);
  }
  if (g_pTaskManager != nullptr) {
    // The background is stopped through its task value instead of m_held, so the task is
    // remembered for ReleaseHold to recognise.
    m_stoppedBackground = g_pTaskManager->GetTask(TASK_STAGE_BACKGROUND);
    g_pTaskManager->SetTaskValue(TASK_STAGE_BACKGROUND, 1);
  }
  HoldTaskWork(TASK_SPELL_BACKGROUND, &m_held);
  m_holding = true;
  if (g_pSystemSound != nullptr) g_pSystemSound->PlaySystemSE(kCutInSound);
}

// Leave is called here because a virtual call made from a base destructor would no longer reach
// this class's LeavePlay.
CSTGPlayerCutIn01::~CSTGPlayerCutIn01() { Leave(); }

void CSTGPlayerCutIn01::LeavePlay() {
  // Gone before its 48th frame (the bomb ended early): the play resumes at once.
  ReleaseHold();
  Forget(!m_titleTexture.empty(), m_titleTexture);
  if (m_sharesPicture) {
    auto it = PictureUsers().find(m_picture);
    // The count drops inside the condition. With two cut-ins of one picture the first to go takes
    // it from 2 to 1 and returns; the second takes it to 0, erases the entry and deletes the
    // texture.
    if (it != PictureUsers().end() && --it->second > 0) return;
    if (it != PictureUsers().end()) PictureUsers().erase(it);
    Forget(true, m_picture);
  }
}

// The running bomb's cut-in flag (the boss's magic circle pauses while it is 1).
void CSTGPlayerCutIn01::SetBombCutInRunning(int32_t running) {
  if (g_pSTGTaskEffect == nullptr) return;
  // The cast leaves the flag alone when the id is free or held by an effect of another type.
  if (auto* bomb = dynamic_cast<CSTGBombBase*>(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_BOMB))) {
    bomb->m_cutInRunning = running;
  }
}

// Takes effect once. After the release at kHoldFrames, the later call from LeavePlay must not
// clear the bomb's flag or restart tasks that something else has stopped since.
void CSTGPlayerCutIn01::ReleaseHold() {
  if (!m_holding) return;
  m_holding = false;
  SetBombCutInRunning(0);
  ReleaseTaskWork(&m_held);
  // Only the same background task that was stopped is restarted; one that replaced it during the
  // hold keeps its own value. The old pointer is compared, never followed.
  if (g_pTaskManager != nullptr && m_stoppedBackground != nullptr &&
      g_pTaskManager->GetTask(TASK_STAGE_BACKGROUND) == m_stoppedBackground) {
    g_pTaskManager->SetTaskValue(TASK_STAGE_BACKGROUND, 0);
  }
  m_stoppedBackground = nullptr;
}

// Nothing here ends the effect: once the picture has faded, the bar and title stay until the
// effect is deleted from outside.
void CSTGPlayerCutIn01::Work() {
  const int32_t c = m_frameCounter;
  const PlayFieldRect& f = kPlayField;
  m_bar1Alpha = Raise(m_bar1Alpha, 15.0f, 255.0f);
  // The bar covers its 64 pixels in 16 frames. The title starts at frame 11 and has 80 to go,
  // which takes 20.
  m_bar1X = Raise(m_bar1X, 4.0f, static_cast<float>(f.left));
  if (c > 10) {
    m_bar2Alpha = Raise(m_bar2Alpha, 15.0f, 255.0f);
    m_bar2X = Raise(m_bar2X, 4.0f, static_cast<float>(f.left + 16));
  }
  if (c < kHoldFrames) {
    // 48 steps of 5.3125 make 255.
    m_pictureAlpha += 5.3125f;
    // Each frame takes off a twenty-fourth of the distance to screen x 0, so the slide slows down:
    // 240 goes to 230, then to about 220.4.
    m_pictureX -= m_pictureX / 24.0f;
    SetBombCutInRunning(1);
  }
  if (c == kHoldFrames) ReleaseHold();
  if (c > kHoldFrames) {
    // The scale has no limit, but Render stops drawing the picture once its alpha reaches 0.
    m_pictureScale += 0.08f;
    m_pictureAlpha = Lower(m_pictureAlpha, 5.3125f, 0.0f);
    m_pictureX += 4.0f;
  }
  ++m_frameCounter;
}

void CSTGPlayerCutIn01::Render() {
  Blend(kAlpha);
  Filter(kLinear);
  const PlayFieldRect& f = kPlayField;
  const int32_t b = f.top + f.height;
  if (m_pictureAlpha > 0.0f && m_showsPicture) {
    if (CTextureData* t = Texture(m_picture)) {
      const int32_t w = t->GetWidth();
      const int32_t h = t->GetHeight();
      t->DrawSprite(1, 1, w, h, m_pictureX + static_cast<float>(w / 2), static_cast<float>(b - 192),
                    0.1f, m_pictureScale, m_pictureScale, 0.0f, 0.0f, 0.0f,
                    WhiteAlpha(m_pictureAlpha), 0xFFFFFFFFu);
    }
  }
  CTextureData* title = Texture(m_titleTexture);
  // Without a title the width is 0 and the bar below is still drawn, 32 pixels long.
  const int32_t w = title != nullptr ? title->GetWidth() : 0;
  const int32_t x1 = RealToInt(m_bar1X);
  if (CTextureData* bar = Texture(kSystemTexture)) {
    bar->DrawRect(1, 38, 255, 44, x1, b - 14, x1 + w + 32, b - 10, WhiteAlpha(m_bar1Alpha),
                  0xFFFFFFFFu);
  }
  Filter(kPoint);
  const int32_t x2 = RealToInt(m_bar2X);
  DrawTitle(title, x2, b - 24, x2 + w, b - 12, WhiteAlpha(m_bar2Alpha));
  // The filter is shared drawing state, so it goes back to linear after the text.
  Filter(kLinear);
}

// Only the effect under EFFECT_ID_PLAYER_CUTIN is asked, and it answers false once its hold is
// released, though it may still be on screen.
bool PlayerCutInHolding() {
  if (g_pSTGTaskEffect == nullptr) return false;
  const auto* cutin = dynamic_cast<const CSTGPlayerCutIn01*>(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_CUTIN));
  return cutin != nullptr && cutin->Holding();
}

// --- the enemy's cut-ins ---

CSTGEnemyCutInBase::CSTGEnemyCutInBase(const std::string& title, const std::string& picture,
                                       int32_t left, int32_t top, int32_t right, int32_t bottom)
    : m_title(title), m_picture(picture), m_rect{left, top, right, bottom} {
  const PlayFieldRect& f = kPlayField;
  m_hBandY = static_cast<float>(f.top + f.height - 80);
  m_vBandX = static_cast<float>(f.left + f.width - 80);
  // A caption left from an earlier cut-in goes now, before this one's first Work starts the new
  // caption.
  if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteEffect(EFFECT_ID_ENEMY_CAPTION);
  if (g_pTextureList != nullptr && IsScriptReadAllowed(picture)) {
    auto* t = new CTextureData(g_pDirectGraphics);
    t->LoadFromFile(picture, kColorKey, gfx::kFmtA8R8G8B8);
    // On success the list owns the texture. Otherwise it is freed here, and Render shows whatever
    // the list has under that fixed name, if anything.
    m_ownsPicture = g_pTextureList->AddTexture(kPictureTexture, t) == 1;
    if (!m_ownsPicture) delete t;
  }
  m_ownsBands = Load(kBandTexture);
}

CSTGEnemyCutInBase::~CSTGEnemyCutInBase() { Leave(); }

void CSTGEnemyCutInBase::LeavePlay() {
  Forget(m_ownsPicture, kPictureTexture);
  Forget(m_ownsBands, kBandTexture);
}

void CSTGEnemyCutInBase::StartCaption() {
  if (g_pSTGTaskEffect == nullptr) return;
  // Goes before the new caption is constructed, because both use the one texture name kTexture.
  g_pSTGTaskEffect->DeleteEffect(EFFECT_ID_ENEMY_CAPTION);
  g_pSTGTaskEffect->AddEffect(new CSTGEnemyCaption02(m_title), EFFECT_ID_ENEMY_CAPTION);
}

// Both source edges shift together, so each band keeps its width while its image scrolls, the two
// in opposite directions.
void CSTGEnemyCutInBase::MoveBands() {
  m_hBandY -= 0.5f;
  m_vBandX -= 0.5f;
  m_hBandSrc[0] -= 2;
  m_hBandSrc[2] -= 2;
  m_vBandSrc[0] += 2;
  m_vBandSrc[2] += 2;
}

void CSTGEnemyCutInBase::DrawBands() {
  CTextureData* t = Texture(kBandTexture);
  if (t == nullptr) return;
  const PlayFieldRect& f = kPlayField;
  // The bands have a quarter of the picture's alpha, at most about 64 of 255, and so fade in and
  // out with it.
  const uint32_t c = WhiteAlpha(m_pictureAlpha * 0.25f);
  t->DrawSpriteRect(m_hBandSrc[0], m_hBandSrc[1], m_hBandSrc[2], m_hBandSrc[3], -192, -32, 192, 32,
                    static_cast<float>(f.left + f.width / 2), m_hBandY, 1.0f, 1.2f, 1.2f, 0.0f, 0.0f,
                    0.0f, c, 0xFFFFFFFFu);
  // Turned by 90 degrees, the 448 pixel length scaled by 1.2 stands about 538 pixels tall, centred
  // on y 240.
  t->DrawSpriteRect(m_vBandSrc[0], m_vBandSrc[1], m_vBandSrc[2], m_vBandSrc[3], -224, -32, 224, 32,
                    m_vBandX, 240.0f, 1.0f, 1.2f, 1.2f, 0.0f, 0.0f, 90.0f, c, 0xFFFFFFFFu);
}

CSTGEnemyCutIn01::CSTGEnemyCutIn01(const std::string& title, const std::string& picture,
                                   int32_t left, int32_t top, int32_t right, int32_t bottom)
    : CSTGEnemyCutInBase(title, picture, left, top, right, bottom) {
  const PlayFieldRect& f = kPlayField;
  m_pictureAlpha = 255.0f;
  // Starts 120 pixels right of where the picture would meet the field's right edge. Work moves it
  // 6 left on frames 0 to 20, 126 in all, so it rests 6 pixels inside.
  m_pictureX = static_cast<float>(f.left + f.width - (right - left) / 2 + 120);
}

void CSTGEnemyCutIn01::Work() {
  const int32_t c = m_frameCounter;
  if (c == 0) StartCaption();
  if (c <= 20) m_pictureX -= 6.0f;
  // Frames 81 to 128 are 48 steps of 5.3125, which take the alpha from 255 to exactly 0; one more
  // would make it negative.
  if (c >= 81 && c <= 128) {
    m_pictureAlpha -= 5.3125f;
    m_pictureScale += 0.05f;
  }
  if (c > 128) {
    DeleteSelf(this);
    return;
  }
  MoveBands();
  ++m_frameCounter;
}

void CSTGEnemyCutIn01::Render() {
  Blend(kAlpha);
  Filter(kLinear);
  const PlayFieldRect& f = kPlayField;
  if (CTextureData* t = Texture(kPictureTexture)) {
    const float y = static_cast<float>(f.top + f.height - (m_rect[3] - m_rect[1]) / 2 - 32);
    t->DrawSprite(m_rect[0], m_rect[1], m_rect[2], m_rect[3], m_pictureX, y, 0.5f, m_pictureScale,
                  m_pictureScale, 0.0f, 0.0f, 0.0f, WhiteAlpha(m_pictureAlpha), 0xFFFFFFFFu);
  }
  DrawBands();
}

CSTGEnemyCutIn02::CSTGEnemyCutIn02(const std::string& title, const std::string& picture,
                                   int32_t left, int32_t top, int32_t right, int32_t bottom)
    : CSTGEnemyCutInBase(title, picture, left, top, right, bottom) {
  const PlayFieldRect& f = kPlayField;
  m_pictureX = static_cast<float>(f.left + f.width - (right - left) / 2);
  // Starts 80 pixels above the top-aligned place; moving 1 down on each of frames 0 to 180, it
  // ends 101 below it.
  m_pictureY = static_cast<float>(f.top + (bottom - top) / 2 - 80);
}

void CSTGEnemyCutIn02::Work() {
  const int32_t c = m_frameCounter;
  if (c == 0) StartCaption();
  // 60 steps of 4.25 make 255, and Raise absorbs the 61st. The fade out on frames 121 to 180 has
  // exactly 60 steps, so it needs no limit.
  if (c <= 60) m_pictureAlpha = Raise(m_pictureAlpha, 4.25f, 255.0f);
  if (c >= 121 && c <= 180) m_pictureAlpha -= 4.25f;
  if (c > 180) {
    DeleteSelf(this);
    return;
  }
  m_pictureY += 1.0f;
  MoveBands();
  ++m_frameCounter;
}

void CSTGEnemyCutIn02::Render() {
  Blend(kAlpha);
  Filter(kLinear);
  if (CTextureData* t = Texture(kPictureTexture)) {
    t->DrawSprite(m_rect[0], m_rect[1], m_rect[2], m_rect[3], m_pictureX, m_pictureY, 0.5f, 1.0f,
                  1.0f, 0.0f, 0.0f, 0.0f, WhiteAlpha(m_pictureAlpha), 0xFFFFFFFFu);
  }
  DrawBands();
}

// --- captions ---

CSTGEnemyCaption01::CSTGEnemyCaption01(const std::string& text) : m_text(text) {
  const PlayFieldRect& f = kPlayField;
  // m_barX and m_textX are right edges: Draw extends the bar and the text leftwards from them by
  // the title's width.
  m_barX = m_textX = static_cast<float>(f.left + f.width + 64);
  m_barY = static_cast<float>(f.top + 34);
  m_textY = static_cast<float>(f.top + 24);
  // The text takes the service's colours when its texture is made, so they are set before AddTitle
  // and put back after it.
  Colours(255, 64, 64);
  m_ownsTexture = AddTitle(kTexture, text, 12);
  Colours(64, 64, 255);
}

CSTGEnemyCaption01::~CSTGEnemyCaption01() { Leave(); }

void CSTGEnemyCaption01::LeavePlay() {
  Forget(m_ownsTexture, kTexture);
}

void CSTGEnemyCaption01::Work() {
  const int32_t c = m_frameCounter;
  const PlayFieldRect& f = kPlayField;
  const float right = static_cast<float>(f.left + f.width);
  m_barAlpha = Raise(m_barAlpha, 7.0f, 255.0f);
  m_barX = Lower(m_barX, 2.0f, right);
  // The text follows ten frames behind the bar and stops 16 pixels short of the field's edge.
  if (c > 10) {
    m_textAlpha = Raise(m_textAlpha, 7.0f, 255.0f);
    m_textX = Lower(m_textX, 2.0f, right - 16.0f);
  }
  ++m_frameCounter;
}

void CSTGEnemyCaption01::Render() { Draw(); }

void CSTGEnemyCaption01::Draw() {
  Blend(kAlpha);
  Filter(kLinear);
  CTextureData* caption = Texture(kTexture);
  const int32_t w = caption != nullptr ? caption->GetWidth() : 0;
  const int32_t bar_x = RealToInt(m_barX);
  const int32_t bar_y = RealToInt(m_barY);
  if (CTextureData* bar = Texture(kSystemTexture)) {
    bar->DrawRect(1, 46, 255, 52, bar_x - w - 32, bar_y, bar_x, bar_y + 4, WhiteAlpha(m_barAlpha),
                  0xFFFFFFFFu);
  }
  Filter(kPoint);
  const int32_t text_x = RealToInt(m_textX);
  const int32_t text_y = RealToInt(m_textY);
  DrawTitle(caption, text_x - w, text_y, text_x, text_y + 12, WhiteAlpha(m_textAlpha));
  Filter(kLinear);
  CSTGEnemyBase* boss = g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetBoss() : nullptr;
  // Without a boss there is no bonus line; the filter has already been put back by now.
  if (boss == nullptr || g_pTextTexture == nullptr) return;
  char line[48];
  const int n = std::snprintf(line, sizeof line, "Bonus %d", static_cast<int>(boss->GetSpellCardBonus()));
  Colours(64, 64, 64);
  // Each character is counted as 5 pixels to end the line near bar_x - 16: "Bonus 5000" has 10
  // characters and starts 50 pixels left of that. The buffer holds any int, so n is the length
  // really written.
  g_pTextTexture->DrawText(line, bar_x - 16 - 5 * n, bar_y, 10, 0xFFFFFFFFu, 1, 1, 0, 0);
  Colours(64, 64, 255);
}

// The base constructor has already made the title and set the horizontal start; only the heights
// change, to begin low in the field.
CSTGEnemyCaption02::CSTGEnemyCaption02(const std::string& text) : CSTGEnemyCaption01(text) {
  const PlayFieldRect& f = kPlayField;
  m_barY = static_cast<float>(f.top + f.height - 142);
  m_textY = static_cast<float>(f.top + f.height - 152);
}

void CSTGEnemyCaption02::Work() {
  const int32_t c = m_frameCounter;
  const PlayFieldRect& f = kPlayField;
  const float right = static_cast<float>(f.left + f.width);
  m_barAlpha = Raise(m_barAlpha, 7.0f, 255.0f);
  m_barX = Lower(m_barX, 2.0f, right);
  // At 4 pixels a frame the text covers its 80 pixels in 20 frames, well before this window
  // closes.
  if (c > 15 && c < 80) {
    m_textAlpha = Raise(m_textAlpha, 7.0f, 255.0f);
    m_textX = Lower(m_textX, 4.0f, right - 16.0f);
  }
  // Both rise to the heights CSTGEnemyCaption01 uses. Each has the field's height less 176 to go
  // at the same speed, so they keep their 10 pixel gap and arrive together.
  if (c > 80) {
    m_barY = Lower(m_barY, 8.0f, static_cast<float>(f.top + 34));
    m_textY = Lower(m_textY, 8.0f, static_cast<float>(f.top + 24));
  }
  ++m_frameCounter;
}
