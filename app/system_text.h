// The system task's texts through the text service: the frame-rate line and the digit
// textures "B0" to "B9".
#pragma once

#include <cstdint>
#include <string>

class CTextureData;

// The colouring of the following texts: with the gradient on, each line goes from the top
// colour at its top to the bottom colour at its bottom.
void SetSystemTextColors(int gradient, int bottom_r, int bottom_g, int bottom_b, int top_r,
                         int top_g, int top_b);
// Draws a text at once with its top-left corner at (x, y).
void DrawSystemText(const std::string& text, int x, int y, int size, uint32_t colour, int face,
                    int weight, int italic, int underline);
// The rendered text as a texture the caller owns; null when no text service exists.
CTextureData* CreateSystemTextTexture(const std::string& text, int size, int face, int weight,
                                      int italic, int underline);
