// The mixer rendered into memory: exact samples, the volume law, looping, conversions of rate,
// channels and sample size, notifications in order, and mixing sources.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/snd_device.h"

namespace {

using snd::Buffer;
using snd::Device;
using snd::PcmFormat;

// Makes a buffer exactly as large as the bytes and fills it through one lock over its whole size,
// which must be released before another lock can be taken.
std::unique_ptr<Buffer> MakeBuffer(Device& dev, const PcmFormat& f, const std::vector<uint8_t>& bytes) {
  auto b = dev.CreateBuffer(f, static_cast<uint32_t>(bytes.size()));
  EXPECT_NE(b, nullptr);
  uint8_t* p = b->Lock(0, b->Size());
  EXPECT_NE(p, nullptr);
  std::memcpy(p, bytes.data(), bytes.size());
  b->Unlock();
  return b;
}

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out(samples.size() * 2);
  std::memcpy(out.data(), samples.data(), out.size());
  return out;
}

// Gives interleaved stereo, two samples a frame. The filler 12345 makes a sample the mixer failed
// to write differ from silence.
std::vector<int16_t> Render(Device& dev, int frames) {
  std::vector<int16_t> out(frames * 2, 12345);
  dev.Render(out.data(), frames);
  return out;
}

// The eight samples are four stereo frames and six are rendered, so the last two frames must be
// silent. Playing to the end also takes the cursor back to 0 and signals the stop offset.
TEST(SndMixer, StaticBufferAtVolumeZeroGivesItsExactSamplesThenStops) {
  auto dev = Device::OpenManual();
  std::vector<int16_t> s = {1, -1, 32767, -32768, 1000, -2000, 7, 8};
  auto b = MakeBuffer(*dev, PcmFormat::Pcm(2, 44100, 16), Pcm16(s));
  plat::EventGroup events(1);
  ASSERT_TRUE(b->SetNotifications({{snd::kOffsetStop, events.Get(0)}}));
  b->Play(false);
  auto out = Render(*dev, 6);
  std::vector<int16_t> want = s;
  want.insert(want.end(), {0, 0, 0, 0});
  EXPECT_EQ(out, want);
  EXPECT_FALSE(b->IsPlaying());
  EXPECT_EQ(b->Position(), 0u);
  EXPECT_EQ(events.WaitAny(), 0);  // the stop
}

// The gain is 10^(volume / 2000): -600 gives 10^-0.3 = 0.501187. At -10000 the law would still
// give 0.00001, but the lowest volume is full silence, hence the exact 0.
TEST(SndMixer, VolumeLawIsTenToTheVolumeOverTwoThousand) {
  struct Case { int volume; double gain; };
  for (Case c : {Case{0, 1.0}, Case{-600, 0.501187}, Case{-2000, 0.1}, Case{-6000, 0.001},
                 Case{-9999, 1.00115e-5}, Case{-10000, 0.0}}) {
    // The tolerance is relative, so at a gain of 0 it is 0 as well and the value must match
    // exactly.
    EXPECT_NEAR(snd::GainOfVolume(c.volume), c.gain, c.gain * 1e-5) << c.volume;
  }
  EXPECT_EQ(snd::GainOfVolume(-10000), 0.0f);
  EXPECT_EQ(snd::GainOfVolume(0), 1.0f);

  auto dev = Device::OpenManual();
  auto b = MakeBuffer(*dev, PcmFormat::Pcm(2, 44100, 16), Pcm16({16384, -16384, 16384, -16384}));
  EXPECT_TRUE(b->SetVolume(-600));
  EXPECT_EQ(b->Volume(), -600);
  // The range is -10000 to 0; a volume outside it is refused and the one set before stays in
  // force.
  EXPECT_FALSE(b->SetVolume(1));
  EXPECT_FALSE(b->SetVolume(-10001));
  EXPECT_EQ(b->Volume(), -600);
  b->Play(true);
  auto out = Render(*dev, 1);
  EXPECT_EQ(out[0], 8211);  // 16384 x 0.501187
  EXPECT_EQ(out[1], -8211);
  b->SetVolume(-10000);
  out = Render(*dev, 1);
  EXPECT_EQ(out[0], 0);
}

// Positions are in bytes of the buffer's own format. Seven frames over a three-frame buffer are
// two full loops and one frame, and a mono 16-bit frame has 2 bytes, so the cursor stands at 2.
TEST(SndMixer, LoopingBufferWrapsAndKeepsItsCursor) {
  auto dev = Device::OpenManual();
  auto b = MakeBuffer(*dev, PcmFormat::Pcm(1, 44100, 16), Pcm16({10, 20, 30}));
  b->Play(true);
  auto out = Render(*dev, 7);
  EXPECT_EQ(out, (std::vector<int16_t>{10, 10, 20, 20, 30, 30, 10, 10, 20, 20, 30, 30, 10, 10}));
  EXPECT_TRUE(b->IsPlaying());
  EXPECT_EQ(b->Position(), 2u);  // one frame past the second wrap
  b->Stop();
  EXPECT_EQ(b->Position(), 2u);
  EXPECT_EQ(Render(*dev, 1), (std::vector<int16_t>{0, 0}));
  // Play goes on from where Stop left the cursor, so the first sample heard is 20, not 10.
  b->Play(false);
  EXPECT_EQ(Render(*dev, 3), (std::vector<int16_t>{20, 20, 30, 30, 0, 0}));
}

// Eight-bit samples are unsigned around 0x80 and come out as (value - 128) x 256: 0xFF gives 127 x
// 256 = 32512 and 0x00 gives -32768. A mono sample goes to both sides.
TEST(SndMixer, EightBitAndMonoAreConvertedToSignedStereo) {
  auto dev = Device::OpenManual();
  auto b = MakeBuffer(*dev, PcmFormat::Pcm(1, 44100, 8), {0x80, 0xFF, 0x00, 0x81});
  b->Play(false);
  EXPECT_EQ(Render(*dev, 4),
            (std::vector<int16_t>{0, 0, 32512, 32512, -32768, -32768, 256, 256}));
  // The first buffer has played out its four frames by now, so it adds nothing to what is rendered
  // next.
  auto b2 = MakeBuffer(*dev, PcmFormat::Pcm(2, 44100, 8), {0x90, 0x70, 0x80, 0x80});
  b2->Play(false);
  EXPECT_EQ(Render(*dev, 2), (std::vector<int16_t>{4096, -4096, 0, 0}));
}

// At half the output rate each source sample covers two output frames, so the six samples fill 12
// of the 14 rendered.
TEST(SndMixer, ResamplesHalfRateByLinearInterpolation) {
  auto dev = Device::OpenManual();
  std::vector<int16_t> s = {0, 1000, 3, -3000, 5000, 101};
  auto b = MakeBuffer(*dev, PcmFormat::Pcm(1, 22050, 16), Pcm16(s));
  b->Play(false);
  auto out = Render(*dev, 14);
  // Each source sample, then the midpoint to the next (the last holds its value), then silence.
  std::vector<int16_t> want;
  for (size_t i = 0; i < s.size(); ++i) {
    int next = i + 1 < s.size() ? s[i + 1] : s[i];
    // nearbyint rounds a half to the even neighbour in the default mode: 1000 and 3 give 501.5 and
    // so 502, while 5000 and 101 give 2550.5 and so 2550. Rounding halves upwards here would
    // expect other samples.
    int mid = static_cast<int>(std::nearbyint((s[i] + next) / 2.0));
    want.insert(want.end(), {s[i], s[i], static_cast<int16_t>(mid), static_cast<int16_t>(mid)});
  }
  want.insert(want.end(), {0, 0, 0, 0});
  EXPECT_EQ(out, want);
}

// The buffer lasts one second: 44100 output frames must consume exactly 48000 source frames, so a
// rounding error that built up over the render would show as a position other than 0. Its samples
// are never written, as only the cursor is looked at.
TEST(SndMixer, OtherRatesAdvanceTheCursorInProportion) {
  auto dev = Device::OpenManual();
  auto b = dev->CreateBuffer(PcmFormat::Pcm(2, 48000, 16), 48000 * 4);
  b->Play(true);
  std::vector<int16_t> out(44100 * 2);
  dev->Render(out.data(), 44100);
  EXPECT_EQ(b->Position(), 0u);  // exactly one second later: back at the start
  dev->Render(out.data(), 22050);
  EXPECT_EQ(b->Position(), 24000u * 4);
}

// The offsets are given in the reverse of the order in which they are met, so the order of arrival
// can only come from the cursor.
TEST(SndMixer, NotificationsArriveInTheOrderTheCursorMeetsThem) {
  auto dev = Device::OpenManual();
  const uint32_t half = 400;  // bytes: 100 frames
  auto b = dev->CreateBuffer(PcmFormat::Pcm(2, 44100, 16), half * 2);
  plat::EventGroup events(3);
  ASSERT_TRUE(b->SetNotifications(
      {{snd::kOffsetStop, events.Get(2)}, {half, events.Get(1)}, {0, events.Get(0)}}));
  // An offset must lie inside the buffer, and 800 is its size. The refusal leaves the earlier
  // notifications in place, as the steps below still receive them.
  EXPECT_FALSE(b->SetNotifications({{half * 2, events.Get(0)}}));
  b->Play(true);
  std::vector<int16_t> out(350 * 2);
  std::vector<int> got;
  // The cursor goes from frame 0 to 1, to 101, past the wrap at 200 to 1 again, and then to 51.
  for (int step : {1, 100, 100, 50}) {  // the start, the half, the wrap, nothing
    dev->Render(out.data(), step);
    // The last step meets no offset, and WaitAny would block with no signal to take.
    if (step != 50) got.push_back(events.WaitAny());
  }
  EXPECT_TRUE(events.WaitQuiet(std::chrono::milliseconds(0)));
  // One render that passes the half, the wrap and the half again: an event signalled twice
  // before the waiter comes is one signal, and the order stays that of the cursor.
  dev->Render(out.data(), 300);
  // The 300 frames before this ran from frame 51 past 100, 200 and 300, signalling 1, 0 and 1
  // again. The stop adds 2, so the three waits give 1, 0 and 2.
  b->Stop();
  for (int i = 0; i < 3; ++i) got.push_back(events.WaitAny());
  EXPECT_EQ(got, (std::vector<int>{0, 1, 0, 1, 0, 2}));
  EXPECT_TRUE(events.WaitQuiet(std::chrono::milliseconds(0)));
  // Starting again where the cursor stands fires nothing until an offset is met.
  b->SetPosition(half);
  // The offset under the cursor counts as met once its frame is rendered, so one frame is enough
  // for the half. That leaves 99 frames, and the next render of 100 runs past the end.
  b->Play(false);
  dev->Render(out.data(), 1);
  EXPECT_EQ(events.WaitAny(), 1);
  dev->Render(out.data(), 100);  // plays out: the stop notification follows
  EXPECT_EQ(events.WaitAny(), 2);
}

// A buffer needs PCM of one or two channels at 8 or 16 bits, a whole number of frames (3 bytes are
// less than one 4-byte frame) and derived fields that agree with the others: a byte rate of 176399
// instead of 176400 is refused.
TEST(SndMixer, RefusesFormatsAndSizesItCannotPlay) {
  auto dev = Device::OpenManual();
  struct Case { PcmFormat f; uint32_t bytes; bool ok; };
  PcmFormat adpcm = PcmFormat::Pcm(2, 44100, 16);
  adpcm.format_tag = 2;
  PcmFormat bad_align = PcmFormat::Pcm(2, 44100, 16);
  bad_align.block_align = 2;
  PcmFormat bad_avg = PcmFormat::Pcm(2, 44100, 16);
  bad_avg.avg_bytes_per_sec = 176399;
  for (const Case& c : {Case{PcmFormat::Pcm(2, 44100, 16), 4, true},
                        Case{PcmFormat::Pcm(2, 44100, 16), 3, false},
                        Case{PcmFormat::Pcm(3, 44100, 16), 600, false},
                        Case{PcmFormat::Pcm(0, 44100, 16), 600, false},
                        Case{PcmFormat::Pcm(1, 44100, 24), 600, false},
                        Case{PcmFormat::Pcm(1, 0, 16), 600, false},
                        Case{PcmFormat::Pcm(1, 99, 16), 600, false},
                        Case{PcmFormat::Pcm(1, 200000, 16), 600, true},
                        Case{adpcm, 600, false}, Case{bad_align, 600, false},
                        Case{bad_avg, 600, false}}) {
    EXPECT_EQ(dev->CreateBuffer(c.f, c.bytes) != nullptr, c.ok)
        << c.f.channels << " " << c.f.samples_per_sec << " " << c.f.bits_per_sample;
  }
}

TEST(SndMixer, PcmFormatsOfAnyIntsHoldTheirValuesOrZero) {
  const int kMax = std::numeric_limits<int>::max();
  const int kMin = std::numeric_limits<int>::min();
  const uint32_t kMaxRate = static_cast<uint32_t>(kMax);
  // What Pcm is given; the fields it gives: channels, rate, bits, block alignment, byte rate.
  struct Case { int channels, rate, bits; uint32_t want[5]; bool supported; };
  // Each value that does not fit its field becomes 0, and so does what is derived from it. Cut to
  // 16 bits, 65538 channels would be 2 and 65552 bits would be 16, and both formats would then
  // pass as playable. In the last row 4 x 2147483647 is more than 32 bits hold, so only the byte
  // rate is 0.
  for (const Case& c : {
           Case{2, 44100, 16, {2, 44100, 16, 4, 176400}, true},
           Case{1, 22050, 8, {1, 22050, 8, 1, 22050}, true},
           // A WAVE header's 65533 channels of 58640 bits: the block does not fit its field.
           Case{65533, 16230877, 58640, {65533, 16230877, 58640, 0, 0}, false},
           Case{65535, kMax, 65535, {65535, kMaxRate, 65535, 0, 0}, false},
           // Values beyond their fields, or negative: 0, never a truncated value.
           Case{65538, 44100, 16, {0, 44100, 16, 0, 0}, false},
           Case{2, 44100, 65552, {2, 44100, 0, 0, 0}, false},
           Case{-2, 44100, -16, {0, 44100, 0, 0, 0}, false},
           Case{2, -44100, 16, {2, 0, 16, 4, 0}, false},
           Case{kMin, kMin, kMin, {0, 0, 0, 0, 0}, false},
           Case{kMax, kMax, kMax, {0, kMaxRate, 0, 0, 0}, false},
           // A byte rate past 32 bits.
           Case{2, kMax, 16, {2, kMaxRate, 16, 4, 0}, false},
       }) {
    const PcmFormat p = PcmFormat::Pcm(c.channels, c.rate, c.bits);
    const std::string what = std::to_string(c.channels) + " " + std::to_string(c.rate) + " " +
                             std::to_string(c.bits);
    EXPECT_EQ(p.format_tag, 1) << what;
    // The fields are widened to one type so that a single loop can compare them, in the order of
    // want.
    const uint32_t got[5] = {p.channels, p.samples_per_sec, p.bits_per_sample, p.block_align,
                             p.avg_bytes_per_sec};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(got[i], c.want[i]) << what << " field " << i;
    EXPECT_EQ(snd::IsSupportedFormat(p), c.supported) << what;
  }
}

TEST(SndMixer, LockRefusesRangesOutsideTheBufferAndASecondLock) {
  auto dev = Device::OpenManual();
  auto b = dev->CreateBuffer(PcmFormat::Pcm(2, 44100, 16), 16);
  // 8 + 9 ends at 17, one byte past the buffer. The next range is empty but starts outside, and is
  // refused too.
  EXPECT_EQ(b->Lock(8, 9), nullptr);
  EXPECT_EQ(b->Lock(17, 0), nullptr);
  uint8_t* p = b->Lock(8, 8);
  ASSERT_NE(p, nullptr);
  // This range does not touch the locked one: a second lock is refused wherever it lies.
  EXPECT_EQ(b->Lock(0, 4), nullptr);
  // Two bytes of 0x01 make the sample 0x0101, whichever byte comes first.
  std::memset(p, 0x01, 8);
  b->Unlock();
  b->SetPosition(8);
  b->Play(false);
  EXPECT_EQ(Render(*dev, 2), (std::vector<int16_t>{0x0101, 0x0101, 0x0101, 0x0101}));
  // The cursor must stand on a byte of the buffer, so its size is already outside, although a lock
  // may end there.
  EXPECT_FALSE(b->SetPosition(16));
}

// Adds to the mix instead of overwriting it, as the buffers and other sources share it. Full scale
// is 1.0, so a level of 0.25 becomes 0.25 x 32768 = 8192 in the output.
struct ConstantSource : snd::Source {
  float level;
  explicit ConstantSource(float l) : level(l) {}
  void MixInto(float* mix, int frames) override {
    for (int i = 0; i < frames * 2; ++i) mix[i] += level;
  }
};

// The sum is clipped after mixing: 30000 + 8192 = 38192 becomes 32767, and -100 + 8192 = 8092
// stays. The third frame has the source alone; 16384 there would mean that it was attached twice.
TEST(SndMixer, SourcesAreMixedWithTheBuffersAndClipped) {
  auto dev = Device::OpenManual();
  auto b = MakeBuffer(*dev, PcmFormat::Pcm(1, 44100, 16), Pcm16({30000, -100}));
  ConstantSource src(0.25f);
  dev->AttachSource(&src);
  dev->AttachSource(&src);  // attached once
  b->Play(false);
  EXPECT_EQ(Render(*dev, 3), (std::vector<int16_t>{32767, 32767, 8092, 8092, 8192, 8192}));
  // One detach undoes both calls. It has to come before the end of the test, where src is
  // destroyed ahead of the device that would still point to it.
  dev->DetachSource(&src);
  EXPECT_EQ(Render(*dev, 1), (std::vector<int16_t>{0, 0}));
}

// The buffer is destroyed while it loops, so only its removal from the mix can make the next
// render silent.
TEST(SndMixer, ABufferDestroyedBeforeTheDeviceLeavesTheMix) {
  auto dev = Device::OpenManual();
  {
    auto b = MakeBuffer(*dev, PcmFormat::Pcm(1, 44100, 16), Pcm16({500, 500}));
    b->Play(true);
  }
  EXPECT_EQ(Render(*dev, 2), (std::vector<int16_t>{0, 0, 0, 0}));
}

}  // namespace
