// A W-script host for the interpreter tests: the command Record(x) writes "frame:value", Text(x)
// writes its raw argument text, Halt() returns 0 (wait for the next frame); other names go to
// the common commands. RunScript() plays a script through its events and collects the records and
// error boxes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/message_box.h"
#include "script/wscript_base.h"

namespace wscript_test {

class Host : public CWScriptBase {
 public:
  Host() {
    RegisterCommand("Record", 1);
    RegisterCommand("Text", 1);
    RegisterCommand("Halt", 0);
  }
  int ExecuteCommand(const std::string& name, const std::vector<std::string>& arguments) override {
    if (name == "Record") {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%s:%.10g", frame.c_str(), Evaluate(arguments[0]));
      Add(buffer);
      return 1;
    }
    if (name == "Text") {
      Add(arguments[0]);
      return 1;
    }
    if (name == "Halt") return 0;
    return ExecuteCommonCommand(name, arguments);
  }
  void Add(const std::string& entry) {
    if (!log.empty()) log += ' ';
    log += entry;
  }

  std::string frame = "I";  // "I" during @Initialize, then the frame number, "F" in @Finalize
  std::string log;
};

struct Outcome {
  int loaded = 0;
  std::string log;
  std::vector<int> mainLoopResults;
  std::vector<plat::DialogRecord> dialogs;
  int errorFlag = 0;
};

// Loads `script` (UTF-8, converted to code page 932) into a reset host and runs @Initialize,
// `frames` frames of the main loop and @Finalize.
inline Outcome RunScript(Host& host, const std::string& script, int frames) {
  plat::ClearRecordedDialogs();
  Outcome out;
  host.Reset();
  const std::string text = cp932::FromUtf8(script);
  out.loaded = host.LoadFromMemory(text.data(), text.size());
  if (out.loaded) {
    host.RunInitialize(0);
    for (int f = 1; f <= frames; ++f) {
      host.frame = std::to_string(f);
      out.mainLoopResults.push_back(host.RunMainLoop());
    }
    host.frame = "F";
    host.RunFinalize(0);
  }
  out.log = host.log;
  out.dialogs = plat::RecordedDialogs();
  out.errorFlag = host.GetErrorFlag();
  return out;
}

inline Outcome RunScript(const std::string& script, int frames) {
  Host host;
  host.SetScriptName("test.txt");
  return RunScript(host, script, frames);
}

// The first box's text as UTF-8 ("" without a box).
inline std::string FirstBox(const Outcome& out) {
  return out.dialogs.empty() ? std::string() : cp932::ToUtf8(out.dialogs[0].text);
}

}  // namespace wscript_test
