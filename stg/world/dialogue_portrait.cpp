/*
 * Places and draws one portrait of a dialogue scene. The state picks a target relative to the play
 * field's bottom corner, Move eases the anchor toward it, and Draw hangs the texture's rectangle
 * on that anchor.
 */
#include "stg/world/dialogue_portrait.h"

#include "base/real_to_int.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "stg/host/play_field.h"
#include "stg/world/dialogue_text_page.h"

namespace {

constexpr float kEasing = 0.125f;
constexpr float kBackOutward = 8.0f;
constexpr float kBackDown = 16.0f;
constexpr float kHiddenDown = 256.0f;
constexpr uint32_t kFrontColor = 0xFFFFFFFFu;
constexpr uint32_t kDimColor = 0x80FFFFFFu;
constexpr int kBlendAlpha = 1;
constexpr int kFilterLinear = 6;

}  // namespace

EventPortrait::EventPortrait(bool right, const PortraitStates& states)
    : m_state(states.hidden), m_right(right), m_states(states) {
  const PlayFieldRect& area = kPlayField;
  m_x = static_cast<float>(right ? area.left + area.width : area.left);
  m_y = static_cast<float>(area.Bottom()) + kHiddenDown;
  m_targetX = m_x;
  m_targetY = m_y;
}

void EventPortrait::Move() {
  const PlayFieldRect& area = kPlayField;
  const float corner = static_cast<float>(m_right ? area.left + area.width : area.left);
  const float bottom = static_cast<float>(area.Bottom());
  if (m_state == m_states.front) {
    m_targetX = corner;
    m_targetY = bottom;
  } else if (m_state == m_states.back) {
    m_targetX = m_right ? corner + kBackOutward : corner - kBackOutward;
    m_targetY = bottom + kBackDown;
  } else if (m_state == m_states.hidden) {
    // The target x is left alone, so a portrait sinks from wherever it was set. A state that
    // matches none of the three keeps the old target.
    m_targetY = bottom + kHiddenDown;
  }
  // Going from hidden to front, the 256 pixels left shrink by 32 on the first frame to 224, then
  // by 28 to 196.
  m_x += (m_targetX - m_x) * kEasing;
  m_y += (m_targetY - m_y) * kEasing;
}

void EventPortrait::Draw() const {
  if (g_pDirectGraphics == nullptr || g_pTextureList == nullptr) return;
  g_pDirectGraphics->SetTextureFilter(kFilterLinear);
  g_pDirectGraphics->SetBlendMode(kBlendAlpha);
  CTextureData* texture = g_pTextureList->FindTexture(m_textureName);
  if (texture == nullptr) return;
  const int32_t width = m_rect[2] - m_rect[0];
  const int32_t height = m_rect[3] - m_rect[1];
  const int32_t x = RealToInt(m_x);
  const int32_t y = RealToInt(m_y);
  // The anchor is the picture's outer edge: a right portrait 100 wide at x 400 covers 300 to 400.
  const int32_t left = m_right ? x - width : x;
  texture->DrawRect(m_rect[0], m_rect[1], m_rect[2], m_rect[3], left, y - height, left + width, y,
                    m_state == m_states.front ? kFrontColor : kDimColor, 0);
}
