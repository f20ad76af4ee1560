// The real engine binary, unstepped, with frames that are not drawn: an enemy script fills
// three render targets with a picture, shows and deletes them, makes three new ones of the same
// size in frames that are not drawn (Space held, or a draw interval in config.dat) and shows
// them. The new targets show nothing of the picture until the script fills them in turn. The
// snapshots (HOME) are read back in the squares where the targets are shown.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/config_writer.h"
#include "platform/image_files.h"
#include "process_support.h"

namespace {

using namespace process_test;

constexpr int kKeySpace = 0x39;
constexpr uint32_t kMagenta = 0xFFFF00FFu;

// Frames of the script's own count: the old targets are filled and shown until 200 and deleted
// then; the new ones are made at 700, 701 and 702, shown from then on and filled from 1500.
constexpr char kTargetsScript[] =
    "#Quillvane[Single]\n#ScriptVersion[2]\n#Title[Targets]\n"
    "script_enemy_main {\n"
    "  let frame = 0;\n"
    "  let picture = \"img\\magenta.png\";\n"
    "  @Initialize {\n"
    "    SetLife(100000);\n"
    "    LoadGraphic(picture);\n"
    "    CreateRenderTarget(\"Old1\", 256, 256);\n"
    "    CreateRenderTarget(\"Old2\", 256, 256);\n"
    "    CreateRenderTarget(\"Old3\", 256, 256);\n"
    "  }\n"
    "  @MainLoop {\n"
    "    frame++;\n"
    "    if (frame == 200) { DeleteGraphic(\"Old1\"); DeleteGraphic(\"Old2\"); DeleteGraphic(\"Old3\"); }\n"
    "  }\n"
    "  function Fill(target) {\n"
    "    let previous = SetRenderTarget(target);\n"
    "    SetTexture(picture);\n"
    "    SetGraphicRect(0, 0, 256, 256);\n"
    "    SetGraphicScale(1, 1);\n"
    "    DrawGraphic(128, 128);\n"
    "    SetRenderTarget(previous);\n"
    "  }\n"
    "  function Show(a, b, c) {\n"
    "    SetGraphicRect(0, 0, 256, 256);\n"
    "    SetGraphicScale(0.5, 0.5);\n"
    "    SetTexture(a); DrawGraphic(112, 120);\n"
    "    SetTexture(b); DrawGraphic(336, 120);\n"
    "    SetTexture(c); DrawGraphic(224, 300);\n"
    "  }\n"
    "  @DrawLoop {\n"
    "    SetColor(255, 255, 255);\n"
    "    SetAlpha(255);\n"
    "    SetGraphicAngle(0, 0, 0);\n"
    "    if (frame < 200) { Fill(\"Old1\"); Fill(\"Old2\"); Fill(\"Old3\"); Show(\"Old1\", \"Old2\", \"Old3\"); }\n"
    "    if (frame == 700) { CreateRenderTarget(\"New1\", 256, 256); }\n"
    "    if (frame == 701) { CreateRenderTarget(\"New2\", 256, 256); }\n"
    "    if (frame == 702) { CreateRenderTarget(\"New3\", 256, 256); }\n"
    "    if (frame >= 1500) { Fill(\"New1\"); Fill(\"New2\"); Fill(\"New3\"); }\n"
    "    if (frame > 702) { Show(\"New1\", \"New2\", \"New3\"); }\n"
    "  }\n"
    "}\n";

// The squares the script shows the targets in (half their size), in screen pixels.
struct Square {
  int x0, y0;
};
constexpr Square kSquares[] = {{48, 56}, {272, 56}, {160, 236}};
constexpr int kSide = 128;

int MagentaIn(const Picture& p, const Square& s) {
  int n = 0;
  for (int y = s.y0; y < s.y0 + kSide; ++y) {
    for (int x = s.x0; x < s.x0 + kSide; ++x) {
      const uint32_t c = p.At(x, y);
      n += (c >> 16 & 0xFF) >= 200 && (c >> 8 & 0xFF) <= 80 && (c & 0xFF) >= 200 ? 1 : 0;
    }
  }
  return n;
}

// A "Device" record with that draw interval, the other fields as the engine's defaults.
std::string ConfigWithDrawInterval(int32_t interval) {
  ConfigBlock block{};
  std::snprintf(block.tag, sizeof block.tag, "CONFIG_v004");
  block.drawInterval = interval;
  block.colorDepth = 16;
  block.startWindow = 1;
  return configtest::Build(
      {{"Device", std::string(reinterpret_cast<const char*>(&block), sizeof block)}});
}

class TargetSparesProcessTest : public EngineFolderTest {
 protected:
  void SetUp() override { MakeFolder("qv_target_spares_process"); }
};

TEST_F(TargetSparesProcessTest, NewTargetsMadeInFramesThatAreNotDrawnShowNoOlderPicture) {
  struct Case {
    const char* name;
    int draw_interval;  // of config.dat; -1: none written
    int space_from, space_to;  // the frames Space is held; 0: not held
  };
  const Case cases[] = {
      {"Space held", -1, 300, 1300},
      {"one frame in three drawn", 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(app_dir + "/snapshot");
    std::filesystem::remove(app_dir + "/config.dat");
    if (c.draw_interval >= 0) Write("config.dat", ConfigWithDrawInterval(c.draw_interval));
    Write("img/magenta.png", imgtest::Png(256, 256, std::vector<uint32_t>(256 * 256, kMagenta)));
    Write("script/targets.txt", kTargetsScript);
    // Snapshots while the old targets show (100), once the new ones are shown (1400) and once
    // the script has filled them (1600). A snapshot's frame is drawn whatever the interval.
    std::ostringstream keys;
    for (int at : {100, 1400, 1600}) keys << at << " " << at << " " << kKeyHome << "\n";
    if (c.space_from > 0) keys << c.space_from << " " << c.space_to << " " << kKeySpace << "\n";
    Write("keys.txt", keys.str());

    EngineRun run = Start({"QVLAR_PLAY=script\\targets.txt", "QVLAR_KEYS=" + app_dir + "/keys.txt"});
    ASSERT_TRUE(run.WaitFor(kStageStarted)) << run.Err();
    const auto end = std::chrono::steady_clock::now() + 300s;
    while (std::chrono::steady_clock::now() < end && Snapshot(2).width == 0) {
      std::this_thread::sleep_for(50ms);
    }
    const Picture old_shown = Snapshot(0), new_shown = Snapshot(1), new_filled = Snapshot(2);
    ASSERT_EQ(new_filled.width, 640) << run.Err();
    ASSERT_EQ(old_shown.width, 640);
    ASSERT_EQ(new_shown.width, 640);
    EXPECT_EQ(run.Err().find("ScriptError"), std::string::npos) << run.Err();

    for (const Square& s : kSquares) {
      SCOPED_TRACE(testing::Message() << "the square at " << s.x0 << "," << s.y0);
      EXPECT_GT(MagentaIn(old_shown, s), kSide * kSide / 2);
      EXPECT_EQ(MagentaIn(new_shown, s), 0);
      EXPECT_GT(MagentaIn(new_filled, s), kSide * kSide / 2);
    }
  }
}

}  // namespace
