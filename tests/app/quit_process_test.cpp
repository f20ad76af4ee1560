// The real engine ended while a script loops without yielding: SIGTERM, F12 and the window's
// close request each stop the script (the log names its file and line) and end the engine as
// F12 does in a quiet frame, with the shut-down run in its order.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <csignal>
#include <string>

#include "process_support.h"

namespace {

using namespace process_test;

// What asks the engine to end.
enum class Ask { kSignal, kF12, kClose };

// The window manager's close request (what the close button sends), as an X client message.
bool SendCloseRequest(const std::string& display, const std::string& window) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = std::stoul(window);
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, e.xclient.window, False, NoEventMask, &e) != 0;
  XFlush(d);
  XCloseDisplay(d);
  return sent;
}

class QuitProcessTest : public EngineFolderTest {
 protected:
  void SetUp() override { MakeFolder("qv_quit_process"); }
};

TEST_F(QuitProcessTest, ALoopingScriptIsStoppedAndTheEngineEnds) {
  // Each boss names a texture that does not exist just before its endless loop: the log line
  // of the missing texture tells the test the loop has begun.
  Write("script/kw_loop.txt",
        "#Quillvane[Single]\n#ScriptVersion[2]\n#Title[Loop]\n"
        "script_enemy_main {\n"
        "  @Initialize { SetLife(100); }\n"
        "  @MainLoop {\n"
        "    SetTexture(\"before_loop\");\n"
        "    loop { }\n"
        "  }\n"
        "  @DrawLoop { }\n"
        "}\n");
  Write("script/w_loop.txt",
        "#Quillvane[Single]\n#ScriptVersion[1]\n#Title[Loop]\n"
        "script_enemy_main {\n"
        "  real i;\n"
        "  @Initialize { SetLife(100); }\n"
        "  @MainLoop {\n"
        "    SetTexture(before_loop);\n"
        "    while (1) { i++; }\n"
        "  }\n"
        "}\n");
  struct Row {
    const char* script;
    Ask ask;
    const char* line;  // as the log names it
  } rows[] = {
      {"kw_loop.txt", Ask::kSignal, "(8行目)"}, {"kw_loop.txt", Ask::kF12, "(8行目)"},
      {"kw_loop.txt", Ask::kClose, "(8行目)"},  {"w_loop.txt", Ask::kSignal, "(9行目)"},
      {"w_loop.txt", Ask::kF12, "(9行目)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.script) + " " + std::to_string(static_cast<int>(row.ask)));
    EngineRun run = Start({"QVLAR_STEP=1", std::string("QVLAR_PLAY=script\\") + row.script});
    const std::string window = run.WaitWindow();
    ASSERT_FALSE(window.empty()) << run.Windows() << "\n" << run.Err();
    ASSERT_TRUE(run.WaitFor("テクスチャが存在しません(before_loop)")) << run.Err();
    switch (row.ask) {
      case Ask::kSignal: kill(run.Pid(), SIGTERM); break;
      case Ask::kF12: run.X("xdotool key --window " + window + " F12"); break;
      case Ask::kClose: ASSERT_TRUE(SendCloseRequest(display->Name(), window)); break;
    }
    // Generous: only a hang meets the deadline.
    EXPECT_EQ(run.WaitExit(60s), 0) << run.Err();
    const std::string err = run.Err();
    const size_t stopped = err.find("終了の指示でスクリプトの実行を止めました");
    ASSERT_NE(stopped, std::string::npos) << err;
    const size_t line_start = err.rfind('\n', stopped) + 1;
    const std::string line = err.substr(line_start, err.find('\n', stopped) - line_start);
    EXPECT_NE(line.find(row.script), std::string::npos) << line;
    EXPECT_NE(line.find(row.line), std::string::npos) << line;
    // No box held the end up, and the shut-down ran to its last line.
    EXPECT_EQ(err.find("[dialog]"), std::string::npos) << err;
    const size_t graphics_end = err.find("CDirectGraphicsを終了しました。");
    ASSERT_NE(graphics_end, std::string::npos) << err;
    EXPECT_NE(err.find("アプリケーションを終了します。", graphics_end), std::string::npos) << err;
  }
}

}  // namespace
