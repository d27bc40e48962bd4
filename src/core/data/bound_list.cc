/*
 * Keeps the visible entries and their carried values in step by row number, so one index finds
 * both.
 */
#include "core/data/bound_list.h"

namespace quorvane::data {

void BoundList::Fill(const Recordset& set, const frame::NumberFormat& format) {
  const jet::Table& table = set.table();
  std::vector<std::string> entries;
  std::vector<Value> carried;
  for (size_t row = 0; row < table.row_count(); ++row) {
    entries.push_back(DisplayText(
        FromCell(table.at(row, columns_.display), table.columns[columns_.display]), format));
    carried.push_back(FromCell(table.at(row, columns_.value), table.columns[columns_.value]));
  }
  list_.SetEntries(std::move(entries));
  // Only the entries and carried values are replaced; the bound text and chosen_ outlast a refill.
  carried_ = std::move(carried);
}

void BoundList::CurrentRowChanged(const Recordset& set) {
  if (!set.current_row()) {
    bound_text_ = std::string();
    return;
  }
  // Also overwrites a value set by Choose, while chosen_ stays true.
  bound_text_ = set.CurrentValue(columns_.bound);
}

void BoundList::Choose(int index) {
  if (index < 0 || static_cast<size_t>(index) >= carried_.size()) return;
  const auto i = static_cast<size_t>(index);
  list_.UserChose(list_.Entries()[i]);
  bound_text_ = carried_[i];
  chosen_ = true;
}

}  // namespace quorvane::data
