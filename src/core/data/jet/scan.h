// The full-table scan: every live row of a table, in the order Jet yields them.
#pragma once

#include "core/data/jet/jet.h"
#include "core/data/jet/page_file.h"
#include "core/data/jet/status.h"
#include "core/data/jet/table_definition.h"

namespace quorvane::jet {

// Fills out->columns, cells, locations and fingerprints (not name or definition_page) with the
// rows of the table defined by `definition`: data pages in usage-map order, slots in row-table
// order, deleted rows and moved rows' new data skipped where they lie, moved rows yielded at
// their own slot. A listed page that is not a data page of this table is Corruption (the map
// and the page disagree, so the snapshot would be incomplete).
Status ScanTable(PageFile& pages, const TableDefinition& definition, Table* out);

}  // namespace quorvane::jet
