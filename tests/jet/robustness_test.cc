// Sweeps over valid files: every byte of the structures a read touches flipped in turn, and
// the file cut short at many lengths. Any outcome but a crash, a hang or an out-of-bounds read
// (run these under the sanitizer build too) is acceptable; a cut file must never read as OK
// when the cut removes pages the table needs.
#include <unistd.h>

#include <algorithm>

#include "core/data/jet/catalog.h"
#include "core/data/jet/header.h"
#include "core/data/jet/jet.h"
#include "core/data/jet/mem_env.h"
#include "core/data/jet/page_format.h"
#include "core/data/jet/table_definition.h"
#include "core/data/jet/usage_map.h"
#include "test_db.h"
#include "test_support.h"

namespace quorvane::jet::testing {
namespace {

const char kPath[] = "/mem/sweep.mdb";

// Reads everything a caller can reach; returns how many reads succeeded.
int ReadEverything(MemEnv& env) {
  int ok = 0;
  std::vector<std::string> names;
  if (ListUserTables(kPath, &names, env).ok()) ++ok;
  for (const char* table : {"T", "Memo", "Table1", "Table2", "Table3", "Table4", "MSysObjects"}) {
    Table t;
    if (ReadTable(kPath, table, &t, env).ok()) {
      ++ok;
      // A successful read is consistent with itself.
      EXPECT_EQ(t.cells.size(), t.row_count() * t.columns.size());
      EXPECT_EQ(t.fingerprints.size(), t.row_count());
    }
  }
  return ok;
}

std::vector<uint8_t> SyntheticFile() {
  const std::vector<ColumnDef> cols = {{"ID", 0x04, 0, true, 0, 0, 4},
                                       {"D", 0x07, 1, true, 4, 0, 8},
                                       {"Y", 0x01, 2, true, 0, 0, 1},
                                       {"T", 0x0A, 3, false, 0, 0, 50},
                                       {"M", 0x0C, 4, false, 0, 1, 0}};
  DbBuilder b;
  uint32_t tdef = b.AddTable("T", cols, {{0}});
  const auto row = [&](uint32_t id, std::vector<uint8_t> memo) {
    return EncodeRow(cols,
                     {Present(Le32(id)), Present(Le64(0x4045000000000000ull)), Present({}),
                      Present(Concat({std::vector<uint8_t>{0xFF, 0xFE, 'a', 0, 'b', 0}})),
                      Present(std::move(memo))},
                     true);
  };
  const uint32_t kLval = 7;
  const auto header = [](uint8_t kind, uint32_t length, uint32_t pointer) {
    return Concat({Le32(length | (uint32_t{kind} << 24)), Le32(pointer), Le32(0)});
  };
  b.AddDataPage(tdef, {{row(1, Concat({header(0x80, 4, 0), Ucs2(u"hi")}))},
                       {Le32(6u << 8), kRowMovedFlag},
                       {row(3, header(0x40, 6, kLval << 8))}});                        // page 5
  b.AddDataPage(tdef, {{row(2, header(0x00, 20, kLval << 8 | 1)), kRowDeletedFlag}});  // page 6
  b.AddLvalPage({Ucs2(u"abc"), Concat({Le32(kLval << 8 | 2), Ucs2(u"01234")}),
                 Concat({Le32(0), Ucs2(u"56789")})});  // page 7
  return b.Build();
}

TEST(Sweep, EveryByteOfASyntheticFileFlipped) {
  MemEnv env;
  env.PutFile(kPath, SyntheticFile());
  ASSERT_EQ(ReadEverything(env), 3);  // the list, T and MSysObjects
  std::vector<uint8_t>& file = *env.MutableFile(kPath);
  for (size_t i = 0; i < file.size(); ++i) {
    file[i] ^= 0x80;
    ReadEverything(env);
    file[i] ^= 0x80;
    if (::testing::Test::HasFailure()) FAIL() << "at byte " << i;
  }
}

TEST(Sweep, SyntheticFileCutShort) {
  const std::vector<uint8_t> whole = SyntheticFile();
  for (size_t length = 0; length < whole.size(); length += 509) {
    SCOPED_TRACE(length);
    MemEnv env;
    env.PutFile(
        kPath, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length)));
    Table t;
    // Every cut loses the data, LVAL or size rule the table needs.
    EXPECT_FALSE(ReadTable(kPath, "T", &t, env).ok());
  }
}

// The pages a read of `table` touches in a real file: its definition chain, its usage map's
// page and its data pages.
std::vector<uint32_t> PagesOf(PageFile& pages, const std::vector<CatalogEntry>& catalog,
                              const std::string& table) {
  std::vector<uint32_t> out;
  const CatalogEntry* e = FindTable(catalog, table);
  if (e == nullptr) return out;
  TableDefinition d;
  if (!ReadTableDefinition(pages, e->definition_page(), &d).ok()) return out;
  out = d.chain;
  out.push_back(PointerPage(d.owned_pages_map));
  std::vector<uint32_t> data;
  if (ReadUsageMap(pages, d.owned_pages_map, &data).ok())
    out.insert(out.end(), data.begin(), data.end());
  return out;
}

TEST(Sweep, EveryByteOfARealFilesTablePagesFlipped) {
  REQUIRE_FIXTURES();
  auto bytes = ReadFixture("v2000-test.mdb");
  ASSERT_TRUE(bytes.has_value());
  MemEnv env;
  env.PutFile(kPath, *bytes);
  // For each table, the pages its read touches; "" stands for the table list (the catalog).
  std::vector<std::pair<std::string, std::vector<uint32_t>>> targets;
  {
    DatabaseFile db;
    ASSERT_OK(OpenDatabaseFile(env, kPath, &db));
    std::vector<CatalogEntry> catalog;
    ASSERT_OK(ReadCatalog(*db.pages, &catalog));
    targets.emplace_back("", PagesOf(*db.pages, catalog, "MSysObjects"));
    for (const char* t : {"Table1", "Table3", "Table4"}) {
      targets.emplace_back(t, PagesOf(*db.pages, catalog, t));
    }
  }
  std::vector<uint8_t>& file = *env.MutableFile(kPath);
  size_t flipped = 0;
  for (const auto& [table, pages] : targets) {
    for (uint32_t page : pages) {
      for (size_t i = size_t{page} * kPageSize; i < size_t{page + 1} * kPageSize; ++i) {
        file[i] ^= 0x80;
        if (table.empty()) {
          std::vector<std::string> names;
          (void)ListUserTables(kPath, &names, env);
        } else {
          Table t;
          (void)ReadTable(kPath, table, &t, env);
        }
        file[i] ^= 0x80;
        ++flipped;
      }
    }
  }
  EXPECT_GE(flipped, 6 * kPageSize);
}

TEST(Sweep, RealFileCutAtEveryPage) {
  REQUIRE_FIXTURES();
  auto bytes = ReadFixture("v2000-no-password.mdb");
  ASSERT_TRUE(bytes.has_value());
  for (size_t length = 0; length < bytes->size(); length += kPageSize / 2) {
    SCOPED_TRACE(length);
    MemEnv env;
    env.PutFile(kPath, std::vector<uint8_t>(bytes->begin(),
                                            bytes->begin() + static_cast<ptrdiff_t>(length)));
    Table t;
    Status s = ReadTable(kPath, "Table1", &t, env);
    if (length < 3 * kPageSize || length % kPageSize != 0) {
      EXPECT_TRUE(s.IsCorruption()) << s.message();
    }
  }
}

// Reading a huge sparse file must neither read it whole nor allocate by its size.
TEST(PageFile, LargeFilesAreReadOnDemand) {
  TempDir dir;
  auto bytes = ReadFixture("v2000-no-password.mdb");
  if (!bytes) {
    DbBuilder b;
    b.AddTable("Table1", {{"ID", 0x04, 0, true, 0, 0, 4}});
    bytes = b.Build();
  }
  const std::string path = dir.File("sparse.mdb");
  dir.Write("sparse.mdb", *bytes);
  ASSERT_EQ(::truncate(path.c_str(), 2LL << 30), 0);  // 2 GiB, all holes past the real pages
  std::vector<std::string> names;
  EXPECT_OK(ListUserTables(path, &names));
  Table t;
  EXPECT_OK(ReadTable(path, "Table1", &t));
}

}  // namespace
}  // namespace quorvane::jet::testing
