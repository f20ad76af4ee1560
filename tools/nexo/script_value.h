// The value layer of the library's script runtime: reference-counted values (real, char,
// boolean and arrays; a string is an array of char), the registry of their types, the
// conversions between values, numbers and texts, and the machine interface the built-in
// tables call. No compiler or machine runs scripts here: the tool builds one process-wide type
// manager and nothing else of this.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "tools/nexo/ref_count_ptr.h"

namespace nexo {

enum class ScriptTypeKind : int32_t { Real = 0, Char = 1, Boolean = 2, Array = 3 };

// A type descriptor. Types are the same only when they are the same descriptor.
struct ScriptTypeData {
  int32_t kind = 0;  // a ScriptTypeKind; other values are damaged descriptors
  ScriptTypeData* element = nullptr;
  ScriptTypeKind Kind() const { return static_cast<ScriptTypeKind>(kind); }
};

class ScriptTypeManager {
 public:
  // Makes the real, char, boolean and string descriptors, in that order.
  ScriptTypeManager();
  ScriptTypeManager(const ScriptTypeManager&) = delete;
  ScriptTypeManager& operator=(const ScriptTypeManager&) = delete;

  ScriptTypeData* GetRealType() const { return real_; }
  ScriptTypeData* GetCharType() const { return char_; }
  ScriptTypeData* GetBooleanType() const { return boolean_; }
  ScriptTypeData* GetStringType() const { return string_; }
  // The first array type of that element, made when there is none (so the array of char is
  // the string type).
  ScriptTypeData* GetArrayType(ScriptTypeData* element);

 private:
  std::deque<ScriptTypeData> types_;  // a deque never moves its elements
  ScriptTypeData* real_;
  ScriptTypeData* char_;
  ScriptTypeData* boolean_;
  ScriptTypeData* string_;
};

// The process-wide type manager (built before main, destroyed at exit).
extern ScriptTypeManager g_processTypeManager;

class ScriptValue;

class ScriptValueBody {
 public:
  int32_t reference_count = 1;
  ScriptTypeData* type = nullptr;  // not owned
  uint32_t count = 0;
  uint32_t capacity = 0;
  ScriptValue* elements = nullptr;  // capacity handles, void past count
  union {
    double real;
    char16_t character;
    bool boolean;
  } payload{0.0};
};

// A handle to a shared body; the null handle is the void value. Counts are plain: values
// belong to one thread.
class ScriptValue {
 public:
  ScriptValue() = default;
  ScriptValue(ScriptTypeData* type, double real);
  ScriptValue(ScriptTypeData* type, char16_t character);
  ScriptValue(ScriptTypeData* type, bool boolean);
  // An array of type whose elements are new char values of type's element type.
  ScriptValue(ScriptTypeData* type, const std::u16string& text);
  ScriptValue(const ScriptValue& other);
  ScriptValue(ScriptValue&& other) noexcept;
  ScriptValue& operator=(const ScriptValue& other);
  ScriptValue& operator=(ScriptValue&& other) noexcept;
  ~ScriptValue();

  // Void, or a body no one typed yet.
  bool IsVoid() const { return body_ == nullptr || body_->type == nullptr; }
  bool IsArray() const { return !IsVoid() && body_->type->Kind() == ScriptTypeKind::Array; }
  ScriptTypeData* GetType() const { return body_ != nullptr ? body_->type : nullptr; }
  uint32_t GetLength() const { return IsArray() ? body_->count : 0; }
  const ScriptValue& GetElement(uint32_t i) const { return body_->elements[i]; }
  ScriptValue& ElementSlot(uint32_t i) { return body_->elements[i]; }
  const ScriptValueBody* Body() const { return body_; }
  int32_t GetReferenceCount() const { return body_ != nullptr ? body_->reference_count : 0; }

  double AsReal() const;
  bool AsBoolean() const;
  char16_t AsChar() const;
  std::u16string AsString() const;

  // Copy on write: a void handle gets an empty untyped body; a shared body is replaced by a
  // copy whose element slots share the same elements.
  void Unique();
  void SetType(ScriptTypeData* type) { Unique(); body_->type = type; }
  // Appends the element (shared); the array grows 0, 4, 8, 16...
  void Append(const ScriptValue& element);
  void SetTypeAndAppend(ScriptTypeData* type, const ScriptValue& element);
  // Appends the other array's elements (shared); an empty array takes the other's type.
  void Concatenate(const ScriptValue& other);

 private:
  void Release();
  void Reserve(uint32_t capacity);
  ScriptValueBody* body_ = nullptr;
};

// Each element one byte; "(BAD-DATA)" when one is above 255. Stops at a 0 element.
std::string ScriptToMultiByte(const std::u16string& text);
// Each byte one element. Stops at a 0 byte.
std::u16string ScriptToWide(const std::string& text);

class ScriptClient;

// What compiled a script: its type manager types the values of its runs.
class ScriptEngine {
 public:
  virtual ~ScriptEngine() = default;
  ScriptTypeManager& GetTypeManager() { return types_; }

 private:
  ScriptTypeManager types_;
};

// The part of a script machine the built-in tables use.
class ScriptMachine {
 public:
  ScriptMachine(RefCountPtr<ScriptEngine> engine, ScriptClient* owner)
      : engine_(std::move(engine)), owner_(owner) {}
  virtual ~ScriptMachine() = default;

  ScriptEngine& GetEngine() const { return *engine_; }
  ScriptClient* GetOwner() const { return owner_; }
  // Sets the error flag, keeps the message and asks the run to stop.
  void RaiseError(const std::string& message) {
    error_ = true;
    error_message_ = message;
    stopped_ = true;
  }
  bool IsError() const { return error_; }
  const std::string& GetErrorMessage() const { return error_message_; }
  bool IsStopped() const { return stopped_; }

  // The line recorded as running (error reports), and the line of the current task's
  // instruction.
  int32_t GetCurrentLine() const { return current_line_; }
  void SetCurrentLine(int32_t line) { current_line_ = line; }
  virtual int32_t GetRunningLine() const { return current_line_; }

 private:
  RefCountPtr<ScriptEngine> engine_;
  ScriptClient* owner_;
  bool error_ = false;
  bool stopped_ = false;
  std::string error_message_;
  int32_t current_line_ = 0;
};

// A built-in: stores a new handle in *result (void for none) and returns result.
using ScriptFunction = ScriptValue* (*)(ScriptValue* result, ScriptMachine* machine,
                                        int32_t argc, const ScriptValue* argv);

struct ScriptFunctionEntry {
  const char* name;
  ScriptFunction function;
  int32_t arguments;
};

constexpr int kScriptOperatorCount = 29;
extern const ScriptFunctionEntry ScriptOperatorTable[kScriptOperatorCount];

}  // namespace nexo
