/*
 * Draws one frame of the status display from a HudState, keeping nothing between frames. DrawHud
 * widens the viewport to the whole back buffer, draws the panel, the boss marker and the replay's
 * frame rate, then narrows the viewport to the play field again. Blend mode and filter are device
 * state that carries over from one step to the next, so the order of the Blend calls matters. The
 * small helpers tolerate missing services and textures by drawing nothing.
 */
#include "stg/play/hud.h"

#include <cmath>

#include "base/real_to_int.h"
#include "base/system_task.h"
#include "base/text_util.h"
#include "directx/direct_graphics.h"
#include "directx/text_texture.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "stg/host/play_field.h"
#include "stg/play/stg_play_texts.h"

namespace texts = stg_play_texts;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kNoSpecular = 0x00FFFFFFu;
constexpr uint32_t kCyanText = 0xFF80FFFFu;
constexpr uint32_t kLifeIconColour = 0xC0FFFFFFu;
constexpr int kOpaque = 0, kAlpha = 1;
constexpr int kPoint = 5, kLinear = 6;
constexpr int kGothicFace = 1;
constexpr int32_t kNumberSize = 24;

struct Rect {
  int32_t left, top, right, bottom;
};
// Source rectangles in "img\System.png".
constexpr Rect kBombIcon = {1, 64, 17, 81};
constexpr Rect kDisabledMark = {1, 180, 129, 199};
constexpr Rect kBossMarker = {1, 160, 48, 176};
// The rows of the panel whose frame picture is redrawn before their icons.
constexpr Rect kLivesRow = {434, 179, 639, 207};
constexpr Rect kBombsRow = {434, 216, 639, 244};

CTextureData* Find(const char* name) {
  return g_pTextureList != nullptr ? g_pTextureList->LookupTexture(name) : nullptr;
}
CTextureData* Find(const std::string& name) {
  return g_pTextureList != nullptr ? g_pTextureList->LookupTexture(name) : nullptr;
}

// Accepts a null texture, so callers can pass the result of Find unchecked.
void Sprite(CTextureData* texture, const Rect& src, float x, float y, float scale,
            uint32_t colour) {
  if (texture == nullptr) return;
  texture->DrawSprite(src.left, src.top, src.right, src.bottom, x, y, 0.0f, scale, scale, 0.0f,
                      0.0f, 0.0f, colour, kNoSpecular);
}

// A label texture centred on (x, y) at its own size.
void Label(const char* name, float x, float y) {
  CTextureData* label = Find(name);
  if (label == nullptr) return;
  Sprite(label, {0, 0, label->GetContentWidth(), label->GetContentHeight()}, x, y, 1.0f, kWhite);
}

// The frame picture copied onto the same rectangle of the screen.
void RedrawFrame(const Rect& r) {
  if (CTextureData* frame = Find(texts::kFrameImage)) {
    frame->DrawRect(r.left, r.top, r.right, r.bottom, r.left, r.top, r.right, r.bottom, kWhite,
                    kNoSpecular);
  }
}

void Number(float x, float y, int64_t value, int32_t digits) {
  if (g_pSystem != nullptr) g_pSystem->DrawNumber(x, y, value, kNumberSize, digits, 1, kWhite);
}

void Text(const std::string& text, int32_t x, int32_t y, int32_t size, uint32_t colour) {
  if (g_pTextTexture != nullptr) g_pTextTexture->DrawText(text, x, y, size, colour, kGothicFace, 0, 0, 0);
}

void Blend(int mode, int filter) {
  if (g_pDirectGraphics == nullptr) return;
  g_pDirectGraphics->SetBlendMode(mode);
  g_pDirectGraphics->SetTextureFilter(filter);
}

// Needs a player: DrawHud returns before this call when there is none. It is entered with opaque
// blending and point filtering for the labels and numbers, and switches to alpha and linear for
// the half-size, translucent life icons and the marks.
void DrawPanel(const HudState& s) {
  Label("Score", 470, 70);
  Number(506, 58, s.score, 10);
  Label("Graze", 470, 96);
  Number(506, 84, s.graze, 0);
  Label("Point", 470, 122);
  Number(506, 110, s.point, 4);
  // A negative norm, the default, leaves out both the slash and the second number.
  if (s.normPoint >= 0) {
    Text(texts::kNormSlash, 560, 110, kNumberSize, kWhite);
    Number(572, 110, s.normPoint, 4);
  }
  if (CTextureData* level = Find(texts::kPlayLevelTexture)) {
    const int32_t w = level->GetContentWidth(), h = level->GetContentHeight();
    // Right-aligned, 16 pixels from the screen's edge: on a back buffer 640 wide, a texture of 80
    // by 20 covers x 544 to 624 and y 134 to 154.
    const Rect dst = {gfx::kBackBufferWidth - w - 16, 134, gfx::kBackBufferWidth - 16, 134 + h};
    RedrawFrame(dst);
    level->DrawRect(0, 0, w, h, dst.left, dst.top, dst.right, dst.bottom, kWhite, kNoSpecular);
  }
  if (s.rateSystem) {
    Text(FormatString(texts::kRateLine, static_cast<double>(s.rate), static_cast<double>(s.maxRate)),
         kPlayField.left + 4, kPlayField.top + kPlayField.height - 16, 12, kCyanText);
  }
  Blend(kAlpha, kLinear);

  const HudPlayer& p = *s.player;
  // During a boss's last spell the disabled mark covers both the lives row and the bombs row.
  const bool last_spell = s.boss.has_value() && s.boss->lastSpell == 1;
  CTextureData* system = Find(texts::kSystemImage);

  RedrawFrame(kLivesRow);
  Label("Player", 476, 192);
  if (CTextureData* icon = Find(p.lifeImage)) {
    const Rect r = {p.lifeRect[0], p.lifeRect[1], p.lifeRect[2], p.lifeRect[3]};
    // One icon fewer than the lives: 3 lives draw icons at x 524 and 542, while 1 or 0 draw none.
    // The count is widened to 64 bits before the subtraction, so even the smallest int32 cannot
    // overflow.
    for (int64_t i = 0; i < static_cast<int64_t>(p.lives) - 1; ++i) {
      const int64_t x = 524 + 18 * i;
      // The seventh icon stands at 632 and the eighth would be at 650, so at most seven are drawn,
      // however large the count.
      if (x > kHudIconLimitX) break;
      Sprite(icon, r, static_cast<float>(x), 192, 0.5f, kLifeIconColour);
    }
  }
  if (last_spell) Sprite(system, kDisabledMark, 576, 192, 1.0f, kWhite);

  RedrawFrame(kBombsRow);
  Label("Bomb", 464, 230);
  // Compared as a real, so a fraction counts as a further icon; zero or a negative count draws
  // none. The row stops after the seventh icon, at 632, since the next would be at 652.
  for (int64_t i = 0; static_cast<double>(i) < p.bombs; ++i) {
    const int64_t x = 512 + 20 * i;
    if (x > kHudIconLimitX) break;
    Sprite(system, kBombIcon, static_cast<float>(x), 230, 1.0f, kWhite);
  }
  if (p.bombForbidden == 1 || last_spell) Sprite(system, kDisabledMark, 560, 230, 1.0f, kWhite);
}

}  // namespace

void DrawHud(const HudState& s) {
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetTextureFilter(kPoint);
  // Without a player nothing is drawn and the viewport stays as it was; only the texture filter
  // has been set.
  if (!s.player.has_value()) return;
  if (g_pDirectGraphics != nullptr) {
    // The panel and the boss marker lie outside the play field and would be clipped by its
    // viewport.
    g_pDirectGraphics->SetViewport(0, 0, gfx::kBackBufferWidth, gfx::kBackBufferHeight);
  }
  Blend(kOpaque, kPoint);
  if (s.statusVisible) DrawPanel(s);
  Blend(kAlpha, kLinear);

  // The marker needs a living boss whose x is strictly between the field's left and right edges,
  // and the enemyMarker flag at 1.
  if (s.boss.has_value() && s.boss->life > 0.0 && s.enemyMarker == 1 &&
      s.boss->x > static_cast<float>(kPlayField.left) &&
      s.boss->x < static_cast<float>(kPlayField.left + kPlayField.width)) {
    // The marker fades as the player lines up with the boss: a distance of 20 gives 60, raised to
    // 96; 50 gives 150; 100 gives 300, lowered to 248. The limits keep it visible and the value
    // within the colour's alpha byte.
    int32_t alpha = RealToInt(std::fabs(static_cast<double>(s.boss->x - s.player->x)) * 3.0);
    if (alpha < 96) alpha = 96;
    if (alpha > 248) alpha = 248;
    // Drawn 10 pixels below the field's lower edge. The alpha goes into the top byte over white:
    // 150 gives 0x96FFFFFF.
    Sprite(Find(texts::kSystemImage), kBossMarker, s.boss->x,
           static_cast<float>(kPlayField.top + kPlayField.height + 10), 1.0f,
           (static_cast<uint32_t>(alpha) << 24) + 0x00FFFFFFu);
    Blend(kOpaque, kPoint);
  }

  // The interval must be positive because it is the divisor below.
  if (s.replaying && s.playWorkEnabled && s.fpsSampleInterval > 0) {
    // Whole division picks the sample covering this frame: frame 150 at 60 frames per sample reads
    // sample 2. A frame past the recorded samples, or a negative one, shows 0.
    const int32_t n = s.stageFrameCount / s.fpsSampleInterval;
    const int32_t value = n >= 0 && static_cast<size_t>(n) < s.replayFpsSamples.size()
                              ? s.replayFpsSamples[static_cast<size_t>(n)]
                              : 0;
    Text(FormatString(texts::kReplayFps, value), kPlayField.left + kPlayField.width - 20,
         kPlayField.top + kPlayField.height - 20, 20, kCyanText);
  }

  if (g_pDirectGraphics != nullptr) {
    // Undoes the full-screen viewport set above, so drawing that follows is clipped to the play
    // field again.
    g_pDirectGraphics->SetViewport(kPlayField.left, kPlayField.top, kPlayField.width, kPlayField.height);
  }
}
