#include "script/wscript_base.h"

#include <algorithm>
#include <string_view>

#include "base/real_to_int.h"
#include "script/wscript_services.h"

// Names are compared as string views ("..."sv): every statement and call passes a chain of
// such comparisons, and a view of another length differs without a look at its bytes.
using namespace std::string_view_literals;

namespace {

constexpr const char* kDefaultArchiveName = "qv_lar.dat";

enum class CommonAction { kLoadSound, kPlayMusic, kDeleteSound, kPlaySe, kLoadTexture, kDeleteTexture };

// The common commands in registration order, each with one argument (a file name).
struct CommonCommand {
  std::string_view name;
  CommonAction action;
};
constexpr CommonCommand kCommonCommands[] = {
    {"LoadMusic", CommonAction::kLoadSound},      {"PlayMusic", CommonAction::kPlayMusic},
    {"DeleteMusic", CommonAction::kDeleteSound},  {"LoadSE", CommonAction::kLoadSound},
    {"PlaySE", CommonAction::kPlaySe},            {"DeleteSE", CommonAction::kDeleteSound},
    {"LoadGraphic", CommonAction::kLoadTexture},  {"DeleteGraphic", CommonAction::kDeleteTexture},
};

// The common functions, registered with count 0 (no arguments, no parentheses).
constexpr const char* kCommonFunctions[] = {"GetEnemyNum", "GetEnemyBossLife"};

// Old shot-graphic identifiers: 12 shapes of 7 colours from 256; the new ids have 8 colours a
// shape from -65535.
constexpr int32_t kOldGraphicFirst = 256;
constexpr int32_t kOldGraphicLast = 339;
constexpr int32_t kOldColoursPerShape = 7;
constexpr int32_t kNewColoursPerShape = 8;
constexpr int32_t kNewGraphicFirst = -65535;
constexpr int32_t kNullGraphic = 2147483647;

}  // namespace

CWScriptBase::CWScriptBase() = default;
CWScriptBase::~CWScriptBase() = default;

double CWScriptBase::CallFunction(const std::string& name,
                                  const std::vector<std::string>& arguments) {
  return CallCommonFunction(name, arguments);
}

void CWScriptBase::Reset() {
  CScriptBase::Reset();
  archiveName_ = kDefaultArchiveName;
  for (const CommonCommand& c : kCommonCommands) RegisterCommand(std::string(c.name), 1);
  for (const char* f : kCommonFunctions) RegisterFunction(f, 0);
}

void CWScriptBase::StartFromKind(const Registry& kind) {
  AdoptRegistry(kind);
  CScriptBase::Reset();
  archiveName_ = kDefaultArchiveName;
}

void CWScriptBase::RegisterCommand(const std::string& name, int count) { AppendCommand(name, count); }

int CWScriptBase::ExecuteCommonCommand(const std::string& name,
                                       const std::vector<std::string>& arguments) {
  const CommonCommand* command = nullptr;
  for (const CommonCommand& c : kCommonCommands) {
    if (name == c.name) {
      command = &c;
      break;
    }
  }
  if (command == nullptr) return 1;
  std::string file = arguments.empty() ? std::string() : arguments[0];
  RemoveBlanks(file);
  WScriptServices& services = GetWScriptServices();
  switch (command->action) {
    case CommonAction::kLoadSound:
      services.LoadSound(file);
      break;
    case CommonAction::kPlayMusic:
      services.LoadSound(file);
      services.PlaySound(file, -1, 0.0, 0.0);  // endless
      break;
    case CommonAction::kPlaySe:
      services.LoadSound(file);
      services.PlaySound(file, 1, 0.0, 0.0);
      break;
    case CommonAction::kDeleteSound:
      services.DeleteSound(file);
      break;
    case CommonAction::kLoadTexture:
      services.LoadTexture(file, WScriptServices::kColorKeyBlack, WScriptServices::kFormatA8R8G8B8);
      break;
    case CommonAction::kDeleteTexture:
      services.DeleteTexture(file);
      break;
  }
  return 1;
}

double CWScriptBase::CallCommonFunction(const std::string& name,
                                        const std::vector<std::string>& arguments) {
  const double value = CallMathFunction(name, arguments);
  // Kept: only a value of exactly 0 lets the names below be looked at.
  if (value != 0.0) return value;
  WScriptEnemyQuery* enemies = GetWScriptEnemyQuery();
  if (name == "GetEnemyNum"sv) return enemies != nullptr ? enemies->GetEnemyNum() : 0.0;
  if (name == "GetEnemyBossLife"sv) return enemies != nullptr ? enemies->GetEnemyBossLife() : 0.0;
  return 0.0;
}

size_t CWScriptBase::FindToken(std::string_view text, size_t position, const std::string& needle,
                               size_t limit) {
  std::string token;
  size_t p = position;
  while (true) {
    size_t start = 0;
    const size_t after = ReadToken(text, p, limit, &token, &start);
    if (after == kNoPosition) return kNoPosition;
    if (!token.empty() && token.find(needle) != std::string::npos) return start;
    p = token.empty() ? start + std::max<size_t>(1, UnitLength(text, start)) : after;
  }
}

size_t CWScriptBase::FindToken(size_t position, const std::string& needle) const {
  return FindToken(GetPreparedText(), position, needle);
}

void CWScriptBase::RemoveBlanks(std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t p = 0; p < text.size();) {
    const size_t unit = UnitLength(text, p);
    if (unit == 1 && (text[p] == '\t' || text[p] == '\n' || text[p] == ' ')) {
      ++p;
      continue;
    }
    out.append(text, p, unit);
    p += unit;
  }
  text.swap(out);
}

bool CWScriptBase::FindEventBlock(size_t offset, const char* name, size_t* searchStart,
                                  size_t* open, size_t* blockEnd) const {
  const std::string& prepared = GetPreparedText();
  // Only the script's own block: an event it lacks is never taken from a block after it.
  const size_t limit = std::min(MainEndInPrepared(), prepared.size());
  const size_t token = FindToken(prepared, std::min(offset, prepared.size()), name, limit);
  if (token == kNoPosition) return false;
  // The brace search starts at the end of the event's name token. (Fixed distances from the
  // token's start, 6 for "@Main", 11 for "@MainLoop", 12 for "@Initialize", 10 for "@Finalize",
  // find the same brace wherever they land before it, but skip the brace of "@MainLoop {" and
  // "@Initialize{" and can point past the end of the text.)
  const size_t start = ReadToken(prepared, token, kNoPosition, nullptr);
  *searchStart = start;
  *blockEnd = ExtractBlock(prepared, start, '{', '}', nullptr, limit, open);
  return true;
}

int CWScriptBase::RunInitialize(size_t offset) {
  if (GetPreparedText().empty()) return 0;
  size_t searchStart = 0;
  size_t open = 0;
  size_t blockEnd = kNoPosition;
  // Without a "@Main" token (or without its block) there is no main body: the main loop then
  // runs nothing.
  bodyStart_ = resumePosition_ = bodyEnd_ = 0;
  if (FindEventBlock(offset, "@Main", &searchStart, &open, &blockEnd) && blockEnd != kNoPosition) {
    bodyStart_ = resumePosition_ = searchStart;
    bodyEnd_ = blockEnd;
  }
  if (!FindEventBlock(offset, "@Initialize", &searchStart, &open, &blockEnd)) return 0;
  if (blockEnd != kNoPosition) ExecuteStatements(open, blockEnd);
  return 1;
}

int CWScriptBase::RunMainLoop() {
  if (GetErrorFlag() != 0) return 0;
  if (GetRunningFlag() == 0) return 1;
  if (waitCounter_ > 0) {
    --waitCounter_;
    return 1;
  }
  // A Wait in a sub or function whose body lies after the main body resumes at its start.
  if (resumePosition_ > bodyEnd_) resumePosition_ = bodyStart_;
  const int result = ExecuteStatements(resumePosition_, bodyEnd_);
  if (result == 2) {
    resumePosition_ = bodyStart_;
    return 1;
  }
  return result;
}

int CWScriptBase::RunFinalize(size_t offset) {
  if (GetText().empty() || GetPreparedText().empty() || GetErrorFlag() != 0) return 0;
  size_t searchStart = 0;
  size_t open = 0;
  size_t blockEnd = kNoPosition;
  if (!FindEventBlock(offset, "@Finalize", &searchStart, &open, &blockEnd)) return 0;
  if (blockEnd != kNoPosition) ExecuteStatements(open, blockEnd);
  return 1;
}

int CWScriptBase::MapShotGraphicConstant(const std::string& argument) {
  return MapShotGraphicValue(RealToInt(Evaluate(argument)));
}

int CWScriptBase::MapShotGraphicValue(int32_t value) {
  if (value == kNullGraphic) return value;
  if (value < kOldGraphicFirst || value > kOldGraphicLast) return kNewGraphicFirst;
  const int32_t shape = (value - kOldGraphicFirst) / kOldColoursPerShape;
  const int32_t colour = (value - kOldGraphicFirst) % kOldColoursPerShape;
  return kNewGraphicFirst + kNewColoursPerShape * shape + colour;
}

WScriptArguments::WScriptArguments(CWScriptBase& script, const std::vector<std::string>& texts,
                                   std::initializer_list<size_t> names)
    : values_(texts.size(), 0.0) {
  for (size_t i = 0; i < texts.size(); ++i) {
    bool name = false;
    for (size_t n : names) name = name || n == i;
    if (!name) values_[i] = script.Evaluate(texts[i]);
  }
}

int32_t WScriptArguments::I(size_t i) const { return RealToInt(D(i)); }

int32_t WScriptArguments::G(size_t i) const {
  return CWScriptBase::MapShotGraphicValue(RealToInt(D(i)));
}
