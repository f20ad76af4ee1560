/*
 * Supplies a script client's error reports, its string values and the table of built-in functions
 * that scripts can call. Each table function gets a result slot, the machine and an array of
 * arguments; it finds the client as the machine's owner and returns the slot it filled. The
 * functions keep no state of their own: arguments, result, random source and common data are
 * reached through the client. Most texts become multibyte strings for the work and wide strings
 * again in the result. RaiseError ends in a ScriptException that carries the finished report.
 */
#include "tools/nexo/script_client.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/real_to_int.h"
#include "platform/cp932.h"
#include "tools/nexo/logger.h"
#include "tools/nexo/text.h"
#include "tools/nexo/texts.h"

namespace nexo {

// The kernel's thread id is positive, which leaves negative values free to mean "no main thread
// set" in CheckMainThread.
int32_t CurrentThreadId() { return static_cast<int32_t>(syscall(SYS_gettid)); }

ScriptSourceMap::Entry ScriptSourceMap::GetEntry(int32_t line) const {
  Entry e;
  for (const Entry& candidate : entries_) {
    // Copied before the test, so a line that no entry covers gets the last entry, and an empty map
    // a default one.
    e = candidate;
    if (candidate.first_line <= line && line <= candidate.last_line) break;
  }
  return e;
}

void ScriptClient::RaiseError(const std::string& message) {
  // Without a machine the line is 0, for which GetSourceExcerpt gives an empty text.
  RaiseErrorAt(machine != nullptr ? machine->GetCurrentLine() : 0, message);
}

void ScriptClient::RaiseErrorAt(int32_t line, const std::string& message) {
  // Set before the throw, so the flag stays behind for whoever looks at the client after the
  // exception.
  error_raised = true;
  std::string excerpt = GetSourceExcerpt(line);
  ScriptSourceMap::Entry entry;
  if (main_source && main_source->source_map) entry = main_source->source_map->GetEntry(line);
  int32_t reported = line - entry.last_line + entry.last_file_line;
  throw ScriptException(Format(cp932::Lit(text::kErrorReport).c_str(), message.c_str(),
                               entry.path.c_str(), GetFileName(entry.path).c_str(), reported,
                               excerpt.c_str()));
}

std::string ScriptClient::GetSourceExcerpt(int32_t line) const {
  if (line == 0 || !main_source) return {};
  const std::string& text = main_source->text;
  size_t pos = 0;
  int32_t counter = 1;
  while (counter != line && pos < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    // A double-byte character is stepped over as a whole, so its second byte is not examined as a
    // character of its own.
    if (cp932::IsLeadByte(c)) {
      pos += 2;  // a lead byte that ends the text must not carry the walk past it
    } else {
      if (c == '\n') ++counter;
      pos += 1;
    }
  }
  // Stepping over a lead byte at the very end puts pos one past the size; without this the
  // subtraction below would wrap to a huge count.
  pos = std::min(pos, text.size());
  size_t n = std::min<size_t>(text.size() - pos, 128);
  char buffer[128] = {};
  // Kept: one byte fewer than is left, so an excerpt that reaches the end lacks the last byte.
  if (n > 1) std::memcpy(buffer, text.data() + pos, n - 1);
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

void ScriptClient::CheckMainThread() {
  // A negative main_thread_id switches the check off, and without a machine there is nothing to
  // raise the error on.
  if (main_thread_id >= 0 && main_thread_id != CurrentThreadId() && machine != nullptr) {
    machine->RaiseError(cp932::Lit(text::kNotMainThread));
  }
}

// Needs main_source with its engine, since the string type comes from that engine's type manager.
ScriptValue ScriptClient::CreateStringValue(const std::string& text) const {
  return ScriptValue(main_source->engine->GetTypeManager().GetStringType(), ScriptToWide(text));
}

ScriptValue ScriptClient::CreateStringArrayValue(const std::vector<std::string>& texts) const {
  ScriptTypeManager& types = main_source->engine->GetTypeManager();
  // Starts as an empty string and takes the array type with the first append. An empty list
  // therefore gives an empty string value and not an empty array of strings.
  ScriptValue out(types.GetStringType(), std::u16string());
  ScriptTypeData* array_of_strings = types.GetArrayType(types.GetStringType());
  for (const std::string& t : texts) out.SetTypeAndAppend(array_of_strings, CreateStringValue(t));
  return out;
}

namespace {

using V = ScriptValue;

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;

// The machine must have an owner, as the pointer is followed untested.
ScriptClient& Client(ScriptMachine* m) { return *m->GetOwner(); }
ScriptTypeManager& Types(ScriptMachine* m) { return m->GetEngine().GetTypeManager(); }
std::string Text(const V& v) { return ScriptToMultiByte(v.AsString()); }

// Real, String and Void fill the caller's slot and hand the same pointer back, so a table function
// can return their call directly.
V* Real(V* r, ScriptMachine* m, double v) {
  *r = V(Types(m).GetRealType(), v);
  return r;
}
V* String(V* r, ScriptMachine* m, const std::string& text) {
  *r = V(Types(m).GetStringType(), ScriptToWide(text));
  return r;
}
V* Void(V* r) {
  *r = V();
  return r;
}

V* GetScriptArgument(V* r, ScriptMachine* m, int32_t, const V* a) {
  const auto& args = Client(m).arguments;
  double index = std::trunc(a[0].AsReal());
  // Tested while still a double, since converting an out-of-range number to size_t is undefined.
  // The negated form also refuses NaN. Truncation goes toward zero, so 1.9 picks argument 1 and
  // -0.5 picks argument 0.
  if (!(index >= 0) || index >= static_cast<double>(args.size())) {
    throw std::runtime_error(cp932::Lit(text::kBadArgumentIndex));
  }
  *r = args[static_cast<size_t>(index)];
  return r;
}
V* GetScriptArgumentCount(V* r, ScriptMachine* m, int32_t, const V*) {
  return Real(r, m, static_cast<double>(Client(m).arguments.size()));
}
V* SetScriptResult(V* r, ScriptMachine* m, int32_t, const V* a) {
  // Only stores the value in the client; the script runs on, and a later call replaces it.
  Client(m).result = a[0];
  return Void(r);
}

V* Min(V* r, ScriptMachine* m, int32_t, const V* a) {
  double x = a[0].AsReal(), y = a[1].AsReal();
  // A comparison with NaN is false, so the second argument wins: min(NaN, 3) is 3, but min(3, NaN)
  // is NaN. Max behaves the same way.
  return Real(r, m, x <= y ? x : y);
}
V* Max(V* r, ScriptMachine* m, int32_t, const V* a) {
  double x = a[0].AsReal(), y = a[1].AsReal();
  return Real(r, m, x >= y ? x : y);
}
// No range check here or in Log10: 0 gives minus infinity and a negative number NaN.
V* Log(V* r, ScriptMachine* m, int32_t, const V* a) { return Real(r, m, std::log(a[0].AsReal())); }
V* Log10(V* r, ScriptMachine* m, int32_t, const V* a) { return Real(r, m, std::log10(a[0].AsReal())); }
// Scripts give angles in degrees: 180 becomes about 3.14159 radians, and the result is -1.
V* Cos(V* r, ScriptMachine* m, int32_t, const V* a) {
  return Real(r, m, std::cos(a[0].AsReal() * kDegreesToRadians));
}
V* Sin(V* r, ScriptMachine* m, int32_t, const V* a) {
  return Real(r, m, std::sin(a[0].AsReal() * kDegreesToRadians));
}
V* Tan(V* r, ScriptMachine* m, int32_t, const V* a) {
  return Real(r, m, std::tan(a[0].AsReal() * kDegreesToRadians));
}
// The inverse functions return degrees: acos(0) gives 90. An argument outside -1 to 1 gives NaN
// here and in Asin.
V* Acos(V* r, ScriptMachine* m, int32_t, const V* a) {
  return Real(r, m, std::acos(a[0].AsReal()) * kRadiansToDegrees);
}
V* Asin(V* r, ScriptMachine* m, int32_t, const V* a) {
  return Real(r, m, std::asin(a[0].AsReal()) * kRadiansToDegrees);
}
V* Atan(V* r, ScriptMachine* m, int32_t, const V* a) {
  return Real(r, m, std::atan(a[0].AsReal()) * kRadiansToDegrees);
}
// Kept: the first argument is the y coordinate.
V* Atan2(V* r, ScriptMachine* m, int32_t, const V* a) {
  // Using both signs covers the full circle: y = 1, x = -1 gives 135, where the atan of their
  // quotient would give -45.
  return Real(r, m, std::atan2(a[0].AsReal(), a[1].AsReal()) * kRadiansToDegrees);
}
// Kept: the number is drawn even after the thread check raised its error.
V* Rand(V* r, ScriptMachine* m, int32_t, const V* a) {
  ScriptClient& c = Client(m);
  c.CheckMainThread();
  // The bounds may come in either order, as GetReal sorts them. A client without a random source
  // gets 0.
  double v = c.random != nullptr ? c.random->GetReal(a[0].AsReal(), a[1].AsReal()) : 0;
  return Real(r, m, v);
}

// Keeps the wide text as it is, where String would take it through multibyte text and back.
V* ToString(V* r, ScriptMachine* m, int32_t, const V* a) {
  *r = V(Types(m).GetStringType(), a[0].AsString());
  return r;
}
// Serves two table names, IntToString and itoa.
V* IntToString(V* r, ScriptMachine* m, int32_t, const V* a) {
  return String(r, m, Format("%d", RealToInt(a[0].AsReal())));
}
// "%f" prints six decimals: 1.5 becomes "1.500000".
V* Rtoa(V* r, ScriptMachine* m, int32_t, const V* a) { return String(r, m, Format("%f", a[0].AsReal())); }

// The picture's zeros and number signs make a fixed-point format: integer zeros set the whole
// width with zero padding, signs a width padded with blanks, zeros after the point the decimals.
std::string Rtos(const std::string& picture, double number) {
  int signs = 0, zeros = 0, decimals = 0;
  bool point = false;
  for (unsigned char c : picture) {
    // Double-byte characters and a second point are refused; other characters are skipped and do
    // not appear in the result.
    if (cp932::IsLeadByte(c)) return cp932::Lit(text::kErrorFormat);
    if (c == '#') {
      ++signs;
    } else if (c == '.') {
      if (point) return cp932::Lit(text::kErrorFormat);
      point = true;
    } else if (c == '0') {
      ++(point ? decimals : zeros);
    }
  }
  std::string format;
  if (zeros > 0) {
    // Zeros win over signs. "0000.0" makes "%04.1f", which turns 2.5 into "02.5": the width of 4
    // counts the point and the decimal too.
    format = Format("%%0%d.%df", zeros, decimals);
  } else if (signs > 0) {
    // "####.0" makes "%4.1f", which turns 2.5 into " 2.5".
    format = Format("%%%d.%df", signs, decimals);
  } else {
    // Without a sign or an integer zero the result is empty, even for a picture such as ".00".
    return {};
  }
  return Format(format.c_str(), number);
}
V* RtosRow(V* r, ScriptMachine* m, int32_t, const V* a) { return String(r, m, Rtos(Text(a[0]), a[1].AsReal())); }

// A printf conversion written without its percent sign: an optional "-", a width, optionally
// a point and a precision, then d, s or f, and literal text after it. The first of d, s and f
// reached picks the argument; a "%" anywhere, or anything but a point between the width and the
// conversion, is refused, since either would let the text pick arguments that were not given.
std::string Vtos(const std::string& spec, const V& value) {
  // The states are 0 start, 1 after the minus, 2 in the width, 4 after a conversion that directly
  // follows the width, 5 after the point or after one character behind state 4, and 6 after a
  // conversion reached from 5. For "05.2f" the walk is 2, 2, 5, 5, 6. A conversion without a
  // width, such as "d", is refused.
  int state = 0;
  char conversion = 0;
  const std::string& bad = cp932::Lit(text::kErrorFormat);
  for (unsigned char c : spec) {
    if (cp932::IsLeadByte(c) || c == '%') return bad;
    bool digit = c >= '0' && c <= '9';
    bool letter = c == 'd' || c == 's' || c == 'f';
    if (state == 0 && c == '-') {
      state = 1;
    } else if (state <= 2 && digit) {
      state = 2;
    } else if (state == 2 && letter) {
      state = 4;
      // Only the first letter counts: "5d5f" becomes "%5d5f", where printf converts at the d and
      // prints "5f" as plain text.
      if (conversion == 0) conversion = static_cast<char>(c);
    } else if (state == 2 && c == '.') {
      state = 5;
    } else if (state == 4) {
      state = 5;
    } else if (state == 5 && digit) {
      state = 5;
    } else if (state == 5 && letter) {
      state = 6;
      if (conversion == 0) conversion = static_cast<char>(c);
    } else {
      return bad;
    }
  }
  std::string format = "%" + spec;
  // The argument's C type must match the letter in the format, so each case converts the value its
  // own way.
  switch (conversion) {
    case 'd': return Format(format.c_str(), RealToInt(value.AsReal()));
    case 'f': return Format(format.c_str(), value.AsReal());
    // The temporary string lives until the whole return expression is done, so the pointer stays
    // valid during Format.
    case 's': return Format(format.c_str(), Text(value).c_str());
    // Reached when the text ends before a conversion, as with "", "-5" or "5.".
    default: return {};
  }
}
V* VtosRow(V* r, ScriptMachine* m, int32_t, const V* a) { return String(r, m, Vtos(Text(a[0]), a[1])); }

V* Atoi(V* r, ScriptMachine* m, int32_t, const V* a) { return Real(r, m, ToInteger(Text(a[0]))); }
V* Ator(V* r, ScriptMachine* m, int32_t, const V* a) { return Real(r, m, ToDouble(Text(a[0]))); }
V* TrimString(V* r, ScriptMachine* m, int32_t, const V* a) { return String(r, m, Trim(Text(a[0]))); }
// The first argument is the text, the second is handed to Split as its second argument; a split
// without parts comes back as an empty string value.
V* SplitString(V* r, ScriptMachine* m, int32_t, const V* a) {
  *r = Client(m).CreateStringArrayValue(Split(Text(a[0]), Text(a[1])));
  return r;
}

V* ModuleDirectory(V* r, ScriptMachine* m, int32_t, const V*) { return String(r, m, GetModuleDirectory()); }
V* MainScriptDirectory(V* r, ScriptMachine* m, int32_t, const V*) {
  const ScriptClient& c = Client(m);
  return String(r, m, c.main_source ? GetParentDirectory(c.main_source->path) : std::string());
}
V* CurrentScriptDirectory(V* r, ScriptMachine* m, int32_t, const V*) {
  const ScriptClient& c = Client(m);
  std::string path;
  if (c.main_source && c.main_source->source_map) {
    // The source map is asked for the file that holds the running line, so code from an included
    // file gets that file's folder, not the main script's.
    path = c.main_source->source_map->GetPath(m->GetRunningLine());
  }
  return String(r, m, GetParentDirectory(path));
}
V* CurrentDateTime(V* r, ScriptMachine* m, int32_t, const V*) {
  LocalTime t = LocalTime::Now();
  // Always fourteen digits for years up to 9999, biggest unit first, so comparing two such texts
  // as strings also orders them by time.
  return String(r, m, Format("%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                             t.second));
}
V* WriteLog(V* r, ScriptMachine*, int32_t, const V* a) {
  Logger::WriteTop(Text(a[0]));
  return Void(r);
}
V* RaiseErrorRow(V* r, ScriptMachine* m, int32_t, const V* a) {
  (void)r;
  // RaiseError leaves by throwing, so the slot stays unfilled and no return follows.
  Client(m).RaiseError(Text(a[0]));
}

// Common data: an area that does not exist makes a row do nothing.
ScriptCommonDataManager& Data(ScriptMachine* m) { return *Client(m).common_data; }
RefCountPtr<ScriptCommonData> Area(ScriptMachine* m, const std::string& name) {
  // Data follows the client's common_data pointer untested, so it must be set before a script
  // calls one of these functions.
  ScriptCommonDataManager& d = Data(m);
  return d.IsExists(name) ? d.GetArea(name) : RefCountPtr<ScriptCommonData>();
}

V* SetDefaultArea(V* r, ScriptMachine* m, int32_t, const V* a) {
  Data(m).SetDefaultAreaName(Text(a[0]));
  return Void(r);
}
V* SetIn(V* r, ScriptMachine* m, const std::string& area, const std::string& key, const V& value) {
  if (auto d = Area(m, area)) d->SetValue(key, value);
  return Void(r);
}
// The fallback is returned both for a missing area and for a missing key, so a script cannot tell
// the two apart.
V* GetIn(V* r, ScriptMachine* m, const std::string& area, const std::string& key, const V& fallback) {
  auto d = Area(m, area);
  *r = d && d->IsExists(key) ? d->GetValue(key) : fallback;
  return r;
}
V* ClearIn(V* r, ScriptMachine* m, const std::string& area) {
  if (auto d = Area(m, area)) d->Clear();
  return Void(r);
}
V* DeleteIn(V* r, ScriptMachine* m, const std::string& area, const std::string& key) {
  if (auto d = Area(m, area)) d->DeleteValue(key);
  return Void(r);
}
// The short forms look up the default area's name at each call, so SetDefaultArea redirects the
// calls after it and moves no data.
V* SetCommonData(V* r, ScriptMachine* m, int32_t, const V* a) {
  std::string key = Text(a[0]);
  return SetIn(r, m, Data(m).GetDefaultAreaName(), key, a[1]);
}
V* GetCommonData(V* r, ScriptMachine* m, int32_t, const V* a) {
  std::string key = Text(a[0]);
  return GetIn(r, m, Data(m).GetDefaultAreaName(), key, a[1]);
}
V* ClearCommonData(V* r, ScriptMachine* m, int32_t, const V*) {
  return ClearIn(r, m, Data(m).GetDefaultAreaName());
}
V* DeleteCommonData(V* r, ScriptMachine* m, int32_t, const V* a) {
  std::string key = Text(a[0]);
  return DeleteIn(r, m, Data(m).GetDefaultAreaName(), key);
}
V* SetAreaCommonData(V* r, ScriptMachine* m, int32_t, const V* a) {
  std::string area = Text(a[0]), key = Text(a[1]);
  return SetIn(r, m, area, key, a[2]);
}
V* GetAreaCommonData(V* r, ScriptMachine* m, int32_t, const V* a) {
  std::string area = Text(a[0]), key = Text(a[1]);
  return GetIn(r, m, area, key, a[2]);
}
V* ClearAreaCommonData(V* r, ScriptMachine* m, int32_t, const V* a) { return ClearIn(r, m, Text(a[0])); }
V* DeleteAreaCommonData(V* r, ScriptMachine* m, int32_t, const V* a) {
  std::string area = Text(a[0]), key = Text(a[1]);
  return DeleteIn(r, m, area, key);
}
V* CreateCommonDataArea(V* r, ScriptMachine* m, int32_t, const V* a) {
  Data(m).CreateArea(Text(a[0]));
  return Void(r);
}
V* CopyCommonDataArea(V* r, ScriptMachine* m, int32_t, const V* a) {
  std::string destination = Text(a[0]), source = Text(a[1]);
  // The destination comes first. A missing source leaves the destination as it was.
  if (Data(m).IsExists(source)) Data(m).CopyArea(destination, source);
  return Void(r);
}
V* IsCommonDataAreaExists(V* r, ScriptMachine* m, int32_t, const V* a) {
  *r = V(Types(m).GetBooleanType(), Data(m).IsExists(Text(a[0])));
  return r;
}
V* GetCommonDataAreaKeyList(V* r, ScriptMachine* m, int32_t, const V*) {
  *r = Client(m).CreateStringArrayValue(Data(m).GetAreaKeyList());
  return r;
}
V* GetCommonDataValueKeyList(V* r, ScriptMachine* m, int32_t, const V* a) {
  auto d = Area(m, Text(a[0]));
  *r = Client(m).CreateStringArrayValue(d ? d->GetKeyList() : std::vector<std::string>());
  return r;
}
// The script's NULL is simply the real number 0.
V* Null(V* r, ScriptMachine* m, int32_t, const V*) { return Real(r, m, 0); }

}  // namespace

// Each row holds the script's name for a function, the function and its argument count. The
// functions index their arguments unchecked, so the count must cover the highest index used:
// SetAreaCommonData reads a[2] and needs 3. Change kScriptClientFunctionCount together with the
// rows, as too many rows do not compile and too few leave empty entries at the end.
const ScriptFunctionEntry ScriptClientFunctionTable[kScriptClientFunctionCount] = {
    {"GetScriptArgument", GetScriptArgument, 1},
    {"GetScriptArgumentCount", GetScriptArgumentCount, 0},
    {"SetScriptResult", SetScriptResult, 1},
    {"min", Min, 2},
    {"max", Max, 2},
    {"log", Log, 1},
    {"log10", Log10, 1},
    {"cos", Cos, 1},
    {"sin", Sin, 1},
    {"tan", Tan, 1},
    {"acos", Acos, 1},
    {"asin", Asin, 1},
    {"atan", Atan, 1},
    {"atan2", Atan2, 2},
    {"rand", Rand, 2},
    {"ToString", ToString, 1},
    {"IntToString", IntToString, 1},
    {"itoa", IntToString, 1},
    {"rtoa", Rtoa, 1},
    {"rtos", RtosRow, 2},
    {"vtos", VtosRow, 2},
    {"atoi", Atoi, 1},
    {"ator", Ator, 1},
    {"TrimString", TrimString, 1},
    {"SplitString", SplitString, 2},
    {"GetModuleDirectory", ModuleDirectory, 0},
    {"GetMainScriptDirectory", MainScriptDirectory, 0},
    {"GetCurrentScriptDirectory", CurrentScriptDirectory, 0},
    {"GetCurrentDateTimeS", CurrentDateTime, 0},
    {"WriteLog", WriteLog, 1},
    {"RaiseError", RaiseErrorRow, 1},
    {"SetDefaultCommonDataArea", SetDefaultArea, 1},
    {"SetCommonData", SetCommonData, 2},
    {"GetCommonData", GetCommonData, 2},
    {"ClearCommonData", ClearCommonData, 0},
    {"DeleteCommonData", DeleteCommonData, 1},
    {"SetAreaCommonData", SetAreaCommonData, 3},
    {"GetAreaCommonData", GetAreaCommonData, 3},
    {"ClearAreaCommonData", ClearAreaCommonData, 1},
    {"DeleteAreaCommonData", DeleteAreaCommonData, 2},
    {"CreateCommonDataArea", CreateCommonDataArea, 1},
    {"CopyCommonDataArea", CopyCommonDataArea, 2},
    {"IsCommonDataAreaExists", IsCommonDataAreaExists, 1},
    {"GetCommonDataAreaKeyList", GetCommonDataAreaKeyList, 0},
    {"GetCommonDataValueKeyList", GetCommonDataValueKeyList, 1},
    {"NULL", Null, 0},
};

}  // namespace nexo
