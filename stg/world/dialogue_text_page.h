// The dialogue text pages both event languages show in the window at the bottom of the play
// field: the layout of a text into coloured lines of code page 932 (line breaks "\n", colour
// tags "\c[NAME]"), two lines at a time, each pair fading in and passed by key, skip or time,
// and the text colour codes of the two languages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CScriptBase;

// One laid-out line: code page 932 bytes and its text colour code.
struct EventTextLine {
  std::string text;
  int32_t color = 0;
  bool operator==(const EventTextLine&) const = default;
};

// Which language's colour numbers a layout gives: the KW codes 2 (red) to 8 (white), default 4
// (blue), or the W-script codes 4 to 10, default 6.
enum class EventColorCodes { kKW, kWScript };

// A line is cut once it holds this many bytes (a double-byte character is never split, so a
// cut line holds 39 or 40 bytes).
constexpr size_t kEventLineBytes = 39;
// Texts are laid out from their first 511 bytes (cut on a character boundary) and colour names
// are at most 15 bytes: the sizes of the work buffers the format was made for. A longer text
// loses its tail; a longer name is an unknown name.
constexpr size_t kEventTextLimit = 511;
constexpr size_t kEventColorNameLimit = 15;

// The layout of a page text. Line feeds, carriage returns and tabs go first; a trail byte 0x5C
// ("\") of a double-byte character is never the start of a "\n" or "\c". A colour tag gives its
// colour to every line cut after it and drops what stood before it on its line (kept: scripts
// were written for that); an unknown or lower-case name keeps the colour. A "\c" not directly
// followed by "[" is text like any other backslash; a "[" never closed ends the tag at the end of
// the text. Always at least one line (an empty text gives one empty line).
std::vector<EventTextLine> LayoutEventText(const std::string& text, EventColorCodes codes);

// The text service's colours for a KW or a W-script colour code: gradient on, the code's bottom
// colour, white top. A code outside the table changes nothing.
void SetEventTextColor(int32_t code);
void SetWScriptEventTextColor(int32_t code);
// The colours every event returns to after drawing: gradient on, bottom (64, 64, 255), white top.
void SetDefaultEventTextColors();

// The key states the pages and the choice menu read (the input object's virtual keys; free
// without one).
int32_t EventKeyState(int32_t virtual_key);

// The lines of a page, shown two at a time in the text window, each pair fading in.
class EventPagePairs {
 public:
  explicit EventPagePairs(std::vector<EventTextLine> lines) : m_lines(std::move(lines)) {}

  int32_t m_alpha = 0;
  int32_t m_currentLine = 0;
  std::vector<EventTextLine> m_lines;
  int32_t m_frameCounter = 0;

 protected:
  // On to the next pair, unfaded, its frames counted again from 0; false past the last pair.
  bool NextPair();
  // One frame of the current pair: further in, and counted.
  void StepPair();
  // The current pair in the text window, each line in its colour code's gradient.
  void DrawPair(void (*set_color)(int32_t code)) const;
};

// The page of a KW event. Modes: 0 passed by the decide key (from its 16th frame), the skip key
// held (from its 3rd) or after 300 frames; 1 after `frames` frames; 2 after `frames` frames and
// then by decide or skip.
class EventTextPage : public EventPagePairs {
 public:
  static constexpr int32_t kModeKey = 0;
  static constexpr int32_t kModeTimed = 1;
  static constexpr int32_t kModeTimedThenKey = 2;

  EventTextPage(const std::string& text, int32_t mode, int32_t frames);

  // One frame. False on the frame its last pair is passed: the event then deletes the page.
  // Otherwise the pair fades in further and is copied into the event's kept lines (the second
  // one empty when the pair is a single line).
  bool Work(EventTextLine* line1, EventTextLine* line2);
  // The current pair in the text window.
  void Draw() const;

  int32_t m_mode = 0;
  int32_t m_frames = 0;
};

// The page of a W-script event: passed by decide (after 15 frames), skip held (after 2) or after
// 180 frames. While it exists the owner's main body does not run (its running flag is 0 from the
// page's making until the event sees the page end).
class WScriptEventTextPage : public EventPagePairs {
 public:
  WScriptEventTextPage(CScriptBase* owner, const std::string& text);

  // One frame; false on the frame its last pair is passed (the owner runs again from then on).
  bool Work();
  void Draw() const;

  CScriptBase* m_owner;
};

// The text window's viewport: 352 x 48 from (left + 16, bottom - 80), whatever the play width.
constexpr int32_t kTextWindowInset = 16;
constexpr int32_t kTextWindowRise = 80;
constexpr int32_t kTextWindowWidth = 352;
constexpr int32_t kTextWindowHeight = 48;
// The text window opens by kEventWindowStep pixels a frame up to kEventWindowMaxHeight.
constexpr int32_t kEventWindowStep = 4;
constexpr int32_t kEventWindowMaxHeight = 48;
// The window's height one frame on.
constexpr int32_t OpenEventWindow(int32_t height) {
  return height + kEventWindowStep < kEventWindowMaxHeight ? height + kEventWindowStep
                                                           : kEventWindowMaxHeight;
}
// Draws the text window, `height` pixels of it open, in the alpha blend with the linear filter
// (the system image's strip, where that image is loaded). False, drawing nothing, without the
// graphics or the texture list: the event then draws nothing over it either.
bool DrawEventWindow(int32_t height);
// Where the two lines of a pair (and the two answers of a choice) stand.
constexpr int32_t kTextIndent = 42;
constexpr int32_t kFirstLineRise = 72;
constexpr int32_t kSecondLineRise = 53;
constexpr int32_t kTextSize = 14;

// Draws one or two lines in the text window at the bottom of the play area, each in its colour
// code's gradient and the vertex colour, then returns the colours and the viewport.
using EventColorSetter = void (*)(int32_t code);
void DrawEventLines(const EventTextLine& first, const EventTextLine* second, uint32_t color,
                    EventColorSetter set_color);
