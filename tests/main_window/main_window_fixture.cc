/*
 * Builds a database file from a test's rows, runs the program over it on the scripted platform,
 * and reads results back from the platform's lines or from the file. Create must come before
 * Start, which opens the file at the same path; an override of the flag must also be set by then,
 * because only Start looks at it. StartAndAgree adds the click that loads the main window.
 */
#include "tests/main_window/main_window_fixture.h"

#include <utility>

#include "core/program/quorvane.h"
#include "core/windows/checksum.h"
#include "tests/support/tessaly_db.h"

namespace quorvane::main_window::testing {
namespace {

// The real file underneath; only the main window's view of one flag is changed.
class FlagOverrideDatabase : public data::Database {
 public:
  FlagOverrideDatabase(std::unique_ptr<data::Database> base, jet::Value flag)
      : base_(std::move(base)), flag_(std::move(flag)) {}

  const std::string& path() const override { return base_->path(); }

  jet::Status ReadTable(std::string_view name, jet::Table* out) override {
    jet::Status status = base_->ReadTable(name, out);
    if (!status.ok() || !jet::NamesEqual(name, "CKSUM")) return status;
    // Only successful CKSUM reads count, and an empty table counts too. Read 1 passes through
    // unchanged; read 2 and every later one get the flag.
    if (++cksum_reads_ < 2 || out->row_count() == 0) return status;
    const int column = out->FindColumn("ReadUser");
    if (column >= 0) out->cells[static_cast<size_t>(column)] = flag_;
    return status;
  }

  jet::Status WriteBoolean(jet::Table* snapshot, size_t row, std::string_view column,
                           bool value) override {
    // Writes reach the real file, so the true stored by I AGREE is there even while reads show the
    // override.
    return base_->WriteBoolean(snapshot, row, column, value);
  }

 private:
  std::unique_ptr<data::Database> base_;
  jet::Value flag_;
  int cksum_reads_ = 0;
};

}  // namespace

std::vector<AdRow> ManyAds(int n) {
  std::vector<AdRow> ads;
  // A negative n would become a huge size here, so n must be 0 or more.
  ads.reserve(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    ads.push_back({std::string("http://ads.test/") + std::to_string(i), int64_t{10}});
  }
  return ads;
}

Session::Session(frame::NumberFormat numbers) : platform_(std::move(numbers)) {
  path_ = dir_.File("Tessaly.mdb");
}

// Members are destroyed in reverse order, which would remove dir_ before program_. The reset ends
// the program while its directory still exists.
Session::~Session() { program_.reset(); }

void Session::Create(const DatabaseSpec& spec) {
  quorvane::testing::TessalyRows rows;
  rows.interval_type = spec.interval_type;
  rows.cksum.clear();
  std::vector<CkSumRow> cksum_rows = spec.cksum;
  if (cksum_rows.empty()) {
    // Three ads store the text for 3. A count that has no checksum stores "0", which still reads
    // as a number.
    std::optional<std::string> text = ChecksumForAdCount(static_cast<int64_t>(spec.ads.size()));
    cksum_rows.push_back({text ? jet::Value(*text) : jet::Value(std::string("0"))});
  }
  for (const CkSumRow& r : cksum_rows) rows.cksum.push_back({r.checksum, r.read_user, r.agreement});
  rows.ads.clear();
  for (const AdRow& r : spec.ads) rows.ads.push_back({r.url, r.interval});
  rows.rooms.clear();
  for (const RoomRow& r : spec.rooms) rows.rooms.push_back({r.name, r.url});
  quorvane::testing::CreateTessaly(path_, rows);
}

void Session::OverrideReadUserForMainWindow(jet::Value flag) {
  read_user_override_ = std::move(flag);
}

void Session::Start() {
  std::unique_ptr<data::Database> database = data::NewJetDatabase(path_);
  if (read_user_override_) {
    database = std::make_unique<FlagOverrideDatabase>(std::move(database), *read_user_override_);
  }
  // The program as it ships: both windows, starting on the agreement.
  program_ = NewQuorvaneProgram(platform_, std::move(database));
  platform_.SetSink(program_.get());
  program_->Start();
  // Dropping the startup lines makes the transcript returned by StartAndAgree begin at the click.
  platform_.TakeTranscript();
}

std::vector<std::string> Session::StartAndAgree() {
  Start();
  platform_.ClickButton("UserAgreement", "AgreeBtn");
  return platform_.TakeTranscript();
}

std::vector<std::string> Session::Navigations(std::string_view control) const {
  const std::string prefix = "Navigate Tessaly." + std::string(control) + " ";
  std::vector<std::string> out;
  // The addresses in these tests hold no character that the transcript escapes.
  for (const std::string& line : platform_.Lines(prefix)) {
    out.push_back(line.substr(prefix.size() + 1, line.size() - prefix.size() - 2));
  }
  return out;
}

// Reads the file directly, past any override. Null also stands for a failed read, an empty table
// or an absent column.
jet::Value Session::StoredReadUser() const {
  jet::Table table;
  jet::Status status = jet::ReadTable(path_, "CKSUM", &table);
  if (!status.ok() || table.row_count() == 0) return jet::Null{};
  const int column = table.FindColumn("ReadUser");
  if (column < 0) return jet::Null{};
  return table.at(0, static_cast<size_t>(column));
}

}  // namespace quorvane::main_window::testing
