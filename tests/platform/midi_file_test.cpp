/*
 * Parses Standard MIDI files built in memory and checks the merged event list, the conversion from
 * ticks to samples at 44100 a second, and the refusal of damaged input. Tests chain events onto
 * smf::Track objects, smf::File puts the header and chunk lengths around them, and Parse hands the
 * bytes to midi::ParseSong. A refused file gives a null song, so a test asserts the song before it
 * reads any field.
 */
#include "platform/midi_file.h"

#include <gtest/gtest.h>

#include "platform/midi_smf_builder.h"

namespace {

using smf::Bytes;

std::shared_ptr<const midi::Song> Parse(const Bytes& b, std::string* why = nullptr) {
  return midi::ParseSong(b.data(), b.size(), why);
}

TEST(MidiFile, MergesTracksByTickThenTrackOrder) {
  smf::Track a, b;
  a.On(0, 0, 60).Off(480, 0, 60).End(0);
  b.Program(0, 1, 5).On(480, 1, 64).Off(960, 1, 64).End(0);
  auto song = Parse(smf::File({a, b}));
  ASSERT_TRUE(song);
  // Two events come from a and three from b; the end-of-track metas add none.
  ASSERT_EQ(song->events.size(), 5u);
  EXPECT_EQ(song->trackCount, 2);
  // tick 0: a's note on, then b's program; tick 480: a's note off before b's note on.
  EXPECT_EQ(song->events[0].status, 0x90);
  EXPECT_EQ(song->events[1].status, 0xC1);
  EXPECT_EQ(song->events[2].status, 0x80);
  EXPECT_EQ(song->events[3].status, 0x91);
  // Deltas add up within a track: 0 + 480 + 960 for b's note off.
  EXPECT_EQ(song->events[4].tick, 1440);
  EXPECT_EQ(song->lengthTicks, 1440);
  // 480 ticks a quarter at 120 a minute: a quarter is half a second.
  EXPECT_EQ(song->events[2].sample, 22050);
  // 1440 ticks are three quarters of 22050 samples each.
  EXPECT_EQ(song->lengthSamples, 66150);
}

TEST(MidiFile, TempoChangesTimeFromTheirTick) {
  smf::Track t;
  // One quarter at 120 a minute, then a quarter at 60 a minute (1 000 000 us).
  t.Tempo(0, 500000).On(0, 0, 60).Tempo(480, 1000000).Off(0, 0, 60).End(480);
  auto song = Parse(smf::File({t}, 0));
  ASSERT_TRUE(song);
  EXPECT_EQ(song->SampleAt(480), 22050);
  // Tick 720 is half a quarter past the change, and a quarter now lasts 44100 samples, so 22050
  // more are added.
  EXPECT_EQ(song->SampleAt(720), 22050 + 22050);
  EXPECT_EQ(song->lengthSamples, 22050 + 44100);
  EXPECT_EQ(song->MusicTimeOfTicks(480), midi::kMusicTimePerQuarter);
  EXPECT_EQ(song->TicksOfMusicTime(768), 480);
}

TEST(MidiFile, RunningStatusSysexAndSmpteTime) {
  smf::Track t;
  // The last note, {60, 0}, has no status byte either: the 0x90 must outlast the sysex and the
  // text between.
  t.Raw(0, {0x90, 60, 100}).Raw(10, {62, 100})                  // running status
      .Raw(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7})         // General MIDI on
      .Raw(0, {0xFF, 0x01, 0x02, 'h', 'i'})                      // text
      .Raw(10, {60, 0}).End(5);
  // 25 frames a second of 40 ticks: 1000 ticks a second.
  auto song = Parse(smf::File({t}, 0, static_cast<uint16_t>(0xE7 << 8 | 40)));
  ASSERT_TRUE(song);
  // The text meta leaves no event; three notes and the sysex remain.
  ASSERT_EQ(song->events.size(), 4u);
  EXPECT_EQ(song->events[1].status, 0x90);
  EXPECT_EQ(song->events[1].data1, 62);
  EXPECT_EQ(song->events[2].status, 0xF0);
  // The file's length of 5 counts the closing 0xF7, which the stored data leaves out.
  ASSERT_EQ(song->events[2].sysexLength, 4u);
  EXPECT_EQ(song->sysex[song->events[2].sysexOffset], 0x7E);
  EXPECT_EQ(song->events[3].tick, 20);
  // 10 + 10 + 5 ticks make 25 ms, or 1102 samples after rounding down.
  EXPECT_EQ(song->lengthSamples, 25 * 44100 / 1000);
}

TEST(MidiFile, UnknownChunksAreSkippedAndEventsAfterTheEndIgnored) {
  smf::Track t;
  t.On(0, 0, 60).End(10).Off(1000, 0, 60);
  Bytes f = smf::File({t}, 0);
  Bytes junk = {'X', 'F', 'I', 'H', 0, 0, 0, 2, 1, 2};
  // Offset 14 is just past the header chunk: 4 bytes of name, 4 of length and 6 of data.
  f.insert(f.begin() + 14, junk.begin(), junk.end());
  auto song = Parse(f);
  ASSERT_TRUE(song);
  EXPECT_EQ(song->events.size(), 1u);
  EXPECT_EQ(song->lengthTicks, 10);
}

TEST(MidiFile, DamagedFilesAreRefused) {
  smf::Track ok;
  ok.On(0, 0, 60).Off(10, 0, 60).End(0);
  const Bytes good = smf::File({ok});
  // Overwrites bytes of the good file in place, so its size stays the same. Offset 4 is the header
  // length, 8 the format, 12 the division and 18 the first track's length.
  auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    Bytes b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
    return b;
  };
  // Wraps raw track bytes in a correct header and chunk length, so only the events themselves are
  // at fault.
  auto track = [](std::initializer_list<uint8_t> bytes) {
    smf::Track t;
    t.b.assign(bytes);
    return smf::File({t});
  };
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"no header", Bytes(good.begin() + 4, good.end())},
      {"header cut short", Bytes(good.begin(), good.begin() + 12)},
      {"header length past the end", with(4, {0x7F, 0, 0, 0})},
      {"format 3", with(8, {0, 3})},
      {"division 0", with(12, {0, 0})},
      {"bad SMPTE rate", with(12, {0xE0, 10})},
      {"track length past the end", with(18, {0, 0, 1, 0})},
      {"no track", Bytes(good.begin(), good.begin() + 14)},
      {"delta of five bytes", track({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1})},
      {"delta cut short", track({0x81})},
      {"data byte without status", track({0, 60, 100})},
      {"note cut short", track({0, 0x90, 60})},
      {"data byte with the top bit", track({0, 0x90, 60, 0x80})},
      {"sysex longer than the track", track({0, 0xF0, 0x10, 1, 2})},
      {"meta longer than the track", track({0, 0xFF, 0x01, 0x05, 'a'})},
      {"meta without type", track({0, 0xFF})},
      {"system real-time status", track({0, 0xF8})},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(Parse(c.bytes, &why)) << c.what;
    // A refusal must also give its reason.
    EXPECT_FALSE(why.empty()) << c.what;
  }
  // The undamaged base must parse, or the cases made from it would prove nothing.
  EXPECT_TRUE(Parse(good));
}

TEST(MidiFile, ExtremeTimesStayInRange) {
  // Huge deltas at the slowest tempo and a division of 1: positions saturate, never wrap.
  smf::Track t;
  // The largest tempo that the meta's three bytes can hold.
  t.Tempo(0, 0xFFFFFF);
  // Each delta is the largest that four bytes can encode; 64 of them pass 17 billion ticks, more
  // than 32 bits hold.
  for (int i = 0; i < 64; ++i) t.On(0x0FFFFFFF, 0, 60);
  t.End(0x0FFFFFFF);
  auto song = Parse(smf::File({t}, 0, 1));
  ASSERT_TRUE(song);
  int64_t last = 0;
  for (const midi::Event& e : song->events) {
    // Equal positions are allowed, since saturated times coincide; a wrapped one would fall below
    // its predecessor or below zero.
    EXPECT_GE(e.sample, last);
    last = e.sample;
  }
  EXPECT_GE(song->lengthSamples, last);
  EXPECT_GT(song->lengthSamples, 0);
}

}  // namespace
