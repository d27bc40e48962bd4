// The record set and the bound list over real files: exactly the operations the handlers use,
// and a database error naming the file, the table and the column for each failure.
#include "core/data/recordset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/data/database.h"
#include "core/frame/runtime_error.h"
#include "tests/core/probe_window.h"
#include "tests/core/scripted_platform.h"
#include "tests/support/files.h"
#include "tests/support/status.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tessaly_db.h"

namespace quorvane::testing {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Each test first creates the file at db_ and then calls Open, which reads a table from it.
// Members are destroyed in reverse order, so database_ goes before the directory that holds its
// file.
class RecordsetTest : public ::testing::Test {
 protected:
  // db_ is built from dir_, so dir_ must stay declared before it.
  RecordsetTest() : db_(dir_.File("Tessaly.mdb")) {}

  // The record set of table `table`, read whole from the file.
  std::unique_ptr<data::Recordset> Open(const std::string& table) {
    // A new database replaces the former one on each call, so finish with a record set before
    // opening the next.
    database_ = data::NewJetDatabase(db_);
    jet::Table snapshot;
    jet::Status status = database_->ReadTable(table, &snapshot);
    // A non-fatal check, because gtest's fatal assertions need a function returning void. After a
    // failed read the record set is still built from whatever snapshot holds.
    EXPECT_OK(status);
    return std::make_unique<data::Recordset>(*database_, std::move(snapshot),
                                             [this] { ++refills_; });
  }

  // The description of the database error that `call` raises ("" when none).
  template <typename F>
  std::string ErrorOf(F call) {
    // Only RuntimeError is caught, and its number is checked on the way. When nothing is raised
    // the empty result fails the caller's HasSubstr, so a missing error cannot pass unnoticed.
    try {
      call();
    } catch (const frame::RuntimeError& e) {
      EXPECT_EQ(e.number(), frame::kDatabaseError);
      return e.description();
    }
    return "";
  }

  TempDir dir_;
  std::string db_;
  std::unique_ptr<data::Database> database_;
  // Counts calls of the callback given to the record set, which tells a test how many moves took
  // effect.
  int refills_ = 0;
};

TEST_F(RecordsetTest, MovesOverTheSnapshotAndReachesEof) {
  TessalyRows rows;
  rows.ads = {{std::string("a"), int64_t{1}}, {std::string("b"), jet::Null{}}};
  CreateTessaly(db_, rows);
  auto set = Open("ADS");
  EXPECT_EQ(set->RecordCount(), 2);  // before any move
  EXPECT_FALSE(set->Eof());
  EXPECT_EQ(set->Fields("AdURL").Value(), data::Value(std::string("a")));
  // Column names match without regard to case: this is the column spelled TimeInterval below.
  EXPECT_EQ(set->Fields("timeinterval").Value(), data::Value(int64_t{1}));
  set->MoveNext();
  EXPECT_EQ(set->Fields("TimeInterval").Value(), data::Value(data::Null{}));
  set->MoveNext();
  // Eof turns true only after moving past the last row, not on reaching it; the count is
  // unaffected by position.
  EXPECT_TRUE(set->Eof());
  EXPECT_EQ(set->RecordCount(), 2);
  set->MoveFirst();
  EXPECT_EQ(set->Fields("AdURL").Value(), data::Value(std::string("a")));
  set->MoveLast();
  EXPECT_EQ(set->Fields("AdURL").Value(), data::Value(std::string("b")));
  // One call for each of the four moves, including the one that ran off the end. Opening and
  // reading fields add none.
  EXPECT_EQ(refills_, 4);
}

TEST_F(RecordsetTest, EveryFailureIsADatabaseErrorSayingWhereAndWhat) {
  TessalyRows rows;
  rows.ads = {};
  rows.rooms = {{std::string("Lobby"), std::string("http://l")}};
  CreateTessaly(db_, rows);
  auto empty = Open("ADS");
  EXPECT_TRUE(empty->Eof());
  EXPECT_EQ(empty->RecordCount(), 0);
  // Each message must name both table and file, so the expected fragment is built from the
  // temporary path.
  const std::string where = "table ADS in " + db_;
  EXPECT_THAT(ErrorOf([&] { empty->MoveLast(); }),
              AllOf(HasSubstr("MoveLast"), HasSubstr(where), HasSubstr("no rows")));
  EXPECT_THAT(ErrorOf([&] { empty->MoveFirst(); }),
              AllOf(HasSubstr("MoveFirst"), HasSubstr(where)));
  EXPECT_THAT(ErrorOf([&] { empty->MoveNext(); }), AllOf(HasSubstr("MoveNext"), HasSubstr(where)));
  // Looking up an existing column works without a row; the error comes from reading its value. A
  // missing column, below, fails at the lookup itself.
  EXPECT_THAT(ErrorOf([&] { empty->Fields("AdURL").Value(); }),
              AllOf(HasSubstr("Fields(\"AdURL\").Value"), HasSubstr("no current row")));
  EXPECT_THAT(ErrorOf([&] { empty->Fields("AdURL").SetValue(true); }), HasSubstr("no current row"));
  EXPECT_THAT(ErrorOf([&] { empty->Fields("Missing"); }),
              AllOf(HasSubstr("Fields(\"Missing\")"), HasSubstr(where), HasSubstr("no column")));
  // A move that raised must not have called the callback.
  EXPECT_EQ(refills_, 0);
}

TEST_F(RecordsetTest, UpdateWritesTheFlagInPlaceAndTheSnapshotShowsIt) {
  TessalyRows rows;
  rows.cksum = {{std::string("c"), false, std::string("one")},
                {std::string("d"), false, std::string("two")}};
  CreateTessaly(db_, rows);
  auto set = Open("CKSUM");
  set->Fields("ReadUser").SetValue(true);
  EXPECT_EQ(set->Fields("ReadUser").Value(), data::Value(true));  // changed, not saved
  // ReadCell looks in the file, not in the record set, so this proves that SetValue alone writes
  // nothing. The check on row 1 further down proves that Update touches just the current row.
  EXPECT_EQ(ReadCell(db_, "CKSUM", 0, "ReadUser"), jet::Value(false));
  set->Update();
  EXPECT_EQ(ReadCell(db_, "CKSUM", 0, "ReadUser"), jet::Value(true));
  EXPECT_EQ(ReadCell(db_, "CKSUM", 1, "ReadUser"), jet::Value(false));
  EXPECT_EQ(set->Fields("ReadUser").Value(), data::Value(true));
  set->Update();  // nothing changed: nothing happens
  // A record set opened earlier keeps its snapshot; one opened now reads the new value.
  auto later = Open("CKSUM");
  EXPECT_EQ(later->Fields("ReadUser").Value(), data::Value(true));
}

TEST_F(RecordsetTest, UpdateRefusesAnythingButABooleanIntoAYesNoColumn) {
  CreateTessaly(db_, {});
  // The whole file is kept for comparison, so that even a partial write by a refused Update would
  // show.
  const std::vector<uint8_t> before = ReadBytes(db_);
  {
    auto set = Open("CKSUM");
    // SetValue accepts the text; the refusal comes from Update, because the column is a memo and
    // not a yes/no column.
    set->Fields("UserAgree").SetValue(std::string("changed"));
    EXPECT_THAT(ErrorOf([&] { set->Update(); }),
                AllOf(HasSubstr("Update of column UserAgree of table CKSUM"), HasSubstr("memo")));
  }
  {
    auto set = Open("CKSUM");
    // The column is right this time but the value is an integer, and -1 is not converted to True.
    set->Fields("ReadUser").SetValue(int64_t{-1});
    EXPECT_THAT(ErrorOf([&] { set->Update(); }),
                AllOf(HasSubstr("ReadUser"), HasSubstr("True or False, not \"-1\"")));
  }
  EXPECT_EQ(ReadBytes(db_), before);
}

TEST_F(RecordsetTest, FurtherColumnsAreReadAndIgnored) {
  // tables[1] is ADS, as the Open below relies on. The row needs a third value to match the added
  // column.
  std::vector<jet::TableSpec> tables = TessalyTables({});
  tables[1].columns.push_back({"Owner", jet::ColumnType::kText, 20});
  tables[1].rows = {{std::string("http://ad/1"), int64_t{5}, std::string("me")}};
  CreateDatabaseOrFail(db_, tables);
  auto set = Open("ADS");
  EXPECT_EQ(set->Fields("AdURL").Value(), data::Value(std::string("http://ad/1")));
  EXPECT_EQ(set->Fields("Owner").Value(), data::Value(std::string("me")));
}

// ---- Data sources on a window: the very same record set, the bound list ------------------

class BoundListTest : public ::testing::Test {
 protected:
  BoundListTest() : db_(dir_.File("Tessaly.mdb")) {}

  // Builds and starts a one-window program, and needs the file to exist already. The window
  // factory dereferences database_, so that is set before the program can run it. The sink is
  // connected before Start so that events can reach the program from the outset.
  void Start() {
    std::vector<frame::WindowClass> classes = {
        {"W", [this](frame::Program& p) {
           auto w = std::make_unique<ProbeWindow>(
               p, *database_,
               ProbeDesign("W", {Control("ChatSelecter", frame::ControlKind::kComboList),
                                 Control("ADOChatFill1", frame::ControlKind::kDataSource)}),
               std::vector<data::DataSourceDesign>{
                   {"ADOChatFill1",
                    "ROOMS",
                    {},
                    {{"ChatSelecter", "RoomName", "RoomURL", "RoomName"}}}});
           return w;
         }}};
    database_ = data::NewJetDatabase(db_);
    program_ = std::make_unique<frame::Program>(platform_, std::move(classes), "W");
    platform_.SetSink(program_.get());
    program_->Start();
  }
  // The cast holds because the factory for "W" makes nothing but a ProbeWindow.
  ProbeWindow& W() { return static_cast<ProbeWindow&>(program_->window("W")); }

  TempDir dir_;
  std::string db_;
  ScriptedPlatform platform_;
  std::unique_ptr<data::Database> database_;  // outlives the window
  // Declared last so that it is destroyed first, while the database and the platform it refers to
  // still exist.
  std::unique_ptr<frame::Program> program_;
};

TEST_F(BoundListTest, EntriesShowTheNamesAndChoosingGivesTheAddress) {
  TessalyRows rows;
  rows.rooms = {{std::string("Lobby"), std::string("http://l")},
                {std::string("Games"), jet::Null{}},
                {std::string("Music"), std::string("")}};
  CreateTessaly(db_, rows);
  Start();
  EXPECT_THAT(platform_.Entries("W", "ChatSelecter"), ElementsAre("Lobby", "Games", "Music"));
  // Addresses are compared, not contents: repeated calls must hand out one record set, or a move
  // made through one call would be lost to the next.
  EXPECT_EQ(&W().data_source("ADOChatFill1").Recordset(),
            &W().data_source("ADOChatFill1").Recordset());
  data::BoundList& list = W().bound_list("ChatSelecter");
  EXPECT_EQ(list.BoundText(), data::Value(std::string("Lobby")));  // a name, before a choice
  // Music has an empty address and Games a Null one. Choosing both shows that BoundText keeps the
  // two apart and does not fall back to the name once a choice is made.
  platform_.ChooseListEntry("W", "ChatSelecter", 2);
  EXPECT_EQ(list.BoundText(), data::Value(std::string("")));
  EXPECT_EQ(list.list().Text(), "Music");
  platform_.ChooseListEntry("W", "ChatSelecter", 1);
  EXPECT_EQ(list.BoundText(), data::Value(data::Null{}));
  platform_.ChooseListEntry("W", "ChatSelecter", 0);
  EXPECT_EQ(list.BoundText(), data::Value(std::string("http://l")));
}

TEST_F(BoundListTest, EmptyRoomsGiveNoEntriesAndAnEmptyBoundText) {
  TessalyRows rows;
  rows.rooms = {};
  CreateTessaly(db_, rows);
  Start();
  // An empty table is no error: loading the window must not end the program.
  EXPECT_FALSE(program_->ended());
  EXPECT_TRUE(platform_.Entries("W", "ChatSelecter").empty());
  // With no row to take a name from, the result is an empty string and not Null.
  EXPECT_EQ(W().bound_list("ChatSelecter").BoundText(), data::Value(std::string("")));
}

}  // namespace
}  // namespace quorvane::testing
