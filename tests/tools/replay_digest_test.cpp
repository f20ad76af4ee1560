// The golden replays: plays of the bundled plural boss and of the bundled boss of the older
// script language (whose commands draw random numbers in their arguments) recorded by the
// engine, played back by the replay digest tool, give the digests recorded with them, frame for
// frame, and the same ends.
// It was recorded with every frame drawn and plays back with nothing drawn (the tool's own
// way), so it also shows that no game state hangs on what reaches the screen.
// (A deliberate change of the game's behaviour records a new one: golden/make_golden.sh.)
// The tool records with a player script named as a "#Player" header names it, takes absolute
// replay paths, and saves replays that the engine's replay list shows with the player's name.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/pack_writer.h"
#include "tools_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kGameDir = QV_TEST_GAME_DIR;
const std::string kTool = QV_TEST_REPLAY_DIGEST;
const std::string kGolden = std::string(QV_TEST_SOURCE_DIR) + "/tests/tools/golden";

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class GoldenReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kTool) || !fs::exists(kGameDir + "/qv_lar.dat")) GTEST_SKIP() << "not built";
    char templ[] = "/tmp/qv_replay_golden_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root = templ;
    for (const char* part : {"qv_lar.dat", "script", "se", "bgm", "player"}) {
      if (fs::exists(kGameDir + "/" + part)) {
        fs::copy(kGameDir + "/" + part, root + "/" + part, fs::copy_options::recursive);
      }
    }
    fs::create_directories(root + "/replay");
  }
  void TearDown() override {
    if (!root.empty()) fs::remove_all(root);
  }
  // Runs the tool; how it ended, which equals its exit status (the deadline is generous: the
  // machine may be busy).
  child_test::ProcessEnd Run(const std::vector<std::string>& args, const std::string& out) {
    return RunProgram(kTool, args,
                      {{"QVLAR_APP_DIR", root + "/"}, {"QVLAR_DIALOGS", "log"},
                       {"SDL_AUDIODRIVER", "dummy"}, {"QVLAR_KEYS", keys}},
                      out, root + "/tool.err");
  }
  std::string Slurp(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Err() const {
    std::ifstream in(root + "/tool.err");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The golden replay <name>_replay.dat of the script, played back for its frames, gives
  // <name>_digest.txt line for line, and shows no box.
  void ExpectGolden(const std::string& name, const std::string& script, size_t frames) {
    fs::copy_file(kGolden + "/" + name + "_replay.dat", root + "/replay/" + name + ".dat");
    const std::string out = root + "/digest.txt";
    ASSERT_EQ(Run({"play", script, "replay\\" + name + ".dat", std::to_string(frames)}, out), 0)
        << Err();
    const std::vector<std::string> want = Lines(kGolden + "/" + name + "_digest.txt");
    const std::vector<std::string> got = Lines(out);
    ASSERT_GT(want.size(), frames);
    for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
      ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
    }
    EXPECT_EQ(got.size(), want.size());
    EXPECT_EQ(Err().find("[dialog]"), std::string::npos) << Err();
  }

  std::string root;
  // The key script of the runs (none when empty).
  std::string keys;
};

TEST_F(GoldenReplay, PlaysBackWithTheRecordedDigestAndEnd) {
  ExpectGolden("frost_plural", "script\\frost\\frost_plural.txt", 900);
}

TEST_F(GoldenReplay, TheOlderLanguagesBossPlaysBackWithTheRecordedDigestAndEnd) {
  ExpectGolden("frost_echo", "script\\wscript_boss\\frost_echo.txt", 1000);
}

// A script inside an archive, named as the list shows it: by the archive when it holds one
// script, by the archive and the entry when it holds more. Its recording plays back.
TEST_F(GoldenReplay, PlaysAScriptInsideAnArchive) {
  const std::string boss = Slurp(root + "/script/wscript_boss/frost_echo.txt");
  ASSERT_FALSE(boss.empty());
  const std::string notes = "#Quillvane[Single]\n#Title[Notes]\nscript_enemy_main { }\n";
  std::ofstream(root + "/script/one.dat", std::ios::binary)
      << packtest::Build({{"echo.txt", boss}});
  std::ofstream(root + "/script/two.dat", std::ios::binary)
      << packtest::Build({{"notes.txt", notes}, {"echo.txt", boss}});
  const std::string recorded = root + "/recorded.txt";
  ASSERT_EQ(Run({"record", "script\\one.dat", "replay\\packed.dat", "240"}, recorded), 0) << Err();
  const std::vector<std::string> want = Lines(recorded);
  ASSERT_GT(want.size(), 240u);
  for (const char* script : {"script\\one.dat", "script\\one.dat\\echo.txt"}) {
    SCOPED_TRACE(script);
    const std::string out = root + "/played.txt";
    ASSERT_EQ(Run({"play", script, "replay\\packed.dat", "240"}, out), 0) << Err();
    EXPECT_EQ(Lines(out), want);
  }
  // An archive of two scripts names no one of them: the tool says which there are.
  ASSERT_EQ(Run({"play", "script\\two.dat", "replay\\packed.dat", "240"}, root + "/o.txt"), 1);
  EXPECT_NE(Err().find("script\\two.dat\\notes.txt"), std::string::npos) << Err();
  EXPECT_NE(Err().find("script\\two.dat\\echo.txt"), std::string::npos) << Err();
}

// A replay of another script is refused with words that say so.
TEST_F(GoldenReplay, RefusesTheReplayOfAnotherScriptSayingSo) {
  fs::copy_file(kGolden + "/frost_plural_replay.dat", root + "/replay/golden.dat");
  ASSERT_EQ(Run({"play", "script\\wscript_boss\\frost_echo.txt", "replay\\golden.dat", "60"},
                root + "/o.txt"),
            1);
  EXPECT_NE(Err().find("[dialog] ReplayError: このリプレイファイルは別のスクリプトのものです"),
            std::string::npos)
      << Err();
}

// The recordings of the tool itself: the golden keys (the shot held, weaving, a bomb) on the
// bundled plural boss.
class ReplayTool : public GoldenReplay {
 protected:
  static constexpr const char* kScript = "script\\frost\\frost_plural.txt";
  static constexpr size_t kFrames = 240;

  void SetUp() override {
    GoldenReplay::SetUp();
    keys = kGolden + "/frost_plural_keys.txt";
  }

  // Records the script with the player into the replay and plays it back: both runs succeed
  // and give the same lines, which it returns.
  std::vector<std::string> RecordAndPlayBack(const std::string& player, const std::string& replay) {
    const std::string recorded = root + "/recorded.txt";
    const std::string played = root + "/played.txt";
    EXPECT_EQ(Run({"record", kScript, replay, std::to_string(kFrames), player}, recorded), 0)
        << Err();
    EXPECT_EQ(Run({"play", kScript, replay, std::to_string(kFrames)}, played), 0) << Err();
    const std::vector<std::string> want = Lines(recorded);
    EXPECT_GT(want.size(), kFrames);
    EXPECT_EQ(Lines(played), want);
    EXPECT_EQ(Err().find("[dialog]"), std::string::npos) << Err();
    return want;
  }

  // The script's replays as the engine's replay list reads them: (row, file) per line.
  std::vector<std::pair<std::string, std::string>> Listed() {
    const std::string out = root + "/list.txt";
    EXPECT_EQ(Run({"list", kScript}, out), 0) << Err();
    std::vector<std::pair<std::string, std::string>> rows;
    for (const std::string& line : Lines(out)) {
      const size_t tab = line.find('\t');
      rows.emplace_back(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
    }
    return rows;
  }

  // The words of a replay row: label, player name, score, replay name, fps, date, time.
  static std::vector<std::string> Words(const std::string& row) {
    std::istringstream in(row);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
  }
};

// The player may be a built-in kind or a player script in each form the player select reads:
// a file of the application folder, one beside the script, an entry of an archive. Its replay
// plays back frame for frame with that player, and the engine's replay list shows the player's
// replay name (cut to its 8 bytes), not "NULL".
TEST_F(ReplayTool, RecordsWithThePlayerItNamesAndTheReplayCarriesItsName) {
  fs::copy(root + "/player/sample", root + "/script/frost/wing");
  std::vector<packtest::Entry> packed;
  for (const char* file : {"sample.txt", "sample_shot.txt", "sample.png"}) {
    packed.push_back({file, Slurp(root + "/player/sample/" + file)});
  }
  std::ofstream(root + "/player/wings.dat", std::ios::binary) << packtest::Build(packed);
  struct Case {
    const char* player;
    const char* replayName;
  };
  const Case cases[] = {
      {"10", "TelviaA"},
      {"player\\sample\\sample.txt", "SampleWi"},
      {".\\wing\\sample.txt", "SampleWi"},
      {"player\\wings.dat-sample.txt;", "SampleWi"},
  };
  std::vector<std::string> built_in;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].player);
    const std::string name = "frost_plural_replay0" + std::to_string(i) + ".dat";
    const std::string slot = "replay\\" + name;
    const std::vector<std::string> lines = RecordAndPlayBack(cases[i].player, slot);
    if (i == 0) {
      built_in = lines;
    } else {
      // The script player flies otherwise than the built-in one under the same keys.
      EXPECT_NE(lines, built_in);
    }
    const auto rows = Listed();
    ASSERT_EQ(rows.size(), i + 1);
    const std::vector<std::string> words = Words(rows[i].first);
    ASSERT_GE(words.size(), 4u) << rows[i].first;
    EXPECT_EQ(words[0], "No.0" + std::to_string(i));
    EXPECT_EQ(words[1], "DIGEST");
    EXPECT_EQ(words[3], cases[i].replayName) << rows[i].first;
    EXPECT_EQ(fs::path(rows[i].second), fs::path(root) / "replay" / name)
        << rows[i].second;
  }
}

// A replay path may be absolute, for recording and for playing; one outside the application
// folder is not in its replay list. An absolute path whose folder is missing is refused before
// the play, and nothing is made there.
TEST_F(ReplayTool, TakesAbsoluteReplayPaths) {
  char templ[] = "/tmp/qv_replay_elsewhere_XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string elsewhere = templ;
  const std::string replay = elsewhere + "/plural.dat";
  RecordAndPlayBack("player\\sample\\sample.txt", replay);
  EXPECT_TRUE(fs::is_regular_file(replay));
  EXPECT_TRUE(Listed().empty());

  const std::string missing = elsewhere + "/none/plural.dat";
  EXPECT_EQ(Run({"record", kScript, missing, "60"}, root + "/o.txt"), 1);
  EXPECT_NE(Err().find("no folder for the replay: " + missing), std::string::npos) << Err();
  EXPECT_FALSE(fs::exists(elsewhere + "/none"));
  // Played from a file that is not there: the engine's refusal.
  EXPECT_EQ(Run({"play", kScript, missing, "60"}, root + "/o.txt"), 1);
  EXPECT_NE(Err().find("ReplayError"), std::string::npos) << Err();
  fs::remove_all(elsewhere);
}

// A player argument that names no one player is refused in words before any play, and no
// replay is saved.
TEST_F(ReplayTool, RefusesAPlayerArgumentThatNamesNoOnePlayer) {
  std::ofstream(root + "/player/two.dat", std::ios::binary) << packtest::Build(
      {{"a.txt", Slurp(root + "/player/sample/sample.txt")},
       {"b.txt", Slurp(root + "/player/sample/sample.txt")}});
  struct Case {
    const char* player;
    const char* said;
  };
  const Case cases[] = {
      {"5", "5 is no built-in player kind (0, 1, 10 or 11)"},
      {"player\\none.txt", "no player script at "},
      {kScript, "is no player script (no player header)"},
      {"SORAN", "SORAN names 2 players; name one: 0 1"},
      {"player\\two.dat-a.txt;b.txt;",
       "names 2 players; name one: player\\two.dat-a.txt; player\\two.dat-b.txt;"},
      {"player\\two.dat-c.txt;", "no player script at "},
      {"player\\two.dat-a.txt;c.txt;", "no player script at "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.player);
    EXPECT_EQ(Run({"record", kScript, "replay\\refused.dat", "60", c.player}, root + "/o.txt"), 1);
    EXPECT_NE(Err().find(c.said), std::string::npos) << Err();
    EXPECT_TRUE(Lines(root + "/o.txt").empty());
    EXPECT_FALSE(fs::exists(root + "/replay/refused.dat"));
  }
}

}  // namespace
