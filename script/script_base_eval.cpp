// The interpreter's two expression evaluators and their conditions. Both walk a copied
// expression text and never read past its end.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "base/real_to_int.h"
#include "base/text_util.h"
#include "platform/cp932.h"
#include "script/script_base.h"
#include "script/script_base_internal.h"
#include "script/script_base_texts.h"

struct CScriptBase::Cursor {
  std::string_view text;
  size_t pos = 0;
  bool pure = false;  // the second evaluator

  bool AtEnd() const { return pos >= text.size(); }
  char Peek() const { return pos < text.size() ? text[pos] : '\0'; }
  bool StartsWith(const char* two) const {
    return pos + 1 < text.size() && text[pos] == two[0] && text[pos + 1] == two[1];
  }
  // Kept: ")" is passed over like a blank, and a carriage return is not, so an expression
  // ends at one.
  void Skip() {
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == ')')) {
      ++pos;
    }
  }
};

namespace {

// Remainder of both values truncated to 32-bit integers; a divisor of 0 gives 0 (and -1 gives
// 0 without the overflow of the smallest integer divided by it).
double IntegerRemainder(double a, double b) {
  const int32_t divisor = RealToInt(b);
  if (divisor == 0 || divisor == -1) return 0.0;
  return RealToInt(a) % divisor;
}

// Digits, optionally "." and digits; the rest of the token is not part of the number.
double ParseNumber(const std::string& token) {
  size_t n = 0;
  while (n < token.size() && token[n] >= '0' && token[n] <= '9') ++n;
  if (n + 1 < token.size() && token[n] == '.' && token[n + 1] >= '0' && token[n + 1] <= '9') {
    ++n;
    while (n < token.size() && token[n] >= '0' && token[n] <= '9') ++n;
  }
  // Correctly rounded, as strtod is, without a copy or a locale; a value out of range is left
  // to strtod, which gives its infinity or denormal (the "C" locale: the engine never sets one).
  double value = 0.0;
  if (std::from_chars(token.data(), token.data() + n, value).ec == std::errc()) return value;
  const std::string digits = token.substr(0, n);
  return std::strtod(digits.c_str(), nullptr);
}

bool IsBlankText(const std::string& text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

}  // namespace

double CScriptBase::ValueError(const std::string& message, bool pure) {
  errorFlag_ = 1;
  if (!pure) ShowError(message, statementPosition_);
  return 0.0;
}

double CScriptBase::Evaluate(const std::string& text) {
  if (depth_ == 0) steps_ = 0;
  DepthGuard guard(depth_);
  if (!guard.ok) return ValueError(cp932::Lit(WScriptText::kTooDeep), false);
  Cursor c{text, 0, false};
  return EvaluateSum(c);
}

double CScriptBase::EvaluateArgument(const std::string& text) { return Evaluate(text); }

double CScriptBase::EvaluateMathOnly(const std::string& text) {
  if (depth_ == 0) steps_ = 0;
  DepthGuard guard(depth_);
  if (!guard.ok) return ValueError(cp932::Lit(WScriptText::kTooDeep), true);
  Cursor c{text, 0, true};
  return EvaluateSum(c);
}

double CScriptBase::EvaluateSum(Cursor& c) {
  double v = EvaluateProduct(c);
  while (true) {
    c.Skip();
    if (c.AtEnd()) break;
    const char op = c.Peek();
    if (op != '+' && op != '-') break;
    ++c.pos;
    const double r = EvaluateProduct(c);
    v = op == '+' ? v + r : v - r;
  }
  return v;
}

double CScriptBase::EvaluateProduct(Cursor& c) {
  double v = EvaluateOperand(c);
  while (true) {
    c.Skip();
    if (c.AtEnd()) break;
    const char op = c.Peek();
    if (op != '*' && op != '/' && op != '^' && op != '%') break;
    ++c.pos;
    const double r = EvaluateOperand(c);
    switch (op) {
      case '*': v = v * r; break;
      case '/': v = v / r; break;
      case '^': v = std::pow(v, r); break;
      default: v = IntegerRemainder(v, r); break;
    }
  }
  return v;
}

double CScriptBase::EvaluateOperand(Cursor& c) {
  c.Skip();
  if (!c.AtEnd() && c.Peek() == '(') {
    DepthGuard guard(depth_);
    if (!guard.ok) {
      c.pos = c.text.size();
      return ValueError(cp932::Lit(WScriptText::kTooDeep), c.pure);
    }
    std::string inner;
    size_t after = ExtractBlock(c.text, c.pos, '(', ')', &inner);
    if (after == kNoPosition) {  // unclosed inside this expression: the rest is the inner text
      inner.assign(c.text.substr(c.pos + 1));
      after = c.text.size();
    }
    c.pos = after;
    return EvaluateParenthesized(inner, c.pure);
  }
  return EvaluatePrimary(c);
}

double CScriptBase::EvaluateParenthesized(const std::string& inner, bool pure) {
  bool condition = false;
  for (size_t p = 0; p < inner.size() && !condition; p += UnitLength(inner, p)) {
    if (IsMarkerAt(inner, p)) continue;
    const char ch = inner[p];
    condition = ch == '&' || ch == '<' || ch == '=' || ch == '>' || ch == '|';
  }
  // The second evaluator's conditions are the first evaluator's.
  Cursor c{inner, 0, condition ? false : pure};
  return condition ? EvaluateCondition(c) : EvaluateSum(c);
}

double CScriptBase::EvaluatePrimary(Cursor& c) {
  if (c.AtEnd()) return 0.0;
  const char first = c.Peek();
  // Kept: a sign here acts on a 0, so -5 is 0 - 5 and 2 * -3 is (2 * 0) - 3.
  if (first == '(' || first == ')' || first == '+' || first == '-') return 0.0;
  std::string token;
  size_t start = 0;
  const size_t after = ReadToken(c.text, c.pos, kNoPosition, &token, &start);
  if (after == kNoPosition) {
    c.pos = c.text.size();
    return 0.0;
  }
  c.pos = after;
  if (!token.empty() && token[0] >= '0' && token[0] <= '9') return ParseNumber(token);
  if (token.size() == kMarkerSize && IsMarkerAt(c.text, start)) {
    const int32_t variable = MarkerVariable(c.text, start);
    if (variable >= 0) return values_[variable];
  }
  if (c.pure) {
    auto it = variables_->index.find(token);
    if (it != variables_->index.end()) return values_[it->second];
  }
  const RegisteredCall* function = FindFunction(token);
  if (function == nullptr) return ValueError(FillText(WScriptText::kUndefinedValue, {token}), c.pure);
  const std::string name = function->name;
  const int count = function->count;
  // After the name only its "(" is passed over: in "GetX + 80" the operator stays for the
  // sum. A function that takes arguments needs the "(" (without it it has none).
  size_t open = c.pos;
  while (open < c.text.size() && (c.text[open] == ' ' || c.text[open] == '\t')) ++open;
  const bool opened = open < c.text.size() && c.text[open] == '(';
  if (opened) c.pos = open + 1;
  std::vector<std::string> arguments;
  if (count != 0 && !opened) {
    return ValueError(FillText(WScriptText::kArgumentCount, {std::to_string(count)}), c.pure);
  }
  if (count != 0) {
    // Kept: a "(" inside an argument is passed up to the next ")" (not its match) when looking
    // for commas.
    size_t p = c.pos;
    size_t partStart = p;
    bool closed = false;
    while (p < c.text.size()) {
      const char ch = c.text[p];
      if (ch == ',') {
        arguments.emplace_back(c.text.substr(partStart, p - partStart));
        partStart = ++p;
      } else if (ch == '(') {
        const size_t next = ReadUntil(c.text, p + 1, ')', nullptr);
        p = next == kNoPosition ? c.text.size() : next;
      } else if (ch == ')') {
        arguments.emplace_back(c.text.substr(partStart, p - partStart));
        ++p;
        closed = true;
        break;
      } else {
        p += UnitLength(c.text, p);
      }
    }
    if (!closed) arguments.emplace_back(c.text.substr(partStart, std::min(p, c.text.size()) - partStart));
    if (arguments.size() == 1 && IsBlankText(arguments[0])) arguments.clear();
    c.pos = std::min(p, c.text.size());
    if (arguments.size() != static_cast<size_t>(count)) {
      return ValueError(FillText(WScriptText::kArgumentCount, {std::to_string(count)}), c.pure);
    }
  }
  return c.pure ? CallPureFunction(name, arguments) : CallFunction(name, arguments);
}

double CScriptBase::EvaluateCondition(Cursor& c) {
  double v = EvaluateComparison(c);
  while (true) {
    c.Skip();
    const bool both = c.StartsWith("&&");
    if (!both && !c.StartsWith("||")) break;  // anything else ends the condition
    c.pos += 2;
    const double r = EvaluateComparison(c);
    v = both ? ((v == 1.0 && r == 1.0) ? 1.0 : 0.0) : ((v == 1.0 || r == 1.0) ? 1.0 : 0.0);
  }
  return v;
}

double CScriptBase::EvaluateComparison(Cursor& c) {
  const double l = EvaluateSum(c);
  c.Skip();
  auto right = [&](size_t length) {
    c.pos += length;
    return EvaluateSum(c);
  };
  // Kept: <=, >=, == and != compare the values truncated to integers, < and > the reals.
  if (c.StartsWith("<=")) return RealToInt(l) <= RealToInt(right(2)) ? 1.0 : 0.0;
  if (c.StartsWith(">=")) return RealToInt(l) >= RealToInt(right(2)) ? 1.0 : 0.0;
  if (c.StartsWith("==")) return RealToInt(l) == RealToInt(right(2)) ? 1.0 : 0.0;
  if (c.StartsWith("!=")) return RealToInt(l) != RealToInt(right(2)) ? 1.0 : 0.0;
  if (!c.AtEnd() && c.Peek() == '<') return l < right(1) ? 1.0 : 0.0;
  if (!c.AtEnd() && c.Peek() == '>') return l > right(1) ? 1.0 : 0.0;
  if (!c.AtEnd() && c.Peek() == '=') {
    ++c.pos;
    ShowError(cp932::Lit(WScriptText::kAssignInCondition), statementPosition_);
    return 0.0;
  }
  return l != 0.0 ? 1.0 : 0.0;
}
