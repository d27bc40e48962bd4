// Index trees: see index.h.
#include "core/data/jet/index.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "core/data/jet/byte_reader.h"
#include "core/data/jet/index_format.h"

namespace quorvane::jet {
namespace {

// Walks an index tree from its root, collects the leaf entries and reports inconsistencies on the
// way. WalkIndex runs a Walker, whose Visit goes depth first: DecodeIndexPage expands a page into
// whole entries, leaves add theirs to the output and nodes recurse into their children. Problems
// go to the report sink rather than ending the walk, so one bad page costs only its own subtree.
// Each visit hands its subtree's last entry up to the parent, which compares it with its own copy.
// Sibling links are checked at the end, when the pages of each level are known.
uint32_t LoadBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Splits a whole leaf entry (or a node entry without its child page) into key and row.
void SplitEntry(std::span<const uint8_t> entry, std::vector<uint8_t>* key, RowLocation* row) {
  // The entry must be at least as long as a row pointer, or this subtraction wraps;
  // DecodeIndexPage refuses shorter ones. The pointer is a 3-byte big-endian page and a slot: 00
  // 01 2C 05 is page 300, slot 5.
  const size_t key_size = entry.size() - kIndexRowPointerSize;
  key->assign(entry.begin(), entry.begin() + static_cast<ptrdiff_t>(key_size));
  const uint8_t* p = entry.data() + key_size;
  row->page = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  row->slot = p[3];
}

// A page's own sibling fields, kept until CheckLevel can compare them with the order in which the
// tree reaches the pages.
struct LevelPage {
  uint32_t number = 0;
  uint32_t prev = 0;
  uint32_t next = 0;
};

// Holds the state of one walk. It keeps references to the caller's objects, so it must not outlive
// the WalkIndex call.
class Walker {
 public:
  Walker(PageFile& pages, const TableDefinition& definition, const std::vector<uint32_t>* map_pages,
         std::vector<IndexEntry>* entries, const IndexProblemSink& report)
      : pages_(pages),
        definition_(definition),
        map_pages_(map_pages),
        entries_(entries),
        report_(report) {}

  void Run(uint32_t root) {
    std::vector<uint8_t> last;
    Visit(root, 0, &last);
    // Visit appends pages depth first and left to right, so each level's list is already in
    // sibling order.
    for (size_t depth = 0; depth < levels_.size(); ++depth) CheckLevel(levels_[depth]);
  }

 private:
  // Visits the subtree under `number` at `depth`; *last gets the subtree's last entry (key and
  // row pointer), or stays empty when there is none to tell.
  void Visit(uint32_t number, size_t depth, std::vector<uint8_t>* last) {
    // Cleared before any early return: an empty result tells the parent that there is nothing to
    // compare.
    last->clear();
    if (over_budget_) return;
    // A tree of N pages is at most N levels deep; deeper means a cycle through other routes.
    if (depth > pages_.page_count() || depth > kMaxDepth) {
      report_(number, "the index tree is deeper than its pages allow");
      return;
    }
    // Inserting before the page is read also stops a cycle: a child that points back to an
    // ancestor is found here and not followed.
    if (!visited_.insert(number).second) {
      report_(number, "the page is reached twice in the index tree");
      return;
    }
    if (number == 0 || number >= pages_.page_count()) {
      report_(number, "the index tree points to page " + std::to_string(number) +
                          ", which is not in the file");
      return;
    }
    // A null map skips this test. The list must be sorted for the binary search. A page outside
    // the map is reported but still walked.
    if (map_pages_ != nullptr &&
        !std::binary_search(map_pages_->begin(), map_pages_->end(), number)) {
      report_(number, "the page is in the index tree but not in the index's usage map");
    }
    Page page;
    if (Status s = pages_.ReadPage(number, &page); !s.ok()) {
      report_(number, s.message());
      return;
    }
    IndexPageView view;
    if (Status s = DecodeIndexPage(page.bytes(), &view); !s.ok()) {
      report_(number, s.message());
      return;
    }
    if (view.owner != definition_.page) {
      report_(number,
              "the index page belongs to the table defined at page " + std::to_string(view.owner));
    }
    // Both sides count bytes as stored on the page, where the shared prefix stands once, not the
    // expanded entry sizes.
    if (view.free_space != kIndexPageEntryArea - view.used) {
      report_(number, "the free-space field says " + std::to_string(view.free_space) +
                          " bytes but the entries leave " +
                          std::to_string(kIndexPageEntryArea - view.used));
    }
    if (levels_.size() <= depth) levels_.resize(depth + 1);
    levels_[depth].push_back({number, view.prev, view.next});
    // An empty root is not reported, as an index without rows has nothing to hold.
    if (view.entries.empty() && depth > 0) report_(number, "the index page has no entries");
    CheckPageOrder(number, view);

    if (view.type == kPageTypeIndexLeaf) {
      // The first leaf reached sets the depth that the later ones must share.
      if (leaf_depth_ == kNoDepth) leaf_depth_ = depth;
      if (leaf_depth_ != depth) report_(number, "the leaf lies at another depth than the others");
      if (view.tail != 0) report_(number, "the leaf names a tail page");
      for (const std::vector<uint8_t>& e : view.entries) {
        // Shared prefixes let a crafted page expand many times over; past the budget the
        // rest of the tree is left unread rather than memory exhausted.
        held_ += e.size() + sizeof(IndexEntry);
        // The budget is 512 MiB over the whole walk, counting each entry's expanded bytes plus the
        // size of its IndexEntry. Once it is passed, over_budget_ makes the remaining visits
        // return at once.
        if (held_ > kMaxHeldBytes) {
          if (!over_budget_)
            report_(number,
                    "the index's entries exceed what one walk holds; the rest of the tree was not "
                    "read");
          over_budget_ = true;
          return;
        }
        IndexEntry entry;
        SplitEntry(e, &entry.key, &entry.row);
        entry.leaf_page = number;
        entries_->push_back(std::move(entry));
      }
      // Keeps the row pointer, since a parent's entry repeats both key and row.
      if (!view.entries.empty()) *last = view.entries.back();
      return;
    }
    std::vector<uint8_t> child_last;
    for (const std::vector<uint8_t>& e : view.entries) {
      // A node entry is the child's last key and row pointer followed by the child's page number;
      // `body` is the length without that number. DecodeIndexPage's minimum length for nodes keeps
      // the subtraction from wrapping.
      const size_t body = e.size() - kIndexChildPointerSize;
      const uint32_t child = LoadBigEndian32(e.data() + body);
      Visit(child, depth + 1, &child_last);
      // An empty child_last means the child could not be read or had no entries, which has been
      // dealt with there, so no mismatch is added.
      if (!child_last.empty() && (child_last.size() != body ||
                                  !std::equal(child_last.begin(), child_last.end(), e.begin()))) {
        report_(number, "the node entry for child page " + std::to_string(child) + " holds " +
                            HexBytes(std::span(e.data(), body)) +
                            " but the child's last entry is " + HexBytes(child_last));
      }
    }
    // The tail is the rightmost child and has no entry in the node. Its last entry is therefore
    // the last of this whole subtree, and there is no copy here to compare it with.
    if (view.tail != 0) {
      if (view.entries.empty()) report_(number, "the node's only child is its tail");
      Visit(view.tail, depth + 1, &child_last);
      *last = child_last;
    } else if (!view.entries.empty()) {
      // Without a tail the node's own last entry stands for the subtree, less the child page
      // number, so that it has the form a parent compares.
      const std::vector<uint8_t>& e = view.entries.back();
      last->assign(e.begin(), e.end() - static_cast<ptrdiff_t>(kIndexChildPointerSize));
    }
  }

  void CheckPageOrder(uint32_t number, const IndexPageView& view) {
    const size_t tail = view.type == kPageTypeIndexNode ? kIndexChildPointerSize : 0;
    std::vector<uint8_t> prev_key, key;
    RowLocation prev_row, row;
    for (size_t i = 0; i < view.entries.size(); ++i) {
      const std::vector<uint8_t>& e = view.entries[i];
      // Node entries lose their child page number first, as SplitEntry expects the row pointer at
      // the very end.
      SplitEntry(std::span(e.data(), e.size() - tail), &key, &row);
      // Equal keys are fine as long as the row pointers ascend; the same key and row twice
      // compares as 0 and is reported.
      if (i > 0 && CompareIndexEntries(prev_key, prev_row, key, row) >= 0) {
        report_(number, "entry " + std::to_string(i) + " (row " + RowText(row) +
                            ") does not sort after the one before it");
      }
      // Swapping reuses both buffers; `key` is overwritten by the next SplitEntry.
      prev_key.swap(key);
      prev_row = row;
    }
  }

  void CheckLevel(const std::vector<LevelPage>& level) {
    for (size_t i = 0; i < level.size(); ++i) {
      // The ends of a level must hold 0. For pages 7, 9, 12 in tree order, page 9 needs prev 7 and
      // next 12, and page 12 needs next 0.
      const uint32_t want_prev = i > 0 ? level[i - 1].number : 0;
      const uint32_t want_next = i + 1 < level.size() ? level[i + 1].number : 0;
      if (level[i].prev != want_prev) {
        report_(level[i].number, "the previous-page field says " + std::to_string(level[i].prev) +
                                     ", the tree gives " + std::to_string(want_prev));
      }
      if (level[i].next != want_next) {
        report_(level[i].number, "the next-page field says " + std::to_string(level[i].next) +
                                     ", the tree gives " + std::to_string(want_next));
      }
    }
  }

  static constexpr size_t kMaxDepth = 64;
  static constexpr size_t kMaxHeldBytes = size_t{512} << 20;
  static constexpr size_t kNoDepth = static_cast<size_t>(-1);

  PageFile& pages_;
  const TableDefinition& definition_;
  const std::vector<uint32_t>* map_pages_;
  std::vector<IndexEntry>* entries_;
  const IndexProblemSink& report_;
  std::unordered_set<uint32_t> visited_;
  std::vector<std::vector<LevelPage>> levels_;
  size_t leaf_depth_ = kNoDepth;
  size_t held_ = 0;
  bool over_budget_ = false;
};

}  // namespace

std::string HexBytes(std::span<const uint8_t> bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    s.push_back(kDigits[b >> 4]);
    s.push_back(kDigits[b & 15]);
  }
  return s;
}

std::string RowText(RowLocation row) {
  return std::to_string(row.page) + ":" + std::to_string(row.slot);
}

// Orders by key bytes as unsigned values, then the shorter key first when one is the head of the
// other, then page, then slot. 0 means the same key and the same row.
int CompareIndexEntries(const std::vector<uint8_t>& key_a, RowLocation row_a,
                        const std::vector<uint8_t>& key_b, RowLocation row_b) {
  const size_t n = std::min(key_a.size(), key_b.size());
  if (n > 0) {
    const int c = std::memcmp(key_a.data(), key_b.data(), n);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (key_a.size() != key_b.size()) return key_a.size() < key_b.size() ? -1 : 1;
  if (row_a.page != row_b.page) return row_a.page < row_b.page ? -1 : 1;
  if (row_a.slot != row_b.slot) return row_a.slot < row_b.slot ? -1 : 1;
  return 0;
}

Status DecodeIndexPage(std::span<const uint8_t> page, IndexPageView* out) {
  if (page.size() != kPageSize) return Status::Corruption("index page is not a whole page");
  IndexPageView v;
  v.type = page[0];
  // Only leaves and nodes hold entries; anything else in a tree is damage.
  if (v.type != kPageTypeIndexLeaf && v.type != kPageTypeIndexNode) {
    return Status::Corruption("page type is " + std::to_string(v.type) +
                              ", not an index leaf (4) or node (3)");
  }
  v.free_space = LoadU16(page.data() + kIndexPageFreeSpaceOffset);
  v.owner = LoadU32(page.data() + kIndexPageOwnerOffset);
  v.prev = LoadU32(page.data() + kIndexPagePrevOffset);
  v.next = LoadU32(page.data() + kIndexPageNextOffset);
  v.tail = LoadU32(page.data() + kIndexPageTailOffset);
  const uint16_t prefix_length = LoadU16(page.data() + kIndexPagePrefixLengthOffset);
  // At least one key byte must precede the pointers. SplitEntry and the walk subtract the pointer
  // sizes without checking again, so they rely on this bound.
  const size_t minimum =
      kIndexRowPointerSize + 1 + (v.type == kPageTypeIndexNode ? kIndexChildPointerSize : 0);
  const uint8_t* bitmap = page.data() + kIndexPageBitmapOffset;
  const uint8_t* data = page.data() + kIndexPageEntriesOffset;
  std::vector<uint8_t> prefix;
  size_t start = 0;
  // A set bit marks where an entry ends, counted from the start of the entry area. The bound is
  // inclusive because an entry may end exactly where the area does.
  for (size_t bit = 0; bit <= kIndexPageEntryArea; ++bit) {
    if ((bitmap[bit / 8] & (1u << (bit % 8))) == 0) continue;
    const size_t end = bit;
    std::vector<uint8_t> entry;
    if (v.entries.empty()) {
      // The shared prefix is the first entry's head, so it cannot be longer than that entry.
      if (prefix_length > end - start) {
        return Status::Corruption("prefix length " + std::to_string(prefix_length) +
                                  " is longer than the first entry (" +
                                  std::to_string(end - start) + " bytes)");
      }
      prefix.assign(data + start, data + start + prefix_length);
      entry.assign(data + start, data + end);
    } else {
      // Later entries are stored without the shared prefix. With prefix length 5 and bits 12 and
      // 20 set, the first entry is bytes 0 to 11, and the second is the 5 prefix bytes plus bytes
      // 12 to 19, 13 in all.
      entry.reserve(prefix.size() + end - start);
      entry = prefix;
      entry.insert(entry.end(), data + start, data + end);
    }
    // Every entry ends in its row pointer (and a node entry in its child page after that).
    if (entry.size() < minimum) {
      return Status::Corruption("entry " + std::to_string(v.entries.size()) + " is " +
                                std::to_string(entry.size()) + " bytes, too short for a key " +
                                "and its pointers");
    }
    v.entries.push_back(std::move(entry));
    start = end;
  }
  // `start` is now the end of the last entry, or 0 on a page with none.
  v.used = start;
  *out = std::move(v);
  return Status::Ok();
}

void WalkIndex(PageFile& pages, const TableDefinition& definition, const RealIndex& index,
               const std::vector<uint32_t>* map_pages, std::vector<IndexEntry>* entries,
               const IndexProblemSink& report) {
  // Entries are appended to `entries` without clearing it, and problems reach the caller only
  // through `report`.
  Walker(pages, definition, map_pages, entries, report).Run(index.root_page);
}

}  // namespace quorvane::jet
