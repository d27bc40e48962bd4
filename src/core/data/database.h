// The one file that every data source of a run opens: reads a whole table, writes one boolean.
// JetDatabase is the real one; tests may put an in-memory table set in its place.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "core/data/jet/env.h"
#include "core/data/jet/jet.h"
#include "core/data/jet/status.h"

namespace quorvane::data {

class Database {
 public:
  virtual ~Database() = default;
  // The file, as error descriptions name it.
  virtual const std::string& path() const = 0;
  // As jet::ReadTable: table `name` whole, a snapshot.
  [[nodiscard]] virtual jet::Status ReadTable(std::string_view name, jet::Table* out) = 0;
  // As jet::WriteBoolean, with its optimistic check, on `snapshot` (read by ReadTable here).
  [[nodiscard]] virtual jet::Status WriteBoolean(jet::Table* snapshot, size_t row,
                                                 std::string_view column, bool value) = 0;
};

// The Jet 4.0 file at `path`, through `env` (which must outlive it). Holds no file open.
// `command_timeout` is the data sources' setting: how long WriteBoolean waits for another
// program's lock on the file before it fails.
std::unique_ptr<Database> NewJetDatabase(
    std::string path, jet::Env& env = jet::Env::Default(),
    std::chrono::milliseconds command_timeout = jet::kCommandTimeout);

}  // namespace quorvane::data
