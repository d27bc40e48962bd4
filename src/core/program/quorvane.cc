#include "core/program/quorvane.h"

#include <utility>
#include <vector>

#include "core/program/awaited_writes.h"
#include "core/windows/agreement_window.h"
#include "core/windows/design.h"
#include "core/windows/main_window.h"

namespace quorvane {
namespace {

struct DatabaseOwner {
  DatabaseOwner(std::unique_ptr<data::Database> db, std::unique_ptr<ClosableEnv> closable)
      : env(std::move(closable)),
        database(std::make_unique<AwaitingDatabase>(std::move(db), env.get())) {}

  std::unique_ptr<ClosableEnv> env;  // what `database` writes through, if the program made it
  std::unique_ptr<AwaitingDatabase> database;
};

// The owner is the first base, so the database is made before the Program and destroyed after
// it, and with it after every window whose data sources read it.
class QuorvaneProgram : private DatabaseOwner, public frame::Program {
 public:
  QuorvaneProgram(frame::Platform& platform, std::unique_ptr<data::Database> db,
                  std::unique_ptr<ClosableEnv> env = nullptr)
      : DatabaseOwner(std::move(db), std::move(env)),
        Program(platform, Windows(*database), std::string(agreement::kWindowName)) {
    database->set_program(this);
  }

 private:
  static std::vector<frame::WindowClass> Windows(data::Database& db) {
    return {
        {std::string(agreement::kWindowName),
         [&db](frame::Program& p) { return std::make_unique<agreement::AgreementWindow>(p, db); }},
        {std::string(main_window::kWindowName),
         [&db](frame::Program& p) { return std::make_unique<main_window::MainWindow>(p, db); }},
    };
  }
};

}  // namespace

std::unique_ptr<frame::Program> NewQuorvaneProgram(frame::Platform& platform,
                                                   std::unique_ptr<data::Database> database) {
  return std::make_unique<QuorvaneProgram>(platform, std::move(database));
}

std::unique_ptr<frame::Program> NewQuorvaneProgram(frame::Platform& platform,
                                                   std::string database_path) {
  auto env = std::make_unique<ClosableEnv>();
  std::unique_ptr<data::Database> database = data::NewJetDatabase(std::move(database_path), *env);
  return std::make_unique<QuorvaneProgram>(platform, std::move(database), std::move(env));
}

}  // namespace quorvane
