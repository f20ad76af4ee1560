// The commands and functions every W-script kind shares: what reaches the sound layer and the
// texture manager, the enemy-task functions, and repeated resets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/wscript_services.h"
#include "tests/script/wscript_test_host.h"

using wscript_test::FirstBox;
using wscript_test::Host;
using wscript_test::Outcome;
using wscript_test::RunScript;

namespace {

// Records every call as one line.
class RecordingServices : public WScriptServices {
 public:
  void LoadSound(const std::string& name) override { calls.push_back("LoadSound " + name); }
  void PlaySound(const std::string& name, int loopCount, double loopStart, double loopEnd) override {
    calls.push_back("PlaySound " + name + " " + std::to_string(loopCount) + " " +
                    std::to_string(static_cast<int>(loopStart)) + " " +
                    std::to_string(static_cast<int>(loopEnd)));
  }
  void DeleteSound(const std::string& name) override { calls.push_back("DeleteSound " + name); }
  void LoadTexture(const std::string& name, uint32_t colorKey, int format) override {
    char key[16];
    std::snprintf(key, sizeof key, "%08X", colorKey);
    calls.push_back("LoadTexture " + name + " " + key + " " + std::to_string(format));
  }
  void DeleteTexture(const std::string& name) override { calls.push_back("DeleteTexture " + name); }
  std::vector<std::string> calls;
};

// Registers the services for one test.
class WScriptCommon : public ::testing::Test {
 protected:
  void SetUp() override { SetWScriptServices(&services_); }
  void TearDown() override {
    SetWScriptServices(nullptr);
    SetWScriptEnemyQuery(nullptr);
  }
  RecordingServices services_;
};

struct CommandCase {
  const char* statement;
  std::vector<std::string> calls;
};

TEST_F(WScriptCommon, CommandsReachTheSoundLayerAndTextures) {
  const CommandCase cases[] = {
      {"LoadMusic(bgm\\stage1.mid);", {"LoadSound bgm\\stage1.mid"}},
      {"PlayMusic( bgm.ogg );", {"LoadSound bgm.ogg", "PlaySound bgm.ogg -1 0 0"}},
      {"DeleteMusic(bgm.ogg);", {"DeleteSound bgm.ogg"}},
      {"LoadSE(se\\shot1.wav);", {"LoadSound se\\shot1.wav"}},
      {"PlaySE(shot1.wav);", {"LoadSound shot1.wav", "PlaySound shot1.wav 1 0 0"}},
      {"DeleteSE(\tshot1.wav\n);", {"DeleteSound shot1.wav"}},
      {"LoadGraphic(img\\Enemy.png);", {"LoadTexture img\\Enemy.png FF000000 21"}},
      {"DeleteGraphic(img\\Enemy.png);", {"DeleteTexture img\\Enemy.png"}},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.statement);
    services_.calls.clear();
    const Outcome out = RunScript(std::string("@Initialize { ") + c.statement + " }", 0);
    EXPECT_EQ(services_.calls, c.calls);
    EXPECT_TRUE(out.dialogs.empty()) << FirstBox(out);
  }
}

TEST_F(WScriptCommon, ArgumentIsTextNotAnExpression) {
  // The argument is not evaluated: its text without blanks is the file name.
  const Outcome out = RunScript("@Initialize { PlaySE(1+2.wav); }", 0);
  EXPECT_EQ(services_.calls, (std::vector<std::string>{"LoadSound 1+2.wav", "PlaySound 1+2.wav 1 0 0"}));
  EXPECT_TRUE(out.dialogs.empty());
}

TEST_F(WScriptCommon, RepeatedPlaysLoadAgainEachTime) {
  // The sound layer keeps a loaded name and ignores the second load; each play is asked for.
  RunScript("@MainLoop { PlaySE(shot1.wav); }", 2);
  EXPECT_EQ(services_.calls,
            (std::vector<std::string>{"LoadSound shot1.wav", "PlaySound shot1.wav 1 0 0",
                                      "LoadSound shot1.wav", "PlaySound shot1.wav 1 0 0"}));
}

TEST_F(WScriptCommon, TwoResetsRegisterTwiceAndCallOnce) {
  Host host;
  host.Reset();
  const size_t commands = host.GetCommands().size();
  const size_t functions = host.GetFunctions().size();
  const Outcome out = RunScript(host, "@Initialize { LoadSE(a.wav); }", 0);  // resets again
  EXPECT_EQ(host.GetCommands().size(), commands + 8);
  EXPECT_EQ(host.GetFunctions().size(), functions + 2);
  EXPECT_EQ(host.GetArchiveName(), "qv_lar.dat");
  EXPECT_EQ(services_.calls, (std::vector<std::string>{"LoadSound a.wav"}));
  EXPECT_TRUE(out.dialogs.empty());
}

TEST_F(WScriptCommon, UnknownNameIsIgnoredByTheCommonCommands) {
  Host host;
  host.Reset();
  EXPECT_EQ(host.ExecuteCommonCommand("Nothing", {"x"}), 1);
  EXPECT_EQ(host.ExecuteCommonCommand("PlaySE", {}), 1);  // a host passing no text: an empty name
  EXPECT_EQ(services_.calls, (std::vector<std::string>{"LoadSound ", "PlaySound  1 0 0"}));
}

class FakeEnemies : public WScriptEnemyQuery {
 public:
  int GetEnemyNum() override { return count; }
  double GetEnemyBossLife() override { return life; }
  int count = 0;
  double life = 0;
};

TEST_F(WScriptCommon, EnemyFunctionsReadTheRegisteredQuery) {
  Host host;
  host.Reset();
  EXPECT_EQ(host.Evaluate("GetEnemyNum() + GetEnemyBossLife()"), 0);  // nothing registered
  FakeEnemies enemies;
  enemies.count = 3;
  enemies.life = 1500;
  SetWScriptEnemyQuery(&enemies);
  const Outcome out =
      RunScript(host, "@Initialize { Record(GetEnemyNum); Record(GetEnemyBossLife()); }", 0);
  EXPECT_EQ(out.log, "I:3 I:1500");
  // The math functions come first; a math value of 0 falls through to the names.
  EXPECT_EQ(host.CallCommonFunction("sin", {"0"}), 0);
  EXPECT_EQ(host.CallCommonFunction("cos", {"0"}), 1);
  EXPECT_EQ(host.CallCommonFunction("GetEnemyNum", {}), 3);
  EXPECT_EQ(host.CallCommonFunction("Unknown", {}), 0);
}

TEST_F(WScriptCommon, PlainInterpreterDoesNotKnowTheEnemyFunctions) {
  // Only the W-script reset registers them; the base interpreter's function is the math set.
  FakeEnemies enemies;
  enemies.count = 2;
  SetWScriptEnemyQuery(&enemies);
  plat::ClearRecordedDialogs();
  CScriptBase base;
  EXPECT_EQ(base.Evaluate("GetEnemyNum"), 0);
  EXPECT_EQ(base.GetErrorFlag(), 1);
  ASSERT_EQ(plat::RecordedDialogs().size(), 1u);
}

}  // namespace
