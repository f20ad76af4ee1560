#include "script/kw_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using kw::value;
using kw::wide_string;

class KwValue : public ::testing::Test {
 protected:
  kw::script_type_manager types;
  kw::type_data* real() { return types.get_real_type(); }
  value real_array(std::initializer_list<double> xs) {
    value a = value::new_array(types.get_array_type(real()));
    for (double x : xs) a.append(types.get_array_type(real()), value(real(), x));
    return a;
  }
  std::string text(const value& v) { return kw::to_mbcs(v.as_string()); }
};

TEST_F(KwValue, TypeManagerMakesFixedTypesFirstAndOneArrayTypePerElement) {
  const auto& list = types.get_types();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(&list[0], types.get_real_type());
  EXPECT_EQ(&list[1], types.get_char_type());
  EXPECT_EQ(&list[2], types.get_boolean_type());
  EXPECT_EQ(&list[3], types.get_string_type());
  EXPECT_EQ(types.get_string_type()->element, types.get_char_type());
  EXPECT_EQ(types.get_array_type(types.get_char_type()), types.get_string_type());
  kw::type_data* a = types.get_array_type(real());
  EXPECT_EQ(types.get_array_type(real()), a);
  EXPECT_EQ(a->kind, kw::type_data::tk_array);
  EXPECT_NE(types.get_array_type(a), a);
}

TEST_F(KwValue, TextConversions) {
  struct row {
    value v;
    const char* expected;
  };
  const row rows[] = {
      {value(), "(VOID)"},
      {value(real(), 0.5), "0.500000"},
      {value(real(), -2.0), "-2.000000"},
      {value(real(), 1.0), "1.000000"},
      {value(real(), -0.0), "-0.000000"},
      {value(real(), std::numeric_limits<double>::infinity()), "inf"},
      {value(types.get_boolean_type(), true), "true"},
      {value(types.get_boolean_type(), false), "false"},
      {value(types.get_char_type(), u'A'), "A"},
      {real_array({1, 2}), "[1.000000,2.000000]"},
      {real_array({}), "[]"},
      {value(types.get_string_type(), u""), ""},
      {value(types.get_string_type(), u"abc"), "abc"},
  };
  for (const row& r : rows) EXPECT_EQ(text(r.v), r.expected);
  // Arrays of arrays, and of strings.
  value nested = value::new_array(types.get_array_type(types.get_array_type(real())));
  nested.append(nested.get_type(), real_array({1}));
  nested.append(nested.get_type(), real_array({}));
  EXPECT_EQ(text(nested), "[[1.000000],[]]");
  value strings = value::new_array(types.get_array_type(types.get_string_type()));
  strings.append(strings.get_type(), value(types.get_string_type(), u"ab"));
  EXPECT_EQ(text(strings), "[ab]");
}

TEST_F(KwValue, HugeRealsPrintInFull) {
  std::string t = text(value(real(), 1e308));
  EXPECT_EQ(t.size(), 309u + 7u);
  EXPECT_EQ(t.substr(0, 3), "100");
  EXPECT_EQ(t.substr(t.size() - 7), ".000000");
  EXPECT_EQ(text(value(real(), -std::numeric_limits<double>::max())).size(), 1u + 309u + 7u);
}

TEST_F(KwValue, NumberConversions) {
  EXPECT_EQ(value(types.get_string_type(), u"12.5abc").as_real(), 12.5);
  EXPECT_EQ(value(types.get_string_type(), u"abc").as_real(), 0.0);
  EXPECT_EQ(value(types.get_string_type(), u"  -3.5e2x").as_real(), -350.0);  // as atof reads it
  EXPECT_EQ(value(types.get_char_type(), u'A').as_real(), 65.0);
  EXPECT_EQ(value(types.get_boolean_type(), true).as_real(), 1.0);
  EXPECT_EQ(value().as_real(), 0.0);
  EXPECT_EQ(real_array({5}).as_real(), 0.0);

  EXPECT_EQ(value(real(), 65.9).as_char(), u'A');
  EXPECT_EQ(value(real(), -1.0).as_char(), 0xFFFF);
  EXPECT_EQ(value(real(), -65.9).as_char(), static_cast<char16_t>(-65 & 0xFFFF));
  EXPECT_EQ(value(real(), std::nan("")).as_char(), 0);
  EXPECT_EQ(value(types.get_boolean_type(), true).as_char(), u'1');
  EXPECT_EQ(value(types.get_boolean_type(), false).as_char(), u'0');
  EXPECT_EQ(value(types.get_string_type(), u"9").as_char(), 0);

  EXPECT_FALSE(real_array({}).as_boolean());
  EXPECT_TRUE(real_array({0}).as_boolean());
  EXPECT_TRUE(value(real(), std::nan("")).as_boolean());
  EXPECT_FALSE(value(real(), 0.0).as_boolean());
  EXPECT_FALSE(value(types.get_char_type(), u'\0').as_boolean());
  EXPECT_FALSE(value().as_boolean());
}

TEST_F(KwValue, IntegerConversionKeepsTheLow32Bits) {
  EXPECT_EQ(kw::real_to_int32(3000000000.0), -1294967296);
  EXPECT_EQ(kw::real_to_int32(-2.9), -2);
  EXPECT_EQ(kw::real_to_int32(std::nan("")), 0);
  EXPECT_EQ(kw::real_to_int32(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(kw::real_to_int32(1e19), 0);
  EXPECT_EQ(kw::real_to_int32(4294967301.0), 5);
}

TEST_F(KwValue, ByteTextConversionsMapOneBytePerChar) {
  std::string bytes = "\x83\x4E\x81\x60z";  // code page 932 text: two double-byte characters
  wide_string w = kw::to_wide(bytes);
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[0], 0x83);
  EXPECT_EQ(w[4], u'z');
  EXPECT_EQ(kw::to_mbcs(w), bytes);
  wide_string bad = u"ab";
  bad += static_cast<char16_t>(256);
  EXPECT_EQ(kw::to_mbcs(bad), "(BAD-DATA)");
  EXPECT_EQ(kw::to_mbcs(u"\xFF"), "\xFF");
}

TEST_F(KwValue, CopiesShareUntilWritten) {
  value a = real_array({1, 2});
  value b = a;
  EXPECT_EQ(a.reference_count(), 2);
  EXPECT_EQ(a.body(), b.body());
  b.append(b.get_type(), value(real(), 3.0));
  EXPECT_EQ(text(a), "[1.000000,2.000000]");
  EXPECT_EQ(text(b), "[1.000000,2.000000,3.000000]");
  EXPECT_EQ(a.reference_count(), 1);

  value& same = a;
  a = same;  // self-assignment keeps the count
  EXPECT_EQ(a.reference_count(), 1);
  EXPECT_EQ(text(a), "[1.000000,2.000000]");

  value c = a;
  c.set_real(real(), 7.0);
  EXPECT_EQ(text(a), "[1.000000,2.000000]");
  EXPECT_EQ(text(c), "7.000000");

  value d = a;
  d.concatenate(a);
  EXPECT_EQ(text(d), "[1.000000,2.000000,1.000000,2.000000]");
  EXPECT_EQ(text(a), "[1.000000,2.000000]");
  value e = a;
  e.append(types.get_array_type(e.get_type()), e);  // an array appended to a copy of itself
  EXPECT_EQ(e.length_as_array(), 3u);
  EXPECT_EQ(text(a), "[1.000000,2.000000]");
}

TEST_F(KwValue, ConcatenateIntoEmptyTakesTheOtherType) {
  value empty = value::new_array(types.get_string_type());
  empty.concatenate(real_array({1}));
  EXPECT_EQ(empty.get_type(), types.get_array_type(real()));
  value a = real_array({1});
  a.concatenate(value::new_array(types.get_string_type()));
  EXPECT_EQ(a.get_type(), types.get_array_type(real()));
  EXPECT_EQ(text(a), "[1.000000]");
}

TEST_F(KwValue, AssignContentChangesTheSharedBody) {
  value a = real_array({1});
  value b = a;
  a.assign_content(real_array({4, 5}));
  EXPECT_EQ(text(b), "[4.000000,5.000000]");
}

TEST_F(KwValue, ArrayStorageIsCountedAndLimited) {
  size_t before = kw::get_live_array_elements();
  {
    value a = real_array({1, 2, 3, 4, 5});
    EXPECT_EQ(kw::get_live_array_elements() - before, 8u);  // capacity 4, then 8
  }
  EXPECT_EQ(kw::get_live_array_elements(), before);
  size_t old_limit = kw::get_array_element_limit();
  kw::set_array_element_limit(before + 16);
  value a = real_array({});
  EXPECT_THROW(
      for (int i = 0; i < 100; ++i) a.append(a.get_type(), value(real(), double(i))),
      kw::script_limit_error);
  EXPECT_EQ(a.length_as_array(), 16u);  // nothing was lost when the limit refused to grow it
  kw::set_array_element_limit(old_limit);
}

TEST_F(KwValue, NestingDeeperThanTheLimitIsRefused) {
  value v = real_array({1});
  kw::type_data* t = v.get_type();
  for (uint32_t d = 1; d < kw::kMaxArrayNesting; ++d) {
    t = types.get_array_type(t);
    value outer = value::new_array(t);
    outer.append(t, v);
    v = outer;
  }
  EXPECT_EQ(v.depth(), kw::kMaxArrayNesting);
  value outer = value::new_array(types.get_array_type(t));
  EXPECT_THROW(outer.append(outer.get_type(), v), kw::script_limit_error);
}

TEST(KwNumbers, FormatAndParseInTheCLocale) {
  EXPECT_EQ(kw::format_real(3.25), "3.250000");
  EXPECT_EQ(kw::format_real(0.0000004), "0.000000");
  EXPECT_EQ(kw::format_real(0.0000005), "0.000000");  // the double just below 5e-7
  EXPECT_EQ(kw::format_real(2.5e-6), "0.000003");
  EXPECT_EQ(kw::parse_real("0x10"), 16.0);
  EXPECT_EQ(kw::parse_real("+7.5"), 7.5);
  EXPECT_EQ(kw::parse_real(""), 0.0);
}

}  // namespace
