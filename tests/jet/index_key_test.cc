// Index keys: the forms Access writes. Cases marked "fixture" are entries read from the
// MSysObjects indexes of the Access-made v2000-numeric.mdb; the others follow the layout
// tables in index_key.h. No Access-made fixture indexes a decimal column: the decimal form is
// checked against entries Jackcess writes in tests/tool/verify_test.cc.
#include "core/data/jet/index_key.h"

#include <iterator>
#include <string>
#include <vector>

#include "core/data/jet/index.h"
#include "test_support.h"

namespace quorvane::jet::testing {
namespace {

// Checks the bytes of index keys, either as hex text or by how they compare. Two case tables run
// single values through AppendIndexKey into an empty vector; the tests after them cover decimal
// sort order, a two-column key with its row pointer, refusals and the length limit. A non-null
// segment opens with 7f when ascending and 80 when descending, and the value's bytes follow.
// Ascending numbers are altered so that comparing unsigned bytes from the left gives numeric
// order.
std::string Hex(const std::vector<uint8_t>& bytes) { return HexBytes(bytes); }

// Every byte differs, so the expected key shows where each one went: the first three fields come
// out reversed (03020100, 0504, 0706) and the last eight bytes in order. The 09 after the first
// eight bytes marks that more follow, and the closing 08 is the byte count of the last group. The
// three-byte binary case pads its group with zeros and closes with 03.
Guid CountingGuid() {
  Guid g;
  for (size_t i = 0; i < g.bytes.size(); ++i) g.bytes[i] = static_cast<uint8_t>(i);
  return g;
}

// These codes go straight into the case tables and IndexKeyColumn, which take the column type as a
// number and not as a ColumnType.
constexpr auto kBool = static_cast<uint8_t>(ColumnType::kBoolean);
constexpr auto kByte = static_cast<uint8_t>(ColumnType::kByte);
constexpr auto kInt = static_cast<uint8_t>(ColumnType::kInteger);
constexpr auto kLong = static_cast<uint8_t>(ColumnType::kLong);
constexpr auto kMoney = static_cast<uint8_t>(ColumnType::kCurrency);
constexpr auto kFloat = static_cast<uint8_t>(ColumnType::kFloat);
constexpr auto kDouble = static_cast<uint8_t>(ColumnType::kDouble);
constexpr auto kDate = static_cast<uint8_t>(ColumnType::kDateTime);
constexpr auto kBinary = static_cast<uint8_t>(ColumnType::kBinary);
constexpr auto kText = static_cast<uint8_t>(ColumnType::kText);
constexpr auto kMemo = static_cast<uint8_t>(ColumnType::kMemo);
constexpr auto kGuid = static_cast<uint8_t>(ColumnType::kRepId);
constexpr auto kDecimal = static_cast<uint8_t>(ColumnType::kNumeric);

// A decimal's stored form: sign and magnitude, most significant word first.
Numeric Decimal(bool negative, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
  return Numeric{negative, {w0, w1, w2, w3}};
}
// Fills the two low words from a 64-bit value and keeps the sign apart: Decimal(-70000) is
// negative with 70000 in the last word.
Numeric Decimal(int64_t v) {
  // The negation is done in int64_t, so v must be greater than INT64_MIN.
  const auto m = static_cast<uint64_t>(v < 0 ? -v : v);
  return Decimal(v < 0, 0, 0, static_cast<uint32_t>(m >> 32), static_cast<uint32_t>(m));
}

TEST(IndexKey, SegmentsHaveAccessForms) {
  struct Case {
    const char* name;
    uint8_t type;
    // In this table a descending segment is the bitwise complement of the ascending one, and text
    // gets a further 00 that is not complemented: the letter A is 7f4a0100 ascending and
    // 80b5feff00 descending.
    bool ascending;
    // Integers have their top bit flipped: -1 in two bytes goes from ffff to 7fff, just below the
    // 8000 of zero. A positive double has its sign bit flipped and a negative one all its bits, so
    // -1.0 goes from bff0... to 400f.... Null is a single byte, 00 or ff, except in a yes/no
    // column, where it takes the form of no.
    Value value;
    // Text is the letter codes, 01, any mark codes, then 00. A letter without a mark holds its
    // place with 02, but trailing 02s are dropped: an accented e after a plain one ends in
    // 01020e00, before it in 010e00. Hyphens and apostrophes leave the letter codes and follow
    // four 01 bytes, with their position first: 800b after one letter, 800f after two.
    const char* key;
  };
  // clang-format off
  const Case kCases[] = {
    {"fixture: Tables container id",   kLong,   true,  int64_t{0x0F000001}, "7f8f000001"},
    {"fixture: negative container id", kLong,   true,  int64_t{-2147483646}, "7f00000002"},
    {"fixture: text Databases",        kText,   true,  std::string("Databases"),
                                                        "7f4f4a6d4a4c4a6b516b0100"},
    {"fixture: text MSysDb",           kText,   true,  std::string("MSysDb"),
                                                        "7f606b766b4f4c0100"},
    {"case is not part of the key",    kText,   true,  std::string("DATABASES"),
                                                        "7f4f4a6d4a4c4a6b516b0100"},
    {"memo indexes as text",           kMemo,   true,  std::string("ab"), "7f4a4c0100"},
    {"empty text",                     kText,   true,  std::string(""), "7f0100"},
    {"text descending",                kText,   false, std::string("A"), "80b5feff00"},
    {"marked letter: extra code",      kText,   true,  std::string("\xC3\xA9"), "7f51010e00"},
    {"mark after a plain letter",      kText,   true,  std::string("e\xC3\xA9"),
                                                        "7f515101020e00"},
    {"mark then plain: placeholder cut", kText, true,  std::string("\xC3\xA9" "e"),
                                                        "7f5151010e00"},
    {"hyphen is unprintable",          kText,   true,  std::string("a-b"),
                                                        "7f4a4c01010101800b068200"},
    {"NUL is ignored",                 kText,   true,  std::string("a\0b", 3), "7f4a4c0100"},
    {"two-byte code (digit-like)",     kText,   true,  std::string("\t"), "7f08030100"},
    // Beyond Latin-1; expected keys as Jackcess builds them from its General legacy table.
    {"Cyrillic",                       kText,   true,  std::string("\u0416\u0443\u043a"),
                                                        "7f7938794d79400100"},
    {"Cyrillic descending",            kText,   false, std::string("\u0416\u0443\u043a"),
                                                        "8086c786b286bffeff00"},
    {"CJK",                            kText,   true,  std::string("\u4e2d\u6587"),
                                                        "7f9f3db6f60100"},
    {"katakana: kana flags",           kText,   true,  std::string("\u30ab\u30bf\u30ab\u30ca"),
                                        "7f7f0a7f1a7f0a7f22010101ff0280ff8000"},
    {"hiragana, long mark",            kText,   true,
     std::string("\u3072\u3089\u304c\u306a\u30fc"), "7f7f2b7f427f0a7f224a010202030101ff0280ff8000"},
    {"hiragana descending",            kText,   false,
     std::string("\u3072\u3089\u304c\u306a\u30fc"),
     "8080d480bd80f580ddb5fefdfdfcfefe00fd7f007fff00"},
    {"combining accent = precomposed", kText,   true,  std::string("e\u0301"), "7f51010e00"},
    {"combining accent first",         kText,   true,  std::string("\u0301a"), "7f4a010c00"},
    {"Greek with tonos",               kText,   true,
     std::string("\u0395\u03bb\u03bb\u03ac\u03b4\u03b1"), "7f791079167916790c790f790c010202020500"},
    {"digraph letter",                 kText,   true,  std::string("\u01c4"), "7f4f7801021400"},
    {"two unprintables",               kText,   true,  std::string("a'b-c"),
                                        "7f4a4c4d01010101800b0680800f068200"},
    {"zero-width space",               kText,   true,  std::string("x\u200by"), "7f750813760100"},
    {"null ascending",                 kLong,   true,  Null{}, "00"},
    {"null descending",                kText,   false, Null{}, "ff"},
    {"yes ascending",                  kBool,   true,  true, "7f00"},
    {"no ascending",                   kBool,   true,  false, "7fff"},
    {"yes descending",                 kBool,   false, true, "80ff"},
    {"no: a Null reads as no",         kBool,   true,  Null{}, "7fff"},
    {"byte",                           kByte,   true,  int64_t{5}, "7f05"},
    {"byte descending",                kByte,   false, int64_t{5}, "80fa"},
    {"integer -1",                     kInt,    true,  int64_t{-1}, "7f7fff"},
    {"long 1 descending",              kLong,   false, int64_t{1}, "807ffffffe"},
    {"currency 1.0000",                kMoney,  true,  Currency{10000}, "7f8000000000002710"},
    {"double 1",                       kDouble, true,  1.0, "7fbff0000000000000"},
    {"double -1",                      kDouble, true,  -1.0, "7f400fffffffffffff"},
    {"double -1 descending",           kDouble, false, -1.0, "80bff0000000000000"},
    {"float 1",                        kFloat,  true,  1.0, "7fbf800000"},
    {"date, days as a double",         kDate,   true,  DateTime{2.5}, "7fc004000000000000"},
    {"GUID in text order, 2 segments", kGuid,   true,  CountingGuid(),
                                        "7f03020100050407060908090a0b0c0d0e0f08"},
    {"binary, short last segment",     kBinary, true,  Bytes{1, 2, 3}, "7f010203000000000003"},
    {"binary descending",              kBinary, false, Bytes{1},
                                        "80fefffffffffffffffe"},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> key;
    // The remaining members keep their defaults, so the text cases rely on the default sort order
    // being one the encoder accepts.
    IndexKeyColumn column{c.type, c.ascending};
    // A failure here is recorded without ending the loop, so one run reports every case that is
    // wrong.
    EXPECT_OK(AppendIndexKey(column, c.value, &key));
    EXPECT_EQ(Hex(key), c.key);
  }
}

TEST(IndexKey, DecimalSegmentsHaveJet4Forms) {
  struct Case {
    const char* name;
    bool ascending;
    // The scale is not part of the value or the key: 1.2345 at scale 4 is keyed as 12345, hex
    // 3039, so keys are comparable between values of one scale. Negative zero gets the sign byte
    // of zero, which gives equal numbers equal keys.
    Value value;
    const char* key;
  };
  // clang-format off
  const Case kCases[] = {
    {"zero",                       true,  Decimal(0),  "7fff00000000000000000000000000000000"},
    {"one",                        true,  Decimal(1),  "7fff00000000000000000000000000000001"},
    {"1.2345 at scale 4",          true,  Decimal(12345),
                                                       "7fff00000000000000000000000000003039"},
    {"minus one: magnitude flipped", true, Decimal(-1), "7f00fffffffffffffffffffffffffffffffe"},
    {"words most significant first", true, Decimal(false, 1, 0, 0, 0),
                                                       "7fff00000001000000000000000000000000"},
    {"28 digits, negative",        true,  Decimal(true, 0, 0x42, 0xed123b0b, 0xd8201bb2),
                                                       "7f00ffffffffffffffbd12edc4f427dfe44d"},
    {"negative zero is zero",      true,  Decimal(true, 0, 0, 0, 0),
                                                       "7fff00000000000000000000000000000000"},
    {"one descending",             false, Decimal(1),  "80fffffffffffffffffffffffffffffffffe"},
    {"minus one descending",       false, Decimal(-1), "800000000000000000000000000000000001"},
    {"zero descending",            false, Decimal(0),  "80ffffffffffffffffffffffffffffffffff"},
    {"null",                       true,  Null{},      "00"},
    {"null descending",            false, Null{},      "ff"},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> key;
    EXPECT_OK(AppendIndexKey({kDecimal, c.ascending}, c.value, &key));
    EXPECT_EQ(Hex(key), c.key);
  }
}

// Ascending decimal keys sort as the numbers do. Descending keys keep Jet 4's order: every
// negative value before every other, each group in descending order.
TEST(IndexKey, DecimalKeysSortAsJet4Sorts) {
  // Strict order between neighbours proves the order of the whole list. The step from 1 to 256
  // would fail if the low byte came first, and the two ends put their values in the most
  // significant word.
  const Numeric kAscending[] = {Decimal(true, 1, 0, 0, 0),
                                Decimal(-70000),
                                Decimal(-2),
                                Decimal(-1),
                                Decimal(0),
                                Decimal(1),
                                Decimal(256),
                                Decimal(false, 0, 1, 0, 0),
                                Decimal(false, 0xFFFFFFFF, 0, 0, 0)};
  const auto key_of = [](const Numeric& n, bool ascending) {
    std::vector<uint8_t> key;
    // EXPECT_OK is needed because a fatal assertion returns without a value, which a lambda that
    // returns the key cannot do.
    EXPECT_OK(AppendIndexKey({kDecimal, ascending}, n, &key));
    return key;
  };
  for (size_t i = 1; i < std::size(kAscending); ++i) {
    SCOPED_TRACE(i);
    const Numeric& lower = kAscending[i - 1];
    const Numeric& higher = kAscending[i];
    // Vectors of uint8_t compare byte by byte as unsigned numbers, so the first differing byte
    // decides.
    EXPECT_LT(key_of(lower, true), key_of(higher, true));
    // Two values of one sign sort in reverse. For -1 and 0 the sign bytes 00 and ff decide before
    // the magnitudes are reached, so the negative value still comes first.
    if (lower.negative == higher.negative) {
      EXPECT_GT(key_of(lower, false), key_of(higher, false));
    } else {
      EXPECT_LT(key_of(lower, false), key_of(higher, false));
    }
  }
}

TEST(IndexKey, CompositeKeyConcatenatesSegmentsAndRowPointerIsBigEndian) {
  // fixture: MSysObjects ParentIdName entry of "Databases" under the root (catalog page 14,
  // slot 8)
  const IndexKeyColumn columns[] = {{kLong, true}, {kText, true}};
  // Values pair with columns by position, and the first column decides the order before the second
  // is compared.
  const Value values[] = {int64_t{0x0F000000}, std::string("Databases")};
  std::vector<uint8_t> entry;
  ASSERT_OK(EncodeIndexKey(columns, values, &entry));
  // The pointer goes after the last segment, so it affects the order just between entries with
  // equal keys. The page takes three bytes and the slot one: page 14, slot 8 becomes 00000e08.
  AppendIndexRowPointer(14, 8, &entry);
  EXPECT_EQ(Hex(entry), "7f8f0000007f4f4a6d4a4c4a6b516b010000000e08");
}

TEST(IndexKey, RefusesWhatItCannotEncodeAndLeavesTheKeyAlone) {
  struct Case {
    const char* name;
    // The third and fourth initialisers, where given, replace the default sort order; the other
    // cases leave it alone and must fail for their type or value.
    IndexKeyColumn column;
    Value value;
    // kNotSupported stands for a column or character the encoder has no form for, kInvalidArgument
    // for a value that does not fit its column: a two-byte integer ends at 32767, so 40000 is
    // refused.
    Status::Code code;
  };
  // clang-format off
  const Case kCases[] = {
    {"character beyond U+FFFF",   {kText, true},  std::string("\xF0\x9F\x98\x80"),
                                  Status::Code::kNotSupported},
    {"other sort order",          {kText, true, 0x0419, 0}, std::string("a"),
                                  Status::Code::kNotSupported},
    {"newer General order",       {kText, true, 0x0409, 1}, std::string("a"),
                                  Status::Code::kNotSupported},
    {"double for a numeric",      {kDecimal, true}, 1.0, Status::Code::kInvalidArgument},
    {"OLE column",                {static_cast<uint8_t>(ColumnType::kOle), true}, Bytes{1},
                                  Status::Code::kNotSupported},
    {"integer out of range",      {kInt, true},   int64_t{40000}, Status::Code::kInvalidArgument},
    {"byte out of range",         {kByte, true},  int64_t{-1}, Status::Code::kInvalidArgument},
    {"text for a long",           {kLong, true},  std::string("1"),
                                  Status::Code::kInvalidArgument},
    {"malformed UTF-8",           {kText, true},  std::string("\xC3"),
                                  Status::Code::kInvalidArgument},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The key starts with one byte so that the check below notices both a partly written segment
    // and a cleared vector. Callers that build a key segment by segment keep what they had when
    // one value is refused.
    std::vector<uint8_t> key = {0xAB};
    Status s = AppendIndexKey(c.column, c.value, &key);
    EXPECT_EQ(s.code(), c.code) << s.message();
    EXPECT_EQ(Hex(key), "ab");
  }
}

TEST(IndexKey, TextPastTheIndexedLengthIsCut) {
  std::vector<uint8_t> long_key, cut_key;
  // Text is keyed from its first 255 characters, so longer texts that share them get equal keys.
  // Equal keys therefore do not prove equal values.
  ASSERT_OK(AppendIndexKey({kMemo, true}, std::string(300, 'a'), &long_key));
  ASSERT_OK(AppendIndexKey({kMemo, true}, std::string(255, 'a'), &cut_key));
  EXPECT_EQ(long_key, cut_key);
  // One opening byte, one code byte for each of the 255 letters, then the closing 01 and 00, which
  // the cut does not remove: 258 bytes. Letters with two-byte codes would make the key longer.
  EXPECT_EQ(cut_key.size(), 1u + 255u + 2u);
}

}  // namespace
}  // namespace quorvane::jet::testing
