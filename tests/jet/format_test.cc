// The canonical value forms: numbers as JavaScript prints them, dates as Access stores them,
// strings escaped as JSON.stringify escapes UTF-16, and the fixed-point types as mdb-reader
// writes them. Expected texts were printed by node, but for the dates before 1899-12-30, which
// node reads linearly where Access does not.
#include <cmath>
#include <limits>

#include "core/data/jet/jet.h"
#include "quorvane-db/dump_format.h"
#include "test_support.h"

namespace quorvane::jet::testing {
namespace {

// Each test gives fixed values to append functions and compares the complete text they leave
// behind. The first three use the printers for a single number, date or string. The fourth sends a
// small table through AppendTableDump, which also fixes the header line and the cell order. The
// last one, in quorvane::db, fills a BlockText and a std::string with the same pieces and expects
// equal text.
TEST(CanonicalForm, NumbersPrintAsJavaScriptDoes) {
  struct Case {
    double value;
    // The whole output, quotes included: finite numbers stand bare, while NaN and the infinities
    // become strings because JSON has no literal for them.
    const char* text;
  };
  // clang-format off
  const Case kCases[] = {
    {0.1, "0.1"},                       {static_cast<double>(0.1f), "0.10000000149011612"},
    {1e21, "1e+21"},                    {1e20, "100000000000000000000"},
    {1.5e-7, "1.5e-7"},                 {0.000001, "0.000001"},
    {5e-324, "5e-324"},                 {123.456, "123.456"},
    {1.7976931348623157e308, "1.7976931348623157e+308"},
    {-2.5e-10, "-2.5e-10"},             {1.2345678901234568e20, "123456789012345680000"},
    {1e-7, "1e-7"},                     {123e-20, "1.23e-18"},
    {-1234.5678, "-1234.5678"},         {9007199254740992.0, "9007199254740992"},
    {0.1 + 0.2, "0.30000000000000004"}, {static_cast<double>(3.4e38f), "3.3999999521443642e+38"},
    {-0.0, "0"},                        {0.0, "0"},
    {std::nan(""), "\"NaN\""},
    {std::numeric_limits<double>::infinity(), "\"Infinity\""},
    {-std::numeric_limits<double>::infinity(), "\"-Infinity\""},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string out;
    // Nonzero magnitudes from 1e-6 up to, but not including, 1e21 are written without an exponent:
    // 1e20 gives all 21 digits but 1e21 gives 1e+21, and 0.000001 stays plain but 1e-7 does not.
    db::AppendJsNumber(c.value, &out);
    EXPECT_EQ(out, c.text);
  }
}

// From 1899-12-30 on, mdb-reader's reading to the millisecond; before it, Access's: the whole
// days count back and the fraction is the time of day.
TEST(CanonicalForm, DatesReadAsAccessStoresThemInIsoText) {
  struct Case {
    double days;
    const char* text;
  };
  // clang-format off
  const Case kCases[] = {
    {0, "1899-12-30T00:00:00.000"},         {25569, "1970-01-01T00:00:00.000"},
    {-1.25, "1899-12-29T06:00:00.000"},     {2958465.5, "9999-12-31T12:00:00.000"},
    {-1, "1899-12-29T00:00:00.000"},        {-2.75, "1899-12-28T18:00:00.000"},
    {-0.5, "1899-12-30T12:00:00.000"},      {-0.000005787, "1899-12-30T00:00:00.500"},
    {-1.99999999, "1899-12-29T23:59:59.999"}, {-36522.5, "1800-01-01T12:00:00.000"},
    {2958466, "+010000-01-01T00:00:00.000"}, {-657435, "0099-12-31T00:00:00.000"},
    {-693594, "0000-12-31T00:00:00.000"},   {-700000.3, "-000017-06-18T07:12:00.000"},
    {36526.000005787, "2000-01-01T00:00:00.500"}, {45351.5733, "2024-02-29T13:45:33.120"},
    {35000.99999999, "1995-10-28T23:59:59.999"},
    {100000000, "+275690-09-11T00:00:00.000"},    {1e9, "Invalid Date"}, {-1e9, "Invalid Date"},
    {std::nan(""), "Invalid Date"},  {std::numeric_limits<double>::infinity(), "Invalid Date"},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string out;
    db::AppendDate(c.days, &out);
    EXPECT_EQ(out, c.text);
  }
}

TEST(CanonicalForm, StringsEscapeAsJsonStringify) {
  // Lone surrogates reach the printer as 3-byte generalised UTF-8 (ED A0 80 is U+D800).
  const std::string in = std::string("\0\x1f\"\\\b\t\n\f\r\x7f", 10) + "\xE2\x80\xA8" +
                         "\xED\xA0\x80" + "x" + "\xED\xB0\x80" + "\xF0\x9F\x98\x80/";
  std::string out;
  db::AppendJsonString(in, &out);
  // Control characters below 0x20 and lone surrogates are escaped; 0x7f, U+2028, the slash and the
  // complete emoji pass through. The x keeps the two surrogates from forming a pair.
  EXPECT_EQ(out,
            "\"\\u0000\\u001f\\\"\\\\\\b\\t\\n\\f\\r\x7f\xE2\x80\xA8\\ud800x\\udc00"
            "\xF0\x9F\x98\x80/\"");
}

TEST(CanonicalForm, FixedPointAndIdentifierTypes) {
  Table t;
  Column cur{"c", 0x05}, num2{"n", 0x10}, num0{"z", 0x10}, guid{"g", 0x0F}, bin{"b", 0x09};
  // The scale places the point: 12345 prints as 123.45 and 5 as 0.05. It is set before the columns
  // are copied into the table.
  num2.scale = 2;
  t.columns = {cur, num2, num0, guid, bin};
  Guid g;
  const uint8_t kGuid[16] = {0x67, 0x45, 0x23, 0x01, 0xab, 0x89, 0xef, 0xcd,
                             0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  std::copy(std::begin(kGuid), std::end(kGuid), g.bytes.begin());
  const auto numeric = [](bool negative, uint32_t low) {
    Numeric n;
    n.negative = negative;
    n.magnitude = {0, 0, 0, low};
    return n;
  };
  Numeric big;
  big.negative = true;
  big.magnitude = {0, 0x42, 0xed123b0b, 0xd8201bb2};  // stored 00000000 42000000 0b3b12ed b21b20d8
  // Cells run row by row, five to a row. Currency counts ten-thousandths, so -1 is -0.0001, and
  // INT64_MIN has no positive int64_t counterpart. A negative zero numeric keeps its sign, unlike
  // the double -0.0 above. Empty Bytes print as an empty string, Null as null.
  t.cells = {Currency{-1},
             numeric(false, 12345),
             numeric(false, 42),
             g,
             Bytes{0x00, 0xAB},
             Currency{INT64_MIN},
             numeric(true, 0),
             big,
             Null{},
             Bytes{},
             Currency{35000},
             numeric(false, 5),
             numeric(true, 0),
             Null{},
             Null{}};
  t.locations.resize(3);
  std::string out;
  db::AppendTableDump(t, &out);
  EXPECT_EQ(out,
            "[[\"c\",\"currency\"],[\"n\",\"numeric\"],[\"z\",\"numeric\"],[\"g\",\"repid\"],"
            "[\"b\",\"binary\"]]\n"
            "[\"-0.0001\",\"123.45\",\"42\",\"01234567-89ab-cdef-0123-456789abcdef\",\"00ab\"]\n"
            "[\"-922337203685477.5808\",\"-0.00\",\"-1234567890123456781234\",null,\"\"]\n"
            "[\"3.5000\",\"0.05\",\"-0\",null,null]\n");
}

}  // namespace
}  // namespace quorvane::jet::testing

namespace quorvane::db {
namespace {

// The dump's output lives in blocks of two sizes; appends that end exactly at, straddle and
// jump over block boundaries must give the same text as one std::string.
TEST(BlockText, HoldsWhatAStringHoldsAcrossBlockBoundaries) {
  BlockText blocks;
  std::string expected;
  // The second piece brings the total to exactly kFirstBlockSize, so the third starts just past
  // that boundary.
  const size_t kSizes[] = {1,
                           BlockText::kFirstBlockSize - 1,
                           1,
                           2,
                           4093,
                           BlockText::kBlockSize,
                           3 * BlockText::kBlockSize + 17,
                           0,
                           5};
  char next = 'a';
  for (size_t n : kSizes) {
    std::string piece(n, next);
    next = next == 'z' ? 'a' : static_cast<char>(next + 1);
    // Even lengths, zero among them, go through append and odd ones through push_back, so each
    // path must continue where the other stopped.
    if (n % 2 == 0) {
      blocks.append(piece);
    } else {
      for (char c : piece) blocks.push_back(c);
    }
    expected += piece;
    ASSERT_EQ(blocks.size(), expected.size());
  }
  // Comparing inside EXPECT_TRUE keeps a failure from printing both long strings.
  EXPECT_TRUE(blocks.ToString() == expected);

  BlockText moved = std::move(blocks);
  EXPECT_TRUE(moved.ToString() == expected);
}

}  // namespace
}  // namespace quorvane::db
