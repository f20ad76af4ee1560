/*
 * Turns an event's text into coloured lines and shows them two at a time in the text window, for
 * both languages. LayoutEventText cuts the text once, when a page is made. Each frame the page's
 * Work checks its counter and the keys, goes to the next pair when they allow it, and steps the
 * fade; Draw then renders the current pair. The text renderer's colours and the viewport are
 * shared state, so DrawEventLines puts them back after use.
 */
#include "stg/world/dialogue_text_page.h"

#include <algorithm>

#include "directx/direct_graphics.h"
#include "directx/direct_input.h"
#include "directx/text_texture.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/cp932.h"
#include "script/script_base.h"
#include "stg/host/play_field.h"
#include "stg/host/stg_play_state.h"

namespace {

struct TextColor {
  const char* name;  // the tag's name, exact upper case
  int32_t red, green, blue;
};
// In KW code order from 2; the W-script codes are the same colours from 4.
constexpr TextColor kColors[] = {
    {"RED", 255, 64, 64},     {"GREEN", 64, 255, 64},  {"BLUE", 64, 64, 255},
    {"YELLOW", 255, 255, 64}, {"PURPLE", 255, 64, 255}, {"AQUA", 64, 255, 255},
    {"WHITE", 64, 64, 64},
};
// The index in kColors plus the language's first code gives the code: GREEN, index 1, is 3 in KW
// and 5 in W-script.
constexpr int32_t kFirstKWCode = 2;
constexpr int32_t kFirstWScriptCode = 4;
constexpr int32_t kColorCount = static_cast<int32_t>(sizeof(kColors) / sizeof(kColors[0]));

constexpr int kBlendAlpha = 1;
constexpr int kFilterPoint = 5;
constexpr int kFilterLinear = 6;
// The text window: a strip of the system image, drawn translucent.
constexpr const char* kSystemImage = "img\\System.png";
constexpr int32_t kWindowSource[4] = {1, 25, 127, 35};
constexpr uint32_t kWindowColor = 0xC0FFFFFFu;
constexpr int32_t kAlphaStep = 32;
constexpr int32_t kAlphaMax = 255;
constexpr int kFaceMincho = 0;
constexpr int kWeightBold = 1;

// KW pages: passed after this many frames without a key, and not by decide or skip before
// these frames.
constexpr int32_t kKeyPageTimeout = 300;
constexpr int32_t kKeyPageDecideFrom = 16;
constexpr int32_t kKeyPageSkipFrom = 3;
// Timed-then-key pages and W-script pages take the keys after these frames.
constexpr int32_t kDecideAfter = 15;
constexpr int32_t kSkipAfter = 2;
constexpr int32_t kWScriptPageTimeout = 180;

void SetColorOfIndex(int32_t index) {
  // An index outside the table leaves the renderer's present colours in force.
  if (g_pTextTexture == nullptr || index < 0 || index >= kColorCount) return;
  const TextColor& c = kColors[index];
  g_pTextTexture->SetColors(1, c.red, c.green, c.blue, 255, 255, 255);
}

// The second byte of a code page 932 character can equal "[", "]" or "\", so the scanners here
// must step by whole characters or they would see tags inside the text.
size_t CharLength(const std::string& text, size_t p) {
  // A lead byte at the very end is a byte of its own.
  return cp932::IsLeadByte(static_cast<unsigned char>(text[p])) && p + 1 < text.size() ? 2 : 1;
}

// The first kEventTextLimit bytes on a character boundary, without line feeds, carriage returns
// and tabs.
std::string PrepareText(const std::string& text) {
  std::string out;
  out.reserve(std::min(text.size(), kEventTextLimit));
  size_t p = 0;
  size_t kept = 0;
  while (p < text.size()) {
    const size_t n = CharLength(text, p);
    // The limit counts the bytes read, dropped control characters included, and a double-byte
    // character that would cross it is left out whole.
    if (kept + n > kEventTextLimit) break;
    kept += n;
    const char c = text[p];
    if (n == 2 || (c != '\n' && c != '\r' && c != '\t')) out.append(text, p, n);
    p += n;
  }
  return out;
}

// The position after the "]" that closes the "[" at `open` (nesting counted, double-byte
// characters whole), or the text's end when it is never closed; the name between into `name`.
size_t CloseBracket(const std::string& text, size_t open, std::string* name) {
  int depth = 0;
  size_t p = open + 1;
  while (p < text.size()) {
    const char c = text[p];
    if (c == '[') ++depth;
    if (c == ']') {
      // For "[a[b]c]" the inner pair takes depth to 1 and back to 0, so the last bracket closes
      // and the name is "a[b]c".
      if (depth == 0) {
        *name = text.substr(open + 1, p - open - 1);
        return p + 1;
      }
      --depth;
    }
    p += CharLength(text, p);
  }
  name->clear();  // never closed: no colour
  return text.size();
}

int32_t CodeOfName(const std::string& name, EventColorCodes codes) {
  if (name.size() > kEventColorNameLimit) return -1;
  for (int32_t i = 0; i < kColorCount; ++i) {
    if (name == kColors[i].name) {
      return i + (codes == EventColorCodes::kKW ? kFirstKWCode : kFirstWScriptCode);
    }
  }
  return -1;
}

}  // namespace

std::vector<EventTextLine> LayoutEventText(const std::string& source, EventColorCodes codes) {
  const std::string text = PrepareText(source);
  // Index 2 of the table, BLUE, is the colour until a tag names another; a colour then holds for
  // the following lines too.
  int32_t color = codes == EventColorCodes::kKW ? kFirstKWCode + 2 : kFirstWScriptCode + 2;
  std::vector<EventTextLine> lines;
  size_t s = 0;
  size_t p = 0;
  while (p < text.size()) {
    // Tested before a character is taken, so a double-byte character that starts one byte short of
    // the limit stays whole and makes the line one byte longer.
    if (p - s >= kEventLineBytes) {
      lines.push_back({text.substr(s, p - s), color});
      s = p;
    }
    if (text[p] != '\\') {
      p += CharLength(text, p);
      continue;
    }
    const char next = p + 1 < text.size() ? text[p + 1] : '\0';
    if (next == 'n') {
      lines.push_back({text.substr(s, p - s), color});
      p += 2;
      s = p;
    } else if (next == 'c' && p + 2 < text.size() && text[p + 2] == '[') {
      std::string name;
      p = CloseBracket(text, p + 2, &name);
      s = p;
      const int32_t code = CodeOfName(name, codes);
      // An unknown name keeps the colour in force.
      if (code >= 0) color = code;
    } else {
      // The backslash itself stays in the line as an ordinary character.
      ++p;  // the byte after is looked at again
    }
  }
  // Pushed even when empty, so the result has at least one line and a page's first pair can be
  // indexed without a check.
  lines.push_back({text.substr(s), color});
  return lines;
}

void SetEventTextColor(int32_t code) { SetColorOfIndex(code - kFirstKWCode); }
void SetWScriptEventTextColor(int32_t code) { SetColorOfIndex(code - kFirstWScriptCode); }

void SetDefaultEventTextColors() {
  if (g_pTextTexture != nullptr) g_pTextTexture->SetColors(1, 64, 64, 255, 255, 255, 255);
}

int32_t EventKeyState(int32_t virtual_key) {
  // Without an input device the keys read as free, and pages can pass only by their time limits.
  return g_pDirectInput != nullptr ? g_pDirectInput->GetVirtualKeyState(virtual_key) : KEY_FREE;
}

bool DrawEventWindow(int32_t height) {
  CDirectGraphics* g = g_pDirectGraphics;
  if (g == nullptr || g_pTextureList == nullptr) return false;
  const PlayFieldRect& area = kPlayField;
  const int32_t bottom = area.Bottom();
  g->SetBlendMode(kBlendAlpha);
  g->SetTextureFilter(kFilterLinear);
  if (CTextureData* system = g_pTextureList->FindTexture(kSystemImage)) {
    system->DrawRect(kWindowSource[0], kWindowSource[1], kWindowSource[2], kWindowSource[3],
                     area.left + kTextWindowInset, bottom - kTextWindowRise,
                     area.left + area.width - kTextWindowInset, bottom - kTextWindowRise + height,
                     kWindowColor, 0);
  }
  // True even when the system image is missing: the caller may still draw its text, only without
  // the window behind it.
  return true;
}

void DrawEventLines(const EventTextLine& first, const EventTextLine* second, uint32_t color,
                    EventColorSetter set_color) {
  CDirectGraphics* g = g_pDirectGraphics;
  if (g == nullptr || g_pTextTexture == nullptr) return;
  const PlayFieldRect& area = kPlayField;
  const int32_t bottom = area.Bottom();
  g->SetBlendMode(kBlendAlpha);
  g->SetTextureFilter(kFilterPoint);
  // Limits the drawing of both lines to the text window.
  g->SetViewport(area.left + kTextWindowInset, bottom - kTextWindowRise, kTextWindowWidth,
                 kTextWindowHeight);
  // The colour must be set before each DrawText, as the renderer holds one set of colours for
  // whatever it draws next.
  set_color(first.color);
  g_pTextTexture->DrawText(first.text, area.left + kTextIndent, bottom - kFirstLineRise, kTextSize,
                           color, kFaceMincho, kWeightBold, 0, 0);
  if (second != nullptr) {
    set_color(second->color);
    g_pTextTexture->DrawText(second->text, area.left + kTextIndent, bottom - kSecondLineRise,
                             kTextSize, color, kFaceMincho, kWeightBold, 0, 0);
  }
  // Puts back what other users of the shared renderer and the screen expect after the lines.
  SetDefaultEventTextColors();
  if (g_pSTGSystem != nullptr) g_pSTGSystem->SetViewport(0);
}

namespace {

uint32_t FadeColor(int32_t alpha) {
  // Alpha goes into the top byte over white: 32 gives 0x20FFFFFF.
  return (static_cast<uint32_t>(alpha) << 24) | 0x00FFFFFFu;
}

bool KeyPageAdvances(int32_t mode, int32_t frames, int32_t counter) {
  // Decide counts on the frame it is pushed, skip for as long as it is held, so holding skip runs
  // through pair after pair.
  const bool decide = EventKeyState(VK_DECIDE) == KEY_PUSH;
  const bool skip = EventKeyState(VK_SKIP) == KEY_HOLD;
  switch (mode) {
    case EventTextPage::kModeKey:
      return counter > kKeyPageTimeout || (counter >= kKeyPageDecideFrom && decide) ||
             (counter >= kKeyPageSkipFrom && skip);
    case EventTextPage::kModeTimed:
      return counter > frames;
    case EventTextPage::kModeTimedThenKey:
      // Both conditions must hold: with frames at 60 a key works from counter 61, with frames at 0
      // decide works from 16 and skip from 3. Time alone never passes this page.
      return counter > frames &&
             ((counter > kDecideAfter && decide) || (counter > kSkipAfter && skip));
    default:
      return false;
  }
}

}  // namespace

bool EventPagePairs::NextPair() {
  // With three lines the pairs start at 0 and 2; the next start, 4, is past the end and gives
  // false. The fade and the counter restart for each pair, so the key delays apply to each one
  // anew.
  m_currentLine += 2;
  m_alpha = 0;
  m_frameCounter = 0;
  return static_cast<size_t>(m_currentLine) < m_lines.size();
}

void EventPagePairs::StepPair() {
  // Eight frames to full: seven steps reach 224 and the eighth is cut from 256 to 255.
  m_alpha = std::min(m_alpha + kAlphaStep, kAlphaMax);
  ++m_frameCounter;
}

void EventPagePairs::DrawPair(void (*set_color)(int32_t code)) const {
  const size_t current = static_cast<size_t>(m_currentLine);
  // After the last NextPair the index is past the end, and nothing is drawn.
  if (current >= m_lines.size()) return;
  DrawEventLines(m_lines[current], current + 1 < m_lines.size() ? &m_lines[current + 1] : nullptr,
                 FadeColor(m_alpha), set_color);
}

EventTextPage::EventTextPage(const std::string& text, int32_t mode, int32_t frames)
    : EventPagePairs(LayoutEventText(text, EventColorCodes::kKW)), m_mode(mode), m_frames(frames) {}

bool EventTextPage::Work(EventTextLine* line1, EventTextLine* line2) {
  // NextPair moves the page on, so it may run only when the page advances. On false the caller's
  // two lines keep the last pair.
  if (KeyPageAdvances(m_mode, m_frames, m_frameCounter) && !NextPair()) return false;
  StepPair();
  // In range here, since NextPair has just confirmed it or the pair has not changed. An odd last
  // line gets an empty second one.
  const size_t current = static_cast<size_t>(m_currentLine);
  *line1 = m_lines[current];
  *line2 = current + 1 < m_lines.size() ? m_lines[current + 1] : EventTextLine{};
  return true;
}

void EventTextPage::Draw() const { DrawPair(&SetEventTextColor); }

WScriptEventTextPage::WScriptEventTextPage(CScriptBase* owner, const std::string& text)
    : EventPagePairs(LayoutEventText(text, EventColorCodes::kWScript)), m_owner(owner) {
  // Stops the owner's script while the page is up; the Work that ends the page sets the flag
  // again. The owner is only borrowed and must outlive the page.
  if (m_owner != nullptr) m_owner->SetRunningFlag(0);
}

bool WScriptEventTextPage::Work() {
  const int32_t counter = m_frameCounter;
  // Each pair passes by itself once the counter is over 180, or earlier by key: decide from 16,
  // skip from 3, the same first frames as a KW key page.
  const bool advances = counter > kWScriptPageTimeout ||
                        (counter > kDecideAfter && EventKeyState(VK_DECIDE) == KEY_PUSH) ||
                        (counter > kSkipAfter && EventKeyState(VK_SKIP) == KEY_HOLD);
  if (advances && !NextPair()) {
    if (m_owner != nullptr) m_owner->SetRunningFlag(1);
    return false;
  }
  StepPair();
  return true;
}

void WScriptEventTextPage::Draw() const { DrawPair(&SetWScriptEventTextColor); }
