/*
 * Keeps a position on an in-memory table and gathers writes to the current row in changes_, which
 * only Update carries to the file. Reads look in changes_ first and then in the table, so a
 * handler sees its own unsaved write. The three moves check their precondition and then share
 * MoveTo, which saves, repositions and notifies in that order. Refusals and failed writes surface
 * as database runtime errors.
 */
#include "core/data/recordset.h"

#include <utility>

#include "core/frame/runtime_error.h"

namespace quorvane::data {
namespace {

// A type with no entry or no program name is shown by its number, so the refusal in Update still
// identifies it.
std::string TypeName(uint8_t type) {
  const jet::ColumnTypeFacts* names = jet::FindColumnType(type);
  if (names == nullptr || names->program.empty()) return "type " + std::to_string(type);
  return std::string(names->program);
}

}  // namespace

// The row check comes first because CurrentValue alone would answer Null past the last row, which
// would look like an empty cell.
Value Field::Value() const {
  set_->RequireCurrentRow("reading Fields(\"" + set_->table_.columns[column_].name + "\").Value");
  return set_->CurrentValue(column_);
}

// No type check happens here; an unsuitable value is held until Update refuses it. A second write
// to the same column replaces the first.
void Field::SetValue(data::Value value) {
  set_->RequireCurrentRow("writing Fields(\"" + set_->table_.columns[column_].name + "\").Value");
  set_->changes_[column_] = std::move(value);
}

Recordset::Recordset(Database& database, jet::Table table, std::function<void()> row_changed)
    : database_(database), table_(std::move(table)), row_changed_(std::move(row_changed)) {}

std::string Recordset::Where() const { return "table " + table_.name + " in " + database_.path(); }

size_t Recordset::RequireCurrentRow(std::string_view operation) const {
  if (Eof()) {
    throw frame::RuntimeError::Database(std::string(operation) + " on " + Where() +
                                        ": there is no current row (EOF)");
  }
  return position_;
}

void Recordset::MoveTo(size_t position) {
  // Leaving a changed row saves it first, as the optimistic cursor does.
  if (!changes_.empty()) Update();
  // Not reached when Update throws: the position then stays on the row whose changes are still
  // unsaved.
  position_ = position;
  // Comes last because the callback may move this set again, so position_ need not equal
  // `position` afterwards.
  if (row_changed_) row_changed_();
}

void Recordset::MoveFirst() {
  if (table_.row_count() == 0) {
    throw frame::RuntimeError::Database("MoveFirst on " + Where() + ": the table has no rows");
  }
  MoveTo(0);
}

void Recordset::MoveLast() {
  if (table_.row_count() == 0) {
    throw frame::RuntimeError::Database("MoveLast on " + Where() + ": the table has no rows");
  }
  // The empty check above keeps this subtraction from wrapping around at zero rows.
  MoveTo(table_.row_count() - 1);
}

void Recordset::MoveNext() {
  if (Eof()) {
    throw frame::RuntimeError::Database("MoveNext on " + Where() +
                                        ": already past the last row (EOF)");
  }
  // With 3 rows, moving from position 2 gives 3, which Eof reports as true; one more call throws.
  MoveTo(position_ + 1);
}

bool Recordset::Eof() const { return position_ >= table_.row_count(); }

int32_t Recordset::RecordCount() const { return static_cast<int32_t>(table_.row_count()); }

Field Recordset::Fields(std::string_view name) {
  std::optional<size_t> column = FindColumn(name);
  if (!column) {
    throw frame::RuntimeError::Database("Fields(\"" + std::string(name) + "\") on " + Where() +
                                        ": the table has no column " + std::string(name));
  }
  return Field(*this, *column);
}

void Recordset::Update() {
  if (changes_.empty()) return;
  size_t row = RequireCurrentRow("Update");
  // Check every change before writing any, so that a refused one leaves the file untouched.
  for (const auto& [column, value] : changes_) {
    const jet::Column& c = table_.columns[column];
    if (c.type != static_cast<uint8_t>(jet::ColumnType::kBoolean)) {
      throw frame::RuntimeError::Database("Update of column " + c.name + " of " + Where() +
                                          ": it is a " + TypeName(c.type) +
                                          " column, and only Yes/No columns can be written");
    }
    if (!std::holds_alternative<bool>(value)) {
      throw frame::RuntimeError::Database(
          "Update of column " + c.name + " of " + Where() + ": a Yes/No column can hold only " +
          "True or False, not " +
          (IsNull(value) ? std::string("Null")
                         : "\"" + DisplayText(value, frame::NumberFormat{}) + "\""));
    }
  }
  // A change is dropped only once its write succeeded. If columns 2 and 5 are pending and 5 fails,
  // 2 is already stored and a later Update retries just 5.
  while (!changes_.empty()) {
    auto it = changes_.begin();
    const jet::Column& c = table_.columns[it->first];
    jet::Status status = database_.WriteBoolean(&table_, row, c.name, std::get<bool>(it->second));
    if (!status.ok()) {
      // The engine's message names the column, the table, the file and the row.
      throw frame::RuntimeError::Database("Update failed: " + status.message());
    }
    changes_.erase(it);
  }
}

std::optional<size_t> Recordset::current_row() const {
  if (Eof()) return std::nullopt;
  return position_;
}

// Without a current row this yields Null instead of throwing, which suits the binding.
Value Recordset::CurrentValue(size_t column) const {
  if (Eof()) return Null{};
  auto change = changes_.find(column);
  if (change != changes_.end()) return change->second;
  return FromCell(table_.at(position_, column), table_.columns[column]);
}

std::optional<size_t> Recordset::FindColumn(std::string_view name) const {
  int c = table_.FindColumn(name);
  if (c < 0) return std::nullopt;
  return static_cast<size_t>(c);
}

}  // namespace quorvane::data
