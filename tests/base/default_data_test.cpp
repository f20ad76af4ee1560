// The archive the build packs (qv_lar.dat from assets/data/) and the packing tool itself, read
// back through the engine's archive reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/pack_file.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadOs(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each entry of an archive, by name, as the reader inflates it.
std::map<std::string, std::string> ReadArchive(const std::string& internal_path) {
  std::map<std::string, std::string> out;
  CPackFile archive;
  if (!archive.Open(internal_path)) return out;
  for (const std::string& name : archive.GetEntryNames()) {
    if (archive.LoadEntry(name) != 1) {
      out[name] = "<damaged>";
      continue;
    }
    out[name] = std::string(reinterpret_cast<const char*>(archive.GetEntryData()), archive.GetEntrySize());
  }
  return out;
}

int Pack(const std::string& from, const std::string& to) {
  std::string command = std::string("'") + QV_TEST_BINARY_DIR + "/tools/packer/qv_packer' '" + from + "' '" + to +
                        "' 2>/dev/null";
  return std::system(command.c_str());
}

TEST(DefaultData, TheBuiltArchiveHoldsEveryDataFileOfTheDataFolderAndNoBuildScript) {
  const fs::path data = fs::path(QV_TEST_SOURCE_DIR) / "assets" / "data";
  std::map<std::string, std::string> expected;
  int scripts = 0;
  if (fs::exists(data)) {
    for (const auto& e : fs::recursive_directory_iterator(data)) {
      const std::string leaf = e.path().filename().string();
      if (!e.is_regular_file() || leaf[0] == '.' || e.path().string().find("__pycache__") != std::string::npos) {
        continue;
      }
      if (e.path().extension() == ".py") {
        ++scripts;  // the scripts that drew and rendered the data stay out
        continue;
      }
      expected[cp932::FromUtf8(leaf)] = ReadOs(e.path());
    }
  }
  EXPECT_GT(scripts, 0);
  const std::string archive = plat::InternalFromOsDirectory(QV_TEST_GAME_DIR) + "qv_lar.dat";
  ASSERT_TRUE(fs::exists(fs::path(QV_TEST_GAME_DIR) / "qv_lar.dat"));
  EXPECT_EQ(ReadArchive(archive), expected);
}

TEST(DefaultData, PackerStoresSmallerFormsAndReadsBackExactly) {
  TempFolder dir;
  const std::string text(5000, 'a');
  const std::string tiny = "xy";
  const std::string marker = std::string("COMPRESS_ZIP\0", 13) + "fake size and more";
  std::string noise;
  uint32_t x = 7;
  for (int i = 0; i < 3000; ++i) {
    x = x * 1664525u + 1013904223u;
    noise += static_cast<char>(x >> 24);
  }
  dir.Write("src/text.txt", text);
  dir.Write("src/img/tiny.bin", tiny);
  dir.Write("src/marker.bin", marker);
  dir.Write("src/sub/表.dat", noise);
  dir.Write("src/.hidden", "left out");
  dir.Write("src/img/make_img.py", "print('build script')");
  dir.Write("src/img/__pycache__/make_img.cpython-311.pyc", "cache");
  ASSERT_EQ(Pack(dir.OsPathOf("src"), dir.OsPathOf("out.dat")), 0);

  std::map<std::string, std::string> expected = {
      {"text.txt", text}, {"tiny.bin", tiny}, {"marker.bin", marker}, {cp932::FromUtf8("表.dat"), noise}};
  EXPECT_EQ(ReadArchive(dir.In("out.dat")), expected);
  // The compressible file is stored compressed, the others as they are except the one that
  // begins with the marker.
  const std::string raw = dir.Read("out.dat");
  EXPECT_LT(raw.size(), text.size());
  EXPECT_NE(raw.find(tiny), std::string::npos);
  EXPECT_NE(raw.find(noise), std::string::npos);
  EXPECT_EQ(raw.find(marker), std::string::npos);

  // Names that differ only in letter case would shadow each other: refused, nothing written.
  dir.Write("clash/a/Same.txt", "1");
  dir.Write("clash/b/same.TXT", "2");
  EXPECT_NE(Pack(dir.OsPathOf("clash"), dir.OsPathOf("clash.dat")), 0);
  EXPECT_FALSE(fs::exists(dir.OsPathOf("clash.dat")));

  // An empty or missing folder packs into an empty archive.
  EXPECT_EQ(Pack(dir.OsPathOf("none"), dir.OsPathOf("empty.dat")), 0);
  EXPECT_EQ(dir.Read("empty.dat"), std::string("PACK_FILE\0\0\0\0\0", 14));
}

}  // namespace
