// A value as a bound field shows it, as a handler converts it, and as a condition.
#include "core/data/value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/frame/runtime_error.h"

namespace quorvane::data {
namespace {

// One value, the decimal separator it is shown with, and the text expected.
struct DisplayCase {
  Value value;
  const char* separator;
  const char* text;
};

TEST(DisplayText, WholeNumbersAsDigitsOthersByTheDoubleConversion) {
  // clang-format off
  const DisplayCase kCases[] = {
      {Null{},                    ".", ""},
      {std::string("as is  "),    ".", "as is  "},
      {std::string(""),           ".", ""},
      {int64_t{0},                ".", "0"},
      {int64_t{32767},            ".", "32767"},
      {int64_t{-12},              ",", "-12"},
      {int64_t{1234567890123456}, ".", "1234567890123456"},  // digits, never an exponent
      {2.5,                       ".", "2.5"},
      {2.5,                       ",", "2,5"},
      {3.0,                       ".", "3"},
      {1e20,                      ".", "1E+20"},
      {true,                      ".", "True"},
      {false,                     ".", "False"},
  };
  // clang-format on
  for (const DisplayCase& c : kCases) {
    SCOPED_TRACE(c.text);
    // The separator matters only where there is a fraction: 2.5 with "," gives "2,5", while -12
    // with "," stays "-12".
    EXPECT_EQ(DisplayText(c.value, frame::NumberFormat{c.separator}), c.text);
  }
}

// A Currency counts ten-thousandths: 123456 is 12.3456 and becomes a double, whereas -50000
// divides evenly and becomes the whole number -5. A stored 7.0 stays a double all the same, and
// bytes come back as Null.
TEST(FromCell, KeepsWholeNumbersApartFromDoubles) {
  jet::Column column;
  EXPECT_EQ(FromCell(jet::Value(int64_t{7}), column), Value(int64_t{7}));
  EXPECT_EQ(FromCell(jet::Value(7.0), column), Value(7.0));
  EXPECT_EQ(FromCell(jet::Value(jet::Currency{123456}), column), Value(12.3456));
  EXPECT_EQ(FromCell(jet::Value(jet::Currency{-50000}), column), Value(int64_t{-5}));
  EXPECT_EQ(FromCell(jet::Value(jet::Null{}), column), Value(Null{}));
  EXPECT_EQ(FromCell(jet::Value(std::string("x")), column), Value(std::string("x")));
  EXPECT_EQ(FromCell(jet::Value(jet::Bytes{1, 2}), column), Value(Null{}));
}

TEST(ToText, NullIsAnInvalidUseOfNull) {
  EXPECT_EQ(ToText(std::string("http://a"), {}, "BoundText"), "http://a");
  // Caught by hand because both the number and the description are checked; FAIL ends the test
  // when nothing is thrown.
  try {
    ToText(Null{}, {}, "the bound value of ChatSelecter");
    FAIL() << "no error";
  } catch (const frame::RuntimeError& e) {
    EXPECT_EQ(e.number(), frame::kInvalidUseOfNull);
    EXPECT_EQ(e.description(),
              "Invalid use of Null: the bound value of ChatSelecter is Null, not a text");
  }
}

// On whole numbers Not flips every bit: 0 becomes -1, -1 becomes 0, and 1 becomes -2, which still
// counts as true. A text is converted first: "true" acts as the Boolean, "2" as a number, and
// "maybe" is neither and throws.
TEST(Not, FollowsTheLanguagesRulesAndNullCountsAsFalse) {
  const frame::NumberFormat f;
  EXPECT_EQ(Not(true, f, "x"), Value(false));
  EXPECT_EQ(Not(false, f, "x"), Value(true));
  EXPECT_EQ(Not(Null{}, f, "x"), Value(Null{}));
  // Null passes through Not unchanged, so a condition on a Null value fails and so does its
  // negation.
  EXPECT_FALSE(IsTrue(Not(Null{}, f, "x"), f, "x"));
  EXPECT_EQ(Not(int64_t{0}, f, "x"), Value(int64_t{-1}));
  EXPECT_EQ(Not(int64_t{-1}, f, "x"), Value(int64_t{0}));
  EXPECT_TRUE(IsTrue(Not(int64_t{1}, f, "x"), f, "x"));  // Not 1 is -2: true
  EXPECT_EQ(Not(std::string("true"), f, "x"), Value(false));
  EXPECT_THROW(Not(std::string("maybe"), f, "x"), frame::RuntimeError);
  EXPECT_TRUE(IsTrue(std::string("2"), f, "x"));
  EXPECT_FALSE(IsTrue(std::string("False"), f, "x"));
}

}  // namespace
}  // namespace quorvane::data
