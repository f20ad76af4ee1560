// The older script language's interpreter core (W-script): prepares a script text once
// (comments out, declared variable names replaced by fixed-size markers, subs and functions
// indexed) and then interprets statements and real-valued expressions straight from that text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CScriptBase {
 public:
  // Positions are byte offsets into a text; this one means "none".
  static constexpr size_t kNoPosition = std::string::npos;
  // A variable marker in the prepared text: "$", "V" and four reference bytes.
  static constexpr size_t kMarkerSize = 6;
  // Nested statement blocks, sub and function calls and expression parentheses together; each
  // level costs stack, so a script nesting deeper gets an error instead of a crash.
  static constexpr int kMaxNestingDepth = 200;
  // Statements and loop passes one run of an event (or of a host's range) may take before it
  // is stopped with an error: 0.4 to 2 seconds of work, so far beyond what a frame can spend
  // that only a loop that never ends reaches it.
  static constexpr int64_t kDefaultStepLimit = 10000000;
  // Statements between two looks at the program's quit request (a power of two).
  static constexpr int64_t kQuitCheckSteps = 1 << 10;

  struct RegisteredCall {
    std::string name;
    int count = 0;  // a function registered with 0 takes no arguments and no parentheses
  };
  struct SubRecord {
    std::string name;
    size_t bodyStart = 0;  // just after the name
    size_t bodyEnd = 0;    // just after the closing brace of the first braced block
  };
  struct FunctionRecord {
    std::string name;
    std::vector<int32_t> parameters;  // variable references, in parameter order
    size_t bodyStart = 0;             // just after the parameter list's ")"
    size_t bodyEnd = 0;               // just after the closing brace of its block
  };
  enum StatementCode {
    kStatementReal = 256,
    kStatementIf = 257,
    kStatementWhile = 258,
    kStatementLoop = 259,
    kStatementBreak = 260,
    kStatementSub = 261,
    kStatementFunction = 262,
    kStatementOther = 263,
  };
  struct StatementRecord {
    std::string text;
    int line = 0;
    int code = kStatementOther;
  };
  // Which text an error position lies in.
  enum class TextKind { kPrepared, kSource };

  CScriptBase();
  virtual ~CScriptBase();
  CScriptBase(const CScriptBase&) = delete;
  CScriptBase& operator=(const CScriptBase&) = delete;

  // Virtual operations, in slot order. Argument texts are slices of the prepared text
  // (markers included), not evaluated.
  // A command; 0 makes the script wait for the next frame after it. Base: ignored, 1.
  virtual int ExecuteCommand(const std::string& name, const std::vector<std::string>& arguments);
  // A registered function in an expression. Base: CallMathFunction.
  virtual double CallFunction(const std::string& name, const std::vector<std::string>& arguments);
  // A registered function in the math-only evaluator. Base: the math functions, arguments
  // evaluated by the math-only evaluator.
  virtual double CallPureFunction(const std::string& name,
                                  const std::vector<std::string>& arguments);
  // Sets the main range (SetMainRange) during loading; 0 fails the load. Base: the whole
  // text, 1.
  virtual int SelectMainBlock();
  // Cuts the main range of the text into statement records; 1, or 0 after its error box.
  virtual int SplitStatements();
  // Wait counter and main-body positions cleared, running flag 1, error flag 0.
  virtual void Reset();

  // Adds a variable unless one of that name exists (the first declaration and value stay).
  void DeclareVariable(const std::string& name, double value);
  void RegisterFunction(const std::string& name, int count);

  // What a script has registered and declared so far: its commands and functions and its
  // variables with their values. Scripts of one kind make it once and each new one adopts it
  // instead of registering everything again: the tables are shared, and a script owns only the
  // values of its variables. A script that registers or declares more afterwards does so on a
  // copy of its own, so what it adopted never changes for the others.
  struct Registry;
  std::shared_ptr<const Registry> ShareRegistry() const;
  // The script's commands, functions and variables become the registry's (its values too).
  void AdoptRegistry(const Registry& registry);

  // 1 when the text was prepared; 0 after a failure (from the bracket check on the error flag
  // is set too). LoadFromFile reads the file from disk and makes the path the script name;
  // LoadFromMemory keeps the script name and its own copy of the text.
  int LoadFromFile(const std::string& path);
  int LoadFromMemory(const char* text, size_t length);

  // What a load made of a text, for the many scripts of one text and main range (the shot
  // scripts of a block): the texts, subs and functions are shared, never copied, and the
  // variables come as they stood after the load.
  struct LoadedText;
  // Taken right after a successful load, before anything ran (the variables are recorded as
  // they stand); null when the last load failed.
  std::shared_ptr<const LoadedText> ShareLoadedText() const;
  // The script takes a loaded text as if it had loaded it itself: 1. 0, changing nothing, when
  // the variables it declared so far are not those the text was loaded with.
  int LoadShared(const std::shared_ptr<const LoadedText>& loaded);

  // The first evaluator (markers give their variables, names are registered functions).
  double Evaluate(const std::string& text);
  double EvaluateArgument(const std::string& text);
  // The second evaluator, on an unprepared text: names are variables by name, then registered
  // functions through CallPureFunction; its errors set the error flag without a box.
  double EvaluateMathOnly(const std::string& text);
  // cos, sin, tan, acos, asin, atan (degrees), atan2, log, log10, rand, int; 0 for any other
  // name, or when an argument is missing.
  double CallMathFunction(const std::string& name, const std::vector<std::string>& arguments);

  // Interprets the statements of the prepared text in [begin, end): 0 stopped (End or an
  // error), 1 done or suspended (Wait, a command's 0), 2 break.
  int ExecuteStatements(size_t begin, size_t end);

  // The interpreter's error box. A position in the prepared text shows its line number and
  // that line of the source; a source position shows the text from there.
  void ShowError(const std::string& message, size_t position, TextKind kind = TextKind::kPrepared);

  // Text helpers over any text (raw or prepared). Each steps over a marker and over a
  // double-byte character as one unit and never reads at or past `limit` or the text's end.
  // ReadToken: skips tabs, line feeds, carriage returns and blanks; kNoPosition when `limit` is
  // reached first; else the token (a marker, a double quote, or a run of letters, digits and
  // "$.@_", possibly empty) and the position after it.
  static size_t ReadToken(std::string_view text, size_t position, size_t limit,
                          std::string* token, size_t* tokenStart = nullptr);
  // The next token equal to `word` (a token that is no word, such as punctuation, is stepped
  // over a unit at a time); the position after it, or kNoPosition when the limit comes first.
  // `wordStart` receives where it stands.
  static size_t FindToken(std::string_view text, std::string_view word, size_t position,
                          size_t limit, size_t* wordStart);
  // The text between the first `open` at or after the position and its matching `close`
  // (nesting counted); returns the position after `close`, or kNoPosition when either is
  // missing before the limit. `openPosition` receives where `open` stands.
  static size_t ExtractBlock(std::string_view text, size_t position, char open, char close,
                             std::string* body, size_t limit = kNoPosition,
                             size_t* openPosition = nullptr);
  // The text up to `stop`; the position after it, or kNoPosition when it is missing.
  static size_t ReadUntil(std::string_view text, size_t position, char stop, std::string* out,
                          size_t limit = kNoPosition);
  // Byte length plus 1 (room for the terminator).
  static size_t MeasureText(std::string_view text);
  // One punctuation character, or a run of name characters; counts the line feeds it passes
  // into the line counter. kNoPosition at the limit.
  size_t ReadSymbol(std::string_view text, size_t position, size_t limit, std::string* token);
  // Bytes of the unit at the position: 6 for a marker, 2 for a whole double-byte character,
  // else 1 (0 at the end).
  static size_t UnitLength(std::string_view text, size_t position);
  static bool IsMarkerAt(std::string_view text, size_t position);
  static bool IsNameCharacter(unsigned char c);

  // State that hosts and tests read or set.
  const std::string& GetScriptName() const { return scriptName_; }
  void SetScriptName(const std::string& name) { scriptName_ = name; }
  const std::string& GetText() const { return body_->text; }
  const std::string& GetPreparedText() const { return body_->prepared; }
  uint32_t GetTextSize() const { return textSize_; }
  // Offsets in the text; both 0 mean the whole text. Hosts set them before loading (a block of
  // a larger text) or from SelectMainBlock.
  void SetMainRange(size_t start, size_t end) {
    mainStart_ = start;
    mainEnd_ = end;
  }
  size_t GetMainStart() const { return mainStart_; }
  size_t GetMainEnd() const { return mainEnd_; }
  int64_t GetSizeChange() const { return sizeChange_; }
  int32_t GetErrorFlag() const { return errorFlag_; }
  void SetErrorFlag(int32_t flag) { errorFlag_ = flag; }
  int32_t GetRunningFlag() const { return runningFlag_; }
  void SetRunningFlag(int32_t flag) { runningFlag_ = flag; }
  int32_t GetWaitCounter() const { return waitCounter_; }
  size_t GetStatementPosition() const { return statementPosition_; }
  size_t GetMainBodyStart() const { return bodyStart_; }
  size_t GetMainBodyEnd() const { return bodyEnd_; }
  size_t GetResumePosition() const { return resumePosition_; }
  const std::vector<StatementRecord>& GetStatementRecords() const { return statements_; }
  int GetLineCounter() const { return lineCounter_; }
  const std::vector<SubRecord>& GetSubs() const { return body_->subs; }
  const std::map<std::string, FunctionRecord>& GetUserFunctions() const { return body_->userFunctions; }
  const std::vector<RegisteredCall>& GetCommands() const { return calls_->commands; }
  const std::vector<RegisteredCall>& GetFunctions() const { return calls_->functions; }
  // A variable's value by name; false when there is none.
  bool GetVariable(const std::string& name, double* value) const;
  // The limit of one run (kDefaultStepLimit); tests and fuzzing lower it.
  void SetStepLimit(int64_t limit) { stepLimit_ = limit; }
  // The limit every script made from now on starts with: a fuzz target whose scripts the game's
  // objects make (an enemy's children, its shots) lowers it for all of them. A game never does.
  static void SetDefaultStepLimit(int64_t limit) { defaultStepLimit_ = limit; }
  // True once a run was stopped because the program is to end: its error went to the log, not
  // into a box.
  bool WasInterrupted() const { return interrupted_; }

 protected:
  // The first registered entry of a name, or null.
  const RegisteredCall* FindCommand(const std::string& name) const;
  const RegisteredCall* FindFunction(const std::string& name) const;
  void AppendCommand(const std::string& name, int count);
  // The variable a marker at the position carries, or -1 (no marker, or an unknown reference).
  int32_t MarkerVariable(std::string_view text, size_t position) const;
  std::string MakeMarker(int32_t reference) const;

  // Where the main range ends in the prepared text (the text's end for the whole text).
  size_t MainEndInPrepared() const;

  // Main-body positions of the events (CWScriptBase).
  int32_t waitCounter_ = 0;
  size_t bodyStart_ = 0;
  size_t resumePosition_ = 0;
  size_t bodyEnd_ = 0;

 private:
  struct Cursor;
  class DepthGuard;

  // Loading steps.
  int Prepare(const char* text, size_t length);
  int StripComments(const char* text, size_t length);
  int CheckBrackets();
  int DeclareVariables();
  void SubstituteVariables();
  int CollectSubs();
  int CollectFunctions();
  size_t MainEndInText() const;

  // The first evaluator's levels; a cursor in pure mode is the second evaluator
  // (EvaluatePureSum, EvaluatePureProduct, EvaluatePureOperand, EvaluatePurePrimary).
  double EvaluateSum(Cursor& c);
  double EvaluateProduct(Cursor& c);
  double EvaluateOperand(Cursor& c);
  double EvaluatePrimary(Cursor& c);
  double EvaluateCondition(Cursor& c);
  double EvaluateComparison(Cursor& c);
  // The text of a parenthesis: a condition when it holds one of & < = > |, else a sum.
  double EvaluateParenthesized(const std::string& inner, bool pure);
  double ValueError(const std::string& message, bool pure);
  void RegisterMathFunctions();
  double MathFunction(const std::string& name, const std::vector<std::string>& arguments,
                      bool pure);

  // Statement helpers; each returns the ExecuteStatements result to give back, or -1 to go on.
  int RunIf(size_t& position, size_t end);
  int RunLoop(size_t& position, size_t end, bool isWhile);
  int RunAssignment(int32_t variable, size_t& position, size_t end);
  int RunUserFunction(const FunctionRecord& function, size_t& position, size_t end);
  int RunNamed(const std::string& name, size_t& position, size_t end);
  // Collects the argument texts of a command or user function call after the position.
  int CollectArguments(size_t& position, size_t end, std::vector<std::string>* arguments);
  // The text up to ";" evaluated; false (after the error box) when there is no ";".
  bool EvaluateToSemicolon(size_t& position, size_t end, double* value);
  bool CountStep();
  int StatementError(const std::string& message, size_t position);

  uint32_t textSize_ = 0;
  int64_t sizeChange_ = 0;
  std::string scriptName_;
  size_t statementPosition_ = 0;
  int32_t runningFlag_ = 1;
  int32_t errorFlag_ = 0;
  size_t mainStart_ = 0;
  size_t mainEnd_ = 0;
  int lineCounter_ = 0;
  std::vector<StatementRecord> statements_;
  // The names of the commands and functions and of the variables, each table written in place
  // only while this script is its one holder (OwnCalls, OwnVariables copy a shared one first).
  struct CallTable {
    std::vector<RegisteredCall> commands;
    std::vector<RegisteredCall> functions;
    std::unordered_map<std::string, size_t> commandIndex;   // first entry of each name
    std::unordered_map<std::string, size_t> functionIndex;  // first entry of each name
  };
  struct VariableTable {
    std::vector<std::string> names;  // a marker's reference is the index here
    std::unordered_map<std::string, int32_t> index;
  };
  CallTable& OwnCalls();
  VariableTable& OwnVariables();
  // The registry every script starts from: nil, TRUE, FALSE and the math functions.
  static const Registry& BaseRegistry();
  // A script with empty tables, which builds that registry.
  struct NoTables {};
  explicit CScriptBase(NoTables);

  std::shared_ptr<const CallTable> calls_;
  std::shared_ptr<const VariableTable> variables_;
  std::vector<double> values_;  // one for each name of variables_
  // The text, the prepared text, the subs and the functions: written only while a load builds a
  // fresh one, so a body that other scripts share never changes.
  struct TextBody {
    std::string text;
    std::string prepared;
    std::vector<SubRecord> subs;
    std::unordered_map<std::string, std::vector<size_t>> subIndex;
    std::map<std::string, FunctionRecord> userFunctions;
    // The variables the loading script had before it declared those of the text: a script that
    // has the same ones takes the load without comparing their names.
    std::shared_ptr<const VariableTable> variablesBefore;
  };
  // A script that has loaded nothing holds one empty body shared by all.
  static const std::shared_ptr<TextBody>& EmptyBody();
  std::shared_ptr<TextBody> body_;
  bool loaded_ = false;  // the last load succeeded
  int depth_ = 0;
  int64_t steps_ = 0;
  static inline int64_t defaultStepLimit_ = kDefaultStepLimit;
  int64_t stepLimit_ = defaultStepLimit_;
  bool interrupted_ = false;
};
