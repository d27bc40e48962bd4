// The whole-file check: see VerifyDatabase in jet.h.
#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/data/jet/catalog.h"
#include "core/data/jet/header.h"
#include "core/data/jet/index.h"
#include "core/data/jet/index_format.h"
#include "core/data/jet/index_key.h"
#include "core/data/jet/jet.h"
#include "core/data/jet/page_format.h"
#include "core/data/jet/scan.h"
#include "core/data/jet/table_definition.h"
#include "core/data/jet/usage_map.h"

namespace quorvane::jet {
namespace {

// Global map of free pages: page 1, row 0.
constexpr uint32_t kGlobalMapPointer = (1u << 8) | 0u;
// A damaged index can yield a finding per entry: past this many of one kind in one index or
// table, one line sums up the rest.
constexpr size_t kMaxFindingsPerKind = 10;

// Packs a row's place into one number so that it can key a hash map: page 5, slot 3 gives 5 *
// 65536 + 3 = 327683. Two rows get different keys as long as the slot fits in 16 bits.
uint64_t RowKey(RowLocation row) { return (uint64_t{row.page} << 16) | row.slot; }

// The kind of a problem: its text with every word that holds a digit (an entry or page number,
// a row, a key's bytes) as "N", so "entry 17 (row 3:4) does not sort after the one before it"
// is one kind whatever the entry.
std::string KindOf(std::string_view problem) {
  std::string kind;
  for (size_t i = 0; i < problem.size();) {
    const auto word = [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    if (!word(problem[i])) {
      kind += problem[i++];
      continue;
    }
    size_t end = i;
    bool digit = false;
    for (; end < problem.size() && word(problem[end]); ++end)
      digit = digit || (problem[end] >= '0' && problem[end] <= '9');
    kind += digit ? std::string_view("N") : problem.substr(i, end - i);
    i = end;
  }
  return kind;
}

// The findings, at most kMaxFindingsPerKind of each kind in each index or table, and the count
// of every problem found.
class CappedFindings {
 public:
  explicit CappedFindings(VerifyReport* report) : report_(report) {}

  void Add(const std::string& table, const std::string& index, uint32_t page, std::string problem) {
    ++report_->problems;
    std::string scope = table + '\0' + index;
    auto [it, fresh] = counts_.try_emplace(scope);
    if (fresh) order_.push_back(std::move(scope));
    if (++it->second[KindOf(problem)] > kMaxFindingsPerKind) return;
    report_->findings.push_back({table, index, page, std::move(problem)});
  }

  // One line for each kind of problem of `table` (or, with `everything`, of every table and the
  // file) that went past the cap.
  void Summarise(const std::string& table, bool everything = false) {
    for (std::string& scope : order_) {
      const auto it = counts_.find(scope);
      if (it == counts_.end()) continue;
      const size_t cut = scope.find('\0');
      if (!everything && scope.compare(0, cut, table) != 0) continue;
      for (const auto& [kind, count] : it->second) {
        if (count <= kMaxFindingsPerKind) continue;
        report_->findings.push_back(
            {scope.substr(0, cut), scope.substr(cut + 1), 0,
             std::to_string(count - kMaxFindingsPerKind) + " more problems of the kind: " + kind});
      }
      counts_.erase(it);
    }
  }

 private:
  VerifyReport* report_;
  std::map<std::string, std::map<std::string, size_t>> counts_;  // scope -> kind -> count
  std::vector<std::string> order_;  // the scopes (table, NUL, index) in the order first seen
};

// Joins the names of all logical indexes that share the real index, as in "A/B". A real index that
// no logical one refers to gets its position, such as "#2". real_index is only compared, not used
// to subscript, so a value out of range does no harm here.
std::string IndexLabel(const TableDefinition& d, size_t real) {
  std::string label;
  for (const LogicalIndex& l : d.logical_indexes) {
    if (l.real_index != real) continue;
    if (!label.empty()) label += "/";
    label += l.name;
  }
  return label.empty() ? "#" + std::to_string(real) : label;
}

class Verifier {
 public:
  Verifier(PageFile& pages, VerifyReport* report)
      : pages_(pages), report_(report), findings_(report) {}

  void Add(const std::string& table, const std::string& index, uint32_t page, std::string problem) {
    findings_.Add(table, index, page, std::move(problem));
  }
  // The lines that sum up what went past the cap, for whatever is still open.
  void Summarise() { findings_.Summarise("", true); }

  void Table(const std::string& name, uint32_t definition_page) {
    ++report_->tables;
    TableDefinition d;
    if (Status s = ReadTableDefinition(pages_, definition_page, &d); !s.ok()) {
      Add(name, "", definition_page, s.message());
      return;
    }
    for (uint32_t p : d.chain) live_[p] = name + " definition";

    jet::Table rows;
    const Status scanned = ScanTable(pages_, d, &rows);
    if (!scanned.ok()) Add(name, "", 0, "its rows cannot be read: " + scanned.message());
    report_->rows += rows.row_count();
    Maps(name, d);

    std::unordered_map<uint64_t, size_t> row_of;
    if (scanned.ok()) {
      row_of.reserve(rows.row_count());
      for (size_t r = 0; r < rows.row_count(); ++r) row_of.emplace(RowKey(rows.locations[r]), r);
    }
    for (size_t i = 0; i < d.real_indexes.size(); ++i) {
      Index(name, d, i, scanned.ok() ? &rows : nullptr, row_of);
    }
    findings_.Summarise(name);
  }

  // No page that a live table uses may be marked free: Access would hand it out again.
  void GlobalMap() {
    std::vector<uint32_t> free_pages;
    if (Status s = ReadUsageMap(pages_, kGlobalMapPointer, &free_pages, UsageMapBounds::kClipAtEnd);
        !s.ok()) {
      Add("", "", 1, "the global page map cannot be read: " + s.message());
      return;
    }
    for (const auto& [page, what] : live_) {
      // The binary search relies on the usage-map decoder listing pages in ascending order.
      if (std::binary_search(free_pages.begin(), free_pages.end(), page)) {
        Add("", "", page, "the page (" + what + ") is marked free in the global page map");
      }
    }
  }

 private:
  // Reads a map for its pages; a map that cannot be read is a finding.
  bool Map(const std::string& table, const std::string& what, uint32_t pointer,
           std::vector<uint32_t>* out) {
    // Uses the default strict bounds, so a map that marks a page beyond the end of the file fails
    // here, unlike the global map.
    if (Status s = ReadUsageMap(pages_, pointer, out); !s.ok()) {
      Add(table, "", PointerPage(pointer), "its " + what + " cannot be read: " + s.message());
      return false;
    }
    return true;
  }

  void Maps(const std::string& name, const TableDefinition& d) {
    std::vector<uint32_t> owned, free_space;
    if (Map(name, "owned-pages map", d.owned_pages_map, &owned)) {
      // emplace keeps the label a page already has, so a page claimed twice is described by its
      // first user.
      for (uint32_t p : owned) live_.emplace(p, name + " data");
    }
    if (Map(name, "free-space map", d.free_pages_map, &free_space)) {
      // Pages with free space are pages the table may write rows to, so they are its own.
      for (uint32_t p : free_space) {
        if (!std::binary_search(owned.begin(), owned.end(), p)) {
          Add(name, "", p, "the free-space map lists the page but the owned-pages map does not");
        }
      }
    }
    for (const LongValueMap& m : d.long_value_maps) {
      std::vector<uint32_t> lv;
      const std::string what = "long-value map of column " + std::to_string(m.column_number);
      if (Map(name, what, m.owned_map, &lv)) {
        for (uint32_t p : lv) live_.emplace(p, name + " long values");
      }
    }
  }

  void Index(const std::string& name, const TableDefinition& d, size_t real, const jet::Table* rows,
             const std::unordered_map<uint64_t, size_t>& row_of) {
    ++report_->indexes;
    const RealIndex& index = d.real_indexes[real];
    const std::string label = IndexLabel(d, real);
    const auto add = [&](uint32_t page, std::string problem) {
      Add(name, label, page, std::move(problem));
    };

    std::vector<uint32_t> map_pages;
    const bool have_map = Map(name, "usage map of index " + label, index.usage_map, &map_pages);
    for (uint32_t p : map_pages) live_.emplace(p, name + " index " + label);

    std::vector<IndexEntry> entries;
    WalkIndex(pages_, d, index, have_map ? &map_pages : nullptr, &entries,
              [&](uint32_t page, const std::string& problem) { add(page, problem); });
    report_->entries += entries.size();
    for (size_t i = 1; i < entries.size(); ++i) {
      const IndexEntry& a = entries[i - 1];
      const IndexEntry& b = entries[i];
      if (CompareIndexEntries(a.key, a.row, b.key, b.row) >= 0 && a.leaf_page != b.leaf_page) {
        add(b.leaf_page, "the first entry (row " + RowText(b.row) +
                             ") does not sort after the last entry of page " +
                             std::to_string(a.leaf_page));
      }
    }
    if (rows == nullptr) return;

    // The key columns as the key encodes them, and where each is among the table's columns.
    std::vector<IndexKeyColumn> key_columns;
    std::vector<size_t> cells;
    for (size_t k = 0; k < index.column_numbers.size(); ++k) {
      const auto it = std::find_if(d.columns.begin(), d.columns.end(), [&](const Column& c) {
        return c.number == index.column_numbers[k];
      });
      if (it == d.columns.end()) {
        add(0, "the index names column number " + std::to_string(index.column_numbers[k]) +
                   ", which the table does not have");
        return;
      }
      key_columns.push_back(KeyColumnOf(*it, index.ascending[k]));
      cells.push_back(static_cast<size_t>(it - d.columns.begin()));
    }
    std::vector<Value> values(cells.size());
    std::vector<uint8_t> expected;
    size_t unchecked = 0;
    std::string unchecked_why;
    // Expected key of row r, or false when it cannot be built here.
    const auto key_of = [&](size_t r, std::vector<uint8_t>* key) {
      for (size_t k = 0; k < cells.size(); ++k) values[k] = rows->at(r, cells[k]);
      key->clear();
      Status s = EncodeIndexKey(key_columns, values, key);
      if (!s.ok()) {
        if (unchecked++ == 0) unchecked_why = s.message();
        return false;
      }
      return true;
    };

    std::vector<uint8_t> seen(rows->row_count(), 0);
    for (const IndexEntry& e : entries) {
      const auto it = row_of.find(RowKey(e.row));
      if (it == row_of.end()) {
        add(e.leaf_page, "the entry " + HexBytes(e.key) + " points to row " + RowText(e.row) +
                             ", which is not a row of the table");
        continue;
      }
      const size_t r = it->second;
      if (seen[r] < 2 && ++seen[r] == 2) {
        add(e.leaf_page, "row " + RowText(e.row) + " has more than one entry");
      }
      if (key_of(r, &expected) && expected != e.key) {
        add(e.leaf_page, "the entry for row " + RowText(e.row) + " holds " + HexBytes(e.key) +
                             " but the row's values give " + HexBytes(expected));
      }
    }
    const bool ignore_nulls = (index.flags & kIndexFlagIgnoreNulls) != 0;
    const bool unique = (index.flags & kIndexFlagUnique) != 0;
    std::vector<std::pair<std::vector<uint8_t>, size_t>> unique_keys;
    for (size_t r = 0; r < rows->row_count(); ++r) {
      bool all_null = true, any_null = false;
      for (size_t cell : cells) {
        const bool null = std::holds_alternative<Null>(rows->at(r, cell));
        all_null = all_null && null;
        any_null = any_null || null;
      }
      if (seen[r] == 0 && !(ignore_nulls && all_null)) {
        add(0, "row " + RowText(rows->locations[r]) + " has no entry");
      }
      // Access lets any number of rows with a Null key column into a unique index.
      if (unique && !any_null) {
        std::vector<uint8_t> key;
        if (key_of(r, &key)) unique_keys.emplace_back(std::move(key), r);
      }
    }
    std::sort(unique_keys.begin(), unique_keys.end());
    for (size_t i = 1; i < unique_keys.size(); ++i) {
      if (unique_keys[i].first == unique_keys[i - 1].first) {
        add(0, "rows " + RowText(rows->locations[unique_keys[i - 1].second]) + " and " +
                   RowText(rows->locations[unique_keys[i].second]) +
                   " have the same key in a unique index");
      }
    }
    if (unchecked > 0) {
      report_->notes.push_back("table " + name + ", index " + label + ": the keys of " +
                               std::to_string(unchecked) + " rows were not compared (" +
                               unchecked_why + ")");
    }
  }

  PageFile& pages_;
  VerifyReport* report_;
  CappedFindings findings_;
  std::map<uint32_t, std::string> live_;  // pages in use, and what uses them
};

bool Wanted(const VerifyOptions& options, const std::string& name) {
  if (options.tables.empty()) return true;
  return std::any_of(options.tables.begin(), options.tables.end(),
                     [&](const std::string& t) { return NamesEqual(t, name); });
}

}  // namespace

// Joins the parts that are set, as in "table T, index I, page 7: problem". With none set, the
// problem stands alone.
std::string FormatFinding(const Finding& f) {
  std::string s;
  if (!f.table.empty()) s += "table " + f.table;
  if (!f.index.empty()) s += (s.empty() ? "" : ", ") + std::string("index ") + f.index;
  if (f.page != 0) s += (s.empty() ? "" : ", ") + std::string("page ") + std::to_string(f.page);
  return s.empty() ? f.problem : s + ": " + f.problem;
}

Status VerifyDatabase(const std::string& path, const VerifyOptions& options, VerifyReport* report,
                      Env& env) {
  *report = VerifyReport();
  DatabaseFile db;
  if (Status s = OpenDatabaseFile(env, path, &db); !s.ok()) {
    return s.WithContext(s.names_file() ? std::string("Cannot verify") : "Cannot verify " + path);
  }
  const bool whole_file = options.tables.empty();
  Verifier verifier(*db.pages, report);
  std::vector<CatalogEntry> catalog;
  if (Status s = ReadCatalog(*db.pages, &catalog); !s.ok()) {
    report->findings.push_back(
        {"MSysObjects", "", kCatalogDefinitionPage, "the catalog cannot be read: " + s.message()});
    report->problems = 1;
    return Status::Ok();
  }
  std::map<uint32_t, std::string> claimed;  // TDEF page -> first table naming it
  bool catalog_listed = false;
  for (const CatalogEntry& e : catalog) {
    if (!e.is_table()) continue;
    const uint32_t page = e.definition_page();
    if (page == kCatalogDefinitionPage) catalog_listed = true;
    if (const auto [it, fresh] = claimed.emplace(page, e.name); !fresh) {
      if (whole_file) {
        verifier.Add(e.name, "", page,
                     "the catalog gives the table the definition page of " + it->second);
      }
      continue;
    }
    if (Wanted(options, e.name)) verifier.Table(e.name, page);
  }
  if (!catalog_listed && Wanted(options, "MSysObjects")) {
    verifier.Table("MSysObjects", kCatalogDefinitionPage);
  }
  if (whole_file) verifier.GlobalMap();
  verifier.Summarise();
  return Status::Ok();
}

}  // namespace quorvane::jet
