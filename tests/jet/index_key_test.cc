// Index keys: the forms Access writes. Cases marked "fixture" are entries read from the
// MSysObjects indexes of the Access-made v2000-numeric.mdb; the others follow the layout
// tables in index_key.h.
#include "core/data/jet/index_key.h"

#include <string>
#include <vector>

#include "test_support.h"

namespace quorvane::jet::testing {
namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    s.push_back(kDigits[b >> 4]);
    s.push_back(kDigits[b & 15]);
  }
  return s;
}

Guid CountingGuid() {
  Guid g;
  for (size_t i = 0; i < g.bytes.size(); ++i) g.bytes[i] = static_cast<uint8_t>(i);
  return g;
}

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

TEST(IndexKey, SegmentsHaveAccessForms) {
  struct Case {
    const char* name;
    uint8_t type;
    bool ascending;
    Value value;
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
    IndexKeyColumn column{c.type, c.ascending};
    EXPECT_OK(AppendIndexKey(column, c.value, &key));
    EXPECT_EQ(Hex(key), c.key);
  }
}

TEST(IndexKey, CompositeKeyConcatenatesSegmentsAndRowPointerIsBigEndian) {
  // fixture: MSysObjects ParentIdName entry of "Databases" under the root (catalog page 14,
  // slot 8)
  const IndexKeyColumn columns[] = {{kLong, true}, {kText, true}};
  const Value values[] = {int64_t{0x0F000000}, std::string("Databases")};
  std::vector<uint8_t> entry;
  ASSERT_OK(EncodeIndexKey(columns, values, &entry));
  AppendIndexRowPointer(14, 8, &entry);
  EXPECT_EQ(Hex(entry), "7f8f0000007f4f4a6d4a4c4a6b516b010000000e08");
}

TEST(IndexKey, RefusesWhatItCannotEncodeAndLeavesTheKeyAlone) {
  struct Case {
    const char* name;
    IndexKeyColumn column;
    Value value;
    Status::Code code;
  };
  // clang-format off
  const Case kCases[] = {
    {"character beyond Latin-1",  {kText, true},  std::string("\xD0\x96"),
                                  Status::Code::kNotSupported},
    {"other sort order",          {kText, true, 0x0419, 0}, std::string("a"),
                                  Status::Code::kNotSupported},
    {"newer General order",       {kText, true, 0x0409, 1}, std::string("a"),
                                  Status::Code::kNotSupported},
    {"numeric column",            {static_cast<uint8_t>(ColumnType::kNumeric), true},
                                  Numeric{}, Status::Code::kNotSupported},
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
    std::vector<uint8_t> key = {0xAB};
    Status s = AppendIndexKey(c.column, c.value, &key);
    EXPECT_EQ(s.code(), c.code) << s.message();
    EXPECT_EQ(Hex(key), "ab");
  }
}

TEST(IndexKey, TextPastTheIndexedLengthIsCut) {
  std::vector<uint8_t> long_key, cut_key;
  ASSERT_OK(AppendIndexKey({kMemo, true}, std::string(300, 'a'), &long_key));
  ASSERT_OK(AppendIndexKey({kMemo, true}, std::string(255, 'a'), &cut_key));
  EXPECT_EQ(long_key, cut_key);
  EXPECT_EQ(cut_key.size(), 1u + 255u + 2u);
}

}  // namespace
}  // namespace quorvane::jet::testing
