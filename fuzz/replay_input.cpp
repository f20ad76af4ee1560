// fuzz-libs: qv_directx qv_base qv_platform
// Replay input blocks from outside: the reader refuses or reads within the given bytes, and a
// block it accepts plays back, writes and reads again the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "directx/direct_input.h"
#include "directx/direct_input_keys.h"
#include "directx/replay_input_block.h"
#include "platform/input_fake.h"

namespace {

// Most frames played per input: past the events of a small block, few enough to stay fast.
constexpr int kMaxFramesPlayed = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that a read past the block is a read past the allocation.
  std::unique_ptr<uint8_t[]> block(new uint8_t[size]);
  if (size != 0) std::memcpy(block.get(), data, size);

  ReplayInputBlockContents contents;
  const bool parsed = ParseReplayInputBlock(block.get(), size, contents);
  int frames = 1;
  for (const ReplayInputEvent& e : contents.events)
    if (e.frame >= frames) frames = e.frame < kMaxFramesPlayed ? e.frame + 2 : kMaxFramesPlayed;
  if (parsed) {
    std::vector<uint8_t> again(ReplayInputBlockSize(contents.key_ids.size(), contents.events.size()));
    if (again.size() > size) std::abort();
    WriteReplayInputBlock(again.data(), contents.key_ids, contents.events);
    if (std::memcmp(again.data(), block.get(), again.size()) != 0) std::abort();
  }

  auto system = std::make_unique<inp::FakeInputSystem>();
  system->state()->pads.resize(1);
  CDirectInput input(nullptr, std::move(system));
  KeyConfigRecord keys{};
  const int32_t k[9] = {5, 7, 6, 8, 5, 7, 500, 9, 40};
  std::memcpy(keys.k, k, sizeof k);
  AddEngineVirtualKeys(input, keys);

  input.ClearPlayback();
  if (input.ReadReplayData(block.get(), size) != (parsed ? 1 : 0)) std::abort();
  input.StartPlayback();
  input.StartRecording();
  for (int32_t id = 0; id < kEngineVirtualKeyCount; ++id) input.SetRecordKey(id);
  for (int f = 0; f < frames; ++f) {
    if (f == frames / 2) input.PausePlayback();
    if (f == frames / 2 + 2) input.ResumePlayback();
    input.Update();
    for (int32_t id = -1; id <= kEngineVirtualKeyCount; ++id) input.GetVirtualKeyState(id);
  }
  std::vector<uint8_t> written(static_cast<size_t>(input.GetReplayDataSize()));
  if (input.WriteReplayData(written.data()) != written.data() + written.size()) std::abort();
  if (input.ReadReplayData(written.data(), written.size()) != 1) std::abort();
  return 0;
}
