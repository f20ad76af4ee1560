#include "platform/midi_file.h"

#include <algorithm>

namespace midi {

namespace {

// Positions are kept below this many samples (some 3 million years), so sums of positions and
// lengths never overflow.
constexpr int64_t kMaxSamples = int64_t{1} << 62;
// Bytes of a chunk header ("MThd" or "MTrk" and a 32-bit length) and of the header's fields.
constexpr size_t kChunkHeaderBytes = 8;
constexpr uint32_t kHeaderFieldBytes = 6;
// A variable-length quantity has at most four bytes (28 bits).
constexpr int kMaxVarLenBytes = 4;
// The SMPTE frame rates a division may name (29 stands for 29.97 drop-frame, counted as 30).
constexpr int kSmpteRates[] = {24, 25, 29, 30};
// Payloads of sysex messages kept in all: more than any synthesizer set-up needs, and a bound
// on what a hostile file can make us copy.
constexpr size_t kMaxSysexBytes = 1 << 20;

uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Reads the track chunk [p, end) into `out`; false when anything in it is damaged.
class TrackReader {
 public:
  TrackReader(const uint8_t* p, const uint8_t* end) : p_(p), end_(end) {}

  bool VarLen(uint32_t& value) {
    value = 0;
    for (int i = 0; i < kMaxVarLenBytes; ++i) {
      if (p_ == end_) return false;
      uint8_t b = *p_++;
      value = value << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) return true;
    }
    return false;
  }
  bool Byte(uint8_t& b) {
    if (p_ == end_) return false;
    b = *p_++;
    return true;
  }
  bool DataByte(uint8_t& b) { return Byte(b) && b < 0x80; }
  bool Take(uint32_t n, const uint8_t*& at) {
    if (n > static_cast<size_t>(end_ - p_)) return false;
    at = p_;
    p_ += n;
    return true;
  }
  bool AtEnd() const { return p_ == end_; }
  const uint8_t* Pos() const { return p_; }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

bool Fail(std::string* why, const char* text) {
  if (why != nullptr) *why = text;
  return false;
}

bool ReadTrack(const uint8_t* p, const uint8_t* end, Song& song, int64_t& trackEnd,
               std::string* why) {
  TrackReader r(p, end);
  int64_t tick = 0;
  uint8_t running = 0;
  while (!r.AtEnd()) {
    uint32_t delta = 0;
    if (!r.VarLen(delta)) return Fail(why, "bad delta time");
    tick += delta;
    uint8_t b = 0;
    if (!r.Byte(b)) return Fail(why, "event cut short");
    uint8_t status = b;
    bool haveFirst = false;
    if (b < 0x80) {
      if (running == 0) return Fail(why, "data byte without a status");
      status = running;
      haveFirst = true;
    }
    if (status < 0xF0) {
      running = status;
      Event e;
      e.tick = tick;
      e.status = status;
      if (haveFirst) {
        e.data1 = b;
      } else if (!r.DataByte(e.data1)) {
        return Fail(why, "bad channel message");
      }
      const uint8_t kind = status & 0xF0;
      if (kind != 0xC0 && kind != 0xD0 && !r.DataByte(e.data2)) {
        return Fail(why, "bad channel message");
      }
      song.events.push_back(e);
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      uint32_t len = 0;
      const uint8_t* at = nullptr;
      if (!r.VarLen(len) || !r.Take(len, at)) return Fail(why, "bad system exclusive message");
      // A continuation packet (0xF7) carries no complete message: it is not sent.
      if (status == 0xF0) {
        uint32_t n = len;
        if (n > 0 && at[n - 1] == 0xF7) --n;
        if (song.sysex.size() + n > kMaxSysexBytes) return Fail(why, "too much system exclusive data");
        Event e;
        e.tick = tick;
        e.status = 0xF0;
        e.sysexOffset = static_cast<uint32_t>(song.sysex.size());
        e.sysexLength = n;
        song.sysex.insert(song.sysex.end(), at, at + n);
        song.events.push_back(e);
      }
      continue;
    }
    if (status == 0xFF) {
      uint8_t type = 0;
      uint32_t len = 0;
      const uint8_t* at = nullptr;
      if (!r.Byte(type) || !r.VarLen(len) || !r.Take(len, at)) return Fail(why, "bad meta event");
      if (type == 0x2F) break;  // end of track: what follows in the chunk is not played
      if (type == 0x51 && len == 3) {
        uint32_t us = static_cast<uint32_t>(at[0]) << 16 | static_cast<uint32_t>(at[1]) << 8 | at[2];
        song.tempo.push_back({tick, std::max<uint32_t>(us, 1)});
      }
      continue;
    }
    return Fail(why, "system message inside a track");
  }
  trackEnd = tick;
  return true;
}

int64_t ClampSamples(__int128 v) { return v > kMaxSamples ? kMaxSamples : static_cast<int64_t>(v); }

}  // namespace

int64_t Song::SampleAt(int64_t tick) const {
  if (tick <= 0) return 0;
  if (ticksPerSecond > 0) {
    return ClampSamples(static_cast<__int128>(tick) * kSampleRate / ticksPerSecond);
  }
  // The last change at or before the tick; the map always starts with one at tick 0.
  auto it = std::upper_bound(tempo.begin(), tempo.end(), tick,
                             [](int64_t t, const TempoChange& c) { return t < c.tick; });
  __int128 samples = 0;
  int64_t from = 0;
  uint32_t us = kDefaultMicrosPerQuarter;
  for (auto c = tempo.begin(); c != it; ++c) {
    samples += static_cast<__int128>(c->tick - from) * us * kSampleRate;
    from = c->tick;
    us = c->microsPerQuarter;
  }
  samples += static_cast<__int128>(tick - from) * us * kSampleRate;
  return ClampSamples(samples / (static_cast<__int128>(ticksPerQuarter) * 1000000));
}

int64_t Song::TicksOfMusicTime(int64_t musicTime) const {
  return static_cast<int64_t>(static_cast<__int128>(musicTime) * ticksPerQuarter /
                              kMusicTimePerQuarter);
}

int64_t Song::MusicTimeOfTicks(int64_t ticks) const {
  return static_cast<int64_t>(static_cast<__int128>(ticks) * kMusicTimePerQuarter /
                              ticksPerQuarter);
}

std::shared_ptr<const Song> ParseSong(const uint8_t* data, size_t size, std::string* why) {
  if (data == nullptr || size < kChunkHeaderBytes + kHeaderFieldBytes ||
      std::string(reinterpret_cast<const char*>(data), 4) != "MThd") {
    Fail(why, "no MIDI header");
    return nullptr;
  }
  const uint32_t headerLen = Be32(data + 4);
  if (headerLen < kHeaderFieldBytes || headerLen > size - kChunkHeaderBytes) {
    Fail(why, "bad MIDI header");
    return nullptr;
  }
  auto song = std::make_shared<Song>();
  song->format = Be16(data + 8);
  const uint16_t division = Be16(data + 12);
  if (song->format > 2) {
    Fail(why, "unknown MIDI file format");
    return nullptr;
  }
  if (division & 0x8000) {
    const int fps = -static_cast<int8_t>(division >> 8);
    const int perFrame = division & 0xFF;
    if (std::find(std::begin(kSmpteRates), std::end(kSmpteRates), fps) == std::end(kSmpteRates) ||
        perFrame == 0) {
      Fail(why, "bad SMPTE division");
      return nullptr;
    }
    song->ticksPerSecond = static_cast<int64_t>(fps == 29 ? 30 : fps) * perFrame;
    song->ticksPerQuarter = std::max<int64_t>(song->ticksPerSecond / 2, 1);
  } else {
    if (division == 0) {
      Fail(why, "division of zero");
      return nullptr;
    }
    song->ticksPerQuarter = division;
  }

  // Tracks of format 2 are played together, like those of format 1.
  size_t pos = kChunkHeaderBytes + headerLen;
  while (size - pos >= kChunkHeaderBytes) {
    const uint8_t* chunk = data + pos;
    const uint32_t len = Be32(chunk + 4);
    if (len > size - pos - kChunkHeaderBytes) {
      Fail(why, "chunk runs past the end of the file");
      return nullptr;
    }
    const uint8_t* body = chunk + kChunkHeaderBytes;
    // Chunks of other types are skipped, as the file format asks.
    if (std::string(reinterpret_cast<const char*>(chunk), 4) == "MTrk") {
      int64_t trackEnd = 0;
      if (!ReadTrack(body, body + len, *song, trackEnd, why)) return nullptr;
      song->lengthTicks = std::max(song->lengthTicks, trackEnd);
      ++song->trackCount;
    }
    pos += kChunkHeaderBytes + len;
  }
  if (song->trackCount == 0) {
    Fail(why, "no track");
    return nullptr;
  }

  // Tracks were appended one after another: a stable sort by tick keeps track and file order
  // among events of the same tick.
  auto byTick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
  std::stable_sort(song->events.begin(), song->events.end(), byTick);
  if (song->ticksPerSecond > 0) {
    song->tempo.clear();  // SMPTE time keeps no tempo
  } else {
    std::stable_sort(song->tempo.begin(), song->tempo.end(), byTick);
    if (song->tempo.empty() || song->tempo.front().tick != 0) {
      song->tempo.insert(song->tempo.begin(), TempoChange{0, kDefaultMicrosPerQuarter});
    }
  }
  // Event times in one walk over the tempo map (SampleAt per event would be quadratic).
  if (song->ticksPerSecond > 0) {
    for (Event& e : song->events) e.sample = song->SampleAt(e.tick);
  } else {
    __int128 base = 0;  // samples x ticksPerQuarter x 1000000 at `from`
    int64_t from = 0;
    uint32_t us = kDefaultMicrosPerQuarter;
    size_t next = 0;
    const __int128 unit = static_cast<__int128>(song->ticksPerQuarter) * 1000000;
    auto advance = [&](int64_t tick) {
      while (next < song->tempo.size() && song->tempo[next].tick <= tick) {
        base += static_cast<__int128>(song->tempo[next].tick - from) * us * kSampleRate;
        from = song->tempo[next].tick;
        us = song->tempo[next].microsPerQuarter;
        ++next;
      }
      return ClampSamples((base + static_cast<__int128>(tick - from) * us * kSampleRate) / unit);
    };
    for (Event& e : song->events) e.sample = advance(e.tick);
  }
  song->lengthSamples = song->SampleAt(song->lengthTicks);
  return song;
}

}  // namespace midi
