// Lays out a new Jet 4.0 file with what an empty Access 2000 file holds (learnt from an
// Access-made one; the forms are in builder_format.h): the catalog's rows for Access's
// containers, MSysDb with the properties that say Access 2000, the SummaryInfo and UserDefined
// documents, the system tables MSysACEs (the default workgroup's rights on every object),
// MSysQueries, MSysRelationships and MSysAccessObjects, each with Access's indexes, owners on
// every catalog row. The order of pages:
//   0 header, 1 global free-page map, 2 MSysObjects TDEF, 3-5 the TDEFs of MSysACEs,
//   MSysQueries and MSysRelationships (as in a new Access file), 6 MSysAccessObjects' TDEF,
//   every user table's TDEF, the catalog's data pages, each table's data and LVAL pages
//   (interleaved as rows need them), the ACE rows, then each index's tree (its leaves in key
//   order, then each node level up to the root), and last the pages that hold the usage maps
//   (and any 0x05 bitmap pages they refer to).
// Everything is built in memory; pointers between pages are patched once all pages exist.

#include "core/data/jet/builder.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>

#include "core/data/jet/builder_format.h"
#include "core/data/jet/builder_text.h"
#include "core/data/jet/header.h"
#include "core/data/jet/index_format.h"
#include "core/data/jet/index_key.h"
#include "core/data/jet/page_format.h"
#include "core/data/jet/text.h"

namespace quorvane::jet {
namespace {

std::string Quote(std::string_view s) { return "'" + std::string(s) + "'"; }

void PutU16(std::span<uint8_t> b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(std::span<uint8_t> b, size_t at, uint32_t v) {
  for (size_t k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
void PutU64(std::span<uint8_t> b, size_t at, uint64_t v) {
  for (size_t k = 0; k < 8; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
void AppendU16(std::vector<uint8_t>* b, uint32_t v) {
  b->push_back(static_cast<uint8_t>(v));
  b->push_back(static_cast<uint8_t>(v >> 8));
}
void AppendU32(std::vector<uint8_t>* b, uint32_t v) {
  for (size_t k = 0; k < 4; ++k) b->push_back(static_cast<uint8_t>(v >> (8 * k)));
}
void AppendUcs2Name(std::vector<uint8_t>* b, const std::u16string& name) {
  AppendU16(b, static_cast<uint32_t>(name.size() * 2));
  for (char16_t u : name) AppendU16(b, u);
}

// A pg/row pointer: the row in the low byte, the page above it.
uint32_t RowPointer(uint32_t page, uint32_t row) { return (page << 8) | row; }

// ---- Layout of tables and columns -------------------------------------------------------------

struct ColumnLayout {
  std::string name;
  std::u16string name16;
  uint8_t type = 0;
  uint8_t flags = kColumnFlagNullable;
  uint8_t ext_flags = 0;
  uint16_t number = 0;
  uint16_t var_index = 0;
  uint16_t fixed_offset = 0;
  uint16_t length = 0;     // stored bytes (text: 2 per character)
  uint16_t max_chars = 0;  // text only
  bool fixed = false;
  bool long_value = false;  // memo / OLE: has its own usage maps and LVAL pages
  // Set while laying out pages.
  std::vector<uint32_t> lval_pages;
  uint32_t owned_map = 0, free_map = 0;
};

// One real index and the logical index on it (a created file never shares a real index).
struct IndexLayout {
  std::string name;
  std::u16string name16;
  std::vector<size_t> columns;  // positions in the table's columns
  uint8_t flags = kIndexFlagAccess;
  bool primary = false;
  bool unique = false;
  bool ignore_nulls = false;
  // Set while laying out pages.
  uint32_t root = 0;
  std::vector<uint32_t> pages;
  uint32_t owned_map = 0;
  uint32_t distinct_keys = 0;
};

struct TableLayout {
  std::string name;
  std::u16string name16;
  bool system = false;  // table type 'S'
  // Laid out as Access lays out its own tables: descriptors, names and long-value maps in
  // alphabetical order of the names, and 0 in each descriptor's unknown word at +9.
  bool access_layout = false;
  std::vector<ColumnLayout> columns;  // col_num order
  uint16_t var_count = 0;
  uint16_t fixed_size = 0;
  const std::vector<std::vector<Value>>* rows = nullptr;
  // Set while laying out pages.
  uint32_t tdef_page = 0;
  uint32_t tdef_page_count = 1;
  std::vector<uint32_t> data_pages;
  uint32_t row_count = 0;
  uint32_t owned_map = 0, free_map = 0;
  std::vector<IndexLayout> indexes;    // real index order
  std::vector<uint32_t> row_pointers;  // pg/row of each row, in row order
};

bool LessIgnoringCase(std::string_view x, std::string_view y) {
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
    return std::tolower(static_cast<unsigned char>(p)) <
           std::tolower(static_cast<unsigned char>(q));
  });
}

// An index of a system table, as Access declares it.
struct SystemIndex {
  const char* name;
  std::initializer_list<size_t> columns;
  uint8_t flags;
  bool primary;
};

void AddSystemIndexes(TableLayout* t, std::initializer_list<SystemIndex> indexes) {
  for (const auto& d : indexes) {
    IndexLayout x;
    x.name = d.name;
    Utf8ToUtf16(x.name, Utf8::kStrict, &x.name16);
    x.columns = d.columns;
    x.flags = d.flags;
    x.primary = d.primary;
    x.unique = (d.flags & kIndexFlagUnique) != 0;
    x.ignore_nulls = (d.flags & kIndexFlagIgnoreNulls) != 0;
    t->indexes.push_back(std::move(x));
  }
}

bool IsFixed(ColumnType type) { return FixedValueSize(type).has_value(); }

// Assigns col_num, var index and fixed offset in declaration order, as Access does for a new
// table. Fixed columns record how many variable columns precede them, as Access also does.
// REQUIRES: each column's `fixed` and `length` are set.
void AssignSlots(TableLayout* t) {
  uint16_t fixed_offset = 0, var_index = 0, number = 0;
  for (auto& c : t->columns) {
    c.number = number++;
    const auto type = static_cast<ColumnType>(c.type);
    c.long_value = type == ColumnType::kMemo || type == ColumnType::kOle;
    if (c.fixed) {
      c.flags |= kColumnFlagFixed;
      c.var_index = var_index;
      c.fixed_offset = fixed_offset;
      if (type != ColumnType::kBoolean)
        fixed_offset = static_cast<uint16_t>(fixed_offset + c.length);
    } else {
      c.var_index = var_index++;
    }
  }
  t->var_count = var_index;
  t->fixed_size = fixed_offset;
}

// A system table with the columns (in col_num order), types and flags that Access gives it.
struct SystemColumn {
  const char* name;
  ColumnType type;
  uint8_t flags;
  uint16_t length;
};

TableLayout SystemTableLayout(const char* name, std::span<const SystemColumn> columns,
                              bool system = true) {
  TableLayout t;
  t.name = name;
  t.system = system;
  t.access_layout = true;
  for (const auto& d : columns) {
    ColumnLayout c;
    c.name = d.name;
    Utf8ToUtf16(c.name, Utf8::kStrict, &c.name16);
    c.type = static_cast<uint8_t>(d.type);
    c.flags = d.flags;
    c.fixed = (d.flags & kColumnFlagFixed) != 0;
    c.length = d.length;
    c.max_chars = static_cast<uint16_t>(d.length / 2);
    t.columns.push_back(std::move(c));
  }
  Utf8ToUtf16(t.name, Utf8::kStrict, &t.name16);
  AssignSlots(&t);
  return t;
}

// MSysObjects, the catalog: the 17 columns of an Access-made one.
TableLayout CatalogLayout() {
  static constexpr SystemColumn kColumns[] = {
      {"Id", ColumnType::kLong, 0x13, 4},
      {"ParentId", ColumnType::kLong, 0x13, 4},
      {"Name", ColumnType::kText, 0x12, 510},
      {"Type", ColumnType::kInteger, 0x13, 2},
      {"DateCreate", ColumnType::kDateTime, 0x13, 8},
      {"DateUpdate", ColumnType::kDateTime, 0x13, 8},
      {"Owner", ColumnType::kBinary, 0x32, 510},
      {"Flags", ColumnType::kLong, 0x13, 4},
      {"Database", ColumnType::kMemo, 0x12, 0},
      {"Connect", ColumnType::kMemo, 0x12, 0},
      {"ForeignName", ColumnType::kText, 0x12, 510},
      {"RmtInfoShort", ColumnType::kBinary, 0x12, 510},
      {"RmtInfoLong", ColumnType::kOle, 0x12, 0},
      {"Lv", ColumnType::kOle, 0x12, 0},
      {"LvProp", ColumnType::kOle, 0x12, 0},
      {"LvModule", ColumnType::kOle, 0x12, 0},
      {"LvExtra", ColumnType::kOle, 0x12, 0},
  };
  TableLayout t = SystemTableLayout("MSysObjects", kColumns);
  AddSystemIndexes(&t, {{"ParentIdName", {1, 2}, build::kIndexCatalogFlags, false},
                        {"Id", {0}, build::kIndexCatalogFlags, true}});
  return t;
}

// The other system tables of an Access-made file: MSysACEs, MSysQueries and MSysRelationships
// at their customary TDEF pages 3, 4 and 5, then MSysAccessObjects.
std::vector<TableLayout> OtherSystemTables() {
  static constexpr SystemColumn kAces[] = {
      {"ObjectId", ColumnType::kLong, 0x13, 4},
      {"SID", ColumnType::kBinary, 0x32, 510},
      {"ACM", ColumnType::kLong, 0x13, 4},
      {"FInheritable", ColumnType::kBoolean, 0x13, 1},
  };
  static constexpr SystemColumn kQueries[] = {
      {"ObjectId", ColumnType::kLong, 0x13, 4},  {"Attribute", ColumnType::kByte, 0x13, 1},
      {"Order", ColumnType::kBinary, 0x12, 510}, {"Name1", ColumnType::kText, 0x12, 510},
      {"Name2", ColumnType::kText, 0x12, 510},   {"Expression", ColumnType::kMemo, 0x12, 0},
      {"Flag", ColumnType::kInteger, 0x13, 2},   {"LvExtra", ColumnType::kLong, 0x13, 4},
  };
  static constexpr SystemColumn kRelationships[] = {
      {"szRelationship", ColumnType::kText, 0x12, 510},
      {"grbit", ColumnType::kLong, 0x13, 4},
      {"ccolumn", ColumnType::kLong, 0x13, 4},
      {"icolumn", ColumnType::kLong, 0x13, 4},
      {"szObject", ColumnType::kText, 0x12, 510},
      {"szColumn", ColumnType::kText, 0x12, 510},
      {"szReferencedObject", ColumnType::kText, 0x12, 510},
      {"szReferencedColumn", ColumnType::kText, 0x12, 510},
  };
  static constexpr SystemColumn kAccessObjects[] = {
      {"Data", static_cast<ColumnType>(build::kColumnTypeAccessData), 0x03,
       build::kAccessDataLength},
      {"ID", ColumnType::kLong, 0x02, 4},
  };
  std::vector<TableLayout> out;
  out.push_back(SystemTableLayout("MSysACEs", kAces));
  out.push_back(SystemTableLayout("MSysQueries", kQueries));
  out.push_back(SystemTableLayout("MSysRelationships", kRelationships));
  out.push_back(SystemTableLayout("MSysAccessObjects", kAccessObjects, false));
  AddSystemIndexes(&out[0], {{"ObjectId", {0}, build::kIndexAcesFlags, false}});
  AddSystemIndexes(&out[1], {{"ObjectIdAttribute", {0, 1, 2}, build::kIndexCatalogFlags, true}});
  AddSystemIndexes(&out[2], {{"szRelationship", {0}, build::kIndexRelationshipFlags, false},
                             {"szObject", {4}, build::kIndexRelationshipFlags, false},
                             {"szReferencedObject", {6}, build::kIndexRelationshipFlags, false}});
  AddSystemIndexes(&out[3], {{"AOIndex", {1}, build::kIndexPrimaryKeyFlags, true}});
  return out;
}

// ---- Checking the description -----------------------------------------------------------------

std::string CheckName(std::string_view name, std::u16string* name16) {
  if (name.empty()) return "is empty";
  if (!Utf8ToUtf16(name, Utf8::kStrict, name16)) return "is not valid UTF-8";
  if (name16->size() > build::kMaxNameChars) {
    return "has " + std::to_string(name16->size()) + " characters; Jet allows at most " +
           std::to_string(build::kMaxNameChars);
  }
  if ((*name16)[0] == u' ') return "starts with a space, which Jet does not allow";
  for (char16_t u : *name16) {
    if (u < 0x20) return "contains a control character, which Jet does not allow";
    if (u == u'.' || u == u'!' || u == u'`' || u == u'[' || u == u']') {
      return "contains '" + std::string(1, static_cast<char>(u)) + "', which Jet does not allow";
    }
  }
  return {};
}

// The type's name in messages, as the tool's descriptions call it.
std::string TypeName(ColumnType type) {
  const ColumnTypeFacts* facts = FindColumnType(type);
  return std::string(facts != nullptr && !facts->tool.empty() ? facts->tool : "unsupported");
}

const char* KindName(const Value& v) {
  static constexpr const char* kNames[] = {"a Null",    "a bool",     "an integer", "a double",
                                           "a string",  "a currency", "a date",     "a GUID",
                                           "a decimal", "a binary"};
  return kNames[v.index()];
}


// Checks one value against its column and says what is wrong, or returns "".
// Conversions (documented in builder.h): a boolean column takes Null as false; an
// int64 goes into byte/integer/long in range, into single/double when the float holds it
// exactly, and into currency as whole units; a double goes into single when finite values stay
// finite (rounded to nearest), and into byte/integer/long only when it is a whole number.
std::string CheckValue(const ColumnLayout& c, const Value& v) {
  const auto type = static_cast<ColumnType>(c.type);
  if (std::holds_alternative<Null>(v)) return {};
  auto wrong_kind = [&] {
    return std::string(KindName(v)) + " value cannot be stored in a " + TypeName(type) + " column";
  };
  auto in_range = [](auto x, double lo, double hi) {
    return static_cast<double>(x) >= lo && static_cast<double>(x) <= hi;
  };
  switch (type) {
    case ColumnType::kBoolean:
      return std::holds_alternative<bool>(v) ? std::string() : wrong_kind();
    case ColumnType::kByte:
    case ColumnType::kInteger:
    case ColumnType::kLong: {
      const double lo = type == ColumnType::kByte      ? 0
                        : type == ColumnType::kInteger ? -32768.0
                                                       : -2147483648.0;
      const double hi = type == ColumnType::kByte      ? 255
                        : type == ColumnType::kInteger ? 32767.0
                                                       : 2147483647.0;
      auto out_of_range = [&](const std::string& shown) {
        return "the value " + shown + " is outside the " + TypeName(type) + " range " +
               std::to_string(static_cast<int64_t>(lo)) + ".." +
               std::to_string(static_cast<int64_t>(hi));
      };
      if (const auto* i = std::get_if<int64_t>(&v)) {
        return in_range(*i, lo, hi) ? std::string() : out_of_range(std::to_string(*i));
      }
      if (const auto* d = std::get_if<double>(&v)) {
        if (!std::isfinite(*d) || std::trunc(*d) != *d) {
          return "the value " + std::to_string(*d) + " is not a whole number";
        }
        return in_range(*d, lo, hi) ? std::string() : out_of_range(std::to_string(*d));
      }
      return wrong_kind();
    }
    case ColumnType::kFloat:
    case ColumnType::kDouble: {
      if (const auto* i = std::get_if<int64_t>(&v)) {
        // Beyond 2^62 the round trip itself could overflow; no such integer is needed.
        constexpr int64_t kLimit = int64_t{1} << 62;
        const bool small = *i >= -kLimit && *i <= kLimit;
        const bool exact = small && (type == ColumnType::kFloat
                                         ? static_cast<int64_t>(static_cast<float>(*i)) == *i
                                         : static_cast<int64_t>(static_cast<double>(*i)) == *i);
        return exact ? std::string()
                     : "the integer " + std::to_string(*i) + " has no exact " + TypeName(type) +
                           " value";
      }
      if (const auto* d = std::get_if<double>(&v)) {
        if (type == ColumnType::kFloat && std::isfinite(*d) &&
            std::abs(*d) > static_cast<double>(std::numeric_limits<float>::max())) {
          return "the value " + std::to_string(*d) + " is too large for a single column";
        }
        return {};
      }
      return wrong_kind();
    }
    case ColumnType::kCurrency: {
      if (std::holds_alternative<Currency>(v)) return {};
      if (const auto* i = std::get_if<int64_t>(&v)) {
        constexpr int64_t kMax = std::numeric_limits<int64_t>::max() / 10000;
        return (*i <= kMax && *i >= -kMax)
                   ? std::string()
                   : "the amount " + std::to_string(*i) + " is outside the currency range";
      }
      return wrong_kind();
    }
    case ColumnType::kDateTime:
      return std::holds_alternative<DateTime>(v) ? std::string() : wrong_kind();
    case ColumnType::kText:
    case ColumnType::kMemo: {
      const auto* s = std::get_if<std::string>(&v);
      if (s == nullptr) return wrong_kind();
      std::u16string units;
      if (!Utf8ToUtf16(*s, Utf8::kStrict, &units)) return "the text is not valid UTF-8";
      if (type == ColumnType::kText && units.size() > c.max_chars) {
        return "the text has " + std::to_string(units.size()) +
               " characters (UTF-16 code units); the column holds at most " +
               std::to_string(c.max_chars);
      }
      if (units.size() * 2 > build::kMaxLongValueLength) {
        return "the memo has " + std::to_string(units.size()) + " characters; at most " +
               std::to_string(build::kMaxLongValueLength / 2) + " can be stored";
      }
      return {};
    }
    default:
      return wrong_kind();
  }
}

// Checks a table's index declarations and adds them to its layout.
Status CheckIndexes(std::span<const IndexSpec> specs, const std::string& where,
                    TableLayout* layout) {
  if (specs.size() > build::kMaxIndexes) {
    return Status::InvalidArgument(where + " has " + std::to_string(specs.size()) +
                                   " indexes; Jet allows at most " +
                                   std::to_string(build::kMaxIndexes));
  }
  bool has_primary = false;
  for (const IndexSpec& spec : specs) {
    const std::string iwhere = where + ", index " + Quote(spec.name);
    IndexLayout x;
    x.name = spec.name;
    if (std::string why = CheckName(spec.name, &x.name16); !why.empty()) {
      return Status::InvalidArgument(where + ": index name " + Quote(spec.name) + " " + why);
    }
    for (const auto& other : layout->indexes) {
      if (NamesEqual(other.name, spec.name)) {
        return Status::InvalidArgument(iwhere + ": an index named " + Quote(other.name) +
                                       " comes before it (names compare case-insensitively)");
      }
    }
    if (spec.columns.empty() || spec.columns.size() > build::kMaxIndexColumns) {
      return Status::InvalidArgument(iwhere + " has " + std::to_string(spec.columns.size()) +
                                     " columns; an index has 1 to " +
                                     std::to_string(build::kMaxIndexColumns));
    }
    for (const std::string& name : spec.columns) {
      auto it = std::find_if(layout->columns.begin(), layout->columns.end(),
                             [&](const ColumnLayout& c) { return NamesEqual(c.name, name); });
      if (it == layout->columns.end()) {
        return Status::InvalidArgument(iwhere + ": the table has no column " + Quote(name));
      }
      const auto position = static_cast<size_t>(it - layout->columns.begin());
      if (std::find(x.columns.begin(), x.columns.end(), position) != x.columns.end()) {
        return Status::InvalidArgument(iwhere + ": column " + Quote(name) + " comes twice");
      }
      if (!IsIndexableType(it->type)) {
        return Status::InvalidArgument(iwhere + ": a " +
                                       TypeName(static_cast<ColumnType>(it->type)) +
                                       " column cannot be indexed");
      }
      x.columns.push_back(position);
    }
    if (spec.primary) {
      if (has_primary) {
        return Status::InvalidArgument(iwhere + ": the table has a primary key already");
      }
      has_primary = true;
    }
    x.primary = spec.primary;
    x.unique = spec.unique || spec.primary;
    x.flags = static_cast<uint8_t>(kIndexFlagAccess | (x.unique ? kIndexFlagUnique : 0) |
                                   (spec.primary ? kIndexFlagRequired : 0));
    layout->indexes.push_back(std::move(x));
  }
  return Status::Ok();
}

Status CheckTables(std::span<const TableSpec> specs, const BuildOptions& options,
                   std::vector<TableLayout>* out) {
  for (size_t t = 0; t < specs.size(); ++t) {
    const TableSpec& spec = specs[t];
    const std::string where = "table " + Quote(spec.name);
    TableLayout layout;
    layout.name = spec.name;
    layout.rows = &spec.rows;
    if (std::string why = CheckName(spec.name, &layout.name16); !why.empty()) {
      return Status::InvalidArgument("table name " + Quote(spec.name) + " " + why);
    }
    for (const char* system :
         {"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships", "MSysAccessObjects"}) {
      if (NamesEqual(spec.name, system)) {
        return Status::InvalidArgument(where + ": the name belongs to a system table");
      }
    }
    // The catalog's ParentIdName index holds every table's name, and the General sort order
    // has codes for the Basic Multilingual Plane only: a surrogate pair has no key.
    for (char16_t u : layout.name16) {
      if (u >= 0xD800 && u <= 0xDFFF) {
        return Status::InvalidArgument(
            where +
            ": the name holds a character beyond U+FFFF, which the catalog's name "
            "index cannot hold");
      }
    }
    for (const auto& other : *out) {
      if (NamesEqual(other.name, spec.name)) {
        return Status::InvalidArgument(where + ": a table named " + Quote(other.name) +
                                       " comes before it (names compare case-insensitively)");
      }
    }
    if (spec.columns.empty()) return Status::InvalidArgument(where + " has no columns");
    if (spec.columns.size() > build::kMaxColumns) {
      return Status::InvalidArgument(where + " has " + std::to_string(spec.columns.size()) +
                                     " columns; Jet allows at most 255");
    }
    for (const ColumnSpec& cs : spec.columns) {
      const std::string cwhere = where + ", column " + Quote(cs.name);
      ColumnLayout c;
      c.name = cs.name;
      if (std::string why = CheckName(cs.name, &c.name16); !why.empty()) {
        return Status::InvalidArgument(where + ": column name " + Quote(cs.name) + " " + why);
      }
      for (const auto& other : layout.columns) {
        if (NamesEqual(other.name, cs.name)) {
          return Status::InvalidArgument(cwhere + ": a column named " + Quote(other.name) +
                                         " comes before it (names compare case-insensitively)");
        }
      }
      if (!BuilderSupports(cs.type)) {
        return Status::InvalidArgument(cwhere + ": column type " +
                                       std::to_string(static_cast<int>(cs.type)) +
                                       " cannot be created");
      }
      c.type = static_cast<uint8_t>(cs.type);
      c.fixed = IsFixed(cs.type);
      c.length = cs.type == ColumnType::kBoolean
                     ? 1
                     : static_cast<uint16_t>(FixedValueSize(cs.type).value_or(0));
      if (cs.type == ColumnType::kText) {
        if (cs.size < 1 || cs.size > 255) {
          return Status::InvalidArgument(cwhere + ": a text size must be 1..255, not " +
                                         std::to_string(cs.size));
        }
        c.max_chars = cs.size;
        c.length = static_cast<uint16_t>(2 * cs.size);
      }
      if (cs.type == ColumnType::kText || cs.type == ColumnType::kMemo) {
        c.ext_flags = kColumnExtFlagCompressed;
      }
      layout.columns.push_back(std::move(c));
    }
    AssignSlots(&layout);
    std::vector<IndexSpec> index_specs = spec.indexes;
    for (const auto& [table, column] : options.TEST_indexed_columns) {
      if (NamesEqual(table, spec.name)) {
        index_specs.push_back({"TestIndex" + std::to_string(index_specs.size()), {column}});
      }
    }
    if (Status s = CheckIndexes(index_specs, where, &layout); !s.ok()) return s;
    for (size_t r = 0; r < spec.rows.size(); ++r) {
      const auto& row = spec.rows[r];
      const std::string rwhere = where + ", row " + std::to_string(r + 1);
      if (row.size() != layout.columns.size()) {
        return Status::InvalidArgument(rwhere + " has " + std::to_string(row.size()) +
                                       " values for " + std::to_string(layout.columns.size()) +
                                       " columns");
      }
      for (size_t c = 0; c < row.size(); ++c) {
        if (std::string why = CheckValue(layout.columns[c], row[c]); !why.empty()) {
          return Status::InvalidArgument(rwhere + ", column " + Quote(layout.columns[c].name) +
                                         ": " + why);
        }
      }
    }
    out->push_back(std::move(layout));
  }
  return Status::Ok();
}

// ---- Pages ------------------------------------------------------------------------------------

class Image {
 public:
  uint32_t AddPage() {
    bytes_.resize(bytes_.size() + kPageSize);
    return page_count() - 1;
  }
  uint32_t page_count() const { return static_cast<uint32_t>(bytes_.size() / kPageSize); }
  std::span<uint8_t> Page(uint32_t n) { return {bytes_.data() + size_t{n} * kPageSize, kPageSize}; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Packs rows into data pages of one owner, from the page end downward, opening a new page
// when a row does not fit.
class RowPacker {
 public:
  RowPacker(Image* image, uint32_t owner) : image_(image), owner_(owner) {}

  struct Placed {
    uint32_t pointer;  // pg/row
    size_t offset;     // of the row's first byte in the image
  };

  // REQUIRES: row.size() <= kMaxRowSize.
  Placed Place(std::span<const uint8_t> row) {
    if (pages_.empty() || rows_ == build::kMaxBuiltRowsPerPage ||
        build::kDataHeaderSize + 2 * (rows_ + 1) + row.size() > bottom_) {
      OpenPage();
    }
    auto page = image_->Page(pages_.back());
    bottom_ -= row.size();
    std::copy(row.begin(), row.end(), page.begin() + static_cast<ptrdiff_t>(bottom_));
    PutU16(page, build::kDataHeaderSize + 2 * rows_, static_cast<uint32_t>(bottom_));
    ++rows_;
    PutU16(page, kDataPageRowCountOffset, static_cast<uint32_t>(rows_));
    PutU16(page, kDataPageFreeSpaceOffset,
           static_cast<uint32_t>(bottom_ - build::kDataHeaderSize - 2 * rows_));
    return {RowPointer(pages_.back(), static_cast<uint32_t>(rows_ - 1)),
            size_t{pages_.back()} * kPageSize + bottom_};
  }

  const std::vector<uint32_t>& pages() const { return pages_; }

 private:
  void OpenPage() {
    const uint32_t n = image_->AddPage();
    auto page = image_->Page(n);
    page[0] = kPageTypeData;
    page[kPageMarkOffset] = kPageMark;
    PutU32(page, kDataPageOwnerOffset, owner_);
    PutU16(page, kDataPageFreeSpaceOffset,
           static_cast<uint32_t>(kPageSize - build::kDataHeaderSize));
    pages_.push_back(n);
    rows_ = 0;
    bottom_ = kPageSize;
  }

  Image* image_;
  uint32_t owner_;
  std::vector<uint32_t> pages_;
  size_t rows_ = 0;
  size_t bottom_ = kPageSize;
};

// ---- Rows -------------------------------------------------------------------------------------

// Stores a memo's bytes: inline when short, one LVAL row when it fits one, a chain otherwise.
void AppendLongValue(std::span<const uint8_t> data, RowPacker* lval, Image* image,
                     std::vector<uint8_t>* field) {
  const auto length = static_cast<uint32_t>(data.size());
  if (data.size() <= build::kMaxInlineLongValue) {
    AppendU32(field, length | kLongValueInline);
    AppendU32(field, 0);
    AppendU32(field, 0);
    field->insert(field->end(), data.begin(), data.end());
    return;
  }
  if (data.size() <= build::kMaxSingleLongValue) {
    const auto placed = lval->Place(data);
    AppendU32(field, length | kLongValueSingle);
    AppendU32(field, placed.pointer);
    AppendU32(field, 0);
    return;
  }
  // Chained: every row but the last fills a page; each row starts with the next row's pointer.
  std::vector<RowPacker::Placed> chunks;
  std::vector<uint8_t> row;
  for (size_t at = 0; at < data.size(); at += build::kLongValueChunk) {
    const size_t n = std::min(build::kLongValueChunk, data.size() - at);
    row.assign(kLongValueChainLinkSize, 0);
    row.insert(row.end(), data.begin() + static_cast<ptrdiff_t>(at),
               data.begin() + static_cast<ptrdiff_t>(at + n));
    chunks.push_back(lval->Place(row));
  }
  for (size_t k = 0; k + 1 < chunks.size(); ++k) {
    PutU32(std::span<uint8_t>(image->bytes()), chunks[k].offset, chunks[k + 1].pointer);
  }
  AppendU32(field, length);
  AppendU32(field, chunks.front().pointer);
  AppendU32(field, 0);
}

// Encodes one row (values already checked) in Jet 4.0 layout:
//   u16 column count | fixed area | variable data | u16 end of data | variable offsets, last
//   column first | u16 variable column count | null mask (1 = present; a boolean's value)
// The offsets and the two counts are there only if the table has variable columns.
Status EncodeRow(TableLayout& t, std::span<const Value> values, Image* image,
                 std::vector<RowPacker>* lval, size_t row_number, std::vector<uint8_t>* out) {
  const size_t ncols = t.columns.size();
  std::vector<uint8_t>& row = *out;
  row.assign(2 + t.fixed_size, 0);
  PutU16(row, 0, static_cast<uint32_t>(ncols));
  std::vector<uint8_t> mask((ncols + 7) / 8, 0);
  std::vector<uint16_t> var_offsets(t.var_count, 0);
  std::vector<uint8_t> text;
  std::u16string units;
  for (size_t i = 0; i < ncols; ++i) {
    ColumnLayout& c = t.columns[i];
    const Value& v = values[i];
    const auto type = static_cast<ColumnType>(c.type);
    if (!c.fixed)
      var_offsets[c.var_index] = static_cast<uint16_t>(std::min<size_t>(row.size(), 0xFFFF));
    const bool present = !std::holds_alternative<Null>(v);
    bool bit = present;
    if (type == ColumnType::kBoolean) bit = present && std::get<bool>(v);
    if (bit) mask[c.number / 8] = static_cast<uint8_t>(mask[c.number / 8] | (1u << (c.number % 8)));
    if (!present) continue;
    const size_t at = 2 + size_t{c.fixed_offset};
    std::span<uint8_t> b(row);
    switch (type) {
      case ColumnType::kBoolean:
        break;
      case ColumnType::kByte:
      case ColumnType::kInteger:
      case ColumnType::kLong: {
        const int64_t x = std::holds_alternative<int64_t>(v)
                              ? std::get<int64_t>(v)
                              : static_cast<int64_t>(std::get<double>(v));
        const auto u = static_cast<uint32_t>(x);
        if (type == ColumnType::kByte)
          b[at] = static_cast<uint8_t>(u);
        else if (type == ColumnType::kInteger)
          PutU16(b, at, u);
        else
          PutU32(b, at, u);
        break;
      }
      case ColumnType::kFloat:
      case ColumnType::kDouble: {
        const double d = std::holds_alternative<int64_t>(v)
                             ? static_cast<double>(std::get<int64_t>(v))
                             : std::get<double>(v);
        if (type == ColumnType::kFloat)
          PutU32(b, at, std::bit_cast<uint32_t>(static_cast<float>(d)));
        else
          PutU64(b, at, std::bit_cast<uint64_t>(d));
        break;
      }
      case ColumnType::kCurrency: {
        const int64_t scaled = std::holds_alternative<Currency>(v) ? std::get<Currency>(v).scaled
                                                                   : std::get<int64_t>(v) * 10000;
        PutU64(b, at, static_cast<uint64_t>(scaled));
        break;
      }
      case ColumnType::kDateTime:
        PutU64(b, at, std::bit_cast<uint64_t>(std::get<DateTime>(v).days));
        break;
      case ColumnType::kText:
      case ColumnType::kMemo: {
        Utf8ToUtf16(std::get<std::string>(v), Utf8::kStrict, &units);
        text.clear();
        if (!build::EncodeText(units, (c.ext_flags & kColumnExtFlagCompressed) != 0, &text)) {
          return Status::InvalidArgument(
              "table " + Quote(t.name) + ", row " + std::to_string(row_number) + ", column " +
              Quote(c.name) +
              ": a text that starts with U+FEFF cannot hold a character whose low byte is 0");
        }
        if (type == ColumnType::kText) {
          // Only the U+FEFF escape can be longer than plain UCS-2: keep within the column.
          if (text.size() > c.length) {
            return Status::InvalidArgument(
                "table " + Quote(t.name) + ", row " + std::to_string(row_number) + ", column " +
                Quote(c.name) + ": a text that starts with U+FEFF is stored in " +
                std::to_string(text.size()) + " bytes; the column holds " +
                std::to_string(c.length));
          }
          row.insert(row.end(), text.begin(), text.end());
        } else {
          AppendLongValue(text, &(*lval)[i], image, &row);
        }
        break;
      }
      case ColumnType::kBinary: {
        // Only the system tables' SIDs: short, and checked against the column by their makers.
        const auto& bytes = std::get<Bytes>(v);
        row.insert(row.end(), bytes.begin(), bytes.end());
        break;
      }
      case ColumnType::kOle:
        AppendLongValue(std::get<Bytes>(v), &(*lval)[i], image, &row);
        break;
      default:
        break;
    }
  }
  if (t.var_count > 0) {
    const size_t eod = row.size();
    AppendU16(&row, static_cast<uint32_t>(eod));
    for (size_t k = t.var_count; k-- > 0;) AppendU16(&row, var_offsets[k]);
    AppendU16(&row, t.var_count);
    if (eod > 0xFFFF) row.resize(build::kMaxRowSize + 1);  // reported as too long below
  }
  row.insert(row.end(), mask.begin(), mask.end());
  if (row.size() > build::kMaxRowSize) {
    return Status::InvalidArgument("table " + Quote(t.name) + ", row " +
                                   std::to_string(row_number) + " needs " +
                                   std::to_string(row.size()) + " bytes; a Jet row holds at most " +
                                   std::to_string(build::kMaxRowSize));
  }
  return Status::Ok();
}

Status WriteRows(TableLayout& t, std::span<const std::vector<Value>> rows, Image* image) {
  RowPacker data(image, t.tdef_page);
  std::vector<RowPacker> lval;
  lval.reserve(t.columns.size());
  for (size_t i = 0; i < t.columns.size(); ++i) lval.emplace_back(image, kLvalOwner);
  std::vector<uint8_t> row;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (Status s = EncodeRow(t, rows[r], image, &lval, r + 1, &row); !s.ok()) return s;
    t.row_pointers.push_back(data.Place(row).pointer);
  }
  t.data_pages = data.pages();
  t.row_count = static_cast<uint32_t>(rows.size());
  for (size_t i = 0; i < t.columns.size(); ++i) t.columns[i].lval_pages = lval[i].pages();
  return Status::Ok();
}

// ---- Usage maps -------------------------------------------------------------------------------

// Builds a usage-map row for `pages` (ascending): inline (type 0, 64 bitmap bytes from a start
// page that is a multiple of 8) while they span fewer than 512 pages, else a reference map
// (type 1) whose 0x05 pages are appended to the image.
std::vector<uint8_t> UsageMapRow(const std::vector<uint32_t>& pages, Image* image) {
  std::vector<uint8_t> row;
  const uint32_t start = pages.empty() ? 0 : pages.front() & ~7u;
  if (pages.empty() || pages.back() - start < build::kMapBitmapBytes * 8) {
    row.assign(kUsageMapInlineBitmapOffset + build::kMapBitmapBytes, 0);
    row[0] = kUsageMapInline;
    PutU32(row, kUsageMapInlineStartOffset, start);
    for (uint32_t p : pages) {
      row[kUsageMapInlineBitmapOffset + (p - start) / 8] |=
          static_cast<uint8_t>(1u << ((p - start) % 8));
    }
    return row;
  }
  row.assign(kUsageMapReferenceEntriesOffset + 4 * build::kMapReferenceEntries, 0);
  row[0] = kUsageMapReference;
  uint32_t bitmap_page = 0;
  size_t entry = build::kMapReferenceEntries;
  for (uint32_t p : pages) {
    const size_t k = p / kPagesPerUsageBitmapPage;
    if (k != entry) {  // k < kMapReferenceEntries: files stay below kMaxPages
      entry = k;
      bitmap_page = image->AddPage();
      auto page = image->Page(bitmap_page);
      page[0] = kPageTypeUsageBitmap;
      page[kPageMarkOffset] = kPageMark;
      PutU32(row, kUsageMapReferenceEntriesOffset + 4 * k, bitmap_page);
    }
    const size_t bit = p % kPagesPerUsageBitmapPage;
    image->Page(bitmap_page)[kUsageBitmapPageHeaderSize + bit / 8] |=
        static_cast<uint8_t>(1u << (bit % 8));
  }
  return row;
}

// The free-space map lists the pages that new rows would go to: the last page of each packer.
std::vector<uint32_t> LastPage(const std::vector<uint32_t>& pages) {
  if (pages.empty()) return {};
  return {pages.back()};
}

// ---- Index trees ------------------------------------------------------------------------------

// The value as the reader gives it back for the column, which is what its key is made of: the
// builder takes some values in another kind (see CheckValue) and converts them when storing.
Value StoredValue(const ColumnLayout& c, const Value& v) {
  const auto type = static_cast<ColumnType>(c.type);
  if (type == ColumnType::kBoolean) return std::holds_alternative<bool>(v) && std::get<bool>(v);
  if (std::holds_alternative<Null>(v)) return v;
  switch (type) {
    case ColumnType::kByte:
    case ColumnType::kInteger:
    case ColumnType::kLong:
      if (const auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
      return v;
    case ColumnType::kFloat:
    case ColumnType::kDouble: {
      double d = std::holds_alternative<int64_t>(v) ? static_cast<double>(std::get<int64_t>(v))
                                                    : std::get<double>(v);
      if (type == ColumnType::kFloat) d = static_cast<double>(static_cast<float>(d));
      return d;
    }
    case ColumnType::kCurrency:
      if (const auto* i = std::get_if<int64_t>(&v)) return Currency{*i * 10000};
      return v;
    default:
      return v;
  }
}

// One leaf entry: the key, then the row pointer.
struct IndexEntry {
  std::vector<uint8_t> bytes;
  size_t key_size = 0;
  size_t row = 0;         // 0-based, for messages
  bool null_key = false;  // every column Null: a unique index may hold it more than once
};

bool EntryLess(const IndexEntry& x, const IndexEntry& y) {
  const auto xk = std::span(x.bytes).first(x.key_size), yk = std::span(y.bytes).first(y.key_size);
  if (std::lexicographical_compare(xk.begin(), xk.end(), yk.begin(), yk.end())) return true;
  if (!std::equal(xk.begin(), xk.end(), yk.begin(), yk.end())) return false;
  return std::lexicographical_compare(
      x.bytes.begin() + static_cast<ptrdiff_t>(x.key_size), x.bytes.end(),
      y.bytes.begin() + static_cast<ptrdiff_t>(y.key_size), y.bytes.end());
}

bool SameKey(const IndexEntry& x, const IndexEntry& y) {
  return x.key_size == y.key_size &&
         std::equal(x.bytes.begin(), x.bytes.begin() + static_cast<ptrdiff_t>(x.key_size),
                    y.bytes.begin());
}

size_t CommonPrefix(std::span<const uint8_t> x, std::span<const uint8_t> y) {
  const size_t n = std::min(x.size(), y.size());
  size_t k = 0;
  while (k < n && x[k] == y[k]) ++k;
  return k;
}

// One index page being laid out: entries [first, first + count) of its level's list, stored
// with `prefix` bytes shared; a node page also has its tail child, whose entry is not stored.
struct IndexPagePlan {
  size_t first = 0, count = 0, prefix = 0;
  uint32_t page = 0;
};

// Splits a level's entries into pages, filling each page. A page whose entries fit whole is
// stored whole (Access's small index pages share no prefix, and Jackcess takes a prefix out
// only of a page that would not fit otherwise); a fuller one shares the common prefix of its
// first and last entries, which all between share too since they are sorted.
// `tails`: node level, where each page's last child becomes its tail.
std::vector<IndexPagePlan> PlanLevel(const std::vector<std::vector<uint8_t>>& entries, bool tails) {
  std::vector<IndexPagePlan> plans;
  size_t at = 0;
  while (at < entries.size()) {
    IndexPagePlan plan;
    plan.first = at;
    size_t whole = 0;
    size_t n = 0;
    // Grow while the stored entries (all but the tail on a node page) fit.
    while (at + n < entries.size()) {
      const size_t next_whole = whole + entries[at + n].size();
      const size_t stored = tails ? n : n + 1;  // entries stored if this one joins
      const size_t stored_whole = tails ? whole : next_whole;
      size_t size = stored_whole;
      if (size > kIndexPageEntryArea && stored > 0) {
        const size_t last = at + stored - 1;
        const size_t prefix = CommonPrefix(entries[at], entries[last]);
        size = stored_whole - (stored - 1) * prefix;
      }
      if (n > 0 && size > kIndexPageEntryArea) break;
      whole = next_whole;
      ++n;
    }
    plan.count = n;
    const size_t stored = tails && n > 1 ? n - 1 : n;
    size_t stored_whole = 0;
    for (size_t k = 0; k < stored; ++k) stored_whole += entries[at + k].size();
    if (stored_whole > kIndexPageEntryArea) {
      plan.prefix = CommonPrefix(entries[at], entries[at + stored - 1]);
    }
    plans.push_back(plan);
    at += n;
  }
  return plans;
}

// Writes one index page (layout in index_format.h).
void WriteIndexPage(std::span<uint8_t> page, bool leaf, uint32_t owner, uint32_t prev,
                    uint32_t next, uint32_t tail, size_t prefix,
                    std::span<const std::vector<uint8_t>> stored) {
  page[0] = leaf ? kPageTypeIndexLeaf : kPageTypeIndexNode;
  page[kPageMarkOffset] = kPageMark;
  PutU32(page, kIndexPageOwnerOffset, owner);
  PutU32(page, kIndexPagePrevOffset, prev);
  PutU32(page, kIndexPageNextOffset, next);
  PutU32(page, kIndexPageTailOffset, tail);
  PutU16(page, kIndexPagePrefixLengthOffset, static_cast<uint32_t>(prefix));
  size_t end = 0;
  for (size_t k = 0; k < stored.size(); ++k) {
    const size_t skip = k == 0 ? 0 : prefix;
    std::copy(stored[k].begin() + static_cast<ptrdiff_t>(skip), stored[k].end(),
              page.begin() + static_cast<ptrdiff_t>(kIndexPageEntriesOffset + end));
    end += stored[k].size() - skip;
    page[kIndexPageBitmapOffset + end / 8] |= static_cast<uint8_t>(1u << (end % 8));
  }
  PutU16(page, kIndexPageFreeSpaceOffset, static_cast<uint32_t>(kIndexPageEntryArea - end));
}

// The longest key we build: a node page must hold two entries (key, row and child pointers),
// so that each level has fewer pages than the one below and the tree has a root.
constexpr size_t kMaxIndexKeySize =
    kIndexPageEntryArea / 2 - kIndexRowPointerSize - kIndexChildPointerSize;

// Builds the tree of index `x` over the rows of `t` (placed already): the leaves in key order,
// then each node level over the one below, up to a single root page.
Status BuildIndex(const TableLayout& t, std::span<const std::vector<Value>> rows, IndexLayout* x,
                  Image* image) {
  const std::string where = "table " + Quote(t.name) + ", index " + Quote(x->name);
  std::vector<IndexKeyColumn> key_columns;
  for (size_t position : x->columns) {
    const ColumnLayout& c = t.columns[position];
    key_columns.push_back({c.type, true, build::kSortGeneral, 0});
  }
  std::vector<IndexEntry> entries;
  entries.reserve(rows.size());
  std::vector<Value> values(x->columns.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    bool all_null = true;
    for (size_t k = 0; k < x->columns.size(); ++k) {
      const ColumnLayout& c = t.columns[x->columns[k]];
      values[k] = StoredValue(c, rows[r][x->columns[k]]);
      const bool null = std::holds_alternative<Null>(values[k]);
      all_null = all_null && null;
      if (null && x->primary) {
        return Status::InvalidArgument(where + ", row " + std::to_string(r + 1) + ": column " +
                                       Quote(c.name) + " of the primary key is Null");
      }
    }
    if (all_null && x->ignore_nulls) continue;
    IndexEntry e;
    e.row = r;
    e.null_key = all_null;
    if (Status s = EncodeIndexKey(key_columns, values, &e.bytes); !s.ok()) {
      return Status::InvalidArgument(where + ", row " + std::to_string(r + 1) + ": " + s.message());
    }
    e.key_size = e.bytes.size();
    if (e.key_size > kMaxIndexKeySize) {
      return Status::InvalidArgument(where + ", row " + std::to_string(r + 1) + ": the key takes " +
                                     std::to_string(e.key_size) +
                                     " bytes; an index key holds at most " +
                                     std::to_string(kMaxIndexKeySize));
    }
    const uint32_t pointer = t.row_pointers[r];
    AppendIndexRowPointer(pointer >> 8, static_cast<uint8_t>(pointer), &e.bytes);
    entries.push_back(std::move(e));
  }
  std::sort(entries.begin(), entries.end(), EntryLess);
  x->distinct_keys = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0 && SameKey(entries[i - 1], entries[i])) {
      if (x->unique && !entries[i].null_key) {
        return Status::InvalidArgument(where + ": rows " + std::to_string(entries[i - 1].row + 1) +
                                       " and " + std::to_string(entries[i].row + 1) +
                                       " have the same key, and the index is unique");
      }
      continue;
    }
    ++x->distinct_keys;
  }

  std::vector<std::vector<uint8_t>> level;
  level.reserve(entries.size());
  for (auto& e : entries) level.push_back(std::move(e.bytes));
  // The last leaf entry under each page of the level below, which a node entry repeats.
  std::vector<std::vector<uint8_t>> lasts;
  bool leaf = true;
  std::vector<uint32_t> children;  // the level below's pages
  while (true) {
    const std::vector<IndexPagePlan> plans =
        level.empty() ? std::vector<IndexPagePlan>{IndexPagePlan{}} : PlanLevel(level, !leaf);
    std::vector<uint32_t> pages;
    for (size_t i = 0; i < plans.size(); ++i) pages.push_back(image->AddPage());
    std::vector<std::vector<uint8_t>> next_lasts;
    for (size_t i = 0; i < plans.size(); ++i) {
      const IndexPagePlan& p = plans[i];
      const bool has_tail = !leaf && p.count > 1;
      const size_t stored = has_tail ? p.count - 1 : p.count;
      uint32_t tail = 0;
      if (has_tail) tail = children[p.first + p.count - 1];
      WriteIndexPage(image->Page(pages[i]), leaf, t.tdef_page, i > 0 ? pages[i - 1] : 0,
                     i + 1 < pages.size() ? pages[i + 1] : 0, tail, p.prefix,
                     std::span(level).subspan(p.first, stored));
      if (p.count > 0) {
        next_lasts.push_back(leaf ? level[p.first + p.count - 1] : lasts[p.first + p.count - 1]);
      }
    }
    x->pages.insert(x->pages.end(), pages.begin(), pages.end());
    if (pages.size() == 1) {
      x->root = pages.front();
      break;
    }
    // The next level up: for each page, its last leaf entry and its page number.
    level.clear();
    for (size_t i = 0; i < pages.size(); ++i) {
      std::vector<uint8_t> e = next_lasts[i];
      for (int k = 3; k >= 0; --k) e.push_back(static_cast<uint8_t>(pages[i] >> (8 * k)));
      level.push_back(std::move(e));
    }
    lasts = std::move(next_lasts);
    children = std::move(pages);
    leaf = false;
  }
  std::sort(x->pages.begin(), x->pages.end());
  return Status::Ok();
}

// ---- Table definitions ------------------------------------------------------------------------

// The definition as one logical buffer (continuation page headers not included).
std::vector<uint8_t> TdefBuffer(const TableLayout& t) {
  std::vector<uint8_t> b(build::kTdefHeaderSize, 0);
  const auto indexed_count = static_cast<uint32_t>(t.indexes.size());
  b[0] = kPageTypeTableDefinition;
  b[kPageMarkOffset] = kPageMark;
  PutU32(b, kTdefMagicOffset, kTdefMagic);
  PutU32(b, kTdefRowCountOffset, t.row_count);
  b[kTdefAutonumberFlagOffset] = kTdefAutonumberFlag;
  b[kTdefTableTypeOffset] = t.system ? kTableTypeSystem : kTableTypeUser;
  // No column is ever deleted here, so every slot is a live column.
  PutU16(b, kTdefMaxColumnsOffset, static_cast<uint32_t>(t.columns.size()));
  PutU16(b, kTdefVariableColumnCountOffset, t.var_count);
  PutU16(b, kTdefColumnCountOffset, static_cast<uint32_t>(t.columns.size()));
  // One logical index on each real index.
  PutU32(b, kTdefLogicalIndexCountOffset, indexed_count);
  PutU32(b, kTdefRealIndexCountOffset, indexed_count);
  PutU32(b, kTdefOwnedMapOffset, t.owned_map);
  PutU32(b, kTdefFreeMapOffset, t.free_map);
  for (const IndexLayout& x : t.indexes) {
    AppendU32(&b, 0);
    AppendU32(&b, x.distinct_keys);
    AppendU32(&b, 0);
  }
  std::vector<const ColumnLayout*> described;
  for (const auto& c : t.columns) described.push_back(&c);
  if (t.access_layout) {
    std::stable_sort(described.begin(), described.end(), [](const auto* x, const auto* y) {
      return LessIgnoringCase(x->name, y->name);
    });
  }
  for (const ColumnLayout* col : described) {
    const ColumnLayout& c = *col;
    b.push_back(c.type);
    AppendU32(&b, kTdefMagic);
    AppendU16(&b, c.number);
    AppendU16(&b, c.var_index);
    AppendU16(&b, t.access_layout ? 0 : c.number);
    AppendU16(&b, build::kSortGeneral);
    AppendU16(&b, 0);
    b.push_back(c.flags);
    b.push_back(c.ext_flags);
    AppendU32(&b, 0);
    AppendU16(&b, c.fixed_offset);
    AppendU16(&b, c.length);
  }
  for (const ColumnLayout* c : described) AppendUcs2Name(&b, c->name16);
  // Real index blocks in creation order; the logical ones (each on the real index of the same
  // number) in alphabetical order of their names, as Access lists them.
  for (const IndexLayout& x : t.indexes) {
    AppendU32(&b, kRealIndexMagic);
    for (size_t k = 0; k < build::kMaxIndexColumns; ++k) {
      if (k < x.columns.size()) {
        AppendU16(&b, t.columns[x.columns[k]].number);
        b.push_back(kIndexColumnAscending);
      } else {
        AppendU16(&b, kRealIndexNoColumn);
        b.push_back(0);
      }
    }
    AppendU32(&b, x.owned_map);
    AppendU32(&b, x.root);
    AppendU32(&b, 0);
    b.push_back(x.flags);
    b.insert(b.end(), 5, 0);
  }
  std::vector<uint32_t> logical(indexed_count);
  for (uint32_t i = 0; i < indexed_count; ++i) logical[i] = i;
  std::stable_sort(logical.begin(), logical.end(), [&](uint32_t x, uint32_t y) {
    return LessIgnoringCase(t.indexes[x].name, t.indexes[y].name);
  });
  for (uint32_t i : logical) {
    AppendU32(&b, kTdefMagic);
    AppendU32(&b, i);
    AppendU32(&b, i);
    b.push_back(0);
    AppendU32(&b, kLogicalIndexNoRelatedIndex);
    AppendU32(&b, 0);
    b.push_back(build::kLogicalIndexCascadeBytes);
    b.push_back(build::kLogicalIndexCascadeBytes);
    b.push_back(t.indexes[i].primary ? kLogicalIndexPrimaryKey : 0);
    AppendU32(&b, 0);
  }
  for (uint32_t i : logical) AppendUcs2Name(&b, t.indexes[i].name16);
  for (const ColumnLayout* c : described) {
    if (!c->long_value) continue;
    AppendU16(&b, c->number);
    AppendU32(&b, c->owned_map);
    AppendU32(&b, c->free_map);
  }
  AppendU16(&b, kLongValueMapEnd);
  PutU32(b, kTdefLengthOffset, static_cast<uint32_t>(b.size()));
  return b;
}

uint32_t TdefPageCount(size_t length) {
  constexpr size_t kPerContinuation = kPageSize - kTdefContinuationHeaderSize;
  if (length <= kPageSize) return 1;
  return static_cast<uint32_t>(1 + (length - kPageSize + kPerContinuation - 1) / kPerContinuation);
}

// Spreads the definition over its pages: the first page holds the first 4096 bytes, each
// continuation an 8-byte header (type, 0x01, free bytes, next page) and the next 4088.
void WriteTdef(const TableLayout& t, Image* image) {
  const std::vector<uint8_t> b = TdefBuffer(t);
  size_t at = 0;
  for (uint32_t k = 0; k < t.tdef_page_count; ++k) {
    auto page = image->Page(t.tdef_page + k);
    const size_t header = k == 0 ? 0 : kTdefContinuationHeaderSize;
    const size_t n = std::min(kPageSize - header, b.size() - at);
    std::copy(b.begin() + static_cast<ptrdiff_t>(at), b.begin() + static_cast<ptrdiff_t>(at + n),
              page.begin() + static_cast<ptrdiff_t>(header));
    at += n;
    page[0] = kPageTypeTableDefinition;
    page[kPageMarkOffset] = kPageMark;
    const size_t used = header + n;
    PutU16(page, kTdefFreeSpaceOffset,
           static_cast<uint32_t>(used + kTdefContinuationHeaderSize <= kPageSize
                                     ? kPageSize - used - kTdefContinuationHeaderSize
                                     : 0));
    PutU32(page, kTdefNextPageOffset, k + 1 < t.tdef_page_count ? t.tdef_page + k + 1 : 0);
  }
}

// ---- Header and global map --------------------------------------------------------------------

void WriteHeader(double creation_date, std::span<uint8_t> page) {
  page[kPageMarkOffset] = kPageMark;
  std::memcpy(page.data() + kHeaderEngineNameOffset, kJetEngineName, sizeof(kJetEngineName));
  page[kHeaderVersionOffset] = kVersionJet4;
  for (size_t i = 0; i < std::size(build::kHeaderConstants); ++i) {
    PutU32(page, kHeaderMaskedOffset + 4 * i, build::kHeaderConstants[i]);
  }
  PutU16(page, kHeaderCodePageOffset, build::kCodePage1252);
  PutU32(page, kHeaderDbKeyOffset, 0);
  // No password: the stored field is exactly the pattern that readers XOR it with.
  const auto pattern = static_cast<uint32_t>(static_cast<int32_t>(std::trunc(creation_date)));
  for (size_t k = 0; k < kHeaderPasswordSize; k += 4) {
    PutU32(page, kHeaderPasswordOffset + k, pattern);
  }
  PutU16(page, kHeaderSortOrderOffset, build::kSortGeneral);
  PutU64(page, kHeaderCreationDateOffset, std::bit_cast<uint64_t>(creation_date));
  const auto mask = HeaderMask();
  for (size_t i = 0; i < mask.size(); ++i) page[kHeaderMaskedOffset + i] ^= mask[i];
  std::memcpy(page.data() + build::kHeaderTrailer, build::kHeaderTrailerBytes,
              sizeof(build::kHeaderTrailerBytes));
  for (size_t at = build::kHeaderCommitBytes; at < kPageSize; at += 2) page[at + 1] = 0x01;
}

Status CheckSize(const Image& image) {
  // The usage maps still to come need a few more pages.
  if (size_t{image.page_count()} + 64 > build::kMaxPages) {
    return Status::InvalidArgument("the database would need more than " +
                                   std::to_string(build::kMaxPages) +
                                   " pages, which one free-page map cannot cover");
  }
  return Status::Ok();
}

// Page 1: row 0 is the global map (a set bit = a free page; every page of the file is in use,
// every page past its end inside the map's range free), row 1 the second, empty map that every
// Access file has.
Status WriteGlobalMap(Image* image) {
  const uint32_t pages = image->page_count();
  const size_t bitmap = std::max<size_t>(build::kMapBitmapBytes, (pages + 7) / 8);
  const size_t second = kUsageMapInlineBitmapOffset + build::kMapBitmapBytes;
  if (pages > build::kMaxPages) return CheckSize(*image);
  std::vector<uint8_t> row(kUsageMapInlineBitmapOffset + bitmap, 0);
  for (size_t p = pages; p < bitmap * 8; ++p)
    row[kUsageMapInlineBitmapOffset + p / 8] |= static_cast<uint8_t>(1u << (p % 8));
  auto page = image->Page(kGlobalMapPage);
  page[0] = kPageTypeData;
  page[kPageMarkOffset] = kPageMark;
  PutU32(page, kDataPageOwnerOffset, kGlobalMapPage);
  const size_t end0 = kPageSize - row.size();
  std::copy(row.begin(), row.end(), page.begin() + static_cast<ptrdiff_t>(end0));
  const size_t end1 = end0 - second;  // row 1 is all zero
  PutU16(page, kDataPageRowCountOffset, 2);
  PutU16(page, kDataPageRowTableOffset, static_cast<uint32_t>(end0));
  PutU16(page, kDataPageRowTableOffset + 2, static_cast<uint32_t>(end1));
  PutU16(page, kDataPageFreeSpaceOffset,
         static_cast<uint32_t>(end1 - build::kDataHeaderSize - 2 * 2));
  return Status::Ok();
}

// ---- The catalog ------------------------------------------------------------------------------

Bytes SidBytes(build::Sid sid) {
  auto of = [](const auto& a) { return Bytes(std::begin(a), std::end(a)); };
  switch (sid) {
    case build::Sid::kEngine:
      return of(build::kSidEngine);
    case build::Sid::kAdmin:
      return of(build::kSidAdmin);
    case build::Sid::kUsers:
      return of(build::kSidUsers);
    case build::Sid::kCreator:
      return of(build::kSidCreator);
    case build::Sid::kAdmins:
      return of(build::kSidAdmins);
  }
  return {};
}

std::vector<Value> CatalogRow(int32_t id, int32_t parent, const std::string& name, int16_t type,
                              int32_t flags, double date, build::Sid owner,
                              Value properties = Null{}) {
  std::vector<Value> row(17, Null{});
  row[0] = int64_t{id};
  row[1] = int64_t{parent};
  row[2] = name;
  row[3] = int64_t{type};
  row[4] = DateTime{date};
  row[5] = DateTime{date};
  row[6] = SidBytes(owner);
  row[7] = int64_t{flags};
  row[14] = std::move(properties);
  return row;
}

// One property of an object's LvProp blob: its type is a column type code, its value stored
// as that column type stores it.
struct Property {
  const char* name;
  ColumnType type;
  Bytes value;
};

Bytes TextProperty(std::string_view text) {
  std::u16string units;
  Utf8ToUtf16(text, Utf8::kStrict, &units);
  Bytes b;
  for (char16_t u : units) AppendU16(&b, u);
  return b;
}

// The LvProp blob (layout in builder_format.h) of an object with these properties.
Bytes PropertyBlob(std::span<const Property> properties) {
  Bytes names;
  for (const auto& p : properties) {
    std::u16string name;
    Utf8ToUtf16(p.name, Utf8::kStrict, &name);
    AppendUcs2Name(&names, name);
  }
  Bytes block;
  AppendU32(&block, 6);
  AppendU16(&block, 0);
  for (size_t i = 0; i < properties.size(); ++i) {
    const Property& p = properties[i];
    AppendU16(&block, static_cast<uint32_t>(8 + p.value.size()));
    block.push_back(0);
    block.push_back(static_cast<uint8_t>(p.type));
    AppendU16(&block, static_cast<uint32_t>(i));
    AppendU16(&block, static_cast<uint32_t>(p.value.size()));
    block.insert(block.end(), p.value.begin(), p.value.end());
  }
  Bytes b(std::begin(build::kPropertyMagic), std::end(build::kPropertyMagic));
  AppendU32(&b, static_cast<uint32_t>(6 + names.size()));
  AppendU16(&b, build::kPropertyNames);
  b.insert(b.end(), names.begin(), names.end());
  AppendU32(&b, static_cast<uint32_t>(6 + block.size()));
  AppendU16(&b, build::kPropertyObject);
  b.insert(b.end(), block.begin(), block.end());
  return b;
}

Bytes LongBytes(int32_t v) {
  Bytes b;
  AppendU32(&b, static_cast<uint32_t>(v));
  return b;
}

}  // namespace

Status BuildDatabaseImage(std::span<const TableSpec> specs, const BuildOptions& options,
                          std::vector<uint8_t>* out) {
  std::vector<TableLayout> tables;
  if (Status s = CheckTables(specs, options, &tables); !s.ok()) return s;
  TableLayout catalog = CatalogLayout();

  Image image;
  image.AddPage();  // header
  image.AddPage();  // global map
  catalog.tdef_page = image.AddPage();
  std::vector<TableLayout> system_tables = OtherSystemTables();
  for (auto& t : system_tables) t.tdef_page = image.AddPage();
  for (auto& t : tables) {
    t.tdef_page_count = TdefPageCount(TdefBuffer(t).size());
    t.tdef_page = image.AddPage();
    for (uint32_t k = 1; k < t.tdef_page_count; ++k) image.AddPage();
  }

  // The catalog lists what an Access-made file lists, in Access's order (the Tables,
  // Databases and Relationships containers, MSysDb, the system tables, Access's own containers,
  // the two property documents, MSysAccessObjects), then the user tables in the order given,
  // which is the order readers list them in. The engine owns the system objects, the Admin
  // user everything else.
  using build::Sid;
  const double date = options.creation_date;
  const Property kDatabaseProperties[] = {
      {"AccessVersion", ColumnType::kText, TextProperty(build::kAccessVersion2000)},
      {"Build", ColumnType::kLong, LongBytes(build::kAccessBuild2000)},
  };
  const Property kSummaryProperties[] = {
      {"Title", ColumnType::kText, TextProperty(options.title)},
      {"Author", ColumnType::kText, TextProperty(options.author)},
      {"Company", ColumnType::kText, TextProperty(options.company)},
  };
  const Property kUserDefinedProperties[] = {{"ReplicateProject", ColumnType::kBoolean, {1}}};
  std::vector<std::vector<Value>> catalog_rows = {
      CatalogRow(build::kIdTables, build::kIdRoot, "Tables", build::kTypeContainer,
                 build::kFlagsSystem, date, Sid::kEngine),
      CatalogRow(build::kIdDatabases, build::kIdRoot, "Databases", build::kTypeContainer,
                 build::kFlagsSystem, date, Sid::kEngine),
      CatalogRow(build::kIdRelationships, build::kIdRoot, "Relationships", build::kTypeContainer,
                 build::kFlagsSystem, date, Sid::kEngine),
      CatalogRow(build::kIdMSysDb, build::kIdDatabases, "MSysDb", build::kTypeDatabase,
                 build::kFlagsSystem, date, Sid::kAdmin, PropertyBlob(kDatabaseProperties)),
      CatalogRow(static_cast<int32_t>(kCatalogDefinitionPage), build::kIdTables, "MSysObjects",
                 build::kTypeTable, build::kFlagsSystem, date, Sid::kEngine),
  };
  const TableLayout& access_objects = system_tables.back();
  for (const auto& t : system_tables) {
    if (&t == &access_objects) continue;
    catalog_rows.push_back(CatalogRow(static_cast<int32_t>(t.tdef_page), build::kIdTables, t.name,
                                      build::kTypeTable, build::kFlagsSystem, date, Sid::kEngine));
  }
  for (size_t i = 0; i < std::size(build::kAccessContainers); ++i) {
    catalog_rows.push_back(CatalogRow(build::kIdFirstAccessObject + static_cast<int32_t>(i),
                                      build::kIdRoot, build::kAccessContainers[i],
                                      build::kTypeContainer, 0, date, Sid::kAdmin));
  }
  catalog_rows.push_back(CatalogRow(build::kIdSummaryInfo, build::kIdDatabases, "SummaryInfo",
                                    build::kTypeDocument, 0, date, Sid::kAdmin,
                                    PropertyBlob(kSummaryProperties)));
  catalog_rows.push_back(CatalogRow(build::kIdUserDefined, build::kIdDatabases, "UserDefined",
                                    build::kTypeDocument, 0, date, Sid::kAdmin,
                                    PropertyBlob(kUserDefinedProperties)));
  catalog_rows.push_back(CatalogRow(static_cast<int32_t>(access_objects.tdef_page),
                                    build::kIdTables, access_objects.name, build::kTypeTable,
                                    build::kFlagsAccessObjects, date, Sid::kAdmin));
  for (const auto& t : tables) {
    catalog_rows.push_back(CatalogRow(static_cast<int32_t>(t.tdef_page), build::kIdTables, t.name,
                                      build::kTypeTable, 0, date, Sid::kAdmin));
  }

  // MSysACEs: the rights of a new Access file, then each user table's.
  auto object_id = [&](build::AceObject o) -> int32_t {
    using build::AceObject;
    switch (o) {
      case AceObject::kDatabases:
        return build::kIdDatabases;
      case AceObject::kRelationships:
        return build::kIdRelationships;
      case AceObject::kTables:
        return build::kIdTables;
      case AceObject::kMSysDb:
        return build::kIdMSysDb;
      case AceObject::kSummaryInfo:
        return build::kIdSummaryInfo;
      case AceObject::kUserDefined:
        return build::kIdUserDefined;
      case AceObject::kAccessObjects:
        return static_cast<int32_t>(access_objects.tdef_page);
      case AceObject::kMSysObjects:
        return static_cast<int32_t>(kCatalogDefinitionPage);
      case AceObject::kMSysACEs:
        return static_cast<int32_t>(system_tables[0].tdef_page);
      case AceObject::kMSysQueries:
        return static_cast<int32_t>(system_tables[1].tdef_page);
      case AceObject::kMSysRelationships:
        return static_cast<int32_t>(system_tables[2].tdef_page);
      default:  // Access's containers, in kAccessContainers order
        return build::kIdFirstAccessObject + static_cast<int32_t>(o);
    }
  };
  std::vector<std::vector<Value>> ace_rows;
  auto add_ace = [&](int32_t id, Sid sid, int32_t acm, bool inheritable) {
    ace_rows.push_back({int64_t{id}, SidBytes(sid), int64_t{acm}, inheritable});
  };
  for (const auto& a : build::kSystemAces) {
    add_ace(object_id(a.object), a.sid, a.acm, a.inheritable);
  }
  for (const auto& t : tables) {
    for (Sid sid : build::kTableAceSids) {
      add_ace(static_cast<int32_t>(t.tdef_page), sid, build::kAcmTable, false);
    }
  }
  catalog.tdef_page_count = 1;
  if (Status s = WriteRows(catalog, catalog_rows, &image); !s.ok()) return s;
  for (auto& t : tables) {
    if (Status s = WriteRows(t, *t.rows, &image); !s.ok()) return s;
    if (Status s = CheckSize(image); !s.ok()) return s;
  }
  for (auto& t : system_tables) {
    const bool aces = &t == &system_tables.front();
    if (Status s =
            WriteRows(t, aces ? std::span(ace_rows) : std::span<std::vector<Value>>(), &image);
        !s.ok()) {
      return s;
    }
  }

  // Index trees, once every row has its place.
  {
    std::vector<std::pair<TableLayout*, std::span<const std::vector<Value>>>> indexed = {
        {&catalog, catalog_rows}, {&system_tables[0], ace_rows}};
    for (size_t i = 1; i < system_tables.size(); ++i) indexed.push_back({&system_tables[i], {}});
    for (auto& t : tables) indexed.push_back({&t, *t.rows});
    for (auto& [t, rows] : indexed) {
      for (IndexLayout& x : t->indexes) {
        if (Status s = BuildIndex(*t, rows, &x, &image); !s.ok()) return s;
      }
      if (Status s = CheckSize(image); !s.ok()) return s;
    }
  }

  // Usage maps last, so that every page they list already has its number.
  RowPacker maps(&image, 0);
  auto place_maps = [&](const std::vector<uint32_t>& pages, uint32_t* owned, uint32_t* free) {
    *owned = maps.Place(UsageMapRow(pages, &image)).pointer;
    *free = maps.Place(UsageMapRow(LastPage(pages), &image)).pointer;
  };
  std::vector<TableLayout*> all = {&catalog};
  for (auto& t : system_tables) all.push_back(&t);
  for (auto& t : tables) all.push_back(&t);
  for (TableLayout* t : all) {
    place_maps(t->data_pages, &t->owned_map, &t->free_map);
    for (auto& c : t->columns) {
      if (c.long_value) place_maps(c.lval_pages, &c.owned_map, &c.free_map);
    }
    for (auto& x : t->indexes) x.owned_map = maps.Place(UsageMapRow(x.pages, &image)).pointer;
  }
  WriteTdef(catalog, &image);
  for (const auto& t : system_tables) WriteTdef(t, &image);
  for (const auto& t : tables) WriteTdef(t, &image);
  if (Status s = WriteGlobalMap(&image); !s.ok()) return s;
  WriteHeader(options.creation_date, image.Page(0));
  *out = std::move(image.bytes());
  return Status::Ok();
}

namespace {

std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Renames `temp` over `target` under the lock the in-place write takes on the file it
// replaces: a write then never falls between another one's check and its byte, and never lands
// in a file already renamed away, where it would be lost while reported stored. The writer
// that waited sees the file replaced and refuses.
Status ReplaceLocked(const std::string& temp, const std::string& target, Env& env,
                     std::chrono::milliseconds lock_wait) {
  // Another create may rename its file over ours between our open and our lock; then the lock
  // is on a file no longer there, and the one now there is locked instead.
  constexpr int kAttempts = 8;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::unique_ptr<File> old;
    if (!env.OpenForWrite(target, &old).ok()) {
      // No file there, or one no writer can open for writing either: nothing to wait for.
      return env.Rename(temp, target);
    }
    if (Status s = old->LockExclusive(lock_wait); !s.ok()) return s;
    bool same = false;
    if (Status s = old->IsAt(target, &same); !s.ok()) return s;
    if (same) return env.Rename(temp, target);  // the lock goes with `old`, after the rename
  }
  return Status::Busy("another program keeps replacing " + target);
}

}  // namespace

Status WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, Env& env,
                           std::chrono::milliseconds lock_wait) {
  // A symbolic link stays, and the file it leads to is replaced: the program and accept follow
  // the link, so a link replaced by a file would leave them on the old database.
  std::string target;
  Status s = env.ResolveLink(path, &target);
  const std::string context =
      "cannot create " + path +
      (target.empty() || target == path ? "" : " (the link's target " + target + ")");
  if (!s.ok()) return s.WithContext(context);
  const std::string folder = Folder(target);
  const std::string base = target.substr(target.find_last_of('/') + 1);
  std::random_device entropy;
  std::string temp;
  std::unique_ptr<File> file;
  // A unique name in the same folder (so the rename stays on one file system); CreateNew
  // refuses an existing name, so a clash with another writer only costs a retry.
  for (int attempt = 0; attempt < 4; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), ".%08x%08x.tmp", entropy(), entropy());
    temp = folder + "/." + base + suffix;
    s = env.CreateNew(temp, &file);
    if (s.ok()) break;
  }
  if (!s.ok()) return s.WithContext(context);
  constexpr size_t kChunk = size_t{1} << 20;
  for (size_t at = 0; at < bytes.size() && s.ok(); at += kChunk) {
    s = file->WriteAt(at, bytes.subspan(at, std::min(kChunk, bytes.size() - at)));
  }
  if (s.ok()) s = file->Sync();
  file.reset();
  if (s.ok()) s = ReplaceLocked(temp, target, env, lock_wait);
  if (!s.ok()) {
    (void)env.Remove(temp);
    return s.WithContext(context);
  }
  return env.SyncDirectory(folder).WithContext(context);
}

Status BuildDatabase(const std::string& path, std::span<const TableSpec> tables,
                     const BuildOptions& options, Env& env) {
  std::vector<uint8_t> image;
  if (Status s = BuildDatabaseImage(tables, options, &image); !s.ok()) {
    return s.WithContext("cannot create " + path);
  }
  return WriteFileAtomically(path, image, env);
}

double CurrentAccessDate() {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  return 25569.0 + static_cast<double>(seconds) / 86400.0;
}

Status CreateDatabase(const std::string& path, std::span<const TableSpec> tables, Env& env) {
  BuildOptions options;
  options.creation_date = CurrentAccessDate();
  std::string stem = path.substr(path.find_last_of('/') + 1);
  if (const size_t dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0) {
    stem.resize(dot);
  }
  if (!stem.empty()) options.title = stem;
  return BuildDatabase(path, tables, options, env);
}

}  // namespace quorvane::jet
