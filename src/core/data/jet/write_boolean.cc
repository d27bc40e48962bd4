// The one in-place write: a yes/no value is a bit of its row's null mask, so setting it is
// one byte. Under an exclusive advisory lock (which serialises our own processes) everything
// the snapshot relied on is read again from the file, and nothing is written unless the row
// is byte for byte the one the snapshot saw (or already holds the value asked for). A
// one-byte write cannot be torn, so a crash leaves either the old or the new file.

#include <string>

#include "core/data/jet/catalog.h"
#include "core/data/jet/header.h"
#include "core/data/jet/jet.h"
#include "core/data/jet/page_file.h"
#include "core/data/jet/page_format.h"
#include "core/data/jet/row.h"
#include "core/data/jet/table_definition.h"

namespace quorvane::jet {

Status WriteBoolean(const std::string& path, Table* snapshot, size_t row,
                    std::string_view column_name, bool value, Env& env,
                    std::chrono::milliseconds lock_wait) {
  // What was being written; an error of the file system names the file itself.
  const std::string what =
      "Cannot write column " + std::string(column_name) + " of table " + snapshot->name;
  const std::string context = what + " in " + path;
  // Messages count rows from 1, as the program and the tool show them everywhere.
  // What the caller asks for must make sense against its own snapshot first.
  if (row >= snapshot->row_count() || snapshot->fingerprints.size() != snapshot->row_count()) {
    return Status::InvalidArgument(context + ": the snapshot has no row " +
                                   std::to_string(row + 1));
  }
  const int c = snapshot->FindColumn(column_name);
  if (c < 0) return Status::NotFound(context + ": the table has no such column");
  const Column& seen_column = snapshot->columns[static_cast<size_t>(c)];
  if (seen_column.type != static_cast<uint8_t>(ColumnType::kBoolean)) {
    return Status::InvalidArgument(context + ": the column is not a yes/no column");
  }
  const Value& seen = snapshot->at(row, static_cast<size_t>(c));
  if (!std::holds_alternative<bool>(seen)) {
    return Status::InvalidArgument(context + ": the snapshot holds no yes/no value there");
  }
  const RowLocation location = snapshot->locations[row];

  std::unique_ptr<File> file;
  Status s = env.OpenForWrite(path, &file);
  if (!s.ok()) return Status::IOError(what + ": " + s.message());
  s = file->LockExclusive(lock_wait);
  if (!s.ok()) return s.WithContext(what);
  // A file renamed over the path between the open and the lock (quorvane-db create replacing
  // the database, which takes this lock around its rename) would take the byte into the old,
  // unlinked file while we report it stored.
  bool still_there = false;
  s = file->IsAt(path, &still_there);
  if (!s.ok()) return Status::IOError(what + ": " + s.message());
  if (!still_there) {
    return Status::Conflict(context + ": the file was replaced while the write was being made");
  }

  // Everything below is read from the file now, under the lock: no earlier read counts.
  uint64_t size = 0;
  s = file->Size(&size);
  if (!s.ok()) return Status::IOError(what + ": " + s.message());
  s = CheckFileHeader(*file, size);
  if (!s.ok()) return s.WithContext(what, path);
  const std::unique_ptr<PageFile> pages = PageFile::Open(file.get(), size);

  std::vector<CatalogEntry> catalog;
  s = ReadCatalog(*pages, &catalog);
  if (!s.ok()) return s.WithContext("catalog").WithContext(what, path);
  const CatalogEntry* entry = FindTable(catalog, snapshot->name);
  if (entry == nullptr) {
    return Status::Conflict(context + ": the table no longer exists");
  }
  if (entry->definition_page() != snapshot->definition_page) {
    return Status::Conflict(context +
                            ": the table was replaced since it was read (its "
                            "definition moved from page " +
                            std::to_string(snapshot->definition_page) + " to page " +
                            std::to_string(entry->definition_page()) + ")");
  }
  TableDefinition definition;
  s = ReadTableDefinition(*pages, snapshot->definition_page, &definition);
  if (!s.ok()) return s.WithContext(what, path);
  const Column* now = nullptr;
  for (const Column& candidate : definition.columns) {
    if (NamesEqual(candidate.name, seen_column.name)) now = &candidate;
  }
  if (now == nullptr || now->number != seen_column.number ||
      now->type != static_cast<uint8_t>(ColumnType::kBoolean)) {
    return Status::Conflict(context + ": the column was changed since the table was read");
  }
  // The index entry holds the key too; flipping only the row would leave the index stale.
  if (now->indexed) {
    return Status::NotSupported(context +
                                ": the column is part of an index, which an in-place write "
                                "would leave stale");
  }

  LocatedRow located;
  s = LocateRow(*pages, snapshot->definition_page, location, &located);
  if (s.IsNotFound()) {
    return Status::Conflict(context + ": row " + std::to_string(row + 1) + " (page " +
                            std::to_string(location.page) + ", slot " +
                            std::to_string(location.slot) + ") was deleted since it was read");
  }
  if (!s.ok()) return s.WithContext(what, path);
  size_t byte_offset = 0;
  uint8_t bit = 0;
  const Status has_bit = NullMaskBit(located.bytes, now->number, &byte_offset, &bit);
  if (RowFingerprint(located.bytes) != snapshot->fingerprints[row]) {
    // Another writer may have stored this very value meanwhile (a second copy of the program,
    // or quorvane-db accept while the agreement is shown). If that bit is the row's only
    // change, the caller's answer is in the file already: nothing to write, nothing lost.
    if (has_bit.ok() && value != std::get<bool>(seen) &&
        (((located.bytes[byte_offset] >> bit) & 1u) != 0) == value) {
      std::vector<uint8_t> as_seen(located.bytes.begin(), located.bytes.end());
      as_seen[byte_offset] = static_cast<uint8_t>(as_seen[byte_offset] ^ (1u << bit));
      if (RowFingerprint(as_seen) == snapshot->fingerprints[row]) {
        snapshot->fingerprints[row] = RowFingerprint(located.bytes);
        snapshot->cells[row * snapshot->columns.size() + static_cast<size_t>(c)] = value;
        return Status::Ok();
      }
    }
    return Status::Conflict(context + ": row " + std::to_string(row + 1) +
                            " was changed since it was read");
  }
  if (has_bit.IsNotFound()) {
    // The row predates the column: it has no bit to set, only a rewrite could add one.
    return Status::NotSupported(context + ": " + has_bit.message() +
                                "; the row would have to be rewritten");
  }
  if (!has_bit.ok()) return has_bit.WithContext(context);
  const uint8_t old_byte = located.bytes[byte_offset];
  const bool current = (old_byte >> bit) & 1u;
  if (current != std::get<bool>(seen)) {
    // Same bytes but another value cannot happen; kept as a guard against a changed layout.
    return Status::Conflict(context + ": the value changed since the table was read");
  }
  if (current == value) return Status::Ok();

  const uint8_t new_byte = static_cast<uint8_t>(old_byte ^ (1u << bit));
  const uint64_t file_offset =
      uint64_t{located.data_page} * kPageSize + located.start + byte_offset;
  s = file->WriteAt(file_offset, std::span<const uint8_t>(&new_byte, 1));
  if (!s.ok()) return Status::IOError(what + ": " + s.message());
  // Only a byte that reached the disk counts as written.
  s = file->Sync();
  if (!s.ok()) {
    // The byte may sit in the page cache and reach the disk later: put the old one back so
    // that the file ends up as it was, as the caller is told.
    if (file->WriteAt(file_offset, std::span<const uint8_t>(&old_byte, 1)).ok()) {
      (void)file->Sync();
    }
    return Status::IOError(what + ": " + s.message());
  }

  std::vector<uint8_t> new_row(located.bytes.begin(), located.bytes.end());
  new_row[byte_offset] = new_byte;
  snapshot->fingerprints[row] = RowFingerprint(new_row);
  snapshot->cells[row * snapshot->columns.size() + static_cast<size_t>(c)] = value;
  return Status::Ok();
}

}  // namespace quorvane::jet
