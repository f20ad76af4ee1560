/*
 * Implements script values as handles to counted bodies, together with the type registry and the
 * conversions. Copying a handle shares its body; the mutators call Unique first, so other holders
 * keep the old contents. Releasing the last handle frees the body and, through the element
 * handles, whatever they alone held. Bodies point at type descriptors without owning them, so the
 * type manager must outlive the values it typed. Conversions do not fail: void and damaged types
 * yield zero, false or a marker text.
 */
#include "tools/nexo/script_value.h"

#include <utility>

#include "base/real_to_int.h"
#include "tools/nexo/text.h"

namespace nexo {

ScriptTypeManager::ScriptTypeManager() {
  types_.push_back({static_cast<int32_t>(ScriptTypeKind::Real), nullptr});
  real_ = &types_.back();
  types_.push_back({static_cast<int32_t>(ScriptTypeKind::Char), nullptr});
  char_ = &types_.back();
  types_.push_back({static_cast<int32_t>(ScriptTypeKind::Boolean), nullptr});
  boolean_ = &types_.back();
  // Registered here so that GetArrayType finds this descriptor when asked for an array of char.
  types_.push_back({static_cast<int32_t>(ScriptTypeKind::Array), char_});
  string_ = &types_.back();
}

ScriptTypeData* ScriptTypeManager::GetArrayType(ScriptTypeData* element) {
  // The search comes before the insertion because type equality is pointer equality; a second
  // descriptor for the same element would make equal types differ.
  for (ScriptTypeData& t : types_) {
    if (t.Kind() == ScriptTypeKind::Array && t.element == element) return &t;
  }
  types_.push_back({static_cast<int32_t>(ScriptTypeKind::Array), element});
  return &types_.back();
}

ScriptValue::ScriptValue(ScriptTypeData* type, double real) : body_(new ScriptValueBody) {
  body_->type = type;
  body_->payload.real = real;
}

ScriptValue::ScriptValue(ScriptTypeData* type, char16_t character) : body_(new ScriptValueBody) {
  body_->type = type;
  body_->payload.character = character;
}

ScriptValue::ScriptValue(ScriptTypeData* type, bool boolean) : body_(new ScriptValueBody) {
  body_->type = type;
  body_->payload.boolean = boolean;
}

ScriptValue::ScriptValue(ScriptTypeData* type, const std::u16string& text)
    : body_(new ScriptValueBody) {
  body_->type = type;
  ScriptTypeData* element = type != nullptr ? type->element : nullptr;
  // Each char gets a body of its own. An empty text skips the loop and leaves a typed array of
  // length 0, which is not void.
  for (char16_t c : text) Append(ScriptValue(element, c));
}

ScriptValue::ScriptValue(const ScriptValue& other) : body_(other.body_) {
  if (body_ != nullptr) ++body_->reference_count;
}

ScriptValue::ScriptValue(ScriptValue&& other) noexcept : body_(std::exchange(other.body_, nullptr)) {}

ScriptValue& ScriptValue::operator=(const ScriptValue& other) {
  // Counting up before Release keeps the body alive when both handles share it, self-assignment
  // included.
  if (other.body_ != nullptr) ++other.body_->reference_count;
  Release();
  body_ = other.body_;
  return *this;
}

ScriptValue& ScriptValue::operator=(ScriptValue&& other) noexcept {
  if (this != &other) {
    Release();
    body_ = std::exchange(other.body_, nullptr);
  }
  return *this;
}

ScriptValue::~ScriptValue() { Release(); }

void ScriptValue::Release() {
  // The handle is emptied before anything is deleted, so it never points at a freed body.
  ScriptValueBody* b = std::exchange(body_, nullptr);
  if (b == nullptr || --b->reference_count > 0) return;
  // Runs the destructor of each element handle, which releases nested arrays in turn.
  delete[] b->elements;
  delete b;
}

// Needs a body held by this handle alone and a capacity of at least count. Handles are moved, so
// the elements' reference counts do not change.
void ScriptValue::Reserve(uint32_t capacity) {
  auto* fresh = new ScriptValue[capacity];
  for (uint32_t i = 0; i < body_->count; ++i) fresh[i] = std::move(body_->elements[i]);
  delete[] body_->elements;
  body_->elements = fresh;
  body_->capacity = capacity;
}

void ScriptValue::Unique() {
  if (body_ == nullptr) {
    body_ = new ScriptValueBody;
    return;
  }
  if (body_->reference_count <= 1) return;
  auto* copy = new ScriptValueBody;
  copy->type = body_->type;
  copy->payload = body_->payload;
  copy->count = body_->count;
  copy->capacity = body_->capacity;
  if (body_->capacity > 0) {
    copy->elements = new ScriptValue[body_->capacity];
    // Copies handles, not bodies: a nested array stays shared until its own slot is made unique.
    for (uint32_t i = 0; i < body_->count; ++i) copy->elements[i] = body_->elements[i];
  }
  --body_->reference_count;
  body_ = copy;
}

void ScriptValue::Append(const ScriptValue& element) {
  Unique();
  // Grows when full, so the fifth element takes the capacity from 4 to 8.
  if (body_->count == body_->capacity) Reserve(body_->capacity == 0 ? 4 : body_->capacity * 2);
  body_->elements[body_->count++] = element;
}

void ScriptValue::SetTypeAndAppend(ScriptTypeData* type, const ScriptValue& element) {
  Unique();
  // Existing elements are not checked against the new type; the caller must pass one that fits
  // them.
  body_->type = type;
  Append(element);
}

void ScriptValue::Concatenate(const ScriptValue& other) {
  // For a self-append the extra handle raises the count, so Unique moves this handle to a copy and
  // keep still holds the original elements and count for the loop.
  ScriptValue keep(other);  // other may be this very value
  Unique();
  uint32_t add = keep.body_ != nullptr ? keep.body_->count : 0;
  if (body_->count == 0) body_->type = keep.GetType();
  uint32_t need = body_->count + add;
  if (need > body_->capacity) {
    // Doubles until the sum fits: 3 elements in a capacity of 4 plus 6 more need 9, which gives
    // 16.
    uint32_t capacity = body_->capacity == 0 ? 4 : body_->capacity;
    while (capacity < need) capacity *= 2;
    Reserve(capacity);
  }
  for (uint32_t i = 0; i < add; ++i) body_->elements[body_->count++] = keep.body_->elements[i];
}

namespace {
bool IsStringType(const ScriptTypeData* t) {
  return t != nullptr && t->Kind() == ScriptTypeKind::Array && t->element != nullptr &&
         t->element->Kind() == ScriptTypeKind::Char;
}
// Tested before each switch on Kind, since the descriptor stores a plain integer that may match no
// enumerator.
bool IsKnownKind(const ScriptTypeData* t) { return t->kind >= 0 && t->kind <= 3; }
}  // namespace

double ScriptValue::AsReal() const {
  if (IsVoid() || !IsKnownKind(body_->type)) return 0;
  switch (body_->type->Kind()) {
    case ScriptTypeKind::Real: return body_->payload.real;
    case ScriptTypeKind::Char: return body_->payload.character;
    case ScriptTypeKind::Boolean: return body_->payload.boolean ? 1 : 0;
    case ScriptTypeKind::Array:
      // A string is parsed as a number; other arrays count as 0.
      if (IsStringType(body_->type)) return ToDouble(ScriptToMultiByte(AsString()));
      return 0;
  }
  return 0;
}

bool ScriptValue::AsBoolean() const {
  if (IsVoid() || !IsKnownKind(body_->type)) return false;
  switch (body_->type->Kind()) {
    case ScriptTypeKind::Real: return body_->payload.real != 0;  // a NaN counts as true
    case ScriptTypeKind::Char: return body_->payload.character != 0;
    case ScriptTypeKind::Boolean: return body_->payload.boolean;
    // Any non-empty array is true, so the string "false" is true as well.
    case ScriptTypeKind::Array: return body_->count > 0;
  }
  return false;
}

char16_t ScriptValue::AsChar() const {
  if (IsVoid() || !IsKnownKind(body_->type)) return 0;
  switch (body_->type->Kind()) {
    case ScriptTypeKind::Real:
      // Keeps the low 16 bits of the converted integer, so 65601 becomes 65, the letter A.
      return static_cast<char16_t>(static_cast<uint32_t>(RealToInt(body_->payload.real)) & 0xFFFF);
    case ScriptTypeKind::Char: return body_->payload.character;
    case ScriptTypeKind::Boolean: return body_->payload.boolean ? u'1' : u'0';
    case ScriptTypeKind::Array: return 0;
  }
  return 0;
}

std::u16string ScriptValue::AsString() const {
  if (IsVoid()) return u"(VOID)";
  if (!IsKnownKind(body_->type)) return u"(INTERNAL-ERROR)";
  switch (body_->type->Kind()) {
    // Six decimals are written: 1.5 becomes "1.500000".
    case ScriptTypeKind::Real: return ScriptToWide(Format("%f", body_->payload.real));
    case ScriptTypeKind::Char: return std::u16string(1, body_->payload.character);
    case ScriptTypeKind::Boolean: return body_->payload.boolean ? u"true" : u"false";
    case ScriptTypeKind::Array: {
      std::u16string out;
      if (IsStringType(body_->type)) {
        for (uint32_t i = 0; i < body_->count; ++i) out += body_->elements[i].AsChar();
        return out;
      }
      // Nested values use the same conversion without quotes: an array of the reals 1 and 2
      // becomes "[1.000000,2.000000]", an empty one "[]".
      out = u"[";
      for (uint32_t i = 0; i < body_->count; ++i) {
        if (i > 0) out += u",";
        out += body_->elements[i].AsString();
      }
      return out + u"]";
    }
  }
  return u"(INTERNAL-ERROR)";
}

std::string ScriptToMultiByte(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c == 0) break;
    // Drops the bytes gathered so far and returns just the marker. An element after a 0 is never
    // looked at.
    if (c > 255) return "(BAD-DATA)";
    out += static_cast<char>(c);
  }
  return out;
}

std::u16string ScriptToWide(const std::string& text) {
  std::u16string out;
  for (char c : text) {
    if (c == 0) break;
    // Going through unsigned char prevents sign extension: byte 0x83 becomes 0x0083, which
    // ScriptToMultiByte can turn back. A two-byte character therefore takes two elements and
    // counts as length 2.
    out += static_cast<char16_t>(static_cast<unsigned char>(c));
  }
  return out;
}

}  // namespace nexo
