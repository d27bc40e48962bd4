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

// Handlers and what they set off (every move of AdsSet refills HiddenInterval, then
// HiddenAdURL, and runs the change handler of each field whose text changed, inside the move):
//
//   Form_Load            AdsSet moves (3, 7) -> HiddenAdURL_Change / HiddenInterval_Change;
//                        the integrity check may end the program with its warning (5);
//                        the agreement gate may Show UserAgreement and Hide Tessaly (6).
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
  // Load step 5; ends the program with the warning when the stored checksum differs.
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
