// A data source (ADOAgree, ADOCkSumFill, ADOAdsFill, ADOChatFill1): a control of its window
// that opens one whole table as its record set while the window loads, keeps the current row,
// and keeps the fields and the list bound to it following that row.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/bound_list.h"
#include "core/data/bound_text_field.h"
#include "core/data/database.h"
#include "core/data/recordset.h"
#include "core/frame/controls.h"
#include "core/frame/platform.h"

namespace quorvane::data {

// A text box bound to a column: AgreeText to UserAgree.
struct FieldBinding {
  std::string control;
  std::string column;
};

// A list taking its rows from this source and its bound text from this source's current row:
// ChatSelecter with RoomName shown, RoomURL carried, bound text from RoomName.
struct ListBinding {
  std::string control;
  std::string display_column;
  std::string value_column;
  std::string bound_column;
};

// What a window's design says about one data source, beside its ControlDesign row (kind
// kDataSource, same name).
struct DataSourceDesign {
  std::string name;                  // "ADOAgree"
  std::string table;                 // record source: "CKSUM"
  std::vector<FieldBinding> fields;  // refilled in this order
  std::vector<ListBinding> lists;
};

class DataSource {
 public:
  // The bound controls are the window's, alive as long as this source. Opens nothing yet.
  DataSource(DataSourceDesign design, Database& database, frame::NumberFormat format,
             std::vector<frame::TextBox*> fields, std::vector<frame::ComboList*> lists);
  DataSource(const DataSource&) = delete;
  DataSource& operator=(const DataSource&) = delete;

  // Connects and opens the table whole (a fresh snapshot), makes the first row current, then
  // fills every bound field by the refill rule (their Change handlers run inside) and every
  // bound list. Database error, naming the file and the table (and the column for a binding to
  // a column the table lacks), when the file cannot be read or the table or column is missing.
  // REQUIRES: called once.
  void Open();

  // The source's own record set, the very cursor its bound fields follow: the same object on
  // every call. REQUIRES: Open has succeeded.
  data::Recordset& Recordset();

  const std::string& name() const { return design_.name; }
  // The bound list for control `control`, or null.
  BoundList* FindList(std::string_view control);

 private:
  void Refill();

  DataSourceDesign design_;
  Database& database_;
  frame::NumberFormat format_;
  std::vector<frame::TextBox*> field_boxes_;
  std::vector<frame::ComboList*> list_controls_;
  std::vector<BoundTextField> fields_;
  std::vector<BoundList> lists_;
  std::unique_ptr<data::Recordset> recordset_;
};

}  // namespace quorvane::data
