// An independent check of a created file's page bookkeeping: every page belongs to exactly
// one owner, usage maps list exactly the pages that say they belong to the table, the global
// map marks every page in use, free-space fields and row counts are right.
#pragma once

#include <string>

namespace quorvane::jet::testing {

// Adds a gtest failure for every inconsistency found in the database at `path`.
void ExpectConsistentLayout(const std::string& path);

}  // namespace quorvane::jet::testing
