// The agreement window UserAgreement: the start-up window, showing the user agreement of the
// first CKSUM row; I AGREE stores the acceptance and opens the main window, I DISAGREE ends.
#pragma once

#include <string_view>

#include "core/data/recordset.h"
#include "core/frame/program.h"
#include "core/frame/window.h"

namespace quorvane::agreement {

inline constexpr std::string_view kWindowName = "UserAgreement";
inline constexpr std::string_view kCaption = "Quorvane - Version 1.0 - User Agreement";
// The main window's name, the reference I AGREE shows.
inline constexpr std::string_view kMainWindowName = "Tessaly";

// The window and its controls front to back, as the platform creates them.
frame::WindowDesign AgreementDesign();

class AgreementWindow : public frame::Window {
 public:
  explicit AgreementWindow(frame::Program& program);

 protected:
  void Form_Load() override;
  void ClearVariables() override { AgreeSet = nullptr; }

 private:
  void AgreeBtn_Click();
  void DisagreeBtn_Click();

  data::Recordset* AgreeSet = nullptr;  // ADOAgree's own record set, from Form_Load on
};

}  // namespace quorvane::agreement
