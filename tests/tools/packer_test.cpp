// The build's packer as an author uses it (the README's example): a folder with a script and
// its picture packed into the engine's script folder plays through the replay tool, the
// picture read from the archive. What the packer refuses leaves the archive as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kGameDir = QV_TEST_GAME_DIR;
const std::string kPacker = QV_TEST_PACKER;
const std::string kTool = QV_TEST_REPLAY_DIGEST;
const std::string kSource = QV_TEST_SOURCE_DIR;

// The text between the README's line `start` and the next line "EOF".
std::string ReadmeBlock(const std::string& start) {
  const std::string readme = ReadWhole(kSource + "/README.md");
  const size_t from = readme.find(start + "\n");
  if (from == std::string::npos) return {};
  const size_t body = from + start.size() + 1;
  const size_t end = readme.find("\nEOF\n", body);
  return end == std::string::npos ? std::string() : readme.substr(body, end + 1 - body);
}

class Packer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kPacker) || !fs::exists(kTool) || !fs::exists(kGameDir + "/qv_lar.dat")) {
      GTEST_SKIP() << "not built";
    }
    game = dir.Path("game");
    fs::create_directories(game + "/script");
    fs::create_directories(game + "/replay");
    for (const char* part : {"qv_lar.dat", "se", "bgm", "player"}) {
      if (fs::exists(kGameDir + "/" + part)) {
        fs::copy(kGameDir + "/" + part, game + "/" + part, fs::copy_options::recursive);
      }
    }
  }
  child_test::ProcessEnd Pack(const std::string& folder, const std::string& archive) {
    return RunProgram(kPacker, {folder, archive}, {}, dir.Path("pack.out"), dir.Path("pack.err"));
  }

  TempDir dir;
  std::string game;
};

TEST_F(Packer, TheReadmesPackedScriptPlaysWithItsPictureFromTheArchive) {
  const std::string script = ReadmeBlock("cat > mypack/lantern.txt <<'EOF'");
  ASSERT_NE(script.find("#Quillvane[Single]"), std::string::npos) << "the README's example moved";
  // A subfolder of the packed folder counts too: entries go by file name alone.
  dir.Write("mypack/boss/lantern.txt", script);
  fs::copy_file(kSource + "/assets/data/img/qv_lar_icon.png", dir.Path("mypack/lantern_orb.png"));
  ASSERT_EQ(Pack(dir.Path("mypack"), game + "/script/lantern.dat"), 0) << dir.Read("pack.err");

  const child_test::ProcessEnd status = RunProgram(
      kTool, {"--draw", "record", "script\\lantern.dat", "replay\\lantern.dat", "120"},
      {{"QVLAR_APP_DIR", game + "/"}, {"QVLAR_DIALOGS", "log"}, {"QVLAR_LOG", "stderr"},
       {"SDL_AUDIODRIVER", "dummy"}, {"QVLAR_KEYS", ""}},
      dir.Path("tool.out"), dir.Path("tool.err"));
  const std::string err = dir.Read("tool.err");
  ASSERT_EQ(status, 0) << err;
  EXPECT_NE(err.find("テクスチャを読み込みました[img\\lantern_orb.png,(32×32)]"), std::string::npos)
      << err;
  EXPECT_EQ(err.find("[dialog]"), std::string::npos) << err;
  EXPECT_EQ(err.find("テクスチャが存在しません"), std::string::npos) << err;
}

// What is no data of the game stays out of the archive: files named with a leading dot, all
// below a folder named so (a checkout's .git), Python files and their caches.
TEST_F(Packer, LeavesOutDotFilesDotFoldersAndPythonFiles) {
  const std::string archive = game + "/script/kept.dat";
  const char* const left_out[] = {".hidden.txt", ".git/in_git.txt", ".cache/deep/in_cache.txt",
                                  "make_data.py", "__pycache__/cached.txt"};
  dir.Write("pack/kept.txt", "#Quillvane[Single]\nscript_enemy_main { }\n");
  dir.Write("pack/sub/also_kept.txt", "x");
  for (const char* file : left_out) dir.Write(std::string("pack/") + file, "x");
  ASSERT_EQ(Pack(dir.Path("pack"), archive), 0) << dir.Read("pack.err");
  // The entry table holds the names as they are.
  const std::string packed = ReadWhole(archive);
  EXPECT_NE(packed.find("kept.txt"), std::string::npos);
  EXPECT_NE(packed.find("also_kept.txt"), std::string::npos);
  for (const char* file : left_out) {
    const std::string name = fs::path(file).filename().string();
    EXPECT_EQ(packed.find(name), std::string::npos) << name;
  }
}

// Names the engine could not tell apart or not name at all are refused with a message, and
// the archive already there stays whole.
TEST_F(Packer, RefusesNamesTheEngineCannotFindAndKeepsTheArchive) {
  const std::string archive = game + "/script/kept.dat";
  dir.Write("first/a.txt", "#Quillvane[Single]\nscript_enemy_main { }\n");
  ASSERT_EQ(Pack(dir.Path("first"), archive), 0) << dir.Read("pack.err");
  const std::string kept = ReadWhole(archive);
  ASSERT_EQ(kept.compare(0, 9, "PACK_FILE"), 0);

  const struct {
    const char* what;
    std::vector<const char*> files;
    const char* message;
  } cases[] = {
      {"letter case", {"one/Boss.txt", "two/boss.TXT"}, "file names must differ beyond letter case"},
      {"no code page 932 form", {"\xF0\x9F\x8E\x86.txt"}, "no code page 932 form"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir.Path(std::string("bad_") + c.what);
    for (const char* file : c.files) dir.Write(std::string("bad_") + c.what + "/" + file, "x");
    EXPECT_EQ(Pack(folder, archive), 1);
    EXPECT_NE(dir.Read("pack.err").find(c.message), std::string::npos) << dir.Read("pack.err");
    EXPECT_EQ(ReadWhole(archive), kept);
    EXPECT_FALSE(fs::exists(archive + ".tmp"));
  }
}

}  // namespace
