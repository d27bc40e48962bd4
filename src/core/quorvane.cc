/*
 * Puts a program together from a platform and a database. Each window is listed as a name with a
 * function that makes it, and the Program receives this list, the database and the agreement
 * window's name.
 */
#include "core/quorvane.h"

#include <utility>

#include "core/agreement/agreement_window.h"
#include "core/frame/window.h"
#include "core/main_window/main_window.h"

namespace quorvane {

std::unique_ptr<frame::Program> NewQuorvaneProgram(frame::Platform& platform,
                                                   std::unique_ptr<data::Database> database) {
  // The functions capture nothing and get the Program as `p` when called, so building the list
  // creates no window.
  std::vector<frame::WindowClass> windows = {
      {std::string(agreement::kWindowName),
       [](frame::Program& p) { return std::make_unique<agreement::AgreementWindow>(p); }},
      {std::string(agreement::kMainWindowName),
       [](frame::Program& p) { return std::make_unique<main_window::MainWindow>(p); }},
  };
  return std::make_unique<frame::Program>(platform, std::move(database), std::move(windows),
                                          std::string(agreement::kWindowName));
}

std::unique_ptr<frame::Program> NewQuorvaneProgram(frame::Platform& platform,
                                                   std::string database_path) {
  return NewQuorvaneProgram(platform, data::NewJetDatabase(std::move(database_path)));
}

}  // namespace quorvane
