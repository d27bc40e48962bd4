// A text box bound to one column of a data source's current row (AgreeText, CkSumNum,
// HiddenInterval, HiddenAdURL).
#pragma once

#include <cstddef>

#include "core/data/recordset.h"
#include "core/frame/controls.h"
#include "core/frame/platform.h"

namespace quorvane::data {

class BoundTextField {
 public:
  BoundTextField(frame::TextBox& box, size_t column) : box_(box), column_(column) {}

  // One turn of the refill rule: take the column of the row current at this moment (empty
  // text with no current row or a Null), shown by DisplayText; a different text is set on the
  // box, whose Change handler runs before Refill returns; an equal text does nothing.
  void Refill(const Recordset& set, const frame::NumberFormat& format);

 private:
  frame::TextBox& box_;
  size_t column_;
};

}  // namespace quorvane::data
