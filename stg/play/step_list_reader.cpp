/*
 * Turns the text of a boss step list into grouped steps with their lives. ReadStepList walks the
 * text word by word, fetches each step's script through the caller's readStep and lets
 * FindStepLife take the life from it. FolderOf serves callers that must fill in the list's folder
 * beforehand.
 */
#include "stg/play/step_list_reader.h"

#include "base/text_util.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "stg/play/play_start.h"

namespace {

const char* const kScriptPath = "#ScriptPath";
const char* const kNextStep = "#ScriptNextStep";
const char* const kEndOfSteps = "#EndScriptPathData";
// A step's "SetLife" argument was always read into a buffer of this size.
constexpr size_t kMaxLifeText = 255;

}  // namespace

StepListResult ReadStepList(const std::string& text, const StepListReading& how, BossStepList& steps) {
  StepListResult result;
  const size_t start = text.find(kScriptPath);
  if (start == std::string::npos) return result;
  const char* p = text.c_str() + start;
  const char* end = text.c_str() + text.size();
  int32_t group = 0;
  std::string word;
  // Every branch that goes on moves p past the word just read, and the last one by at least a byte
  // more, so an empty word cannot hold the loop in place.
  while (p < end) {
    const char* after = ReadNextWord(word, p, end);
    if (after == nullptr) break;
    if (word == kScriptPath) {
      std::string value;
      const char* close = ExtractBracketText(value, after, "[", "]", end);
      // With the folder "C:\game\boss\", the value ".\a.txt" gives "C:\game\boss\a.txt";
      // "boss\a.txt" is appended to the application folder instead.
      const size_t dot = value.find(".\\");
      const std::string step_path =
          dot != std::string::npos ? how.folder + value.substr(dot + 2) : plat::AppDirectory() + value;
      std::string step_text;
      if (!how.readStep(step_path, step_text)) return {StepListResult::kStepNotFound, step_path};
      int32_t life = 0;
      if (!FindStepLife(step_text, life)) return {StepListResult::kNoSetLife, step_path};
      steps.AddStep(group, life, step_path);
      p = how.resumeAfterBracket && close != nullptr ? close : after;
    } else if (word == kNextStep) {
      // Paths A and B, this word, then path C give the groups 0, 0 and 1.
      ++group;
      p = after;
    } else if (word == kEndOfSteps) {
      result.status = StepListResult::kEnded;
      return result;
    } else {
      // Any other word, an empty one too, is passed with the character after it.
      p = after + (cp932::IsLeadByte(static_cast<unsigned char>(*after)) && after + 1 < end ? 2 : 1);
    }
  }
  return result;
}

// Kept: the word is not the enemy block's own name, so in most scripts the first "SetLife"
// anywhere counts.
bool FindStepLife(const std::string& text, int32_t& life) {
  size_t from = text.find("enemy_script_main");
  if (from == std::string::npos) from = 0;
  const size_t at = text.find("SetLife", from);
  if (at == std::string::npos) return false;
  std::string argument;
  // Without a complete bracket the argument is emptied, but the step still counts as having a
  // "SetLife".
  if (ExtractBracketText(argument, text.c_str() + at, "(", ")", text.c_str() + text.size()) == nullptr) {
    argument.clear();
  }
  if (argument.size() > kMaxLifeText) argument.resize(kMaxLifeText);
  life = ParseLeadingInt(argument);
  return true;
}

std::string FolderOf(const std::string& path) {
  size_t cut = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (cp932::IsLeadByte(c) && i + 1 < path.size()) {
      ++i;
    } else if (c == '\\' || c == '/' || c == ':') {
      // The cut lies after the separator, so a file name can be appended directly: "a\b.txt" gives
      // "a\", and a bare "b.txt" gives an empty folder.
      cut = i + 1;
    }
  }
  return path.substr(0, cut);
}
