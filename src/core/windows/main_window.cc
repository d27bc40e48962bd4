#include "core/windows/main_window.h"

#include <optional>
#include <string>

#include "core/data/value.h"
#include "core/frame/conversions.h"
#include "core/frame/runtime_error.h"
#include "core/windows/agreement_window.h"
#include "core/windows/checksum.h"
#include "core/windows/design.h"
#include "core/windows/tables.h"

namespace quorvane::main_window {
namespace {

// The stored checksum is always written with "." (checksum.h), so it is read with "." too,
// whatever the user's locale: a database prepared on one machine must pass on any other.
const frame::NumberFormat kChecksumFormat{"."};

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

MainWindow::MainWindow(frame::Program& program, data::Database& database)
    : BoundWindow(program, database, TessalyDesign(),
                  {
                      {.name = std::string(kADOCkSumFill),
                       .table = std::string(kChecksumTable),
                       .fields = {{.control = std::string(kCkSumNum),
                                   .column = std::string(kCheckSumColumn)}},
                       .lists = {}},
                      {.name = std::string(kADOAdsFill),
                       .table = std::string(kAdsTable),
                       .fields = {{.control = std::string(kHiddenInterval),
                                   .column = std::string(kTimeIntervalColumn)},
                                  {.control = std::string(kHiddenAdURL),
                                   .column = std::string(kAdUrlColumn)}},
                       .lists = {}},
                      {.name = std::string(kADOChatFill1),
                       .table = std::string(kRoomsTable),
                       .fields = {},
                       .lists = {{.control = std::string(kChatSelecter),
                                  .display_column = std::string(kRoomNameColumn),
                                  .value_column = std::string(kRoomUrlColumn),
                                  .bound_column = std::string(kRoomNameColumn)}}},
                  }) {
  OnTimer(kTimer1, [this] { Timer1_Timer(); });
  OnChange(kHiddenAdURL, [this] { HiddenAdURL_Change(); });
  OnChange(kHiddenInterval, [this] { HiddenInterval_Change(); });
  OnClick(kChatSelecter, [this](int area) { ChatSelecter_Click(area); });
}

void MainWindow::ClearVariables() {
  AdsSet = nullptr;
  CkSumSet = nullptr;
  CkSumValue = 0;
  AdCount = 0;
  AdTicks = 0;
}

void MainWindow::Form_Load() {
  // The steps of the load sequence (main_window.h), in its order.
  // Rotation reset: the first ad's period starts with the window.
  AdTicks = 0;
  // CKSUM: the stored checksum and the acceptance are the first row's.
  CkSumSet = &data_source(kADOCkSumFill).Recordset();
  CkSumSet->MoveLast();
  CkSumSet->MoveFirst();
  // ADS: each move refills HiddenInterval and HiddenAdURL; their change handlers run inside.
  AdsSet = &data_source(kADOAdsFill).Recordset();
  AdsSet->MoveLast();
  AdsSet->MoveFirst();
  // Ad count: the 16-bit count the checksum is taken over.
  const std::string count = "the number of rows of " + AdsSet->Where() +
                            " taken as AdCount (at most " + std::to_string(kMaxAds) +
                            " ads are supported)";
  AdCount = frame::CheckedInt16(AdsSet->RecordCount(), count);
  // Integrity.
  CheckAdsIntegrity();
  // Agreement gate. Not Null is Null, which as a condition counts as false: only a false flag
  // shows the agreement again. The Hide falls on this window while its Show is still loading
  // it, so that Show makes it visible and in front afterwards.
  const data::Value not_read =
      data::Not(CkSumSet->Fields(kReadUserColumn).Value(), numbers(),
                std::string(kReadUserColumn) + " of the first row of " + CkSumSet->Where());
  if (data::IsTrue(not_read, numbers(), "Not " + std::string(kReadUserColumn))) {
    program().window(agreement::kWindowName).Show();
    program().window(kWindowName).Hide();
  }
  // First ad: the rotation starts from the first row whatever the gate did.
  AdsSet->MoveFirst();
  // Rotation.
  timer(kTimer1).SetEnabled(true);
  // Chat: the instructions page until a room is chosen.
  web_view(kChatBrowser).Navigate(InstructionsURL());
}

void MainWindow::CheckAdsIntegrity() {
  // The number itself is not needed: only a stored checksum that is no number, the empty text
  // included, is refused here.
  frame::TextToNumber(text_box(kCkSumNum).Text(), kChecksumFormat,
                      "the stored checksum, " + std::string(kCheckSumColumn) + " of the first " +
                          std::string(kChecksumTable) + " row, read as a number");
  const std::optional<double> value = ChecksumValue(AdCount);
  if (!value) {
    throw frame::RuntimeError::Overflow("(AdCount + CkSumAddend) * CkSumFactor (the " +
                                        std::string(kAdsTable) + " table has " +
                                        std::to_string(AdCount) + " rows; at most " +
                                        std::to_string(kMaxAds) + " ads are supported)");
  }
  CkSumValue = *value;
  text_box(kCkSumCalc).SetText(ChecksumText(CkSumValue));
  // Texts, character for character: the separator and every digit count.
  const std::string calculated = text_box(kCkSumCalc).Text();
  const std::string stored = text_box(kCkSumNum).Text();
  if (calculated == stored) return;
  // However the user closes the box, the program ends; the window never shows.
  MsgBox(kWarningText, kWarningTitle);
  End();
}

data::Recordset& MainWindow::Ads() {
  if (AdsSet == nullptr) {
    throw frame::RuntimeError(frame::kInternalError,
                              "Internal error: the ad rotation ran before the main window's "
                              "load took the ADS record set");
  }
  return *AdsSet;
}

std::string MainWindow::AdsPosition() {
  data::Recordset& ads = Ads();
  const std::optional<size_t> row = ads.current_row();
  if (!row) return "past the last row of " + ads.Where();
  return "row " + std::to_string(*row + 1) + " of " + ads.Where();
}

void MainWindow::Timer1_Timer() {
  // One more second of the ad on show.
  AdTicks = frame::CheckedAdd(AdTicks, 1, "AdTicks + 1");
  // Its interval, as the bound field shows it.
  const std::string text = text_box(kHiddenInterval).Text();
  const double interval = frame::TextToNumber(
      text, numbers(), "the interval of the ad on show (TimeInterval, " + AdsPosition() + ")");
  // Any other interval would keep the ad up for good and overflow AdTicks after nine hours, so
  // it is refused on the first tick that reads it.
  if (!IsAdInterval(interval)) {
    throw frame::RuntimeError(
        frame::kTypeMismatch,
        "Type mismatch: the interval of the ad on show (TimeInterval, " + AdsPosition() + ") is " +
            Quoted(text) + "; an ad's interval must be a whole number of seconds from 1 to 32767");
  }
  // Its time is not up yet.
  if (interval != static_cast<double>(AdTicks)) return;
  // The next ad, or after the last the first; the change handlers run inside the move.
  data::Recordset& ads = Ads();
  if (ads.Eof()) {
    ads.MoveFirst();
  } else {
    ads.MoveNext();
  }
  // The new ad's period starts only after the move and all it set off.
  AdTicks = 0;
}

void MainWindow::HiddenAdURL_Change() {
  // Past the end (or on a row without an address): back to the first row, whose refill runs
  // this handler once more, nested.
  if (text_box(kHiddenAdURL).Text().empty()) Ads().MoveFirst();
  // Read again after the possible move.
  const std::string address = text_box(kHiddenAdURL).Text();
  web_view(kAdBrowser).Navigate(address);
}

void MainWindow::HiddenInterval_Change() {
  // Disabling and enabling restarts the period: the next tick comes one full second later.
  frame::Timer& timer1 = timer(kTimer1);
  timer1.SetEnabled(false);
  timer1.SetEnabled(true);
}

bool MainWindow::RoomChosen() { return bound_list(kChatSelecter).chosen(); }

void MainWindow::ChatSelecter_Click(int /*Area*/) {
  // Before the first choice the bound value is the first room's name, not an address: handing
  // it over would replace the instructions page with an error page. So a click that chooses
  // nothing leaves the chat view alone until a room has been chosen.
  if (!RoomChosen()) return;
  // A Null is the invalid-use-of-Null error.
  const std::string address = data::ToText(bound_list(kChatSelecter).BoundText(), numbers(),
                                           "the bound value of ChatSelecter");
  // Every click, also for the room already on show.
  web_view(kChatBrowser).Navigate(address);
}

}  // namespace quorvane::main_window
