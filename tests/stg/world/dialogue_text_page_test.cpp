// The dialogue text pages: the layout table (line cuts, colour tags, double-byte characters and
// their 0x5C trail bytes, over-long texts) and the pages' frames (fade, keys, timers, pairs).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stg/world/dialogue_fixture.h"
#include "stg/world/dialogue_text_page.h"
#include "script/wscript_test_host.h"

namespace dialogue_test {
namespace {

using Lines = std::vector<EventTextLine>;

TEST(DialogueLayout, CutsLinesAndColoursThem) {
  const std::string hyou = "\x95\x5C";  // a double-byte character whose trail byte is "\"
  const std::string a = "\x82\xA0";     // another one
  struct Case {
    const char* what;
    std::string text;
    Lines kw;
    int32_t wscript_first_color;
  } cases[] = {
      {"empty", "", {{"", 4}}, 6},
      {"short", "Hello", {{"Hello", 4}}, 6},
      {"break at the end", "abc\\n", {{"abc", 4}, {"", 4}}, 6},
      {"100 bytes", std::string(100, 'x'),
       {{std::string(39, 'x'), 4}, {std::string(39, 'x'), 4}, {std::string(22, 'x'), 4}}, 6},
      {"a red tag colours both lines", "\\c[RED]Hello\\nWorld", {{"Hello", 2}, {"World", 2}}, 4},
      {"text before a tag is dropped", "Hi\\c[GREEN]There", {{"There", 3}}, 5},
      {"lower case changes nothing", "\\c[red]x", {{"x", 4}}, 6},
      {"every colour", "\\c[YELLOW]a\\n\\c[PURPLE]b\\n\\c[AQUA]c\\n\\c[WHITE]d\\n\\c[BLUE]e",
       {{"a", 5}, {"b", 6}, {"c", 7}, {"d", 8}, {"e", 4}}, 7},
      {"line feeds, returns and tabs go", "a\r\n\tb", {{"ab", 4}}, 6},
      {"other backslashes stay", "a\\xb\\", {{"a\\xb\\", 4}}, 6},
      {"a \\c without [ is text", "a\\cb", {{"a\\cb", 4}}, 6},
      {"a tag never closed ends the text", "ab\\c[RED x", {{"", 4}}, 6},
      {"nested brackets", "\\c[[RED]]x", {{"x", 4}}, 6},
      {"a name over 15 bytes is unknown", "\\c[REDREDREDREDREDR]x", {{"x", 4}}, 6},
      {"a trail byte 0x5C is no control", hyou + "n" + hyou + "c[RED]",
       {{hyou + "n" + hyou + "c[RED]", 4}}, 6},
      {"a double-byte character stays whole at the cut", std::string(38, 'x') + a + "yz",
       {{std::string(38, 'x') + a, 4}, {"yz", 4}}, 6},
      {"a lone lead byte at the end is one byte", "ab\x82", {{"ab\x82", 4}}, 6},
      {"a lone lead byte before a break", std::string("ab\x82") + "\\n", {{"ab\x82\\n", 4}}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LayoutEventText(c.text, EventColorCodes::kKW), c.kw);
    const Lines w = LayoutEventText(c.text, EventColorCodes::kWScript);
    ASSERT_EQ(w.size(), c.kw.size());
    EXPECT_EQ(w[0].color, c.wscript_first_color);
    for (size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i].text, c.kw[i].text);
  }
}

TEST(DialogueLayout, OverLongTextsAreCutOnACharacterBoundary) {
  // 600 bytes: only 511 are laid out (13 lines of 39 and one of 4).
  Lines lines = LayoutEventText(std::string(600, 'x'), EventColorCodes::kKW);
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines.back().text, "xxxx");
  size_t total = 0;
  for (const auto& l : lines) total += l.text.size();
  EXPECT_EQ(total, kEventTextLimit);
  // A double-byte character that would pass the limit goes whole.
  lines = LayoutEventText(std::string(510, 'x') + "\x82\xA0" + "tail", EventColorCodes::kKW);
  total = 0;
  for (const auto& l : lines) total += l.text.size();
  EXPECT_EQ(total, 510u);
  // Line breaks and tags beyond the limit are never reached.
  lines = LayoutEventText(std::string(520, 'x') + "\\c[RED]\\nx", EventColorCodes::kKW);
  EXPECT_EQ(lines.back().color, 4);
}

class DialoguePageTest : public DialogueFixture {
 protected:
  // Frames until the page advances from its first pair (1-based), or 0 within `limit` frames;
  // `key` is pushed afresh on frame `key_frame` (or held from then on for the skip key).
  template <typename Page>
  int AdvanceFrame(Page& page, int limit, int key_frame = 0, uint8_t key = 0, bool hold = false) {
    for (int f = 1; f <= limit; ++f) {
      const bool down = key_frame != 0 && (hold ? f >= key_frame : f == key_frame);
      for (uint8_t& k : keys->keys) k = 0;
      if (down) keys->SetKey(key, true);
      input->Update();
      const int32_t before = page.m_currentLine;
      if (!Step(page) || page.m_currentLine != before) return f;
    }
    return 0;
  }
  bool Step(EventTextPage& page) { return page.Work(&line1, &line2); }
  bool Step(WScriptEventTextPage& page) { return page.Work(); }
  EventTextLine line1, line2;
};

TEST_F(DialoguePageTest, KeysAndTimersPassAPairOnTheirFrame) {
  const std::string two_pairs = "a\\nb\\nc";
  struct Case {
    const char* what;
    int32_t mode, frames;
    int key_frame;
    uint8_t key;
    bool hold;
    int advance;  // the frame the first pair is passed on
  } cases[] = {
      {"mode 0: no key, after 300 frames", 0, 0, 0, 0, false, 302},
      {"mode 0: decide on the 16th frame is too early", 0, 0, 16, kDecide, false, 302},
      {"mode 0: decide on the 17th frame (counter 16)", 0, 0, 17, kDecide, false, 17},
      {"mode 0: skip held from the start passes on the 4th frame", 0, 0, 1, kSkip, true, 4},
      {"mode 1: frames 60, no key needed", 1, 60, 0, 0, false, 62},
      {"mode 1: keys do nothing", 1, 60, 17, kDecide, false, 62},
      {"mode 2: a key at frame 30 does nothing", 2, 60, 30, kDecide, false, 0},
      {"mode 2: decide after the frames", 2, 60, 70, kDecide, false, 70},
      {"mode 2: skip held", 2, 60, 1, kSkip, true, 62},
      {"mode 2: frames 0 still wait for the key threshold", 2, 0, 1, kSkip, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EventTextPage page(two_pairs, c.mode, c.frames);
    EXPECT_EQ(AdvanceFrame(page, 400, c.key_frame, c.key, c.hold), c.advance);
  }
  struct WCase {
    const char* what;
    int key_frame;
    uint8_t key;
    bool hold;
    int advance;
  } wcases[] = {
      {"no key, after 180 frames", 0, 0, false, 182},
      {"decide at counter 15 is too early", 16, kDecide, false, 182},
      {"decide at counter 16", 17, kDecide, false, 17},
      {"skip held passes on the 4th frame", 1, kSkip, true, 4},
  };
  for (const WCase& c : wcases) {
    SCOPED_TRACE(c.what);
    WScriptEventTextPage page(nullptr, two_pairs);
    EXPECT_EQ(AdvanceFrame(page, 400, c.key_frame, c.key, c.hold), c.advance);
  }
}

TEST_F(DialoguePageTest, PairsFadeInAndTheLastOneEndsThePage) {
  EventTextPage page("\\c[RED]one\\ntwo\\nthree", EventTextPage::kModeTimed, 2);
  std::vector<int32_t> alphas;
  std::vector<std::string> shown;
  int frames = 0;
  while (page.Work(&line1, &line2)) {
    alphas.push_back(page.m_alpha);
    shown.push_back(line1.text + "|" + line2.text);
    ASSERT_LT(++frames, 100);
  }
  // Each pair: 32, 64, 96 (frames 2 means three frames before it passes).
  EXPECT_EQ(alphas, (std::vector<int32_t>{32, 64, 96, 32, 64, 96}));
  EXPECT_EQ(shown, (std::vector<std::string>{"one|two", "one|two", "one|two", "three|", "three|",
                                             "three|"}));
  EXPECT_EQ(line1, (EventTextLine{"three", 2}));  // the kept lines stay as last shown
  EventTextPage slow("x", EventTextPage::kModeKey, 0);
  for (int f = 0; f < 10; ++f) slow.Work(&line1, &line2);
  EXPECT_EQ(slow.m_alpha, 255);
}

TEST_F(DialoguePageTest, AWScriptPageStopsItsOwnerUntilItEnds) {
  wscript_test::Host owner;
  WScriptEventTextPage page(&owner, "a\\nb\\nc");
  EXPECT_EQ(owner.GetRunningFlag(), 0);
  int frames = 0;
  while (page.Work()) {
    EXPECT_EQ(owner.GetRunningFlag(), 0);
    ASSERT_LT(++frames, 1000);
  }
  // Each pair shows for 181 frames (the frame that passes the first shows the second); the page
  // ends on the next.
  EXPECT_EQ(frames, 362);
  EXPECT_EQ(owner.GetRunningFlag(), 1);
}

}  // namespace
}  // namespace dialogue_test
