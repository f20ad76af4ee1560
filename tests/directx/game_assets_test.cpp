// The engine's own pictures, scenery and music as the build ships them: every image the game
// draws from is in qv_lar.dat, decodes, is large enough for every rectangle the game reads from
// it and shows something in each; opaque art survives the colour key, textures that scroll with
// wrap-around tile, the mountain mesh joins its copies without a seam, and the default music is
// a WAVE the engine holds whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/pack_file.h"
#include "platform/app_dir.h"
#include "platform/img_decode.h"
#include "platform/m3d.h"
#include "platform/riff.h"

namespace {

struct Rect {
  int l, t, r, b;
};

enum Flags { kNone = 0, kOpaque = 1, kTilesX = 2, kTilesY = 4 };

struct Need {
  const char* name;
  std::vector<Rect> cells;  // each must fit in the image and hold a visible pixel
  int flags = kNone;
  std::vector<Rect> opaque = {};  // with kOpaque: these areas (all of the image when empty)
};

// Built-in bullet graphics by shape row, colour columns RED to ORANGE.
const int kBullets[12][8][4] = {
    {{1, 1, 20, 20}, {21, 1, 40, 20}, {41, 1, 60, 20}, {61, 1, 80, 20}, {81, 1, 100, 20}, {101, 1, 120, 20},
     {122, 1, 141, 20}, {142, 1, 161, 20}},
    {{1, 64, 27, 90}, {29, 64, 55, 90}, {57, 64, 83, 90}, {85, 64, 111, 90}, {113, 64, 139, 90},
     {141, 64, 167, 90}, {169, 64, 195, 90}, {197, 64, 223, 90}},
    {{448, 1, 511, 64}, {385, 1, 448, 64}, {322, 1, 385, 64}, {448, 64, 511, 127}, {385, 64, 448, 127},
     {322, 64, 385, 127}, {259, 1, 322, 64}, {259, 64, 322, 127}},
    {{1, 94, 21, 114}, {22, 94, 42, 114}, {44, 94, 64, 114}, {66, 94, 86, 114}, {88, 94, 108, 114},
     {110, 94, 130, 114}, {132, 94, 152, 114}, {154, 94, 174, 114}},
    {{2, 161, 11, 170}, {13, 161, 22, 170}, {24, 161, 33, 170}, {35, 161, 44, 170}, {46, 161, 55, 170},
     {57, 161, 66, 170}, {68, 161, 77, 170}, {79, 161, 88, 170}},
    {{2, 22, 11, 40}, {15, 22, 23, 40}, {30, 22, 39, 40}, {44, 22, 53, 40}, {58, 22, 67, 40}, {73, 22, 82, 40},
     {87, 22, 96, 40}, {100, 22, 110, 40}},
    {{1, 117, 14, 135}, {16, 117, 29, 135}, {32, 117, 45, 135}, {48, 117, 61, 135}, {64, 117, 77, 135},
     {80, 117, 93, 135}, {96, 117, 109, 135}, {112, 117, 125, 135}},
    {{1, 41, 20, 62}, {21, 41, 40, 62}, {41, 41, 60, 62}, {61, 41, 80, 62}, {81, 41, 100, 62},
     {101, 41, 120, 62}, {121, 41, 140, 62}, {141, 41, 160, 62}},
    {{477, 133, 510, 162}, {443, 133, 476, 162}, {409, 133, 442, 162}, {375, 133, 408, 162},
     {341, 133, 374, 162}, {307, 133, 340, 162}, {273, 133, 306, 162}, {239, 133, 272, 162}},
    {{500, 200, 510, 218}, {488, 200, 498, 218}, {476, 200, 486, 218}, {464, 200, 474, 218},
     {452, 200, 462, 218}, {440, 200, 450, 218}, {428, 200, 438, 218}, {416, 200, 426, 218}},
    {{2, 140, 12, 158}, {16, 140, 26, 158}, {30, 140, 40, 158}, {44, 140, 54, 158}, {58, 140, 68, 158},
     {72, 140, 82, 158}, {86, 140, 96, 158}, {100, 140, 110, 158}},
    {{494, 164, 509, 197}, {477, 164, 492, 197}, {460, 164, 475, 197}, {443, 164, 458, 197},
     {426, 164, 441, 197}, {409, 164, 424, 197}, {392, 164, 407, 197}, {375, 164, 390, 197}},
};

std::vector<Rect> ShotCells() {
  std::vector<Rect> cells;
  for (const auto& row : kBullets) {
    for (const auto& c : row) cells.push_back({c[0], c[1], c[2], c[3]});
  }
  // The delay cloud and the built-in player shots.
  for (Rect r : {Rect{3, 224, 32, 253}, Rect{15, 185, 23, 212}, Rect{54, 185, 71, 216}, Rect{32, 185, 52, 205},
                 Rect{162, 186, 190, 220}, Rect{103, 186, 123, 236}, Rect{73, 185, 101, 218},
                 Rect{126, 184, 161, 217}}) {
    cells.push_back(r);
  }
  return cells;
}

std::vector<Rect> DigitCells() {
  std::vector<Rect> cells;
  for (int d = 0; d < 10; ++d) cells.push_back({36 * d, 0, 36 * d + 35, 31});
  return cells;
}

std::vector<Rect> PlayerCells(Rect option) {
  return {{1, 1, 47, 48}, {1, 49, 47, 96}, {1, 97, 47, 144}, {1, 1, 47, 47}, option};
}

const std::vector<Need>& Needs() {
  static const std::vector<Need> needs = {
      {"img\\Shot.png", ShotCells()},
      {"img\\EnemyChar.png", ShotCells()},
      {"img\\Effect.png", {{1, 1, 63, 63}, {1, 64, 14, 85}, {1, 85, 18, 113}, {64, 1, 127, 64}, {1, 128, 128, 255}}},
      {"img\\Item.png", {{1, 1, 16, 16}, {20, 1, 35, 16}, {1, 20, 16, 35}, {20, 20, 35, 35}, {112, 1, 126, 11}}},
      {"img\\System.png",
       {{1, 1, 127, 11}, {1, 24, 126, 34}, {1, 25, 127, 35}, {1, 38, 255, 44}, {1, 46, 255, 52}, {1, 64, 17, 81},
        {4, 91, 10, 97}, {1, 135, 22, 156}, {1, 160, 48, 176}, {1, 180, 129, 199}, {1, 384, 127, 511},
        {128, 384, 255, 511}}},
      {"img\\Font.png", DigitCells()},
      {"img\\SystemText.png", {}},
      {"img\\Menu01.png", {{0, 0, 640, 480}}, kOpaque},
      {"img\\Title.png", {{0, 0, 640, 480}}, kOpaque},
      {"img\\STG_Frame.png",
       {{0, 0, 640, 480}},
       kOpaque,
       {{0, 0, 640, 16}, {0, 16, 32, 464}, {416, 16, 640, 464}, {0, 464, 640, 480}}},
      {"img\\MagicCircle.png", {{0, 0, 4092, 63}}},
      {"img\\PowerOfSuperNaturalBorder.png", {{1, 1, 384, 64}, {1, 1, 448, 64}}, kTilesX},
      {"img\\Bomb1A.png", {{1, 1, 255, 255}}},
      {"img\\Bomb1B1.png", {{1, 1, 255, 255}}},
      {"img\\Bomb1B2.png", {{1, 1, 255, 255}}},
      {"img\\Bomb2A.png", {{1, 1, 97, 97}}},
      {"img\\Bomb2B.png", {{1, 1, 31, 31}}},
      {"img\\BackGroundDefault01.png", {{0, 0, 256, 256}}, kOpaque | kTilesX | kTilesY},
      {"img\\BackGroundDefault02.png", {{0, 0, 256, 256}}, kTilesX | kTilesY},
      {"mesh\\BackGround_Default_Pool.png", {{0, 0, 511, 511}}, kOpaque | kTilesX | kTilesY},
      {"mesh\\BackGround_IceMountain.png", {{0, 0, 256, 256}}, kOpaque | kTilesX | kTilesY},
      {"img\\STG_Player01.png", PlayerCells({2, 162, 17, 177})},
      {"img\\STG_Player11.png", PlayerCells({1, 162, 16, 177})},
      {"img\\CutIn_PlayerChar01.png", {{1, 1, 256, 384}}},
      {"img\\CutIn_PlayerChar11.png", {{1, 1, 256, 384}}},
      {"img\\Select_Player01.png", {{1, 1, 511, 511}}},
      {"img\\Select_Player11.png", {{1, 1, 511, 511}}},
      // The sample game's pictures, at the cells its scripts read.
      {"img\\Boss_Frost.png", {{0, 0, 64, 80}, {64, 0, 128, 80}, {128, 0, 192, 80}, {192, 0, 256, 80}}},
      {"img\\Enemy_Fairy.png",
       {{0, 0, 32, 32}, {32, 0, 64, 32}, {64, 0, 96, 32}, {96, 0, 128, 32}, {0, 32, 32, 64}, {32, 32, 64, 64},
        {64, 32, 96, 64}, {96, 32, 128, 64}}},
      {"img\\CutIn_Frost.png", {{0, 0, 256, 512}}},
      {"img\\Face_Soran.png", {{0, 0, 256, 320}}},
      {"img\\Face_Telvia.png", {{0, 0, 256, 320}}},
      {"img\\Face_Frost.png", {{0, 0, 256, 320}}},
      {"img\\Preview_Frost.png", {{0, 0, 191, 223}}, kOpaque},
  };
  return needs;
}

class GameAssets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    archive_ = new CPackFile;
    opened_ = archive_->Open(plat::InternalFromOsDirectory(QV_TEST_GAME_DIR) + "qv_lar.dat");
  }
  static void TearDownTestSuite() {
    delete archive_;
    archive_ = nullptr;
  }

  // The entry's bytes, as the engine's archive fall-back finds it (by file name).
  static std::string Entry(const std::string& path) {
    if (!opened_ || archive_->LoadEntry(path) != 1) return "";
    return std::string(reinterpret_cast<const char*>(archive_->GetEntryData()), archive_->GetEntrySize());
  }

  // Decoded and keyed as the texture loader does it.
  static bool Decode(const std::string& path, img::Image* image) {
    const std::string bytes = Entry(path);
    std::string error;
    if (!img::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, &error)) return false;
    img::ApplyColorKey(image, 0xFF000000u);
    return true;
  }

  static CPackFile* archive_;
  static bool opened_;
};

CPackFile* GameAssets::archive_ = nullptr;
bool GameAssets::opened_ = false;

uint32_t At(const img::Image& im, int x, int y) { return im.pixels[static_cast<size_t>(y) * im.width + x]; }

// How far apart two pixels are, summed over the four channels.
int Distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int s = 0; s < 32; s += 8) d += std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF));
  return d;
}

// The mean step across the wrap (last column to first) against the mean step between
// neighbouring columns inside: a picture that tiles has no edge where it wraps.
double WrapStep(const img::Image& im, bool across_x, double* inner) {
  const int n = across_x ? im.width : im.height;
  const int m = across_x ? im.height : im.width;
  double wrap = 0, in = 0;
  for (int k = 0; k < m; ++k) {
    auto px = [&](int i) { return across_x ? At(im, i, k) : At(im, k, i); };
    wrap += Distance(px(n - 1), px(0));
    for (int i = 0; i + 1 < n; ++i) in += Distance(px(i), px(i + 1));
  }
  *inner = in / (static_cast<double>(m) * (n - 1));
  return wrap / m;
}

TEST_F(GameAssets, EveryImageHoldsTheCellsTheGameReads) {
  ASSERT_TRUE(opened_);
  for (const Need& need : Needs()) {
    SCOPED_TRACE(need.name);
    img::Image im;
    ASSERT_TRUE(Decode(need.name, &im));
    for (const Rect& c : need.cells) {
      SCOPED_TRACE(testing::Message() << "(" << c.l << "," << c.t << ")-(" << c.r << "," << c.b << ")");
      ASSERT_LE(c.r, im.width);
      ASSERT_LE(c.b, im.height);
      bool visible = false;
      for (int y = c.t; y < c.b && !visible; ++y) {
        for (int x = c.l; x < c.r && !visible; ++x) visible = (At(im, x, y) >> 24) != 0;
      }
      EXPECT_TRUE(visible);
    }
    if (need.flags & kOpaque) {
      // Opaque art never uses pure black: the colour key would cut holes into it.
      std::vector<Rect> areas = need.opaque;
      if (areas.empty()) areas.push_back({0, 0, im.width, im.height});
      int holes = 0;
      for (const Rect& a : areas) {
        for (int y = a.t; y < a.b; ++y) {
          for (int x = a.l; x < a.r; ++x) holes += (At(im, x, y) >> 24) != 0xFF;
        }
      }
      EXPECT_EQ(holes, 0);
    }
    for (bool across_x : {true, false}) {
      if (!(need.flags & (across_x ? kTilesX : kTilesY))) continue;
      double inner = 0;
      const double wrap = WrapStep(im, across_x, &inner);
      EXPECT_LE(wrap, 3 * inner + 8) << (across_x ? "left and right edges" : "top and bottom edges");
    }
  }
}

TEST_F(GameAssets, TheMountainMeshJoinsItsCopiesAndFindsItsTexture) {
  ASSERT_TRUE(opened_);
  const std::string bytes = Entry("mesh\\BackGround_IceMountain.x");
  m3d::MeshData mesh;
  std::string error;
  ASSERT_TRUE(m3d::LoadX(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &mesh, &error)) << error;
  ASSERT_FALSE(mesh.materials.empty());
  for (const m3d::MeshMaterial& m : mesh.materials) {
    img::Image im;
    EXPECT_TRUE(Decode("mesh\\" + m.texture_file, &im)) << m.texture_file;
  }
  // The background draws the mesh at z offsets 1000 apart: its two ends must meet.
  float zmin = 1e9f, zmax = -1e9f;
  for (const gfx::MeshVertex& v : mesh.vertices) {
    zmin = std::min(zmin, v.z);
    zmax = std::max(zmax, v.z);
  }
  EXPECT_FLOAT_EQ(zmax - zmin, 1000.0f);
  std::map<long, float> near_end, far_end;
  for (const gfx::MeshVertex& v : mesh.vertices) {
    if (v.z == zmin) near_end[std::lround(v.x)] = v.y;
    if (v.z == zmax) far_end[std::lround(v.x)] = v.y;
  }
  ASSERT_FALSE(near_end.empty());
  ASSERT_EQ(near_end.size(), far_end.size());
  for (const auto& [x, y] : near_end) {
    ASSERT_TRUE(far_end.count(x)) << x;
    EXPECT_NEAR(far_end[x], y, 0.01f) << "x " << x;
  }
}

TEST_F(GameAssets, TheDefaultMusicIsAWaveTheEngineHoldsWhole) {
  const std::filesystem::path path = std::filesystem::path(QV_TEST_GAME_DIR) / "bgm" / "bgm.wav";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << path;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // From 2,000,000 bytes a WAVE file is streamed, which loose files only allow; below it the
  // play's music loops from memory.
  EXPECT_LT(bytes.size(), 2000000u);
  auto wave = riff::ReadWaveMemory(riff::Bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(wave.has_value());
  EXPECT_EQ(wave->format.format_tag, 1);
  EXPECT_GT(wave->data.size(), static_cast<size_t>(wave->format.avg_bytes_per_sec) * 10);  // a tune, not a blip
}

}  // namespace
