// Room selection: ChatSelecter_Click hands the chosen room's address to ChatBrowser.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/frame/runtime_error.h"
#include "tests/main_window/main_window_fixture.h"
#include "tests/support/files.h"

namespace quorvane::main_window::testing {
namespace {

using frame::kListPartButton;
using frame::kListPartEditArea;
using frame::kListPartEntries;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kInstructionsURL =
    "http://" QUORVANE_INSTRUCTIONS_HOST "/velmoth/TessalyInstruct.htm";

class RoomsTest : public ::testing::Test, public Session {
 protected:
  // Two rooms and a third without an address, over one ad; the main window loaded.
  void Load(std::vector<RoomRow> rooms = {
                {std::string("Lobby"), std::string("http://rooms.test/lobby")},
                {std::string("Garden"), std::string("http://rooms.test/garden")},
                {std::string("Attic"), std::string("")}}) {
    DatabaseSpec spec;
    spec.ads = {{std::string("http://a"), int64_t{5}}};
    spec.rooms = std::move(rooms);
    Create(spec);
    StartAndAgree();
    ASSERT_TRUE(platform_.Visible("Tessaly"));
  }
  void Click(frame::ListPart part) { platform_.ClickList("Tessaly", "ChatSelecter", part); }
  void Choose(int index) { platform_.ChooseListEntry("Tessaly", "ChatSelecter", index); }
  std::vector<std::string> Rooms() {
    std::vector<std::string> out;
    for (const std::string& a : Navigations("ChatBrowser")) {
      if (a != kInstructionsURL) out.push_back(a);
    }
    return out;
  }
};

TEST_F(RoomsTest, ChoosingARoomLoadsItsPage) {
  Load();
  EXPECT_THAT(platform_.Entries("Tessaly", "ChatSelecter"),
              ElementsAre("Lobby", "Garden", "Attic"));
  Choose(1);
  EXPECT_THAT(platform_.TakeTranscript(),
              ElementsAre("> Choose Tessaly.ChatSelecter entry 1",
                          "Navigate Tessaly.ChatBrowser \"http://rooms.test/garden\""));
  EXPECT_EQ(platform_.Text("Tessaly", "ChatSelecter"), "Garden");
  // The room on show, chosen again, loads again.
  Choose(1);
  Choose(0);
  EXPECT_THAT(Rooms(), ElementsAre("http://rooms.test/garden", "http://rooms.test/garden",
                                   "http://rooms.test/lobby"));
  EXPECT_EQ(platform_.Text("Tessaly", "ChatSelecter"), "Lobby");
}

// Before the first choice the bound value is the first room's name, no address: such clicks
// leave the instructions page alone. After a choice they load the chosen room again.
TEST_F(RoomsTest, ClicksThatChooseNothing) {
  Load();
  Click(kListPartButton);
  Click(kListPartEditArea);
  EXPECT_THAT(Rooms(), IsEmpty());
  EXPECT_EQ(platform_.LastNavigated("Tessaly", "ChatBrowser"), kInstructionsURL);
  EXPECT_EQ(platform_.Text("Tessaly", "ChatSelecter"), "Select your chat room");

  Choose(1);
  Click(kListPartButton);
  Click(kListPartEditArea);
  Click(kListPartEntries);
  EXPECT_THAT(Rooms(), ElementsAre("http://rooms.test/garden", "http://rooms.test/garden",
                                   "http://rooms.test/garden", "http://rooms.test/garden"));
  EXPECT_FALSE(Ended());
}

TEST_F(RoomsTest, EmptyRoomURLIsHandedOverAsTheEmptyText) {
  Load();
  Choose(2);
  EXPECT_THAT(Rooms(), ElementsAre(""));
  EXPECT_EQ(platform_.LastNavigated("Tessaly", "ChatBrowser"), "");
  EXPECT_FALSE(Ended());
}

TEST_F(RoomsTest, NullRoomURLIsInvalidUseOfNull) {
  Load({{std::string("Lobby"), std::string("http://rooms.test/lobby")},
        {std::string("Broken"), jet::Null{}}});
  Choose(1);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_THAT(Reports()[0],
              HasSubstr("ReportError " + std::to_string(frame::kInvalidUseOfNull) + " "));
  EXPECT_THAT(Reports()[0], HasSubstr("ChatSelecter"));
  EXPECT_THAT(Rooms(), IsEmpty());
  EXPECT_EQ(platform_.quit_status(), 1);
}

// A Null first room name is the bound value before any choice; no click reads it then.
TEST_F(RoomsTest, NullFirstRoomNameBeforeAChoice) {
  Load({{jet::Null{}, std::string("http://rooms.test/lobby")}});
  Click(kListPartButton);
  Click(kListPartEditArea);
  EXPECT_FALSE(Ended());
  Choose(0);
  EXPECT_THAT(Rooms(), ElementsAre("http://rooms.test/lobby"));
}

TEST_F(RoomsTest, EmptyRoomsTable) {
  Load({});
  EXPECT_THAT(platform_.Lines("SetListEntries"),
              ElementsAre("SetListEntries Tessaly.ChatSelecter"));
  Click(kListPartButton);
  Choose(0);  // nothing to choose: the click on the entries still arrives
  Click(kListPartEditArea);
  EXPECT_THAT(Rooms(), IsEmpty());
  EXPECT_FALSE(Ended());
  EXPECT_THAT(Reports(), IsEmpty());
}

TEST_F(RoomsTest, NothingIsWrittenBack) {
  Load();
  const std::vector<uint8_t> before = quorvane::testing::ReadBytes(path());
  ASSERT_FALSE(before.empty());
  Choose(1);
  Choose(2);
  Click(kListPartButton);
  platform_.AdvanceClock(12000);
  EXPECT_EQ(quorvane::testing::ReadBytes(path()), before);
}

}  // namespace
}  // namespace quorvane::main_window::testing
