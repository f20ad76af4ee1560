// Loading and preparing a W-script text: comments out, bracket totals, variable declarations
// and their markers, subs and functions; and the statement splitting.
#include <algorithm>

#include "base/file.h"
#include "platform/cp932.h"
#include "script/script_base.h"
#include "script/script_base_internal.h"
#include "script/script_base_texts.h"

// Turns the bytes of a script into a comment-free source text and a prepared text in which
// declared variable names are replaced by markers of one fixed size. Prepare runs the passes in a
// fixed order, since each one reads what an earlier one left in body_ or in the variable table.
// Positions recorded for subs and functions belong to the prepared text, while SplitStatements
// works on the source text and runs apart from loading. A finished load can be handed to another
// script through ShareLoadedText and LoadShared, which share the body and copy the values. The
// main block is given by mainStart_ and mainEnd_ as offsets into the source text, and both being 0
// stands for the whole text.
int CScriptBase::LoadFromFile(const std::string& path) {
  scriptName_ = path;
  CFile file;
  if (!file.Open(path)) return 0;
  const uint32_t size = file.GetSize();
  std::string bytes(size, '\0');
  if (size > 0 && file.Read(bytes.data(), size) != size) return 0;
  return Prepare(bytes.data(), bytes.size());
}

int CScriptBase::LoadFromMemory(const char* text, size_t length) {
  if (text == nullptr) return 0;
  return Prepare(text, length);
}

size_t CScriptBase::MainEndInText() const {
  return (mainStart_ == 0 && mainEnd_ == 0) ? body_->text.size() : mainEnd_;
}

// Holds for the prepared text only once SubstituteVariables has summed up sizeChange_. The sum is
// signed because a marker can be longer or shorter than the name it replaces. mainStart_ needs no
// such shift, as the text before it is copied unchanged.
size_t CScriptBase::MainEndInPrepared() const {
  return static_cast<size_t>(static_cast<int64_t>(MainEndInText()) + sizeChange_);
}

int CScriptBase::Prepare(const char* text, size_t length) {
  // The raw length with comments still in it, capped so that the cast cannot wrap.
  textSize_ = static_cast<uint32_t>(std::min<size_t>(length, UINT32_MAX));
  // A fresh body: one that other scripts share is never written.
  body_ = std::make_shared<TextBody>();
  // Stays false until the last pass has succeeded, so ShareLoadedText returns null after a failed
  // load.
  loaded_ = false;
  sizeChange_ = 0;
  statements_.clear();
  if (!StripComments(text, length)) return 0;
  if (!CheckBrackets() || !SelectMainBlock()) {
    errorFlag_ = 1;
    return 0;
  }
  // A host's range must lie in this text, start before end.
  if (!(mainStart_ == 0 && mainEnd_ == 0)) {
    // An end of 0 beside a nonzero start means "up to the end of the text". With start 50, end 0
    // and a text of 40 bytes both become 40, an empty range.
    if (mainEnd_ == 0 || mainEnd_ > body_->text.size()) mainEnd_ = body_->text.size();
    mainStart_ = std::min(mainStart_, mainEnd_);
  }
  // A table that came from a registry stays the body's, the declarations below go to a copy;
  // one this script alone holds is written in place and there is nothing to keep.
  if (variables_.use_count() > 1) body_->variablesBefore = variables_;
  if (!DeclareVariables()) {
    errorFlag_ = 1;
    return 0;
  }
  // Runs after the whole block has been searched for declarations, so a name used ahead of its
  // "real" becomes a marker too. The two collecting passes must follow, because they store
  // positions in the prepared text and read parameters from its markers.
  SubstituteVariables();
  if (!CollectSubs() || !CollectFunctions()) {
    errorFlag_ = 1;
    return 0;
  }
  loaded_ = true;
  return 1;
}

// The state of a finished load. Body and variable table are held by shared pointers and outlive
// the script that loaded them; the values are a copy, so each script changes its own.
struct CScriptBase::LoadedText {
  std::shared_ptr<TextBody> body;
  uint32_t textSize = 0;
  int64_t sizeChange = 0;
  size_t mainStart = 0;
  size_t mainEnd = 0;
  std::shared_ptr<const VariableTable> variables;
  std::vector<double> values;
};

// The values are taken as they stand at this call, not as they stood right after loading.
std::shared_ptr<const CScriptBase::LoadedText> CScriptBase::ShareLoadedText() const {
  if (!loaded_) return nullptr;
  auto loaded = std::make_shared<LoadedText>();
  loaded->body = body_;
  loaded->textSize = textSize_;
  loaded->sizeChange = sizeChange_;
  loaded->mainStart = mainStart_;
  loaded->mainEnd = mainEnd_;
  loaded->variables = variables_;
  loaded->values = values_;
  return loaded;
}

// Takes over a finished load without parsing. The refusals come before the first assignment, so a
// script that gets 0 keeps its earlier text and variables. On success its own variable values are
// replaced by the loaded ones.
int CScriptBase::LoadShared(const std::shared_ptr<const LoadedText>& loaded) {
  if (loaded == nullptr) return 0;
  // The markers of the prepared text name variables by their place: the ones declared before
  // the load must be the same, in the same order. A script holding the very table the loading
  // script had (both adopted one registry), or the loaded one, has them.
  const bool same = variables_ == loaded->body->variablesBefore || variables_ == loaded->variables;
  if (!same) {
    const std::vector<std::string>& mine = variables_->names;
    const std::vector<std::string>& theirs = loaded->variables->names;
    // The script's own names must be the beginning of the loaded list: {a, b} fits {a, b, c}, but
    // {b, a} does not, since a marker for place 0 would then mean another variable.
    if (mine.size() > theirs.size()) return 0;
    for (size_t i = 0; i < mine.size(); ++i) {
      if (mine[i] != theirs[i]) return 0;
    }
  }
  variables_ = loaded->variables;
  values_ = loaded->values;
  body_ = loaded->body;
  textSize_ = loaded->textSize;
  sizeChange_ = loaded->sizeChange;
  mainStart_ = loaded->mainStart;
  mainEnd_ = loaded->mainEnd;
  // These were split from the previous text; SplitStatements has to run again for the new one.
  statements_.clear();
  loaded_ = true;
  return 1;
}

// Copies the text into body_ without its comments but with their line feeds, so line numbers still
// match the script as written. Returns 0 with an empty text when a block comment is not closed.
int CScriptBase::StripComments(const char* text, size_t length) {
  body_->text.reserve(length);
  size_t i = 0;
  // The text is a C string: a NUL byte ends it.
  while (i < length && text[i] != '\0') {
    const char c = text[i];
    const bool hasNext = i + 1 < length && text[i + 1] != '\0';
    if (cp932::IsLeadByte(static_cast<unsigned char>(c)) && hasNext) {
      body_->text.append(text + i, 2);  // a trail byte never starts a comment
      i += 2;
    } else if (c == '/' && hasNext && text[i + 1] == '/') {
      // The rest of the line with its CR LF becomes one line feed.
      i += 2;
      while (i < length && text[i] != '\0' && text[i] != '\n') ++i;
      // The line feed is consumed here and written back below. A comment that ends the text
      // without one still leaves a line feed: "x//y" becomes "x" and a line feed.
      if (i < length && text[i] == '\n') ++i;
      body_->text += '\n';
    } else if (c == '/' && hasNext && text[i + 1] == '*') {
      const size_t open = i;
      size_t j = i + 2;
      // A plain byte scan is enough here: trail bytes of code page 932 start at 0x40, above the
      // codes of the star, the slash and the line feed.
      while (j < length && text[j] != '\0' && !(text[j] == '*' && j + 1 < length && text[j + 1] == '/')) {
        if (text[j] == '\n') body_->text += '\n';  // line numbers keep
        ++j;
      }
      if (j >= length || text[j] == '\0') {
        // The box shows the text from the unclosed comment on.
        const size_t at = body_->text.size();
        size_t rawEnd = open;
        while (rawEnd < length && text[rawEnd] != '\0') ++rawEnd;
        body_->text.append(text + open, rawEnd - open);
        ShowError(cp932::Lit(WScriptText::kCommentUnclosed), at, TextKind::kSource);
        // Cleared only after the message, which still needs the text.
        body_->text.clear();
        return 0;
      }
      i = j + 2;
    } else {
      body_->text += c;
      ++i;
    }
  }
  return 1;
}

// Compares totals over the whole text, not just the main block, and does not look at order: "}{"
// passes here. Stepping by UnitLength matters because the codes of both braces can be the trail
// byte of a two-byte character.
int CScriptBase::CheckBrackets() {
  int braces = 0;
  int parentheses = 0;
  for (size_t p = 0; p < body_->text.size(); p += UnitLength(body_->text, p)) {
    switch (body_->text[p]) {
      case '{': ++braces; break;
      case '}': --braces; break;
      case '(': ++parentheses; break;
      case ')': --parentheses; break;
      default: break;
    }
  }
  if (braces != 0) {
    ShowError(cp932::Lit(WScriptText::kBraces), 0, TextKind::kSource);
    return 0;
  }
  if (parentheses != 0) {
    ShowError(cp932::Lit(WScriptText::kParentheses), 0, TextKind::kSource);
    return 0;
  }
  return 1;
}

// Finds each "real" in the main block and declares the name after it with the value 0.0. For "real
// x = 5;" only x is used here; the "= 5" is passed over. Function parameters are declared by this
// same pass, since they are written with "real" as well.
int CScriptBase::DeclareVariables() {
  const size_t end = MainEndInText();
  std::string token;
  std::string name;
  size_t p = mainStart_;
  while (true) {
    size_t start = 0;
    const size_t q = ReadToken(body_->text, p, end, &token, &start);
    if (q == kNoPosition) break;
    if (token.empty()) {
      // An empty token means a character such as "=" that ReadToken does not consume. Without this
      // step the loop would stay on it.
      p = start + std::max<size_t>(1, UnitLength(body_->text, start));
      continue;
    }
    p = q;
    if (token != "real") continue;
    size_t nameStart = 0;
    const size_t r = ReadToken(body_->text, q, end, &name, &nameStart);
    // A name starts as the statement interpreter's names do (a letter, "$", "@" or "_"):
    // "real 5" would otherwise make 5 a variable that replaces that number everywhere.
    const unsigned char first = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
    const bool isName = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') ||
                        first == '$' || first == '@' || first == '_';
    // A marker begins with "$" and so passes the test for a name's first character; it needs a
    // check of its own. No position means that "real" was the last token of the block.
    if (r == kNoPosition || !isName || IsMarkerAt(body_->text, nameStart)) {
      ShowError(cp932::Lit(WScriptText::kDeclaration), start, TextKind::kSource);
      return 0;
    }
    DeclareVariable(name, 0.0);
    p = r;
  }
  return 1;
}

// Builds the prepared text by copying the source and putting a marker for each whole token that is
// a declared name. With x declared, "real x; x=x1;" gets two markers and x1 stays. Blanks and
// other characters are kept, and text outside the main block is copied as it is.
void CScriptBase::SubstituteVariables() {
  const size_t end = MainEndInText();
  body_->prepared.reserve(body_->text.size() * 2);
  body_->prepared.assign(body_->text, 0, mainStart_);
  std::string token;
  size_t p = mainStart_;
  while (true) {
    size_t start = 0;
    const size_t q = ReadToken(body_->text, p, end, &token, &start);
    if (q == kNoPosition) {
      // ReadToken reports no start when only blanks are left, so they are copied here.
      if (p < end) body_->prepared.append(body_->text, p, end - p);
      // Puts p at the block's end, where the copy after the loop takes up the remaining text
      // without repeating any.
      p = std::max(p, end);
      break;
    }
    body_->prepared.append(body_->text, p, start - p);
    if (token.empty()) {
      const size_t unit = std::max<size_t>(1, UnitLength(body_->text, start));
      body_->prepared.append(body_->text, start, unit);
      p = start + unit;
      continue;
    }
    auto it = variables_->index.find(token);
    if (it != variables_->index.end() && !IsMarkerAt(body_->text, start)) {
      body_->prepared += MakeMarker(it->second);
      // Both sizes are cast first, as an unsigned difference would wrap for names longer than a
      // marker.
      sizeChange_ += static_cast<int64_t>(kMarkerSize) - static_cast<int64_t>(token.size());
    } else {
      body_->prepared += token;
    }
    p = q;
  }
  if (p < body_->text.size()) body_->prepared.append(body_->text, p, std::string::npos);
}

// Matches whole tokens: "sub" is not found in "sub1". Returns the position after the word and puts
// its start in *wordStart, which must not be null. After a failed search *wordStart may hold the
// start of some other token.
size_t CScriptBase::FindToken(std::string_view text, std::string_view word, size_t position,
                              size_t limit, size_t* wordStart) {
  std::string token;
  while (true) {
    const size_t q = ReadToken(text, position, limit, &token, wordStart);
    if (q == kNoPosition) return kNoPosition;
    if (token.empty()) {
      position = *wordStart + std::max<size_t>(1, UnitLength(text, *wordStart));
      continue;
    }
    if (token == word) return q;
    position = q;
  }
}

int CScriptBase::CollectSubs() {
  const size_t end = MainEndInPrepared();
  std::string name;
  size_t p = mainStart_;
  while (true) {
    size_t start = 0;
    const size_t q = FindToken(body_->prepared, "sub", p, end, &start);
    if (q == kNoPosition) return 1;
    const size_t r = ReadToken(body_->prepared, q, end, &name, nullptr);
    // The search takes the first "{" after the name, whatever stands between. The block must close
    // before the main block ends.
    const size_t close =
        (r == kNoPosition || name.empty()) ? kNoPosition
                                           : ExtractBlock(body_->prepared, r, '{', '}', nullptr, end);
    if (close == kNoPosition) {
      ShowError(cp932::Lit(WScriptText::kSubHead), start);
      return 0;
    }
    // Taken before the push, so the size is the place the new record gets, 0 for the first sub.
    // Several subs may share a name, and all their places are kept.
    body_->subIndex[name].push_back(body_->subs.size());
    body_->subs.push_back({name, r, close});
    // Goes on right after the name and not after the block, so a sub written inside another is
    // found as well.
    p = r;
  }
}

// Records name, parameters and body range for each function. Parameters are places in the script's
// variable table: if a and b are variables 0 and 1, "function f(real a, real b)" gives {0, 1}.
int CScriptBase::CollectFunctions() {
  const size_t end = MainEndInPrepared();
  std::string name;
  std::string item;
  size_t p = mainStart_;
  while (true) {
    size_t start = 0;
    const size_t q = FindToken(body_->prepared, "function", p, end, &start);
    if (q == kNoPosition) return 1;
    size_t nameStart = 0;
    const size_t r = ReadToken(body_->prepared, q, end, &name, &nameStart);
    size_t open = 0;
    const size_t listEnd = (r == kNoPosition || name.empty())
                               ? kNoPosition
                               : ExtractBlock(body_->prepared, r, '(', ')', nullptr, end, &open);
    const size_t bodyEnd =
        listEnd == kNoPosition ? kNoPosition : ExtractBlock(body_->prepared, listEnd, '{', '}', nullptr, end);
    // One test covers a missing name, list or body, because a failed step passes kNoPosition on to
    // the next.
    if (bodyEnd == kNoPosition) {
      ShowError(cp932::Lit(WScriptText::kFunctionHead), start);
      return 0;
    }
    // Set before the duplicate test, whose "continue" would otherwise find the same function
    // again. The first definition of a name stays in force.
    p = r;
    if (body_->userFunctions.count(name) != 0) {
      ShowError(cp932::Lit(WScriptText::kDuplicateFunction), nameStart);
      continue;
    }
    FunctionRecord record{name, {}, listEnd, bodyEnd};
    bool endPass = false;
    const size_t listLimit = listEnd - 1;  // the ")"
    size_t pp = open + 1;
    while (true) {
      size_t itemStart = 0;
      const size_t s = FindToken(body_->prepared, "real", pp, listLimit, &itemStart);
      if (s == kNoPosition) break;
      size_t markerStart = 0;
      const size_t m = ReadToken(body_->prepared, s, listLimit, &item, &markerStart);
      if (m == kNoPosition || !IsMarkerAt(body_->prepared, markerStart) || item.size() != kMarkerSize) {
        endPass = true;  // kept: the pass ends here without an error
        break;
      }
      const int32_t variable = MarkerVariable(body_->prepared, markerStart);
      if (variable < 0) {
        ShowError(cp932::Lit(WScriptText::kFunctionDeclaration), markerStart);
        return 0;
      }
      record.parameters.push_back(variable);
      pp = m;
    }
    // Stored even when endPass is set, with the parameters read so far; functions further on are
    // then not collected.
    body_->userFunctions.emplace(name, std::move(record));
    if (endPass) return 1;
  }
}

// Cuts the main block of the source text into a flat list of records, each with its kind, line and
// text. It relies on ReadSymbol adding to lineCounter_, so lines are counted from mainStart_.
int CScriptBase::SplitStatements() {
  statements_.clear();
  lineCounter_ = 0;
  const size_t end = MainEndInText();
  std::string symbol;
  size_t p = mainStart_;
  while (true) {
    const size_t q = ReadSymbol(body_->text, p, end, &symbol);
    if (q == kNoPosition) return 1;
    if (symbol == "{" || symbol == "}" || symbol == ";") {
      p = q;
      continue;
    }
    const size_t start = q - symbol.size();
    StatementRecord record;
    // Read before the rest of the statement, since further ReadSymbol calls move the counter past
    // its first line.
    record.line = lineCounter_ + 1;
    if (symbol == "real") record.code = kStatementReal;
    else if (symbol == "if") record.code = kStatementIf;
    else if (symbol == "while") record.code = kStatementWhile;
    else if (symbol == "loop") record.code = kStatementLoop;
    else if (symbol == "break") record.code = kStatementBreak;
    else if (symbol == "sub") record.code = kStatementSub;
    else if (symbol == "function") record.code = kStatementFunction;
    size_t at = q;
    if (record.code == kStatementSub || record.code == kStatementFunction) {
      const bool isSub = record.code == kStatementSub;
      // A head: the name, for a function its parameter list, then "{".
      size_t r = ReadSymbol(body_->text, at, end, &symbol);
      bool ok = r != kNoPosition && IsNameCharacter(static_cast<unsigned char>(symbol[0]));
      if (ok) r = ReadSymbol(body_->text, r, end, &symbol);
      if (ok && !isSub) {
        ok = r != kNoPosition && symbol == "(";
        while (ok && symbol != ")") {
          r = ReadSymbol(body_->text, r, end, &symbol);
          // Stops at "{" or ";" so that an unclosed list is reported at its head instead of
          // running on into the body.
          ok = r != kNoPosition && symbol != "{" && symbol != ";";
        }
        if (ok) r = ReadSymbol(body_->text, r, end, &symbol);
      }
      ok = ok && r != kNoPosition && symbol == "{";
      if (!ok) {
        ShowError(cp932::Lit(isSub ? WScriptText::kSubHead : WScriptText::kFunctionHead), start,
                  TextKind::kSource);
        return 0;
      }
      // r lies just after the "{", so the text leaves it out: for "sub a{" r is 6 and five
      // characters are kept. Splitting goes on inside the body, whose statements get records of
      // their own.
      record.text = body_->text.substr(start, r - 1 - start);
      at = r;
    } else {
      size_t r = at;
      symbol.clear();
      // Only a ";" ends the statement; braces and line feeds on the way become part of its text.
      while (symbol != ";") {
        r = ReadSymbol(body_->text, r, end, &symbol);
        if (r == kNoPosition) {
          ShowError(cp932::Lit(WScriptText::kNoSemicolon), start, TextKind::kSource);
          return 0;
        }
      }
      record.text = body_->text.substr(start, r - 1 - start);
      at = r;
    }
    statements_.push_back(std::move(record));
    p = at;
  }
}
