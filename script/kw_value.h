// Script values of the compiling engine: type records, the type manager, value handles with
// reference-counted array bodies, copy on write and the conversions every built-in uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <new>
#include <string>
#include <unordered_map>

#include "base/real_to_int.h"

namespace kw {

// Script text: one 16-bit element per byte of code page 932 text.
using wide_string = std::u16string;

struct type_data {
  enum kind_type : int32_t { tk_real = 0, tk_char = 1, tk_boolean = 2, tk_array = 3 };
  int32_t kind;
  type_data* element;  // element type of an array type; null for the other kinds

  int32_t get_kind() const { return kind; }
  type_data* get_element() const { return element; }
};

// One per play; every engine of the play compiles against it. Two values have the same type
// exactly when they point to the same record, so records live as long as the manager.
class script_type_manager {
 public:
  script_type_manager();
  script_type_manager(const script_type_manager&) = delete;
  script_type_manager& operator=(const script_type_manager&) = delete;

  type_data* get_real_type() const { return real_type_; }
  type_data* get_char_type() const { return char_type_; }
  type_data* get_boolean_type() const { return boolean_type_; }
  type_data* get_string_type() const { return string_type_; }
  // The one array type with that element type, made on first request.
  type_data* get_array_type(type_data* element);
  // All records in creation order.
  const std::deque<type_data>& get_types() const { return types_; }

 private:
  type_data* add(int32_t kind, type_data* element);
  std::deque<type_data> types_;
  std::unordered_map<const type_data*, type_data*> array_types_;
  type_data* real_type_;
  type_data* char_type_;
  type_data* boolean_type_;
  type_data* string_type_;
};

// Thrown by value operations that would pass a limit (total array storage, nesting depth). The
// script machine turns it into a run-time error of the script; it never reaches a script's host
// except through host code that builds values outside a machine.
class script_limit_error : public std::exception {
 public:
  enum limit_kind { array_storage, array_nesting, work };
  explicit script_limit_error(limit_kind kind) : kind_(kind) {}
  limit_kind kind() const { return kind_; }
  const char* what() const noexcept override;

 private:
  limit_kind kind_;
};

// Limits that keep a runaway script from taking the process down. Arrays nest at most this deep
// (the recursive conversions, comparisons and releases stay far inside the C stack).
constexpr uint32_t kMaxArrayNesting = 256;
// Element slots of all live arrays together (16 bytes each): a script that doubles an array in a
// loop hits this long before the machine runs out of memory. Tests and fuzzing lower it.
constexpr size_t kDefaultArrayElementLimit = size_t{1} << 26;
// The limit holds for each machine on its own: every array body counts against the account that
// was current when it was made (a machine's while it runs, else the host's), for as long as the
// body lives, so one machine's arrays never use up another's room.
void set_array_element_limit(size_t elements);
size_t get_array_element_limit();
// Element slots currently allocated by all live arrays (their capacities), for tests and
// benchmarks.
size_t get_live_array_elements();

// Work that the value operations of machines may do, counted in elements: slots allocated,
// elements copied, characters converted to text and elements compared. Setting it starts the
// count anew; it holds for all machines together (a host's own value operations, outside every
// machine, are not counted), and past it an operation throws script_limit_error(work), which the
// running machine turns into its error. The step limit bounds how often a script's words run,
// this bounds what they do: one word may copy or convert a whole array. Tests and fuzz targets
// set it; a game never does (0: no limit), its scripts run on until their end, an error or the
// quit request.
void set_work_limit(uint64_t elements);
// For operations beyond this layer that visit elements: counts them against the limit (and
// throws past it), and tells how many more the running machine may take.
void count_work(uint64_t elements);
uint64_t get_work_left();

// The element storage of the arrays made while it was current. It lives while its maker or any
// array it counts holds it.
struct array_account;
array_account* new_array_account();
void release_array_account(array_account* account);  // the maker's hold
size_t get_account_elements(const array_account* account);
// Makes the account current until the scope ends (scopes nest: a built-in of one machine may run
// another).
class array_account_scope {
 public:
  explicit array_account_scope(array_account* account);
  ~array_account_scope();
  array_account_scope(const array_account_scope&) = delete;
  array_account_scope& operator=(const array_account_scope&) = delete;

 private:
  array_account* previous_;
};

class value;

// The handle's few instructions belong inline wherever handles move, the interpreter's loop too.
#define KW_INLINE __attribute__((always_inline)) inline
// The rare calls out of the interpreter's loop keep the caller's registers, so that the loop's
// hot values stay in registers across them.
#if defined(__clang__)
#define KW_COLD_CALL __attribute__((preserve_most))
#else
#define KW_COLD_CALL
#endif

// Shared body of an array value. Scalars (real, char, boolean) live inside their handle, which
// behaves exactly like a handle to a private body: every change goes through copy on write.
struct value_body {
  type_data* type;
  array_account* account;  // what its element storage counts against
  int32_t reference_count;
  uint32_t length;
  uint32_t capacity;  // 0, then 4, then doubled on each growth
  uint16_t depth;     // 1 + the deepest array element's depth; an upper bound, never lowered
  bool holds_arrays;  // set once any element is an array (releases skip scalar-only arrays)
  value* elements;
};

class value {
 public:
  value() noexcept : tag_(0), bits_(0) {}
  value(type_data* t, double real) noexcept : tag_(reinterpret_cast<uintptr_t>(t)) { real_ = real; }
  value(type_data* t, char16_t ch) noexcept : tag_(reinterpret_cast<uintptr_t>(t)), bits_(ch) {}
  value(type_data* t, bool b) noexcept : tag_(reinterpret_cast<uintptr_t>(t)), bits_(b ? 1 : 0) {}
  // A fresh string of the given (string) type: one char element of its element type per
  // character.
  value(type_data* string_type, const wide_string& text);
  value(type_data* string_type, const char16_t* text) : value(string_type, wide_string(text)) {}
  // Narrow text has no meaning here (it would silently become a boolean): convert with to_wide.
  value(type_data* t, const char* text) = delete;
  // A fresh empty array of the given array type.
  static value new_array(type_data* array_type, uint32_t reserve = 0);

  KW_INLINE value(const value& other) noexcept : tag_(other.tag_), bits_(other.bits_) {
    if (tag_ == kArrayTag) ++body_->reference_count;
  }
  KW_INLINE value(value&& other) noexcept : tag_(other.tag_), bits_(other.bits_) {
    other.tag_ = 0;
    other.bits_ = 0;
  }
  KW_INLINE value& operator=(const value& other) noexcept {
    // The source gains its reference before the old body is released: self-assignment is safe.
    if (other.tag_ == kArrayTag) ++other.body_->reference_count;
    release();
    tag_ = other.tag_;
    bits_ = other.bits_;
    return *this;
  }
  KW_INLINE value& operator=(value&& other) noexcept {
    if (this != &other) {
      release();
      tag_ = other.tag_;
      bits_ = other.bits_;
      other.tag_ = 0;
      other.bits_ = 0;
    }
    return *this;
  }
  KW_INLINE ~value() { release(); }

  // False for the void value (no body).
  bool has_data() const { return tag_ != 0; }
  bool is_array() const { return tag_ == kArrayTag; }
  type_data* get_type() const {
    return tag_ == kArrayTag ? body_->type : reinterpret_cast<type_data*>(tag_);
  }
  // True when the handle holds a scalar of exactly this type record (no array, not void).
  bool is_scalar_of(const type_data* t) const { return tag_ == reinterpret_cast<uintptr_t>(t); }

  uint32_t length_as_array() const { return tag_ == kArrayTag ? body_->length : 0; }
  // Callers check the bounds.
  const value& index_as_array(uint32_t i) const { return body_->elements[i]; }

  // Copy on write: after this call the handle is the only holder of its body.
  void make_unique() {
    if (tag_ == kArrayTag && body_->reference_count > 1) copy_body();
  }
  void set_real(type_data* t, double real);
  // The same for a handle that holds no array (void or a scalar): nothing to release.
  void set_real_scalar(type_data* t, double real) {
    tag_ = reinterpret_cast<uintptr_t>(t);
    real_ = real;
  }
  void set_boolean_scalar(type_data* t, bool b) {
    tag_ = reinterpret_cast<uintptr_t>(t);
    bits_ = b ? 1 : 0;
  }
  void set_boolean(type_data* t, bool b);
  void set_char(type_data* t, char16_t ch);
  void append(type_data* array_type, const value& element);
  void concatenate(const value& other);
  // Replaces the content of the shared body in place (every handle of the body sees it). A scalar
  // source, or a scalar receiver, changes only this handle: scalars have no shared body.
  void assign_content(const value& source);

  double as_real() const {
    if (tag_ != 0 && tag_ != kArrayTag && reinterpret_cast<const type_data*>(tag_)->kind == type_data::tk_real)
      return real_;
    return as_real_other();
  }
  bool as_boolean() const;
  char16_t as_char() const;
  wide_string as_string() const;

  // Direct payload access for the machine and the built-ins; the caller knows the kind.
  double real_payload() const { return real_; }
  char16_t char_payload() const { return ch_; }
  bool boolean_payload() const { return bool_; }
  value_body* body() const { return body_; }
  // Reference count of the body; 1 for scalars, 0 for the void value (tests, optimisations).
  int32_t reference_count() const {
    return tag_ == kArrayTag ? body_->reference_count : (tag_ != 0 ? 1 : 0);
  }
  // Nesting depth: 0 for scalars and void, 1 for an array of scalars or an empty array.
  uint32_t depth() const { return tag_ == kArrayTag ? body_->depth : 0; }
  // Grows the element storage of a uniquely held array so it can hold n elements.
  void reserve_elements(uint32_t n);
  // Appends without the type change of append(); the array must be uniquely held.
  void push_element(const value& element);
  // The same for a scalar (or void) element while the storage has room; false (and nothing
  // done) otherwise.
  bool push_scalar_in_room(const value& element) {
    if (element.tag_ == kArrayTag || body_->length >= body_->capacity) return false;
    new (&body_->elements[body_->length]) value(element);
    ++body_->length;
    return true;
  }
  void push_element(value&& element);
  // Element slot i of a uniquely held array, to be overwritten; the caller keeps the nesting
  // limit and follows with note_element_stored.
  value& element_for_write(uint32_t i) { return body_->elements[i]; }
  // Records that an element stored through element_for_write may be an array.
  void note_element_stored(const value& element);

 private:
  static constexpr uintptr_t kArrayTag = 1;
  KW_INLINE void release() noexcept {
    if (tag_ == kArrayTag && --body_->reference_count == 0) free_body(body_);
  }
  KW_COLD_CALL static void free_body(value_body* body) noexcept;
  void copy_body();
  double as_real_other() const;
  void become_empty_array(type_data* t, uint32_t reserve);

  // Pointer to the scalar type, kArrayTag for arrays (the type is in the body), 0 for void.
  uintptr_t tag_;
  // Scalars keep their payload here; bits_ copies it whatever the kind (little-endian: the char
  // and boolean payloads are the low bytes of bits_).
  union {
    double real_;
    char16_t ch_;
    bool bool_;
    value_body* body_;
    uint64_t bits_;
  };
};

// Wide text to code page 932 bytes, one byte per element; any element above 255 makes the whole
// result "(BAD-DATA)".
std::string to_mbcs(const wide_string& text);
// Bytes to wide text, one element per byte.
wide_string to_wide(const std::string& text);

// The engine's integer conversion of a real (base/real_to_int.h): truncation toward zero to 64
// bits, keeping the low 32 bits; NaN, infinities and values beyond 64 bits give 0.
inline int32_t real_to_int32(double x) { return RealToInt(x); }

// A real as the C format "%f" prints it (six digits after the point), in the "C" locale.
std::string format_real(double x);
// The leading number of a byte text as the C library's atof reads it in the "C" locale.
double parse_real(const std::string& text);

}  // namespace kw
