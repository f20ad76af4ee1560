// Standard MIDI files: the whole file checked and read into one time-ordered list of the events
// the synthesizer hears, with the tempo map that turns ticks into output samples. A file whose
// structure is damaged anywhere is refused whole, so the synthesizer only ever sees events of
// well-formed files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace midi {

// Music time: ticks of this many per quarter note, whatever the file's own division.
constexpr int64_t kMusicTimePerQuarter = 768;
// Output samples per second (the mixer's rate).
constexpr int64_t kSampleRate = 44100;
// Tempo of a file before its first tempo event: 120 quarter notes a minute.
constexpr uint32_t kDefaultMicrosPerQuarter = 500000;

struct Event {
  int64_t tick = 0;
  int64_t sample = 0;   // output samples from the song's start (the tempo map applied)
  uint8_t status = 0;   // a channel message (0x80-0xEF), or 0xF0 for a system exclusive message
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  uint32_t sysexOffset = 0;  // into Song::sysex: the message without its leading 0xF0 and
  uint32_t sysexLength = 0;  // trailing 0xF7
};

struct TempoChange {
  int64_t tick = 0;
  uint32_t microsPerQuarter = kDefaultMicrosPerQuarter;
};

struct Song {
  uint16_t format = 0;
  uint16_t trackCount = 0;     // track chunks found
  int64_t ticksPerQuarter = 0; // for SMPTE time the ticks of half a second (a quarter at 120)
  int64_t ticksPerSecond = 0;  // SMPTE time only (0 for metrical time)
  std::vector<Event> events;   // every track merged, by tick, then by track, then file order
  std::vector<uint8_t> sysex;
  std::vector<TempoChange> tempo;  // by tick; metrical time only
  int64_t lengthTicks = 0;         // the end of the longest track
  int64_t lengthSamples = 0;

  // The output sample at which a tick falls.
  int64_t SampleAt(int64_t tick) const;
  // Ticks and music time of this song (rounded down).
  int64_t TicksOfMusicTime(int64_t musicTime) const;
  int64_t MusicTimeOfTicks(int64_t ticks) const;
};

// The song of a whole file, or null with the reason in `why` (for the log; English).
std::shared_ptr<const Song> ParseSong(const uint8_t* data, size_t size, std::string* why = nullptr);

}  // namespace midi
