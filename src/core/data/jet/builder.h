// Builds the bytes of a new Jet 4.0 database in memory, and writes them to a file atomically.
// CreateDatabase (jet.h) is BuildDatabase with the current time as creation date.
#pragma once

#include <chrono>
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
  // The SummaryInfo document's properties, as Access fills them from the file name and the
  // user's registration. CreateDatabase puts the file name without its extension in the title.
  std::string title = "db1";
  std::string author = "Admin";
  std::string company = "Quorvane";
  // TEST only: adds an index "TestIndex<n>" over each of these columns ({table, column}
  // names), so that the in-place write's refusal of indexed columns can be tested.
  std::vector<std::pair<std::string, std::string>> TEST_indexed_columns;
};

// Checks `tables` and lays out the whole file into `*image` (a multiple of the page size).
// InvalidArgument naming the table, column and row (1-based) for anything Jet cannot store:
// names that are empty, longer than 64 characters, start with a space or hold a control
// character or one of . ! ` [ ]; names equal case-insensitively to another table's (or a
// system table's) or to another column's of the same table; no columns or more than 255; a
// text size outside 1..255; a value of the wrong kind, out of range, or too long (text sizes
// count UTF-16 code units, as Jet stores them); a row longer than a page.
// Values a column takes besides its own kind (ReadTable gives them back in the column's kind):
//   boolean           Null, stored as false (Jet has no Null yes/no value)
//   byte/int/long     a double that is a whole number in range
//   single, double    an int64 the float type holds exactly; a double into a single is
//                     rounded to nearest (finite values must stay finite)
//   currency          an int64 of whole units (times 10 000 as stored)
// Text is stored compressed (FF FE, one byte a character) when every character is in
// U+0001..U+00FF and it has 3 to 1024 characters, else as UCS-2; a text of two or more
// characters that starts with U+FEFF gets FF FE 00 in front (plain UCS-2 would read as
// compressed), which must still fit the column's 2 bytes a character.
// A memo stays in its row up to 64 stored bytes, takes one LVAL row up to 4076, and a chain
// of LVAL pages beyond; its stored length must stay below 16 MiB, which is all other readers
// take. The file may have at most 32 032 pages (125 MiB): the global free-page map is one
// inline map on page 1.
// Indexes (TableSpec::indexes): at most 32 a table, 1 to 10 distinct columns each, at most one
// primary key; InvalidArgument for a duplicate key in a unique index (Nulls may repeat) or a
// primary key, a Null in a primary key, a key longer than 1800 bytes, and an indexed text with
// a character beyond U+00FF (the key encoding carries the General sort order's codes for
// U+0000..U+00FF only). Table names are keyed by the catalog's ParentIdName index, so they too
// must stay within U+00FF.
// The file carries what an Access 2000 file carries (see builder.cc): the system tables with
// their indexes, the rights rows and owners, the database and document properties.
[[nodiscard]] Status BuildDatabaseImage(std::span<const TableSpec> tables,
                                        const BuildOptions& options, std::vector<uint8_t>* image);

// BuildDatabaseImage, then writes the image to a fresh file beside `path`, fsyncs it, renames it
// over `path` and fsyncs the folder, as WriteFileAtomically. On failure the temporary file is
// removed and an existing `path` is left as it was.
[[nodiscard]] Status BuildDatabase(const std::string& path, std::span<const TableSpec> tables,
                                   const BuildOptions& options, Env& env);

// Writes `bytes` to `path` the same way: temporary file, fsync, rename, fsync of the folder.
// When `path` is a symbolic link (or a chain of them) the file it leads to is replaced, or
// created if the link dangles, and the link stays. The rename is made under the lock that
// WriteBoolean takes on the file it replaces, waiting for it at most `lock_wait` (Busy after
// that, the old file left as it was).
[[nodiscard]] Status WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                         Env& env,
                                         std::chrono::milliseconds lock_wait = kCommandTimeout);

// The current time as an Access date, to whole seconds.
double CurrentAccessDate();

}  // namespace quorvane::jet
