// The one in-place write: a yes/no value is a bit of its row's null mask, so setting it is
// one byte. The row is read first: a file that holds the value asked for already is not even
// opened for writing. Otherwise, under an exclusive advisory lock (which serialises our own
// processes) everything the snapshot relied on is read again from the file, and nothing is
// written unless the row is byte for byte the one the snapshot saw (or already holds the value
// asked for). A one-byte write cannot be torn, so a crash leaves either the old or the new
// file.

#include <string>

#include "core/data/jet/catalog.h"
#include "core/data/jet/header.h"
#include "core/data/jet/jet.h"
#include "core/data/jet/page_file.h"
#include "core/data/jet/page_format.h"
#include "core/data/jet/row.h"
#include "core/data/jet/scan.h"
#include "core/data/jet/table_definition.h"

namespace quorvane::jet {
namespace {

// What the file holds now for one row of a snapshot: its bytes and where its flag bit lies.
struct RowNow {
  std::unique_ptr<PageFile> pages;  // keeps `located` readable
  LocatedRow located;
  const Column* column = nullptr;  // the column as the file defines it now
  TableDefinition definition;      // owns `column`
  Status has_bit = Status::Ok();
  size_t byte_offset = 0;
  uint8_t bit = 0;
};

// Reads everything the snapshot's row `row` relied on again through `file`: the header, the
// catalog, the table's definition and the row itself. No earlier read counts.
Status ReadRowNow(File& file, const std::string& path, const Table& snapshot, size_t row,
                  const Column& seen_column, const std::string& what, const std::string& context,
                  RowNow* now) {
  uint64_t size = 0;
  Status s = file.Size(&size);
  if (!s.ok()) return Status::IOError(what + ": " + s.message());
  s = CheckFileHeader(file, size);
  if (!s.ok()) return s.WithContext(what, path);
  now->pages = PageFile::Open(&file, size);
  PageFile& pages = *now->pages;

  std::vector<CatalogEntry> catalog;
  s = ReadCatalog(pages, &catalog);
  if (!s.ok()) return s.WithContext("catalog").WithContext(what, path);
  const CatalogEntry* entry = FindTable(catalog, snapshot.name);
  if (entry == nullptr) {
    return Status::Conflict(context + ": the table no longer exists");
  }
  if (entry->definition_page() != snapshot.definition_page) {
    return Status::Conflict(context +
                            ": the table was replaced since it was read (its "
                            "definition moved from page " +
                            std::to_string(snapshot.definition_page) + " to page " +
                            std::to_string(entry->definition_page()) + ")");
  }
  s = ReadTableDefinition(pages, snapshot.definition_page, &now->definition);
  if (!s.ok()) return s.WithContext(what, path);
  for (const Column& candidate : now->definition.columns) {
    if (NamesEqual(candidate.name, seen_column.name)) now->column = &candidate;
  }
  if (now->column == nullptr || now->column->number != seen_column.number ||
      now->column->type != static_cast<uint8_t>(ColumnType::kBoolean)) {
    return Status::Conflict(context + ": the column was changed since the table was read");
  }
  // The index entry holds the key too; flipping only the row would leave the index stale.
  if (now->column->indexed) {
    return Status::NotSupported(context +
                                ": the column is part of an index, which an in-place write "
                                "would leave stale");
  }

  const RowLocation location = snapshot.locations[row];
  s = LocateRow(pages, snapshot.definition_page, location, &now->located);
  if (s.IsNotFound()) {
    return Status::Conflict(context + ": row " + std::to_string(row + 1) + " (page " +
                            std::to_string(location.page) + ", slot " +
                            std::to_string(location.slot) + ") was deleted since it was read");
  }
  if (!s.ok()) return s.WithContext(what, path);
  now->has_bit = NullMaskBit(now->located.bytes, now->column->number, &now->byte_offset, &now->bit);
  return Status::Ok();
}

// Whether the file holds `value` in the row already, the row being otherwise the one the
// snapshot saw: the snapshot's own state, or another writer (a second copy of the program,
// quorvane-db accept while the agreement is shown) having stored this very value meanwhile.
// Then the caller's answer is in the file: nothing to write, nothing lost. The snapshot is
// brought up to the file.
bool AlreadyStored(const RowNow& now, Table* snapshot, size_t row, size_t c, bool value) {
  if (!now.has_bit.ok()) return false;
  const std::span<const uint8_t> bytes = now.located.bytes;
  if ((((bytes[now.byte_offset] >> now.bit) & 1u) != 0) != value) return false;
  const uint64_t fingerprint = RowFingerprint(bytes);
  if (fingerprint != snapshot->fingerprints[row]) {
    std::vector<uint8_t> as_seen(bytes.begin(), bytes.end());
    as_seen[now.byte_offset] = static_cast<uint8_t>(as_seen[now.byte_offset] ^ (1u << now.bit));
    if (RowFingerprint(as_seen) != snapshot->fingerprints[row]) return false;
  }
  snapshot->fingerprints[row] = fingerprint;
  snapshot->cells[row * snapshot->columns.size() + c] = value;
  return true;
}

// Opens the file for writing and takes the lock, making sure the path still names it.
Status OpenLocked(const std::string& path, Env& env, std::chrono::milliseconds lock_wait,
                  const std::string& what, const std::string& context,
                  std::unique_ptr<File>* file) {
  Status s = env.OpenForWrite(path, file);
  if (!s.ok()) return Status::IOError(what + ": " + s.message());
  s = (*file)->LockExclusive(lock_wait);
  if (!s.ok()) return s.WithContext(what);
  // A file renamed over the path between the open and the lock (quorvane-db create replacing
  // the database, which takes this lock around its rename) would take the byte into the old,
  // unlinked file while we report it stored.
  bool still_there = false;
  s = (*file)->IsAt(path, &still_there);
  if (!s.ok()) return Status::IOError(what + ": " + s.message());
  if (!still_there) {
    return Status::Conflict(context + ": the file was replaced while the write was being made");
  }
  return Status::Ok();
}

// The checks of the snapshot against the caller's request; sets *c to the column's index.
Status CheckRequest(const Table& snapshot, size_t row, std::string_view column_name,
                    const std::string& context, size_t* c) {
  // Messages count rows from 1, as the program and the tool show them everywhere.
  if (row >= snapshot.row_count() || snapshot.fingerprints.size() != snapshot.row_count()) {
    return Status::InvalidArgument(context + ": the snapshot has no row " +
                                   std::to_string(row + 1));
  }
  const int found = snapshot.FindColumn(column_name);
  if (found < 0) return Status::NotFound(context + ": the table has no such column");
  *c = static_cast<size_t>(found);
  if (snapshot.columns[*c].type != static_cast<uint8_t>(ColumnType::kBoolean)) {
    return Status::InvalidArgument(context + ": the column is not a yes/no column");
  }
  if (!std::holds_alternative<bool>(snapshot.at(row, *c))) {
    return Status::InvalidArgument(context + ": the snapshot holds no yes/no value there");
  }
  return Status::Ok();
}

// Sets the bit of a row that is byte for byte the snapshot's, under the lock held on `file`.
Status WriteBit(File& file, const RowNow& now, Table* snapshot, size_t row, size_t c, bool value,
                const std::string& what, const std::string& context) {
  if (RowFingerprint(now.located.bytes) != snapshot->fingerprints[row]) {
    return Status::Conflict(context + ": row " + std::to_string(row + 1) +
                            " was changed since it was read");
  }
  if (now.has_bit.IsNotFound()) {
    // The row predates the column: it has no bit to set, only a rewrite could add one.
    return Status::NotSupported(context + ": " + now.has_bit.message() +
                                "; the row would have to be rewritten");
  }
  if (!now.has_bit.ok()) return now.has_bit.WithContext(context);
  const uint8_t old_byte = now.located.bytes[now.byte_offset];
  const bool current = (old_byte >> now.bit) & 1u;
  if (current != std::get<bool>(snapshot->at(row, c))) {
    // Same bytes but another value cannot happen; kept as a guard against a changed layout.
    return Status::Conflict(context + ": the value changed since the table was read");
  }
  if (current == value) return Status::Ok();

  const uint8_t new_byte = static_cast<uint8_t>(old_byte ^ (1u << now.bit));
  const uint64_t file_offset =
      uint64_t{now.located.data_page} * kPageSize + now.located.start + now.byte_offset;
  Status s = file.WriteAt(file_offset, std::span<const uint8_t>(&new_byte, 1));
  if (!s.ok()) return Status::IOError(what + ": " + s.message());
  // Only a byte that reached the disk counts as written.
  s = file.Sync();
  if (!s.ok()) {
    // The byte may sit in the page cache and reach the disk later: put the old one back so
    // that the file ends up as it was, as the caller is told.
    if (file.WriteAt(file_offset, std::span<const uint8_t>(&old_byte, 1)).ok()) {
      (void)file.Sync();
    }
    return Status::IOError(what + ": " + s.message());
  }

  std::vector<uint8_t> new_row(now.located.bytes.begin(), now.located.bytes.end());
  new_row[now.byte_offset] = new_byte;
  snapshot->fingerprints[row] = RowFingerprint(new_row);
  snapshot->cells[row * snapshot->columns.size() + c] = value;
  return Status::Ok();
}

// Whether the file, read without a lock and without opening it for writing, holds the answer
// already. A read-only file (on a read-only medium) that holds it passes so; any failure here
// is left to the locked write, which reports it. The caller keeps *reader open until it is
// done: closing a descriptor of the file would drop the classic POSIX locks that this process
// holds on it, while the write waits for them.
bool StoredBeforeWriting(const std::string& path, Table* snapshot, size_t row, size_t c, bool value,
                         Env& env, const std::string& what, const std::string& context,
                         std::unique_ptr<File>* reader) {
  if (!env.OpenForRead(path, reader).ok()) return false;
  RowNow now;
  if (!ReadRowNow(**reader, path, *snapshot, row, snapshot->columns[c], what, context, &now).ok()) {
    return false;
  }
  return AlreadyStored(now, snapshot, row, c, value);
}

// Table `name` whole, read through `file` (the one the lock is held on: another descriptor's
// close would drop this process's classic locks on the file).
Status ReadTableThrough(File& file, const std::string& path, const std::string& name, Table* out) {
  uint64_t size = 0;
  Status s = file.Size(&size);
  if (!s.ok()) return s;
  s = CheckFileHeader(file, size);
  if (!s.ok()) return s;
  const std::unique_ptr<PageFile> pages = PageFile::Open(&file, size);
  std::vector<CatalogEntry> catalog;
  s = ReadCatalog(*pages, &catalog);
  if (!s.ok()) return s.WithContext("catalog");
  const CatalogEntry* entry = FindTable(catalog, name);
  if (entry == nullptr) return Status::Conflict("the table no longer exists in " + path);
  TableDefinition definition;
  s = ReadTableDefinition(*pages, entry->definition_page(), &definition);
  if (!s.ok()) return s;
  out->name = entry->name;
  s = ScanTable(*pages, definition, out);
  if (!s.ok()) return s;
  out->definition_page = definition.page;
  return Status::Ok();
}

std::string WhatIsWritten(std::string_view column_name, const Table& table) {
  return "Cannot write column " + std::string(column_name) + " of table " + table.name;
}

}  // namespace

Status WriteBoolean(const std::string& path, Table* snapshot, size_t row,
                    std::string_view column_name, bool value, Env& env,
                    std::chrono::milliseconds lock_wait) {
  // What was being written; an error of the file system names the file itself.
  const std::string what = WhatIsWritten(column_name, *snapshot);
  const std::string context = what + " in " + path;
  size_t c = 0;
  Status s = CheckRequest(*snapshot, row, column_name, context, &c);
  if (!s.ok()) return s;
  std::unique_ptr<File> reader;
  if (StoredBeforeWriting(path, snapshot, row, c, value, env, what, context, &reader)) {
    return Status::Ok();
  }

  std::unique_ptr<File> file;
  s = OpenLocked(path, env, lock_wait, what, context, &file);
  if (!s.ok()) return s;
  RowNow now;
  s = ReadRowNow(*file, path, *snapshot, row, snapshot->columns[c], what, context, &now);
  if (!s.ok()) return s;
  if (AlreadyStored(now, snapshot, row, c, value)) return Status::Ok();
  return WriteBit(*file, now, snapshot, row, c, value, what, context);
}

Status StoreBoolean(const std::string& path, Table* table, size_t row, std::string_view column_name,
                    bool value, Env& env, std::chrono::milliseconds lock_wait) {
  const std::string what = WhatIsWritten(column_name, *table);
  const std::string context = what + " in " + path;
  size_t c = 0;
  Status s = CheckRequest(*table, row, column_name, context, &c);
  if (!s.ok()) return s;
  std::unique_ptr<File> reader;
  if (StoredBeforeWriting(path, table, row, c, value, env, what, context, &reader)) {
    return Status::Ok();
  }

  std::unique_ptr<File> file;
  s = OpenLocked(path, env, lock_wait, what, context, &file);
  if (!s.ok()) return s;
  // Under the lock no writer of ours can change the file: the table read now is what the
  // write goes by, whatever was stored between the caller's read and this one.
  Table fresh;
  s = ReadTableThrough(*file, path, table->name, &fresh);
  if (!s.ok()) return s.WithContext(what, path);
  s = CheckRequest(fresh, row, column_name, context, &c);
  if (!s.ok()) return s;
  RowNow now;
  s = ReadRowNow(*file, path, fresh, row, fresh.columns[c], what, context, &now);
  if (!s.ok()) return s;
  if (!AlreadyStored(now, &fresh, row, c, value)) {
    s = WriteBit(*file, now, &fresh, row, c, value, what, context);
    if (!s.ok()) return s;
  }
  *table = std::move(fresh);
  return Status::Ok();
}

}  // namespace quorvane::jet
