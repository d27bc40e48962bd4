// libFuzzer target: any bytes as a database file, read through every public entry point
// (table list, every table, the catalog), each table printed in the canonical form, the whole-
// file verify (every index tree, every map), then the one in-place write on the first yes/no
// column found. Nothing may crash, hang, leak or read
// out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/data/jet/jet.h"
#include "core/data/jet/mem_env.h"
#include "quorvane-db/dump_format.h"

namespace {
const char kPath[] = "/fuzz/input.mdb";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvane::jet;
  MemEnv env;
  env.PutFile(kPath, std::vector<uint8_t>(data, data + size));
  VerifyReport report;
  if (VerifyDatabase(kPath, {}, &report, env).ok()) {
    for (const Finding& f : report.findings) (void)FormatFinding(f);
  }
  std::vector<std::string> names;
  if (!ListUserTables(kPath, &names, env).ok()) return 0;
  names.push_back("MSysObjects");
  bool wrote = false;
  for (const std::string& name : names) {
    Table table;
    if (!ReadTable(kPath, name, &table, env).ok()) continue;
    std::string text;
    quorvane::db::AppendTableDump(table, &text);
    if (wrote || table.row_count() == 0) continue;
    for (size_t i = 0; i < table.columns.size(); ++i) {
      const Column& c = table.columns[i];
      if (c.type != static_cast<uint8_t>(ColumnType::kBoolean)) continue;
      const bool current = std::get<bool>(table.at(0, i));
      // The file in the MemEnv is already a copy of the input.
      (void)WriteBoolean(kPath, &table, 0, c.name, !current, env);
      wrote = true;
      break;
    }
  }
  return 0;
}
