// What the main window's tests share: a Tessaly.mdb made at test time by the Jet engine, the
// program on the scripted platform, and the way to the main window (I AGREE).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/database.h"
#include "core/data/jet/jet.h"
#include "core/frame/program.h"
#include "tests/core/scripted_platform.h"
#include "tests/support/temp_dir.h"

namespace quorvane::main_window::testing {

struct AdRow {
  jet::Value url;
  jet::Value interval;
};

struct RoomRow {
  jet::Value name;
  jet::Value url;
};

struct CkSumRow {
  jet::Value checksum;
  bool read_user = false;
  jet::Value agreement = std::string("The agreement.");
};

struct DatabaseSpec {
  std::vector<AdRow> ads;
  // Long by default; text or double where a test needs "2.5" or an empty interval.
  jet::ColumnType interval_type = jet::ColumnType::kLong;
  // Empty: one row holding the checksum that matches the number of ads.
  std::vector<CkSumRow> cksum;
  std::vector<RoomRow> rooms;
};

// `n` ads "http://ads.test/<i>" with interval 10, for tables that only need their size.
std::vector<AdRow> ManyAds(int n);

// One run of the program over one file; table-driven tests make one per case.
class Session {
 public:
  explicit Session(frame::NumberFormat numbers = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Writes the database file for `spec`.
  void Create(const DatabaseSpec& spec);
  // From the second read of CKSUM on (the main window's; the agreement window reads it first),
  // the first row's ReadUser reads as `flag`: how a stored false or Null reaches the gate,
  // since I AGREE always stores true just before.
  void OverrideReadUserForMainWindow(jet::Value flag);

  // Starts the program on the agreement window and drops that part of the transcript.
  void Start();
  // Start, then I AGREE; returns the transcript from the click on.
  std::vector<std::string> StartAndAgree();

  bool Ended() const { return program_ && program_->ended(); }
  // The ReportError lines so far.
  std::vector<std::string> Reports() const { return platform_.Lines("ReportError"); }
  // The addresses handed to a web view of the main window so far, in order, unquoted.
  std::vector<std::string> Navigations(std::string_view control) const;
  // The ReadUser flag of the first CKSUM row as the file holds it now.
  jet::Value StoredReadUser() const;

  const std::string& path() const { return path_; }

  quorvane::testing::ScriptedPlatform platform_;
  std::unique_ptr<frame::Program> program_;

 private:
  quorvane::testing::TempDir dir_;
  std::string path_;
  std::optional<jet::Value> read_user_override_;
};

}  // namespace quorvane::main_window::testing
