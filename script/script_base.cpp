#include "script/script_base.h"

#include "base/error_log.h"
#include "base/text_util.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "script/script_base_internal.h"
#include "script/script_base_texts.h"

namespace {

// Marker reference bytes: six bits each in 0xA0..0xDF. Those are single-byte characters of
// code page 932 (never a lead byte, a blank or punctuation), so a marker can neither start a
// double-byte character nor look like a brace, a quote or a ";" to any walker of the text.
constexpr unsigned char kMarkerByteBase = 0xA0;
constexpr int kMarkerBitsPerByte = 6;
constexpr int32_t kMaxVariables = 1 << (4 * kMarkerBitsPerByte);

// Bytes of the source line shown in the error box.
constexpr size_t kExcerptLength = 126;

// The first kExcerptLength bytes from the position (fewer where the text ends). A double-byte
// character the cut splits keeps its lead byte; the box's conversion shows it as one unknown
// character.
std::string Excerpt(const std::string& text, size_t position) {
  if (position >= text.size()) return std::string();
  return text.substr(position, kExcerptLength);
}

}  // namespace

struct CScriptBase::Registry {
  std::shared_ptr<const CallTable> calls;
  std::shared_ptr<const VariableTable> variables;
  std::vector<double> values;
};

CScriptBase::CScriptBase(NoTables)
    : calls_(std::make_shared<CallTable>()),
      variables_(std::make_shared<VariableTable>()),
      body_(EmptyBody()) {}

CScriptBase::CScriptBase() : body_(EmptyBody()) { AdoptRegistry(BaseRegistry()); }

const CScriptBase::Registry& CScriptBase::BaseRegistry() {
  static const std::shared_ptr<const Registry> base = [] {
    CScriptBase script{NoTables{}};
    script.DeclareVariable("nil", 0.0);
    script.DeclareVariable("TRUE", 1.0);
    script.DeclareVariable("FALSE", 0.0);
    script.RegisterMathFunctions();
    return script.ShareRegistry();
  }();
  return *base;
}

const std::shared_ptr<CScriptBase::TextBody>& CScriptBase::EmptyBody() {
  static const std::shared_ptr<TextBody> empty = std::make_shared<TextBody>();
  return empty;
}

std::shared_ptr<const CScriptBase::Registry> CScriptBase::ShareRegistry() const {
  return std::make_shared<const Registry>(Registry{calls_, variables_, values_});
}

void CScriptBase::AdoptRegistry(const Registry& registry) {
  calls_ = registry.calls;
  variables_ = registry.variables;
  values_ = registry.values;
}

// A table that another script (or a registry) holds too is copied before it is written; the
// values are never shared, so they need no such care. Every table is made as a non-const
// object, so the one holder may write it through its const pointer.
CScriptBase::CallTable& CScriptBase::OwnCalls() {
  if (calls_.use_count() != 1) calls_ = std::make_shared<CallTable>(*calls_);
  return const_cast<CallTable&>(*calls_);
}

CScriptBase::VariableTable& CScriptBase::OwnVariables() {
  if (variables_.use_count() != 1) variables_ = std::make_shared<VariableTable>(*variables_);
  return const_cast<VariableTable&>(*variables_);
}

CScriptBase::~CScriptBase() = default;

int CScriptBase::ExecuteCommand(const std::string&, const std::vector<std::string>&) { return 1; }

double CScriptBase::CallFunction(const std::string& name,
                                 const std::vector<std::string>& arguments) {
  return CallMathFunction(name, arguments);
}

int CScriptBase::SelectMainBlock() { return 1; }

void CScriptBase::Reset() {
  waitCounter_ = 0;
  bodyStart_ = 0;
  resumePosition_ = 0;
  bodyEnd_ = 0;
  runningFlag_ = 1;
  errorFlag_ = 0;
}

void CScriptBase::DeclareVariable(const std::string& name, double value) {
  if (variables_->index.count(name) != 0) return;
  if (static_cast<int32_t>(values_.size()) >= kMaxVariables) return;
  VariableTable& variables = OwnVariables();
  variables.index.emplace(name, static_cast<int32_t>(values_.size()));
  variables.names.push_back(name);
  values_.push_back(value);
}

bool CScriptBase::GetVariable(const std::string& name, double* value) const {
  auto it = variables_->index.find(name);
  if (it == variables_->index.end()) return false;
  if (value != nullptr) *value = values_[it->second];
  return true;
}

void CScriptBase::RegisterFunction(const std::string& name, int count) {
  CallTable& calls = OwnCalls();
  calls.functionIndex.emplace(name, calls.functions.size());  // keeps an earlier entry of the name
  calls.functions.push_back({name, count});
}

void CScriptBase::AppendCommand(const std::string& name, int count) {
  CallTable& calls = OwnCalls();
  calls.commandIndex.emplace(name, calls.commands.size());
  calls.commands.push_back({name, count});
}

const CScriptBase::RegisteredCall* CScriptBase::FindCommand(const std::string& name) const {
  auto it = calls_->commandIndex.find(name);
  return it == calls_->commandIndex.end() ? nullptr : &calls_->commands[it->second];
}

const CScriptBase::RegisteredCall* CScriptBase::FindFunction(const std::string& name) const {
  auto it = calls_->functionIndex.find(name);
  return it == calls_->functionIndex.end() ? nullptr : &calls_->functions[it->second];
}

std::string CScriptBase::MakeMarker(int32_t reference) const {
  std::string m = "$V";
  for (int i = 3; i >= 0; --i) {
    m += static_cast<char>(kMarkerByteBase +
                           ((reference >> (i * kMarkerBitsPerByte)) & ((1 << kMarkerBitsPerByte) - 1)));
  }
  return m;
}

bool CScriptBase::IsMarkerAt(std::string_view text, size_t position) {
  if (position >= text.size() || text.size() - position < kMarkerSize) return false;
  if (text[position] != '$' || text[position + 1] != 'V') return false;
  for (size_t i = 2; i < kMarkerSize; ++i) {
    unsigned char c = static_cast<unsigned char>(text[position + i]);
    if (c < kMarkerByteBase || c >= kMarkerByteBase + (1 << kMarkerBitsPerByte)) return false;
  }
  return true;
}

int32_t CScriptBase::MarkerVariable(std::string_view text, size_t position) const {
  if (!IsMarkerAt(text, position)) return -1;
  int32_t reference = 0;
  for (size_t i = 2; i < kMarkerSize; ++i) {
    reference = (reference << kMarkerBitsPerByte) |
                (static_cast<unsigned char>(text[position + i]) - kMarkerByteBase);
  }
  // A marker-shaped text in a script's own bytes may name no variable at all.
  return reference < static_cast<int32_t>(values_.size()) ? reference : -1;
}

void CScriptBase::ShowError(const std::string& message, size_t position, TextKind kind) {
  const std::string caption = FillText(WScriptText::kCaption, {scriptName_});
  std::string box;
  if (kind == TextKind::kPrepared && !body_->prepared.empty() && position <= body_->prepared.size()) {
    int line = 1;
    for (size_t p = 0; p < position; ++p) {
      if (body_->prepared[p] == '\n') ++line;
    }
    // The source has the same line feeds as the prepared text (markers hold none).
    size_t sourceStart = 0;
    for (int l = 1; l < line && sourceStart < body_->text.size(); ++sourceStart) {
      if (body_->text[sourceStart] == '\n') ++l;
    }
    box = FillText(WScriptText::kBoxWithLine,
                         {message, std::to_string(line), Excerpt(body_->text, sourceStart)});
  } else {
    const std::string excerpt =
        kind == TextKind::kSource && position < body_->text.size() ? Excerpt(body_->text, position) : "";
    box = FillText(WScriptText::kBoxWithoutLine, {message, excerpt});
  }
  // A run stopped for the program's end shows no box (it would hold the end up): the log
  // keeps the script's name and line.
  if (interrupted_) {
    LogLine(caption + " " + box.substr(0, box.find('\n')));
    return;
  }
  plat::ShowMessageBox(plat::GameWindowOwner(), box, caption, plat::kMbOk);
}
