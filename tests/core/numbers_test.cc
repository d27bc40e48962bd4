// The number rules: double <-> text under a locale's separator, and checked 16-bit arithmetic.
#include "core/frame/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "core/frame/conversions.h"
#include "core/frame/runtime_error.h"

namespace quorvane::frame {
namespace {

// One row of the writing table: value, written with separator, must come out as exactly text.
struct ToTextCase {
  double value;
  const char* separator;
  const char* text;
};

// clang-format off
const ToTextCase kToText[] = {
    {0.0,                    ".", "0"},
    {-0.0,                   ".", "0"},
    {1.0,                    ".", "1"},
    {-1.0,                   ".", "-1"},
    {0.5,                    ".", "0.5"},
    {0.5,                    ",", "0,5"},
    {-2.25,                  ",", "-2,25"},
    {1.0 / 3.0,              ".", "0.333333333333333"},
    {2.0 / 3.0,              ".", "0.666666666666667"},
    {0.1 + 0.2,              ".", "0.3"},
    {123456789012345.0,      ".", "123456789012345"},
    {999999999999999.0,      ".", "999999999999999"},
    {1e15,                   ".", "1E+15"},
    {1234567890123456.0,     ".", "1.23456789012346E+15"},
    {999999999999999.9,      ".", "1E+15"},
    {1e100,                  ".", "1E+100"},
    {-1.5e20,                ",", "-1,5E+20"},
    {0.00001,                ".", "0.00001"},
    {0.0000123,              ".", "0.0000123"},
    {0.000001,               ".", "1E-06"},
    {1.5e-7,                 ",", "1,5E-07"},
    {-4.9e-324,              ".", "-4.94065645841247E-324"},
    {100.0,                  ".", "100"},
    {12345.678,              ".", "12345.678"},
};
// clang-format on

TEST(DoubleToText, WritesFifteenDigitsWithTheLocaleSeparator) {
  // The table pins where plain digits give way to an exponent. 999999999999999.0 has fifteen
  // digits and stays plain, but 999999999999999.9 rounds up to sixteen and becomes 1E+15, so the
  // form follows the rounded value. At the small end 0.00001 stays plain and 0.000001 becomes
  // 1E-06, with the exponent padded to two digits. Negative zero loses its sign.
  for (const ToTextCase& c : kToText) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DoubleToText(c.value, c.separator), c.text);
  }
}

// Keeping fifteen significant digits shifts a value by at most 5 parts in 1e15, so a relative
// tolerance of 1e-14 accepts that rounding but not a lost digit. The last value also sends the
// exponent form through the reader.
TEST(DoubleToText, ReadsBackAsTheRoundedValue) {
  // The checksum's text must read as a number again, under the separator that wrote it.
  for (double v : {std::sin(1001.0), -std::sin(2000.0), 1.0 / 7.0, 6.02214076e23}) {
    SCOPED_TRACE(v);
    for (const char* sep : {".", ","}) {
      std::optional<double> back = TextToDouble(DoubleToText(v, sep), sep);
      // Fatal on purpose, because the next line dereferences the optional.
      ASSERT_TRUE(back.has_value());
      EXPECT_NEAR(*back, v, std::fabs(v) * 1e-14);
    }
  }
}

// One row of the reading table; nullopt as value means the text must be refused under that
// separator.
struct ToDoubleCase {
  const char* text;
  const char* separator;
  std::optional<double> value;
};

// clang-format off
const ToDoubleCase kToDouble[] = {
    {"10",        ".", 10.0},
    {" 2 ",       ".", 2.0},
    {"\t7\t",     ".", 7.0},
    {"-3",        ".", -3.0},
    {"+4",        ".", 4.0},
    {"1.5",       ".", 1.5},
    {"1,5",       ",", 1.5},
    {".5",        ".", 0.5},
    {"5.",        ".", 5.0},
    {"1e3",       ".", 1000.0},
    {"1E-2",      ".", 0.01},
    {"2.5E+1",    ".", 25.0},
    {"0,841470984807897", ",", 0.841470984807897},
    {"",          ".", std::nullopt},
    {" ",         ".", std::nullopt},
    {"abc",       ".", std::nullopt},
    {"1.2.3",     ".", std::nullopt},
    {"1,5",       ".", std::nullopt},
    {"1.5",       ",", std::nullopt},
    {".",         ".", std::nullopt},
    {"-",         ".", std::nullopt},
    {"1e",        ".", std::nullopt},
    {"e5",        ".", std::nullopt},
    {"1e+",       ".", std::nullopt},
    {"- 1",       ".", std::nullopt},
    {"0x10",      ".", std::nullopt},
    {"12abc",     ".", std::nullopt},
    {"1e999",     ".", std::nullopt},
};
// clang-format on

TEST(TextToDouble, AcceptsOnlyWellFormedNumbers) {
  // Blanks and tabs around a number are dropped, but one inside it, as in "- 1", makes it invalid.
  // A separator other than the given one is refused rather than skipped, so "1,5" under "." is
  // neither 15 nor 1. "1e999" is well formed but too large for a double, and gives nullopt instead
  // of infinity.
  for (const ToDoubleCase& c : kToDouble) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" with " + c.separator);
    EXPECT_EQ(TextToDouble(c.text, c.separator), c.value);
  }
}

TEST(Int16, OverflowIsReportedNeverWrapped) {
  EXPECT_EQ(AddInt16(32766, 1), int16_t{32767});
  EXPECT_EQ(AddInt16(32767, 1), std::nullopt);
  EXPECT_EQ(AddInt16(-32768, -1), std::nullopt);
  // 181 * 181 = 32761 is the largest square that fits; 182 * 181 = 32942 is already past 32767.
  EXPECT_EQ(MultiplyInt16(181, 181), int16_t{32761});
  EXPECT_EQ(MultiplyInt16(182, 181), std::nullopt);
  EXPECT_EQ(MultiplyInt16(-32768, 1), int16_t{-32768});
  // The negative range is one longer than the positive, so negating -32768 gives 32768, which does
  // not fit.
  EXPECT_EQ(MultiplyInt16(-32768, -1), std::nullopt);
  EXPECT_EQ(ToInt16(-32768), int16_t{-32768});
  EXPECT_EQ(ToInt16(32768), std::nullopt);
  // The low 16 bits of this value are all zero, so a range check made after narrowing would accept
  // it as 0.
  EXPECT_EQ(ToInt16(std::numeric_limits<int64_t>::min()), std::nullopt);
}

TEST(CheckedInt16, RaisesTheOverflowErrorNamingTheOperation) {
  EXPECT_EQ(CheckedAdd(1, 2, "x"), 3);
  try {
    // The sum has to be formed in a wider type, since the message quotes 32768, a value that 16
    // bits cannot hold.
    CheckedAdd(32767, 1, "AdTicks + 1");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), kOverflow);
    EXPECT_EQ(e.description(),
              "Overflow: AdTicks + 1 = 32768 leaves the 16-bit range -32768 to 32767");
  }
  try {
    CheckedInt16(40000, "the row count of ADS");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), kOverflow);
    // Only the part built from the caller's label and the value is compared here; the full wording
    // is pinned by the case above.
    EXPECT_NE(e.description().find("the row count of ADS = 40000"), std::string::npos);
  }
}

TEST(TextToNumber, RaisesTypeMismatchNamingTheText) {
  NumberFormat comma{","};
  EXPECT_EQ(TextToNumber("2,5", comma, "x"), 2.5);
  try {
    // The point is a valid number elsewhere, so this shows that the format passed in decides, and
    // that the caller's label ends up in the message.
    TextToNumber("2.5", comma, "the text of HiddenInterval");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), kTypeMismatch);
    EXPECT_EQ(e.description(),
              "Type mismatch: \"2.5\" is not a number (the text of HiddenInterval)");
  }
  EXPECT_EQ(NumberToText(-0.25, comma), "-0,25");
}

}  // namespace
}  // namespace quorvane::frame
