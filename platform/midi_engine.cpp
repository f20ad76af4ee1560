/*
 * Plays parsed MIDI songs through one FluidSynth synthesizer and adds the sound to the mixer's
 * buffer. Play copies a segment's loop settings into a PlayState and queues it in plays_; MixInto
 * then renders in chunks that end at the nearest event, loop end or song end, and StepLocked sends
 * what is due between chunks. The 32 synthesizer channels form two groups of 16, one for the
 * single primary play and one shared by the secondary plays. mutex_ guards plays_ and the
 * synthesizer, and methods ending in Locked expect it to be held once the engine is attached to a
 * device.
 */
#include "platform/midi_engine.h"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>

namespace midi {

namespace {

// Channels of one group (a General MIDI set), and the synthesizer's two groups.
constexpr int kGroupChannels = 16;
constexpr int kSynthChannels = 2 * kGroupChannels;
// Channels count from 0 here, so this is the one MIDI users call channel 10. In the second group
// it is synthesizer channel 16 + 9 = 25.
constexpr int kDrumChannel = 9;
// The synthesizer's output level: loud enough beside the sound effects, with headroom for
// dense pieces before the 16-bit output clips.
constexpr double kSynthGain = 0.4;
// Once nothing plays and no voice sounds, the reverb's tail has died out within this many
// frames; after them the idle synthesizer is not rendered.
constexpr int64_t kIdleTailFrames = 2 * kSampleRate;
// FluidSynth lines kept until someone takes them; more are dropped.
constexpr size_t kMaxLogLines = 64;

// Controller values of a channel at the start of a piece (General MIDI defaults).
constexpr int kDefaultVolume = 100;
constexpr int kDefaultPan = 64;
constexpr int kDefaultExpression = 127;
constexpr int kDefaultReverbSend = 40;
constexpr int kPitchBendCentre = 8192;
constexpr int kDefaultBendRange = 2;

std::mutex g_logMutex;
std::deque<std::string> g_logLines;

void OnFluidLog(int level, const char* message, void*) {
  // Lower levels are more severe, so this keeps panics and errors and drops warnings and chatter.
  // When the list is full the oldest lines stay, as the first error usually explains the later
  // ones.
  if (level > FLUID_ERR || message == nullptr) return;
  std::lock_guard guard(g_logMutex);
  if (g_logLines.size() < kMaxLogLines) g_logLines.emplace_back(message);
}

// FluidSynth writes to stderr until told otherwise; every entry point that makes FluidSynth
// objects calls this first.
void RouteFluidLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
      fluid_set_log_function(level, &OnFluidLog, nullptr);
    }
  });
}

// Starts at 1, so the 0 of a fresh PlayState matches no segment. Plays are matched by this id and
// not by address, which a later segment could reuse.
std::atomic<uint64_t> g_nextSegmentId{1};

// Messages that reset a whole synthesizer (General MIDI on and off, the GS reset, XG system
// on), given without their leading 0xF0 and trailing 0xF7.
bool IsResetSysex(const uint8_t* d, uint32_t n) {
  // The length is tested first, so no byte is read beyond a short message. The second byte is a
  // device number and is ignored: 7E 7F 09 01 and 7E 00 09 03 both match.
  if (n == 4 && d[0] == 0x7E && d[2] == 0x09 && d[3] >= 0x01 && d[3] <= 0x03) return true;
  static const uint8_t kGs[] = {0x41, 0x00, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41};
  // Compares the first byte, then everything from the third on; the second is again the device
  // number, and its entry in the table is just a filler.
  if (n == sizeof kGs && d[0] == kGs[0] && std::equal(kGs + 2, kGs + sizeof kGs, d + 2)) return true;
  static const uint8_t kXg[] = {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00};
  // Only the high half of the second byte is fixed, so 0x10 to 0x1F are all accepted.
  return n == sizeof kXg && d[0] == kXg[0] && (d[1] & 0xF0) == 0x10 &&
         std::equal(kXg + 2, kXg + sizeof kXg, d + 2);
}

}  // namespace

std::string SoundFontPath() {
  const char* env = std::getenv("QVLAR_SOUNDFONT");
  // A variable that is set but empty counts as unset.
  return env != nullptr && *env != '\0' ? env : kDefaultSoundFont;
}

// Hands the lines over and empties the list, which makes room for new ones.
std::vector<std::string> TakeLogLines() {
  std::lock_guard guard(g_logMutex);
  std::vector<std::string> out(g_logLines.begin(), g_logLines.end());
  g_logLines.clear();
  return out;
}

// ---- Segment ----

Segment::Segment(std::shared_ptr<const Song> song)
    : song_(std::move(song)), id_(g_nextSegmentId.fetch_add(1)) {}

std::unique_ptr<Segment> Segment::Load(const uint8_t* data, size_t size, std::string* why) {
  auto song = ParseSong(data, size, why);
  if (!song) return nullptr;
  return std::unique_ptr<Segment>(new Segment(std::move(song)));
}

int64_t Segment::LengthMusicTime() const { return song_->MusicTimeOfTicks(song_->lengthTicks); }

// Takes 0, 0 as "the whole song", which Play resolves to the song's length; any other pair must
// satisfy 0 <= start < end <= length, so 5, 5 is refused. A refused pair leaves the old points in
// place, and plays already running keep the points they started with.
bool Segment::SetLoopPoints(int64_t start, int64_t end) {
  if (!(start == 0 && end == 0) && !(start >= 0 && start < end && end <= LengthMusicTime())) {
    return false;
  }
  loopStart_ = start;
  loopEnd_ = end;
  return true;
}

// ---- Engine ----

struct Engine::Synth {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  ~Synth() {
    // The synthesizer goes first because it still uses its settings. Either pointer can be null
    // when Open gave up halfway.
    if (synth != nullptr) delete_fluid_synth(synth);
    if (settings != nullptr) delete_fluid_settings(settings);
  }
};

// One play of a segment: where it is, how often it still loops, and the notes it holds.
struct Engine::PlayState {
  uint64_t segmentId = 0;
  std::shared_ptr<const Song> song;
  int group = kPrimary;
  int64_t pos = 0;  // output samples from the song's start
  // All events before this index have been sent in the current pass.
  size_t next = 0;  // the next event
  // Counts down at each jump back, so 2 repeats make the loop sound three times.
  uint32_t repeatsLeft = 0;
  // While the play loops, the end is exclusive: events at loopEndTick itself wait until the last
  // pass.
  int64_t loopStartTick = 0, loopEndTick = 0;
  int64_t loopStartSample = 0, loopEndSample = 0;
  size_t loopStartIndex = 0;
  // Events and loop jumps this play may still make in the current MixInto call; running out ends
  // the play.
  int budget = 0;
  // One bit for each of the 128 keys on each channel. The notes are kept per play, since secondary
  // plays share channels and ending one must send note-offs just for the keys it holds.
  uint64_t notes[kGroupChannels][2] = {};
  uint16_t sustained = 0;

  // A loop without length counts as no loop; jumping back in it would make no progress.
  bool Looping() const { return repeatsLeft > 0 && loopEndSample > loopStartSample; }
  void SetNote(int ch, int key, bool on) {
    // Bits 0-5 of the key pick the bit and bit 6 the word: key 100 is bit 36 of word 1. Keys must
    // be below 128, or the index leaves the array.
    uint64_t bit = uint64_t{1} << (key & 63);
    if (on) {
      notes[ch][key >> 6] |= bit;
    } else {
      notes[ch][key >> 6] &= ~bit;
    }
  }
};

Engine::Engine() = default;

// Returns null when FluidSynth cannot create its settings or the synthesizer. device_ is still
// null then, so the destructor does not try to detach.
std::unique_ptr<Engine> Engine::Open(snd::Device* device, const std::string& soundFont) {
  RouteFluidLog();
  std::unique_ptr<Engine> e(new Engine);
  e->synth_ = std::make_unique<Synth>();
  Synth& s = *e->synth_;
  s.settings = new_fluid_settings();
  if (s.settings == nullptr) return nullptr;
  fluid_settings_setnum(s.settings, "synth.sample-rate", static_cast<double>(kSampleRate));
  fluid_settings_setint(s.settings, "synth.midi-channels", kSynthChannels);
  fluid_settings_setnum(s.settings, "synth.gain", kSynthGain);
  // No locked pages and no worker threads: the mixer's thread renders everything.
  fluid_settings_setint(s.settings, "synth.lock-memory", 0);
  fluid_settings_setint(s.settings, "synth.cpu-cores", 1);
  s.synth = new_fluid_synth(s.settings);
  if (s.synth == nullptr) return nullptr;
  if (!soundFont.empty()) {
    int id = fluid_synth_sfload(s.synth, soundFont.c_str(), 1);
    // A sound font that fails to load does not fail Open: the engine is returned with the id at
    // -1.
    e->soundFontId_ = id == FLUID_FAILED ? -1 : id;
  }
  // Done after the font is loaded, so that the program changes find its presets. No lock is needed
  // yet, as no other thread knows the engine.
  for (int g = 0; g < 2; ++g) e->ResetGroupLocked(g);
  // Attached last: from here on the mixer's thread may render it.
  e->device_ = device;
  if (device != nullptr) device->AttachSource(e.get());
  return e;
}

Engine::~Engine() {
  // Detached before the members are destroyed, since the mixer's thread renders from them.
  if (device_ != nullptr) device_->DetachSource(this);
}

void Engine::ResetGroupLocked(int group) {
  fluid_synth_t* fs = synth_->synth;
  for (int ch = 0; ch < kGroupChannels; ++ch) {
    const int c = group * kGroupChannels + ch;
    fluid_synth_set_channel_type(fs, c, ch == kDrumChannel ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
    fluid_synth_cc(fs, c, 123, 0);  // all notes off: they release as usual
    fluid_synth_cc(fs, c, 121, 0);  // reset all controllers
    // Controllers 0 and 32 select the bank, which takes effect with the program change at the end
    // of this loop. Resetting all controllers leaves bank, volume, pan and reverb send alone, so
    // they are set one by one.
    fluid_synth_cc(fs, c, 0, 0);
    fluid_synth_cc(fs, c, 32, 0);
    fluid_synth_cc(fs, c, 7, kDefaultVolume);
    fluid_synth_cc(fs, c, 10, kDefaultPan);
    fluid_synth_cc(fs, c, 11, kDefaultExpression);
    fluid_synth_cc(fs, c, 91, kDefaultReverbSend);
    fluid_synth_cc(fs, c, 93, 0);
    fluid_synth_pitch_bend(fs, c, kPitchBendCentre);
    fluid_synth_pitch_wheel_sens(fs, c, kDefaultBendRange);
    fluid_synth_program_change(fs, c, 0);
  }
}

void Engine::ReleaseNotesLocked(PlayState& p) {
  fluid_synth_t* fs = synth_->synth;
  for (int ch = 0; ch < kGroupChannels; ++ch) {
    const int c = p.group * kGroupChannels + ch;
    for (int half = 0; half < 2; ++half) {
      // Each round releases the lowest set bit and bits &= bits - 1 clears it, so the loop runs
      // once per held note. Bit 36 in the upper half is key 64 + 36 = 100.
      for (uint64_t bits = p.notes[ch][half]; bits != 0; bits &= bits - 1) {
        fluid_synth_noteoff(fs, c, half * 64 + __builtin_ctzll(bits));
      }
      p.notes[ch][half] = 0;
    }
  }
}

// Releases the notes first and then lifts the pedals this play pressed, without which the released
// notes would ring on. The caller removes the play from plays_.
void Engine::EndPlayLocked(PlayState& p) {
  ReleaseNotesLocked(p);
  for (int ch = 0; ch < kGroupChannels; ++ch) {
    if (p.sustained & (1u << ch)) fluid_synth_cc(synth_->synth, p.group * kGroupChannels + ch, 64, 0);
  }
  p.sustained = 0;
}

void Engine::SendLocked(PlayState& p, const Event& e) {
  fluid_synth_t* fs = synth_->synth;
  // System exclusive events carry no channel, so they are dealt with before the status byte is
  // split. One that is no reset is dropped for a secondary play.
  if (e.status == 0xF0) {
    const uint8_t* d = p.song->sysex.data() + e.sysexOffset;
    if (IsResetSysex(d, e.sysexLength)) {
      // A reset resets only the play's own group: a secondary piece's reset at its start must
      // not take the primary piece's instruments away.
      ResetGroupLocked(p.group);
    } else if (p.group == kPrimary && e.sysexLength > 0) {
      // Other messages address channels 0-15 (the primary group) by their own numbering.
      fluid_synth_sysex(fs, reinterpret_cast<const char*>(d), static_cast<int>(e.sysexLength),
                        nullptr, nullptr, nullptr, 0);
    }
    return;
  }
  const int ch = e.status & 0x0F;
  const int c = p.group * kGroupChannels + ch;
  switch (e.status & 0xF0) {
    case 0x80:
      fluid_synth_noteoff(fs, c, e.data1);
      p.SetNote(ch, e.data1, false);
      break;
    case 0x90:
      // A note-on with velocity 0 is a note-off by the MIDI standard.
      if (e.data2 == 0) {
        fluid_synth_noteoff(fs, c, e.data1);
        p.SetNote(ch, e.data1, false);
      } else {
        fluid_synth_noteon(fs, c, e.data1, e.data2);
        p.SetNote(ch, e.data1, true);
      }
      break;
    case 0xA0:
      fluid_synth_key_pressure(fs, c, e.data1, e.data2);
      break;
    case 0xB0:
      fluid_synth_cc(fs, c, e.data1, e.data2);
      // Controller 64 is the sustain pedal, down from 64 upwards. It is tracked so that
      // EndPlayLocked can lift it.
      if (e.data1 == 64) {
        if (e.data2 >= 64) {
          p.sustained |= static_cast<uint16_t>(1u << ch);
        } else {
          p.sustained &= static_cast<uint16_t>(~(1u << ch));
        }
      } else if (e.data1 == 120 || e.data1 == 123) {
        p.notes[ch][0] = p.notes[ch][1] = 0;
      }
      break;
    case 0xC0:
      fluid_synth_program_change(fs, c, e.data1);
      break;
    case 0xD0:
      fluid_synth_channel_pressure(fs, c, e.data1);
      break;
    case 0xE0:
      // Two 7-bit halves, the low one first: data 0 and 64 give 64 << 7 = 8192, the centre.
      fluid_synth_pitch_bend(fs, c, e.data1 | e.data2 << 7);
      break;
    default:
      break;
  }
}

// Sends everything due at the play's position, jumping back at the loop end, and sets untilNext to
// the samples that can be rendered before something else is due. At position 1000, with the next
// event at 1300 and the end at 5000, that is 300. False means that the play is over or its budget
// is spent, and MixInto then removes it.
bool Engine::StepLocked(PlayState& p, int64_t& untilNext) {
  const Song& s = *p.song;
  const size_t n = s.events.size();
  for (;;) {
    if (p.budget <= 0) return false;
    const bool looping = p.Looping();
    if (looping && p.pos >= p.loopEndSample) {
      // Notes still held at the loop end are released: their note-offs lie beyond it.
      ReleaseNotesLocked(p);
      p.pos = p.loopStartSample;
      p.next = p.loopStartIndex;
      --p.repeatsLeft;
      // A jump costs budget as well, so a tiny loop without events cannot keep one mix call busy
      // for long.
      --p.budget;
      continue;
    }
    while (p.next < n && s.events[p.next].sample <= p.pos &&
           (!looping || s.events[p.next].tick < p.loopEndTick)) {
      if (p.budget-- <= 0) return false;
      SendLocked(p, s.events[p.next++]);
    }
    // On the last pass looping is false, so the play runs on past the loop end to the end of the
    // song.
    int64_t boundary = looping ? p.loopEndSample : s.lengthSamples;
    if (p.next < n && (!looping || s.events[p.next].tick < p.loopEndTick)) {
      boundary = std::min(boundary, s.events[p.next].sample);
    }
    if (boundary <= p.pos) {
      if (!looping) return false;  // at the end (events at the very end were sent)
      continue;
    }
    untilNext = boundary - p.pos;
    return true;
  }
}

// The play is prepared before the lock is taken, which keeps the mixer's thread waiting less. It
// shares ownership of the song, so the segment may be destroyed while it still sounds. Starting
// the same segment again adds a second play unless it is primary.
void Engine::Play(const Segment& segment, bool primary) {
  auto p = std::make_unique<PlayState>();
  const Song& s = *segment.GetSong();
  p->segmentId = segment.Id();
  p->song = segment.GetSong();
  p->group = primary ? kPrimary : kSecondary;
  p->repeatsLeft = segment.GetRepeats();
  if (segment.GetLoopStart() == 0 && segment.GetLoopEnd() == 0) {
    p->loopStartTick = 0;
    p->loopEndTick = s.lengthTicks;
  } else {
    p->loopStartTick = s.TicksOfMusicTime(segment.GetLoopStart());
    p->loopEndTick = s.TicksOfMusicTime(segment.GetLoopEnd());
  }
  p->loopStartSample = s.SampleAt(p->loopStartTick);
  p->loopEndSample = s.SampleAt(p->loopEndTick);
  // The first event at or after the loop start, found by binary search, which needs the events
  // sorted by tick. Events before it are not sent again on a jump.
  p->loopStartIndex =
      static_cast<size_t>(std::lower_bound(s.events.begin(), s.events.end(), p->loopStartTick,
                                           [](const Event& e, int64_t t) { return e.tick < t; }) -
                          s.events.begin());

  std::lock_guard guard(mutex_);
  // A new primary play replaces the old one at once.
  if (primary) {
    for (auto it = plays_.begin(); it != plays_.end();) {
      if ((*it)->group == kPrimary) {
        EndPlayLocked(**it);
        it = plays_.erase(it);
      } else {
        ++it;
      }
    }
  } else if (plays_.size() >= kMaxPlays) {
    // New plays are appended, so the first secondary one found is the oldest. The primary play
    // counts towards kMaxPlays but is never dropped for a secondary one.
    auto oldest = std::find_if(plays_.begin(), plays_.end(),
                               [](const auto& q) { return q->group == kSecondary; });
    if (oldest != plays_.end()) {
      EndPlayLocked(**oldest);
      plays_.erase(oldest);
    }
  }
  // Checked after the removals above. Resetting while another play uses the group would release
  // its notes and take its instruments away.
  const bool groupIdle = std::none_of(plays_.begin(), plays_.end(),
                                      [&](const auto& q) { return q->group == p->group; });
  if (groupIdle) ResetGroupLocked(p->group);
  idleFrames_ = 0;
  plays_.push_back(std::move(p));
}

// Ends every play of the segment in both groups. Their notes fade out by themselves, as MixInto
// goes on rendering while voices sound.
void Engine::Stop(const Segment& segment) {
  std::lock_guard guard(mutex_);
  for (auto it = plays_.begin(); it != plays_.end();) {
    if ((*it)->segmentId == segment.Id()) {
      EndPlayLocked(**it);
      it = plays_.erase(it);
    } else {
      ++it;
    }
  }
}

void Engine::StopAll() {
  std::lock_guard guard(mutex_);
  for (auto& p : plays_) EndPlayLocked(*p);
  plays_.clear();
}

// PlayCount takes the lock, so this must not be called with mutex_ held. A song that reaches its
// end counts as playing until the next MixInto removes it.
bool Engine::IsPlaying(const Segment& segment) { return PlayCount(segment) > 0; }

size_t Engine::PlayCount(const Segment& segment) {
  std::lock_guard guard(mutex_);
  return static_cast<size_t>(std::count_if(plays_.begin(), plays_.end(), [&](const auto& p) {
    return p->segmentId == segment.Id();
  }));
}

// The gain applies to the whole output of the engine, from the next MixInto call on.
void Engine::SetVolume(int hundredthsDb) {
  std::lock_guard guard(mutex_);
  gain_ = snd::GainOfVolume(std::clamp(hundredthsDb, snd::kVolumeMin, snd::kVolumeMax));
}

// Adds to the buffer and does not overwrite it: mix holds frames pairs of left and right samples,
// already filled by other sources or cleared.
void Engine::MixInto(float* mix, int frames) {
  if (frames <= 0) return;
  std::lock_guard guard(mutex_);
  fluid_synth_t* fs = synth_->synth;
  if (plays_.empty()) {
    if (fluid_synth_get_active_voice_count(fs) == 0) {
      idleFrames_ += frames;
      // Returning early leaves mix as it is. The count stays above the limit until Play sets it
      // back to 0.
      if (idleFrames_ > kIdleTailFrames) return;
    } else {
      idleFrames_ = 0;
    }
  }
  // The buffers only grow, so memory is allocated just when a call asks for more frames than any
  // before.
  if (left_.size() < static_cast<size_t>(frames)) {
    left_.resize(static_cast<size_t>(frames));
    right_.resize(static_cast<size_t>(frames));
  }
  for (auto& p : plays_) p->budget = kMaxEventsPerMix;
  int done = 0;
  while (done < frames) {
    // All plays share one synthesizer, so each is stepped before rendering and the shortest wait
    // sets the chunk. With 512 frames wanted and an event 200 samples ahead, 200 are rendered, the
    // event is sent, and up to 312 follow. StepLocked never returns true with a wait of 0, so the
    // loop always advances.
    int64_t chunk = frames - done;
    for (auto it = plays_.begin(); it != plays_.end();) {
      int64_t until = 0;
      if (!StepLocked(**it, until)) {
        EndPlayLocked(**it);
        it = plays_.erase(it);
        continue;
      }
      chunk = std::min(chunk, until);
      ++it;
    }
    const int c = static_cast<int>(chunk);
    // Runs with no plays left too, so that released notes and reverb can fade. The offset done
    // places each chunk after the previous one.
    fluid_synth_write_float(fs, c, left_.data(), done, 1, right_.data(), done, 1);
    // Every play moves by the same amount, which keeps them in step with the samples rendered.
    for (auto& p : plays_) p->pos += chunk;
    done += c;
  }
  for (int i = 0; i < frames; ++i) {
    mix[2 * i] += left_[static_cast<size_t>(i)] * gain_;
    mix[2 * i + 1] += right_[static_cast<size_t>(i)] * gain_;
  }
}

}  // namespace midi
