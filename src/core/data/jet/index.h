// Index trees: decoding leaf and node pages, and walking a real index from its root with every
// structural check a strict reader makes. Used by verify.cc. Layouts: index_format.h.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/data/jet/jet.h"
#include "core/data/jet/page_file.h"
#include "core/data/jet/status.h"
#include "core/data/jet/table_definition.h"

namespace quorvane::jet {

// One index page, its entries whole again (the page's shared prefix put back in front).
struct IndexPageView {
  uint8_t type = 0;    // kPageTypeIndexLeaf or kPageTypeIndexNode
  uint32_t owner = 0;  // TDEF page
  uint32_t prev = 0;
  uint32_t next = 0;
  uint32_t tail = 0;        // node pages: the child without an entry of its own
  uint16_t free_space = 0;  // as stored
  size_t used = 0;          // bytes of entry data the bitmap accounts for
  std::vector<std::vector<uint8_t>> entries;
};

// Decodes one index page. Pure. Corruption names the rule broken: not an index page, a prefix
// longer than the first entry, an entry too short to hold its row pointer (and, on a node, its
// child page). OK only means that the page could be taken apart.
Status DecodeIndexPage(std::span<const uint8_t> page, IndexPageView* out);

// A leaf entry, taken apart.
struct IndexEntry {
  std::vector<uint8_t> key;  // the entry without its row pointer
  RowLocation row;
  uint32_t leaf_page = 0;  // where it is stored
};

// Receives one problem of an index walk: the page it concerns (0 for none) and what is wrong.
using IndexProblemSink = std::function<void(uint32_t page, const std::string& problem)>;

// Walks real index `index` of the table defined by `definition` from its root page and appends
// its leaf entries, in tree order, to *entries. Checks on the way: each page is an index page
// of this table that the index's usage map (`map_pages`, ascending; null = not checked) lists;
// no page is reached twice and the tree is no deeper than a page count allows; entries on a
// page ascend (key bytes, then row); each node entry equals its child's last entry; the
// free-space field matches the entries; leaves all lie at one depth; and each level's pages
// are chained by their previous and next fields in tree order. Every problem goes to `report`;
// the walk goes on wherever the damage leaves a way. It holds at most 512 MiB of entries (shared
// prefixes let a crafted page expand many times over); past that it reports so and stops.
void WalkIndex(PageFile& pages, const TableDefinition& definition, const RealIndex& index,
               const std::vector<uint32_t>* map_pages, std::vector<IndexEntry>* entries,
               const IndexProblemSink& report);

// Lower-case hex of `bytes`, and "page:slot" of a row: how findings show keys and rows.
std::string HexBytes(std::span<const uint8_t> bytes);
std::string RowText(RowLocation row);

// Compares entries as Jet orders them: key bytes (unsigned, a shorter key first when it is the
// other's prefix), then page, then slot.
int CompareIndexEntries(const std::vector<uint8_t>& key_a, RowLocation row_a,
                        const std::vector<uint8_t>& key_b, RowLocation row_b);

}  // namespace quorvane::jet
