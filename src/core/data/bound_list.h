// The data-bound drop-down list (ChatSelecter): its entries are the rows of its row source,
// each showing one column and carrying another; its bound text follows a column of the current
// row of its data source, and becomes the carried value of the entry the user chooses.
#pragma once

#include <cstddef>
#include <vector>

#include "core/data/recordset.h"
#include "core/data/value.h"
#include "core/frame/controls.h"
#include "core/frame/platform.h"

namespace quorvane::data {

struct ListColumns {
  size_t display = 0;  // shown in the entries (RoomName)
  size_t value = 0;    // carried by each entry (RoomURL)
  size_t bound = 0;    // the current row's column the bound text follows (RoomName)
};

class BoundList {
 public:
  BoundList(frame::ComboList& list, ListColumns columns) : list_(list), columns_(columns) {}

  // The row source opened: the entries become every row's display text, in the record set's
  // order (Null shows as empty), each carrying its value column.
  void Fill(const Recordset& set, const frame::NumberFormat& format);
  // The data source's current row changed (and when it opens): the bound text becomes the
  // bound column of the current row, "" when there is none. The edit area keeps showing its
  // initial text until the user chooses an entry.
  void CurrentRowChanged(const Recordset& set);
  // The user chose entry `index`: the bound text becomes its carried value and the edit area
  // shows its display text. An index outside the entries is ignored.
  void Choose(int index);

  // BoundText: a Value, Null when the carried value or the bound column is Null.
  const Value& BoundText() const { return bound_text_; }
  // True once the user has chosen an entry.
  bool chosen() const { return chosen_; }
  frame::ComboList& list() { return list_; }

 private:
  frame::ComboList& list_;
  ListColumns columns_;
  std::vector<Value> carried_;
  Value bound_text_ = std::string();
  bool chosen_ = false;
};

}  // namespace quorvane::data
