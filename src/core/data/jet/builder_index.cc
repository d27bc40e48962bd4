// Index trees: the keys of every row sorted into leaf pages, then node levels up to the root.

#include "core/data/jet/builder_parts.h"
#include "core/data/jet/index_key.h"

namespace quorvane::jet::build {

namespace {

// The value as the reader gives it back for the column, which is what its key is made of: the
// builder takes some values in another kind (see CheckValue) and converts them when storing.
Value StoredValue(const ColumnLayout& c, const Value& v) {
  const auto type = static_cast<ColumnType>(c.type);
  if (type == ColumnType::kBoolean) return std::holds_alternative<bool>(v) && std::get<bool>(v);
  if (std::holds_alternative<Null>(v)) return v;
  switch (type) {
    case ColumnType::kByte:
    case ColumnType::kInteger:
    case ColumnType::kLong:
      if (const auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
      return v;
    case ColumnType::kFloat:
    case ColumnType::kDouble: {
      double d = std::holds_alternative<int64_t>(v) ? static_cast<double>(std::get<int64_t>(v))
                                                    : std::get<double>(v);
      if (type == ColumnType::kFloat) d = static_cast<double>(static_cast<float>(d));
      return d;
    }
    case ColumnType::kCurrency:
      if (const auto* i = std::get_if<int64_t>(&v)) return Currency{*i * 10000};
      return v;
    default:
      return v;
  }
}

// One leaf entry: the key, then the row pointer.
struct IndexEntry {
  std::vector<uint8_t> bytes;
  size_t key_size = 0;
  size_t row = 0;         // 0-based, for messages
  bool null_key = false;  // every column Null: a unique index may hold it more than once
};

bool EntryLess(const IndexEntry& x, const IndexEntry& y) {
  const auto xk = std::span(x.bytes).first(x.key_size), yk = std::span(y.bytes).first(y.key_size);
  if (std::lexicographical_compare(xk.begin(), xk.end(), yk.begin(), yk.end())) return true;
  if (!std::equal(xk.begin(), xk.end(), yk.begin(), yk.end())) return false;
  return std::lexicographical_compare(
      x.bytes.begin() + static_cast<ptrdiff_t>(x.key_size), x.bytes.end(),
      y.bytes.begin() + static_cast<ptrdiff_t>(y.key_size), y.bytes.end());
}

bool SameKey(const IndexEntry& x, const IndexEntry& y) {
  return x.key_size == y.key_size &&
         std::equal(x.bytes.begin(), x.bytes.begin() + static_cast<ptrdiff_t>(x.key_size),
                    y.bytes.begin());
}

size_t CommonPrefix(std::span<const uint8_t> x, std::span<const uint8_t> y) {
  const size_t n = std::min(x.size(), y.size());
  size_t k = 0;
  while (k < n && x[k] == y[k]) ++k;
  return k;
}

// One index page being laid out: entries [first, first + count) of its level's list, stored
// with `prefix` bytes shared; a node page also has its tail child, whose entry is not stored.
struct IndexPagePlan {
  size_t first = 0, count = 0, prefix = 0;
  uint32_t page = 0;
};

// Splits a level's entries into pages, filling each page. A page whose entries fit whole is
// stored whole (Access's small index pages share no prefix, and Jackcess takes a prefix out
// only of a page that would not fit otherwise); a fuller one shares the common prefix of its
// first and last entries, which all between share too since they are sorted.
// `tails`: node level, where each page's last child becomes its tail.
std::vector<IndexPagePlan> PlanLevel(const std::vector<std::vector<uint8_t>>& entries, bool tails) {
  std::vector<IndexPagePlan> plans;
  size_t at = 0;
  while (at < entries.size()) {
    IndexPagePlan plan;
    plan.first = at;
    size_t whole = 0;
    size_t n = 0;
    // Grow while the stored entries (all but the tail on a node page) fit.
    while (at + n < entries.size()) {
      const size_t next_whole = whole + entries[at + n].size();
      const size_t stored = tails ? n : n + 1;  // entries stored if this one joins
      const size_t stored_whole = tails ? whole : next_whole;
      size_t size = stored_whole;
      if (size > kIndexPageEntryArea && stored > 0) {
        const size_t last = at + stored - 1;
        const size_t prefix = CommonPrefix(entries[at], entries[last]);
        size = stored_whole - (stored - 1) * prefix;
      }
      if (n > 0 && size > kIndexPageEntryArea) break;
      whole = next_whole;
      ++n;
    }
    plan.count = n;
    const size_t stored = tails && n > 1 ? n - 1 : n;
    size_t stored_whole = 0;
    for (size_t k = 0; k < stored; ++k) stored_whole += entries[at + k].size();
    if (stored_whole > kIndexPageEntryArea) {
      plan.prefix = CommonPrefix(entries[at], entries[at + stored - 1]);
    }
    plans.push_back(plan);
    at += n;
  }
  return plans;
}

// Writes one index page (layout in index_format.h).
void WriteIndexPage(std::span<uint8_t> page, bool leaf, uint32_t owner, uint32_t prev,
                    uint32_t next, uint32_t tail, size_t prefix,
                    std::span<const std::vector<uint8_t>> stored) {
  page[0] = leaf ? kPageTypeIndexLeaf : kPageTypeIndexNode;
  page[kPageMarkOffset] = kPageMark;
  PutU32(page, kIndexPageOwnerOffset, owner);
  PutU32(page, kIndexPagePrevOffset, prev);
  PutU32(page, kIndexPageNextOffset, next);
  PutU32(page, kIndexPageTailOffset, tail);
  PutU16(page, kIndexPagePrefixLengthOffset, static_cast<uint32_t>(prefix));
  size_t end = 0;
  for (size_t k = 0; k < stored.size(); ++k) {
    const size_t skip = k == 0 ? 0 : prefix;
    std::copy(stored[k].begin() + static_cast<ptrdiff_t>(skip), stored[k].end(),
              page.begin() + static_cast<ptrdiff_t>(kIndexPageEntriesOffset + end));
    end += stored[k].size() - skip;
    page[kIndexPageBitmapOffset + end / 8] |= static_cast<uint8_t>(1u << (end % 8));
  }
  PutU16(page, kIndexPageFreeSpaceOffset, static_cast<uint32_t>(kIndexPageEntryArea - end));
}

// The longest key we build: a node page must hold two entries (key, row and child pointers),
// so that each level has fewer pages than the one below and the tree has a root.
constexpr size_t kMaxIndexKeySize =
    kIndexPageEntryArea / 2 - kIndexRowPointerSize - kIndexChildPointerSize;

}  // namespace

Status BuildIndex(const TableLayout& t, std::span<const std::vector<Value>> rows, IndexLayout* x,
                  Image* image) {
  const std::string where = "table " + Quote(t.name) + ", index " + Quote(x->name);
  std::vector<IndexKeyColumn> key_columns;
  for (size_t position : x->columns) {
    const ColumnLayout& c = t.columns[position];
    key_columns.push_back({c.type, true, build::kSortGeneral, 0});
  }
  std::vector<IndexEntry> entries;
  entries.reserve(rows.size());
  std::vector<Value> values(x->columns.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    bool all_null = true;
    for (size_t k = 0; k < x->columns.size(); ++k) {
      const ColumnLayout& c = t.columns[x->columns[k]];
      values[k] = StoredValue(c, rows[r][x->columns[k]]);
      const bool null = std::holds_alternative<Null>(values[k]);
      all_null = all_null && null;
      if (null && x->primary) {
        return Status::InvalidArgument(where + ", row " + std::to_string(r + 1) + ": column " +
                                       Quote(c.name) + " of the primary key is Null");
      }
    }
    if (all_null && x->ignore_nulls) continue;
    IndexEntry e;
    e.row = r;
    e.null_key = all_null;
    if (Status s = EncodeIndexKey(key_columns, values, &e.bytes); !s.ok()) {
      return Status::InvalidArgument(where + ", row " + std::to_string(r + 1) + ": " + s.message());
    }
    e.key_size = e.bytes.size();
    if (e.key_size > kMaxIndexKeySize) {
      return Status::InvalidArgument(where + ", row " + std::to_string(r + 1) + ": the key takes " +
                                     std::to_string(e.key_size) +
                                     " bytes; an index key holds at most " +
                                     std::to_string(kMaxIndexKeySize));
    }
    const uint32_t pointer = t.row_pointers[r];
    AppendIndexRowPointer(pointer >> 8, static_cast<uint8_t>(pointer), &e.bytes);
    entries.push_back(std::move(e));
  }
  std::sort(entries.begin(), entries.end(), EntryLess);
  x->distinct_keys = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0 && SameKey(entries[i - 1], entries[i])) {
      if (x->unique && !entries[i].null_key) {
        return Status::InvalidArgument(where + ": rows " + std::to_string(entries[i - 1].row + 1) +
                                       " and " + std::to_string(entries[i].row + 1) +
                                       " have the same key, and the index is unique");
      }
      continue;
    }
    ++x->distinct_keys;
  }

  std::vector<std::vector<uint8_t>> level;
  level.reserve(entries.size());
  for (auto& e : entries) level.push_back(std::move(e.bytes));
  // The last leaf entry under each page of the level below, which a node entry repeats.
  std::vector<std::vector<uint8_t>> lasts;
  bool leaf = true;
  std::vector<uint32_t> children;  // the level below's pages
  while (true) {
    const std::vector<IndexPagePlan> plans =
        level.empty() ? std::vector<IndexPagePlan>{IndexPagePlan{}} : PlanLevel(level, !leaf);
    std::vector<uint32_t> pages;
    for (size_t i = 0; i < plans.size(); ++i) pages.push_back(image->AddPage());
    std::vector<std::vector<uint8_t>> next_lasts;
    for (size_t i = 0; i < plans.size(); ++i) {
      const IndexPagePlan& p = plans[i];
      const bool has_tail = !leaf && p.count > 1;
      const size_t stored = has_tail ? p.count - 1 : p.count;
      uint32_t tail = 0;
      if (has_tail) tail = children[p.first + p.count - 1];
      WriteIndexPage(image->Page(pages[i]), leaf, t.tdef_page, i > 0 ? pages[i - 1] : 0,
                     i + 1 < pages.size() ? pages[i + 1] : 0, tail, p.prefix,
                     std::span(level).subspan(p.first, stored));
      if (p.count > 0) {
        next_lasts.push_back(leaf ? level[p.first + p.count - 1] : lasts[p.first + p.count - 1]);
      }
    }
    x->pages.insert(x->pages.end(), pages.begin(), pages.end());
    if (pages.size() == 1) {
      x->root = pages.front();
      break;
    }
    // The next level up: for each page, its last leaf entry and its page number.
    level.clear();
    for (size_t i = 0; i < pages.size(); ++i) {
      std::vector<uint8_t> e = next_lasts[i];
      for (int k = 3; k >= 0; --k) e.push_back(static_cast<uint8_t>(pages[i] >> (8 * k)));
      level.push_back(std::move(e));
    }
    lasts = std::move(next_lasts);
    children = std::move(pages);
    leaf = false;
  }
  std::sort(x->pages.begin(), x->pages.end());
  return Status::Ok();
}

}  // namespace quorvane::jet::build
