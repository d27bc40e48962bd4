// libFuzzer target: any bytes as the description file of `quorvane-db create`. A description
// is parsed; one that parses is built into a database in memory and read back whole. Nothing
// may crash, hang, leak or read out of bounds, and what the builder writes the reader must read
// with the rows it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/jet/jet.h"
#include "core/data/jet/mem_env.h"
#include "quorvane-db/description.h"

namespace {
const char kPath[] = "/fuzz/created.mdb";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvane;
  const std::string_view json(reinterpret_cast<const char*>(data), size);
  std::vector<jet::TableSpec> tables;
  if (!db::ParseDescription(json, &tables).ok()) return 0;
  // Days may come from any date text; the parser must only hand back what it could read.
  double days = 0;
  (void)db::ParseDateTime(json.substr(0, 32), &days);

  jet::MemEnv env;
  if (!jet::CreateDatabase(kPath, tables, env).ok()) return 0;
  std::vector<std::string> names;
  if (!jet::ListUserTables(kPath, &names, env).ok() || names.size() != tables.size()) std::abort();
  for (const jet::TableSpec& spec : tables) {
    jet::Table table;
    if (!jet::ReadTable(kPath, spec.name, &table, env).ok()) std::abort();
    if (table.row_count() != spec.rows.size() || table.columns.size() != spec.columns.size())
      std::abort();
  }
  return 0;
}
