// The layout of tables and columns: the slots of a user table's columns, and the system
// tables of an Access-made file with the columns and indexes Access gives them.

#include "core/data/jet/builder_parts.h"

namespace quorvane::jet::build {

namespace {

// An index of a system table, as Access declares it.
struct SystemIndex {
  const char* name;
  // 0-based positions in the table's column list, in key order: {1, 2} on MSysObjects keys on
  // ParentId, then Name.
  std::initializer_list<size_t> columns;
  uint8_t flags;
  // Kept apart from the flags because they don't settle it: both MSysObjects indexes carry 0x81,
  // yet just one is primary.
  bool primary;
};

void AddSystemIndexes(TableLayout* t, std::initializer_list<SystemIndex> indexes) {
  for (const auto& d : indexes) {
    IndexLayout x;
    x.name = d.name;
    Utf8ToUtf16(x.name, Utf8::kStrict, &x.name16);
    x.columns = d.columns;
    x.flags = d.flags;
    // BuildIndex refuses a row with a Null in any column of a primary index, whatever the flags
    // byte says.
    x.primary = d.primary;
    // BuildIndex works from these two booleans, not from the flags byte: unique makes a repeated
    // key an error, ignore_nulls leaves out rows whose key columns are all Null.
    x.unique = (d.flags & kIndexFlagUnique) != 0;
    x.ignore_nulls = (d.flags & kIndexFlagIgnoreNulls) != 0;
    t->indexes.push_back(std::move(x));
  }
}

}  // namespace

// Answers for the type alone. AssignSlots goes by the column's own `fixed`, which can differ:
// MSysAccessObjects' ID is a Long stored as variable.
bool IsFixed(ColumnType type) { return FixedValueSize(type).has_value(); }

// Needs type, fixed and length set on every column, since one pass in column order hands out
// numbers, fixed offsets and variable slots. MSysACEs: ObjectId gets offset 0, SID variable slot
// 0, ACM offset 4, FInheritable offset 8; the totals are fixed_size 8 and var_count 1.
void AssignSlots(TableLayout* t) {
  uint16_t fixed_offset = 0, var_index = 0, number = 0;
  for (auto& c : t->columns) {
    c.number = number++;
    const auto type = static_cast<ColumnType>(c.type);
    c.long_value = type == ColumnType::kMemo || type == ColumnType::kOle;
    if (c.fixed) {
      // Changes nothing for a system column, whose `fixed` was read from this same bit.
      c.flags |= kColumnFlagFixed;
      // A fixed column takes no variable slot; it records how many variable columns precede it.
      c.var_index = var_index;
      c.fixed_offset = fixed_offset;
      // Jet keeps a Boolean's value in the row's null bitmap, so its declared length of 1 must not
      // shift the columns after it.
      if (type != ColumnType::kBoolean)
        fixed_offset = static_cast<uint16_t>(fixed_offset + c.length);
    } else {
      c.var_index = var_index++;
    }
  }
  t->var_count = var_index;
  t->fixed_size = fixed_offset;
}
namespace {

// A system table with the columns (in col_num order), types and flags that Access gives it.
struct SystemColumn {
  const char* name;
  ColumnType type;
  // The fixed bit here, not the type, decides where the column is stored.
  uint8_t flags;
  // In bytes; 0 for Memo and OLE columns.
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
    // Two bytes a UCS-2 character: 510 bytes give 255. Set for other types too, where it counts no
    // characters.
    c.max_chars = static_cast<uint16_t>(d.length / 2);
    t.columns.push_back(std::move(c));
  }
  Utf8ToUtf16(t.name, Utf8::kStrict, &t.name16);
  // Must follow the loop: slots depend on the complete column list.
  AssignSlots(&t);
  return t;
}

}  // namespace

// The order of the columns fixes their numbers and offsets as well as the positions the indexes
// name. Six are fixed and fill 30 bytes; the other eleven take variable slots 0 to 10.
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
  // Being unique, ParentIdName lets a name recur only under different parents.
  AddSystemIndexes(&t, {{"ParentIdName", {1, 2}, build::kIndexCatalogFlags, false},
                        {"Id", {0}, build::kIndexCatalogFlags, true}});
  return t;
}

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
  // Data fills the fixed area from offset 0 to 3992, and ID takes variable slot 0.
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
  // The subscripts rely on the push order above; reordering the tables would attach indexes to the
  // wrong columns.
  AddSystemIndexes(&out[0], {{"ObjectId", {0}, build::kIndexAcesFlags, false}});
  AddSystemIndexes(&out[1], {{"ObjectIdAttribute", {0, 1, 2}, build::kIndexCatalogFlags, true}});
  // Positions 0, 4 and 6 are the three named columns. None is unique, so several rows can share a
  // relationship or table name.
  AddSystemIndexes(&out[2], {{"szRelationship", {0}, build::kIndexRelationshipFlags, false},
                             {"szObject", {4}, build::kIndexRelationshipFlags, false},
                             {"szReferencedObject", {6}, build::kIndexRelationshipFlags, false}});
  AddSystemIndexes(&out[3], {{"AOIndex", {1}, build::kIndexPrimaryKeyFlags, true}});
  return out;
}

}  // namespace quorvane::jet::build
