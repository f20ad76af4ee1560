// The resource, drawing, sound and output built-ins over real services: the log lines and rows
// they leave in the play's debug window, the kept quirks (PlayMusic of a missing file, the rows
// DeleteMusic keeps), render targets that keep the viewport, DrawText's colour and its cache,
// the 3-D view, the debug rows of OutputDebugString, RaiseError and the screenshot request.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/archive_list.h"
#include "base/pack_writer.h"
#include "directx/camera.h"
#include "directx/direct_sound.h"
#include "directx/graphics_fixture.h"
#include "directx/sound_test_support.h"
#include "directx/text_texture.h"
#include "platform/app_dir.h"
#include "platform/img_encode.h"
#include "platform/temp_folder.h"
#include "platform/txt_block_fonts.h"
#include "stg/play/debug_window.h"
#include "stg/play/stg_system.h"
#include "stg/player/stg_task_shot.h"
#include "stg/support/host_support.h"
#include "stg/support/play_tasks.h"

namespace {

using Kind = STGScriptKind;
using Page = DebugWindowModel::Page;

// The system task's screenshot request, noted.
class SnapShotSystem : public stg_fakes::SystemTask {
 public:
  // Keeps the path and the four coordinates as one line of text, so a test can compare whole
  // requests at once. The returned answer can be set by the test, which shows whether the built-in
  // passes the task's result on to the script.
  bool RequestSnapShot(const std::string& path, int32_t l, int32_t t, int32_t r, int32_t b) override {
    requests.push_back(path + " " + std::to_string(l) + " " + std::to_string(t) + " " +
                       std::to_string(r) + " " + std::to_string(b));
    return answer;
  }
  std::vector<std::string> requests;
  bool answer = true;
};

// Sets up the texture list, text service, camera and sound that the built-ins reach, over a
// temporary application folder, plus a second folder outside it for the files that must not be
// read. The play is not made here: a test that needs the debug window or the play's lists calls
// StartPlay first.
class ResourceBuiltins : public GraphicsFixture {
 protected:
  // Asked from SetUp and not from a constructor, so the override in the derived fixture is already
  // in effect when the device is chosen.
  virtual bool UseGl() const { return false; }
  void SetUp() override {
    GraphicsFixture::SetUp();
    // The application folder is set before anything is loaded, because the scripts' relative paths
    // are resolved against it. The archive list is global to the process, so entries from an
    // earlier test have to be cleared as well.
    plat::SetAppDirectory(app.Os());
    GetArchiveList().Clear();
    if (UseGl()) {
      StartGl();
    } else {
      // A failure here leaves SetUp early. The test body is then skipped but TearDown still runs,
      // so TearDown has to cope with members that were never created.
      ASSERT_EQ(StartRecording(), 1);
    }
    MakeList(0);
    g_pTextureList = list.get();
    text = std::make_unique<CTextTexture>(graphics.get());
    text->SetFontSource(&fonts);
    g_pTextTexture = text.get();
    camera = std::make_unique<CCamera3D>(graphics.get());
    sound.Initialize(nullptr, 0, snd::Device::OpenManual());
    // The files are written with forward slashes, while the scripts name them with backslashes, as
    // in img\a.bmp.
    app.Write("img/a.bmp", Bmp(4, 4, 0xFF00FF00u));
    app.Write("se/a.wav", Wave());
    app.Write("bgm/a.wav", Wave());
  }
  // Takes things down from the top: the play first, while the services it uses still exist, then
  // sound, camera and text, and the graphics of the base fixture last, since the camera and the
  // text service hold a pointer to them. Each global pointer is cleared before its object goes, so
  // none is left dangling for the next test.
  void TearDown() override {
    play.reset();
    sound.Shutdown();
    camera.reset();
    g_pTextTexture = nullptr;
    text.reset();
    g_pTextureList = nullptr;
    GetArchiveList().Clear();
    GraphicsFixture::TearDown();
  }
  // The play, with its debug window open.
  void StartPlay() {
    play = std::make_unique<CSTGSystem>();
    play->CreateDebugWindow();
  }
  // Valid only after StartPlay, since both the play and its debug window are dereferenced without
  // a check.
  const DebugWindowModel& Model() const { return play->GetDebugWindow()->Model(); }
  // The log lines written since the last call, in UTF-8.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> lines;
    const std::string& all = Model().LogText();
    // Reading resumes at the byte where the last call stopped. For a log of "A", line end, "B",
    // line end, the first call gives both lines and stores 6; the next starts there and gives
    // nothing until more is written. A last line without its line end is left for a later call.
    // Searching the raw CP932 text is sound, because CR and LF never occur as the second byte of a
    // character.
    size_t from = seen_;
    for (size_t at; (at = all.find("\r\n", from)) != std::string::npos; from = at + 2) {
      lines.push_back(cp932::ToUtf8(all.substr(from, at - from)));
    }
    seen_ = from;
    return lines;
  }
  std::vector<std::string> Paths(Page page) const {
    std::vector<std::string> out;
    // Column 0 of a row holds the path, in CP932; it is converted so that it can be compared with
    // the UTF-8 literals of the tests.
    for (const DebugWindowModel::Row& row : Model().Rows(page)) out.push_back(cp932::ToUtf8(row[0]));
    return out;
  }
  kw::value Call(Kind kind, const char* name, std::vector<kw::value> args = {}) {
    return c.Call(kind, name, std::move(args));
  }
  kw::value S(const std::string& utf8) const { return c.Text(utf8); }
  kw::value R(double d) const { return c.Real(d); }
  // The outside folder's file as the application folder's relative path to it.
  std::string Up(const std::string& name) const {
    // Climbs out of the application folder and into its neighbour, which relies on both temporary
    // folders having the same parent. The path leads to a file that really exists, so a failed
    // load shows a refusal and not a missing file.
    return "..\\" + std::filesystem::path(outside.Os()).filename().string() + "\\" + name;
  }
  static std::string Bmp(int w, int h, uint32_t argb) {
    std::vector<uint8_t> b = img::EncodeBmp(w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, argb));
    return std::string(b.begin(), b.end());
  }
  static std::string Wave() {
    // Four samples are enough, as the tests look at whether a buffer plays, loops or fades and not
    // at what is heard.
    soundtest::Bytes b = soundtest::Wave(2, 44100, 16, soundtest::Pcm16({100, -100, 200, -200}));
    return std::string(b.begin(), b.end());
  }

  TempFolder app;
  TempFolder outside;
  txt::BlockFontSource fonts;
  std::unique_ptr<CTextTexture> text;
  std::unique_ptr<CCamera3D> camera;
  CDirectSound sound;
  SnapShotSystem system;
  stg_fakes::PlayTaskManager tasks;
  std::unique_ptr<CSTGSystem> play;
  stg_test::Caller c;

 private:
  // Byte offset into the log up to which TakeLog has read. A new fixture is made for each test, so
  // it starts at 0 together with the new play's empty log.
  size_t seen_ = 0;
};

TEST_F(ResourceBuiltins, TexturesLoadAndGoWithTheirLogLinesAndRows) {
  StartPlay();
  outside.Write("b.bmp", Bmp(4, 4, 0xFFFF0000u));
  // The steps depend on their order: the second load fails because the first succeeded, and the
  // last step deletes what the first one loaded.
  struct Step {
    Kind kind;
    const char* name;
    std::string path;
    const char* line;  // the log line written, or null for none
    bool listed;       // the Texture page lists the path afterwards
  } steps[] = {
      {Kind::kStage, "LoadGraphic", "img\\a.bmp", "テクスチャを読み込みました[img\\a.bmp]", true},
      // Kept: a second load of a loaded path reports a failure.
      {Kind::kEnemy, "LoadGraphic", "img\\a.bmp", "テクスチャの読み込みに失敗[img\\a.bmp]", true},
      {Kind::kEvent, "LoadGraphic", "img\\none.bmp", "テクスチャの読み込みに失敗[img\\none.bmp]", false},
      // Out of the application folder: nothing is read, as for a missing file.
      {Kind::kSpell, "LoadGraphic", Up("b.bmp"), nullptr, false},
      {Kind::kShot, "DeleteGraphic", "img\\none.bmp", nullptr, false},
      {Kind::kPlayer, "DeleteGraphic", "img\\a.bmp", "テクスチャを削除しました[img\\a.bmp]", false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.name) + " " + s.path);
    const std::string path = cp932::FromUtf8(s.path);
    EXPECT_EQ(Call(s.kind, s.name, {S(s.path)}).get_type(), nullptr);  // void
    std::vector<std::string> want;
    if (s.line != nullptr) want.push_back(s.line);
    // The message for a path outside the folder cannot be a literal, as the folder's name is known
    // only at run time. For LoadGraphic a null line therefore stands for the failure message built
    // here; only for DeleteGraphic does it mean that nothing is logged.
    if (std::string(s.name) == "LoadGraphic" && s.line == nullptr) {
      want.push_back("テクスチャの読み込みに失敗[" + s.path + "]");
    }
    EXPECT_EQ(TakeLog(), want);
    const std::vector<std::string> rows = Paths(DebugWindowModel::kTexture);
    EXPECT_EQ(std::find(rows.begin(), rows.end(), s.path) != rows.end(), s.listed);
  }
  // The log and the rows are only reports, so the texture list itself is asked too: the outside
  // image never got in, and the deleted one is gone.
  EXPECT_EQ(list->LookupTexture(cp932::FromUtf8(Up("b.bmp"))), nullptr);
  EXPECT_EQ(list->LookupTexture("img\\a.bmp"), nullptr);
}

TEST_F(ResourceBuiltins, SoundsAndMusicWithTheirLogLinesAndRows) {
  StartPlay();
  outside.Write("c.wav", Wave());
  // These steps also build on each other. PlaySE loads the effect again because DeleteSE has just
  // removed it, and its second call logs nothing because the effect is already there. The second
  // DeleteMusic finds no music and writes no line, yet the row of the first is still listed. Since
  // PlayMusic reports success for any path, its line proves nothing about the outside file; that
  // is why the names of the loaded sounds are checked after the loop.
  struct Step {
    const char* name;
    std::string path;
    std::vector<std::string> lines;
    bool listed;  // the Sound page lists the path afterwards
  } steps[] = {
      {"LoadSE", "se\\a.wav", {"SEを読み込みました[se\\a.wav]"}, true},
      {"LoadSE", "se\\none.wav", {"SEの読み込みに失敗[se\\none.wav]"}, false},
      {"LoadSE", Up("c.wav"), {"SEの読み込みに失敗[" + Up("c.wav") + "]"}, false},
      {"DeleteSE", "se\\a.wav", {"SEを削除しました[se\\a.wav]"}, false},
      // PlaySE loads what is not loaded yet; a failed load writes nothing.
      {"PlaySE", "se\\a.wav", {"SEを読み込みました[se\\a.wav]"}, true},
      {"PlaySE", "se\\a.wav", {}, true},
      {"PlaySE", "se\\none.wav", {}, false},
      {"LoadMusic", "bgm\\a.wav", {"BGMを読み込みました[bgm\\a.wav]"}, true},
      {"LoadMusic", "bgm\\none.wav", {"BGMの読み込みに失敗[bgm\\none.wav]"}, false},
      // Kept: DeleteMusic leaves the row.
      {"DeleteMusic", "bgm\\a.wav", {"BGMを削除しました[bgm\\a.wav]"}, true},
      {"DeleteMusic", "bgm\\a.wav", {}, true},
      // Kept: PlayMusic records and reports whatever the load gave.
      {"PlayMusic", "bgm\\none.wav", {"BGMを読み込みました[bgm\\none.wav]"}, true},
      {"PlayMusic", Up("c.wav"), {"BGMを読み込みました[" + Up("c.wav") + "]"}, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.name) + " " + s.path);
    Call(Kind::kStage, s.name, {S(s.path)});
    EXPECT_EQ(TakeLog(), s.lines);
    const std::vector<std::string> rows = Paths(DebugWindowModel::kSound);
    EXPECT_EQ(std::find(rows.begin(), rows.end(), s.path) != rows.end(), s.listed);
  }
  // Nothing was read from outside the application folder.
  for (const auto& s : sound.GetSounds()) EXPECT_EQ(s->GetName().find(".."), std::string::npos);
}

TEST_F(ResourceBuiltins, PlaysAreDeferredOrEndlessAndFadesStepDown) {
  StartPlay();
  Call(Kind::kShot, "PlaySE", {S("se\\a.wav")});
  SoundDataBase* se = sound.FindSound("se\\a.wav");
  ASSERT_NE(se, nullptr);
  EXPECT_FALSE(se->GetBuffer()->IsPlaying());  // started by the next update
  sound.Update();
  EXPECT_TRUE(se->GetBuffer()->IsPlaying());
  // Stopping takes effect within the call, unlike starting, which waits for an update.
  Call(Kind::kPlayer, "StopSE", {S("se\\a.wav")});
  EXPECT_FALSE(se->GetBuffer()->IsPlaying());

  // Music differs from a sound effect: it is playing when the call returns, without an update in
  // between, and it loops.
  Call(Kind::kEvent, "PlayMusic", {S("bgm\\a.wav")});
  SoundDataBase* bgm = sound.FindSound("bgm\\a.wav");
  ASSERT_NE(bgm, nullptr);
  EXPECT_TRUE(bgm->GetBuffer()->IsPlaying());
  EXPECT_TRUE(bgm->GetBuffer()->IsLooping());
  // The script gives a positive speed. It is truncated to 30 and stored as a negative step,
  // because the volume has to go down.
  Call(Kind::kEnemy, "FadeOutMusic", {S("bgm\\a.wav"), R(30.7)});
  EXPECT_EQ(bgm->GetFadeStep(), -30);
}

TEST_F(ResourceBuiltins, RenderTargetsKeepTheViewport) {
  StartPlay();
  // A viewport unlike the 256 by 128 target makes any change visible: Direct3D by itself sets the
  // viewport to the whole surface when the target changes, so the built-ins have to put the old
  // one back.
  graphics->SetViewport(32, 16, 384, 448);
  const gfx::Viewport field = graphics->GetViewport();
  EXPECT_TRUE(Call(Kind::kStage, "CreateRenderTarget", {S("RT"), R(256.9), R(128)}).as_boolean());
  EXPECT_NE(list->LookupTexture("RT"), nullptr);
  EXPECT_EQ(Paths(DebugWindowModel::kTexture).back(), "RT");
  // Sizes no device can make are refused without asking it.
  for (double side : {0.0, -5.0, 1e9}) {
    // Each bad size is tried as the width and as the height. All attempts share one name, so a
    // single lookup afterwards shows that none of them left a texture behind.
    SCOPED_TRACE(side);
    EXPECT_FALSE(Call(Kind::kEnemy, "CreateRenderTarget", {S("big"), R(side), R(64)}).as_boolean());
    EXPECT_FALSE(Call(Kind::kEnemy, "CreateRenderTarget", {S("big"), R(64), R(side)}).as_boolean());
  }
  EXPECT_EQ(list->LookupTexture("big"), nullptr);

  // The call returns the name of the target that was current before it. The back buffer goes by
  // "DEFAULT", and a script restores it by passing that returned value back, as happens below.
  kw::value previous = Call(Kind::kShot, "SetRenderTarget", {S("RT")});
  EXPECT_EQ(kw::to_mbcs(previous.as_string()), "DEFAULT");
  EXPECT_EQ(graphics->GetRenderTargetName(), "RT");
  EXPECT_EQ(graphics->GetViewport(), field);
  Call(Kind::kShot, "ClearRenderTarget", {S("RT")});
  EXPECT_EQ(graphics->GetViewport(), field);
  kw::value back = Call(Kind::kPlayer, "SetRenderTarget", {previous});
  EXPECT_EQ(kw::to_mbcs(back.as_string()), "RT");
  EXPECT_EQ(graphics->GetRenderTargetName(), "DEFAULT");
  EXPECT_EQ(graphics->GetViewport(), field);
}

TEST_F(ResourceBuiltins, DrawTextIsWhiteAtTheAlphaAndRendersATextOnce) {
  StartPlay();
  // Drops whatever was drawn while the play started, so that the count below is 3 frames of 2
  // texts and nothing else.
  device->ClearLog();
  for (int frame = 0; frame < 3; ++frame) {
    Call(Kind::kStage, "DrawText", {S("Score"), R(10.9), R(20), R(16), R(128)});
    Call(Kind::kStage, "DrawText", {S("Lives"), R(10), R(40), R(16), R(255)});
  }
  ASSERT_EQ(device->draws.size(), 6u);
  for (size_t i = 0; i < device->draws.size(); ++i) {
    SCOPED_TRACE(i);
    const gfx::RecordingDevice::DrawRecord& d = device->draws[i];
    ASSERT_FALSE(d.screen.empty());
    // The even draws are "Score" with alpha 128, which is 0x80, and the odd ones are "Lives" with
    // alpha 255. The vertex colour stays white, so the letters' own colours come from the texture
    // and the vertex contributes only the alpha.
    EXPECT_EQ(d.screen[0].diffuse, i % 2 == 0 ? 0x80FFFFFFu : 0xFFFFFFFFu);
    EXPECT_EQ(d.screen[0].x, device->draws[1].screen[0].x);  // x truncated to 10
  }
  // Six draws needed only two renderings, one for each text. The first number counts renderings
  // made, the second the texts held in the cache.
  EXPECT_EQ(play->m_textDrawCache.GetRendered(), 2u);
  EXPECT_EQ(play->m_textDrawCache.GetCount(), 2u);
  // Another colouring is another texture.
  Call(Kind::kStage, "SetFontColor", {R(255), R(0), R(0), R(0), R(0), R(255)});
  Call(Kind::kStage, "DrawText", {S("Score"), R(10), R(20), R(16), R(128)});
  // Same text and same size as before, so only the new font colours can have caused the third
  // rendering: they are part of what the cache compares.
  EXPECT_EQ(play->m_textDrawCache.GetRendered(), 3u);
}

TEST_F(ResourceBuiltins, SetFontColorGivesTheTopColourFirst) {
  Call(Kind::kEnemy, "SetFontColor", {R(10.7), R(20), R(30), R(40), R(50), R(60.2)});
  int32_t gradient = 0, bottom[3], top[3];
  // The script gives the top colour first, while GetColors hands back the bottom one first, which
  // makes the two easy to swap. The parts are truncated, 10.7 to 10 and 60.2 to 60. No play is
  // started, as the setting goes straight to the text service.
  text->GetColors(&gradient, bottom, top);
  EXPECT_EQ(gradient, 1);
  EXPECT_EQ(std::vector<int32_t>(top, top + 3), (std::vector<int32_t>{10, 20, 30}));
  EXPECT_EQ(std::vector<int32_t>(bottom, bottom + 3), (std::vector<int32_t>{40, 50, 60}));
}

TEST_F(ResourceBuiltins, TheStageViewClipDepthAndFog) {
  StartPlay();
  Call(Kind::kStage, "SetViewTo", {R(1), R(2), R(3)});
  EXPECT_EQ(camera->GetFocusPoint().x, 1.0f);
  EXPECT_EQ(camera->GetFocusPoint().z, 3.0f);
  // The three numbers are distance, azimuth and elevation, not a point in space as in SetViewTo.
  Call(Kind::kStage, "SetViewFrom", {R(500), R(45), R(30)});
  float distance = 0, azimuth = 0, elevation = 0;
  camera->GetEyeAngles(&distance, &azimuth, &elevation);
  EXPECT_EQ(distance, 500.0f);
  EXPECT_EQ(azimuth, 45.0f);
  EXPECT_EQ(elevation, 30.0f);

  struct Clip {
    // The near plane is raised to at least 10: 1 and -50 both become 10, while 10.5 and 64 are
    // kept. The far plane is taken as given.
    double near_in, far_in, near_out;
  } clips[] = {{1, 2000, 10}, {-50, 800, 10}, {10.5, 900, 10.5}, {64, 3000, 64}};
  for (const Clip& k : clips) {
    Call(Kind::kStage, "SetPerspectiveClip", {R(k.near_in), R(k.far_in)});
    EXPECT_EQ(graphics->m_nearPlane, k.near_out) << k.near_in;
    EXPECT_EQ(graphics->m_farPlane, k.far_in);
  }

  device->ClearLog();
  Call(Kind::kStage, "WriteZBuffer", {kw::value(stg_test::Host::Types().get_boolean_type(), true)});
  Call(Kind::kStage, "UseZBuffer", {R(0)});
  EXPECT_EQ(device->GetRenderState(gfx::kRsZWriteEnable), 1u);
  EXPECT_EQ(device->GetRenderState(gfx::kRsZEnable), 0u);
  // A number other than 0 or 1 also switches depth testing on, and the device receives 1, not the
  // 2 of the script.
  Call(Kind::kStage, "UseZBuffer", {R(2)});
  EXPECT_EQ(device->GetRenderState(gfx::kRsZEnable), 1u);

  struct Fog {
    double r, g, b;
    uint32_t colour;
  } fogs[] = {{255, 128, 1, 0xFFFF8001u}, {256.9, 511, 0, 0xFF00FF00u}, {-1, 0, 0, 0xFFFF0000u}};
  // Each part is truncated and only its low byte is kept; nothing is clamped. 256.9 becomes 256
  // and leaves 0, 511 leaves 255 and -1 leaves 255. No part may spill into its neighbour or into
  // the alpha, which stays 0xFF.
  for (const Fog& f : fogs) {
    SCOPED_TRACE(f.r);
    Call(Kind::kStage, "SetFog", {R(100), R(900.5), R(f.r), R(f.g), R(f.b)});
    EXPECT_EQ(device->GetRenderState(gfx::kRsFogEnable), 1u);
    EXPECT_EQ(device->GetRenderState(gfx::kRsFogColor), f.colour);
    // Render states are 32-bit integers, so the two distances are passed as the bit patterns of
    // their floats.
    EXPECT_EQ(device->GetRenderState(gfx::kRsFogStart), gfx::FloatBits(100.0f));
    EXPECT_EQ(device->GetRenderState(gfx::kRsFogEnd), gfx::FloatBits(900.5f));
  }
}

TEST_F(ResourceBuiltins, OutputDebugStringFillsInfoRowsBelowTheFirstTwo) {
  StartPlay();
  const kw::value yes(stg_test::Host::Types().get_boolean_type(), true);
  struct Case {
    double row;
    kw::value value;
    int32_t shown_row;  // -1: nothing shown
    const char* text;
  } cases[] = {
      {0, R(1.5), 2, "1.500000"},
      {3.9, yes, 5, "true"},
      {1, S("text"), -1, nullptr},  // a string is an array of characters: nothing
      {-3, R(7), -1, nullptr},
      {1e9, R(7), -1, nullptr},  // no row so far away is made
      {2147483647, R(7), -1, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.row);
    // Compared with the size after the call, this shows that a refused row does not make the table
    // grow, not even by empty rows.
    const size_t before = Model().Rows(DebugWindowModel::kInfo).size();
    Call(Kind::kShot, "OutputDebugString", {R(k.row), S("label"), k.value});
    const auto& rows = Model().Rows(DebugWindowModel::kInfo);
    if (k.shown_row < 0) {
      EXPECT_EQ(rows.size(), before);
      continue;
    }
    // Stops the test before the indexing below can reach past the end of the rows.
    ASSERT_GT(rows.size(), static_cast<size_t>(k.shown_row));
    EXPECT_EQ(rows[k.shown_row][0], "label");
    EXPECT_EQ(rows[k.shown_row][1], k.text);
  }
}

TEST_F(ResourceBuiltins, RaiseErrorEndsThePlayWithTheScriptsBox) {
  StartPlay();
  // The record of dialogs outlives a single test, so boxes from earlier ones are dropped first.
  plat::ClearRecordedDialogs();
  Call(Kind::kEvent, "RaiseError", {S("壊れました"), S("MyCaption")});
  // The built-in only asks for the end: the play still exists after the call and can be queried.
  // The script gives the message first and the caption second, while the recorded box lists the
  // caption first.
  EXPECT_TRUE(play->IsEndAsked());
  EXPECT_EQ(stg_test::TakeBoxes(), std::vector<std::string>{"MyCaption|壊れました"});
}

TEST_F(ResourceBuiltins, SaveSnapShotAsksTheSystemTaskWithWholeCoordinates) {
  // Coordinates are cut toward zero, so -2.5 becomes -2 where rounding down would give -3. The
  // result is the system task's own answer, true here and false once the answer is changed below.
  // No play is needed.
  EXPECT_TRUE(Call(Kind::kSpell, "SaveSnapShot", {S("snapshot\\a.bmp"), R(1.9), R(-2.5), R(300), R(200)}).as_boolean());
  system.answer = false;
  EXPECT_FALSE(Call(Kind::kStage, "SaveSnapShot", {S("..\\a.bmp"), R(0), R(0), R(10), R(10)}).as_boolean());
  EXPECT_EQ(system.requests, (std::vector<std::string>{"snapshot\\a.bmp 1 -2 300 200", "..\\a.bmp 0 0 10 10"}));
}

TEST_F(ResourceBuiltins, ArchivesAndShotDataFromOutsideAreNotRead) {
  StartPlay();
  // The shot manager is not part of the fixture and is added here for the user shot data.
  tasks.AddTask(new CSTGTaskShot, TASK_SHOT, 3, 4);
  const std::string data = "#UserShotData\nShotImage = \".\\shot.bmp\"\n";
  app.Write("shot/data.txt", data);
  // The same text is written inside and outside the folder, so the place of the file is the only
  // thing that can make the two results differ.
  outside.Write("data.txt", data);
  EXPECT_TRUE(Call(Kind::kEnemy, "LoadUserShotData", {S("shot\\data.txt")}).as_boolean());
  EXPECT_FALSE(Call(Kind::kShot, "LoadUserShotData", {S(Up("data.txt"))}).as_boolean());
  EXPECT_FALSE(Call(Kind::kStage, "LoadUserShotData", {S("shot\\none.txt")}).as_boolean());
  // A data file inside that names an image outside: the entries stand, the image is not read.
  outside.Write("b.bmp", Bmp(4, 4, 0xFFFF0000u));
  app.Write("shot/far.txt", "#UserShotData\nShotImage = \"" + Up("b.bmp") + "\"\n");
  EXPECT_TRUE(Call(Kind::kEnemy, "LoadUserShotData", {S("shot\\far.txt")}).as_boolean());
  EXPECT_EQ(list->LookupTexture(Up("b.bmp")), nullptr);

  // One archive is written to both places for the same reason. The failed calls must leave no name
  // in the global archive list or in the play's own list; the successful one adds it to both.
  const std::string archive = packtest::Build({{"img\\p.bmp", Bmp(2, 2, 0xFFFFFFFFu)}});
  app.Write("pack/in.dat", archive);
  outside.Write("x.dat", archive);
  Call(Kind::kStage, "AddArchiveFile", {S(Up("x.dat"))});
  Call(Kind::kStage, "AddArchiveFile", {S("none.dat")});
  EXPECT_TRUE(GetArchiveList().Names().empty());
  EXPECT_TRUE(play->m_archiveList.empty());
  Call(Kind::kEvent, "AddArchiveFile", {S("pack\\in.dat")});
  EXPECT_EQ(GetArchiveList().Names(), std::vector<std::string>{"pack\\in.dat"});
  EXPECT_EQ(play->m_archiveList, std::vector<std::string>{"pack\\in.dat"});
}

// On the GL device: a text drawn from the cache leaves exactly the pixels a fresh one does.
class ResourceBuiltinsGl : public ResourceBuiltins {
 protected:
  bool UseGl() const override { return true; }
  // Draws two texts on a cleared back buffer and reads the corner that holds them. Target,
  // viewport, clear colour and blend mode are set anew each time, so that two frames can differ
  // only in how their texts were made.
  std::vector<uint32_t> Frame(bool cached) {
    gfx::Device* dev = graphics->GetDevice();
    dev->SetRenderTarget(dev->BackBuffer(), dev->BackDepth());
    graphics->SetViewport(0, 0, 640, 480);
    dev->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
    graphics->SetBlendMode(1);
    // Without a play the text service renders every text afresh.
    CSTGPlayState* saved = g_pSTGSystem;
    // Hiding the play also keeps its cache untouched, which the test checks by expecting no
    // renderings after the fresh frame. The pointer is put back before the pixels are read, since
    // the play is still in use.
    if (!cached) g_pSTGSystem = nullptr;
    Call(Kind::kStage, "DrawText", {S("Hi 表"), R(20), R(30), R(24), R(200)});
    Call(Kind::kStage, "DrawText", {S("x"), R(100), R(30), R(12), R(255)});
    g_pSTGSystem = saved;
    return dev->ReadBackBuffer({0, 0, 200, 80});
  }
};

TEST_F(ResourceBuiltinsGl, CachedTextsLookTheSame) {
  StartPlay();
  Call(Kind::kStage, "SetFontColor", {R(255), R(255), R(0), R(0), R(0), R(255)});
  const std::vector<uint32_t> fresh = Frame(false);
  EXPECT_EQ(play->m_textDrawCache.GetRendered(), 0u);
  const std::vector<uint32_t> first = Frame(true);
  // The first cached frame renders both texts and stores them, and this one draws them from the
  // store, so the count stays at 2. Both must match the fresh frame pixel by pixel.
  const std::vector<uint32_t> again = Frame(true);
  EXPECT_EQ(play->m_textDrawCache.GetRendered(), 2u);
  EXPECT_EQ(first, fresh);
  EXPECT_EQ(again, fresh);
  int lit = 0;
  // Three black frames would be equal too, so some lit pixels are required. The alpha is masked
  // out because the clear colour already sets it.
  for (uint32_t p : fresh) lit += (p & 0xFFFFFFu) != 0 ? 1 : 0;
  EXPECT_GT(lit, 100);
}

}  // namespace
