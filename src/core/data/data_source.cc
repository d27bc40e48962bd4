#include "core/data/data_source.h"

#include <utility>

#include "core/frame/runtime_error.h"

namespace quorvane::data {

DataSource::DataSource(DataSourceDesign design, Database& database, frame::NumberFormat format,
                       std::vector<frame::TextBox*> fields, std::vector<frame::ComboList*> lists)
    : design_(std::move(design)),
      database_(database),
      format_(std::move(format)),
      field_boxes_(std::move(fields)),
      list_controls_(std::move(lists)) {}

void DataSource::Open() {
  jet::Table table;
  jet::Status status = database_.ReadTable(design_.table, &table);
  if (!status.ok()) {
    // The engine's message names the table and the file; the source adds only itself.
    throw frame::RuntimeError::Database(design_.name + ": " + status.message());
  }
  auto column = [&](std::string_view control, const std::string& name) -> size_t {
    int c = table.FindColumn(name);
    if (c < 0) {
      throw frame::RuntimeError::Database(design_.name + " cannot bind " + std::string(control) +
                                          " to column " + name + ": table " + design_.table +
                                          " in " + database_.path() + " has no such column");
    }
    return static_cast<size_t>(c);
  };
  for (size_t i = 0; i < design_.fields.size(); ++i) {
    fields_.emplace_back(*field_boxes_[i],
                         column(design_.fields[i].control, design_.fields[i].column));
  }
  for (size_t i = 0; i < design_.lists.size(); ++i) {
    const ListBinding& l = design_.lists[i];
    lists_.emplace_back(*list_controls_[i], ListColumns{column(l.control, l.display_column),
                                                        column(l.control, l.value_column),
                                                        column(l.control, l.bound_column)});
  }
  recordset_ = std::make_unique<data::Recordset>(database_, std::move(table), [this] { Refill(); });
  for (BoundList& list : lists_) list.Fill(*recordset_, format_);
  Refill();
}

data::Recordset& DataSource::Recordset() { return *recordset_; }

BoundList* DataSource::FindList(std::string_view control) {
  for (BoundList& list : lists_) {
    if (list.list().name() == control) return &list;
  }
  return nullptr;
}

void DataSource::Refill() {
  // Each field takes the row current at its own turn: a change handler that moves the record
  // set again has refilled every field already, and the later ones find that row.
  for (BoundTextField& field : fields_) field.Refill(*recordset_, format_);
  for (BoundList& list : lists_) list.CurrentRowChanged(*recordset_);
}

}  // namespace quorvane::data
