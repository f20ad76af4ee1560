// The texture manager on the recording device: names, loading from the folder and the
// archives, refused images, the colour key, render targets and their selection and clearing.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "base/archive_list.h"
#include "base/pack_writer.h"
#include "directx/texture_data.h"
#include "graphics_fixture.h"
#include "platform/app_dir.h"
#include "platform/image_files.h"
#include "platform/temp_folder.h"

namespace {

// Loads images and makes render targets through the texture list, then selects, clears and copies
// them through the graphics object, with the recording device noting calls and draws and refusing
// sizes on demand. A name is the key all along: the list stores a texture under the name as given,
// and graphics finds its target by it. The application folder and the archive list are shared
// beyond one test, so each test starts with its own folder and an empty archive list, and archives
// are added before the load that needs them.
class Textures : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    plat::SetAppDirectory(dir_.Os());
    GetArchiveList().Clear();
    ASSERT_EQ(StartRecording(), 1);
    MakeList();
  }
  void TearDown() override {
    GetArchiveList().Clear();
    GraphicsFixture::TearDown();
  }
  TempFolder dir_;
};

TEST_F(Textures, NamesAreExactAndTheFirstLoadKeepsItsTexture) {
  dir_.Write("img/a.png", imgtest::SolidPng(4, 2, 0xFFFFFFFFu));
  ASSERT_EQ(list->LoadTexture("img\\a.png", 0xFF000000, gfx::kFmtA8R8G8B8), 1);
  EXPECT_TRUE(Logged("テクスチャを読み込みました[img\\a.png,(4×2)]"));
  CTextureData* first = list->FindTexture("img\\a.png");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetWidth(), 4);
  EXPECT_EQ(first->GetContentHeight(), 2);
  // A 0 here means that nothing new was loaded, not that the name is missing. The texture handed
  // out before stays the one in the list, so pointers to it keep their meaning.
  EXPECT_EQ(list->LoadTexture("img\\a.png", 0xFF000000, gfx::kFmtA8R8G8B8), 0);
  EXPECT_EQ(list->FindTexture("img\\a.png"), first);
  // The file system finds the file in any letter case; the list keeps two names.
  ASSERT_EQ(list->LoadTexture("IMG\\A.png", 0xFF000000, gfx::kFmtA8R8G8B8), 1);
  EXPECT_NE(list->FindTexture("IMG\\A.png"), first);
  EXPECT_EQ(list->GetCount(), 3u);  // with "BACK2"

  // The refused object is still the test's own, so it can be offered again under a free name. Once
  // added, it gets the list's graphics object and the test no longer deletes it.
  auto* text = new CTextureData;
  EXPECT_EQ(list->AddTexture("img\\a.png", text), 0);  // taken: the caller keeps it
  EXPECT_EQ(list->AddTexture("label", text), 1);
  EXPECT_EQ(text->GetGraphics(), graphics.get());
  EXPECT_EQ(list->FindTexture("label"), text);

  EXPECT_EQ(list->DeleteTexture("img\\a.png"), 1);
  EXPECT_TRUE(Logged("テクスチャを削除しました[img\\a.png]"));
  EXPECT_EQ(list->DeleteTexture("img\\a.png"), 0);
  // Deleting one spelling leaves the other, which is an entry of its own.
  EXPECT_EQ(list->HasTexture("IMG\\A.png"), 1);
}

TEST_F(Textures, AMissingImageIsReportedWhereItIsLookedFor) {
  EXPECT_EQ(list->LoadTexture("img\\none.png", 0xFF000000, gfx::kFmtA8R8G8B8), 0);
  EXPECT_EQ(list->HasTexture("img\\none.png"), 0);
  EXPECT_FALSE(Logged("テクスチャが存在しません(img\\none.png)"));  // loading says nothing
  // Finding is what writes the log line, while loading and HasTexture stay silent, so the check
  // for no line has to come before this call.
  EXPECT_EQ(list->FindTexture("img\\none.png"), nullptr);
  EXPECT_TRUE(Logged("テクスチャが存在しません(img\\none.png)"));
}

TEST_F(Textures, ImagesComeFromTheArchivesByFileNameWhateverTheFolder) {
  dir_.Write("qv_lar.dat", packtest::Build({{"shot.png", imgtest::SolidPng(8, 8, 0xFFFF0000u)}}));
  // (Archives whose entry names clash are refused when registered.)
  dir_.Write("b.dat", packtest::Build({{"only.png", imgtest::SolidPng(2, 2, 0xFF0000FFu)}}));
  GetArchiveList().Add("qv_lar.dat");
  GetArchiveList().Add("b.dat");
  // The folder part plays no role in the archives: the entry is plain "shot.png". The list still
  // keeps the texture under the full name asked for.
  ASSERT_EQ(list->LoadTexture("any\\folder\\shot.png", 0xFF000000, gfx::kFmtA8R8G8B8), 1);
  EXPECT_EQ(list->FindTexture("any\\folder\\shot.png")->GetWidth(), 8);
  ASSERT_EQ(list->LoadTexture("img\\only.png", 0xFF000000, gfx::kFmtA8R8G8B8), 1);
  EXPECT_EQ(list->FindTexture("img\\only.png")->GetWidth(), 2);
}

// The loose file first; one that is there but gives no image (cut short, not an image, not a
// regular file) leaves the way to the archives' copy open. The first archive holding the file
// name decides.
TEST_F(Textures, ALooseFileThatGivesNoImageFallsBackToTheArchives) {
  // Forty bytes hold the PNG signature and header chunk but no complete pixel data, so the file
  // looks like an image and still cannot be decoded.
  const std::string cut = imgtest::SolidPng(8, 8, 0xFFFFFFFFu).substr(0, 40);
  const std::string wide = imgtest::SolidPng(16, 2, 0xFFFF0000u);
  const std::string small = imgtest::SolidPng(2, 2, 0xFF00FF00u);
  // The widths tell which copy was used: 4 is the loose file, 16 the wide image and 2 the small
  // one. A row expecting 2 thus proves that the second archive was read.
  struct Row {
    const char* what;
    const char* loose;  // null: no loose file; "/": a folder of that name
    std::string first, second;  // the entry in each archive ("": none)
    int width;  // 0: nothing loads
  } rows[] = {
      {"loose good", "good", wide, "", 4},
      {"loose cut short", "cut", wide, "", 16},
      {"loose not an image", "text", "", wide, 16},
      {"loose is a folder", "/", wide, "", 16},
      {"no copy decodes", "cut", "not an image", "", 0},
      {"the first archive decides", nullptr, "not an image", small, 0},
      {"only the second holds it", "cut", "", small, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TempFolder folder;
    plat::SetAppDirectory(folder.Os());
    GetArchiveList().Clear();
    const std::string loose = r.loose == nullptr ? "" : r.loose;
    if (loose == "good") folder.Write("img/t.png", imgtest::SolidPng(4, 4, 0xFFFFFFFFu));
    if (loose == "cut") folder.Write("img/t.png", cut);
    if (loose == "text") folder.Write("img/t.png", "plain text");
    if (loose == "/") std::filesystem::create_directories(folder.OsPathOf("img/t.png"));
    std::vector<packtest::Entry> a, b;
    // Gives the first archive an entry in every row, also where it has no "t.png".
    a.push_back({"other.png", small});
    if (!r.first.empty()) a.push_back({"t.png", r.first});
    if (!r.second.empty()) b.push_back({"t.png", r.second});
    folder.Write("a.dat", packtest::Build(a));
    // Without an entry of its own the second archive is written with the contents of the first,
    // but then it is not registered below and takes no part.
    folder.Write("b.dat", packtest::Build(b.empty() ? a : b));
    GetArchiveList().Add("a.dat");
    if (!b.empty()) GetArchiveList().Add("b.dat");
    const std::string name = "img\\t.png";
    EXPECT_EQ(list->LoadTexture(name, 0xFF000000, gfx::kFmtA8R8G8B8), r.width > 0 ? 1 : 0);
    // Null is an expected result here, for the rows where nothing loads, and counts as width 0.
    CTextureData* t = list->LookupTexture(name);
    EXPECT_EQ(t != nullptr ? t->GetWidth() : 0, r.width);
    // All rows use the same name; if it stayed in the list, the next load would answer 0 without
    // reading its files.
    list->DeleteTexture(name);
  }
  // The folders of the rows are gone by now, so their archives leave the list and the application
  // folder is the fixture's again.
  GetArchiveList().Clear();
  plat::SetAppDirectory(dir_.Os());
}

TEST_F(Textures, ADamagedImageIsRefusedNotLoadedEmpty) {
  std::string png = imgtest::SolidPng(8, 8, 0xFFFFFFFFu);
  dir_.Write("img/cut.png", png.substr(0, 40));
  dir_.Write("qv_lar.dat", packtest::Build({{"bad.png", "not an image"}}));
  GetArchiveList().Add("qv_lar.dat");
  // One image is damaged as a loose file and the other as an archive entry; neither may leave a
  // texture under its name.
  EXPECT_EQ(list->LoadTexture("img\\cut.png", 0xFF000000, gfx::kFmtA8R8G8B8), 0);
  EXPECT_EQ(list->LoadTexture("img\\bad.png", 0xFF000000, gfx::kFmtA8R8G8B8), 0);
  EXPECT_EQ(list->HasTexture("img\\bad.png"), 0);
  bool logged = false;
  for (const auto& line : log_->GetLines()) {
    // Compares the beginning of the line, so whatever follows the name is left open.
    if (line.rfind(cp932::Lit("テクスチャを読み込めません[img\\bad.png]"), 0) == 0) logged = true;
  }
  EXPECT_TRUE(logged);
}

TEST_F(Textures, TheColourKeyAndTheSixteenBitSetting) {
  // The key must match in all four channels: 0xFF000000 becomes fully transparent, while
  // 0xFE000000, the same black with a slightly lower alpha, stays as it is.
  dir_.Write("k.png", imgtest::Png(2, 2, {0xFF000000u, 0xFE000000u, 0xFFFFFFFFu, 0x00000000u}));
  ASSERT_EQ(list->LoadTexture("k.png", 0xFF000000, gfx::kFmtA8R8G8B8), 1);
  CTextureData* t = list->FindTexture("k.png");
  EXPECT_EQ(t->GetColorKey(), 0xFF000000u);
  EXPECT_EQ(device->ReadTexture(t->GetTexture()),
            (std::vector<uint32_t>{0x00000000u, 0xFE000000u, 0xFFFFFFFFu, 0x00000000u}));
  // From here on the setting overrides the format asked for: the load below names a 32-bit format
  // and gets a 16-bit one.
  AppConfig().flag8 = 1;
  dir_.Write("k16.png", imgtest::SolidPng(2, 2, 0xFFFFFFFFu));
  ASSERT_EQ(list->LoadTexture("k16.png", 0xFF000000, gfx::kFmtA8R8G8B8), 1);
  EXPECT_EQ(list->FindTexture("k16.png")->GetTexture()->GetFormat(), gfx::kFmtA4R4G4B4);
}

TEST_F(Textures, RenderTargetsRetrySquareAndFollowTheDepthSetting) {
  // The device takes only square textures here, so 300 by 500 is refused and the second attempt
  // uses the longer side for both: 500 by 500.
  device->accept = [](int w, int h, bool) { return w == h; };
  ASSERT_EQ(list->CreateRenderTarget("MotionBlurA", 300, 500), 1);
  CTextureData* t = list->FindTexture("MotionBlurA");
  EXPECT_EQ(t->GetKind(), CTextureData::kKindRenderTarget);
  EXPECT_EQ(t->GetWidth(), 500);
  EXPECT_EQ(t->GetHeight(), 500);
  EXPECT_NE(t->GetSurface(), nullptr);
  EXPECT_NE(t->GetDepthSurface(), nullptr);
  // Now the square attempt fails as well. Nothing is added to the list, and selecting the unknown
  // name answers 0 and leaves the current target's name alone.
  device->accept = [](int, int, bool) { return false; };
  EXPECT_EQ(list->CreateRenderTarget("Nope", 64, 64), 0);
  EXPECT_EQ(list->HasTexture("Nope"), 0);
  EXPECT_EQ(graphics->SetRenderTarget("Nope"), 0);
  EXPECT_EQ(graphics->GetRenderTargetName(), "DEFAULT");
  // Lifts the refusal, since 64 by 32 is not square and has to pass at its own size.
  device->accept = nullptr;
  AppConfig().flag10 = 1;
  ASSERT_EQ(list->CreateRenderTarget("Flat", 64, 32), 1);
  // With flag10 set a target comes without a depth surface.
  EXPECT_EQ(list->FindTexture("Flat")->GetDepthSurface(), nullptr);
  EXPECT_EQ(list->FindTexture("Flat")->GetTexture()->GetFormat(), gfx::kFmtX8R8G8B8);
}

TEST_F(Textures, TargetsAreSelectedByNameWithBack2StandingForTheBackBuffer) {
  ASSERT_EQ(list->CreateRenderTarget("X", 64, 64), 1);
  CTextureData* x = list->FindTexture("X");
  CTextureData* back2 = list->FindTexture("BACK2");
  EXPECT_EQ(graphics->SetRenderTarget("X"), 1);
  EXPECT_EQ(device->GetRenderTarget(), x->GetSurface());
  EXPECT_EQ(graphics->GetRenderTargetName(), "X");

  EXPECT_EQ(graphics->SetBack2Enable(1), 1);
  EXPECT_EQ(graphics->SetRenderTarget("DEFAULT"), 1);
  EXPECT_EQ(device->GetRenderTarget(), back2->GetSurface());
  // "DEFAULT" is the name of what is selected now, so that remembering it and selecting it
  // again later returns to "BACK2" and not to "X".
  EXPECT_EQ(graphics->GetRenderTargetName(), "DEFAULT");
  // Clearing another target selects it for a moment and then returns to the one before, so callers
  // need not select again.
  EXPECT_EQ(graphics->ClearRenderTarget("X"), 1);
  EXPECT_EQ(device->GetRenderTarget(), back2->GetSurface());
  EXPECT_EQ(graphics->GetRenderTargetName(), "DEFAULT");
  // The value 2 is answered with 1 but leaves the replacement off, so the answer does not tell
  // whether it is on.
  EXPECT_EQ(graphics->SetBack2Enable(2), 1);
  EXPECT_EQ(graphics->GetBack2Enable(), 0);
  EXPECT_EQ(graphics->SetRenderTarget("DEFAULT"), 1);
  EXPECT_EQ(device->GetRenderTarget(), device->BackBuffer());
  EXPECT_EQ(graphics->GetRenderTargetName(), "DEFAULT");

  // A loaded image has no surface: the colour target stays, its depth goes.
  dir_.Write("i.png", imgtest::SolidPng(2, 2, 0xFFFFFFFFu));
  ASSERT_EQ(list->LoadTexture("i.png", 0, gfx::kFmtA8R8G8B8), 1);
  EXPECT_EQ(graphics->SetRenderTarget("i.png"), 1);
  EXPECT_EQ(device->GetRenderTarget(), device->BackBuffer());
  EXPECT_EQ(device->GetDepthStencilSurface(), nullptr);
  // The name follows the request although the colour target did not change, so the name alone does
  // not show which surface is drawn to.
  EXPECT_EQ(graphics->GetRenderTargetName(), "i.png");

  // Without its texture the replacement cannot be switched on: the call answers 0 and the setting
  // stays off.
  list->DeleteTexture("BACK2");
  EXPECT_EQ(graphics->SetBack2Enable(1), 0);
  EXPECT_EQ(graphics->GetBack2Enable(), 0);
}

TEST_F(Textures, TheBackBufferClearsItsViewportOtherTargetsClearWhole) {
  graphics->SetViewport(32, 16, 384, 448);
  device->ClearLog();
  graphics->ClearRenderTarget("DEFAULT");
  // The back buffer is cleared to opaque black, and only inside the viewport, so what lies around
  // it survives.
  EXPECT_EQ(CountCalls("Clear 3 0xFF000000 [32,16,384,448]"), 1);
  device->ClearLog();
  graphics->ClearRenderTarget("BACK2");
  // Other targets are cleared to transparent black with no rectangle, between a switch to the
  // texture and one back.
  EXPECT_EQ(device->calls, (std::vector<std::string>{"SetRenderTarget texture", "Clear 3 0x00000000",
                                                     "SetRenderTarget back"}));
  EXPECT_EQ(graphics->GetRenderTargetName(), "DEFAULT");
  // Set after the list was made: the flags recorded for the clear go from 3 to 1, so clearing goes
  // by the setting of the moment.
  AppConfig().flag10 = 1;
  device->ClearLog();
  graphics->SetBack2Enable(1);
  graphics->ClearRenderTarget("DEFAULT");  // "BACK2" in its place
  EXPECT_EQ(CountCalls("Clear 1 0x00000000"), 1);
}

TEST_F(Textures, TheSceneTargetCatchesOneFrameAndIsCopiedAtItsEnd) {
  ASSERT_EQ(list->CreateRenderTarget("STGPause", 1024, 512), 1);
  // Only remembered here; BeginScene makes it the target and EndScene copies it to the back
  // buffer.
  graphics->SetSceneRenderTarget("STGPause");
  device->ClearLog();
  graphics->BeginScene();
  EXPECT_EQ(device->GetRenderTarget(), list->FindTexture("STGPause")->GetSurface());
  EXPECT_EQ(graphics->GetRenderTargetName(), "STGPause");
  graphics->EndScene();
  ASSERT_EQ(device->draws.size(), 1u);
  const auto& copy = device->draws[0];
  EXPECT_EQ(copy.target, device->BackBuffer());
  EXPECT_EQ(copy.texture, list->FindTexture("STGPause")->GetTexture());
  // The corners lie half a pixel up and left, as Direct3D of this kind needs for texels to fall
  // exactly on pixels. The right edge is therefore 640 - 0.5 = 639.5.
  EXPECT_EQ(copy.screen[0].x, -0.5f);
  EXPECT_EQ(copy.screen[3].x, 639.5f);
  EXPECT_EQ(copy.screen[3].y, 479.5f);
  // Only the part of the texture that the screen covers is copied: 640 of 1024 columns, so u ends
  // at 0.625.
  EXPECT_FLOAT_EQ(copy.screen[3].u, 640.0f / 1024.0f);
  device->ClearLog();
  // The first frame has used up the request, so this one goes straight to its usual target and
  // needs no copy.
  graphics->BeginScene();
  graphics->EndScene();
  EXPECT_TRUE(device->draws.empty());  // only once

  // With "BACK2" on, the scene goes into it and "BACK2" onto the screen.
  graphics->SetBack2Enable(1);
  // Has to be asked for again, because the earlier request ended with its frame.
  graphics->SetSceneRenderTarget("STGPause");
  device->ClearLog();
  graphics->BeginScene();
  graphics->EndScene();
  // The order matters: the scene must be in "BACK2" before "BACK2" is copied to the screen, or the
  // screen would show the content from before.
  ASSERT_EQ(device->draws.size(), 2u);
  EXPECT_EQ(device->draws[0].target, list->FindTexture("BACK2")->GetSurface());
  EXPECT_EQ(device->draws[1].target, device->BackBuffer());
  EXPECT_EQ(device->draws[1].texture, list->FindTexture("BACK2")->GetTexture());
}

TEST(GetFileNamePart, StopsAtTheLastSeparatorOutsideDoubleByteCharacters) {
  struct Row {
    std::string path, name;
  };
  // A colon separates as well, and a path ending in a separator has an empty name. The second byte
  // of 表 and of ソ is 0x5C, the same as a backslash, so a plain byte search would cut those
  // characters in half.
  const Row rows[] = {{"img\\a.png", "a.png"}, {"a/b\\c.png", "c.png"}, {"c:x.png", "x.png"},
                      {"plain.png", "plain.png"}, {"dir\\", ""},
                      {cp932::FromUtf8("img\\表.png"), cp932::FromUtf8("表.png")},
                      {cp932::FromUtf8("表\\ソ"), cp932::FromUtf8("ソ")}};
  for (const Row& r : rows) EXPECT_EQ(GetFileNamePart(r.path), r.name) << r.path;
}

}  // namespace
