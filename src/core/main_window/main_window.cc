#include "core/main_window/main_window.h"

#include <cmath>
#include <optional>
#include <string>

#include "core/agreement/agreement_window.h"
#include "core/data/value.h"
#include "core/frame/conversions.h"
#include "core/frame/runtime_error.h"
#include "core/main_window/checksum.h"
#include "core/main_window/design.h"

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
                  .table = "CKSUM",
                  .fields = {{.control = std::string(kCkSumNum), .column = "CheckSum"}},
                  .lists = {}},
                 {.name = std::string(kADOAdsFill),
                  .table = "ADS",
                  .fields = {{.control = std::string(kHiddenInterval), .column = "TimeInterval"},
                             {.control = std::string(kHiddenAdURL), .column = "AdURL"}},
                  .lists = {}},
                 {.name = std::string(kADOChatFill1),
                  .table = "ROOMS",
                  .fields = {},
                  .lists = {{.control = std::string(kChatSelecter),
                             .display_column = "RoomName",
                             .value_column = "RoomURL",
                             .bound_column = "RoomName"}}},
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
  // 1.
  AdTicks = 0;
  // 2.
  CkSumSet = &data_source(kADOCkSumFill).Recordset();
  CkSumSet->MoveLast();
  CkSumSet->MoveFirst();
  // 3. Each move refills HiddenInterval and HiddenAdURL; their change handlers run inside.
  AdsSet = &data_source(kADOAdsFill).Recordset();
  AdsSet->MoveLast();
  AdsSet->MoveFirst();
  // 4.
  const std::string count = "the number of rows of " + AdsSet->Where() +
                            " taken as AdCount (at most " + std::to_string(kMaxAds) +
                            " ads are supported)";
  AdCount = frame::CheckedInt16(AdsSet->RecordCount(), count);
  // 5.
  CheckAdsIntegrity();
  // 6. Not Null is Null, which as a condition counts as false: only a false flag shows the
  // agreement again. The Hide falls on this window while its Show is still loading it, so
  // that Show makes it visible and in front afterwards.
  const data::Value not_read = data::Not(CkSumSet->Fields("ReadUser").Value(), numbers(),
                                         "ReadUser of the first row of " + CkSumSet->Where());
  if (data::IsTrue(not_read, numbers(), "Not ReadUser")) {
    program().window(agreement::kWindowName).Show();
    program().window(kWindowName).Hide();
  }
  // 7.
  AdsSet->MoveFirst();
  // 8.
  timer(kTimer1).SetEnabled(true);
  // 9.
  web_view(kChatBrowser).Navigate(InstructionsURL());
}

void MainWindow::CheckAdsIntegrity() {
  // 1. The number itself is not needed: the step only refuses a stored checksum that is no
  // number, the empty text included.
  frame::TextToNumber(text_box(kCkSumNum).Text(), kChecksumFormat,
                      "the stored checksum, CheckSum of the first CKSUM row, read as a number");
  // 2, 3.
  const std::string too_many = " (the ADS table has " + std::to_string(AdCount) +
                               " rows; at most " + std::to_string(kMaxAds) + " ads are supported)";
  const int16_t sum = frame::CheckedAdd(AdCount, CkSumAddend, "AdCount + CkSumAddend" + too_many);
  const int16_t product =
      frame::CheckedMultiply(sum, CkSumFactor, "(AdCount + CkSumAddend) * CkSumFactor" + too_many);
  // 4, 5.
  CkSumValue = ChecksumValue(product);
  text_box(kCkSumCalc).SetText(ChecksumText(CkSumValue));
  // 6, 7. Texts, character for character: the separator and every digit count.
  const std::string calculated = text_box(kCkSumCalc).Text();
  const std::string stored = text_box(kCkSumNum).Text();
  if (calculated == stored) return;
  // 9. However the user closes the box, the program ends; the window never shows.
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
  // 1.
  AdTicks = frame::CheckedAdd(AdTicks, 1, "AdTicks + 1");
  // 2.
  const std::string text = text_box(kHiddenInterval).Text();
  const double interval = frame::TextToNumber(
      text, numbers(), "the interval of the ad on show (TimeInterval, " + AdsPosition() + ")");
  // A count of ticks from 1 to 32767 can only ever equal a whole number in that range. Any
  // other interval would keep the ad up for good and overflow AdTicks after nine hours, so it
  // is refused on the first tick that reads it.
  if (!(interval >= 1 && interval <= 32767 && std::floor(interval) == interval)) {
    throw frame::RuntimeError(
        frame::kTypeMismatch,
        "Type mismatch: the interval of the ad on show (TimeInterval, " + AdsPosition() + ") is " +
            Quoted(text) + "; an ad's interval must be a whole number of seconds from 1 to 32767");
  }
  // 3.
  if (interval != static_cast<double>(AdTicks)) return;
  // 4. The change handlers run inside the move.
  data::Recordset& ads = Ads();
  if (ads.Eof()) {
    ads.MoveFirst();
  } else {
    ads.MoveNext();
  }
  // 5. Only after the move and all it set off.
  AdTicks = 0;
}

void MainWindow::HiddenAdURL_Change() {
  // 1. Past the end (or on a row without an address): back to the first row, whose refill runs
  // this handler once more, nested.
  if (text_box(kHiddenAdURL).Text().empty()) Ads().MoveFirst();
  // 2. Read again after the possible move.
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
  // 1. A Null is the invalid-use-of-Null error.
  const std::string address = data::ToText(bound_list(kChatSelecter).BoundText(), numbers(),
                                           "the bound value of ChatSelecter");
  // 2. Every click, also for the room already on show.
  web_view(kChatBrowser).Navigate(address);
}

}  // namespace quorvane::main_window
