// Checking the description: names, types, values and indexes, each refused with what is wrong
// and where, before a page is laid out.

#include <cmath>
#include <limits>
#include <optional>

#include "core/data/jet/builder_parts.h"

namespace quorvane::jet::build {

namespace {

// Returns the rest of a sentence whose start the caller supplies ("table name ... is empty"), or
// "" when the name is good. Callers therefore test for a non-empty result. As a by-product it
// leaves the UTF-16 form in `name16`, which the callers keep in the layout.
std::string CheckName(std::string_view name, std::u16string* name16) {
  if (name.empty()) return "is empty";
  if (!Utf8ToUtf16(name, Utf8::kStrict, name16)) return "is not valid UTF-8";
  // The limit counts UTF-16 code units, so a character beyond U+FFFF uses two of them.
  if (name16->size() > build::kMaxNameChars) {
    return "has " + std::to_string(name16->size()) + " characters; Jet allows at most " +
           std::to_string(build::kMaxNameChars);
  }
  // Reading the first unit relies on the empty check above: a non-empty name that converts has at
  // least one unit.
  if ((*name16)[0] == u' ') return "starts with a space, which Jet does not allow";
  for (char16_t u : *name16) {
    if (u < 0x20) return "contains a control character, which Jet does not allow";
    // The five refused characters are all ASCII, which is why the cast to char in the message
    // loses nothing.
    if (u == u'.' || u == u'!' || u == u'`' || u == u'[' || u == u']') {
      return "contains '" + std::string(1, static_cast<char>(u)) + "', which Jet does not allow";
    }
  }
  return {};
}

// The type's name in messages, as the tool's descriptions call it.
std::string TypeName(ColumnType type) {
  // The lookup may find nothing or find an entry without a name; both give "unsupported", so a
  // message can be built for a type code that is not known.
  const ColumnTypeFacts* facts = FindColumnType(type);
  return std::string(facts != nullptr && !facts->tool.empty() ? facts->tool : "unsupported");
}

// The names stand in the order of Value's alternatives, because index() picks one directly. Adding
// or moving an alternative in Value means changing this list too, or messages name the wrong kind
// or read past its end.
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
  // Null passes for every column type before the switch is reached. A Null in a primary key is not
  // caught here, since this function knows nothing of the table's indexes.
  if (std::holds_alternative<Null>(v)) return {};
  auto wrong_kind = [&] {
    return std::string(KindName(v)) + " value cannot be stored in a " + TypeName(type) + " column";
  };
  // Comparing as double is exact enough: the bounds lie within 32 bits, and an int64 large enough
  // to be rounded by the conversion is far outside them anyway.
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
      // The bounds are cast back to integers so that the message reads 0..255 and not
      // 0.000000..255.000000.
      auto out_of_range = [&](const std::string& shown) {
        return "the value " + shown + " is outside the " + TypeName(type) + " range " +
               std::to_string(static_cast<int64_t>(lo)) + ".." +
               std::to_string(static_cast<int64_t>(hi));
      };
      if (const auto* i = std::get_if<int64_t>(&v)) {
        return in_range(*i, lo, hi) ? std::string() : out_of_range(std::to_string(*i));
      }
      if (const auto* d = std::get_if<double>(&v)) {
        // Wholeness is tested before range: 2.5 truncates to 2 and is refused here, while 300.0
        // for a byte column passes and is then refused as outside 0..255. Infinity equals its own
        // truncation, so it takes isfinite to stop it at this point.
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
        // `small` guards the casts below through the short-circuit. The largest int64 rounds up to
        // 2^63 as a double, and casting that back to int64 is undefined.
        const bool small = *i >= -kLimit && *i <= kLimit;
        // An integer is exact when it survives the trip through the float type. 16777217 (2^24 +
        // 1) comes back from a float as 16777216, so a single column refuses it, while a double
        // column takes it.
        const bool exact = small && (type == ColumnType::kFloat
                                         ? static_cast<int64_t>(static_cast<float>(*i)) == *i
                                         : static_cast<int64_t>(static_cast<double>(*i)) == *i);
        return exact ? std::string()
                     : "the integer " + std::to_string(*i) + " has no exact " + TypeName(type) +
                           " value";
      }
      if (const auto* d = std::get_if<double>(&v)) {
        // Only finite values are held to the float's limit, about 3.4e38: 1e39 is refused, whereas
        // infinity and NaN pass. A double column takes any double.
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
        // The amount is later multiplied by 10 000, so the limit is the largest whole amount whose
        // product still fits an int64: 922337203685477.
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
      // Only a text column has a declared size to keep to; a memo goes straight to the length
      // limit below.
      if (type == ColumnType::kText && units.size() > c.max_chars) {
        return "the text has " + std::to_string(units.size()) +
               " characters (UTF-16 code units); the column holds at most " +
               std::to_string(c.max_chars);
      }
      // The length is taken at two bytes a code unit, whether or not the text could be stored
      // compressed. The message halves the byte limit to give it in characters.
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
  // Works on declarations alone and reads no row, so duplicate keys are not found here.
  // `layout->columns` must be complete before the call, because column names are resolved against
  // it. On failure the indexes accepted so far stay in `layout`, which the caller then drops.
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
      // An index keeps zero-based column positions in the order declared: over columns A, B, C, an
      // index on (C, A) holds {2, 0}.
      const auto position = static_cast<size_t>(it - layout->columns.begin());
      // Comparing positions instead of names also catches one column given twice in different
      // case, since both spellings resolve to the same position.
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
    // A primary key is unique even if its spec does not say so. The flags below use this combined
    // value.
    x.unique = spec.unique || spec.primary;
    // A plain index carries the access flag alone, a unique one adds the unique flag, and a
    // primary key has all three. The required flag depends on `primary` only, so a unique index
    // that is not the primary key goes without it.
    x.flags = static_cast<uint8_t>(kIndexFlagAccess | (x.unique ? kIndexFlagUnique : 0) |
                                   (spec.primary ? kIndexFlagRequired : 0));
    layout->indexes.push_back(std::move(x));
  }
  return Status::Ok();
}

}  // namespace

// Turns each spec into a layout, stopping at the first fault. Layouts are appended to `out`, which
// also serves as the list of earlier names for the duplicate check. After a failure it still holds
// the tables that passed, so a caller should not use it then.
Status CheckTables(std::span<const TableSpec> specs, const BuildOptions& options,
                   std::vector<TableLayout>* out) {
  for (size_t t = 0; t < specs.size(); ++t) {
    const TableSpec& spec = specs[t];
    const std::string where = "table " + Quote(spec.name);
    TableLayout layout;
    layout.name = spec.name;
    // The rows are pointed to, not copied. The specs must stay alive and unchanged for as long as
    // the layouts are in use; BuildDatabaseImage reads the rows through this pointer when it
    // writes them and builds the indexes.
    layout.rows = &spec.rows;
    if (std::string why = CheckName(spec.name, &layout.name16); !why.empty()) {
      return Status::InvalidArgument("table name " + Quote(spec.name) + " " + why);
    }
    // These are the tables the builder itself writes to the file, so a system table added there
    // needs its name here as well. The comparison ignores case: "msysaces" is refused too.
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
    // Layout columns keep the order of the spec. Both the values of a row and the positions held
    // by indexes depend on that order.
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
      // Boolean is given length 1 without asking for a fixed size. Types that have no fixed size
      // get 0 here, which the text branch below replaces.
      c.length = cs.type == ColumnType::kBoolean
                     ? 1
                     : static_cast<uint16_t>(FixedValueSize(cs.type).value_or(0));
      if (cs.type == ColumnType::kText) {
        if (cs.size < 1 || cs.size > 255) {
          return Status::InvalidArgument(cwhere + ": a text size must be 1..255, not " +
                                         std::to_string(cs.size));
        }
        c.max_chars = cs.size;
        // The length is in bytes, two for each UTF-16 code unit: size 50 gives 100, and the
        // largest size, 255, gives 510.
        c.length = static_cast<uint16_t>(2 * cs.size);
      }
      if (cs.type == ColumnType::kText || cs.type == ColumnType::kMemo) {
        c.ext_flags = kColumnExtFlagCompressed;
      }
      layout.columns.push_back(std::move(c));
    }
    AssignSlots(&layout);
    // A copy, because the spec is const and the test indexes are added to the list.
    std::vector<IndexSpec> index_specs = spec.indexes;
    for (const auto& [table, column] : options.TEST_indexed_columns) {
      if (NamesEqual(table, spec.name)) {
        // The number is the length of the list so far: on a table with two declared indexes the
        // first one added is TestIndex2. It then goes through the same checks as a declared index,
        // so an unknown column is refused.
        index_specs.push_back({"TestIndex" + std::to_string(index_specs.size()), {column}});
      }
    }
    if (Status s = CheckIndexes(index_specs, where, &layout); !s.ok()) return s;
    for (size_t r = 0; r < spec.rows.size(); ++r) {
      const auto& row = spec.rows[r];
      const std::string rwhere = where + ", row " + std::to_string(r + 1);
      // This must come before the loop over the values, which uses a value's position to pick its
      // column.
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
    // Added only once its rows have passed too, so every layout in `out` is fully checked.
    out->push_back(std::move(layout));
  }
  return Status::Ok();
}

}  // namespace quorvane::jet::build
