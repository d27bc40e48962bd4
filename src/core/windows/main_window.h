// The main window Tessaly: the ad banner, the room list and the chat view, with the hidden
// fields and data sources through which it reads the database. Its load sequence runs the
// ads-table integrity check; its other handlers rotate the ads and load the chosen room.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/data/bound_window.h"
#include "core/data/database.h"
#include "core/data/recordset.h"
#include "core/frame/program.h"

namespace quorvane::main_window {

inline constexpr std::string_view kWarningTitle = "WARNING!";
inline constexpr std::string_view kWarningText =
    "Quorvane has detected a breach of the User Agreement and will NOT continue!";

// The load sequence (Form_Load), in this order, after the data sources have opened; a run-time
// error at any step fails the load:
//
//   rotation reset  AdTicks = 0.
//   CKSUM           CkSumSet = ADOCkSumFill's record set; MoveLast, MoveFirst (CkSumNum holds
//                   the first row's CheckSum).
//   ADS             AdsSet = ADOAdsFill's record set; MoveLast, MoveFirst (each move refills
//                   HiddenInterval and HiddenAdURL, whose change handlers run inside).
//   ad count        AdCount = RecordCount of ADS, in 16 bits (Overflow past 32767).
//   integrity       CheckAdsIntegrity: the stored checksum must read as a number (Type
//                   mismatch); the checksum of AdCount (Overflow past kMaxAds ads) goes to
//                   CkSumCalc; when its text differs from CkSumNum's, character for character,
//                   the warning box shows and the program ends.
//   agreement gate  when ReadUser of the first CKSUM row is False: Show UserAgreement, then
//                   Hide Tessaly (which the Show that is loading it makes visible afterwards).
//   first ad        AdsSet.MoveFirst.
//   rotation        Timer1 enabled.
//   chat            ChatBrowser navigates to the instructions page.
//
// Handlers and what they set off (every move of AdsSet refills HiddenInterval, then
// HiddenAdURL, and runs the change handler of each field whose text changed, inside the move):
//
//   Form_Load            the load sequence above.
//   Timer1_Timer         MoveNext / MoveFirst -> the change handlers, then AdTicks = 0.
//   HiddenAdURL_Change   on an empty address MoveFirst -> the change handlers again (at most
//                        one nested run of itself), then AdBrowser.Navigate.
//   HiddenInterval_Change  Timer1 disabled and enabled: the next tick one full period later.
//   ChatSelecter_Click   ChatBrowser.Navigate with the chosen room's address.
class MainWindow : public data::BoundWindow {
 public:
  MainWindow(frame::Program& program, data::Database& database);

 protected:
  void Form_Load() override;
  void ClearVariables() override;

 private:
  // The load sequence's integrity step; ends the program with the warning when the stored
  // checksum differs.
  void CheckAdsIntegrity();

  void Timer1_Timer();
  void HiddenAdURL_Change();
  void HiddenInterval_Change();
  void ChatSelecter_Click(int Area);

  // AdsSet, which the rotation handlers use; a run-time error if the load has not taken it.
  data::Recordset& Ads();
  // Where AdsSet stands, for error descriptions: "row 3 of table ADS in /x/Tessaly.mdb".
  std::string AdsPosition();
  // Whether the user has chosen an entry of ChatSelecter since the window was loaded.
  bool RoomChosen();

  // Window-level variables, in the order the window stores them.
  data::Recordset* AdsSet = nullptr;    // ADOAdsFill's own record set (table ADS)
  data::Recordset* CkSumSet = nullptr;  // ADOCkSumFill's own record set (table CKSUM)
  double CkSumValue = 0;
  int16_t AdCount = 0;
  int16_t AdTicks = 0;
};

}  // namespace quorvane::main_window
