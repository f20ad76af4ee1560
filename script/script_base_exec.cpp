// The statement interpreter: runs statements straight from the prepared text.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/real_to_int.h"
#include "base/text_util.h"
#include "platform/cp932.h"
#include "platform/quit_request.h"
#include "script/script_base.h"
#include "script/script_base_internal.h"
#include "script/script_base_texts.h"

// Names are compared as string views ("..."sv): every statement and call passes a chain of
// such comparisons, and a view of another length differs without a look at its bytes.
using namespace std::string_view_literals;

namespace {

// Result of a statement helper that lets the statement loop go on.
constexpr int kGoOn = -1;

// Digits, punctuation and other bytes fail here, so the statement loop steps over them instead of
// reporting an error. This is how the ";" left behind by "x++;" or a command call disappears.
bool IsStatementStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '@' || c == '_';
}

// An empty string counts as blank too, which "()" relies on in CollectArguments.
bool IsBlankText(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

}  // namespace

// The 0 it returns means "stop" to the statement loop and "failed" to CollectArguments, so callers
// can return this call directly. The flag also stops outer loops where a helper ignores the result
// of a nested run.
int CScriptBase::StatementError(const std::string& message, size_t position) {
  errorFlag_ = 1;
  ShowError(message, position);
  return 0;
}

// False means the run must stop; the error has then been raised already.
bool CScriptBase::CountStep() {
  if (++steps_ > stepLimit_) {
    StatementError(cp932::Lit(WScriptText::kTooManySteps), statementPosition_);
    return false;
  }
  // The mask works only while kQuitCheckSteps is a power of two. The poll is reached just on its
  // multiples: with 8 it would happen at steps 8, 16, 24.
  if ((steps_ & (kQuitCheckSteps - 1)) != 0 || !plat::PollQuitRequest()) return true;
  interrupted_ = true;
  StatementError(cp932::Lit(WScriptText::kInterrupted), statementPosition_);
  return false;
}

// Runs the statements in [begin, end). Returns 0 for End or an error (errorFlag_ tells them
// apart), 1 when the range is used up, or a Wait or an unfinished command stopped it, and 2 for
// break. Blocks, loops and function bodies come back through here recursively, so depth_ guards
// the native stack.
int CScriptBase::ExecuteStatements(size_t begin, size_t end) {
  // Nested runs keep counting on the same steps_, so the limit covers the whole run and not each
  // block.
  if (depth_ == 0) steps_ = 0;  // one run of an event or a host's range
  DepthGuard guard(depth_);
  if (!guard.ok) return StatementError(cp932::Lit(WScriptText::kTooDeep), statementPosition_);
  end = std::min(end, body_->prepared.size());
  size_t pos = begin;
  std::string token;
  // Evaluation errors come back as a plain 0.0, so this test is what stops the script after a
  // failed expression.
  while (errorFlag_ == 0) {
    size_t start = 0;
    const size_t after = ReadToken(body_->prepared, pos, end, &token, &start);
    if (after == kNoPosition) return 1;
    if (after < end && cp932::IsLeadByte(static_cast<unsigned char>(body_->prepared[after]))) {
      return StatementError(cp932::Lit(WScriptText::kFullWidth), after);
    }
    if (token.empty() || !IsStatementStart(static_cast<unsigned char>(token[0]))) {
      // Just one unit is skipped, not the whole token, and at least one byte, so the scan cannot
      // stand still.
      pos = start + std::max<size_t>(1, UnitLength(body_->prepared, start));
      continue;
    }
    statementPosition_ = start;
    if (!CountStep()) return 0;
    // The helpers take pos by reference and move it on from just after the first word.
    pos = after;
    int result = kGoOn;
    // Keywords are tested first, then variables, user functions, and last subs and commands; an
    // earlier kind hides a later one of the same name.
    const int32_t variable =
        token.size() == kMarkerSize ? MarkerVariable(body_->prepared, start) : -1;
    if (token == "Wait"sv) {
      double frames = 0.0;
      if (!EvaluateToSemicolon(pos, end, &frames)) return 0;
      waitCounter_ = RealToInt(frames);
      // The position is already past the semicolon, so resuming does not run the Wait again.
      resumePosition_ = pos;
      return 1;
    } else if (token == "End"sv) {
      return 0;
    } else if (token == "real"sv) {
      size_t markerStart = 0;
      std::string name;
      const size_t m = ReadToken(body_->prepared, pos, end, &name, &markerStart);
      const int32_t declared =
          (m != kNoPosition && name.size() == kMarkerSize) ? MarkerVariable(body_->prepared, markerStart) : -1;
      // Without "=" the variable keeps its present value; a declaration does not reset it to 0.
      if (declared >= 0) {
        pos = m;
        size_t p = pos;
        while (p < end && (body_->prepared[p] == ' ' || body_->prepared[p] == '\t')) ++p;
        if (p < end && body_->prepared[p] == '=') {
          pos = p + 1;
          double value = 0.0;
          if (!EvaluateToSemicolon(pos, end, &value)) return 0;
          values_[declared] = value;
        }
      }
    } else if (token == "if"sv) {
      result = RunIf(pos, end);
    } else if (token == "loop"sv) {
      result = RunLoop(pos, end, false);
    } else if (token == "while"sv) {
      result = RunLoop(pos, end, true);
    } else if (token == "break"sv) {
      // RunIf hands the 2 upward and the nearest RunLoop consumes it. In a user function or sub it
      // just ends that body, as the result is dropped there.
      return 2;
    } else if (variable >= 0) {
      result = RunAssignment(variable, pos, end);
    } else {
      auto function = body_->userFunctions.find(token);
      result = function != body_->userFunctions.end() ? RunUserFunction(function->second, pos, end)
                                                : RunNamed(token, pos, end);
    }
    if (result != kGoOn) return result;
  }
  return 0;
}

// On success position ends just past the semicolon; on failure it is unchanged. True says only
// that a semicolon was found: a bad expression still gives true, with 0.0 in value and errorFlag_
// set.
bool CScriptBase::EvaluateToSemicolon(size_t& position, size_t end, double* value) {
  std::string text;
  const size_t after = ReadUntil(body_->prepared, position, ';', &text, end);
  if (after == kNoPosition) {
    // A statement cut off by the end of its block or of the text.
    StatementError(cp932::Lit(WScriptText::kNoSemicolon), statementPosition_);
    return false;
  }
  *value = Evaluate(text);
  position = after;
  return true;
}

// The whole chain is parsed before the chosen block runs, so a malformed later branch raises its
// error without any block having run.
int CScriptBase::RunIf(size_t& position, size_t end) {
  std::string condition;
  size_t after = ExtractBlock(body_->prepared, position, '(', ')', &condition, end);
  if (after == kNoPosition) return StatementError(cp932::Lit(WScriptText::kIf), statementPosition_);
  // Kept: every condition of the chain is evaluated, also after a block was chosen (a rand in
  // one still draws).
  bool truth = EvaluateParenthesized(condition, false) != 0.0;
  bool chosen = false;
  size_t chosenBegin = 0;
  size_t chosenEnd = 0;
  size_t p = after;
  std::string word;
  while (true) {
    size_t q = p;
    while (q < end && body_->prepared[q] != '{' && body_->prepared[q] != ';') q += UnitLength(body_->prepared, q);
    if (q >= end || body_->prepared[q] == ';') {
      return StatementError(cp932::Lit(WScriptText::kIf), statementPosition_);
    }
    const size_t close = ExtractBlock(body_->prepared, q, '{', '}', nullptr, end);
    if (close == kNoPosition) return StatementError(cp932::Lit(WScriptText::kBraces), statementPosition_);
    if (truth && !chosen) {
      chosen = true;
      chosenBegin = q + 1;
      // close lies just past the brace. For "{a;}" at 10, close is 14 and the range is 11 to 13,
      // without either brace.
      chosenEnd = close - 1;
    }
    p = close;
    // Kept: the next word is read one character after the closing brace, so an "else" written
    // right after it ("}else") is not seen.
    const size_t look = p < end ? p + UnitLength(body_->prepared, p) : p;
    const size_t r = ReadToken(body_->prepared, look, end, &word, nullptr);
    if (r == kNoPosition || word != "else"sv) break;
    const size_t s = ReadToken(body_->prepared, r, end, &word, nullptr);
    if (s != kNoPosition && word == "if"sv) {
      after = ExtractBlock(body_->prepared, s, '(', ')', &condition, end);
      if (after == kNoPosition) return StatementError(cp932::Lit(WScriptText::kIf), statementPosition_);
      truth = EvaluateParenthesized(condition, false) != 0.0;
      p = after;
    } else {
      // A plain else is a branch whose condition holds; chosen still keeps it from replacing an
      // earlier match.
      truth = true;
      p = r;
    }
  }
  position = p;
  if (chosen) {
    const int result = ExecuteStatements(chosenBegin, chosenEnd);
    // A 1 from the block lets the statements after the chain go on.
    if (result == 0 || result == 2) return result;
  }
  return kGoOn;
}

int CScriptBase::RunLoop(size_t& position, size_t end, bool isWhile) {
  std::string head;
  const size_t after = ExtractBlock(body_->prepared, position, '(', ')', &head, end);
  if (after == kNoPosition) {
    return StatementError(cp932::Lit(WScriptText::kParentheses), statementPosition_);
  }
  size_t open = 0;
  const size_t close = ExtractBlock(body_->prepared, after, '{', '}', nullptr, end, &open);
  if (close == kNoPosition) return StatementError(cp932::Lit(WScriptText::kBraces), statementPosition_);
  // Set before the body runs, so that break and a normal end both continue after the closing
  // brace.
  position = close;
  const size_t statement = statementPosition_;
  if (!isWhile) {
    // The count is evaluated once, so the body cannot change it; 2.9 gives two turns, and 0 or
    // less gives none.
    int32_t count = RealToInt(EvaluateParenthesized(head, false));
    for (int32_t i = 0; i < count; ++i) {
      // Each turn costs a step of its own, so an empty body also reaches the limit. Ten turns of
      // three simple statements take 1 + 10 * (1 + 3) = 41 steps.
      if (!CountStep()) return 0;
      const int result = ExecuteStatements(open + 1, close - 1);
      if (result == 0) return 0;
      if (result == 2) break;
    }
  } else {
    while (true) {
      statementPosition_ = statement;  // errors of the condition show the while's line
      if (EvaluateParenthesized(head, false) == 0.0) break;
      if (!CountStep()) return 0;
      const int result = ExecuteStatements(open + 1, close - 1);
      if (result == 0) return 0;
      if (result == 2) break;
    }
  }
  return kGoOn;
}

int CScriptBase::RunAssignment(int32_t variable, size_t& position, size_t end) {
  size_t p = position;
  while (p < end && (body_->prepared[p] == ' ' || body_->prepared[p] == '\t' || body_->prepared[p] == '\n' ||
                     body_->prepared[p] == '\r')) {
    ++p;
  }
  if (p >= end) return kGoOn;
  const char op = body_->prepared[p];
  const char next = p + 1 < end ? body_->prepared[p + 1] : '\0';
  if ((op == '+' && next == '+') || (op == '-' && next == '-')) {
    values_[variable] += op == '+' ? 1.0 : -1.0;
    // The semicolon is neither needed nor consumed here.
    position = p + 2;
    return kGoOn;
  }
  const bool compound = next == '=' && (op == '+' || op == '-' || op == '*' || op == '/' ||
                                        op == '%' || op == '^');
  if (!compound && op != '=') return kGoOn;  // anything else does nothing
  position = p + (compound ? 2 : 1);
  double value = 0.0;
  if (!EvaluateToSemicolon(position, end, &value)) return 0;
  // Read after the expression was evaluated, so a compound operator works on whatever value its
  // calls left in the variable.
  double& v = values_[variable];
  if (!compound) {
    v = value;
  } else {
    switch (op) {
      case '+': v = v + value; break;
      case '-': v = v - value; break;
      case '*': v = v * value; break;
      case '/': v = v / value; break;
      case '^': v = std::pow(v, value); break;
      default: {
        // Both sides are cut to integers: 7.9 %= 3 gives 7 % 3 = 1. Divisor 0 is undefined in C++,
        // and -1 would overflow with the smallest integer; both give 0.
        const int32_t divisor = RealToInt(value);
        v = (divisor == 0 || divisor == -1) ? 0.0 : RealToInt(v) % divisor;
        break;
      }
    }
  }
  return kGoOn;
}

// Splits the parenthesized list into unevaluated texts. Returns 1 with position just past the ")",
// or 0 after an error with position unchanged.
int CScriptBase::CollectArguments(size_t& position, size_t end,
                                  std::vector<std::string>* arguments) {
  size_t p = position;
  while (p < end && body_->prepared[p] != '(' && body_->prepared[p] != ';') p += UnitLength(body_->prepared, p);
  if (p >= end || body_->prepared[p] == ';') {
    return StatementError(cp932::Lit(WScriptText::kNoArguments), statementPosition_);
  }
  // Commas split at depth 0 only: "(max(a, b), 3)" gives "max(a, b)" and " 3".
  int depth = 0;
  size_t partStart = ++p;
  while (true) {
    if (p >= end || body_->prepared[p] == ';') {
      return StatementError(cp932::Lit(WScriptText::kMissingArguments), statementPosition_);
    }
    const char ch = body_->prepared[p];
    if (ch == '(') {
      ++depth;
    } else if (ch == ')') {
      if (depth == 0) {
        arguments->push_back(body_->prepared.substr(partStart, p - partStart));
        ++p;
        break;
      }
      --depth;
    } else if (ch == ',' && depth == 0) {
      arguments->push_back(body_->prepared.substr(partStart, p - partStart));
      partStart = p + 1;
    }
    // Stepping by units keeps the later bytes of a longer unit from being taken for a bracket or
    // comma.
    p += UnitLength(body_->prepared, p);
  }
  // "()" gives no arguments, while "(1,)" keeps its blank second one.
  if (arguments->size() == 1 && IsBlankText((*arguments)[0])) arguments->clear();
  position = p;
  return 1;
}

// Parameters are ordinary entries of values_: nothing is saved or restored around the call, so a
// recursive call overwrites its caller's parameters.
int CScriptBase::RunUserFunction(const FunctionRecord& function, size_t& position, size_t end) {
  const std::vector<int32_t> parameters = function.parameters;
  const size_t bodyStart = function.bodyStart;
  const size_t bodyEnd = function.bodyEnd;
  std::vector<std::string> arguments;
  // Without parentheses ("F;") the body runs with its parameters as they are.
  size_t p = position;
  while (p < end && (body_->prepared[p] == ' ' || body_->prepared[p] == '\t' || body_->prepared[p] == '\n' ||
                     body_->prepared[p] == '\r')) {
    ++p;
  }
  if ((p < end && body_->prepared[p] == '(') && !CollectArguments(position, end, &arguments)) return 0;
  // Surplus arguments are not evaluated; missing ones leave their parameters as they are.
  const size_t n = std::min(arguments.size(), parameters.size());
  for (size_t i = 0; i < n; ++i) {
    const double value = Evaluate(arguments[i]);
    // Stored before the next argument is evaluated. With parameters p = 1 and q = 2, a call
    // passing (q, p) sets p to 2 and then q to 2, not a swap.
    values_[parameters[i]] = value;
  }
  ExecuteStatements(bodyStart, bodyEnd);  // its result is not looked at
  return kGoOn;
}

// A name may be both sub and command: all subs under it run first, then the command.
int CScriptBase::RunNamed(const std::string& name, size_t& position, size_t end) {
  bool known = false;
  // Most texts have no subs: the name is not hashed for nothing.
  auto subs = body_->subIndex.empty() ? body_->subIndex.end() : body_->subIndex.find(name);
  if (subs != body_->subIndex.end()) {
    known = true;
    // The index list and each record are copied, so no reference into the tables is held while the
    // bodies run.
    const std::vector<size_t> indices = subs->second;
    for (size_t i : indices) {
      const SubRecord sub = body_->subs[i];
      ExecuteStatements(sub.bodyStart, sub.bodyEnd);  // its result is not looked at
    }
  }
  const RegisteredCall* command = FindCommand(name);
  if (command != nullptr) {
    const size_t count = static_cast<size_t>(command->count);
    std::vector<std::string> arguments;
    if (!CollectArguments(position, end, &arguments)) return 0;
    if (arguments.size() != count) {
      return StatementError(cp932::Lit(WScriptText::kCommandArgumentCount), statementPosition_);
    }
    if (ExecuteCommand(name, arguments) == 0) {
      // The command is complete in the text, so resuming continues after its ")" and does not call
      // it again.
      resumePosition_ = position;  // the script goes on here in the next frame
      return 1;
    }
    return kGoOn;
  }
  if (!known) {
    return StatementError(FillText(WScriptText::kUndefinedStatement, {name}),
                          statementPosition_);
  }
  return kGoOn;
}
