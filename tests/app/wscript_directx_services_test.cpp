// The application's binding of the common commands reaches the live sound layer and texture
// manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "base/error_log.h"
#include "directx/direct_sound.h"
#include "directx/graphics_fixture.h"
#include "directx/texture_data.h"
#include "platform/app_dir.h"
#include "platform/image_files.h"
#include "platform/temp_folder.h"
#include "app/wscript_directx_services.h"
#include "script/wscript_services.h"
#include "tests/script/wscript_test_host.h"

namespace {

// The binding registered for one test.
class Registered {
 public:
  // Registers the address of its own member, so the object must live as long as scripts run. The
  // destructor's body runs before the member is destroyed, so the registered pointer never
  // dangles.
  Registered() { SetWScriptServices(&services_); }
  ~Registered() { SetWScriptServices(nullptr); }

 private:
  WScriptDirectXServices services_;
};

// A short stereo 16-bit WAVE file: every frame is (100, -100).
std::vector<char> ShortWave() {
  std::vector<char> b;
  // Writes the low byte first, as WAVE files need: 44100 in four bytes becomes 44 AC 00 00.
  auto put = [&b](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
  };
  const uint32_t dataBytes = 64;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts what follows it: "WAVE", the fmt header and body, the data header and the
  // data, here 4 + 8 + 16 + 8 + 64 = 100.
  put(4 + 8 + 16 + 8 + dataBytes, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4);
  put(1, 2);
  put(2, 2);
  put(44100, 4);
  put(44100 * 4, 4);
  put(4, 2);
  put(16, 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put(dataBytes, 4);
  // A frame is two 16-bit samples, 4 bytes, so 64 bytes give 16 frames.
  for (uint32_t i = 0; i < dataBytes / 4; ++i) {
    put(100, 2);
    put(static_cast<uint16_t>(-100), 2);
  }
  return b;
}

TEST(WScriptDirectXServices, SoundCommandsUseTheSoundLayer) {
  CError log;
  TempFolder folder;
  plat::SetAppDirectory(folder.Os());
  std::filesystem::create_directories(folder.Os() + "/se");
  const std::vector<char> wave = ShortWave();
  // The temporary stream closes at the end of the statement, so the whole file is on disk before
  // the script runs.
  std::ofstream(folder.Os() + "/se/shot1.wav", std::ios::binary).write(wave.data(), wave.size());
  Registered binding;
  CDirectSound sound;
  sound.Initialize(nullptr, 0, snd::Device::OpenManual());
  ASSERT_EQ(g_pDirectSound, &sound);

  // The blanks inside the brackets are not part of the name: the sound is found below without
  // them.
  const wscript_test::Outcome out =
      wscript_test::RunScript("@Initialize { PlaySE( se\\shot1.wav ); }", 0);
  EXPECT_TRUE(out.dialogs.empty());
  SoundDataBase* shot = sound.FindSound("se\\shot1.wav");
  ASSERT_NE(shot, nullptr);
  std::vector<int16_t> frame(2);
  // The test pulls a single frame from the device itself and gets the file's first samples
  // unchanged.
  sound.GetDevice()->Render(frame.data(), 1);
  EXPECT_EQ(frame, (std::vector<int16_t>{100, -100}));

  wscript_test::RunScript("@Initialize { DeleteSE(se\\shot1.wav); }", 0);
  EXPECT_EQ(sound.FindSound("se\\shot1.wav"), nullptr);
  sound.Shutdown();
  // Without a sound object the commands do nothing.
  EXPECT_TRUE(wscript_test::RunScript("@Initialize { PlaySE(se\\shot1.wav); }", 0).dialogs.empty());
}

class WScriptGraphicCommands : public GraphicsFixture {};

TEST_F(WScriptGraphicCommands, LoadAndDeleteGraphicUseTheTextureManager) {
  TempFolder folder;
  plat::SetAppDirectory(folder.Os());
  folder.Write("img/boss.png", imgtest::SolidPng(4, 4, 0xFF000000u));
  Registered binding;
  ASSERT_EQ(StartRecording(), 1);
  MakeList();

  EXPECT_TRUE(wscript_test::RunScript("@Initialize { LoadGraphic( img\\boss.png ); }", 0)
                  .dialogs.empty());
  // Looks in the fixture's own list, so a hit shows that the command reached this texture manager;
  // the width shows that the picture was read.
  CTextureData* texture = list->FindTexture("img\\boss.png");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetWidth(), 4);
  wscript_test::RunScript("@Initialize { DeleteGraphic(img\\boss.png); }", 0);
  EXPECT_EQ(list->FindTexture("img\\boss.png"), nullptr);
}

}  // namespace
