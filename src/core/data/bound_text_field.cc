/*
 * Shows the current row's bound column in the box as text.
 */
#include "core/data/bound_text_field.h"

namespace quorvane::data {

void BoundTextField::Refill(const Recordset& set, const frame::NumberFormat& format) {
  box_.SetText(DisplayText(set.CurrentValue(column_), format));
}

}  // namespace quorvane::data
