// The play field: the rectangle of the back buffer the game world lives and draws in, in screen
// pixels. It is the same for every play and never changes, with or without a play running.
#pragma once

#include <cstdint>

struct PlayFieldRect {
  int32_t left, top, width, height;
  constexpr int32_t Right() const { return left + width; }
  constexpr int32_t Bottom() const { return top + height; }
};

inline constexpr PlayFieldRect kPlayField{32, 16, 384, 448};
