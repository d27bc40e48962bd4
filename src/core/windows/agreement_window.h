// The agreement window UserAgreement: the start-up window, showing the user agreement of the
// first CKSUM row; I AGREE stores the acceptance and opens the main window, I DISAGREE ends.
#pragma once

#include <string_view>

#include "core/data/bound_window.h"
#include "core/data/database.h"
#include "core/data/recordset.h"
#include "core/frame/program.h"

namespace quorvane::agreement {

inline constexpr std::string_view kWindowName = "UserAgreement";
inline constexpr std::string_view kCaption = "Quorvane - Version 1.0 - User Agreement";

// Control names, the program's vocabulary.
inline constexpr std::string_view kDisagreeBtn = "DisagreeBtn";
inline constexpr std::string_view kAgreeBtn = "AgreeBtn";
inline constexpr std::string_view kAgreeText = "AgreeText";
inline constexpr std::string_view kADOAgree = "ADOAgree";

// The window and its controls front to back, as the platform creates them.
frame::WindowDesign AgreementDesign();

class AgreementWindow : public data::BoundWindow {
 public:
  AgreementWindow(frame::Program& program, data::Database& database);

 protected:
  void Form_Load() override;
  void ClearVariables() override { AgreeSet = nullptr; }

 private:
  void AgreeBtn_Click();
  void DisagreeBtn_Click();

  data::Recordset* AgreeSet = nullptr;  // ADOAgree's own record set, from Form_Load on
};

}  // namespace quorvane::agreement
