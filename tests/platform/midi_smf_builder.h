// Standard MIDI files built in code for the music tests: tracks of raw events with delta times,
// and a one-note piece of a known length.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace smf {

using Bytes = std::vector<uint8_t>;

// At the default tempo (120 quarter notes a minute) this division makes 960 ticks a second.
constexpr uint16_t kDivision = 480;
constexpr uint32_t kTicksPerSecond = 960;

inline void VarLen(Bytes& b, uint32_t v) {
  uint8_t tmp[5];
  int n = 0;
  tmp[n++] = v & 0x7F;
  while ((v >>= 7) != 0) tmp[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
  while (n > 0) b.push_back(tmp[--n]);
}

inline void Be32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The events of one track: each call puts a delta time before its event.
struct Track {
  Bytes b;
  Track& Raw(uint32_t delta, std::initializer_list<uint8_t> bytes) {
    VarLen(b, delta);
    b.insert(b.end(), bytes);
    return *this;
  }
  Track& Program(uint32_t delta, int ch, int program) {
    return Raw(delta, {static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(program)});
  }
  Track& On(uint32_t delta, int ch, int key, int vel = 100) {
    return Raw(delta, {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(key),
                       static_cast<uint8_t>(vel)});
  }
  Track& Off(uint32_t delta, int ch, int key) {
    return Raw(delta, {static_cast<uint8_t>(0x80 | ch), static_cast<uint8_t>(key), 0});
  }
  Track& Tempo(uint32_t delta, uint32_t us) {
    return Raw(delta, {0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16),
                       static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)});
  }
  Track& End(uint32_t delta) { return Raw(delta, {0xFF, 0x2F, 0x00}); }
};

inline Bytes File(const std::vector<Track>& tracks, uint16_t format = 1,
                  uint16_t division = kDivision) {
  Bytes b = {'M', 'T', 'h', 'd'};
  Be32(b, 6);
  b.insert(b.end(), {static_cast<uint8_t>(format >> 8), static_cast<uint8_t>(format),
                     static_cast<uint8_t>(tracks.size() >> 8), static_cast<uint8_t>(tracks.size()),
                     static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division)});
  for (const Track& t : tracks) {
    b.insert(b.end(), {'M', 'T', 'r', 'k'});
    Be32(b, static_cast<uint32_t>(t.b.size()));
    b.insert(b.end(), t.b.begin(), t.b.end());
  }
  return b;
}

// A piece of `seconds` seconds whose note `key` (piano, channel `ch`) sounds for its first
// `noteSeconds`.
inline Bytes OneNote(double seconds, double noteSeconds, int key = 60, int ch = 0) {
  const uint32_t len = static_cast<uint32_t>(std::lround(seconds * kTicksPerSecond));
  const uint32_t note = static_cast<uint32_t>(std::lround(noteSeconds * kTicksPerSecond));
  Track t;
  t.Program(0, ch, 0).On(0, ch, key).Off(note, ch, key).End(len - note);
  return File({t}, 0);
}

}  // namespace smf
