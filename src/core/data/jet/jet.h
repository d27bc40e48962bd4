// The Jet 4.0 engine's public face, used by the data sources and by quorvane-db.
// Everything here works on whole files: a read opens the file, takes what it needs and closes
// it again, so no handle is held between calls. Nothing in this header throws.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/data/jet/column_types.h"
#include "core/data/jet/env.h"
#include "core/data/jet/status.h"

namespace quorvane::jet {

struct Null {
  bool operator==(const Null&) const = default;
};
// An amount times 10 000, as the file stores it.
struct Currency {
  int64_t scaled = 0;
  bool operator==(const Currency&) const = default;
};
// Days since 1899-12-30; the fraction is the time of day (Access's own encoding).
struct DateTime {
  double days = 0;
  bool operator==(const DateTime&) const = default;
};
// A replication id, its 16 bytes as stored.
struct Guid {
  std::array<uint8_t, 16> bytes{};
  bool operator==(const Guid&) const = default;
};
// A decimal: sign and 128-bit magnitude, most significant 32-bit word first. The scale is the
// column's (Column::scale).
struct Numeric {
  bool negative = false;
  std::array<uint32_t, 4> magnitude{};
  bool operator==(const Numeric&) const = default;
};
using Bytes = std::vector<uint8_t>;

// One cell. byte, integer and long hold int64_t; float and double hold double (a float widened
// exactly); text and memo hold UTF-8; binary, OLE and unknown types hold their stored bytes.
// A boolean is never Null: Jet keeps it in the null mask itself.
using Value = std::variant<Null, bool, int64_t, double, std::string, Currency, DateTime, Guid,
                           Numeric, Bytes>;

struct Column {
  std::string name;           // UTF-8
  uint8_t type = 0;           // a ColumnType code, or an unknown code kept as it is
  uint16_t number = 0;        // col_num: the column's slot in every row, deleted columns counted
  uint16_t var_index = 0;     // index into the row's variable-offset table (variable columns)
  uint16_t fixed_offset = 0;  // offset inside the fixed area (fixed columns)
  uint16_t length = 0;        // stored length in bytes (text: 2 per character)
  uint8_t flags = 0;          // 0x01 fixed length, 0x02 nullable, 0x04 autonumber, ...
  uint8_t precision = 0;      // numeric only
  uint8_t scale = 0;          // numeric only
  uint8_t sort_version = 0;   // text and memo: 0 = the General order of Access 2000 to 2007
  bool indexed = false;       // part of at least one real index

  bool fixed() const { return (flags & 0x01) != 0; }
};

// Where a row lives: its own page and slot. For a row that Access moved to another page this is
// the slot that holds the pointer, which is where a full-table scan yields it.
struct RowLocation {
  uint32_t page = 0;
  uint16_t slot = 0;
  bool operator==(const RowLocation&) const = default;
};

// A whole table, read in one scan: a snapshot that no later change to the file affects.
struct Table {
  std::string name;                    // as the catalog spells it
  uint32_t definition_page = 0;        // TDEF page
  std::vector<Column> columns;         // ascending col_num
  std::vector<Value> cells;            // row-major: row r, column c at r * columns.size() + c
  std::vector<RowLocation> locations;  // one per row
  std::vector<uint64_t> fingerprints;  // one per row: hash of the row's stored bytes

  size_t row_count() const { return locations.size(); }
  const Value& at(size_t row, size_t column) const { return cells[row * columns.size() + column]; }
  // Index into `columns` of the column named `name` (compared case-insensitively, as Jet
  // does), or -1.
  int FindColumn(std::string_view name) const;
};

// Hash of a row's stored bytes, as Table::fingerprints holds it.
uint64_t RowFingerprint(std::span<const uint8_t> row_bytes);

// Names compare as Jet compares them: case-insensitively (ASCII and Latin-1 letters).
bool NamesEqual(std::string_view a, std::string_view b);

// ---- Reading --------------------------------------------------------------------------------

// Lists the user tables of the database at `path` (catalog Type 1, not system), in the order a
// full scan of the catalog yields them. OK only means no corruption was detected.
// Fails with NotSupported for Jet 3, ACE and password-protected files, Corruption for damaged
// ones, IOError when the file cannot be read; the message names the file and the reason.
[[nodiscard]] Status ListUserTables(const std::string& path, std::vector<std::string>* names,
                                    Env& env = Env::Default());

// Reads table `name` (user or system table, found case-insensitively) whole into `*out`.
// NotFound when the catalog has no such table.
[[nodiscard]] Status ReadTable(const std::string& path, std::string_view name, Table* out,
                               Env& env = Env::Default());

// Reads table `name` as ReadTable does but keeps no snapshot: `on_columns` gets the columns
// (ascending col_num) once, then `on_row` each row's values in scan order, valid only during
// the call. Memory stays flat in the row count. On failure some rows may have been handed over
// already; the status says what went wrong, as ReadTable's does.
[[nodiscard]] Status VisitTable(const std::string& path, std::string_view name,
                                const std::function<void(const std::vector<Column>&)>& on_columns,
                                const std::function<void(std::span<const Value>)>& on_row,
                                Env& env = Env::Default());

// ---- Verifying ------------------------------------------------------------------------------

// One problem that VerifyDatabase found.
struct Finding {
  std::string table;  // the table it concerns, "" for the file as a whole
  std::string index;  // the index (its logical names, joined by "/"), "" for none
  uint32_t page = 0;  // the page it concerns, 0 for none
  std::string problem;
};

// "table ADS, index PrimaryKey, page 37: ..." (the parts a finding has).
std::string FormatFinding(const Finding& finding);

struct VerifyOptions {
  // Tables to verify (compared as Jet compares names); empty: every table, system tables too,
  // and then the catalog and the global page map as well.
  std::vector<std::string> tables;
};

struct VerifyReport {
  // At most 10 of each kind of problem (the text without its numbers) in each index or table,
  // then one that says how many more of that kind there are.
  std::vector<Finding> findings;
  size_t problems = 0;             // every problem found, those summed up included
  std::vector<std::string> notes;  // what could not be checked (no problem found, none ruled out)
  size_t tables = 0;
  size_t rows = 0;
  size_t indexes = 0;
  size_t entries = 0;
};

// Reads the database at `path` as a strict reader does: every table's definition and rows;
// every real index's tree (page types, owners, order, node entries, peer links, its usage map)
// and every entry against the row it points to (the key the row's values give, order,
// duplicates, rows without an entry, unique keys); each table's owned and free-space maps and
// its long-value maps; the catalog (each table's definition page found, no page claimed twice);
// and the global map (no page in use marked free). Every problem becomes a finding; a table
// whose rows cannot be read has its entries checked for structure only.
// Fails (and finds nothing) only when the file cannot be opened as a Jet 4.0 database at all,
// as ReadTable would. Memory: one table's rows and one index's entries at a time.
[[nodiscard]] Status VerifyDatabase(const std::string& path, const VerifyOptions& options,
                                    VerifyReport* report, Env& env = Env::Default());

// ---- The one write --------------------------------------------------------------------------

// How long a write waits for another program's lock on the file before it gives up: the
// data sources' command time-out, which the in-place write and create's replace both keep.
inline constexpr std::chrono::milliseconds kCommandTimeout{30'000};

// Sets boolean column `column` of row `row` of `*snapshot` (a table read by ReadTable from the
// same file) to `value`, in place: one byte of the row's null mask, then fsync.
// Before writing it takes an advisory lock on the file, waiting at most `lock_wait` for
// another holder (Busy, naming the file, after that), and re-reads the catalog, the table
// definition and the row's page; Conflict if the row is gone or moved, or its bytes differ
// from the snapshot's other than by the file already holding `value` there (then nothing is
// written and the call succeeds, the caller's answer being stored). NotSupported if the column
// is part of an index. On success the snapshot's cell and fingerprint hold the file's state;
// on failure the file and the snapshot are unchanged.
// The row is read first without opening the file for writing: when it holds `value` already,
// the call succeeds there, so a read-only file that holds the answer passes.
[[nodiscard]] Status WriteBoolean(const std::string& path, Table* snapshot, size_t row,
                                  std::string_view column, bool value, Env& env = Env::Default(),
                                  std::chrono::milliseconds lock_wait = kCommandTimeout);

// As WriteBoolean, but without its optimistic check: under the lock table `table->name` is
// read again whole, and row `row` of that read gets `value` if it holds another. What another
// writer stored between the caller's read and the lock is no conflict; only a file replaced
// while the write was being made is. On success *table is the read made under the lock, with
// `value` in place. For the operator's tool, whose command says what the value is to be.
[[nodiscard]] Status StoreBoolean(const std::string& path, Table* table, size_t row,
                                  std::string_view column, bool value, Env& env = Env::Default(),
                                  std::chrono::milliseconds lock_wait = kCommandTimeout);

// ---- Creating files -------------------------------------------------------------------------

struct ColumnSpec {
  std::string name;
  ColumnType type = ColumnType::kText;
  uint16_t size = 255;  // text: the most characters a value may have (1..255); else unused
};

struct IndexSpec {
  std::string name;
  std::vector<std::string> columns;  // 1 to 10 of the table's column names, ascending each
  bool unique = false;
  bool primary = false;  // the primary key: unique, and no Null in any of its columns
};

struct TableSpec {
  std::string name;
  std::vector<ColumnSpec> columns;
  // Each row has one value per column: Null, or the kind of Value that the column's type reads
  // back as (bool, int64_t, double, std::string, Currency, DateTime).
  std::vector<std::vector<Value>> rows;
  std::vector<IndexSpec> indexes = {};  // at most 32
};

// Writes a new Jet 4.0 database holding `tables` to `path`: to a temporary file in the same
// folder, fsync, then rename, so an existing file is replaced whole or not at all.
// InvalidArgument (with the table, column and row named) for a description that cannot be
// stored.
[[nodiscard]] Status CreateDatabase(const std::string& path, std::span<const TableSpec> tables,
                                    Env& env = Env::Default());

}  // namespace quorvane::jet
