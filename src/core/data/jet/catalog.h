// The catalog (MSysObjects, TDEF page 2): every object of the database and where tables live.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/jet/jet.h"
#include "core/data/jet/page_file.h"
#include "core/data/jet/status.h"

namespace quorvane::jet {

struct CatalogEntry {
  std::string name;
  int32_t id = 0;
  int32_t type = 0;      // MSysObjects.Type as stored (i16, widened)
  uint32_t flags = 0;    // MSysObjects.Flags
  RowLocation location;  // catalog row

  bool is_table() const { return (type & 0x7F) == 1; }
  bool is_user_table() const { return is_table() && (flags & 0x80000002u) == 0; }
  // The table's TDEF page (tables only).
  uint32_t definition_page() const { return static_cast<uint32_t>(id) & 0x00FFFFFFu; }
};

// Reads every catalog row, in full-scan order. Corruption when the catalog lacks Id, Name,
// Type or Flags or cannot be decoded.
Status ReadCatalog(PageFile& pages, std::vector<CatalogEntry>* out);

// The Type-1 entry (user or system table) named `name`, compared as Jet does; nullptr if none.
const CatalogEntry* FindTable(const std::vector<CatalogEntry>& catalog, std::string_view name);

}  // namespace quorvane::jet
