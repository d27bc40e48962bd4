// A data source's record set: the whole-table snapshot read when the source opened, and a
// position on it. Exactly the operations the handlers use; every failure raises the database
// error (frame::RuntimeError, kDatabaseError) naming the file, the table and the column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/data/database.h"
#include "core/data/jet/jet.h"
#include "core/data/value.h"

namespace quorvane::data {

class Recordset;

// Fields(name): one column of a record set, as of the moment each call is made (Value() reads
// whichever row is current then).
class Field {
 public:
  // The column's value in the current row, with a not yet saved write taken into account.
  // Database error when there is no current row (EOF).
  data::Value Value() const;
  // Writes the column of the current row in the record set only; the row is now changed and
  // the file untouched until Update. Database error when there is no current row.
  void SetValue(data::Value value);

 private:
  friend class Recordset;
  Field(Recordset& set, size_t column) : set_(&set), column_(column) {}
  Recordset* set_;
  size_t column_;
};

class Recordset {
 public:
  // The snapshot `table` of `database`'s file. `row_changed` runs after every operation that
  // changes the current row or leaves the record set without one (the data source's refill);
  // it may move this record set again. The first row is current (none when empty).
  Recordset(Database& database, jet::Table table, std::function<void()> row_changed);
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  // Every move first saves a changed current row (Update), as an optimistic cursor does when
  // it leaves a row.
  //
  // The first / last row becomes current; the bound fields are refilled before the call
  // returns. Database error on an empty record set.
  void MoveFirst();
  void MoveLast();
  // The next row becomes current; from the last row the position goes past it (EOF). Database
  // error when EOF is already true.
  void MoveNext();
  // ADO's EOF (the C library already takes that name for a macro): true past the last row and
  // for an empty record set.
  bool Eof() const;
  // The number of rows, exact at any position.
  int32_t RecordCount() const;
  // The column `name` (found case-insensitively). Database error when the table lacks it.
  Field Fields(std::string_view name);
  // Saves the changed columns of the current row to the file, each through the engine's
  // one-byte write with its optimistic check; the row is no longer changed. Only a boolean
  // (Yes/No) column written with a boolean can be saved: anything else is refused with a
  // database error at Update, the file untouched. Nothing changed: nothing happens. Database
  // error when there is no current row or the write fails (the row stays changed).
  void Update();

  // For the binding: the current row, if any; column `c` of the current row (Null without one).
  std::optional<size_t> current_row() const;
  data::Value CurrentValue(size_t column) const;
  // Index of the column named `name`, or nullopt.
  std::optional<size_t> FindColumn(std::string_view name) const;
  const jet::Table& table() const { return table_; }
  // For error descriptions: "table CKSUM in /path/Tessaly.mdb".
  std::string Where() const;

 private:
  friend class Field;
  void MoveTo(size_t position);
  size_t RequireCurrentRow(std::string_view operation) const;

  Database& database_;
  jet::Table table_;
  std::function<void()> row_changed_;
  size_t position_ = 0;  // == row_count() past the last row
  // The written, not yet saved columns of the current row.
  std::map<size_t, data::Value> changes_;
};

}  // namespace quorvane::data
