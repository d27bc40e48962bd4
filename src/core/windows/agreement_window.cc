/*
 * Shows the stored user agreement and acts on the answer. The data source fills AgreeText from the
 * current CKSUM row, and Form_Load takes that source's record set and leaves it on the first row.
 * Agreeing writes the acceptance through the same record set and then opens the main window, so
 * Form_Load has to run before the button handler; disagreeing ends the program.
 */
#include "core/windows/agreement_window.h"

#include <string>

#include "core/windows/design.h"
#include "core/windows/tables.h"

namespace quorvane::agreement {

frame::WindowDesign AgreementDesign() {
  using frame::ControlKind;
  // List order is stacking order, while tab_index sets the focus order on its own: the text first,
  // then I AGREE, then I DISAGREE.
  frame::WindowDesign design;
  design.name = std::string(kWindowName);
  design.caption = std::string(kCaption);
  design.restored_client_width = 4680;
  design.restored_client_height = 3195;
  design.has_icon = false;
  // Front to back. Neither button is the default or cancel button: the design has none.
  // clang-format off
  design.controls = {
      {.name = std::string(kDisagreeBtn), .kind = ControlKind::kButton, .left = 8400, .top = 9840,
       .width = 1695, .height = 855, .tab_index = 2, .text = "I DISAGREE"},
      {.name = std::string(kAgreeBtn), .kind = ControlKind::kButton, .left = 5760, .top = 9840,
       .width = 1815, .height = 855, .tab_index = 1, .text = "I AGREE"},
      {.name = std::string(kAgreeText), .kind = ControlKind::kTextBox, .left = 120, .top = 120,
       .width = 15015, .height = 9375, .tab_index = 0, .text = "", .multi_line = true,
       .vertical_scroll_bar = true},
      // Lies under AgreeText, which covers it whole: never seen, never reached.
      {.name = std::string(kADOAgree), .kind = ControlKind::kDataSource, .left = 240, .top = 120,
       .width = 1200, .height = 330, .text = "Adodc1"},
  };
  // clang-format on
  for (frame::ControlDesign& c : design.controls) {
    // Found by name, so reordering the list above cannot move the descriptions to another control.
    if (c.name != "AgreeText") continue;
    c.accessible_name = "User agreement";
    c.accessible_description = "Read the agreement, then choose I AGREE or I DISAGREE";
  }
  return design;
}

AgreementWindow::AgreementWindow(frame::Program& program, data::Database& database)
    : BoundWindow(program, database, AgreementDesign(),
                  {{.name = std::string(kADOAgree),
                    .table = std::string(main_window::kChecksumTable),
                    .fields = {{.control = std::string(kAgreeText),
                                .column = std::string(main_window::kUserAgreeColumn)}},
                    .lists = {}}}) {
  OnClick(kAgreeBtn, [this](int) { AgreeBtn_Click(); });
  OnClick(kDisagreeBtn, [this](int) { DisagreeBtn_Click(); });
}

void AgreementWindow::Form_Load() {
  AgreeSet = &data_source(kADOAgree).Recordset();
  AgreeSet->MoveLast();
  // The record set stays on this row, which is therefore the one AgreeBtn_Click marks as read.
  AgreeSet->MoveFirst();
}

void AgreementWindow::AgreeBtn_Click() {
  // The flag must be stored before the Show below: the main window reads ReadUser while it loads,
  // and a false value would bring this window up again.
  AgreeSet->Fields(main_window::kReadUserColumn).SetValue(true);
  AgreeSet->Update();
  program().window(kWindowName).Hide();
  program().window(main_window::kWindowName).Show();
}

// Writes nothing, so ReadUser keeps the value it had.
void AgreementWindow::DisagreeBtn_Click() { End(); }

}  // namespace quorvane::agreement
