// Word wrap of code page 932 text for the wrapped text textures, as a multi-line edit control
// breaks it: at CR, LF and CR LF; after a run of spaces; before and after every double-byte
// character (never inside one); and a word wider than the whole width at a character boundary.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The width in pixels of one line of code page 932 text.
using TextMeasure = std::function<int(const std::string& cp932)>;

// The lines of the text (without their line breaks) for lines of at most `width` pixels. Every
// line holds at least one character, so a character wider than the width stands alone. The
// spaces at a break made by the width are dropped; an empty text has no line, and a text that
// ends with a line break has no empty line after it.
std::vector<std::string> WrapText(const std::string& text, int width, const TextMeasure& measure);
