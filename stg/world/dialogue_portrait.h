// The character portraits of the dialogue scenes: a picture anchored at a bottom corner of the
// play area that eases toward its place (in front, set back, or hidden below) by an eighth of
// the distance each frame. Both event languages use it, each with its own state numbers.
#pragma once

#include <cstdint>
#include <string>

// The state numbers of one language.
struct PortraitStates {
  int32_t front;   // at the bottom corner, drawn opaque
  int32_t back;    // 8 pixels outward and 16 down, half transparent
  int32_t hidden;  // 256 pixels below the bottom, half transparent
};
constexpr PortraitStates kKWPortraitStates{2, 3, 0};
constexpr PortraitStates kWScriptPortraitStates{0, 1, 2};

// The portrait classes of both event languages (CSTGEventScriptKW::CharGraphicBase with its
// CharGraphicLeft and CharGraphicRight, and the same three of CSTGEventScript) in one: the
// side is a flag.
class EventPortrait {
 public:
  // A new portrait stands hidden below its corner (target = where it stands) until it is moved.
  EventPortrait(bool right, const PortraitStates& states);

  void Move();
  // The source rectangle of the named texture with its bottom-left (left portrait) or
  // bottom-right (right portrait) corner at (x, y); nothing without that texture.
  void Draw() const;

  // The anchor corner: bottom-left for the left portrait, bottom-right for the right one.
  float m_x = 0.0f, m_y = 0.0f;
  float m_targetX = 0.0f, m_targetY = 0.0f;
  int32_t m_state = 0;
  std::string m_textureName;
  int32_t m_rect[4] = {0, 0, 0, 0};

 private:
  bool m_right;
  PortraitStates m_states;
};
