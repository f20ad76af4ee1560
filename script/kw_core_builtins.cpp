/*
 * Implements the operators and basic functions of the script language on the machine's values:
 * real arithmetic, ordering, and reading, cutting and joining arrays, with a closing table that
 * ties script names to them. A call reads its operands from argv, writes its answer through result
 * and hands that same pointer back. The argument count is ignored, so argv must hold as many
 * values as the function's table row states. Failures are raised on the machine and leave a void
 * result; the recursive helpers for nested arrays report failure to their caller, which then
 * clears result itself.
 */
#include "script/kw_core_builtins.h"

#include <algorithm>
#include <cmath>

#include "script/kw_machine.h"
#include "script/kw_messages.h"

namespace kw {
namespace core {

namespace {

type_data* real_type(script_machine* m) { return m->get_type_manager()->get_real_type(); }
type_data* boolean_type(script_machine* m) { return m->get_type_manager()->get_boolean_type(); }

// Takes the type from the machine rather than from an operand, so the answer is a real even where
// as_real converted something else.
value* set_real(value* result, script_machine* m, double x) {
  *result = value(real_type(m), x);
  return result;
}

// Hands result back so that a caller can raise the error, clear the value and leave in one return
// statement.
value* fail(value* result, script_machine* m, msg id) {
  m->raise_error(text(id));
  *result = value();
  return result;
}

// Whole when the real equals its integer conversion (truncated to 64 bits, low 32 bits kept).
bool whole(double x, int32_t* out) {
  *out = real_to_int32(x);
  // The round trip back to double exposes any loss: 2.5 becomes 2 and differs, 4294967297 keeps
  // its low 32 bits as 1 and differs, and NaN equals nothing. Use *out as an index only after a
  // true return.
  return x == static_cast<double>(*out);
}

// Element visits one comparison may make: two huge array trees that share their parts compare
// in bounded time (the script gets an error instead of a hang).
constexpr uint64_t kMaxCompareVisits = uint64_t{1} << 24;

// Lies outside the -1, 0 and 1 of a real comparison, so the recursion can pass it up through the
// same nonzero test that ends on a difference.
enum { compare_failed = 2 };

// max_visits: kMaxCompareVisits, or less when the work limit leaves less; past the latter the
// comparison fails without an error of its own, and the count of its visits throws.
int compare_values(script_machine* m, const value& a, const value& b, uint64_t* visits,
                   uint64_t max_visits) {
  type_data* t = a.get_type();
  // Types are matched by pointer, and a void value has a null type, so void against a typed value
  // is an error too.
  if (t != b.get_type()) {
    m->raise_error(text(msg::compare_types));
    return compare_failed;
  }
  if (t == nullptr) return 0;  // two void values: nothing tells them apart
  switch (t->kind) {
    case type_data::tk_real:
      return compare_reals(a.real_payload(), b.real_payload());
    case type_data::tk_char:
      return a.char_payload() < b.char_payload() ? -1 : (a.char_payload() > b.char_payload() ? 1 : 0);
    case type_data::tk_boolean:
      // False orders before true: true against false gives 1.
      return a.boolean_payload() == b.boolean_payload() ? 0 : (a.boolean_payload() ? 1 : -1);
    case type_data::tk_array: {
      // Two values sharing one body are equal without a walk, which costs no visits.
      if (a.body() == b.body()) return 0;
      uint32_t na = a.length_as_array();
      uint32_t nb = b.length_as_array();
      uint32_t n = na < nb ? na : nb;
      for (uint32_t i = 0; i < n; ++i) {
        // The counter is shared by all levels of the recursion, so nested elements draw on the
        // same allowance. Counting before the test leaves it at max_visits + 1 when the limit
        // stops the walk.
        if (++*visits > max_visits) {
          if (max_visits == kMaxCompareVisits) m->raise_error(text(msg::compare_too_large));
          return compare_failed;
        }
        int r = compare_values(m, a.index_as_array(i), b.index_as_array(i), visits, max_visits);
        // The first unequal pair decides, so [1, 3] against [1, 2, 0] gives 1 whatever the
        // lengths; a failure leaves here as well.
        if (r != 0) return r;
      }
      // With an equal common part the shorter array comes first: [1, 2] against [1, 2, 0] gives
      // -1.
      return na < nb ? -1 : (na > nb ? 1 : 0);
    }
    default:
      return 0;
  }
}

// Element-wise sum or difference of two arrays of one type and length, recursively; false after
// raising the error.
bool add_values(script_machine* m, const value& a, const value& b, bool subtract, value* out) {
  if (!a.is_array()) {
    // The recursion ends here: the left operand is no array, so both sides are read as reals.
    double x = a.as_real();
    double y = b.as_real();
    *out = value(real_type(m), subtract ? x - y : x + y);
    return true;
  }
  if (a.get_type() != b.get_type()) {
    m->raise_error(text(msg::type_mismatch));
    return false;
  }
  uint32_t n = a.length_as_array();
  // Tested again at every depth, since arrays of one type can hold inner arrays of different
  // lengths: [[1, 2]] and [[1]] pass the outer test and fail on the inner one.
  if (n != b.length_as_array()) {
    m->raise_error(text(msg::length_mismatch));
    return false;
  }
  value r = value::new_array(a.get_type(), n);
  for (uint32_t i = 0; i < n; ++i) {
    value e;
    // Leaving early drops the partly built r; *out is assigned after the loop, so a failure never
    // exposes half a sum.
    if (!add_values(m, a.index_as_array(i), b.index_as_array(i), subtract, &e)) return false;
    r.push_element(std::move(e));
  }
  *out = std::move(r);
  return true;
}

value* step(value* result, script_machine* m, value* argv, int delta, msg array_error) {
  const value& a = argv[0];
  type_data* t = a.get_type();
  // The null test must come first because the switch below reads t->kind. Void therefore gets the
  // same message as an array.
  if (t == nullptr || t->kind == type_data::tk_array) return fail(result, m, array_error);
  switch (t->kind) {
    case type_data::tk_real:
      *result = value(t, a.real_payload() + delta);
      break;
    // The mask wraps within 16 bits: the successor of 0xFFFF is 0 and the predecessor of 0 is
    // 0xFFFF.
    case type_data::tk_char:
      *result = value(t, static_cast<char16_t>((a.char_payload() + delta) & 0xFFFF));
      break;
    // The operand's own value plays no part: a successor gives true and a predecessor gives false.
    default:
      *result = value(t, delta > 0);
      break;
  }
  return result;
}

}  // namespace

value* b_true(value* result, script_machine* m, int, value*) {
  *result = value(boolean_type(m), true);
  return result;
}

value* b_false(value* result, script_machine* m, int, value*) {
  *result = value(boolean_type(m), false);
  return result;
}

value* b_pi(value* result, script_machine* m, int, value*) {
  return set_real(result, m, 3.141592653589793);
}

value* length(value* result, script_machine* m, int, value* argv) {
  return set_real(result, m, static_cast<double>(argv[0].length_as_array()));
}

value* logical_not(value* result, script_machine* m, int, value* argv) {
  *result = value(boolean_type(m), !argv[0].as_boolean());
  return result;
}

value* negative(value* result, script_machine* m, int, value* argv) {
  return set_real(result, m, -argv[0].as_real());
}

value* predecessor(value* result, script_machine* m, int, value* argv) {
  return step(result, m, argv, -1, msg::predecessor_type);
}

value* successor(value* result, script_machine* m, int, value* argv) {
  return step(result, m, argv, 1, msg::successor_type);
}

value* round(value* result, script_machine* m, int, value* argv) {
  // Halves go up, not away from zero: 2.5 gives 3, while -2.5 gives floor(-2.0), which is -2.
  return set_real(result, m, std::floor(argv[0].as_real() + 0.5));
}

value* truncate(value* result, script_machine* m, int, value* argv) {
  double x = argv[0].as_real();
  // Cuts toward zero on both sides: 2.7 gives 2 and -2.7 gives -2.
  return set_real(result, m, x > 0 ? std::floor(x) : std::ceil(x));
}

value* ceil(value* result, script_machine* m, int, value* argv) {
  return set_real(result, m, std::ceil(argv[0].as_real()));
}

value* floor(value* result, script_machine* m, int, value* argv) {
  return set_real(result, m, std::floor(argv[0].as_real()));
}

value* absolute(value* result, script_machine* m, int, value* argv) {
  return set_real(result, m, std::fabs(argv[0].as_real()));
}

value* add(value* result, script_machine* m, int, value* argv) {
  // add_values leaves result untouched when it fails, so it is cleared here.
  if (!add_values(m, argv[0], argv[1], false, result)) *result = value();
  return result;
}

value* subtract(value* result, script_machine* m, int, value* argv) {
  if (!add_values(m, argv[0], argv[1], true, result)) *result = value();
  return result;
}

value* multiply(value* result, script_machine* m, int, value* argv) {
  return set_real(result, m, argv[0].as_real() * argv[1].as_real());
}

value* divide(value* result, script_machine* m, int, value* argv) {
  return set_real(result, m, argv[0].as_real() / argv[1].as_real());
}

value* remainder(value* result, script_machine* m, int, value* argv) {
  // fmod takes the sign of the dividend: -7 and 3 give -1, not 2.
  return set_real(result, m, std::fmod(argv[0].as_real(), argv[1].as_real()));
}

value* power(value* result, script_machine* m, int, value* argv) {
  return set_real(result, m, std::pow(argv[0].as_real(), argv[1].as_real()));
}

value* index(value* result, script_machine* m, int, value* argv) {
  const value& a = argv[0];
  if (!a.is_array()) return fail(result, m, msg::index_not_array);
  int32_t i;
  if (!whole(argv[1].as_real(), &i)) return fail(result, m, msg::has_fraction);
  // The negative test precedes the conversion to unsigned, which would turn -1 into a huge index.
  if (i < 0 || static_cast<uint32_t>(i) >= a.length_as_array()) return fail(result, m, msg::out_of_range);
  *result = a.index_as_array(static_cast<uint32_t>(i));
  return result;
}

bool check_index_write(script_machine* m, const value& array, const value& position) {
  if (!array.is_array()) {
    m->raise_error(text(msg::index_write_not_array));
    return false;
  }
  int32_t i;
  if (!whole(position.as_real(), &i)) {
    m->raise_error(text(msg::has_fraction));
    return false;
  }
  // An index equal to the length fails as well, so an element write cannot lengthen the array.
  if (i < 0 || static_cast<uint32_t>(i) >= array.length_as_array()) {
    m->raise_error(text(msg::out_of_range));
    return false;
  }
  return true;
}

// The check does not hand its index over, so the position is converted a second time; that is
// exact because the check has proved it whole.
value* index_write(value* result, script_machine* m, int, value* argv) {
  // The machine's element store runs check_index_write in place of this call and writes the
  // element itself; called on its own, index! reads like index.
  if (!check_index_write(m, argv[0], argv[1])) {
    *result = value();
    return result;
  }
  *result = argv[0].index_as_array(static_cast<uint32_t>(real_to_int32(argv[1].as_real())));
  return result;
}

value* slice(value* result, script_machine* m, int, value* argv) {
  const value& a = argv[0];
  if (!a.is_array()) return fail(result, m, msg::slice_not_array);
  int32_t s;
  int32_t e;
  if (!whole(argv[1].as_real(), &s)) return fail(result, m, msg::slice_start_fraction);
  if (!whole(argv[2].as_real(), &e)) return fail(result, m, msg::slice_end_fraction);
  // The range is half open: 1 to 3 yields elements 1 and 2, and s == e yields an empty array, even
  // at the very end. Since 0 <= s <= e holds by the last test, e converts to unsigned unchanged.
  if (s < 0 || s > e || static_cast<uint32_t>(e) > a.length_as_array())
    return fail(result, m, msg::out_of_range);
  value r = value::new_array(a.get_type(), static_cast<uint32_t>(e - s));
  for (int32_t i = s; i < e; ++i) r.push_element(a.index_as_array(static_cast<uint32_t>(i)));
  *result = std::move(r);
  return result;
}

value* erase(value* result, script_machine* m, int, value* argv) {
  const value& a = argv[0];
  if (!a.is_array()) return fail(result, m, msg::erase_not_array);
  int32_t at;
  if (!whole(argv[1].as_real(), &at)) return fail(result, m, msg::erase_fraction);
  uint32_t n = a.length_as_array();
  if (at < 0 || static_cast<uint32_t>(at) >= n) return fail(result, m, msg::out_of_range);
  // The bounds test has ruled out an empty array, so n - 1 cannot wrap.
  value r = value::new_array(a.get_type(), n - 1);
  for (uint32_t i = 0; i < n; ++i) {
    if (i != static_cast<uint32_t>(at)) r.push_element(a.index_as_array(i));
  }
  *result = std::move(r);
  return result;
}

value* append(value* result, script_machine* m, int, value* argv) {
  value& a = argv[0];
  const value& b = argv[1];
  if (!a.is_array()) return fail(result, m, msg::append_not_array);
  // A void element has no type an array could take.
  if (!b.has_data()) return fail(result, m, msg::type_mismatch);
  // An empty array accepts an element of any type; the array type is then taken from the new
  // element below.
  if (a.length_as_array() > 0 && a.get_type()->element != b.get_type())
    return fail(result, m, msg::type_mismatch);
  type_data* t = m->get_type_manager()->get_array_type(b.get_type());
  // The argument is popped after the call: when it holds its array alone, the array grows in
  // place (a copy no one could see is never made).
  value r;
  if (a.reference_count() == 1) {
    // This empties the argument, so every check that can fail has to stand before it.
    r = std::move(a);
  } else {
    r = a;
  }
  r.append(t, b);
  *result = std::move(r);
  return result;
}

value* concatenate(value* result, script_machine* m, int, value* argv) {
  value& a = argv[0];
  const value& b = argv[1];
  if (!a.is_array() || !b.is_array()) return fail(result, m, msg::concatenate_not_array);
  // Types need to match only when both sides have elements.
  if (a.length_as_array() > 0 && b.length_as_array() > 0 && a.get_type() != b.get_type())
    return fail(result, m, msg::type_mismatch);
  value r;
  // Concatenating an array with itself gives its body two holders, so the move is skipped and b
  // stays readable.
  if (a.reference_count() == 1) {
    r = std::move(a);
  } else {
    r = a;
  }
  r.concatenate(b);
  *result = std::move(r);
  return result;
}

value* compare(value* result, script_machine* m, int, value* argv) {
  uint64_t visits = 0;
  int r = compare_values(m, argv[0], argv[1], &visits,
                         std::min(kMaxCompareVisits, get_work_left()));
  // Must run before the failure return: with 1000 units of work left the walk stops at 1001 visits
  // without raising an error, and this call is what reports the overrun.
  count_work(visits);
  if (r == compare_failed) {
    *result = value();
    return result;
  }
  return set_real(result, m, r);
}

value* assert_(value* result, script_machine* m, int, value* argv) {
  // The message is converted only when the condition is false; the result is void either way.
  if (!argv[0].as_boolean()) m->raise_error(to_mbcs(argv[1].as_string()));
  *result = value();
  return result;
}

}  // namespace core

namespace {

// The core table, in registration order.
const builtin_entry kCoreTable[] = {
    {"true", core::b_true, 0},
    {"false", core::b_false, 0},
    {"pi", core::b_pi, 0},
    {"length", core::length, 1},
    {"not", core::logical_not, 1},
    {"negative", core::negative, 1},
    {"predecessor", core::predecessor, 1},
    {"successor", core::successor, 1},
    {"round", core::round, 1},
    {"trunc", core::truncate, 1},
    {"truncate", core::truncate, 1},
    {"ceil", core::ceil, 1},
    {"floor", core::floor, 1},
    {"absolute", core::absolute, 1},
    {"add", core::add, 2},
    {"subtract", core::subtract, 2},
    {"multiply", core::multiply, 2},
    {"divide", core::divide, 2},
    {"remainder", core::remainder, 2},
    {"power", core::power, 2},
    {"index", core::index, 2},
    {"index!", core::index_write, 2},
    {"slice", core::slice, 3},
    {"erase", core::erase, 2},
    {"append", core::append, 2},
    {"concatenate", core::concatenate, 2},
    {"compare", core::compare, 2},
    {"assert", core::assert_, 2},
};

}  // namespace

const builtin_entry* core_builtins() { return kCoreTable; }
// Derived from the array itself, so a new row needs no second edit here.
size_t core_builtin_count() { return sizeof(kCoreTable) / sizeof(kCoreTable[0]); }

}  // namespace kw
