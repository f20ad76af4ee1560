#include "platform/gfx_recording_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

bool IsIdentity(const dxm::Matrix& m) {
  const dxm::Matrix id = dxm::Identity();
  return std::memcmp(&m, &id, sizeof m) == 0;
}

// Indexes past either end are ignored, as the GL device ignores them: nothing is written (the
// state block is followed by the transforms, which a stray write would change), nothing is
// logged, and reading one gives 0.
TEST(GfxRecordingDevice, StateIndexesOutOfRangeAreIgnored) {
  struct StageCase {
    int stage;
    int state;
  };
  const StageCase stage_cases[] = {{gfx::kTextureStages, 0},
                                   {gfx::kTextureStages, gfx::kTssColorOp},
                                   {-1, gfx::kTssColorOp},
                                   {0, gfx::kTextureStageStateCount},
                                   {0, -1}};
  const int render_cases[] = {gfx::kRenderStateCount, gfx::kRenderStateCount + 1, -1};
  gfx::RecordingDevice device;
  auto all_states = [&device] {
    std::vector<uint32_t> v;
    for (int s = 0; s < gfx::kRenderStateCount; ++s) {
      v.push_back(device.GetRenderState(static_cast<gfx::RenderState>(s)));
    }
    for (int stage = 0; stage < gfx::kTextureStages; ++stage) {
      for (int s = 0; s < gfx::kTextureStageStateCount; ++s) {
        v.push_back(device.GetTextureStageState(stage, static_cast<gfx::TextureStageState>(s)));
      }
    }
    return v;
  };
  const std::vector<uint32_t> before = all_states();
  device.ClearLog();
  for (const StageCase& c : stage_cases) {
    const auto state = static_cast<gfx::TextureStageState>(c.state);
    device.SetTextureStageState(c.stage, state, 0x12345678u);
    EXPECT_EQ(device.GetTextureStageState(c.stage, state), 0u) << c.stage << " " << c.state;
  }
  for (int index : render_cases) {
    const auto state = static_cast<gfx::RenderState>(index);
    device.SetRenderState(state, 0x12345678u);
    EXPECT_EQ(device.GetRenderState(state), 0u) << index;
  }
  EXPECT_TRUE(device.calls.empty());
  EXPECT_EQ(all_states(), before);
  EXPECT_TRUE(IsIdentity(device.GetTransform(gfx::kTsWorld)));
  EXPECT_EQ(device.presents, 0);

  // The last index of each kind is still a state of its own.
  const auto last_tss = static_cast<gfx::TextureStageState>(gfx::kTextureStageStateCount - 1);
  device.SetTextureStageState(gfx::kTextureStages - 1, last_tss, 7);
  EXPECT_EQ(device.GetTextureStageState(gfx::kTextureStages - 1, last_tss), 7u);
  const auto last_rs = static_cast<gfx::RenderState>(gfx::kRenderStateCount - 1);
  device.SetRenderState(last_rs, 9);
  EXPECT_EQ(device.GetRenderState(last_rs), 9u);
  EXPECT_EQ(device.calls.size(), 2u);
}

}  // namespace
