// fuzz-libs: qv_script qv_base qv_platform
// The W-script interpreter on arbitrary text: loading, the three events over a few frames, a
// host's block range, both evaluators and the statement splitting never read outside the text
// and always end (a low step limit stops endless loops).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/script_limits.h"
#include "platform/message_box.h"
#include "script/wscript_base.h"

namespace {

constexpr int kFrames = 4;

class FuzzHost : public CWScriptBase {
 public:
  FuzzHost() {
    RegisterCommand("Shot", 2);
    RegisterCommand("Stop", 0);
    RegisterFunction("GetX", 0);
    RegisterFunction("Pick", 2);
    DeclareVariable("RED01", 256);
    SetStepLimit(kFuzzWScriptSteps);
  }
  int ExecuteCommand(const std::string& name, const std::vector<std::string>& arguments) override {
    if (name == "Shot") {
      for (const std::string& a : arguments) Evaluate(a);
      MapShotGraphicConstant(arguments.empty() ? std::string() : arguments[0]);
      return 1;
    }
    if (name == "Stop") return 0;
    return ExecuteCommonCommand(name, arguments);
  }
  double CallFunction(const std::string& name, const std::vector<std::string>& arguments) override {
    if (name == "Pick" && arguments.size() == 2) return Evaluate(arguments[1]);
    if (name == "GetX") return 12.5;
    return CallCommonFunction(name, arguments);
  }
};

void Play(FuzzHost& host, const char* text, size_t size, size_t offset) {
  host.Reset();
  if (!host.LoadFromMemory(text, size)) return;
  host.RunInitialize(offset);
  for (int f = 0; f < kFrames; ++f) host.RunMainLoop();
  host.RunFinalize(offset);
  host.SplitStatements();
  const size_t draw = host.FindToken(offset, "@DrawLoop");
  if (draw != CScriptBase::kNoPosition) {
    size_t open = 0;
    const size_t end = CScriptBase::ExtractBlock(host.GetPreparedText(), draw, '{', '}', nullptr,
                                                 CScriptBase::kNoPosition, &open);
    if (end != CScriptBase::kNoPosition) host.ExecuteStatements(open, end);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  plat::SetDialogsRecorded(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The text sits in a block of exactly its size, without a terminator.
  std::unique_ptr<char[]> text(new char[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(text.get(), data, size);
  {
    FuzzHost whole;
    Play(whole, text.get(), size, 0);
  }
  if (size >= 2) {
    // A host's block of the text (as an enemy made from a script_enemy block gives it).
    FuzzHost block;
    const size_t start = data[0] % size;
    const size_t end = start + data[1] % (size - start + 1);
    block.SetMainRange(start, end);
    Play(block, text.get(), size, start);
  }
  {
    FuzzHost expression;
    expression.Reset();
    const std::string t(text.get(), size);
    expression.Evaluate(t);
    expression.EvaluateMathOnly(t);
  }
  plat::ClearRecordedDialogs();
  return 0;
}
