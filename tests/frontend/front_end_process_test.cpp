// The real engine under a private X server, walked through its screens by a script of keys in
// a stepped run (every frame drawn, the keys by frame number, so nothing depends on the
// machine's speed): the title, the list of single scripts, the bundled sample boss's detail,
// the player select and its play, paused and left for the lists; the ring to the list of stage
// scripts, the detail, the player select with the bundled player script chosen, a play that is
// paused, started over, paused and resumed, then played to its clear, its replay saved through
// the question, the slot list and the name entry, back in the list, where the detail lists the
// replay and plays it back to its clear, back to the title and Quit, which ends the program
// cleanly.
// HOME screenshots taken on the way show each screen's texts and pictures in their places.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/private_display.h"
#include "support/child_process.h"

namespace {

using namespace std::chrono_literals;

const std::string kGameDir = QV_TEST_GAME_DIR;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Box {
  int l, t, r, b;
};

// A 640 x 480 screenshot: 24-bit rows, bottom row first.
struct Shot {
  std::string bmp;
  bool Valid() const { return bmp.size() >= 54 + 640 * 480 * 3; }
  // Pixels of the box whose every channel is at least `level`: text (menu items fade in to
  // alpha 192) and lit pictures, never the menus' background drawn at half alpha.
  int Bright(const Box& box, int level = 150) const {
    if (!Valid()) return -1;
    int n = 0;
    for (int y = box.t; y < box.b; ++y) {
      for (int x = box.l; x < box.r; ++x) {
        const size_t at = 54 + static_cast<size_t>(479 - y) * 640 * 3 + static_cast<size_t>(x) * 3;
        const auto c = [&](size_t i) { return static_cast<unsigned char>(bmp[at + i]); };
        if (c(0) >= level && c(1) >= level && c(2) >= level) ++n;
      }
    }
    return n;
  }
};

// Text or a picture in a box: at least this many bright pixels.
constexpr int kInk = 20;
// The title picture's logo, where no other screen draws anything bright.
constexpr Box kLogo = {220, 35, 520, 90};
constexpr Box kTitleItems = {36, 154, 160, 214};
// The lists' heading "ファイルを選択してください(%s：1/1)", its end (which the heading of the
// list of all scripts does not reach), the first item and the detail's name text.
constexpr Box kHeading = {32, 8, 400, 30};
constexpr Box kHeadingEnd = {396, 8, 430, 30};
constexpr Box kFirstItem = {32, 48, 200, 66};
constexpr Box kDetailName = {16, 256, 200, 274};
// The detail's preview picture.
constexpr Box kPreview = {385, 249, 575, 471};
// The player select's first items, and its fifth, the first player script.
constexpr Box kPlayerItems = {280, 40, 500, 78};
constexpr Box kFifthPlayer = {280, 118, 400, 138};
// The play's display: "Score" right of the play field, and the play level under it.
constexpr Box kScore = {440, 60, 500, 82};
constexpr Box kPlayLevel = {560, 134, 628, 154};
// The pause's items in the play field's top left corner.
constexpr Box kPauseItems = {36, 24, 250, 136};
// The frame the stage clear draws round the play: the engine's name in the panel right of the
// play field; and its "Clear".
constexpr Box kPanelLogo = {440, 400, 620, 440};
constexpr Box kClearText = {256, 210, 340, 245};

// Keyboard codes the key script holds.
constexpr int kHome = 0xC7, kDown = 0xD0, kRight = 0xCD, kControl = 0x1D, kZ = 0x2C,
              kEscape = 0x01, kUp = 0xC8, kLeft = 0xCB;

class FrontEndProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kGameDir + "/qv_lar")) GTEST_SKIP() << "engine not built";
    display = std::make_unique<PrivateDisplay>();
    ASSERT_FALSE(display->Name().empty()) << "no X server could be started";
    root = "/tmp/qv_front_end_test_XXXXXX";
    ASSERT_NE(mkdtemp(root.data()), nullptr);
    app_dir = root + "/game";
    runtime = root + "/run";
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    // The bundled game as `make run` starts it (the archive, the sample scripts and player, the
    // sounds), and a stage script of the test's own that clears after two seconds and takes
    // every player; its folder sorts before the bundled ones, so it is the first stage listed.
    std::filesystem::create_directories(app_dir);
    for (const char* part : {"qv_lar.dat", "script", "player", "se", "bgm"}) {
      if (std::filesystem::exists(kGameDir + "/" + part)) {
        std::filesystem::copy(kGameDir + "/" + part, app_dir + "/" + part,
                              std::filesystem::copy_options::recursive);
      }
    }
    std::filesystem::create_directories(app_dir + "/script/a_test");
    std::ofstream(app_dir + "/script/a_test/clear.txt", std::ios::binary)
        << "#Quillvane[Stage]\n#Title[Two seconds]\n#Player[FREE]\n"
           "script_stage_main {\n  let n = 0;\n  @MainLoop { n++; if (n == 120) { Clear; } }\n}\n";
  }
  void TearDown() override {
    engine.reset();
    if (!root.empty()) std::filesystem::remove_all(root);
  }

  // Starts the stepped engine on the key script (one key per (frame, code), held for that frame).
  void Start(const std::vector<std::pair<int, int>>& keys) {
    std::ofstream script(root + "/keys.txt");
    for (const auto& [frame, code] : keys) script << frame << " " << frame << " " << code << "\n";
    script.close();
    const std::string err = root + "/engine.err";
    const std::string program = kGameDir + "/qv_lar";
    engine = std::make_unique<child_test::ChildProcess>(program, std::vector<std::string>{}, [&] {
      setenv("DISPLAY", display->Name().c_str(), 1);
      setenv("QVLAR_APP_DIR", app_dir.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      setenv("QVLAR_DIALOGS", "log", 1);
      setenv("QVLAR_LOG", "stderr", 1);
      setenv("QVLAR_STEP", "1", 1);
      setenv("QVLAR_KEYS", (root + "/keys.txt").c_str(), 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      FILE* f = freopen(err.c_str(), "w", stderr);
      (void)f;
    });
  }
  // How the engine ended (generously: the machine may be busy); it equals its exit status.
  child_test::ProcessEnd WaitExit(std::chrono::seconds timeout = 240s) {
    return engine->WaitEnd(timeout);
  }
  Shot Screenshot(int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "/snapshot/snapshot%03da.bmp", n);
    return {ReadFile(app_dir + name)};
  }
  std::string Err() const { return ReadFile(root + "/engine.err"); }

  std::unique_ptr<PrivateDisplay> display;
  std::string root, app_dir, runtime;
  std::unique_ptr<child_test::ChildProcess> engine;
};

TEST_F(FrontEndProcessTest, TitleListsDetailPlayerSelectPlayPauseClearAndBackToQuit) {
  Start({
      {30, kHome},                    // 0: the title
      {31, kDown},                    // Single
      {35, kZ},                       // the list opens three frames later, under a fade
      {75, kHome},                    // 1: the list of single scripts
      {80, kZ},                       // the detail of the sample boss takes the keys
      {90, kZ},                       // the player select, three frames later, under a fade
      {115, kZ},                      // its first player: the play starts three frames later
      {160, kHome},                   // 2: the boss's play
      {170, kEscape},                 // the pause
      {180, kDown}, {185, kDown},
      {190, kZ},                      // back to the lists
      {210, kHome},                   // 3: the list of single scripts again
      {215, kControl}, {215, kRight}, // the ring: plural
      {225, kControl}, {225, kRight}, // stage
      {240, kZ},                      // the detail takes the keys
      {250, kZ},                      // the player select
      {270, kDown}, {273, kDown}, {276, kDown}, {279, kDown},  // the bundled player script
      {285, kHome},                   // 4: the player select
      {290, kZ},                      // the play starts three frames later
      {335, kEscape},                 // the pause
      {350, kHome},                   // 5: the pause over the frozen play
      {355, kDown}, {360, kDown}, {365, kDown},
      {370, kZ},                      // start over: the stage's two seconds begin again
      {405, kEscape},                 // the pause again
      {425, kZ},                      // resume
      {465, kHome},                   // 6: the play
      {585, kHome},                   // 7: the stage clear, past its sixty frames
      {615, kZ},                      // its decide: the replay question
      {625, kZ},                      // "はい": the slots
      {635, kZ},                      // slot 0: the name entry
      {641, kUp}, {645, kLeft},       // the end cell
      {651, kZ},                      // "NONAME"
      {657, kZ},                      // saved
      {675, kHome},                   // 8: back in the list
      {680, kZ},                      // the detail takes the keys and lists the replay
      {687, kDown},                   // the replay
      {693, kZ},                      // played back, three frames later
      {895, kZ},                      // the replay's stage clear, past its sixty frames
      {915, kEscape},                 // the title
      {925, kEscape},                 // the cursor on Quit
      {935, kZ},                      // the end
  });
  ASSERT_EQ(WaitExit(), 0) << Err();
  const std::string err = Err();
  // Four starts (the boss, the stage, its start over, the replay), two clears.
  const auto count = [&err](const std::string& what) {
    int n = 0;
    for (size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("ステージ0を開始します。"), 4) << err;
  EXPECT_EQ(count("ステージ0を終了します(結果1)。"), 2) << err;
  // The replay in slot 0 with the typed name.
  const std::string replay = ReadFile(app_dir + "/replay/clear_replay00.dat");
  ASSERT_GT(replay.size(), 1004u);
  const size_t header = replay.find("qv_lar010vclear.txt");
  ASSERT_NE(header, std::string::npos);
  EXPECT_EQ(replay.substr(header, 30), std::string("qv_lar010vclear.txtTwo seconds", 30));
  EXPECT_EQ(replay.substr(header + 0x210, 8), std::string("NONAME\0\0", 8));
  EXPECT_EQ(replay[header + 0x22c], 1);  // stage 0 present
  EXPECT_NE(err.find("アプリケーションを終了します。"), std::string::npos);
  EXPECT_EQ(err.find("[dialog]"), std::string::npos) << err;
  // The stage's play was the bundled player script's.
  EXPECT_NE(err.find("player\\sample\\sample.png"), std::string::npos) << err;
  EXPECT_TRUE(std::filesystem::exists(app_dir + "/script_index.dat"));

  const Shot title = Screenshot(0);
  ASSERT_TRUE(title.Valid());
  EXPECT_GT(title.Bright(kLogo), kInk);
  EXPECT_GT(title.Bright(kTitleItems), kInk);

  // The list of single scripts, before the boss's play and after it.
  for (int n : {1, 3}) {
    SCOPED_TRACE(n);
    const Shot single = Screenshot(n);
    ASSERT_TRUE(single.Valid());
    EXPECT_EQ(single.Bright(kLogo), 0);
    EXPECT_GT(single.Bright(kHeadingEnd), kInk);  // "Single"
    EXPECT_GT(single.Bright(kFirstItem), kInk);   // the sample boss
    EXPECT_GT(single.Bright(kDetailName), kInk);
    EXPECT_GT(single.Bright(kPreview, 60), 1000);  // its picture
  }

  // The boss's play: the display with its play level.
  const Shot boss = Screenshot(2);
  ASSERT_TRUE(boss.Valid());
  EXPECT_GT(boss.Bright(kScore), kInk);
  EXPECT_GT(boss.Bright(kPlayLevel), kInk);

  const Shot players = Screenshot(4);
  ASSERT_TRUE(players.Valid());
  EXPECT_GT(players.Bright(kPlayerItems), kInk);
  EXPECT_GT(players.Bright(kFifthPlayer), kInk);
  EXPECT_GT(players.Bright(kHeading), kInk);

  // The pause's items over the dimmed picture of the play, which shows nothing bright there.
  const Shot pause = Screenshot(5);
  ASSERT_TRUE(pause.Valid());
  EXPECT_GT(pause.Bright(kPauseItems), kInk);
  const Shot play = Screenshot(6);
  ASSERT_TRUE(play.Valid());
  EXPECT_EQ(play.Bright(kPauseItems), 0);
  EXPECT_GT(play.Bright(kScore), kInk);
  EXPECT_EQ(play.Bright(kPlayLevel), 0);  // the stage names none
  EXPECT_EQ(play.Bright(kHeading), 0);

  const Shot clear = Screenshot(7);
  ASSERT_TRUE(clear.Valid());
  EXPECT_GT(clear.Bright(kPanelLogo), kInk);
  EXPECT_GT(clear.Bright(kClearText), kInk);

  const Shot back = Screenshot(8);
  ASSERT_TRUE(back.Valid());
  EXPECT_GT(back.Bright(kHeading), kInk);
  EXPECT_GT(back.Bright(kFirstItem), kInk);   // the stage script
  EXPECT_GT(back.Bright(kDetailName), kInk);  // and its detail again
}

}  // namespace
