// Builds the bytes of a new Jet 4.0 database in memory, and writes them to a file atomically.
// CreateDatabase (jet.h) is BuildDatabase with the current time as creation date.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/data/jet/env.h"
#include "core/data/jet/jet.h"
#include "core/data/jet/status.h"

namespace quorvane::jet {

struct BuildOptions {
  // Stamped into the header and into every catalog row; a fixed value makes the output
  // byte-for-byte reproducible. Days since 1899-12-30, as DateTime.
  double creation_date = 0;
  // TEST only: declares a real index over these columns ({table, column} names), without
  // index pages, so that the in-place write's refusal of indexed columns can be tested. The
  // file is not valid for Access or for index-reading readers.
  std::vector<std::pair<std::string, std::string>> TEST_indexed_columns;
};

// Checks `tables` and lays out the whole file into `*image` (a multiple of the page size).
// InvalidArgument naming the table, column and row (1-based) for anything Jet cannot store.
[[nodiscard]] Status BuildDatabaseImage(std::span<const TableSpec> tables,
                                        const BuildOptions& options, std::vector<uint8_t>* image);

// BuildDatabaseImage, then writes the image to a fresh file beside `path`, fsyncs it, renames it
// over `path` and fsyncs the folder. On failure the temporary file is removed and an existing
// `path` is left as it was.
[[nodiscard]] Status BuildDatabase(const std::string& path, std::span<const TableSpec> tables,
                                   const BuildOptions& options, Env& env);

// Writes `bytes` to `path` the same way: temporary file, fsync, rename, fsync of the folder.
[[nodiscard]] Status WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                         Env& env);

// The current time as an Access date, to whole seconds.
double CurrentAccessDate();

}  // namespace quorvane::jet
