// The 3-D mesh: loading from disk or the named archive, its materials and owned textures, the
// draw sequence on the recording device, failures that leave it empty, and its lit colour on
// the real GL device.
#include "directx/mesh_3d.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/archive_list.h"
#include "base/pack_writer.h"
#include "directx/light.h"
#include "directx/sprite_quad.h"
#include "directx/texture_data.h"
#include "graphics_fixture.h"
#include "platform/app_dir.h"
#include "platform/image_files.h"
#include "platform/temp_folder.h"
#include "platform/x_files.h"

namespace {

class Mesh3D : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    plat::SetAppDirectory(dir_.Os());
    GetArchiveList().Clear();
  }
  void TearDown() override {
    GetArchiveList().Clear();
    GraphicsFixture::TearDown();
  }
  TempFolder dir_;
};

TEST_F(Mesh3D, LoadsFromDiskWithAmbientEqualToDiffuseAndItsOwnTextures) {
  ASSERT_EQ(StartRecording(), 1);
  MakeList();
  dir_.Write("mesh/quad.x", xfiles::QuadText());
  dir_.Write("mesh/water.png", imgtest::SolidPng(2, 2, 0xFF00FF00u));
  CMesh3D mesh(graphics.get());
  ASSERT_EQ(mesh.Load("mesh\\quad.x"), 1);
  EXPECT_TRUE(Logged("3DMeshファイルを読み込みました[mesh\\quad.x]"));
  ASSERT_EQ(mesh.GetMaterialCount(), 2u);
  // Whatever the file says, ambient is diffuse, alpha included.
  EXPECT_EQ(mesh.GetMaterial(0).ambient, (gfx::ColorValue{0.5f, 0.5f, 0.5f, 0.75f}));
  EXPECT_EQ(mesh.GetMaterial(0).diffuse, mesh.GetMaterial(0).ambient);
  EXPECT_EQ(mesh.GetMaterial(1).ambient, (gfx::ColorValue{1, 0, 0, 1}));
  // The texture comes from the mesh's folder under its file name ("tex\" is dropped) and
  // belongs to the mesh, not to the texture list.
  ASSERT_NE(mesh.GetTexture(0), nullptr);
  EXPECT_EQ(mesh.GetTexture(0)->GetName(), "mesh\\water.png");
  EXPECT_NE(mesh.GetTexture(0)->GetTexture(), nullptr);
  EXPECT_EQ(mesh.GetTexture(1), nullptr);
  EXPECT_EQ(list->LookupTexture("mesh\\water.png"), nullptr);
  // Opaque black is see-through; the settings' 16-bit flag gives 16-bit textures.
  EXPECT_EQ(mesh.GetTexture(0)->GetColorKey(), 0xFF000000u);
  EXPECT_EQ(mesh.GetTexture(0)->GetFormat(), gfx::kFmtA8R8G8B8);
  AppConfig().flag8 = 1;
  CMesh3D small(graphics.get());
  ASSERT_EQ(small.Load("mesh\\quad.x"), 1);
  EXPECT_EQ(small.GetTexture(0)->GetFormat(), gfx::kFmtA4R4G4B4);
}

TEST_F(Mesh3D, RenderSetsTheWorldThenEachSubsetsMaterialAndTexture) {
  ASSERT_EQ(StartRecording(), 1);
  MakeList();
  // The first material names a texture that is nowhere, so its subset draws untextured; the
  // second names none and keeps what the first left.
  std::string file = xfiles::QuadText();
  dir_.Write("m/quad.x", file);
  CMesh3D mesh(graphics.get());
  ASSERT_EQ(mesh.Load("m\\quad.x"), 1);
  ASSERT_NE(mesh.GetTexture(0), nullptr);
  EXPECT_EQ(mesh.GetTexture(0)->GetTexture(), nullptr);
  device->ClearLog();
  mesh.Render(10, 20, 30, 2, 3, 4, 90, 0, 45);
  dxm::Matrix want = SpriteTransform(2, 3, 4, 90, 0, 45, 10, 20, 30);
  dxm::Matrix got = device->GetTransform(gfx::kTsWorld);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(got.m[r][c], want.m[r][c]);
  }
  ASSERT_EQ(device->draws.size(), 2u);
  for (const auto& d : device->draws) {
    EXPECT_EQ(d.kind, "mesh");
    EXPECT_EQ(d.type, gfx::kPtTriangleList);
    EXPECT_EQ(d.primitives, 1);
    EXPECT_EQ(d.texture, nullptr);
  }
  EXPECT_EQ(device->GetMaterial(), mesh.GetMaterial(1));

  // With the texture there, the second subset draws with it too.
  dir_.Write("m/water.png", imgtest::SolidPng(2, 2, 0xFF00FF00u));
  CMesh3D textured(graphics.get());
  ASSERT_EQ(textured.Load("m\\quad.x"), 1);
  device->ClearLog();
  textured.Render(0, 0, 0, 1, 1, 1, 0, 0, 0);
  ASSERT_EQ(device->draws.size(), 2u);
  EXPECT_EQ(device->draws[0].texture, textured.GetTexture(0)->GetTexture());
  EXPECT_EQ(device->draws[1].texture, textured.GetTexture(0)->GetTexture());
}

TEST_F(Mesh3D, AMeshOnlyInTheArchiveLoadsByItsFileNameWithTexturesFromAnyArchive) {
  ASSERT_EQ(StartRecording(), 1);
  MakeList();
  dir_.Write("main.dat", packtest::Build({{"quad.x", xfiles::QuadText()}}));
  dir_.Write("textures.dat", packtest::Build({{"water.png", imgtest::SolidPng(4, 4, 0xFF0000FFu)}}));
  GetArchiveList().Add("textures.dat");
  CMesh3D mesh(graphics.get());
  mesh.SetArchiveName("main.dat");
  ASSERT_EQ(mesh.Load("any\\folder\\quad.x"), 1);
  EXPECT_EQ(mesh.GetMaterialCount(), 2u);
  ASSERT_NE(mesh.GetTexture(0), nullptr);
  EXPECT_EQ(mesh.GetTexture(0)->GetName(), "any\\folder\\water.png");
  EXPECT_EQ(mesh.GetTexture(0)->GetWidth(), 4);
  // The mesh itself is looked for in the named archive only.
  CMesh3D other(graphics.get());
  other.SetArchiveName("textures.dat");
  GetArchiveList().Add("main.dat");
  EXPECT_EQ(other.Load("quad.x"), 0);
}

TEST_F(Mesh3D, AMissingOrDamagedMeshFailsToLoadAndDrawsNothing) {
  ASSERT_EQ(StartRecording(), 1);
  MakeList();
  std::string quad = xfiles::QuadText();
  dir_.Write("cut.x", quad.substr(0, quad.size() / 2));
  dir_.Write("huge.x", xfiles::QuadText().replace(quad.find("  4;\n"), 5, "  4000000000;\n"));
  dir_.Write("pack.dat", packtest::Build({{"bad.x", "xof 0302txt 0032\nnot a mesh"}}));
  struct Case {
    const char* path;
    const char* archive;
  } cases[] = {{"nowhere.x", "pack.dat"}, {"cut.x", "pack.dat"}, {"huge.x", ""},
               {"bad.x", "pack.dat"},     {"nowhere.x", "no.dat"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CMesh3D mesh(graphics.get());
    mesh.SetArchiveName(c.archive);
    log_->ClearLines();
    EXPECT_EQ(mesh.Load(c.path), 0);
    EXPECT_EQ(mesh.GetMaterialCount(), 0u);
    EXPECT_EQ(mesh.GetMesh(), nullptr);
    auto lines = log_->GetLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind(cp932::Lit("3DMeshファイルを読み込めません[") + c.path + "](", 0), 0u)
        << lines.back();
    device->ClearLog();
    mesh.Render(0, 0, 0, 1, 1, 1, 0, 0, 0);
    EXPECT_TRUE(device->calls.empty());
  }
  // A mesh loaded once and then failing again is empty again.
  dir_.Write("good.x", quad);
  CMesh3D mesh(graphics.get());
  ASSERT_EQ(mesh.Load("good.x"), 1);
  EXPECT_EQ(mesh.Load("cut.x"), 0);
  EXPECT_EQ(mesh.GetMaterialCount(), 0u);
}

TEST_F(Mesh3D, DeletingTheMeshLogsItsPath) {
  ASSERT_EQ(StartRecording(), 1);
  MakeList();
  dir_.Write("q.x", xfiles::QuadText());
  {
    CMesh3D mesh(graphics.get());
    ASSERT_EQ(mesh.Load("q.x"), 1);
  }
  EXPECT_TRUE(Logged("3DMeshファイルを削除しました[q.x]"));
}

void ExpectColor(uint32_t got, uint32_t want, int tolerance) {
  for (int shift : {0, 8, 16, 24}) {
    int g = static_cast<int>((got >> shift) & 0xFF), w = static_cast<int>((want >> shift) & 0xFF);
    EXPECT_LE(std::abs(g - w), tolerance) << std::hex << "got 0x" << got << " want 0x" << want;
  }
}

TEST_F(Mesh3D, DrawsLitWithItsMaterialColourOnTheGlDevice) {
  StartGl();
  MakeList();
  gfx::Device* dev = graphics->GetDevice();
  dir_.Write("flat.x", xfiles::FlatQuadText(100.0f, 1.0f, 0.5f, 0.25f));
  CMesh3D mesh(graphics.get());
  ASSERT_EQ(mesh.Load("flat.x"), 1);
  graphics->SetViewport(0, 0, 640, 480);
  dev->SetTransform(gfx::kTsView, dxm::Identity());
  dev->SetTransform(gfx::kTsProjection,
                    dxm::PerspectiveFovRH(0.7853982f, 640.0f / 480.0f, 10.0f, 2000.0f));
  dev->SetRenderState(gfx::kRsLighting, 1);
  dev->SetRenderState(gfx::kRsAmbient, 0);
  graphics->SetBlendMode(0);
  CLight3D light(graphics.get());
  // White light along +z onto the face whose normals point back along -z: fully lit.
  light.SetDirectionalLight(1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  dev->LightEnable(0, true);
  dev->SetRenderState(gfx::kRsAmbient, 0);
  dev->SetRenderTarget(dev->BackBuffer(), dev->BackDepth());
  dev->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
  mesh.Render(0, 0, -500, 1, 1, 1, 0, 0, 0);
  ExpectColor(dev->ReadBackBuffer({320, 240, 1, 1})[0], 0xFFFF8040u, 2);
  EXPECT_EQ(dev->ReadBackBuffer({5, 5, 1, 1})[0], 0xFF000000u);
  // The global ambient adds the material's ambient, which is its diffuse colour.
  dev->SetRenderState(gfx::kRsAmbient, 0x00404040u);
  mesh.Render(0, 0, -500, 1, 1, 1, 0, 0, 0);
  ExpectColor(dev->ReadBackBuffer({320, 240, 1, 1})[0], 0xFFFFA050u, 2);
  // Turned half away from the light (yaw 60 degrees): half the diffuse.
  dev->SetRenderState(gfx::kRsAmbient, 0);
  dev->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
  mesh.Render(0, 0, -500, 1, 1, 1, 60, 0, 0);
  ExpectColor(dev->ReadBackBuffer({320, 240, 1, 1})[0], 0xFF804020u, 2);
}

}  // namespace
