/*
 * Implements the script's values: small tagged handles whose arrays live in reference-counted
 * bodies that several handles can share. Element storage is obtained in grow_storage and given
 * back in release_storage, which keep the totals for the process and for the account that was
 * current when the body was made. Exceeding the storage, nesting or work limit throws
 * script_limit_error. The totals, limits and current account are plain globals without locking, so
 * threads must not use this code at the same time. The last part converts values to numbers,
 * booleans, characters and text.
 */
#include "script/kw_value.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>

namespace kw {

// ---- type manager ---------------------------------------------------------------------------

script_type_manager::script_type_manager() {
  real_type_ = add(type_data::tk_real, nullptr);
  char_type_ = add(type_data::tk_char, nullptr);
  boolean_type_ = add(type_data::tk_boolean, nullptr);
  // The string type is simply the array type of char. Entering it in the map makes
  // get_array_type(char) return this same object instead of a second one.
  string_type_ = add(type_data::tk_array, char_type_);
  array_types_[char_type_] = string_type_;
}

type_data* script_type_manager::add(int32_t kind, type_data* element) {
  types_.push_back(type_data{kind, element});
  // The address is handed out and kept in other types and in values, so types_ must be a container
  // whose push_back leaves existing elements in place.
  return &types_.back();
}

// Creates one array type for each element type on first request and returns the same pointer
// afterwards, so array types from one manager can be compared by address.
type_data* script_type_manager::get_array_type(type_data* element) {
  auto it = array_types_.find(element);
  if (it != array_types_.end()) return it->second;
  type_data* t = add(type_data::tk_array, element);
  array_types_[element] = t;
  return t;
}

// ---- limits and element storage ---------------------------------------------------------------

namespace {

size_t g_live_elements = 0;
size_t g_element_limit = kDefaultArrayElementLimit;
// Capacities double from 4, so no request passes 2^31 elements (uint32 counts stay exact).
constexpr size_t kElementLimitCeiling = size_t{1} << 31;
// A limit of 0 switches work counting off.
uint64_t g_work_limit = 0;
uint64_t g_work_done = 0;

}  // namespace

struct array_account {
  // Counted in reserved slots, not in elements in use.
  size_t live;
  int64_t holds;  // its maker, plus one per body that counts against it
};

namespace {

// Values made outside every machine (compiled constants, host code) count here; never freed.
array_account g_host_account{0, 1};
array_account* g_current_account = &g_host_account;

void hold(array_account* a) { ++a->holds; }
// The account goes with its last hold, so arrays that outlive the release by its maker still have
// an account to give their storage back to.
void drop(array_account* a) {
  if (--a->holds == 0) delete a;
}

// Work is not counted while the host account is current, so compiling and host code cannot use up
// a script's allowance.
bool counting_work() { return g_work_limit != 0 && g_current_account != &g_host_account; }

// Both limits are checked before realloc, and the totals change after it has succeeded. A throw
// therefore leaves the old storage valid and still owned by the caller. The new capacity must not
// be below the old one. Growing from 4 to 8 adds 4 to the live totals but 8 to the work, as the
// whole block may have to move.
value* grow_storage(array_account* account, value* old, uint32_t old_capacity, uint32_t new_capacity) {
  size_t delta = size_t{new_capacity} - old_capacity;
  if (new_capacity > kElementLimitCeiling || account->live + delta > g_element_limit)
    throw script_limit_error(script_limit_error::array_storage);
  count_work(new_capacity);
  // Handles are trivially relocatable (a tag and a payload), so the storage moves with realloc.
  void* p = std::realloc(old, size_t{new_capacity} * sizeof(value));
  if (p == nullptr) throw script_limit_error(script_limit_error::array_storage);
  account->live += delta;
  g_live_elements += delta;
  return static_cast<value*>(p);
}

// Gives the slots back to the body's own account, which need not be the current one. No element
// destructors run here: elements that are arrays must be destroyed first. The length is left as it
// was.
void release_storage(value_body* b) {
  std::free(b->elements);
  b->account->live -= b->capacity;
  g_live_elements -= b->capacity;
  b->elements = nullptr;
  b->capacity = 0;
}

uint32_t grown_capacity(uint32_t capacity, uint32_t needed) {
  // Doubling in 64 bits cannot wrap before the ceiling is tested. A capacity of 4 with 9 needed
  // goes to 8 and then 16; a trimmed copy of capacity 5 goes to 10 when 6 are needed.
  uint64_t c = capacity;
  while (c < needed) c = (c == 0) ? 4 : c * 2;
  if (c > kElementLimitCeiling) throw script_limit_error(script_limit_error::array_storage);
  return static_cast<uint32_t>(c);
}

// Returns an empty body with one reference, which belongs to the caller, and one hold on the
// current account. The memory comes raw from malloc, so each field has to be set here.
value_body* new_body(type_data* t) {
  auto* b = static_cast<value_body*>(std::malloc(sizeof(value_body)));
  if (b == nullptr) throw std::bad_alloc();
  b->type = t;
  b->account = g_current_account;
  hold(b->account);
  b->reference_count = 1;
  b->length = 0;
  b->capacity = 0;
  b->depth = 1;
  b->holds_arrays = false;
  b->elements = nullptr;
  return b;
}

void check_depth(uint32_t depth) {
  if (depth > kMaxArrayNesting) throw script_limit_error(script_limit_error::array_nesting);
}

}  // namespace

const char* script_limit_error::what() const noexcept {
  switch (kind_) {
    case array_storage:
      return "array storage limit";
    case array_nesting:
      return "array nesting limit";
    default:
      return "work limit";
  }
}

void set_array_element_limit(size_t elements) {
  // Larger requests are cut to the ceiling. A lower limit does not touch arrays that exist; it is
  // applied when storage next grows.
  g_element_limit = elements < kElementLimitCeiling ? elements : kElementLimitCeiling;
}
size_t get_array_element_limit() { return g_element_limit; }
size_t get_live_array_elements() { return g_live_elements; }

void set_work_limit(uint64_t elements) {
  g_work_limit = elements;
  // Setting a limit also starts the count afresh.
  g_work_done = 0;
}

void count_work(uint64_t elements) {
  if (!counting_work()) return;
  // The work is added before the test, so reaching the limit exactly is allowed: with 90 of 100
  // done, 10 more pass and 11 throw. The sum is kept after a throw, so later calls throw too until
  // the limit is set again.
  g_work_done += elements;
  if (g_work_done > g_work_limit) throw script_limit_error(script_limit_error::work);
}

uint64_t get_work_left() {
  if (!counting_work()) return UINT64_MAX;
  // Once the count has passed the limit, the answer is 0 and not a wrapped difference.
  return g_work_done < g_work_limit ? g_work_limit - g_work_done : 0;
}

array_account* new_array_account() { return new array_account{0, 1}; }
void release_array_account(array_account* account) { drop(account); }
size_t get_account_elements(const array_account* account) { return account->live; }

// Makes an account current for the lifetime of the scope and puts the previous one back
// afterwards, so scopes must end in reverse order. It takes no hold, so the account must stay
// alive by other means.
array_account_scope::array_account_scope(array_account* account) : previous_(g_current_account) {
  g_current_account = account;
}
array_account_scope::~array_account_scope() { g_current_account = previous_; }

// ---- value ------------------------------------------------------------------------------------

void value::free_body(value_body* body) noexcept {
  // Elements without arrays own nothing, so their destructors can be skipped. Destroying an
  // element may free its body in turn; the nesting limit bounds that recursion.
  if (body->holds_arrays) {
    for (uint32_t i = 0; i < body->length; ++i) body->elements[i].~value();
  }
  release_storage(body);
  // Has to follow release_storage, which still writes to the account; this drop may delete it.
  drop(body->account);
  std::free(body);
}

value::value(type_data* string_type, const wide_string& text) : tag_(0), bits_(0) {
  become_empty_array(string_type, static_cast<uint32_t>(text.size()));
  type_data* ct = string_type->element;
  value* e = body_->elements;
  for (size_t i = 0; i < text.size(); ++i) new (&e[i]) value(ct, text[i]);
  // Set once the characters are in place, as become_empty_array leaves the length at 0.
  body_->length = static_cast<uint32_t>(text.size());
}

value value::new_array(type_data* array_type, uint32_t reserve) {
  value v;
  v.become_empty_array(array_type, reserve);
  return v;
}

// Replaces whatever the handle held by an empty array with room for reserve elements. The new body
// is complete before the old value is released, so a limit error leaves the handle unchanged.
void value::become_empty_array(type_data* t, uint32_t reserve) {
  value_body* b = new_body(t);
  if (reserve > 0) {
    try {
      b->elements = grow_storage(b->account, nullptr, 0, reserve);
    } catch (...) {
      // The body is in no handle yet, so its hold and its memory are given back by hand.
      drop(b->account);
      std::free(b);
      throw;
    }
    b->capacity = reserve;
  }
  release();
  tag_ = kArrayTag;
  body_ = b;
}

// Gives this handle a body of its own. It must be called on a shared body, since the old count is
// lowered without a test for 0. The copy is charged to the current account, and its capacity is
// trimmed to the length.
void value::copy_body() {
  value_body* src = body_;
  value_body* b = new_body(src->type);
  if (src->length > 0) {
    try {
      b->elements = grow_storage(b->account, nullptr, 0, src->length);
    } catch (...) {
      drop(b->account);
      std::free(b);
      throw;
    }
    b->capacity = src->length;
    if (src->holds_arrays) {
      // Array elements need the copy constructor, which takes a reference to each inner body.
      // Plain elements can be copied as bytes.
      for (uint32_t i = 0; i < src->length; ++i) new (&b->elements[i]) value(src->elements[i]);
    } else {
      std::memcpy(static_cast<void*>(b->elements), src->elements, src->length * sizeof(value));
    }
  }
  b->length = src->length;
  b->depth = src->depth;
  b->holds_arrays = src->holds_arrays;
  --src->reference_count;  // still above 0: another handle holds it
  body_ = b;
}

void value::set_real(type_data* t, double real) {
  release();
  // The tag of a plain value is the address of its type. The old value must be released first,
  // while tag and payload still describe it.
  tag_ = reinterpret_cast<uintptr_t>(t);
  real_ = real;
}

void value::set_boolean(type_data* t, bool b) {
  release();
  tag_ = reinterpret_cast<uintptr_t>(t);
  bits_ = b ? 1 : 0;
}

void value::set_char(type_data* t, char16_t ch) {
  release();
  tag_ = reinterpret_cast<uintptr_t>(t);
  bits_ = ch;
}

// May move the storage, so pointers to elements are invalid afterwards. The growth is charged to
// the body's own account.
void value::reserve_elements(uint32_t n) {
  if (n <= body_->capacity) return;
  uint32_t cap = grown_capacity(body_->capacity, n);
  body_->elements = grow_storage(body_->account, body_->elements, body_->capacity, cap);
  body_->capacity = cap;
}

// Keeps the two summaries that copying, freeing and the nesting check rely on. They are only
// raised here: storing an array of depth 2 makes this one at least 3 deep.
void value::note_element_stored(const value& element) {
  if (element.is_array()) {
    body_->holds_arrays = true;
    uint32_t d = element.body_->depth + 1u;
    if (d > body_->depth) body_->depth = static_cast<uint16_t>(d);
  }
}

// Depth and storage are checked before anything is written, so a throw leaves the contents as they
// were. The body must not be shared, and the argument must not lie in this array's own storage,
// which the reserve may move.
void value::push_element(const value& element) {
  if (element.is_array()) check_depth(element.body_->depth + 1u);
  reserve_elements(body_->length + 1);
  new (&body_->elements[body_->length]) value(element);
  ++body_->length;
  note_element_stored(element);
}

void value::push_element(value&& element) {
  if (element.is_array()) check_depth(element.body_->depth + 1u);
  reserve_elements(body_->length + 1);
  value* slot = &body_->elements[body_->length];
  new (slot) value(std::move(element));
  ++body_->length;
  // Reads the slot, because the argument has been moved from.
  note_element_stored(*slot);
}

void value::append(type_data* array_type, const value& element) {
  value e = element;  // holds the element even when it is this very array
  if (tag_ != kArrayTag) {
    become_empty_array(array_type, 0);
  } else {
    // When an array is appended to itself, e is a second holder of the body. This handle then gets
    // its own copy and e keeps the old one, so no array comes to contain itself.
    make_unique();
  }
  push_element(std::move(e));
  // Set after the push, so an array that began empty under another type takes on the caller's.
  body_->type = array_type;
}

void value::concatenate(const value& other) {
  if (!other.is_array()) return;
  value src = other;  // a concatenation with itself copies first (the body is shared then)
  if (tag_ != kArrayTag) {
    become_empty_array(src.body_->type, 0);
  } else {
    make_unique();
  }
  value_body* s = src.body_;
  // An empty array has no element type worth keeping and takes that of the other side, even when
  // that is empty too.
  if (body_->length == 0) body_->type = s->type;
  if (s->length == 0) return;
  reserve_elements(body_->length + s->length);
  count_work(s->length);
  // Worked out after the reserve, which may have moved the storage.
  value* dst = body_->elements + body_->length;
  if (s->holds_arrays) {
    for (uint32_t i = 0; i < s->length; ++i) new (&dst[i]) value(s->elements[i]);
    body_->holds_arrays = true;
  } else {
    std::memcpy(static_cast<void*>(dst), s->elements, s->length * sizeof(value));
  }
  body_->length += s->length;
  // The elements join at the same level, so the depth is the larger of the two and not one more.
  if (s->depth > body_->depth) body_->depth = s->depth;
}

// Replaces the contents inside the existing body, so all handles that share it see the change,
// whereas a plain assignment would rebind this handle alone. If either side is no array, it falls
// back to that assignment.
void value::assign_content(const value& source) {
  if (tag_ != kArrayTag || !source.is_array()) {
    *this = source;
    return;
  }
  if (source.body_ == body_) return;
  // Keeps the source body alive: the source may be an element of this very array, which is
  // destroyed below.
  value src = source;
  value_body* b = body_;
  value_body* s = src.body_;
  value* fresh = nullptr;
  // The new elements are ready before the old ones go, so a limit error changes nothing. For that
  // time the account needs room for both.
  if (s->length > 0) fresh = grow_storage(b->account, nullptr, 0, s->length);
  for (uint32_t i = 0; i < s->length; ++i) new (&fresh[i]) value(s->elements[i]);
  if (b->holds_arrays) {
    for (uint32_t i = 0; i < b->length; ++i) b->elements[i].~value();
  }
  release_storage(b);
  b->elements = fresh;
  b->capacity = s->length;
  b->length = s->length;
  b->type = s->type;
  b->depth = s->depth;
  b->holds_arrays = s->holds_arrays;
}

namespace {

bool is_string_type(const type_data* t) {
  return t != nullptr && t->kind == type_data::tk_array && t->element != nullptr &&
         t->element->kind == type_data::tk_char;
}

// A conversion of a huge shared array tree stops growing its text here: the result is only ever
// shown or parsed, and a runaway script must not take the process down through it.
constexpr size_t kMaxConvertedText = size_t{1} << 24;

// Writes a value as text, going into arrays recursively: an array of the reals 1 and 2 gives
// "[1.000000,2.000000]", while a string appears as its bare characters. The cap is tested between
// elements, not inside a string or a number.
void append_text(const value& v, wide_string& out, size_t cap) {
  if (out.size() >= cap) return;
  type_data* t = v.get_type();
  if (t == nullptr) {
    out += u"(VOID)";
    return;
  }
  switch (t->kind) {
    case type_data::tk_real: {
      std::string s = format_real(v.real_payload());
      out.append(s.begin(), s.end());
      return;
    }
    case type_data::tk_char:
      out += v.char_payload();
      return;
    case type_data::tk_boolean:
      out += v.boolean_payload() ? u"true" : u"false";
      return;
    case type_data::tk_array: {
      uint32_t n = v.length_as_array();
      if (is_string_type(t)) {
        for (uint32_t i = 0; i < n; ++i) out += v.index_as_array(i).as_char();
        return;
      }
      out += u'[';
      for (uint32_t i = 0; i < n && out.size() < cap; ++i) {
        if (i > 0) out += u',';
        append_text(v.index_as_array(i), out, cap);
      }
      out += u']';
      return;
    }
    default:
      out += u"(INTERNAL-ERROR)";
      return;
  }
}

}  // namespace

double value::as_real_other() const {
  type_data* t = get_type();
  if (t == nullptr) return 0.0;
  switch (t->kind) {
    case type_data::tk_real:
      return real_;
    case type_data::tk_char:
      return static_cast<double>(ch_);
    case type_data::tk_boolean:
      return bool_ ? 1.0 : 0.0;
    case type_data::tk_array:
      // Reads the number at the start of a string; text without one gives 0. Other arrays count as
      // 0.
      if (is_string_type(t)) return parse_real(to_mbcs(as_string()));
      return 0.0;
    default:
      return 0.0;
  }
}

bool value::as_boolean() const {
  type_data* t = get_type();
  if (t == nullptr) return false;
  switch (t->kind) {
    case type_data::tk_real:
      return real_ != 0.0;  // NaN counts as true
    case type_data::tk_char:
      return ch_ != 0;
    case type_data::tk_boolean:
      return bool_;
    case type_data::tk_array:
      // Any array with elements is true, so the string "false" is true as well.
      return body_->length != 0;
    default:
      return false;
  }
}

char16_t value::as_char() const {
  type_data* t = get_type();
  if (t == nullptr) return 0;
  switch (t->kind) {
    case type_data::tk_real:
      return static_cast<char16_t>(static_cast<uint32_t>(real_to_int32(real_)) & 0xFFFFu);
    case type_data::tk_char:
      return ch_;
    case type_data::tk_boolean:
      // A boolean becomes the digit character, not the number: true gives '1', which as a real
      // would be 49.
      return bool_ ? u'1' : u'0';
    default:
      return 0;
  }
}

wide_string value::as_string() const {
  // A conversion that the work limit cuts short stops one character past it, and then throws.
  const uint64_t left = get_work_left();
  // With 10 units left the cap is 11, so the charge below goes over the limit and throws instead
  // of returning shortened text. The comparison also keeps the value for "no limit" away from the
  // cast and the addition.
  const size_t cap = left < kMaxConvertedText ? static_cast<size_t>(left) + 1 : kMaxConvertedText;
  wide_string out;
  append_text(*this, out, cap);
  count_work(out.size());
  return out;
}

// ---- text and number helpers ------------------------------------------------------------------

std::string to_mbcs(const wide_string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    // One element stands for one byte, so a larger value cannot be written, and the fixed text
    // replaces the whole result.
    if (c > 255) return "(BAD-DATA)";
    out += static_cast<char>(static_cast<unsigned char>(c));
  }
  return out;
}

wide_string to_wide(const std::string& text) {
  wide_string out;
  out.reserve(text.size());
  // The cast through unsigned char prevents sign extension: byte 0x82 becomes 0x0082 and not
  // 0xFF82.
  for (char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

std::string format_real(double x) {
  // Longest "%f" text of a double: sign, 309 digits, point and six decimals.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), x, std::chars_format::fixed, 6);
  // to_chars writes no closing NUL, so the end comes from its result. It ignores the locale: 1.5
  // is "1.500000" everywhere.
  return std::string(buffer, result.ptr);
}

double parse_real(const std::string& text) {
  // Created on first use and kept, so that a process locale with a decimal comma does not change
  // how scripts read numbers.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return strtod_l(text.c_str(), nullptr, c_locale);
}

}  // namespace kw
