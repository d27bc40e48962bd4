// Writes small seed databases for fuzz_jet_read into a folder: hand-made files with every
// column type, long values in all three forms and a moved row, and a file made by the
// engine's own builder (with yes/no columns, so that the write is reached too).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/data/jet/jet.h"
#include "test_db.h"

namespace {

using namespace quorvane::jet;
using namespace quorvane::jet::testing;

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Pages are numbered in the order they are added: the table definition is page 4, the two data
// pages 5 and 6, the long-value page 7. The pointers below depend on that order.
std::vector<uint8_t> HandMade() {
  const std::vector<ColumnDef> cols = {
      {"ID", 0x04, 0, true, 0, 0, 4},         {"B", 0x02, 1, true, 4, 0, 1},
      {"S", 0x06, 2, true, 5, 0, 4},          {"DT", 0x08, 3, true, 9, 0, 8},
      {"Y", 0x01, 4, true, 0, 0, 1},          {"G", 0x0F, 5, true, 17, 0, 16},
      {"N", 0x10, 6, true, 33, 0, 17, 10, 2}, {"T", 0x0A, 8, false, 0, 0, 100},
      {"M", 0x0C, 9, false, 0, 1, 0},         {"O", 0x0B, 10, false, 0, 2, 0}};
  DbBuilder b;
  uint32_t tdef = b.AddTable("T", cols);
  // The 12-byte long-value header: the kind sits in the top byte of the length word, and the
  // pointer holds the page number shifted left by 8 plus the row on that page.
  const auto header = [](uint8_t kind, uint32_t length, uint32_t pointer) {
    return Concat({Le32(length | (uint32_t{kind} << 24)), Le32(pointer), Le32(0)});
  };
  const auto row = [&](uint32_t id, std::vector<uint8_t> memo, std::vector<uint8_t> ole) {
    return EncodeRow(
        cols,
        {Present(Le32(id)), Present({7}), Present(Le32(0x3DCCCCCD)),
         Present(Le64(0x40E0000000000000ull)), Present({}), Present(std::vector<uint8_t>(16, 0xAB)),
         Present(Concat({{0x80}, Le32(0), Le32(0), Le32(0), Le32(42)})),
         Present({0xFF, 0xFE, 'a', 0, 0x3A, 0x04}), Present(std::move(memo)),
         Present(std::move(ole))},
        true);
  };
  const uint32_t kLval = 7;
  // Slot 0 is a live row with an inline memo and an OLE value in row 0 of page 7. Slot 1 only
  // points to page 6, row 0, and slot 2 is deleted and has no bytes.
  b.AddDataPage(tdef,
                {{row(1, Concat({header(0x80, 4, 0), Ucs2(u"hi")}), header(0x40, 3, kLval << 8))},
                 {Le32(6u << 8), 0x4000},
                 {{}, 0xC000}});
  // The target of that pointer. Its memo is a chain: 10 bytes in row 1 of page 7, then 10 in row
  // 2, which make up the 20 in the header.
  b.AddDataPage(tdef, {{row(2, header(0x00, 20, kLval << 8 | 1), header(0x80, 0, 0)), 0x8000}});
  b.AddLvalPage({Ucs2(u"abc"), Concat({Le32(kLval << 8 | 2), Ucs2(u"01234")}),
                 Concat({Le32(0), Ucs2(u"56789")})});
  return b.Build();
}

}  // namespace

// Exits with 2 for wrong arguments and 1 when the builder fails.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_jet_seeds FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  Write(dir + "/hand_made.mdb", HandMade());
  TableSpec flags{
      "CKSUM", {{"ReadUser", ColumnType::kBoolean}, {"CkSum", ColumnType::kText, 50}}, {}};
  // fuzz_jet_read writes only to a table that has a row, so the yes/no column needs this one.
  flags.rows.push_back({Value(false), Value(std::string("12.5"))});
  TableSpec ads{"ADS",
                {{"AdURL", ColumnType::kText, 255},
                 {"AdSeconds", ColumnType::kInteger},
                 {"Note", ColumnType::kMemo},
                 {"Price", ColumnType::kCurrency},
                 {"When", ColumnType::kDateTime},
                 {"Ratio", ColumnType::kDouble}},
                {}};
  for (int i = 0; i < 20; ++i) {
    // The memos grow by 300 characters a row, from empty to 5,700, so that both short and long
    // ones are stored. Prices are in ten-thousandths: row 1 holds 1.2345.
    ads.rows.push_back({Value(std::string("http://ads.example/") + std::to_string(i)),
                        Value(int64_t{10 + i}),
                        Value(std::string(static_cast<size_t>(i) * 300, 'm')),
                        Value(Currency{i * 12345}), Value(DateTime{45000.5 + i}), Value(0.25 * i)});
  }
  std::vector<TableSpec> tables = {flags, ads};
  Status s = CreateDatabase(dir + "/created.mdb", tables);
  if (!s.ok()) {
    std::fprintf(stderr, "make_jet_seeds: %s\n", s.message().c_str());
    return 1;
  }
  return 0;
}
