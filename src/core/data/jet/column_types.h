// What the engine knows of each column type, in one table: the type codes, what each type is
// called, how many bytes its value takes in a row's fixed part, whether the builder writes it
// and whether an index key can hold it. The reader, the builder, the index keys and the tool
// all consult this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvane::jet {

// Column type codes as the table definition stores them.
enum class ColumnType : uint8_t {
  kBoolean = 0x01,
  kByte = 0x02,
  kInteger = 0x03,
  kLong = 0x04,
  kCurrency = 0x05,
  kFloat = 0x06,
  kDouble = 0x07,
  kDateTime = 0x08,
  kBinary = 0x09,
  kText = 0x0A,
  kOle = 0x0B,
  kMemo = 0x0C,
  kRepId = 0x0F,
  kNumeric = 0x10,
};

// `dump` is the name in the tool's canonical dump (the names the independent reader gives),
// `tool` the name in the tool's descriptions and messages and the builder's, `program` the name
// in the program's messages; types the engine does not decode have only a dump name.
struct ColumnTypeFacts {
  uint8_t code;
  std::string_view dump;
  std::string_view tool;     // empty: the tool says "type N"
  std::string_view program;  // empty: the program says "type N"
  // Bytes of a value in the row's fixed part: 0 for Yes/No, whose value is its bit in the null
  // mask; -1 where the column descriptor gives the size (text, binary, memo, OLE, and the types
  // this engine does not decode).
  int8_t fixed_size;
  bool built;      // CreateDatabase writes columns of the type (it refuses the others)
  bool indexable;  // an index key can hold its values
};

inline constexpr ColumnTypeFacts kColumnTypes[] = {
    {0x01, "boolean", "yes/no", "Yes/No", 0, true, true},
    {0x02, "byte", "byte", "byte", 1, true, true},
    {0x03, "integer", "integer", "integer", 2, true, true},
    {0x04, "long", "long", "long integer", 4, true, true},
    {0x05, "currency", "currency", "currency", 8, true, true},
    {0x06, "float", "single", "single", 4, true, true},
    {0x07, "double", "double", "double", 8, true, true},
    {0x08, "datetime", "datetime", "date/time", 8, true, true},
    {0x09, "binary", "binary", "binary", -1, false, true},
    {0x0A, "text", "text", "text", -1, true, true},
    {0x0B, "ole", "OLE", "OLE object", -1, false, false},
    {0x0C, "memo", "memo", "memo", -1, true, true},
    // A GUID.
    {0x0F, "repid", "replication id", "replication id", 16, false, true},
    // A sign byte, then the digits.
    {0x10, "numeric", "decimal", "decimal", 17, false, true},
    {0x12, "complex", "", "", -1, false, false},
    {0x13, "bigint", "", "", -1, false, false},
    {0x14, "datetimextended", "", "", -1, false, false},
};

namespace column_types_internal {
// Where each code stands in kColumnTypes, or -1: a lookup without a search, as the reader asks
// for every fixed column of every row.
inline constexpr std::array<int8_t, 256> kPosition = [] {
  std::array<int8_t, 256> position{};
  position.fill(-1);
  for (size_t i = 0; i < std::size(kColumnTypes); ++i)
    position[kColumnTypes[i].code] = static_cast<int8_t>(i);
  return position;
}();
}  // namespace column_types_internal

// The facts of type `code`; nullptr for a code no file we know of uses.
constexpr const ColumnTypeFacts* FindColumnType(uint8_t code) {
  const int8_t at = column_types_internal::kPosition[code];
  return at < 0 ? nullptr : &kColumnTypes[static_cast<size_t>(at)];
}
constexpr const ColumnTypeFacts* FindColumnType(ColumnType type) {
  return FindColumnType(static_cast<uint8_t>(type));
}

namespace column_types_internal {
// The facts of `code`, or those of a type nobody writes. The queries below take this rather
// than FindColumnType's pointer: GCC cannot evaluate a comparison of that pointer with nullptr
// in a constant expression when it builds with -fsanitize=undefined.
inline constexpr ColumnTypeFacts kUnknownType{0, "", "", "", -1, false, false};
constexpr const ColumnTypeFacts& FactsOrUnknown(uint8_t code) {
  const int8_t at = kPosition[code];
  return at < 0 ? kUnknownType : kColumnTypes[static_cast<size_t>(at)];
}
}  // namespace column_types_internal

// The stored size of a fixed-length value of `type` (ColumnTypeFacts::fixed_size), nullopt
// where the column descriptor gives it.
constexpr std::optional<size_t> FixedValueSize(ColumnType type) {
  const int8_t size = column_types_internal::FactsOrUnknown(static_cast<uint8_t>(type)).fixed_size;
  if (size < 0) return std::nullopt;
  return static_cast<size_t>(size);
}

// Whether CreateDatabase writes columns of `type` (it refuses the others as InvalidArgument).
constexpr bool BuilderSupports(ColumnType type) {
  return column_types_internal::FactsOrUnknown(static_cast<uint8_t>(type)).built;
}

// Whether an index key can hold values of type `code`.
constexpr bool IsIndexableType(uint8_t code) {
  return column_types_internal::FactsOrUnknown(code).indexable;
}

}  // namespace quorvane::jet
