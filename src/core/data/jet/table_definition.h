// Table definitions (TDEF pages): columns, indexes, usage maps and long-value maps of a table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/data/jet/jet.h"
#include "core/data/jet/page_file.h"
#include "core/data/jet/status.h"

namespace quorvane::jet {

struct RealIndex {
  std::vector<uint16_t> column_numbers;  // col_num of each key column, in key order
  std::vector<bool> ascending;           // one per key column
  uint32_t usage_map = 0;                // pg/row pointer
  uint32_t root_page = 0;
  uint8_t flags = 0;         // kIndexFlag* (index_format.h)
  uint32_t entry_count = 0;  // as the TDEF header stores it (may be stale)
};

// A named index as a user sees it; several may share one real index.
struct LogicalIndex {
  std::string name;  // UTF-8
  uint32_t number = 0;
  uint32_t real_index = 0;  // into TableDefinition::real_indexes (unchecked)
  uint8_t kind = 0;         // kLogicalIndexPrimaryKey, kLogicalIndexForeignKey or 0
};

struct LongValueMap {
  uint16_t column_number = 0;
  uint32_t owned_map = 0;  // pg/row pointer
  uint32_t free_map = 0;   // pg/row pointer
};

struct TableDefinition {
  uint32_t page = 0;            // first TDEF page
  std::vector<uint32_t> chain;  // every TDEF page of the chain, first one included
  uint32_t length = 0;          // tdef_len
  uint32_t row_count = 0;       // as stored (may be stale)
  uint8_t table_type = 0;       // 'N' or 'S'
  uint16_t max_columns = 0;
  uint16_t variable_column_count = 0;  // deleted ones included
  std::vector<Column> columns;         // ascending col_num; Column::indexed set
  uint32_t logical_index_count = 0;
  std::vector<RealIndex> real_indexes;
  std::vector<LogicalIndex> logical_indexes;
  uint32_t owned_pages_map = 0;  // pg/row pointer
  uint32_t free_pages_map = 0;   // pg/row pointer
  std::vector<LongValueMap> long_value_maps;

  bool has_variable_columns() const { return variable_column_count > 0; }
};

// Decodes a whole logical definition (first page's bytes, then each continuation page's bytes
// from offset 8 on, concatenated). Pure; Corruption names the rule broken.
Status DecodeTableDefinition(std::span<const uint8_t> definition, TableDefinition* out);

// Reads the TDEF chain starting at `page` (loop-checked, each page of type 0x02) and decodes it.
Status ReadTableDefinition(PageFile& pages, uint32_t page, TableDefinition* out);

}  // namespace quorvane::jet
