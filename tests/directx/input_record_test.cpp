/*
 * Runs CDirectInput over fake devices to pin down how virtual-key changes are recorded into a
 * replay block and how such a block drives the keys again. One Update is one frame, and an event
 * holds the frame, the key id and the new state: 0 free, 1 push, 2 pull, 3 hold. Recording needs
 * its keys marked after the old recording is cleared; playback needs a block read in before it
 * starts. The tests go from the block's size and layout through pauses and a full round trip to
 * blocks that are damaged or oddly ordered.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "directx/direct_input.h"
#include "directx/direct_input_keys.h"
#include "directx/replay_input_block.h"
#include "platform/input_fake.h"

namespace {

using inp::dik::kZ;

// The keys the stage-play object records, in the order it marks them.
const int32_t kPlayKeys[] = {0, 1, 2, 3, 5, 8, 10, 9, 11, 13};

// The record starts zeroed, and exactly nine bindings are copied into it; the last is left
// unbound.
KeyConfigRecord DefaultKeys() {
  KeyConfigRecord keys{};
  std::strcpy(keys.tag, "KEY002");
  const int32_t k[9] = {5, 7, 6, 8, 5, 7, 500, 9, CDirectInput::kNoBinding};
  std::copy(k, k + 9, keys.k);
  return keys;
}

// An input object over fake devices with the engine's fourteen keys and one pad.
struct Rig {
  // The state is shared with the fake system and has to be fetched before the system is moved into
  // the input object; it is the tests' handle on the devices from then on. The pad is added before
  // the input object exists.
  Rig() {
    auto system = std::make_unique<inp::FakeInputSystem>();
    state = system->state();
    state->pads.resize(1);
    input = std::make_unique<CDirectInput>(nullptr, std::move(system));
    AddEngineVirtualKeys(*input, DefaultKeys());
  }
  // `down` is the whole keyboard for this frame: a key left out counts as released. The pads are
  // not touched.
  void Frame(std::initializer_list<uint8_t> down) {
    std::memset(state->keys, 0, sizeof state->keys);
    for (uint8_t code : down) state->SetKey(code, true);
    input->Update();
  }
  // Sizes the buffer from GetReplayDataSize and checks that the writer ends exactly there, so the
  // two cannot drift apart unnoticed.
  std::vector<uint8_t> Block() const {
    std::vector<uint8_t> block(input->GetReplayDataSize());
    uint8_t* end = input->WriteReplayData(block.data());
    EXPECT_EQ(end, block.data() + block.size());
    return block;
  }
  // Goes through the written block and the parser rather than looking inside the input object, so
  // each test that uses it checks the format too.
  std::vector<ReplayInputEvent> Events() const {
    ReplayInputBlockContents c;
    std::vector<uint8_t> block = Block();
    EXPECT_TRUE(ParseReplayInputBlock(block.data(), block.size(), c));
    return c.events;
  }
  // ClearRecording also drops the marks, so the keys have to be marked after it.
  void StartPlayRecording() {
    input->ClearRecording();
    input->StartRecording();
    for (int32_t id : kPlayKeys) input->SetRecordKey(id);
  }

  std::shared_ptr<inp::FakeInputState> state;
  std::unique_ptr<CDirectInput> input;
};

// Takes ids and events as they come, without checking them, which lets tests build blocks with
// unknown keys or frames out of order.
std::vector<uint8_t> BlockOf(const std::vector<int32_t>& ids,
                             const std::vector<ReplayInputEvent>& events) {
  std::vector<uint8_t> b(ReplayInputBlockSize(ids.size(), events.size()));
  WriteReplayInputBlock(b.data(), ids, events);
  return b;
}

TEST(InputRecord, BlockSizeGrowsByFourPerKeyAndTwelvePerEvent) {
  Rig rig;
  // An empty block is the 11-byte tag, a 4-byte key count and a 4-byte event count: 19. Ten marked
  // keys add 40, giving 59.
  EXPECT_EQ(rig.input->GetReplayDataSize(), 19);
  rig.StartPlayRecording();
  EXPECT_EQ(rig.input->GetReplayDataSize(), 59);
  rig.Frame({kZ});
  EXPECT_EQ(rig.input->GetReplayDataSize(), 59 + 2 * 12);  // VK_DECIDE and VK_SHOT on Z
  const std::vector<uint8_t> block = rig.Block();
  EXPECT_EQ(std::memcmp(block.data(), "REPLAYDATA\0", 11), 0);
  ReplayInputBlockContents c;
  ASSERT_TRUE(ParseReplayInputBlock(block.data(), block.size(), c));
  // The ids do not come out in the order they were marked: 8 was marked before 10 but follows it
  // here.
  EXPECT_EQ(c.key_ids, (std::vector<int32_t>{0, 1, 2, 3, 5, 10, 8, 9, 11, 13}));
  // Within a frame the events follow the virtual-key list: VK_DECIDE (added 6th) before VK_SHOT.
  EXPECT_EQ(c.events, (std::vector<ReplayInputEvent>{{0, VK_DECIDE, 1}, {0, VK_SHOT, 1}}));
}

TEST(InputRecord, EveryChangeOfARecordedKeyIsAnEvent) {
  Rig rig;
  rig.StartPlayRecording();
  // Frames 0 to 9 pass with the key free and leave no event, so the press falls on frame 10. A
  // steady state costs nothing: the second held frame turns push into hold, the first frame after
  // release is pull, the next free, and frame 14 adds no more.
  for (int f = 0; f < 10; ++f) rig.Frame({});
  rig.Frame({inp::dik::kLShift});
  rig.Frame({inp::dik::kLShift});
  rig.Frame({});
  rig.Frame({});
  rig.Frame({});
  EXPECT_EQ(rig.Events(), (std::vector<ReplayInputEvent>{
                              {10, VK_SLOWMOVE, 1}, {11, VK_SLOWMOVE, 3},
                              {12, VK_SLOWMOVE, 2}, {13, VK_SLOWMOVE, 0}}));
}

// The push happened before recording began, so the first recorded state is hold; playback must be
// able to start a key at 3 without a push before it.
TEST(InputRecord, AKeyHeldWhenRecordingStartsRecordsHoldAtFrameZero) {
  Rig rig;
  rig.Frame({inp::dik::kC});
  rig.StartPlayRecording();
  rig.Frame({inp::dik::kC});
  EXPECT_EQ(rig.Events(), (std::vector<ReplayInputEvent>{{0, VK_USER, 3}}));
}

TEST(InputRecord, UnrecordedKeysAndUnknownIdsStayOutOfTheBlock) {
  Rig rig;
  rig.StartPlayRecording();
  // An id that no key has must not take up 4 bytes in the block either, which the size of 59 below
  // confirms.
  rig.input->SetRecordKey(77);  // ignored
  rig.Frame({inp::dik::kEscape, inp::dik::kA, inp::dik::kS});  // VK_PAUSE, VK_A, VK_S
  EXPECT_TRUE(rig.Events().empty());
  EXPECT_EQ(rig.input->GetReplayDataSize(), 59);
}

// The frame count stands still during the pause, so the release is stamped 6 and not 106. The key
// is held before and after, which is why frame 5 has no event.
TEST(InputRecord, APauseSkipsItsFramesAndItsKeys) {
  Rig rig;
  rig.StartPlayRecording();
  for (int f = 0; f < 5; ++f) rig.Frame({inp::dik::kLeft});  // frames 0-4
  rig.input->PauseRecording();
  for (int f = 0; f < 100; ++f) rig.Frame({inp::dik::kLeft, inp::dik::kEscape});  // in the menu
  rig.input->ResumeRecording();
  rig.Frame({inp::dik::kLeft});  // frame 5: still held, no event
  rig.Frame({});                 // frame 6
  EXPECT_EQ(rig.Events(), (std::vector<ReplayInputEvent>{
                              {0, VK_LEFT, 1}, {1, VK_LEFT, 3}, {6, VK_LEFT, 2}}));
}

TEST(InputRecord, ClearRecordingForgetsEventsAndMarks) {
  Rig rig;
  rig.StartPlayRecording();
  rig.Frame({kZ});
  // Both parts go: without its events the block shrinks, and without its marks the next press of Z
  // is not recorded.
  rig.input->ClearRecording();
  EXPECT_EQ(rig.input->GetReplayDataSize(), 19);
  rig.Frame({kZ});
  EXPECT_EQ(rig.input->GetReplayDataSize(), 19);
}

// Scripted input recorded, written, read back and played: every key reads the same state in
// every frame, also with the real keys doing something else during playback.
TEST(InputRecord, APlayedBackBlockReproducesTheKeyStatesFrameByFrame) {
  const uint8_t codes[] = {inp::dik::kLeft, inp::dik::kRight, inp::dik::kUp, inp::dik::kDown,
                           inp::dik::kZ,    inp::dik::kX,     inp::dik::kLShift,
                           inp::dik::kLControl, inp::dik::kC};
  // Unsigned arithmetic wraps by definition, so the pattern is the same on each run. A key is down
  // when the hash leaves 0 or 1 on division by 5, about two frames in five; `which` keeps the
  // keys' patterns apart.
  auto script = [&](int frame, int which) {  // a fixed pattern of presses of every length
    unsigned h = static_cast<unsigned>(frame) * 2654435761u + static_cast<unsigned>(which) * 40503u;
    return ((h >> 13) % 5) < 2;
  };
  constexpr int kFrames = 900;

  Rig rec;
  rec.StartPlayRecording();
  std::vector<std::vector<KeyState>> recorded;
  for (int f = 0; f < kFrames; ++f) {
    // Written out instead of calling Frame, because the pad button has to change in the same
    // Update as the keys.
    std::memset(rec.state->keys, 0, sizeof rec.state->keys);
    for (int i = 0; i < 9; ++i) rec.state->SetKey(codes[i], script(f, i));
    rec.state->pads[0].state.buttons[5] = script(f, 20) ? 0x80 : 0;  // VK_PAUSE: not recorded
    rec.input->Update();
    std::vector<KeyState> row;
    for (int32_t id : kPlayKeys) row.push_back(rec.input->GetVirtualKeyState(id));
    recorded.push_back(row);
  }
  const std::vector<uint8_t> block = rec.Block();
  // Asks for more than 100 events, so the comparison below cannot pass on a recording that is
  // nearly empty.
  EXPECT_GT(block.size(), 59u + 12 * 100);

  Rig play;
  // ReadReplayData appends to what is loaded, so playback is cleared first.
  play.input->ClearPlayback();
  ASSERT_EQ(play.input->ReadReplayData(block.data(), block.size()), 1);
  play.input->StartPlayback();
  for (int f = 0; f < kFrames; ++f) {
    play.Frame({inp::dik::kZ, inp::dik::kLeft});  // real keys are ignored for played-back keys
    std::vector<KeyState> row;
    for (int32_t id : kPlayKeys) row.push_back(play.input->GetVirtualKeyState(id));
    ASSERT_EQ(row, recorded[f]) << "frame " << f;
  }
  // Keys not in the block still read the real devices.
  EXPECT_EQ(play.input->GetVirtualKeyState(VK_S), KEY_FREE);
  // Playback replaces virtual keys and not the raw keyboard: Z has been down in each frame and
  // reads as held.
  EXPECT_EQ(play.input->GetKeyboardKeyState(inp::dik::kZ), KEY_HOLD);
}

TEST(InputRecord, TwoKeysChangingInOneFrameBothApply) {
  Rig rig;
  // Both events of frame 2 must be taken in the same Update. VK_BOMB has no event at frame 3 and
  // stays at 1: playback keeps the last value and does not turn push into hold by itself.
  const auto block = BlockOf({VK_SHOT, VK_BOMB}, {{2, VK_SHOT, 1}, {2, VK_BOMB, 1}, {3, VK_SHOT, 3}});
  ASSERT_EQ(rig.input->ReadReplayData(block.data(), block.size()), 1);
  rig.input->StartPlayback();
  std::vector<std::pair<KeyState, KeyState>> got;
  for (int f = 0; f < 4; ++f) {
    rig.Frame({});
    got.push_back({rig.input->GetVirtualKeyState(VK_SHOT), rig.input->GetVirtualKeyState(VK_BOMB)});
  }
  EXPECT_EQ(got, (std::vector<std::pair<KeyState, KeyState>>{{0, 0}, {0, 0}, {1, 1}, {3, 1}}));
}

TEST(InputRecord, ResumePlaybackRestoresTheValuesOfThePause) {
  Rig rig;
  const auto block = BlockOf({VK_SHOT}, {{0, VK_SHOT, 1}, {1, VK_SHOT, 3}, {3, VK_SHOT, 2}});
  ASSERT_EQ(rig.input->ReadReplayData(block.data(), block.size()), 1);
  rig.input->StartPlayback();
  rig.Frame({});
  rig.Frame({});  // frame 1: held
  rig.input->PausePlayback();
  for (int f = 0; f < 50; ++f) {
    rig.Frame({});
    EXPECT_EQ(rig.input->GetVirtualKeyState(VK_SHOT), KEY_FREE);  // the real key while paused
  }
  // The hold is back at once, before the next Update. The 50 paused frames did not count, so the
  // pull stamped 3 arrives on the second frame after resuming.
  rig.input->ResumePlayback();
  EXPECT_EQ(rig.input->GetVirtualKeyState(VK_SHOT), KEY_HOLD);
  rig.Frame({});  // frame 2
  EXPECT_EQ(rig.input->GetVirtualKeyState(VK_SHOT), KEY_HOLD);
  rig.Frame({});  // frame 3
  EXPECT_EQ(rig.input->GetVirtualKeyState(VK_SHOT), KEY_PULL);
}

TEST(InputRecord, ReadReplayDataMarksOnlyTheListedKeysAndAppends) {
  Rig rig;
  const auto first = BlockOf({VK_SHOT}, {{0, VK_SHOT, 1}});
  const auto second = BlockOf({VK_BOMB}, {{1, VK_BOMB, 1}});
  ASSERT_EQ(rig.input->ReadReplayData(first.data(), first.size()), 1);
  // The second block adds its key and event to the first, and both run on one frame count from
  // StartPlayback.
  ASSERT_EQ(rig.input->ReadReplayData(second.data(), second.size()), 1);
  rig.input->StartPlayback();
  rig.Frame({inp::dik::kLeft});
  EXPECT_EQ(rig.input->GetVirtualKeyState(VK_SHOT), KEY_PUSH);
  EXPECT_EQ(rig.input->GetVirtualKeyState(VK_LEFT), KEY_PUSH);  // not played back
  rig.Frame({});
  EXPECT_EQ(rig.input->GetVirtualKeyState(VK_BOMB), KEY_PUSH);
  // Without this VK_SHOT would keep the push from frame 0, as no later event changes it; cleared,
  // it reads the real key again.
  rig.input->ClearPlayback();
  rig.Frame({});
  EXPECT_EQ(rig.input->GetVirtualKeyState(VK_SHOT), KEY_FREE);
}

// Replay files are outside input: a damaged block is refused as a whole and changes nothing.
TEST(InputRecord, DamagedBlocksAreRefusedAndChangeNothing) {
  const auto good = BlockOf({VK_SHOT, VK_BOMB}, {{0, VK_SHOT, 1}, {1, VK_SHOT, 3}});
  // Patches one 32-bit field in a copy, so each case differs from the good block in a single
  // place.
  auto with = [&](size_t at, int32_t value) {
    auto b = good;
    std::memcpy(b.data() + at, &value, 4);
    return b;
  };
  auto tag_byte = [&](size_t at, uint8_t value) {
    auto b = good;
    b[at] = value;
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    size_t size;
  };
  // The key count follows the 11-byte tag; the event count follows the key count and two 4-byte
  // ids, at 15 + 8 = 23. The good block is 19 + 8 + 24 = 51 bytes, so an event count of 3 would
  // need 12 more. INT32_MAX times 4 or 12 does not fit in 32 bits, so a size worked out in 32 bits
  // would go wrong.
  const size_t n_at = 11, m_at = 15 + 4 * 2;
  const Case cases[] = {
      {"first byte", tag_byte(0, 'r'), good.size()},
      {"no zero after the tag", tag_byte(10, '!'), good.size()},
      {"shorter than the tag", good, 10},
      {"no key count", good, 14},
      {"key count past the end", with(n_at, 1000), good.size()},
      {"key count negative", with(n_at, -1), good.size()},
      {"key count at INT32_MAX", with(n_at, INT32_MAX), good.size()},
      {"event count past the end", with(m_at, 3), good.size()},
      {"event count negative", with(m_at, -5), good.size()},
      {"event count at INT32_MAX", with(m_at, INT32_MAX), good.size()},
      {"cut inside the last event", good, good.size() - 1},
      {"cut before the event count", good, m_at + 3},
  };
  for (const Case& c : cases) {
    Rig rig;
    // A good block is loaded first so that a refusal has something it could spoil.
    ASSERT_EQ(rig.input->ReadReplayData(good.data(), good.size()), 1);
    EXPECT_EQ(rig.input->ReadReplayData(c.block.data(), c.size), 0) << c.name;
    rig.input->StartPlayback();
    rig.Frame({});
    EXPECT_EQ(rig.input->GetVirtualKeyState(VK_SHOT), KEY_PUSH) << c.name;  // only the good block
    rig.Frame({});
    // VK_BOMB is listed in the good block without an event. If the refused block had cleared the
    // marks, the real key pressed here could show through.
    rig.Frame({inp::dik::kX});
    EXPECT_EQ(rig.input->GetVirtualKeyState(VK_BOMB), KEY_FREE) << c.name;  // no event: stays 0
  }
  Rig rig;
  EXPECT_EQ(rig.input->ReadReplayData(nullptr, 0), 0);
  // Bytes after the events are not the block's and are ignored.
  auto longer = good;
  longer.resize(good.size() + 7, 0xEE);
  EXPECT_EQ(rig.input->ReadReplayData(longer.data(), longer.size()), 1);
}

TEST(InputRecord, EventsOutOfOrderOrOfUnknownKeysDoNoHarm) {
  Rig rig;
  // Frames 0 to 2 wait for the event at 3. Frame 3 applies it, passes over the late (1, 7) without
  // taking its value and ignores key 55, which no virtual key has. Frame 4 sets 3, and the event
  // at -9 is likewise passed over, so frame 5 still reads 3.
  const auto block = BlockOf({VK_SHOT, 55}, {{3, VK_SHOT, 1}, {1, VK_SHOT, 7}, {3, 55, 1},
                                             {4, VK_SHOT, 3}, {-9, VK_SHOT, 2}});
  ASSERT_EQ(rig.input->ReadReplayData(block.data(), block.size()), 1);
  rig.input->StartPlayback();
  std::vector<KeyState> got;
  for (int f = 0; f < 6; ++f) {
    rig.Frame({});
    got.push_back(rig.input->GetVirtualKeyState(VK_SHOT));
  }
  // The walk stops at the first future event: (1, 7) behind (3, 1) never comes due.
  EXPECT_EQ(got, (std::vector<KeyState>{0, 0, 0, 1, 3, 3}));
}

}  // namespace
